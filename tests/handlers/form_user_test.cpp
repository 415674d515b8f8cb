// Form users of a person or group, or of a form, replaced in the target by natural keys, each
// added row with a new key of the target.

#include "handlers/form_user.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Checks how SyncFormUser replaces a set of FORM_USER rows in the target. The key passed in
// decides the set: a person or group selects the rows they own, a form or one of its rows selects
// the rows of that form. Tests add rows to LONDON and NEWYORK by name, run the call and compare
// Rows, which shows names because keys differ between libraries, or Raw, which shows the keys too.
// Failure tests also look at the recorded statements and at the flags in p.rowcopy, which tell a
// row left out for good from one that waits.
class SyncFormUserTest : public HandlerTest {
 protected:
  // A row of `library` for the person or group `owner` ("#n" for the PERSONORGROUP n itself).
  void AddRow(const std::string& library, const std::string& owner, const std::string& app,
              const std::string& form, const std::string& acl = "Y",
              const std::string& profile = "N", int id = 0) {
    // The first character says where to look up the rest: "PJSMITH" is the person JSMITH,
    // "GLITIGATION" would be the group LITIGATION, and "#0" is the bare key 0.
    std::string who = owner.substr(1);
    if (owner[0] == 'P') who = dm.Id(library, "PEOPLE", "USER_ID", who);
    if (owner[0] == 'G') who = dm.Id(library, "GROUPS", "GROUP_ID", who);
    // A form given as "#999999" is written as that key without a look-up, which allows rows whose
    // form does not exist.
    const std::string form_id =
        form[0] == '#' ? form.substr(1) : dm.Id(library, "FORMS", "FORM_NAME", form);
    // Quotes in the flags are doubled for the SQL, so the one-character flag ' arrives as itself.
    // An id of 0 takes the next key of the counter.
    Exec(library,
         "INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP, "
         "ACL_DEFAULTS, PROFILE_DEFAULTS) VALUES (" +
             std::to_string(id != 0 ? id : next_id_++) + ", " + who + ", " + form_id + ", " +
             dm.Id(library, "APPS", "APPLICATION", app) + ", '" + ReplaceAll(acl, "'", "''") +
             "', '" + ReplaceAll(profile, "'", "''") + "')");
  }
  // Every row of `library` by natural keys: owner, application, form, ACL, profile.
  std::vector<std::string> Rows(const std::string& library, const std::string& where = "1 = 1") {
    // Joining a text with NULL gives NULL in SQL, so COALESCE takes the first owner that resolves:
    // person, then group, then the bare number under N:. The left joins keep rows whose
    // application or form is unknown.
    return Table(library,
                 "SELECT COALESCE('P:' || P.USER_ID, 'G:' || G.GROUP_ID, 'N:' || U.PERSONORGROUP), "
                 "A.APPLICATION, F.FORM_NAME, U.ACL_DEFAULTS, U.PROFILE_DEFAULTS FROM "
                 "DOCSADM.FORM_USER U LEFT JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = U.PERSONORGROUP "
                 "LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = U.PERSONORGROUP LEFT JOIN "
                 "DOCSADM.APPS A ON A.SYSTEM_ID = U.APP LEFT JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = "
                 "U.FORM WHERE " +
                     where + " ORDER BY 1, 2, 3");
  }
  // Includes SYSTEM_ID, so a row deleted and written again with the same content would still show
  // as changed.
  std::vector<std::string> Raw(const std::string& library) {
    return Table(library, "SELECT * FROM DOCSADM.FORM_USER ORDER BY SYSTEM_ID");
  }
  std::string LastKey(const std::string& library) {
    return Value(library, "SELECT MAX(SYSTEM_ID) FROM DOCSADM.FORM_USER");
  }
  std::string Key(const std::string& table, const std::string& column, const std::string& value) {
    return dm.Id("LONDON", table, column, value);
  }

  // One counter serves both libraries. Rows with an explicit id, such as 951, must stay clear of
  // the numbers it reaches within a test.
  int next_id_ = 900;  // below every library's own keys
};

TEST_F(SyncFormUserTest, APersonsRowsAreReplacedByNaturalKeysWithNewKeys) {
  // The flags are one character wide, as the library declares them.
  AddRow("LONDON", "PJSMITH", "MS WORD", "DEF_PROF", "'", "Y");
  AddRow("LONDON", "PJSMITH", "ACROBAT", "LIT_PROF");
  // A row whose form is gone in the source is not read.
  AddRow("LONDON", "PJSMITH", "ACROBAT", "#999999");
  // LONDON has no such row for JSMITH, so the sync must remove it.
  AddRow("NEWYORK", "PJSMITH", "ACROBAT", "DEF_QBE");
  const auto others_ny =
      Rows("NEWYORK", "U.PERSONORGROUP <> " + dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH"));
  // Taken after the target's rows are added and before the sync, so that keys above it belong to
  // rows the sync wrote.
  const std::string last_key = LastKey("NEWYORK");
  p.KestSync.LabelStatus.SetCaption("Before");

  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", Key("PEOPLE", "USER_ID", "JSMITH")));
  EXPECT_EQ(
      Rows("NEWYORK", "P.USER_ID = 'JSMITH'"),
      (std::vector<std::string>{"P:JSMITH|ACROBAT|LIT_PROF|Y|N", "P:JSMITH|MS WORD|DEF_PROF|'|Y"}));
  EXPECT_EQ(
      Rows("NEWYORK", "U.PERSONORGROUP <> " + dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH")),
      others_ny);
  // Both rows written for JSMITH carry keys above the target's former highest. The LONDON keys,
  // 900 and 901, would not.
  EXPECT_EQ(
      Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.FORM_USER WHERE SYSTEM_ID > " + last_key),
      "2");
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  // The status caption is put back to what the caller had, not cleared.
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
}

// The source rows hold 0 and 1 as owner, which match no GROUPS row by key. In the target they
// appear under the group's own key, which is why Rows can resolve them to G:DOCS_USERS and
// G:DOCS_SUPERVISORS.
TEST_F(SyncFormUserTest, TheKeysZeroAndOneStandForTheTwoDmGroups) {
  AddRow("LONDON", "#0", "MS WORD", "LIT_PROF");
  AddRow("LONDON", "#1", "ACROBAT", "DEF_QBE");
  for (const auto& [key, group, expected] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"0", "DOCS_USERS", "G:DOCS_USERS|MS WORD|LIT_PROF|Y|N"},
           {"1", "DOCS_SUPERVISORS", "G:DOCS_SUPERVISORS|ACROBAT|DEF_QBE|Y|N"}}) {
    EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", key)) << key;
    EXPECT_EQ(Rows("NEWYORK", "G.GROUP_ID = '" + group + "'"), std::vector<std::string>{expected})
        << key;
  }
}

TEST_F(SyncFormUserTest, AFormsRowsAreReplacedWhenTheKeyIsAFormOrOneOfItsRows) {
  // The explicit id 951 gives the second pass a FORM_USER key to pass in. Its form is LIT_PROF, so
  // all rows of that form are replaced, not just row 951.
  AddRow("LONDON", "PJSMITH", "ACROBAT", "LIT_PROF", "N", "N", 951);
  AddRow("LONDON", "#0", "MS WORD", "LIT_PROF");
  for (const std::string& key : {Key("FORMS", "FORM_NAME", "LIT_PROF"), std::string("951")}) {
    // Clears what the first pass wrote; otherwise the second could do nothing and still find the
    // expected rows.
    Exec("NEWYORK", "DELETE FROM DOCSADM.FORM_USER WHERE FORM = " +
                        dm.Id("NEWYORK", "FORMS", "FORM_NAME", "LIT_PROF"));
    // A row the source does not have, there to be removed in each pass.
    AddRow("NEWYORK", "PADMIN", "ACROBAT", "LIT_PROF");
    const auto others_ny = Rows("NEWYORK", "F.FORM_NAME <> 'LIT_PROF'");

    EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", key)) << key;
    EXPECT_EQ(Rows("NEWYORK", "F.FORM_NAME = 'LIT_PROF'"),
              (std::vector<std::string>{"G:DOCS_USERS|MS WORD|LIT_PROF|Y|N",
                                        "G:LITIGATION|MS WORD|LIT_PROF|N|Y",
                                        "P:JSMITH|ACROBAT|LIT_PROF|N|N"}))
        << key;
    EXPECT_EQ(Rows("NEWYORK", "F.FORM_NAME <> 'LIT_PROF'"), others_ny) << key;
  }
}

TEST_F(SyncFormUserTest, WithoutANewKeyTheTargetStaysAsItWasUntilTheNextTry) {
  for (const char* form : {"DEF_PROF", "DEF_QBE", "LIT_PROF"}) {
    AddRow("LONDON", "PJSMITH", "MS WORD", form);
  }
  AddRow("NEWYORK", "PJSMITH", "ACROBAT", "DEF_QBE");
  const auto before = Raw("NEWYORK");
  const std::string jsmith = Key("PEOPLE", "USER_ID", "JSMITH");

  // A key for the first row, none for the second.
  dm.faults().keys_before_zero = 1;
  // With the line above, the target hands out one good key and then one 0, so the second of the
  // three rows gets none.
  dm.faults().zero_keys = 1;
  EXPECT_FALSE(SyncFormUser(p, "LONDON", "NEWYORK", jsmith));
  EXPECT_TRUE(LoggedInOrder(
      {"Error: Unable to retrieve System_ID for inserting new row - cannot continue.",
       "(Note: This is a known OpenText issue described in SD017875)", LogSeparator}));
  EXPECT_EQ(Raw("NEWYORK"), before);
  // New keys are fetched for the rows before the old ones are deleted. Deleting first would leave
  // JSMITH without rows when a key is refused.
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());

  // The faults are not cleared here: one zero key was ordered and the first try used it up.
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", jsmith));
  EXPECT_EQ(
      Rows("NEWYORK", "P.USER_ID = 'JSMITH'"),
      (std::vector<std::string>{"P:JSMITH|MS WORD|DEF_PROF|Y|N", "P:JSMITH|MS WORD|DEF_QBE|Y|N",
                                "P:JSMITH|MS WORD|LIT_PROF|Y|N"}));
}

TEST_F(SyncFormUserTest, APersonWhoseLastRowWentLosesItInTheTargetToo) {
  AddRow("NEWYORK", "PMOREILLY", "ACROBAT", "DEF_QBE");
  // MOREILLY has no row in LONDON, so the key is tried as owner and then as form, which gives both
  // messages below. The person is still known, so the target's row goes.
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", Key("PEOPLE", "USER_ID", "MOREILLY")));
  EXPECT_TRUE(Rows("NEWYORK", "P.USER_ID = 'MOREILLY'").empty());
  EXPECT_TRUE(Logged("No FORM_USER item(s) for this personorgroup in library LONDON"));
  EXPECT_TRUE(Logged("No FORM_USER item(s) for this form in library LONDON"));

  // A key that is neither a person, a group nor a form: nothing to do.
  const auto before = Raw("NEWYORK");
  ForgetStatements();
  // Unlike the key of MOREILLY, 999999 names nothing and has no rows, so there is no set to
  // replace and the call succeeds.
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", "999999"));
  EXPECT_TRUE(StatementsOn("NEWYORK", "").empty());
  EXPECT_EQ(Raw("NEWYORK"), before);
}

// A row naming an application, form, person or group that the target lacks and nothing queued
// will bring is left out with its message; the others are written, and a row the source no
// longer has goes from the target.
TEST_F(SyncFormUserTest, ARowTheTargetWillNeverTakeIsLeftOutAndTheRestArrives) {
  AddRow("LONDON", "PMOREILLY", "ACROBAT", "DEF_PROF");
  // NEWYORK has no MS EXCEL and nothing is queued to bring it, so this row is skipped while the
  // ACROBAT one is written.
  AddRow("LONDON", "PMOREILLY", "MS EXCEL", "DEF_QBE");
  AddRow("NEWYORK", "PMOREILLY", "ACROBAT", "DEF_QBE");  // revoked in LONDON
  const std::string moreilly = Key("PEOPLE", "USER_ID", "MOREILLY");
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", moreilly));
  EXPECT_EQ(Rows("NEWYORK", "P.USER_ID = 'MOREILLY'"),
            (std::vector<std::string>{"P:MOREILLY|ACROBAT|DEF_PROF|Y|N"}));
  EXPECT_TRUE(
      LoggedInOrder({"Error: Unable to identify the target application MS EXCEL", LogSeparator}));
  // The flag would make the queued row wait, and no wait could help here. The gap is recorded for
  // LeftOut instead.
  EXPECT_FALSE(p.rowcopy.MissingReference);
  EXPECT_EQ(LeftOut(),
            "FORM_USER row " + moreilly +
                " was copied to library NEWYORK without the APPS row with APPLICATION = 'MS "
                "EXCEL', which it lacks");

  // Form mode: KLEE, whom NEWYORK never has, is left out of the form's rows.
  AddRow("LONDON", "PKLEE", "MS WORD", "LIT_PROF");
  AddRow("LONDON", "PJSMITH", "MS WORD", "LIT_PROF");
  AddRow("NEWYORK", "PADMIN", "ACROBAT", "LIT_PROF");  // revoked in LONDON
  const std::string lit_prof = Key("FORMS", "FORM_NAME", "LIT_PROF");
  // A missing person costs the form one row. When the key is that person, the call fails instead,
  // as the first case of the last test shows.
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", lit_prof));
  EXPECT_EQ(Rows("NEWYORK", "F.FORM_NAME = 'LIT_PROF'"),
            (std::vector<std::string>{"G:LITIGATION|MS WORD|LIT_PROF|N|Y",
                                      "P:JSMITH|MS WORD|LIT_PROF|Y|N"}));
  EXPECT_TRUE(LoggedInOrder({"Unable to identify PersonOrGroup KLEE", LogSeparator}));
  // Just KLEE is listed: the APPS entry left by the first call does not carry over into this one.
  EXPECT_EQ(LeftOut(),
            "FORM_USER row " + lit_prof +
                " was copied to library NEWYORK without the PEOPLE row with USER_ID = 'KLEE', "
                "which it lacks");
}

// An excluded ACL or profile default keeps the target's own value of the row (the same person,
// application and form) and is not written for a new row.
TEST_F(SyncFormUserTest, AnExcludedColumnKeepsTheTargetsOwnValue) {
  Exclude("FORM_USER", "PROFILE_DEFAULTS");
  AddRow("LONDON", "PJSMITH", "MS WORD", "DEF_PROF", "N", "Y");
  AddRow("LONDON", "PJSMITH", "ACROBAT", "LIT_PROF", "N", "Y");
  // Matches a source row by person, application and form but differs in both flags: ACL Y becomes
  // N, the excluded profile default X stays.
  AddRow("NEWYORK", "PJSMITH", "MS WORD", "DEF_PROF", "Y", "X");
  EXPECT_TRUE(SyncFormUser(p, "LONDON", "NEWYORK", Key("PEOPLE", "USER_ID", "JSMITH")));
  EXPECT_EQ(
      Rows("NEWYORK", "P.USER_ID = 'JSMITH'"),
      (std::vector<std::string>{"P:JSMITH|ACROBAT|LIT_PROF|N|", "P:JSMITH|MS WORD|DEF_PROF|N|X"}));
  // Rows shows an empty last field for the new LIT_PROF row; this count proves that it is NULL and
  // not an empty text.
  EXPECT_EQ(Value("NEWYORK",
                  "SELECT COUNT(*) FROM DOCSADM.FORM_USER WHERE PROFILE_DEFAULTS IS NULL AND "
                  "FORM = " +
                      dm.Id("NEWYORK", "FORMS", "FORM_NAME", "LIT_PROF")),
            "1");
}

TEST_F(SyncFormUserTest, ARowSetThatCannotBeMatchedLeavesTheTargetAsItWas) {
  AddRow("LONDON", "PKLEE", "MS WORD", "DEF_PROF");
  // An owner that is neither person nor group. Because the key 999999 has a row here, the call
  // fails, whereas without any rows it had nothing to do and succeeded.
  AddRow("LONDON", "#999999", "MS WORD", "DEF_PROF");
  AddRow("LONDON", "PMOREILLY", "ACROBAT", "DEF_PROF");
  AddRow("LONDON", "PMOREILLY", "MS EXCEL", "DEF_QBE");
  AddRow("NEWYORK", "PMOREILLY", "ACROBAT", "DEF_QBE");
  // Form 5001 has a name NEWYORK does not know, and 5002 has none to look for. The JSMITH rows
  // below give each form something to copy.
  Exec("LONDON", "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME) VALUES (5001, 'LIT_QBE')");
  Exec("LONDON", "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME) VALUES (5002, '')");
  AddRow("LONDON", "PJSMITH", "MS WORD", "#5001");
  AddRow("LONDON", "PJSMITH", "MS WORD", "#5002");
  AddRow("NEWYORK", "PJSMITH", "ACROBAT", "DEF_QBE");
  const std::string jsmith = Key("PEOPLE", "USER_ID", "JSMITH");
  struct Case {
    const char* name;
    std::string key;
    std::function<void()> arrange;
    std::vector<std::string> logged;  // empty: an error report
    // The value expected in MissingReference after the call; true for the two cases that queue the
    // lacking row.
    bool waits = false;               // for a row the target lacks
  };
  // A row the target lacks that is queued for it will arrive: the rows stay as they were until
  // it has.
  const auto waits = [](const std::string& key, const std::string& row) {
    // The second entry is the separator, since the log check wants the message closed by it.
    return std::vector<std::string>{"Warning: FORM_USER row " + key + " refers to " + row +
                                        ", which library NEWYORK does not have yet and which is "
                                        "queued for it - the row waits until it has arrived",
                                    LogSeparator};
  };
  const std::string moreilly = Key("PEOPLE", "USER_ID", "MOREILLY");
  const std::string def_prof = Key("FORMS", "FORM_NAME", "DEF_PROF");
  const std::vector<Case> cases = {
      {"person missing in the target",
       Key("PEOPLE", "USER_ID", "KLEE"),
       [] {},
       {"Error: Unable to identify the target system_id for for this form_user"}},
      {"an application of the person's rows queued for the target", moreilly,
       [&] { QueueFor("NEWYORK", "APPS", "APPLICATION", "MS EXCEL"); },
       waits(moreilly, "the APPS row with APPLICATION = 'MS EXCEL'"), true},
      {"a person of the form's rows queued for the target", def_prof,
       [&] { QueueFor("NEWYORK", "PEOPLE", "USER_ID", "KLEE"); },
       waits(def_prof, "the PEOPLE row with USER_ID = 'KLEE'"), true},
      {"rows of nobody",
       "999999",
       [] {},
       {"Error: Unable to identify the form user or group with system_id 999999"}},
      {"form missing in the target",
       "5001",
       [] {},
       {"Error: Unable to identify the target form LIT_QBE"}},
      {"form without a name",
       "5002",
       [] {},
       {"Error: Unable to identify the form name with system_id 5002"}},
      {"source unreachable",
       jsmith,
       [&] { dm.faults().fail_activate = {"LONDON"}; },
       {"Error: Unable to connect to library LONDON"}},
      {"target unreachable",
       jsmith,
       [&] { dm.faults().fail_activate = {"NEWYORK"}; },
       {"Error: Unable to connect to library NEWYORK"}},
      {"a look-up fails",
       jsmith,
       [&] {
         // Limited to NEWYORK, so that reading the applications in the source works and the
         // failure hits the look-up in the target.
         dm.faults().fail_matching = "FROM DOCSADM.APPS WHERE";
         dm.faults().fail_matching_library = "NEWYORK";
       },
       {}},
  };
  const auto before = Raw("NEWYORK");
  for (const auto& c : cases) {
    // SYDNEY is neither source nor target, so finding it current afterwards proves that the
    // caller's library was restored and not merely left at LONDON.
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    ForgetStatements();
    c.arrange();
    // Counted before the call, so that ToldWhy can tell a new error report from those of earlier
    // cases.
    const int reports = ErrorReports("SyncFormUser");
    EXPECT_FALSE(SyncFormUser(p, "LONDON", "NEWYORK", c.key)) << c.name;
    ClearFaults();
    EXPECT_TRUE(ToldWhy(c.logged, "SyncFormUser", reports)) << c.name;
    EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.name;
    // Compares keys as well, so even a set replaced by equal rows would be noticed.
    EXPECT_EQ(Raw("NEWYORK"), before) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.name;
    // Only a row queued for the target makes the queued row wait for it.
    EXPECT_EQ(p.rowcopy.MissingReference, c.waits) << c.name;
    EXPECT_TRUE(p.rowcopy.LackedReferences.empty()) << c.name;
    // A waiting case leaves the flag set, and the next case may expect it to be false.
    p.rowcopy.MissingReference = false;
  }
}

}  // namespace
}  // namespace kest::testing
