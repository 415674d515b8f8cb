// Trustees of a walled item carried from LONDON into a target by USER_ID / GROUP_ID and the
// item's candidate key, and the target's documents of the item queued for securing.

#include "handlers/wall_links.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Calls SyncKestWallLinks directly for one walled item and compares the target's VOZARODE_ZODA and
// NEEDS_SECURING rows with what is expected. The constructor sets the scene that the tests share:
// the wall table in two libraries, three NEWYORK documents and three trustees around client C001
// in LONDON. Tests add to it with Trustee, run the copy with Sync, and read the outcome with Walls
// and Securing. An item is passed to Sync by its LONDON key but looked up in Walls by its NEWYORK
// key, so the two must not be mixed up.
class WallLinksTest : public HandlerTest {
 protected:
  WallLinksTest() {
    // The wall add-on is installed in LONDON and NEWYORK, not in SYDNEY.
    for (const char* library : {"LONDON", "NEWYORK"}) {
      Exec(library,
           "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT NULL, PERSONORGROUP INT NULL, "
           "ACCESSRIGHTS INT NULL, TABLE_NAME VARCHAR(32) NULL, ORG_THING INT NULL, ORG_LIBRARY "
           "INT NULL)");
    }
    // In NEWYORK a profile names its matter through a key part, so the walk from a client
    // reaches its documents.
    Exec("NEWYORK",
         "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'X' WHERE TBNAME = 'PROFILE' AND COLNAME = "
         "'MATTER'");
    c001 = dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
    ny_c001 = dm.Id("NEWYORK", "CLIENT", "CLIENT_ID", "C001");
    // Documents 501 and 502 hang on C001 through its matters M001 and M002. Document 503 has no
    // matter, so a wall around the client must never queue it. The authors matter only when a
    // person is walled.
    Document("501", "M001", "C001", "JSMITH", "3");
    Document("502", "M002", "C001", "MOREILLY", "1");
    Document("503", "", "", "ADMIN", "0");
    // LONDON walls client C001: JSMITH (63), LITIGATION (1) and a special trustee (-1).
    Trustee("LONDON", c001, dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"), "63", "[OWNER].CLIENT");
    Trustee("LONDON", c001, dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION"), "1",
            "[OWNER].CLIENT");
    // -1 is the key of no person or group, so it cannot be translated by name and is expected to
    // arrive in NEWYORK unchanged.
    Trustee("LONDON", c001, "-1", "0", "[OWNER].CLIENT");
  }

  // A NEWYORK profile of matter `matter` of client `client` (none when empty).
  void Document(const std::string& docnumber, const std::string& matter, const std::string& client,
                const std::string& author, const std::string& status) {
    // A MATTER_ID is unique only within its client, so the lookup joins CLIENT. Without a matter
    // the word NULL goes into the INSERT unquoted.
    const std::string matter_id =
        matter.empty() ? "NULL"
                       : Value("NEWYORK",
                               "SELECT M.SYSTEM_ID FROM DOCSADM.MATTER M, DOCSADM.CLIENT C WHERE "
                               "C.SYSTEM_ID = M.CLIENT_ID AND M.MATTER_ID = '" +
                                   matter + "' AND C.CLIENT_ID = '" + client + "'");
    // SYSTEM_ID is the document number with a 0 added, 5010 for 501, so the two differ and a SID
    // of 501 in NEEDS_SECURING can only be the DOCNUMBER.
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.PROFILE (SYSTEM_ID, DOCNUMBER, AUTHOR, MATTER, STATUS) "
         "VALUES (" +
             docnumber + "0, " + docnumber + ", " + dm.Id("NEWYORK", "PEOPLE", "USER_ID", author) +
             ", " + matter_id + ", " + status + ")");
  }
  // Thing, trustee and rights go in unquoted and must be numbers. ORG_THING and ORG_LIBRARY are
  // not set, so they stay NULL.
  void Trustee(const std::string& library, const std::string& thing, const std::string& trustee,
               const std::string& rights, const std::string& table) {
    Exec(library,
         "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS, "
         "TABLE_NAME) VALUES (" +
             thing + ", " + trustee + ", " + rights + ", '" + table + "')");
  }
  // "trustee's USER_ID or GROUP_ID (or PERSONORGROUP)|ACCESSRIGHTS|TABLE_NAME|ORG_THING|
  // ORG_LIBRARY" of the NEWYORK rows of `thing`, sorted.
  std::vector<std::string> Walls(const std::string& thing, const std::string& library = "NEWYORK") {
    // The outer joins keep rows whose trustee is neither a person nor a group; COALESCE then falls
    // back to the number itself, as in "-1|0|[OWNER].CLIENT||". The two empty fields at the end
    // are the origin columns.
    return Table(library,
                 "SELECT COALESCE(P.USER_ID, G.GROUP_ID, V.PERSONORGROUP), V.ACCESSRIGHTS, "
                 "V.TABLE_NAME, V.ORG_THING, V.ORG_LIBRARY FROM DOCSADM.VOZARODE_ZODA V LEFT OUTER "
                 "JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = V.PERSONORGROUP LEFT OUTER JOIN "
                 "DOCSADM.GROUPS G ON G.SYSTEM_ID = V.PERSONORGROUP WHERE V.THING = " +
                     thing + " ORDER BY 1");
  }
  // Each row reads "SID|DOCSTATUS|STATUS|LOCKED_BY|RETRY_COUNT|TABLE_NAME". For example,
  // "501|3|0||0|DOCSADM.PROFILE" is document 501 with its profile's status 3, not locked and not
  // yet retried.
  std::vector<std::string> Securing() {
    return Table("NEWYORK",
                 "SELECT SID, DOCSTATUS, STATUS, LOCKED_BY, RETRY_COUNT, TABLE_NAME FROM "
                 "DOCSADM.NEEDS_SECURING ORDER BY SID");
  }
  // Takes the target before the source so that both can be left out; SyncKestWallLinks itself
  // takes the source first.
  bool Sync(const std::string& thing, const std::string& target = "NEWYORK",
            const std::string& source = "LONDON") {
    return SyncKestWallLinks(p, source, target, thing);
  }

  std::string c001, ny_c001;
};

TEST_F(WallLinksTest, TrusteesAreReplacedOrRefreshedAndTheItemsDocumentsQueued) {
  struct Case {
    const char* when;
    // Goes into CheckKestWallLinkReplace as it is: 0 replaces the target's trustees and 1 appends
    // to them, the reverse of what the control's name suggests.
    int append;
    std::vector<std::string> after;
  };
  const std::vector<std::string> replaced = {"-1|0|[OWNER].CLIENT||", "JSMITH|63|[OWNER].CLIENT||",
                                             "LITIGATION|1|[OWNER].CLIENT||"};
  const std::vector<Case> cases = {
      {"replace", 0, replaced},
      {"append",
       1,
       {"-1|0|[OWNER].CLIENT||", "ADMIN|5|[OWNER].CLIENT||", "JSMITH|63|[OWNER].CLIENT||",
        "LITIGATION|1|[OWNER].CLIENT||"}},
  };
  for (const auto& c : cases) {
    Exec("NEWYORK", "DELETE FROM DOCSADM.VOZARODE_ZODA");
    // ADMIN is a trustee in NEWYORK only, so this row tells the modes apart: it goes when
    // replacing and stays with its 5 when appending.
    Trustee("NEWYORK", ny_c001, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN"), "5",
            "[OWNER].CLIENT");
    // JSMITH is walled in both libraries with different rights. Both modes must leave one row with
    // LONDON's 63, so appending refreshes a trustee already there instead of adding a second row.
    Trustee("NEWYORK", ny_c001, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH"), "1",
            "[OWNER].CLIENT");
    // Another item's rows and another table's row of the same THING are not touched.
    Trustee("NEWYORK", ny_c001, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH"), "7",
            "[OWNER].DEPARTMENT");
    Exec("NEWYORK", "DELETE FROM DOCSADM.NEEDS_SECURING");
    // An old entry for document 501 with another status, a lock and retries. It must give way to a
    // fresh one, neither surviving nor standing beside it.
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.NEEDS_SECURING (SID, DOCSTATUS, STATUS, LOCKED_BY, "
         "RETRY_COUNT, TABLE_NAME) VALUES (501, 9, 2, 'OTHERPC', 4, 'ELSEWHERE')");
    p.KestSync.CheckKestWallLinkReplace.SetValue(c.append);
    // The copy may use the status label while it works; this caption shows afterwards whether the
    // former text was put back.
    p.KestSync.LabelStatus.SetCaption("Before");

    EXPECT_TRUE(Sync(c001)) << c.when;
    auto walls = Walls(ny_c001);
    // Takes out the DEPARTMENT row so that the rest can be compared with the expected list.
    walls.erase(std::remove(walls.begin(), walls.end(), "JSMITH|7|[OWNER].DEPARTMENT||"),
                walls.end());
    EXPECT_EQ(walls, c.after) << c.when;
    // Counts again with the DEPARTMENT row included. The comparison above would pass even if that
    // row had been deleted, so this is the check that it survived.
    EXPECT_EQ(Walls(ny_c001).size(), c.after.size() + 1) << c.when;
    // The client's documents, through its matters, rewritten fresh.
    EXPECT_EQ(Securing(), (std::vector<std::string>{"501|3|0||0|DOCSADM.PROFILE",
                                                    "502|1|0||0|DOCSADM.PROFILE"}))
        << c.when;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.when;
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before") << c.when;
  }
}

TEST_F(WallLinksTest, RowsCopiedWithTheirOriginWhenTheTargetRecordsIt) {
  // With 2 here the copied rows also fill ORG_THING and ORG_LIBRARY, which stay empty in the other
  // tests.
  p.queue.LinkOrgColumnsCount = 2;
  // ORG_LIBRARY holds the key that NEWYORK's own REMOTE_LIBRARIES gives LONDON, while ORG_THING
  // holds the item's LONDON key.
  const std::string london_there = dm.Id("NEWYORK", "REMOTE_LIBRARIES", "LIBRARY_NAME", "LONDON");
  EXPECT_TRUE(Sync(c001));
  EXPECT_EQ(Walls(ny_c001),
            (std::vector<std::string>{"-1|0|[OWNER].CLIENT|" + c001 + "|" + london_there,
                                      "JSMITH|63|[OWNER].CLIENT|" + c001 + "|" + london_there,
                                      "LITIGATION|1|[OWNER].CLIENT|" + c001 + "|" + london_there}));

  // Without LONDON among NEWYORK's remote libraries nothing can be written, silently.
  Exec("NEWYORK", "DELETE FROM DOCSADM.REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'LONDON'");
  // The call still succeeds, but the rows of the first copy are gone and no new ones take their
  // place.
  EXPECT_TRUE(Sync(c001));
  EXPECT_TRUE(Walls(ny_c001).empty());
}

TEST_F(WallLinksTest, AnItemWithoutTrusteesInTheSourceLosesThemInTheTarget) {
  const std::string m002 = Value("LONDON",
                                 "SELECT SYSTEM_ID FROM DOCSADM.MATTER WHERE MATTER_ID "
                                 "= 'M002'");
  const std::string ny_m002 =
      Value("NEWYORK", "SELECT SYSTEM_ID FROM DOCSADM.MATTER WHERE MATTER_ID = 'M002'");
  const std::string c002 = dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  const std::string ny_c002 = dm.Id("NEWYORK", "CLIENT", "CLIENT_ID", "C002");
  const std::string jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  struct Case {
    const char* when;
    std::string thing, ny_thing, table;
    int append;
    bool result;
    std::string logged;
    bool removed;
  };
  // The first case shows that appending does not keep the target's trustees when the source has
  // none. In the last one 4711 is no item in LONDON, so the call fails and the trustee planted on
  // C002 stays.
  const std::vector<Case> cases = {
      {"a client, appending", c002, ny_c002, "[OWNER].CLIENT", 1, true,
       "No rows in VozaRode_Zoda for this Thing in source library LONDON", true},
      {"a matter", m002, ny_m002, "[OWNER].MATTER", 0, true,
       "Getting Key information for Thing " + m002 + " in table MATTER", true},
      {"an item that is gone", "4711", ny_c002, "[OWNER].CLIENT", 0, false,
       "Error: Unable to identify the source row in library LONDON", false},
  };
  for (const auto& c : cases) {
    Exec("NEWYORK", "DELETE FROM DOCSADM.VOZARODE_ZODA");
    Exec("NEWYORK", "DELETE FROM DOCSADM.NEEDS_SECURING");
    Trustee("NEWYORK", c.ny_thing, jsmith, "5", c.table);
    p.KestSync.CheckKestWallLinkReplace.SetValue(c.append);
    // The log is shared by the cases, so the message is counted before and after rather than just
    // looked for.
    const int logged_before = CountLogged(c.logged);
    EXPECT_EQ(Sync(c.thing), c.result) << c.when;
    EXPECT_EQ(CountLogged(c.logged), logged_before + 1) << c.when;
    EXPECT_EQ(Walls(c.ny_thing).empty(), c.removed) << c.when;
    // Document 502 belongs to matter M002, so the empty table shows that taking trustees away
    // queues no documents.
    EXPECT_TRUE(Securing().empty()) << c.when;
  }

  // Rows whose last one names no table count as no rows.
  Trustee("LONDON", c002, dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"), "63", "");
  Trustee("NEWYORK", ny_c002, jsmith, "5", "[OWNER].CLIENT");
  EXPECT_TRUE(Sync(c002));
  EXPECT_TRUE(Walls(ny_c002).empty());
}

TEST_F(WallLinksTest, ItemsAreFoundByTheirWholeCandidateKey) {
  // MATTER's key is its MATTER_ID with its client's CLIENT_ID: LONDON has M001 for C001 and for
  // C002, NEWYORK only for C001.
  const auto matter = [&](const std::string& library, const std::string& client) {
    // The client has to be part of the lookup, since MATTER_ID 'M001' alone fits two matters in
    // LONDON.
    return Value(library,
                 "SELECT M.SYSTEM_ID FROM DOCSADM.MATTER M, DOCSADM.CLIENT C WHERE "
                 "C.SYSTEM_ID = M.CLIENT_ID AND M.MATTER_ID = 'M001' AND C.CLIENT_ID = '" +
                     client + "'");
  };
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  Trustee("LONDON", matter("LONDON", "C001"), jsmith, "3", "[OWNER].MATTER");
  Trustee("LONDON", matter("LONDON", "C002"), jsmith, "3", "[OWNER].MATTER");

  EXPECT_TRUE(Sync(matter("LONDON", "C001")));
  EXPECT_EQ(Walls(matter("NEWYORK", "C001")),
            (std::vector<std::string>{"JSMITH|3|[OWNER].MATTER||"}));
  // Only document 501 hangs on M001; 502 belongs to the same client but to another matter.
  EXPECT_EQ(Securing(), (std::vector<std::string>{"501|3|0||0|DOCSADM.PROFILE"}));

  // NEWYORK does have an M001, but it is C001's. A search by MATTER_ID alone would find it and
  // wall the wrong client's matter, so the call must fail instead.
  EXPECT_FALSE(Sync(matter("LONDON", "C002")));
  EXPECT_TRUE(
      Logged("Error: Could not identify the target MATTER for this VozaRode_Zoda row where "
             "[OWNER].MATTER.MATTER_ID = 'M001' AND [OWNER].CLIENT.CLIENT_ID = 'C002' AND "
             "[OWNER].CLIENT.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID"));
  // The one row is the wall copied above for C001's matter; the failed call added nothing.
  EXPECT_EQ(Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.VOZARODE_ZODA"), "1");

  // A ZR_ table is described by ZR_DOCSCOLUMN and belongs to dbo; nothing leads to documents.
  const std::string lon = dm.Id("LONDON", "ZR_OFFICES", "OFFICE_ID", "LON");
  Trustee("LONDON", lon, jsmith, "2", "[OWNER].ZR_OFFICES");
  // Clears the recorded statements so that the search for ZR_DOCSCOLUMN below sees only those of
  // this call.
  ForgetStatements();
  EXPECT_TRUE(Sync(lon));
  EXPECT_EQ(Walls(dm.Id("NEWYORK", "ZR_OFFICES", "OFFICE_ID", "LON")),
            (std::vector<std::string>{"JSMITH|2|[OWNER].ZR_OFFICES||"}));
  EXPECT_TRUE(Logged("No documents found for this wall - nothing to add to NEEDS_SECURING"));
  bool zr_dictionary = false;
  for (const auto& s : statements) zr_dictionary |= Contains(s.sql, "FROM dbo.ZR_DOCSCOLUMN");
  EXPECT_TRUE(zr_dictionary);

  // Candidate values with an apostrophe find their row.
  for (const char* library : {"LONDON", "NEWYORK"}) {
    // The doubled apostrophe is SQL quoting; the stored value is O'B [1]. Both libraries use key
    // 99400 here, so the same number serves for Sync and for Walls.
    Exec(library, "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (99400, 'O''B [1]')");
  }
  Trustee("LONDON", "99400", jsmith, "4", "[OWNER].CLIENT");
  EXPECT_TRUE(Sync("99400"));
  EXPECT_EQ(Walls("99400"), (std::vector<std::string>{"JSMITH|4|[OWNER].CLIENT||"}));
}

TEST_F(WallLinksTest, AWalledPersonsDocumentsAreThoseTheyWrote) {
  const std::string moreilly = dm.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY");
  const std::string admin = dm.Id("LONDON", "PEOPLE", "USER_ID", "ADMIN");
  Trustee("LONDON", moreilly, dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION"), "1",
          "[OWNER].PEOPLE");
  EXPECT_TRUE(Sync(moreilly));
  // MOREILLY is the author of 502 and of nothing else, so the other documents stay out.
  EXPECT_EQ(Securing(), (std::vector<std::string>{"502|1|0||0|DOCSADM.PROFILE"}));

  // A person who wrote nothing has nothing queued, even when a document's number happens to be
  // the person's key.
  Exec("NEWYORK", "DELETE FROM DOCSADM.NEEDS_SECURING");
  const std::string jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  // Passes document 503 from ADMIN to JSMITH, so that ADMIN is left as the author of nothing.
  Exec("NEWYORK", "UPDATE DOCSADM.PROFILE SET AUTHOR = " + jsmith + " WHERE DOCNUMBER = 503");
  // This profile has no author, but its DOCNUMBER equals ADMIN's NEWYORK key. Matching that key
  // against document numbers instead of authors would queue it by mistake.
  Exec("NEWYORK", "INSERT INTO DOCSADM.PROFILE (SYSTEM_ID, DOCNUMBER, STATUS) VALUES (99990, " +
                      dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN") + ", 0)");
  Trustee("LONDON", admin, dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION"), "1",
          "[OWNER].PEOPLE");
  EXPECT_TRUE(Sync(admin));
  EXPECT_TRUE(Securing().empty());
  EXPECT_TRUE(Logged("No documents found for this wall - nothing to add to NEEDS_SECURING"));
}

TEST_F(WallLinksTest, ManyDocumentsAreQueuedAThousandAtATime) {
  const std::string m002 = Value("NEWYORK",
                                 "SELECT SYSTEM_ID FROM DOCSADM.MATTER WHERE MATTER_ID "
                                 "= 'M002'");
  // Adds documents 700001 to 702500 to matter M002, which belongs to C001.
  Exec("NEWYORK",
       "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2500) INSERT "
       "INTO DOCSADM.PROFILE (SYSTEM_ID, DOCNUMBER, MATTER, STATUS) SELECT 600000 + I, 700000 + "
       "I, " +
           m002 + ", 0 FROM N");
  ForgetStatements();
  EXPECT_TRUE(Sync(c001));
  // The 2500 new documents plus 501 and 502.
  EXPECT_EQ(Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.NEEDS_SECURING"), "2502");
  std::size_t inserts = 0;
  for (const auto& s : StatementsOn("NEWYORK", "INSERT INTO DOCSADM.NEEDS_SECURING")) {
    (void)s;
    ++inserts;
  }
  // At a thousand documents to a statement, 2502 take three: 1000, 1000 and 502.
  EXPECT_EQ(inserts, 3u);
}

TEST_F(WallLinksTest, TrusteesTheTargetLacksAreLeftOutAndTheRestArrive) {
  // KLEE exists in LONDON only and nothing queued brings him: the other trustees arrive, ADMIN,
  // whom LONDON no longer has, goes, and the documents are queued; the copy is one in part.
  Trustee("NEWYORK", ny_c001, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN"), "5",
          "[OWNER].CLIENT");
  Trustee("LONDON", c001, dm.Id("LONDON", "PEOPLE", "USER_ID", "KLEE"), "8", "[OWNER].CLIENT");
  // Succeeds although a trustee is missing, because three others could be written. The log and
  // InPart carry the news of the one left out.
  EXPECT_TRUE(Sync(c001));
  EXPECT_EQ(Walls(ny_c001),
            (std::vector<std::string>{"-1|0|[OWNER].CLIENT||", "JSMITH|63|[OWNER].CLIENT||",
                                      "LITIGATION|1|[OWNER].CLIENT||"}));
  EXPECT_TRUE(LoggedInOrder({"Getting Target System_ID for USER_ID KLEE", LogSeparator,
                             "Error: could not identify the target PEOPLE for this VozaRode_Zoda "
                             "row where USER_ID = 'KLEE'",
                             LogSeparator}));
  EXPECT_EQ(InPart(),
            "VOZARODE_ZODA row " + c001 +
                " was copied to library NEWYORK without the PEOPLE row with USER_ID = 'KLEE', "
                "which it lacks");
  EXPECT_FALSE(Securing().empty());

  // C002 walled by KLEE alone: without a trustee it would be open to everyone in NEWYORK, so it
  // keeps what it has there and the call fails, naming the item, the target and the trustee.
  const std::string c002 = dm.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  const std::string ny_c002 = dm.Id("NEWYORK", "CLIENT", "CLIENT_ID", "C002");
  Trustee("LONDON", c002, dm.Id("LONDON", "PEOPLE", "USER_ID", "KLEE"), "8", "[OWNER].CLIENT");
  Trustee("NEWYORK", ny_c002, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN"), "5",
          "[OWNER].CLIENT");
  ForgetStatements();
  EXPECT_FALSE(Sync(c002));
  EXPECT_TRUE(
      LoggedInOrder({"Error: Library NEWYORK has none of the trustees of CLIENT target "
                     "item " +
                         ny_c002 + " (VOZARODE_ZODA row " + c002 +
                         "): it lacks the PEOPLE row with USER_ID = 'KLEE' - the item "
                         "keeps its trustees there, since without one it would be open "
                         "to everyone",
                     LogSeparator}));
  EXPECT_EQ(Walls(ny_c002), std::vector<std::string>{"ADMIN|5|[OWNER].CLIENT||"});
  // No DELETE at all was sent, so the lack of trustees is found before the old rows are touched.
  // Deleting first would leave the item open if the call then failed.
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());
  // Stays false because nothing queued would bring KLEE, so there is no arrival to wait for. Once
  // his person row is queued, the same gap sets it to true.
  EXPECT_FALSE(p.rowcopy.MissingReference);

  // Queued for NEWYORK, KLEE will arrive: the item waits for him, its trustees as they were.
  QueueFor("NEWYORK", "PEOPLE", "USER_ID", "KLEE");
  // Taken after the first copy, so it holds the three trustees that arrived and no longer ADMIN.
  const auto before = Walls(ny_c001);
  ForgetStatements();
  // The same item was copied in part above. With KLEE on his way the call holds back the whole
  // item instead, so no partial set is written.
  EXPECT_FALSE(Sync(c001));
  EXPECT_TRUE(LoggedInOrder({"Warning: VOZARODE_ZODA row " + c001 +
                                 " refers to the PEOPLE row with USER_ID = 'KLEE', which library "
                                 "NEWYORK does not have yet and which is queued for it - the row "
                                 "waits until it has arrived",
                             LogSeparator}));
  EXPECT_TRUE(p.rowcopy.MissingReference);
  EXPECT_EQ(Walls(ny_c001), before);
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());

  // A trustee that is neither a person nor a group in LONDON: nothing is touched in NEWYORK.
  Trustee("LONDON", c001, "4711", "8", "[OWNER].CLIENT");
  ForgetStatements();
  EXPECT_FALSE(Sync(c001));
  EXPECT_TRUE(Logged("Error: Could not determine the PersonOrGroup for this VozaRode_Zoda row"));
  // Not even a read may reach NEWYORK: the unknown trustee has to be found while the rows are
  // still being gathered in LONDON. KLEE is still queued, but this error comes first.
  for (const auto& s : statements) EXPECT_NE(s.library, "NEWYORK") << s.sql;
  EXPECT_EQ(Walls(ny_c001), before);
}

TEST_F(WallLinksTest, FailuresSayWhyAndLeaveTheTargetAlone) {
  // A data dictionary whose key columns lead round in a circle.
  for (const char* row : {"'LOOPA', 'A_ID', 'C', ''", "'LOOPA', 'B_ID', 'X', 'LOOPB'",
                          "'LOOPB', 'A_ID', 'X', 'LOOPA'"}) {
    // Each INSERT takes the highest SYSTEM_ID plus one, so the three rows get different keys as
    // they go in one after another.
    Exec("LONDON", std::string("INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, "
                               "CMSKEY, FTBNAME) SELECT MAX(SYSTEM_ID) + 1, ") +
                       row + " FROM DOCSADM.DOCSCOLUMN");
  }
  Trustee("LONDON", "99700", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"), "1", "[OWNER].LOOPA");
  Trustee("LONDON", "99701", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"), "1",
          "[OWNER].CLIENT; DROP TABLE X");
  // The inner braces of each case fill the FailureCase part: a label, the source, the target, the
  // start of the statement that is made to fail (empty for none) and the expected log line. The
  // item's key follows outside them.
  struct Case : FailureCase {
    std::string thing;
  };
  // Expected where a statement itself fails; the other cases are caught by a check that has its
  // own message.
  const std::string report = "Error: #1 was generated by SyncKestWallLinks";
  const std::vector<Case> cases = {
      {{"source unreachable", "NOWHERE", "NEWYORK", "",
        "Error: unable to connect to library NOWHERE"},
       c001},
      {{"target unreachable", "LONDON", "NOWHERE", "",
        "Error: unable to connect to library NOWHERE"},
       c001},
      {{"target without the wall table", "LONDON", "SYDNEY", "",
        "Error: The VozaRode_Zoda table does not exist in library SYDNEY"},
       c001},
      {{"the dictionary cannot be read", "LONDON", "NEWYORK", "SELECT COLNAME, TBNAME", report},
       c001},
      {{"the old rows cannot be removed", "LONDON", "NEWYORK", "DELETE FROM DOCSADM.VOZARODE_ZODA",
        report},
       c001},
      {{"a key that goes round in a circle", "LONDON", "NEWYORK", "",
        "Error: The key columns of table LOOPA lead to table LOOPA more than once - cannot "
        "continue"},
       "99700"},
      {{"a table name that is none", "LONDON", "NEWYORK", "",
        "Error: The VozaRode_Zoda row names the table '[OWNER].CLIENT; DROP TABLE X', which is "
        "not a table name - cannot continue"},
       "99701"},
  };
  Trustee("NEWYORK", ny_c001, dm.Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN"), "5",
          "[OWNER].CLIENT");
  // ADMIN's row is the only one on C001 in NEWYORK at this point, and it must outlast every
  // failure below, including the one while the old rows are being removed.
  const auto before = Walls(ny_c001);
  for (const auto& c : cases) {
    ExpectFailure(c, [&] { return Sync(c.thing, c.target, c.source); });
    EXPECT_EQ(Walls(ny_c001), before) << c.when;
    EXPECT_TRUE(Securing().empty()) << c.when;
  }
  ForgetStatements();
  // An empty key is turned down before any statement is sent to either library.
  EXPECT_FALSE(SyncKestWallLinks(p, "LONDON", "NEWYORK", ""));
  EXPECT_TRUE(statements.empty());
}

}  // namespace
}  // namespace kest::testing
