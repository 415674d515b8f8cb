// The steps the queue processor runs for single tables, on the sample installation: the orphan
// clean-ups, the POMVANE_EXCLUSION copy, the SUBCATMAP/DTMAP dictionary switch and its undo, and
// the removal of obsolete wall links.

#include <gtest/gtest.h>

#include "base/text.h"
#include "queue/process_table.h"
#include "queue_fixture.h"

namespace kest::testing {
namespace {

// Runs ProcessTable for one table at a time from LONDON to NEWYORK and checks what it does around
// the queued rows. The libraries are embedded databases, while the table handlers and the row
// copier are scripted, so their calls can be read as text from calls. A test arranges source,
// target and dictionary rows, queues keys, calls ProcessTable, then compares the tables, the calls
// and the log. Where a state lasts only while the call runs, the during_call hook reads it from
// inside the call. Rows queued for SYDNEY show what a run for NEWYORK must leave alone and what it
// cleans up regardless of target.
class QueueStepsTest : public QueueTest {
 protected:
  void SetUp() override {
    StartEmbedded();
    ScriptHandlers();
    ScriptRowCopier();
  }

  // For arrangements that have to succeed: a negative result fails the test with the statement and
  // the database's error, while 0 affected rows is accepted. ASSERT_GE returns from this helper
  // only, so the calling test still runs on after a failure.
  void Exec(const std::string& library, const std::string& sql) {
    ASSERT_GE(dm_home->Exec(library, sql), 0) << sql << ": " << dm_home->last_error();
  }

  // The sql argument is what follows FROM, a table name with an optional WHERE. The count comes
  // back as text, which is why the expectations compare it with "0" or "1".
  std::string Count(const std::string& library, const std::string& sql) {
    return dm_home->Value(library, "SELECT COUNT(*) FROM " + sql);
  }
};

// The clean-ups run only with their "Append Missing" box unticked.
class OrphanCleanUpTest : public QueueStepsTest, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter is the value of the check box itself: 1 is ticked, where missing rows are only
  // appended and the expectations find every orphan still there; 0 is unticked, where the clean-up
  // runs.
  bool Appending() const { return GetParam() == 1; }
};

TEST_P(OrphanCleanUpTest, MembershipsOfGroupsWithoutMembersAndQueuedOrphansGo) {
  p.KestSync.CheckPeopleGroupsReplace.SetValue(GetParam());
  // O'NEIL has no member in the source; its namesake O'NEILL exists only in the target.
  Exec("LONDON",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (5001, "
       "'O''NEIL', 'Project O''Neil', 'N')");
  // Ids differ between the libraries, so a person is looked up by USER_ID in the library whose
  // rows will refer to it.
  const std::string admin = dm_home->Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN");
  // O'NEIL is 5001 in the source and 25001 here, so the clean-up can pair the two only by
  // GROUP_ID. The apostrophe also has to survive in whatever SQL is built from the name, and
  // O'NEILL catches a match on the beginning of the name.
  Exec("NEWYORK",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (25001, "
       "'O''NEIL', 'Project O''Neil', 'N'), (25002, 'O''NEILL', 'Other', 'N')");
  // Both groups get the same member, so the outcome depends on the group alone: 25001 is known to
  // the source and empty there, 25002 is unknown to it.
  Exec("NEWYORK", "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" +
                      admin + ", 25001), (" + admin + ", 25002)");
  const int jsmith = std::stoi(dm_home->Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"));
  Queue("PEOPLEGROUPS", jsmith);
  Queue("PEOPLEGROUPS", jsmith, "SYDNEY");
  // Keys that are neither a person nor a group, for any target, in any state, bare or qualified.
  Queue("PEOPLEGROUPS", 99999, "SYDNEY", "1", "OTHERPC");
  Queue("PEOPLEGROUPS", 99998, "SYDNEY");
  // Queue stores the name with its owner, as DOCSADM.PEOPLEGROUPS, so the bare form has to be
  // written afterwards.
  dm_home->Exec("LONDON",
                "UPDATE DOCSADM.NEEDS_UPDATING SET TABLE_NAME = 'PEOPLEGROUPS' WHERE SID = 99998");

  ProcessTable(p, "LONDON", "NEWYORK", "PEOPLEGROUPS");

  // The same single call is expected with the box ticked or not: JSMITH's row for SYDNEY belongs
  // to another run, and the orphaned keys are queued for SYDNEY too, so they cannot reach the
  // handler even when they are kept.
  EXPECT_EQ(calls, std::vector<std::string>{"SyncPeopleGroups(LONDON,NEWYORK," +
                                            std::to_string(jsmith) + ")"});
  EXPECT_EQ(Count("NEWYORK", "DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 25001"),
            Appending() ? "1" : "0");
  // A group the source does not know keeps its members in both modes; having no source members is
  // a reason to remove only where the source has the group.
  EXPECT_EQ(Count("NEWYORK", "DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 25002"), "1");
  // Groups with members keep theirs.
  EXPECT_EQ(Count("NEWYORK", "DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID < 25001"), "3");
  // The range takes in 99998 and 99999, so the unticked run has to remove both the bare name and
  // the row that OTHERPC holds locked.
  EXPECT_EQ(Count("LONDON", "DOCSADM.NEEDS_UPDATING WHERE SID > 99990"), Appending() ? "2" : "0");
  EXPECT_EQ(Logged("Preparing PEOPLEGROUPS"), !Appending());
}

TEST_P(OrphanCleanUpTest, AliasesOfPeopleAndGroupsWithoutAliasesGo) {
  p.KestSync.CheckNetworkAliasReplace.SetValue(GetParam());
  // In the source ADMIN, O'HARA and every group have no alias; JSMITH has one.
  Exec("LONDON",
       "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED) VALUES (5001, "
       "'O''HARA', 'Sean O''Hara', 'N')");
  Exec("NEWYORK",
       "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED) VALUES (25001, "
       "'O''HARA', 'Sean O''Hara', 'N')");
  const std::string admin = dm_home->Id("NEWYORK", "PEOPLE", "USER_ID", "ADMIN");
  const std::string users = dm_home->Id("NEWYORK", "GROUPS", "GROUP_ID", "DOCS_USERS");
  // PERSONORGROUP holds the id of either a person or a group, so the rows cover a plain user id,
  // one with an apostrophe and a group. Their ids start at 26001 so that one range test below
  // counts just these three.
  Exec("NEWYORK",
       "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, NETWORK_TYPE) "
       "VALUES (26001, " +
           admin +
           ", 'CORP\\admin', 8), (26002, 25001, 'CORP\\ohara', 8), "
           "(26003, " +
           users + ", 'CORP\\users', 8)");
  const int jsmith = std::stoi(dm_home->Id("LONDON", "PEOPLE", "USER_ID", "JSMITH"));
  Queue("NETWORK_ALIASES", jsmith);
  Queue("NETWORK_ALIASES", 99999, "SYDNEY");

  ProcessTable(p, "LONDON", "NEWYORK", "NETWORK_ALIASES");

  EXPECT_EQ(calls, std::vector<std::string>{"SyncNetworkAliases(LONDON,NEWYORK," +
                                            std::to_string(jsmith) + ")"});
  // All three owners exist in the source without an alias there, so unticked removes 26001 to
  // 26003 together, and ticked keeps all 3.
  EXPECT_EQ(Count("NEWYORK", "DOCSADM.NETWORK_ALIASES WHERE SYSTEM_ID > 26000"),
            Appending() ? "3" : "0");
  // JSMITH has an alias in the source, so the one in the target must outlive the clean-up in both
  // modes.
  EXPECT_EQ(Count("NEWYORK", "DOCSADM.NETWORK_ALIASES WHERE NETWORK_ID = 'CORP\\jsmith'"), "1");
  EXPECT_EQ(Count("LONDON", "DOCSADM.NEEDS_UPDATING WHERE SID = 99999"), Appending() ? "1" : "0");
}

INSTANTIATE_TEST_SUITE_P(AppendMissing, OrphanCleanUpTest, ::testing::Values(0, 1),
                         [](const auto& info) {
                           return info.param == 1 ? std::string("Ticked") : std::string("Unticked");
                         });

TEST_F(QueueStepsTest, LookupSecurityLosesRowsOfLookupEntriesThatAreGone) {
  // TBL_LINK refers to a lookup table by the id of its DOCSTABLE row, so that id is needed to
  // build entries that really point at CLIENT.
  const std::string client_table = dm_home->Id("LONDON", "DOCSTABLE", "TABLE_NAME", "CLIENT");
  const std::string c001 = dm_home->Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  // Three cases: a CLIENT entry that does not exist (99999), the existing client C001, and a table
  // id, 424242, that leads to no known table, so nothing can be said about its entry.
  Exec("LONDON",
       "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) VALUES "
       "(99999, 1, " +
           client_table + ", 1), (" + c001 + ", 1, " + client_table +
           ", 1), (99999, 1, 424242, 1)");
  // Counted in LONDON, because this clean-up works on the source library and not on the target.
  auto trustees = [&] { return Count("LONDON", "DOCSADM.LOOKUP_SECURITY"); };

  // Nothing waiting for the target: the call stops after the count.
  Queue("LOOKUP_SECURITY", std::stoi(c001), "SYDNEY");
  ProcessTable(p, "LONDON", "NEWYORK", "LOOKUP_SECURITY");
  // The three rows inserted above and one that was there before; all are still present, the orphan
  // included.
  EXPECT_EQ(trustees(), "4");
  EXPECT_FALSE(Logged("Cleaning up Lookup_Security item(s) in library LONDON"));
  EXPECT_TRUE(calls.empty());

  Queue("LOOKUP_SECURITY", std::stoi(c001));
  ProcessTable(p, "LONDON", "NEWYORK", "LOOKUP_SECURITY");
  EXPECT_TRUE(Logged("Cleaning up Lookup_Security item(s) in library LONDON"));
  // The entry of a client that is gone goes; one whose table is unknown is left alone.
  EXPECT_EQ(trustees(), "3");
  EXPECT_EQ(Count("LONDON",
                  "DOCSADM.LOOKUP_SECURITY WHERE LOOKUP_ID = 99999 AND TBL_LINK = " + client_table),
            "0");
  // The first call left the list empty, so this one entry comes wholly from the second.
  EXPECT_EQ(calls, std::vector<std::string>{"SyncLookupSecurity(LONDON,NEWYORK," + c001 + ")"});
}

TEST_F(QueueStepsTest, PomvaneExclusionIsCopiedWholeBeforeItsQueuedRows) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library,
         "CREATE TABLE DOCSADM.POMVANE_EXCLUSION (SYSTEM_ID INT, DOMAIN_NAME VARCHAR(64), "
         "TABLE_NAME VARCHAR(32), DOMAIN_ITEM VARCHAR(64), DOMAIN_SID INT, PATTERN VARCHAR(64), "
         "INCLUDE INT)");
  }
  // Waiting only for another target: nothing happens for this one.
  Queue("POMVANE_EXCLUSION", 7, "SYDNEY");
  ProcessTable(p, "LONDON", "NEWYORK", "POMVANE_EXCLUSION");
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(
      Logged("Table POMVANE_EXCLUSION from source library LONDON to target library "
             "NEWYORK will be processed"));

  Queue("POMVANE_EXCLUSION", 7);
  ProcessTable(p, "LONDON", "NEWYORK", "POMVANE_EXCLUSION");
  // The order is the point: the whole-table copy comes first, then the four statements are built,
  // and only then is row 7 copied with them. The extra parentheses keep the commas inside the
  // braces from splitting the macro's arguments.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "SyncPomvaneExclusion(LONDON,NEWYORK)",
                       "BuildSQLStmt(POMVANE_EXCLUSION,SELECT)",
                       "BuildSQLStmt(POMVANE_EXCLUSION,UPDATE)",
                       "BuildSQLStmt(POMVANE_EXCLUSION,INSERT)",
                       "BuildSQLStmt(POMVANE_EXCLUSION,SELSIDFROMKEY)",
                       "SyncTableRow(LONDON,NEWYORK,POMVANE_EXCLUSION,7,,)",
                   }));
}

TEST_F(QueueStepsTest, DictionarySwitchHoldsForTheBatchAndIsUndoneAfterIt) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library,
         "CREATE TABLE DOCSADM.SUBCATMAP (SYSTEM_ID INT, DOCTYPELINK INT, SUBCATLINK INT, "
         "MATLINK INT)");
    Exec(library,
         "CREATE TABLE DOCSADM.DTMAP (SYSTEM_ID INT, DTMAP_ID VARCHAR(20), DOCTYPELINK INT, "
         "MATTEMPLINK INT)");
  }
  // Gives the dictionary state as one line, such as "DOCTYPELINK=X DTMAP_ID= SYSTEM_ID=P". IFNULL
  // writes NULL as the word null, so that it can be told apart from an empty key.
  auto keys = [&](const std::string& table) {
    std::string out;
    for (const auto& r : dm_home->Rows("LONDON",
                                       "SELECT COLNAME, IFNULL(CMSKEY, 'null') FROM "
                                       "DOCSADM.DOCSCOLUMN WHERE TBNAME = '" +
                                           table + "' ORDER BY COLNAME")) {
      out += (out.empty() ? "" : " ") + r[0] + "=" + r[1];
    }
    return out;
  };
  // Oracle keeps '' as NULL: what the DTMAP_ID switch leaves there.
  auto store_empty_as_null = [&] {
    // An undo that looked only for CMSKEY = '' would miss the row now, since NULL equals nothing
    // in SQL, and DTMAP_ID would not get its C back.
    dm_home->Exec("LONDON",
                  "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = NULL WHERE TBNAME = 'DTMAP' AND CMSKEY "
                  "= ''");
  };
  auto cancel = [&] { p.run.CancelRequested = true; };
  struct Case {
    const char* table;
    // The keys of the table's columns before the call, in COLNAME order.
    std::vector<std::pair<const char*, const char*>> before;
    // Runs in the middle of the call, after the switch and before the keys are read; null where
    // the case needs no interference.
    std::function<void()> while_building;
    const char* during;
    const char* after;
  };
  // For the batch the link columns go from F to X and DTMAP_ID from C to empty, while SYSTEM_ID
  // stays P. Undoing takes more than turning every X into F: in the second case MATLINK was X
  // beforehand and must still be X afterwards, while its two neighbours return to F.
  const std::vector<Case> cases = {
      {"SUBCATMAP",
       {{"DOCTYPELINK", "F"}, {"MATLINK", "F"}, {"SUBCATLINK", "F"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X MATLINK=X SUBCATLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F MATLINK=F SUBCATLINK=F SYSTEM_ID=P"},
      // Only what the switch changed is changed back.
      {"SUBCATMAP",
       {{"DOCTYPELINK", "F"}, {"MATLINK", "X"}, {"SUBCATLINK", "F"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X MATLINK=X SUBCATLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F MATLINK=X SUBCATLINK=F SYSTEM_ID=P"},
      {"SUBCATMAP",
       {{"DOCTYPELINK", "X"}, {"MATLINK", "X"}, {"SUBCATLINK", "X"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X MATLINK=X SUBCATLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=X MATLINK=X SUBCATLINK=X SYSTEM_ID=P"},
      // The switch compares the upper-cased name.
      {"subcatmap",
       {{"DOCTYPELINK", "F"}, {"MATLINK", "F"}, {"SUBCATLINK", "F"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X MATLINK=X SUBCATLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F MATLINK=F SUBCATLINK=F SYSTEM_ID=P"},
      {"DTMAP",
       {{"DOCTYPELINK", "F"}, {"DTMAP_ID", "C"}, {"MATTEMPLINK", "F"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X DTMAP_ID= MATTEMPLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F DTMAP_ID=C MATTEMPLINK=F SYSTEM_ID=P"},
      {"DTMAP",
       {{"DOCTYPELINK", "F"}, {"DTMAP_ID", "C"}, {"MATTEMPLINK", "F"}, {"SYSTEM_ID", "P"}},
       store_empty_as_null,
       "DOCTYPELINK=X DTMAP_ID=null MATTEMPLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F DTMAP_ID=C MATTEMPLINK=F SYSTEM_ID=P"},
      // A DTMAP_ID that was no key before stays none.
      {"DTMAP",
       {{"DOCTYPELINK", "F"}, {"DTMAP_ID", ""}, {"MATTEMPLINK", "F"}, {"SYSTEM_ID", "P"}},
       nullptr,
       "DOCTYPELINK=X DTMAP_ID= MATTEMPLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F DTMAP_ID= MATTEMPLINK=F SYSTEM_ID=P"},
      // A batch that ends before its rows undoes the switch too.
      {"DTMAP",
       {{"DOCTYPELINK", "F"}, {"DTMAP_ID", "C"}, {"MATTEMPLINK", "F"}, {"SYSTEM_ID", "P"}},
       cancel,
       "DOCTYPELINK=X DTMAP_ID= MATTEMPLINK=X SYSTEM_ID=P",
       "DOCTYPELINK=F DTMAP_ID=C MATTEMPLINK=F SYSTEM_ID=P"},
  };
  // Counts on across the cases, so each dictionary row inserted below gets an id of its own.
  int system_id = 90000;
  for (const auto& c : cases) {
    // Dictionary and queue rows use the upper-case name, while ProcessTable gets the name as the
    // case spells it; "subcatmap" therefore has to find the rows of SUBCATMAP.
    const std::string table = UCase(c.table);
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = '" + table + "'");
    for (const auto& [column, key] : c.before) {
      Exec("LONDON",
           "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY) VALUES (" +
               std::to_string(++system_id) + ", '" + table + "', '" + column + "', '" + key + "')");
    }
    Queue(table, 42);
    // The flag outlives a call, so a case that cancels would otherwise stop the ones placed after
    // it.
    p.run.CancelRequested = false;
    std::string during;
    // The hook holds references to this pass's variables, so it is replaced on each pass and must
    // not be left in place for calls made after the loop.
    during_call = [&](const std::string& call) {
      // Building the SELECT is the earliest statement step, so the switch must already be in force
      // here. The call carries the name as it was passed in, hence c.table and not the upper-cased
      // one.
      if (call != "BuildSQLStmt(" + std::string(c.table) + ",SELECT)") return;
      if (c.while_building) c.while_building();
      during = keys(table);
    };
    ProcessTable(p, "LONDON", "NEWYORK", c.table);
    // If the SELECT was never built, during is still empty and the comparison fails, so a skipped
    // batch cannot pass unnoticed.
    EXPECT_EQ(during, c.during) << c.table << " " << c.after;
    EXPECT_EQ(keys(table), c.after) << c.table << " " << c.during;
  }
}

TEST_F(QueueStepsTest, WallLinksCopiedFromItemsTheSourceNoLongerHasAreRemoved) {
  // ORG_LIBRARY in the target's rows holds an id from the target's own REMOTE_LIBRARIES, so both
  // ids are read in NEWYORK.
  const std::string london = dm_home->Id("NEWYORK", "REMOTE_LIBRARIES", "LIBRARY_NAME", "LONDON");
  const std::string sydney = dm_home->Id("NEWYORK", "REMOTE_LIBRARIES", "LIBRARY_NAME", "SYDNEY");
  struct Case {
    bool origin_columns;
    std::int32_t link_org_columns;
    std::vector<std::string> target_after;  // THING:ORG_THING
  } cases[] = {
      // 501 and 503 came from LONDON items that are gone; a 501 row of the target's own stays.
      {true, 2, {"500:10", "501:", "502:13"}},
      // Without the origin columns in the target's dictionary nothing can be told apart.
      {false, 0, {"500:10", "501:", "501:12", "502:13", "503:14"}},
  };
  // The log keeps its lines across the cases, so the expected number of removal messages is a
  // running total: 1 after the first case and still 1 after the second.
  int removals = 0;
  for (const auto& c : cases) {
    for (const char* library : {"LONDON", "NEWYORK"}) {
      dm_home->Exec(library, "DROP TABLE IF EXISTS VOZARODE_ZODA");
      Exec(library,
           "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT, PERSONORGROUP INT, ORG_THING INT, "
           "ORG_LIBRARY INT)");
    }
    // The source still has things 10 and 11; links that name 12 or 14 as their LONDON origin are
    // therefore obsolete.
    Exec("LONDON",
         "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP) VALUES (10, 1), (10, 2), "
         "(11, 1)");
    // 500 came from LONDON's 10, which still exists. 501 from 12 and 503 from 14 are obsolete. The
    // second 501 row has no origin and is the target's own. 502 came from 13, which LONDON lacks
    // too, but its origin is SYDNEY, so a run from LONDON may not judge it.
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ORG_THING, ORG_LIBRARY) VALUES "
         "(500, 1, 10, " +
             london + "), (501, 1, 12, " + london +
             "), (501, 2, NULL, NULL), (502, "
             "1, 13, " +
             sydney + "), (503, 1, 14, " + london + ")");
    dm_home->Exec("NEWYORK", "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'VOZARODE_ZODA'");
    if (c.origin_columns) {
      Exec("NEWYORK",
           "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY) VALUES (90001, "
           "'VOZARODE_ZODA', 'ORG_THING', ''), (90002, 'VOZARODE_ZODA', 'ORG_LIBRARY', '')");
    }
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    Queue("VOZARODE_ZODA", 10);
    // No real count is negative, so -1 left in place shows that no handler was called.
    std::int32_t seen_by_handler = -1;
    during_call = [&](const std::string&) { seen_by_handler = p.queue.LinkOrgColumnsCount; };
    // A leftover from an earlier table: the call has to set the count anew, to 2 or 0, before its
    // handlers read it.
    p.queue.LinkOrgColumnsCount = 7;

    ProcessTable(p, "LONDON", "NEWYORK", "VOZARODE_ZODA");

    EXPECT_EQ(seen_by_handler, c.link_org_columns) << c.origin_columns;
    std::vector<std::string> after;
    for (const auto& r : dm_home->Rows("NEWYORK",
                                       "SELECT THING, ORG_THING FROM DOCSADM.VOZARODE_ZODA ORDER "
                                       "BY THING, ORG_THING")) {
      // A NULL ORG_THING reads as empty text, so the target's own row appears as "501:".
      after.push_back(r[0] + ":" + r[1]);
    }
    EXPECT_EQ(after, c.target_after) << c.origin_columns;
    if (c.origin_columns) ++removals;
    EXPECT_EQ(CountLogged("Removing obsolete VOZARODE_ZODA rows from target library NEWYORK"),
              removals);
  }
  // Any other table starts with no origin columns.
  during_call = nullptr;
  // The hook was cleared first because it refers to a variable of the loop that no longer exists,
  // and this call would run it again.
  Queue("DEPARTMENT", 42);
  ProcessTable(p, "LONDON", "NEWYORK", "DEPARTMENT");
  EXPECT_EQ(p.queue.LinkOrgColumnsCount, 0);
}

}  // namespace
}  // namespace kest::testing
