// Group memberships carried by USER_ID and GROUP_ID from LONDON into a target: replace and
// append, ZZINT groups, the everyone group, chunks of names, echo suppression and failures.

#include "handlers/people_groups.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"
#include "setup/queue_tables.h"
#include "setup/queue_triggers.h"

namespace kest::testing {
namespace {

// Checks SyncPeopleGroups, which brings the memberships of one person or one group from a source
// library into a target, finding people by USER_ID and groups by GROUP_ID. Sync passes a source
// SYSTEM_ID that may belong to either kind; the Add helpers arrange rows and Memberships reads
// pairs of names back. Whether memberships are replaced or appended is an option in the program
// state p, so tests set it before the call. The same state carries results besides the return
// value: MissingReference for a row that waits, LackedReferences for names left out.
class PeopleGroupsTest : public HandlerTest {
 protected:
  PeopleGroupsTest() {
    // NEWYORK: JSMITH is also in DOCS_SUPERVISORS (which LONDON does not have him in) and in
    // an internal group that the sync must not touch.
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (99001, "
         "'ZZINT_SEC', 'Internal')");
    AddMembership("NEWYORK", "JSMITH", "ZZINT_SEC");
    AddMembership("NEWYORK", "JSMITH", "DOCS_SUPERVISORS");
  }

  // Resolves both names within library, so the person and the group have to be there first.
  void AddMembership(const std::string& library, const std::string& user,
                     const std::string& group) {
    Exec(library, "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" +
                      dm.Id(library, "PEOPLE", "USER_ID", user) + ", " +
                      dm.Id(library, "GROUPS", "GROUP_ID", group) + ")");
  }
  // The id is given by the caller, which lets a test use different ids for the same USER_ID in two
  // libraries.
  void AddPerson(const std::string& library, const std::string& id, const std::string& user) {
    Exec(library, "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, DISABLED) VALUES (" + id +
                      ", '" + ReplaceAll(user, "'", "''") + "', 'N')");
  }
  void AddGroup(const std::string& library, const std::string& id, const std::string& group) {
    Exec(library, "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, DISABLED) VALUES (" + id +
                      ", '" + ReplaceAll(group, "'", "''") + "', 'N')");
  }

  // "USER|GROUP" per membership of `library` matching `where` (P person, G group), sorted; a
  // side that names no row reads as its SYSTEM_ID after "#".
  std::vector<std::string> Memberships(const std::string& library, const std::string& where) {
    // Outer joins keep memberships whose person or group is gone, which the everyone test relies
    // on. where is raw SQL: apostrophes must be doubled by the caller, and a comparison on
    // P.USER_ID passes over rows without a person, as NULL satisfies neither = nor <>.
    return Table(library,
                 "SELECT CASE WHEN P.USER_ID IS NULL THEN '#' || PG.PEOPLE_SYSTEM_ID ELSE "
                 "P.USER_ID END, CASE WHEN G.GROUP_ID IS NULL THEN '#' || PG.GROUPS_SYSTEM_ID "
                 "ELSE G.GROUP_ID END FROM DOCSADM.PEOPLEGROUPS PG LEFT OUTER JOIN "
                 "DOCSADM.PEOPLE P ON P.SYSTEM_ID = PG.PEOPLE_SYSTEM_ID LEFT OUTER JOIN "
                 "DOCSADM.GROUPS G ON G.SYSTEM_ID = PG.GROUPS_SYSTEM_ID WHERE " +
                     where + " ORDER BY 1, 2");
  }

  // sid is the SYSTEM_ID in the source, not in the target; whether it is a person or a group is
  // for the handler to find out.
  bool Sync(const std::string& target, const std::string& sid,
            const std::string& source = "LONDON") {
    return SyncPeopleGroups(p, source, target, sid);
  }
};

TEST_F(PeopleGroupsTest, APersonsMembershipsAreReplacedOrAppendedByTheOption) {
  struct Case {
    const char* when;
    // Value of the option: 1 appends and 0 replaces, although the control's name suggests the
    // opposite.
    int append;
    const char* disabled;  // the person's DISABLED in LONDON
    std::vector<std::string> after;
  };
  // DOCS_SUPERVISORS is the sole difference between the two lists: LONDON does not have JSMITH in
  // it, so replacing drops it and appending keeps it. ZZINT_SEC does not come from LONDON either,
  // yet it stays in both.
  const std::vector<std::string> replaced = {"JSMITH|DOCS_USERS", "JSMITH|LITIGATION",
                                             "JSMITH|ZZINT_SEC"};
  const std::vector<std::string> appended = {"JSMITH|DOCS_SUPERVISORS", "JSMITH|DOCS_USERS",
                                             "JSMITH|LITIGATION", "JSMITH|ZZINT_SEC"};
  // A disabled person is replaced even with append set and so loses DOCS_SUPERVISORS; "y" and "1"
  // both count as disabled.
  const std::vector<Case> cases = {
      {"replace", 0, "N", replaced},
      {"append", 1, "N", appended},
      {"append, but disabled", 1, "y", replaced},
      {"append, but disabled as 1", 1, "1", replaced},
  };
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  for (const auto& c : cases) {
    // Each case starts from the same three memberships, as the one before may have removed
    // DOCS_SUPERVISORS and added LITIGATION.
    Exec("NEWYORK", "DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " +
                        dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH"));
    AddMembership("NEWYORK", "JSMITH", "DOCS_USERS");
    AddMembership("NEWYORK", "JSMITH", "DOCS_SUPERVISORS");
    AddMembership("NEWYORK", "JSMITH", "ZZINT_SEC");
    // DISABLED is changed in LONDON alone: it is the source's value that overrides the option.
    Exec("LONDON", std::string("UPDATE DOCSADM.PEOPLE SET DISABLED = '") + c.disabled +
                       "' WHERE USER_ID = 'JSMITH'");
    p.KestSync.CheckPeopleGroupsReplace.SetValue(c.append);
    p.KestSync.LabelStatus.SetCaption("Before");

    EXPECT_TRUE(Sync("NEWYORK", jsmith)) << c.when;
    EXPECT_EQ(Memberships("NEWYORK", "P.USER_ID = 'JSMITH'"), c.after) << c.when;
    // Other people's memberships are not touched.
    EXPECT_EQ(Memberships("NEWYORK", "P.USER_ID <> 'JSMITH'"),
              (std::vector<std::string>{"ADMIN|DOCS_SUPERVISORS", "MOREILLY|LITIGATION"}))
        << c.when;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON");
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
  }
}

TEST_F(PeopleGroupsTest, AGroupsMembersArriveWhereTheyExist) {
  const std::string litigation = dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  EXPECT_TRUE(Sync("NEWYORK", litigation));
  EXPECT_EQ(Memberships("NEWYORK", "G.GROUP_ID = 'LITIGATION'"),
            (std::vector<std::string>{"JSMITH|LITIGATION", "MOREILLY|LITIGATION"}));
  EXPECT_TRUE(Logged("Processing PeopleGroups information to library NEWYORK"));

  // SYDNEY has no LITIGATION: nothing can be inserted, which is a failure to report.
  const auto sydney_before = Memberships("SYDNEY", "1 = 1");
  // A group key needs the group itself in the target, so its absence is a failure. For a person
  // key a missing group costs that one membership and the result stays true, as a later test
  // shows.
  EXPECT_FALSE(Sync("SYDNEY", litigation));
  EXPECT_EQ(Memberships("SYDNEY", "1 = 1"), sydney_before);
}

TEST_F(PeopleGroupsTest, AMembershipOfAGroupQueuedForTheTargetWaitsForItAndChangesNothing) {
  // MOREILLY joins FINANCE, which NEWYORK does not have yet but which is queued for it.
  // Replacing his memberships with those the target can take would lose the new one for good.
  AddMembership("LONDON", "MOREILLY", "FINANCE");
  // The queue entry is what makes the handler wait; without it FINANCE would count as never coming
  // and be left out.
  QueueFor("NEWYORK", "GROUPS", "GROUP_ID", "FINANCE");
  const std::string moreilly = dm.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY");
  const auto before = Memberships("NEWYORK", "1 = 1");
  ForgetStatements();
  EXPECT_FALSE(Sync("NEWYORK", moreilly));
  EXPECT_TRUE(LoggedInOrder({"Warning: PEOPLEGROUPS row " + moreilly +
                                 " refers to the GROUPS row with GROUP_ID = 'FINANCE', which "
                                 "library NEWYORK does not have yet and which is queued for it - "
                                 "the row waits until it has arrived",
                             LogSeparator}));
  // A reference still to come sets MissingReference; one that will not come is listed in
  // LackedReferences instead.
  EXPECT_TRUE(p.rowcopy.MissingReference);
  EXPECT_TRUE(p.rowcopy.LackedReferences.empty());
  EXPECT_EQ(Memberships("NEWYORK", "1 = 1"), before);
  // The check for awaited groups precedes the removal, so MOREILLY keeps LITIGATION in the
  // meantime.
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());

  // FINANCE now exists in NEWYORK while the test leaves its queue entry alone: once the target has
  // the group, the entry no longer holds the row back.
  AddGroup("NEWYORK", "99200", "FINANCE");
  // Reset by hand, so that the check after the call shows whether this run set it again.
  p.rowcopy.MissingReference = false;
  EXPECT_TRUE(Sync("NEWYORK", moreilly));
  EXPECT_FALSE(p.rowcopy.MissingReference);
  EXPECT_EQ(Memberships("NEWYORK", "P.USER_ID = 'MOREILLY'"),
            (std::vector<std::string>{"MOREILLY|FINANCE", "MOREILLY|LITIGATION"}));
}

// A group the target lacks for good blocks nothing: JSMITH leaves DOCS_SUPERVISORS while he is
// in LITIGATION, which SYDNEY never has. His memberships there follow the source but that one,
// which gets no membership: normal work, told by a warning and no failure of the row.
TEST_F(PeopleGroupsTest, AGroupTheTargetWillNeverHaveBlocksNoRevocation) {
  // Known to SYDNEY but not among JSMITH's groups in LONDON, so this is the membership that must
  // go.
  AddMembership("SYDNEY", "JSMITH", "DOCS_SUPERVISORS");
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  // True, with the revocation done: of LONDON's DOCS_USERS and LITIGATION, SYDNEY can take the
  // first.
  EXPECT_TRUE(Sync("SYDNEY", jsmith));
  EXPECT_EQ(Memberships("SYDNEY", "P.USER_ID = 'JSMITH'"),
            std::vector<std::string>{"JSMITH|DOCS_USERS"});
  const std::string lacks = "PEOPLEGROUPS row " + jsmith +
                            " refers to the GROUPS row with GROUP_ID = 'LITIGATION', which "
                            "library SYDNEY does not have and nothing queued will bring - the "
                            "row is copied without it";
  EXPECT_TRUE(LoggedInOrder({"Warning: " + lacks, LogSeparator}));
  // The same text must not appear as an error, since a name left out does not make the row fail.
  EXPECT_FALSE(Logged("Error: " + lacks));
  EXPECT_FALSE(p.rowcopy.MissingReference);
  ASSERT_EQ(p.rowcopy.LackedReferences.size(), 1u);
  EXPECT_TRUE(p.rowcopy.LackedReferences[0].left_out);
  EXPECT_EQ(p.rowcopy.LackedReferences[0].referenced,
            "the GROUPS row with GROUP_ID = 'LITIGATION'");
  // Emptied so that the size of 1 checked further down speaks for the group's sync alone.
  p.rowcopy.LackedReferences.clear();

  // A group's members: the one the target lacks for good is left out, the others arrive.
  AddMembership("LONDON", "KLEE", "DOCS_SUPERVISORS");
  AddMembership("NEWYORK", "MOREILLY", "DOCS_SUPERVISORS");  // revoked in LONDON
  EXPECT_TRUE(Sync("NEWYORK", dm.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS")));
  // JSMITH, put in by the constructor, and MOREILLY are not members in LONDON and go; KLEE does
  // not exist in NEWYORK and cannot be written; ADMIN stays.
  EXPECT_EQ(Memberships("NEWYORK", "G.GROUP_ID = 'DOCS_SUPERVISORS'"),
            std::vector<std::string>{"ADMIN|DOCS_SUPERVISORS"});
  ASSERT_EQ(p.rowcopy.LackedReferences.size(), 1u);
  EXPECT_EQ(p.rowcopy.LackedReferences[0].referenced, "the PEOPLE row with USER_ID = 'KLEE'");
  EXPECT_TRUE(p.rowcopy.LackedReferences[0].left_out);
}

TEST_F(PeopleGroupsTest, KeysWithoutMembershipsToCopyLeaveTheTargetAsTheOptionSays) {
  // Mixed case on purpose: the ZZINT prefix is recognised in small letters too, and the log shows
  // the name in capitals.
  AddGroup("LONDON", "99100", "zzint_Audit");
  AddPerson("LONDON", "99101", "JDOE");
  // JDOE's sole membership in LONDON is an internal one, so for the sync this person has nothing
  // to copy.
  AddMembership("LONDON", "JDOE", "zzint_Audit");
  AddGroup("LONDON", "99102", "EMPTY");
  AddGroup("NEWYORK", "99103", "EMPTY");
  // JDOE and EMPTY have other ids here than in LONDON, so the removals have to find their rows by
  // name.
  AddPerson("NEWYORK", "99104", "JDOE");
  AddMembership("NEWYORK", "JDOE", "EMPTY");
  // An internal group, so this one outlasts the replacing case for JDOE.
  AddMembership("NEWYORK", "JDOE", "ZZINT_SEC");
  AddMembership("NEWYORK", "JDOE", "LITIGATION");
  AddMembership("NEWYORK", "MOREILLY", "EMPTY");
  // A membership whose person is gone from LONDON.
  Exec("LONDON",
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (99105, " +
           dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION") + ")");
  const auto everything = [&] { return Memberships("NEWYORK", "1 = 1"); };
  const auto before = everything();

  struct Case {
    const char* when;
    std::string sid;
    int append;
    // False for 99105 alone: a membership with that id exists in LONDON, but no person to name it
    // by. 4711 has no membership either, which counts as nothing to do.
    bool result;
    const char* logged;
    // An empty list also means that no DELETE or INSERT may reach NEWYORK.
    std::vector<std::string> removed;  // from NEWYORK
  };
  // The cases run in this order on one target. By the time JDOE is replaced, the EMPTY case has
  // already taken JDOE|EMPTY, which leaves JDOE|LITIGATION to remove while JDOE|ZZINT_SEC stays.
  const std::vector<Case> cases = {
      {"an internal group", "99100", 0, true, "NOT processing Group ZZINT_AUDIT", {}},
      {"neither a person nor a group",
       "4711",
       0,
       true,
       "No PeopleGroups values found in library LONDON",
       {}},
      {"a membership without its person",
       "99105",
       0,
       false,
       "No matching ID found in library LONDON",
       {}},
      {"a group without members, appending",
       "99102",
       1,
       true,
       "No PeopleGroups values found in library LONDON",
       {}},
      {"a person without memberships, appending",
       "99101",
       1,
       true,
       "No PeopleGroups values found in library LONDON",
       {}},
      // Replacing, the target follows the source: the last membership's removal arrives.
      {"a group without members",
       "99102",
       0,
       true,
       "No PeopleGroups values found in library LONDON",
       {"JDOE|EMPTY", "MOREILLY|EMPTY"}},
      {"a person without memberships",
       "99101",
       0,
       true,
       "No PeopleGroups values found in library LONDON",
       {"JDOE|LITIGATION"}},
  };
  for (const auto& c : cases) {
    p.KestSync.CheckPeopleGroupsReplace.SetValue(c.append);
    ForgetStatements();
    // Several cases share a message, so the log is checked for exactly one more of it after the
    // call.
    const int logged_before = CountLogged(c.logged);
    const auto had = everything();
    EXPECT_EQ(Sync("NEWYORK", c.sid), c.result) << c.when;
    EXPECT_EQ(CountLogged(c.logged), logged_before + 1) << c.when;
    std::vector<std::string> now = everything(), removed;
    // removed collects what the target had and no longer has. The sum of sizes below then shows
    // that nothing was added, since an extra row would make now larger.
    for (const auto& m : had) {
      if (std::find(now.begin(), now.end(), m) == now.end()) removed.push_back(m);
    }
    EXPECT_EQ(removed, c.removed) << c.when;
    EXPECT_EQ(now.size() + removed.size(), had.size()) << c.when;
    if (c.removed.empty()) {
      EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.when;
      EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").empty()) << c.when;
    }
  }
  // Guards the table as a whole: if no case had removed anything, the checks for an untouched
  // target would say little.
  EXPECT_NE(before, everything());
}

TEST_F(PeopleGroupsTest, TheEveryoneGroupTakesInEveryPersonOfTheTarget) {
  // A membership of a person that no longer exists, in another group.
  Exec("NEWYORK",
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (99999, " +
           dm.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION") + ")");
  const std::string docs_users = dm.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  // The everyone group is stored as GROUPS_SYSTEM_ID 0, which matches no row of GROUPS, hence "#0"
  // in place of a name.
  const std::vector<std::string> group_zero = {"ADMIN|#0", "JSMITH|#0", "MOREILLY|#0"};
  // The second round must leave the same three rows: taking in everybody again may not double
  // them.
  for (int round = 1; round <= 2; ++round) {
    EXPECT_TRUE(Sync("NEWYORK", docs_users)) << round;
    EXPECT_EQ(Memberships("NEWYORK", "PG.GROUPS_SYSTEM_ID = 0"), group_zero) << round;
    // Person 99999 was in LITIGATION, not in DOCS_USERS: this sync also clears memberships of
    // people the target no longer has, even from another group.
    EXPECT_TRUE(Memberships("NEWYORK", "P.USER_ID IS NULL").empty()) << round;
  }
  EXPECT_TRUE(Logged("Special Handling for DOCS_USERS:"));

  // Only the exact name is special: in other letter case it is an ordinary group.
  Exec("LONDON",
       "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'Docs_Users' WHERE SYSTEM_ID = " + docs_users);
  // Removes the rows of the rounds before, so that one found afterwards would have to come from
  // the sync under the changed name.
  Exec("NEWYORK", "DELETE FROM DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 0");
  EXPECT_TRUE(Sync("NEWYORK", docs_users));
  EXPECT_TRUE(Memberships("NEWYORK", "PG.GROUPS_SYSTEM_ID = 0").empty());
  EXPECT_EQ(Memberships("NEWYORK", "G.GROUP_ID = 'DOCS_USERS'"),
            (std::vector<std::string>{"JSMITH|DOCS_USERS"}));
}

TEST_F(PeopleGroupsTest, ManyNamesAreWrittenAThousandAtATime) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    // Makes 2500 people per library, U10001 to U12500 with the ids 500001 to 502500. The offset of
    // 10000 makes the names begin with U1, which the queries and the count below go by.
    Exec(library,
         "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 2500) "
         "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, DISABLED) SELECT 500000 + I, "
         "'U' || (10000 + I), 'N' FROM N");
    AddGroup(library, "99200", "BIG");
  }
  Exec("LONDON",
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT SYSTEM_ID, "
       "99200 FROM DOCSADM.PEOPLE WHERE USER_ID LIKE 'U1%'");
  // Replacing runs first, so appending meets a group that is already full, and a count of 2500
  // then shows that it doubles nobody.
  for (int append : {0, 1}) {
    p.KestSync.CheckPeopleGroupsReplace.SetValue(append);
    ForgetStatements();
    EXPECT_TRUE(Sync("NEWYORK", "99200")) << append;
    EXPECT_EQ(Value("NEWYORK",
                    "SELECT COUNT(*) FROM DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID "
                    "= 99200"),
              "2500")
        << append;
    std::vector<std::size_t> names;
    for (const auto& insert : StatementsOn("NEWYORK", "INSERT")) {
      std::size_t n = 0;
      // Counts the names in one statement by their opening apostrophe and U1; searching on from
      // one character after a hit keeps the same name from being found twice.
      for (auto at = insert.find("'U1"); at != std::string::npos; at = insert.find("'U1", at + 1)) {
        ++n;
      }
      names.push_back(n);
    }
    EXPECT_EQ(names, (std::vector<std::size_t>{1000, 1000, 500})) << append;
    // Replacing clears the group once, whatever its size. Appending issues a DELETE for each chunk
    // of names, hence 3 for 1000, 1000 and 500.
    EXPECT_EQ(StatementsOn("NEWYORK", "DELETE").size(), append ? 3u : 1u) << append;
  }
}

TEST_F(PeopleGroupsTest, ApostrophesAndPlaceholdersInNamesArriveExactly) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    AddPerson(library, "99300", "O'NEIL");
    // [OWNER] is also the placeholder that a later test replaces by DOCSADM in SQL texts; inside a
    // group's name it has to stay as it is.
    AddGroup(library, "99301", "R&D'S [OWNER]");
  }
  AddMembership("LONDON", "O'NEIL", "R&D'S [OWNER]");
  AddMembership("LONDON", "O'NEIL", "LITIGATION");
  // By person, the odd group name is one of the values carried over; by group, further down, it is
  // the name of the key itself.
  EXPECT_TRUE(Sync("NEWYORK", "99300"));
  // The apostrophe is doubled here because Memberships puts the condition into its SQL unchanged.
  EXPECT_EQ(Memberships("NEWYORK", "P.USER_ID = 'O''NEIL'"),
            (std::vector<std::string>{"O'NEIL|LITIGATION", "O'NEIL|R&D'S [OWNER]"}));
  EXPECT_TRUE(Sync("NEWYORK", "99301"));
  EXPECT_EQ(Memberships("NEWYORK", "G.SYSTEM_ID = 99301"),
            (std::vector<std::string>{"O'NEIL|R&D'S [OWNER]"}));
}

TEST_F(PeopleGroupsTest, ATargetThatIsASourceLosesTheEchoOfTheRebuild) {
  // NEWYORK gets a queue of its own, as a library has that is a source for others.
  Exec("NEWYORK",
       "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME VARCHAR(32), SID INT, TARGET_LIBRARY "
       "VARCHAR(32), STATUS INT, LOCKED_BY VARCHAR(32), RETRY_COUNT INT, OLD_CANDIDATE_KEY "
       "VARCHAR(64), OLD_FOREIGN_KEY VARCHAR(64), LOCK_TIME DATETIME, LAST_UPDATE DATETIME)");
  // NEWYORK's own ids, since its queue names its own rows; the calls to Sync below take LONDON's.
  const std::string jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
  const std::string moreilly = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "MOREILLY");
  const std::string litigation = dm.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION");
  auto queue = [&](const std::string& table, const std::string& sid, const std::string& target) {
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS) "
         "VALUES ('" +
             table + "', " + sid + ", '" + target + "', 0)");
  };
  // The table name is queued with and without the owner prefix, and both forms have to go. The
  // four rows after these two differ from them in one respect each: the target, the person, the
  // table, or a group as key.
  queue("PEOPLEGROUPS", jsmith, "LONDON");
  queue("DOCSADM.PEOPLEGROUPS", jsmith, "LONDON");
  queue("DOCSADM.PEOPLEGROUPS", jsmith, "SYDNEY");
  queue("DOCSADM.PEOPLEGROUPS", moreilly, "LONDON");
  queue("DOCSADM.NETWORK_ALIASES", jsmith, "LONDON");
  queue("DOCSADM.PEOPLEGROUPS", litigation, "LONDON");
  const auto queued = [&] {
    auto rows =
        Table("NEWYORK", "SELECT TABLE_NAME, SID, TARGET_LIBRARY FROM DOCSADM.NEEDS_UPDATING");
    std::sort(rows.begin(), rows.end());
    return rows;
  };

  EXPECT_TRUE(Sync("NEWYORK", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH")));
  std::vector<std::string> left = {"DOCSADM.NETWORK_ALIASES|" + jsmith + "|LONDON",
                                   "DOCSADM.PEOPLEGROUPS|" + jsmith + "|SYDNEY",
                                   "DOCSADM.PEOPLEGROUPS|" + litigation + "|LONDON",
                                   "DOCSADM.PEOPLEGROUPS|" + moreilly + "|LONDON"};
  // The ids are known only at run time, so the expected rows are sorted as text in the same way as
  // the queued ones.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(queued(), left);
  EXPECT_TRUE(Sync("NEWYORK", dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION")));
  // The group's own entry goes and three stay, MOREILLY's among them although he is a member of
  // LITIGATION: the echo is removed for the synced key, not for its members.
  EXPECT_EQ(queued().size(), 3u);

  // A target without the queue table gets no such statement.
  ForgetStatements();
  // The result is left aside; what counts here are the statements that reach SYDNEY.
  Sync("SYDNEY", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"));
  for (const auto& s : StatementsOn("SYDNEY", "DELETE")) {
    EXPECT_FALSE(Contains(s, "NEEDS_UPDATING")) << s;
  }
}

// NEWYORK set up as a source with the real queue table and membership trigger: the rebuild of a
// person's memberships is queued by the trigger, and only the rows aimed back at the source go.
TEST_F(PeopleGroupsTest, ATargetThatIsASourceQueuesTheRebuildButNotItsEcho) {
  // The setup texts carry [OWNER] where the schema name belongs.
  const auto owner = [](const std::string& sql) { return ReplaceAll(sql, "[OWNER]", "DOCSADM"); };
  // The table has to be there before the trigger first fires, since the trigger puts its rows into
  // it.
  Exec("NEWYORK", owner(setup::CreateTableStatement(setup::SetupTable::kNeedsUpdating, 10)));
  setup::TriggerPlan plan;
  plan.TableName = "PEOPLEGROUPS";
  plan.ParentKey = "PEOPLE_SYSTEM_ID";
  // Created after the constructor added its memberships, so those queue nothing and the rows read
  // below stem from the sync alone.
  Exec("NEWYORK", owner(setup::MembershipTriggerText(plan, "May 4, 2022")));
  const std::string jsmith = dm.Id("NEWYORK", "PEOPLE", "USER_ID", "JSMITH");

  EXPECT_TRUE(Sync("NEWYORK", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH")));
  // One row per target is expected although several memberships were rewritten. None is left for
  // LONDON, because that is where the change came from.
  EXPECT_EQ(Table("NEWYORK",
                  "SELECT TABLE_NAME, SID, TARGET_LIBRARY FROM DOCSADM.NEEDS_UPDATING ORDER BY 3"),
            (std::vector<std::string>{"DOCSADM.PEOPLEGROUPS|" + jsmith + "|NEWYORK",
                                      "DOCSADM.PEOPLEGROUPS|" + jsmith + "|SYDNEY"}));
}

TEST_F(PeopleGroupsTest, FailuresWriteNothingFurtherAndSaySo) {
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  // A failure within the work itself logs this line, then a separator and the numbered error; a
  // failed connection has a message of its own.
  const std::string tail = "Error: Unable to process this item";
  const std::vector<FailureCase> cases = {
      {"a source that cannot be reached", "NOWHERE", "NEWYORK", "",
       "Error: Unable to connect to library NOWHERE"},
      {"a target that cannot be reached", "LONDON", "NOWHERE", "",
       "Error: Unable to connect to library NOWHERE"},
      {"a source look-up that fails", "LONDON", "NEWYORK", "SELECT GROUP_ID FROM", tail},
      {"the person's row cannot be read", "LONDON", "NEWYORK", "SELECT USER_ID, DISABLED", tail},
      // The person's memberships were removed first: the queue re-queues the person.
      {"a membership that cannot be written", "LONDON", "NEWYORK",
       "INSERT INTO DOCSADM.PEOPLEGROUPS", tail},
  };
  for (const auto& c : cases) {
    const auto before = Memberships("NEWYORK", "1 = 1");
    ExpectFailure(c, [&] { return Sync(c.target, jsmith, c.source); });
    // The three lines are checked in their order, starting at the tail; the connection cases log
    // another text and are passed over.
    if (c.logged == tail) {
      const auto lines = LogFrom(tail);
      ASSERT_GE(lines.size(), 3u) << c.when;
      EXPECT_EQ(lines[1], LogSeparator) << c.when;
      EXPECT_TRUE(StartsWith(lines[2], "Error: #")) << c.when;
      EXPECT_TRUE(Contains(lines[2], "was generated by SyncPeopleGroups")) << c.when;
    }
    // By the time an INSERT is tried the old memberships have been removed, so an untouched target
    // is expected from the earlier failures only.
    if (!StartsWith(c.failing, "INSERT")) {
      EXPECT_EQ(Memberships("NEWYORK", "1 = 1"), before) << c.when;
      EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.when;
    }
    // At most the failing INSERT itself: nothing more is written after it.
    EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").size() <= 1) << c.when;
  }
}

TEST_F(PeopleGroupsTest, AnEmptyArgumentDoesNothingAtAll) {
  // SYDNEY is neither source nor target below, so a switch of library would show.
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  p.KestSync.LabelStatus.SetCaption("Before");
  const auto log_before = LogLines();
  ForgetStatements();
  // One argument is empty per call, in each of the three places. Such a call returns false before
  // it connects, logs or changes the status label, unlike the failures above, which leave a
  // message.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"", "NEWYORK", "42"}, {"LONDON", "", "42"}, {"LONDON", "NEWYORK", ""}}) {
    EXPECT_FALSE(SyncPeopleGroups(p, args[0], args[1], args[2]));
  }
  EXPECT_TRUE(statements.empty());
  EXPECT_EQ(LogLines(), log_before);
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
}

}  // namespace
}  // namespace kest::testing
