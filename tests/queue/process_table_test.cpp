// One batch of one table for one target library, on the sample installation's queue, with
// scripted table handlers and a scripted row copier: dispatch, follow-ups, outcomes, retries,
// cancellation and the windows around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/run_sql.h"
#include "queue/process_table.h"
#include "queue/queue_rows.h"
#include "queue_fixture.h"

namespace kest::testing {
namespace {

class ProcessTableTest : public QueueTest {
 protected:
  void SetUp() override {
    StartEmbedded();
    ScriptHandlers();
    ScriptRowCopier();
    p.KestSync.TextRetryCount.SetText("3");
    // The orphan clean-ups have tests of their own.
    p.KestSync.CheckPeopleGroupsReplace.SetValue(1);
    p.KestSync.CheckNetworkAliasReplace.SetValue(1);
    p.KestSync.LabelStatus.SetCaption("Waiting for user input");
  }

  void Run(const std::string& table, const std::string& target = "NEWYORK",
           const std::string& source = "LONDON") {
    ProcessTable(p, source, target, table);
  }

  void ClearQueue() { dm_home->Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING"); }

  // "TABLE TARGET" of every queue row, sorted.
  std::vector<std::string> QueuedTables() {
    std::vector<std::string> out;
    for (const auto& r : dm_home->Rows("LONDON",
                                       "SELECT TABLE_NAME, TARGET_LIBRARY FROM "
                                       "DOCSADM.NEEDS_UPDATING ORDER BY TABLE_NAME, "
                                       "TARGET_LIBRARY")) {
      out.push_back(r[0] + " " + r[1]);
    }
    return out;
  }

  std::vector<std::string> SortedQueueRows() {
    auto rows = QueueRows();
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The state every call leaves behind, whichever way it ended.
  void ExpectWindowsPutBack(const std::string& why) {
    EXPECT_TRUE(p.KestSync.Enabled()) << why;
    EXPECT_EQ(p.KestSync.LabelTotal.Caption(), "") << why;
    EXPECT_EQ(p.KestSync.LabelRemaining.Caption(), "") << why;
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Waiting for user input") << why;
    EXPECT_FALSE(p.KestProgress.Visible()) << why;
    EXPECT_FALSE(p.KestProgress.ProgressTimer.Enabled()) << why;
    EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 1) << why;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << why;
  }
};

TEST_F(ProcessTableTest, EachTableGoesToItsHandlerOrTheRowCopier) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    ASSERT_EQ(dm_home->Exec(library,
                            "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT, PERSONORGROUP INT, "
                            "ORG_THING INT, ORG_LIBRARY INT)"),
              0)
        << dm_home->last_error();
  }
  // A handler's last statement decides what it adds to Inserts: here 4 rows of GROUPS.
  during_call = [&](const std::string& call) {
    if (!StartsWith(call, "SyncTableRow") && !StartsWith(call, "BuildSQLStmt")) {
      RunSQL(p, "UPDATE [OWNER].GROUPS SET DISABLED = 'N'");
    }
  };
  const std::vector<std::string> statement_set = {
      "BuildSQLStmt(DEPARTMENT,SELECT)", "BuildSQLStmt(DEPARTMENT,UPDATE)",
      "BuildSQLStmt(DEPARTMENT,INSERT)", "BuildSQLStmt(DEPARTMENT,SELSIDFROMKEY)"};
  struct Case {
    const char* table;
    std::vector<std::string> calls;
    const char* inserts;
  } cases[] = {
      {"LOOKUP_SECURITY", {"SyncLookupSecurity(LONDON,NEWYORK,42)"}, "4"},
      // A form is found under its old name, as a row of the row copier is.
      {"FORMS", {"SyncForm(LONDON,NEWYORK,42,OLDKEY)"}, "4"},
      {"PEOPLEGROUPS", {"SyncPeopleGroups(LONDON,NEWYORK,42)"}, "4"},
      {"NETWORK_ALIASES", {"SyncNetworkAliases(LONDON,NEWYORK,42)"}, "4"},
      {"FORM_USER", {"SyncFormUser(LONDON,NEWYORK,42)"}, "4"},
      {"SEARCH_FORM", {"SyncSearchForms(LONDON,NEWYORK,42)"}, "4"},
      {"USER_ENTRY_FORM", {"SyncUserEntryForms(LONDON,NEWYORK,42)"}, "4"},
      // A launch method moved to another application is found under the one it left.
      {"LAUNCH_METHODS", {"SyncLaunchMethods(LONDON,NEWYORK,42,1,OLDKEY,FK)"}, "4"},
      {"VOZARODE_ZODA", {"SyncKestWallLinks(LONDON,NEWYORK,42)"}, "4"},
      {"APP_FILE_EXTNS", {"SyncAppFileExtns(LONDON,NEWYORK,42)"}, "4"},
      // The dispatch compares the upper-cased name.
      {"forms", {"SyncForm(LONDON,NEWYORK,42,OLDKEY)"}, "4"},
      // Any other table: the statement set is built, and the copier counts for itself.
      {"DEPARTMENT",
       {statement_set[0], statement_set[1], statement_set[2], statement_set[3],
        "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,42,OLDKEY,FK)"},
       ""},
  };
  int results = 0;
  for (const auto& c : cases) {
    ClearQueue();
    calls.clear();
    Queue(UCase(c.table), 42, "NEWYORK", "0", "", 0, "OLDKEY");
    dm_home->Exec("LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET OLD_FOREIGN_KEY = 'FK'");
    Run(c.table);
    EXPECT_EQ(calls, c.calls) << c.table;
    EXPECT_TRUE(QueueRows().empty()) << c.table;
    EXPECT_EQ(p.KestProgress.LabelInserts.Caption(), c.inserts) << c.table;
    EXPECT_EQ(p.KestProgress.LabelErrorRows.Caption(), "0") << c.table;
    EXPECT_EQ(CountLogged("Results: 1 row(s) processed and 0 error(s)."), ++results) << c.table;
    ExpectWindowsPutBack(c.table);
  }
  EXPECT_EQ(p.rowcopy.SelectStatement, "SELECT DEPARTMENT");
  EXPECT_EQ(p.rowcopy.SelSidFromKeyStatement, "SELSIDFROMKEY DEPARTMENT");
  EXPECT_FALSE(p.run.SyncHadErrors);
}

TEST_F(ProcessTableTest, PeopleGroupsAndAppsRowsBringTheirDependentTables) {
  const std::string group = dm_home->Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  const std::string person = dm_home->Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string app = dm_home->Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  auto copy = [](const std::string& table, const std::string& sid, const std::string& key = "") {
    return "SyncTableRow(LONDON,NEWYORK," + table + "," + sid + "," + key + ",)";
  };
  auto handler = [](const std::string& name, const std::string& sid) {
    return name + "(LONDON,NEWYORK," + sid + ")";
  };
  struct Case {
    std::string table;
    std::string sid;
    int include_pgs;
    std::map<std::string, bool> answers;
    bool copy_fails;
    std::vector<std::string> calls;
    std::vector<std::string> still_queued;
  };
  const std::vector<Case> cases = {
      {"GROUPS",
       group,
       1,
       {},
       false,
       {copy("GROUPS", group), handler("SyncPeopleGroups", group),
        handler("SyncNetworkAliases", group), handler("SyncFormUser", group),
        handler("SyncSearchForms", group)},
       {"DOCSADM.LAUNCH_METHODS NEWYORK", "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      {"GROUPS",
       group,
       0,
       {},
       false,
       {copy("GROUPS", group), handler("SyncNetworkAliases", group), handler("SyncFormUser", group),
        handler("SyncSearchForms", group)},
       {"DOCSADM.LAUNCH_METHODS NEWYORK", "DOCSADM.PEOPLEGROUPS NEWYORK",
        "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      // A follow-up that fails keeps its own queue rows; the person's row is done all the same,
      // and failed memberships queue the person again once that row has gone.
      {"PEOPLE",
       person,
       1,
       {{"SyncPeopleGroups", false}, {"SyncNetworkAliases", false}},
       false,
       {copy("PEOPLE", person), handler("SyncPeopleGroups", person),
        handler("SyncNetworkAliases", person), handler("SyncFormUser", person),
        handler("SyncUserEntryForms", person)},
       {"DOCSADM.LAUNCH_METHODS NEWYORK", "DOCSADM.NETWORK_ALIASES NEWYORK",
        "DOCSADM.PEOPLE NEWYORK", "DOCSADM.PEOPLEGROUPS NEWYORK", "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      {"APPS",
       app,
       1,
       {},
       false,
       {copy("APPS", app, "K1"), "SyncLaunchMethods(LONDON,NEWYORK," + app + ",0,K1)",
        handler("SyncCompatApps", app)},
       {"DOCSADM.NETWORK_ALIASES NEWYORK", "DOCSADM.PEOPLEGROUPS NEWYORK",
        "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      {"APPS",
       app,
       1,
       {{"SyncLaunchMethods", false}},
       false,
       {copy("APPS", app, "K1"), "SyncLaunchMethods(LONDON,NEWYORK," + app + ",0,K1)",
        handler("SyncCompatApps", app)},
       {"DOCSADM.LAUNCH_METHODS NEWYORK", "DOCSADM.NETWORK_ALIASES NEWYORK",
        "DOCSADM.PEOPLEGROUPS NEWYORK", "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      // A row that failed brings nothing.
      {"GROUPS",
       group,
       1,
       {},
       true,
       {copy("GROUPS", group)},
       {"DOCSADM.GROUPS NEWYORK", "DOCSADM.LAUNCH_METHODS NEWYORK",
        "DOCSADM.NETWORK_ALIASES NEWYORK", "DOCSADM.PEOPLEGROUPS NEWYORK",
        "DOCSADM.PEOPLEGROUPS SYDNEY"}},
      // A table the list names in lower case has the rules of its upper-cased name, as its
      // dispatch does.
      {"groups",
       group,
       1,
       {},
       false,
       {copy("groups", group), handler("SyncPeopleGroups", group),
        handler("SyncNetworkAliases", group), handler("SyncFormUser", group),
        handler("SyncSearchForms", group)},
       {"DOCSADM.LAUNCH_METHODS NEWYORK", "DOCSADM.PEOPLEGROUPS SYDNEY"}},
  };
  for (const auto& c : cases) {
    const std::string why = c.table + " include " + std::to_string(c.include_pgs);
    ClearQueue();
    calls.clear();
    answers = c.answers;
    failing_sids.clear();
    if (c.copy_fails) failing_sids.insert(c.sid);
    p.KestSync.CheckIncludePGs.SetValue(c.include_pgs);
    const int sid = std::stoi(c.sid);
    Queue(UCase(c.table), sid, "NEWYORK", "0", "", 0, c.table == "APPS" ? "K1" : "");
    for (const char* table : {"PEOPLEGROUPS", "NETWORK_ALIASES", "LAUNCH_METHODS"}) {
      Queue(table, sid);
    }
    Queue("PEOPLEGROUPS", sid, "SYDNEY");
    Run(c.table);
    calls.erase(
        std::remove_if(calls.begin(), calls.end(),
                       [](const std::string& call) { return StartsWith(call, "BuildSQLStmt"); }),
        calls.end());
    EXPECT_EQ(calls, c.calls) << why;
    EXPECT_EQ(QueuedTables(), c.still_queued) << why;
    // Follow-ups count nothing.
    EXPECT_TRUE(p.KestProgress.LabelInserts.Blank()) << why;
  }
}

TEST_F(ProcessTableTest, AFailedRowIsRetriedOrDroppedByItsTable) {
  struct Case {
    const char* table;
    const char* handler;  // "" for the row copier
    int retries_before;
    std::vector<std::string> queue_after;
    bool missing_reference = false;  // the row waits for a row queued for the target
    const char* reason = " failed for library NEWYORK";
  } cases[] = {
      {"DEPARTMENT", "", 0, {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 1"}},
      {"FORMS", "SyncForm", 2, {"DOCSADM.FORMS 42 NEWYORK 0 - 3"}},
      // At the retry limit the row goes.
      {"DEPARTMENT", "", 3, {}},
      // Memberships and aliases keep their retries as the rows of any other table: dropped, a
      // revoked membership or a removed alias would never arrive.
      {"NETWORK_ALIASES", "SyncNetworkAliases", 0, {"DOCSADM.NETWORK_ALIASES 42 NEWYORK 0 - 1"}},
      // (A failed membership row of a person or group: AFailedMembershipRowQueuesItsPersonOrGroup.)
      {"NETWORK_ALIASES", "SyncNetworkAliases", 3, {}},
      // A row that waits for a row queued for the target keeps them untouched.
      {"NETWORK_ALIASES",
       "SyncNetworkAliases",
       0,
       {"DOCSADM.NETWORK_ALIASES 42 NEWYORK 0 - 0"},
       true,
       " wait for rows queued for library NEWYORK"},
      {"FORMS",
       "SyncForm",
       2,
       {"DOCSADM.FORMS 42 NEWYORK 0 - 2"},
       true,
       " wait for rows queued for library NEWYORK"},
      // A launch method waits like the rows of any other table.
      {"LAUNCH_METHODS", "SyncLaunchMethods", 0, {"DOCSADM.LAUNCH_METHODS 42 NEWYORK 0 - 1"}},
  };
  int failures = 0;
  std::map<std::string, int> failures_of;
  for (const auto& c : cases) {
    ClearQueue();
    p.run.SyncHadErrors = false;
    p.core.end_reasons_.clear();
    answers.clear();
    failing_sids.clear();
    if (*c.handler) {
      answers[c.handler] = false;
    } else {
      failing_sids.insert("42");
    }
    during_call = [&](const std::string&) {
      if (c.missing_reference) p.rowcopy.MissingReference = true;
    };
    Queue(c.table, 42, "NEWYORK", "0", "", c.retries_before);
    Run(c.table);
    during_call = nullptr;
    EXPECT_EQ(QueueRows(), c.queue_after) << c.table;
    EXPECT_TRUE(p.run.SyncHadErrors) << c.table;
    EXPECT_EQ(p.KestProgress.LabelErrorRows.Caption(), "1") << c.table;
    EXPECT_EQ(CountLogged(std::string("Error: Unable to process ") + c.table + " row 42"),
              ++failures_of[c.table])
        << c.table;
    EXPECT_EQ(CountLogged("Results: 0 row(s) processed and 1 error(s)."), ++failures) << c.table;
    // What an unattended run tells at its end.
    EXPECT_EQ(EndReason(p), std::string("1 row(s) of ") + c.table + c.reason) << c.table;
    ExpectWindowsPutBack(c.table);
  }
}

// A row copied without what its target lacks for good is done, and an error of the pass that the
// end of the run names; so are a follow-up's rows, and memberships or pairs a follow-up failed to
// copy. A follow-up that waits for a row queued for the target is none: that row brings it, and
// memberships that wait are queued for the target themselves (the other row's copy brings only
// its own). What the table's rules leave out as normal work is none either: the row counts as
// processed.
TEST_F(ProcessTableTest, CopiesInPartAndFailedFollowUpsAreErrorsOfThePass) {
  const std::string person = dm_home->Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string app = dm_home->Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  const auto lacks = [&](const std::string& row, bool left_out = false) {
    p.rowcopy.LackedReferences.push_back(
        {row, "the GROUPS row with GROUP_ID = 'LITIGATION'", "NEWYORK", left_out});
  };
  struct Case {
    std::string table;
    std::string sid;
    std::function<void(const std::string& call)> during;
    std::map<std::string, bool> answers;
    std::string reason;  // the end of the run
    std::string results;
    std::vector<std::string> queue_after = {};
  };
  const std::string in_part =
      " was copied to library NEWYORK without the GROUPS row with GROUP_ID = 'LITIGATION', "
      "which it lacks";
  const std::vector<Case> cases = {
      {"PEOPLEGROUPS",
       person,
       [&](const std::string& call) {
         if (StartsWith(call, "SyncPeopleGroups")) lacks("PEOPLEGROUPS row " + person);
       },
       {},
       "PEOPLEGROUPS row " + person + in_part,
       "Results: 0 row(s) processed and 1 error(s)."},
      {"PEOPLE",
       person,
       [&](const std::string& call) {
         if (StartsWith(call, "SyncFormUser")) lacks("FORM_USER row " + person);
       },
       {},
       "FORM_USER row " + person + in_part,
       "Results: 1 row(s) processed and 1 error(s)."},
      {"APPS",
       app,
       nullptr,
       {{"SyncCompatApps", false}},
       "the COMPAT_APPS rows of APPS row " + app + " could not be copied to library NEWYORK",
       "Results: 1 row(s) processed and 1 error(s)."},
      {"PEOPLE",
       person,
       [&](const std::string& call) {
         if (StartsWith(call, "SyncPeopleGroups")) p.rowcopy.MissingReference = true;
       },
       {{"SyncPeopleGroups", false}},
       "",
       "Results: 1 row(s) processed and 0 error(s).",
       {"DOCSADM.PEOPLEGROUPS " + person + " NEWYORK 0 - 0"}},
      {"PEOPLEGROUPS",
       person,
       [&](const std::string& call) {
         if (StartsWith(call, "SyncPeopleGroups")) lacks("PEOPLEGROUPS row " + person, true);
       },
       {},
       "",
       "Results: 1 row(s) processed and 0 error(s)."},
      {"PEOPLE",
       person,
       [&](const std::string& call) {
         if (StartsWith(call, "SyncPeopleGroups")) lacks("PEOPLEGROUPS row " + person, true);
         if (StartsWith(call, "SyncFormUser")) lacks("FORM_USER row " + person, true);
       },
       {},
       "",
       "Results: 1 row(s) processed and 0 error(s)."},
  };
  p.KestSync.CheckIncludePGs.SetValue(1);
  for (const auto& c : cases) {
    ClearQueue();
    p.core.end_reasons_.clear();
    p.run.SyncHadErrors = false;
    answers = c.answers;
    during_call = c.during;
    Queue(c.table, std::stoi(c.sid));
    Run(c.table);
    during_call = nullptr;
    EXPECT_EQ(QueueRows(), c.queue_after) << c.table << " " << c.reason;
    EXPECT_EQ(EndReason(p), c.reason) << c.table;
    EXPECT_EQ(p.run.SyncHadErrors, !c.reason.empty()) << c.table << " " << c.reason;
    EXPECT_TRUE(Logged(c.results)) << c.table << " " << c.reason;
    if (StartsWith(c.reason, "the ")) {
      EXPECT_TRUE(Logged("Error: The COMPAT_APPS rows of APPS row " + app +
                         " could not be copied to library NEWYORK"));
    } else if (!c.reason.empty()) {
      EXPECT_TRUE(Logged("Error: " + c.reason)) << c.reason;
    }
  }
}

TEST_F(ProcessTableTest, AFailedMembershipRowQueuesItsPersonOrGroup) {
  const std::string person = dm_home->Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string group = dm_home->Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  answers["SyncPeopleGroups"] = false;
  struct Case {
    std::string sid;
    std::function<void()> also_queued;
    std::vector<std::string> queue_after;
  };
  // The failed row itself keeps its retries.
  const auto failed = [](const std::string& sid) {
    return "DOCSADM.PEOPLEGROUPS " + sid + " NEWYORK 0 - 1";
  };
  // A person or group the target lacks: queued for it now, the row waits for it, its retries
  // kept.
  const std::string lacked_person = dm_home->Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  const std::string lacked_group = dm_home->Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  const auto waits = [](const std::string& sid) {
    return "DOCSADM.PEOPLEGROUPS " + sid + " NEWYORK 0 - 0";
  };
  const std::vector<Case> cases = {
      {person, [] {}, {"DOCSADM.PEOPLE " + person + " NEWYORK 0 - 0", failed(person)}},
      {group, [] {}, {"DOCSADM.GROUPS " + group + " NEWYORK 0 - 0", failed(group)}},
      {lacked_person,
       [] {},
       {"DOCSADM.PEOPLE " + lacked_person + " NEWYORK 0 - 0", waits(lacked_person)}},
      {lacked_group,
       [] {},
       {"DOCSADM.GROUPS " + lacked_group + " NEWYORK 0 - 0", waits(lacked_group)}},
      // Queued already for this target, in any state: nothing is added.
      {person,
       [&] { Queue("PEOPLE", std::stoi(person), "NEWYORK", "1", "OTHERPC"); },
       {"DOCSADM.PEOPLE " + person + " NEWYORK 1 OTHERPC 0", failed(person)}},
      {person,
       [&] { Queue("PEOPLE", std::stoi(person), "SYDNEY"); },
       {"DOCSADM.PEOPLE " + person + " NEWYORK 0 - 0", "DOCSADM.PEOPLE " + person + " SYDNEY 0 - 0",
        failed(person)}},
      // Neither a person nor a group: the key's membership rows for this target go.
      {"99999",
       [&] {
         Queue("PEOPLEGROUPS", 99999, "NEWYORK", "1", "OTHERPC");
         Queue("PEOPLEGROUPS", 99999, "SYDNEY");
       },
       {"DOCSADM.PEOPLEGROUPS 99999 SYDNEY 0 - 0"}},
  };
  for (const auto& c : cases) {
    ClearQueue();
    Queue("PEOPLEGROUPS", std::stoi(c.sid));
    c.also_queued();
    Run("PEOPLEGROUPS");
    EXPECT_EQ(SortedQueueRows(), c.queue_after) << c.sid;
  }
  // The re-queued row looks as the triggers write one.
  ClearQueue();
  Queue("PEOPLEGROUPS", std::stoi(person));
  Run("PEOPLEGROUPS");
  EXPECT_EQ(dm_home->Rows("LONDON",
                          "SELECT IFNULL(OLD_CANDIDATE_KEY, 'null'), LAST_UPDATE IS NOT NULL FROM "
                          "DOCSADM.NEEDS_UPDATING WHERE TABLE_NAME = 'DOCSADM.PEOPLE'"),
            (std::vector<std::vector<std::string>>{{"", "1"}}));
}

TEST_F(ProcessTableTest, AChangeQueuedWhileItsRowIsCopiedWaitsForTheNextBatch) {
  struct Case {
    const char* what;
    const char* old_key;  // of the row being copied
    bool copy_fails;
    std::vector<std::string> queue_after;
  } cases[] = {
      // The trigger replaces the entry that carries no old key with a waiting one.
      {"replaced", "", false, {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 0"}},
      // An entry with an old key stays beside the new one; only the copied entry goes.
      {"added beside", "OLD", false, {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 0"}},
      {"added beside, copy failed",
       "OLD",
       true,
       {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 0", "DOCSADM.DEPARTMENT 42 NEWYORK 0 - 1"}},
  };
  for (const auto& c : cases) {
    ClearQueue();
    failing_sids.clear();
    if (c.copy_fails) failing_sids.insert("42");
    Queue("DEPARTMENT", 42, "NEWYORK", "0", "", 0, c.old_key);
    during_call = [&](const std::string& call) {
      if (!StartsWith(call, "SyncTableRow")) return;
      dm_home->Exec("LONDON",
                    "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE SID = 42 AND OLD_CANDIDATE_KEY = ''");
      Queue("DEPARTMENT", 42);
    };
    Run("DEPARTMENT");
    EXPECT_EQ(SortedQueueRows(), c.queue_after) << c.what;
    EXPECT_EQ(dm_home->Value("LONDON",
                             "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE "
                             "OLD_CANDIDATE_KEY = 'OLD'"),
              c.copy_fails ? "1" : "0")
        << c.what;
  }
}

TEST_F(ProcessTableTest, OneBatchTakesTheLeftoversAndTheFirstWaitingRowsInSidOrder) {
  p.KestSync.TextBatchSize.SetText("2");
  Queue("DEPARTMENT", 5, "NEWYORK", "1", "WORKSTATION1", 1);  // left locked by an earlier run
  Queue("DEPARTMENT", 9);
  Queue("DEPARTMENT", 3);
  Queue("DEPARTMENT", 7);
  Queue("DEPARTMENT", 4, "NEWYORK", "1", "OTHERPC");
  Queue("DEPARTMENT", 3, "SYDNEY");
  Run("DEPARTMENT");
  EXPECT_EQ(calls[4], "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,3,,)");
  EXPECT_EQ(calls[5], "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,5,,)");
  EXPECT_EQ(calls.size(), 6u);
  // The end of the batch frees this computer's locks only: the other computer's batch is still
  // being copied.
  EXPECT_EQ(SortedQueueRows(), (std::vector<std::string>{
                                   "DOCSADM.DEPARTMENT 3 SYDNEY 0 - 0",
                                   "DOCSADM.DEPARTMENT 4 NEWYORK 1 OTHERPC 0",
                                   "DOCSADM.DEPARTMENT 7 NEWYORK 0 - 0",
                                   "DOCSADM.DEPARTMENT 9 NEWYORK 0 - 0",
                               }));
  EXPECT_TRUE(
      Logged("Fetching 2 row(s) from Needs_Updating for Table DEPARTMENT for Target "
             "Library NEWYORK"));
  EXPECT_TRUE(
      Logged("Processing 2 row(s) in table DEPARTMENT from library LONDON to library "
             "NEWYORK"));
  EXPECT_TRUE(Logged("Table DEPARTMENT processed from library LONDON to library NEWYORK"));
  EXPECT_TRUE(Logged("Results: 2 row(s) processed and 0 error(s)."));
  const auto& w = p.KestProgress;
  EXPECT_EQ(w.LabelTableName.Caption(), "DEPARTMENT");
  EXPECT_EQ(w.LabelTotalRows.Caption(), "2");
  EXPECT_EQ(w.LabelRemainingRows.Caption(), "0");
  EXPECT_EQ(w.BarProgress.Max(), 2);
  EXPECT_EQ(w.BarProgress.Value(), 2);
  ExpectWindowsPutBack("batch");
}

// Two changes of one key under different old keys are two entries, each with its own outcome:
// the first one's success takes only its own queue row.
TEST_F(ProcessTableTest, TwoEntriesOfOneKeyAreBothHandled) {
  struct Case {
    const char* failing_entry;  // "" for none
    std::vector<std::string> queue_after;
    const char* results;
  } cases[] = {
      {"", {}, "Results: 2 row(s) processed and 0 error(s)."},
      {",42,B,",
       {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 1 B"},
       "Results: 1 row(s) processed and 1 error(s)."},
      {",42,A,",
       {"DOCSADM.DEPARTMENT 42 NEWYORK 0 - 1 A"},
       "Results: 1 row(s) processed and 1 error(s)."},
  };
  for (const auto& c : cases) {
    ClearQueue();
    calls.clear();
    failing_sids.clear();
    Queue("DEPARTMENT", 42, "NEWYORK", "0", "", 0, "A");
    Queue("DEPARTMENT", 42, "NEWYORK", "0", "", 0, "B");
    during_call = [&](const std::string& call) {
      failing_sids.clear();
      if (*c.failing_entry && Contains(call, c.failing_entry)) failing_sids.insert("42");
    };
    const int results_before = CountLogged(c.results);
    Run("DEPARTMENT");
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
              (std::vector<std::string>{"SyncTableRow(LONDON,NEWYORK,DEPARTMENT,42,A,)",
                                        "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,42,B,)"}))
        << c.failing_entry;
    EXPECT_EQ(QueueRows(true), c.queue_after) << c.failing_entry;
    EXPECT_EQ(CountLogged(c.results), results_before + 1) << c.failing_entry;
  }
}

// A SID is read once: one that names no key (not a whole number, or beyond any key) is removed
// from the queue with a warning, as the log says, instead of being copied as 0 or as the number
// it begins with, again on every pass.
TEST_F(ProcessTableTest, ASidThatIsNoKeyIsRemovedWithAWarning) {
  const char* const stored[] = {"3000000000", "abc", "1194; DELETE FROM DOCSADM.PEOPLE", "-1",
                                "42.5"};
  for (const char* sid : stored) {
    ASSERT_EQ(
        dm_home->Exec("LONDON", std::string("INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, "
                                            "TARGET_LIBRARY, STATUS, RETRY_COUNT) VALUES "
                                            "('DOCSADM.DEPARTMENT', '") +
                                    ReplaceAll(sid, "'", "''") + "', 'NEWYORK', 0, 0)"),
        1)
        << dm_home->last_error();
  }
  Queue("DEPARTMENT", 7);
  Queue("DEPARTMENT", 8, "NEWYORK", "0", "", 0);
  dm_home->Exec("LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET SID = ' 0008.0' WHERE SID = 8");
  Run("DEPARTMENT");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
            (std::vector<std::string>{"SyncTableRow(LONDON,NEWYORK,DEPARTMENT,7,,)",
                                      "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,8,,)"}));
  EXPECT_TRUE(QueueRows().empty());
  for (const char* sid : stored) {
    EXPECT_EQ(CountLogged(std::string("Warning: The NEEDS_UPDATING row of table DEPARTMENT for "
                                      "library NEWYORK holds the SID '") +
                          sid + "', which is not a SYSTEM_ID - will remove from NEEDS_UPDATING"),
              1)
        << sid;
  }
  EXPECT_FALSE(p.run.SyncHadErrors);
}

// The follow-ups of a person or group copy its memberships and aliases whole, so the key's queued
// membership and alias rows are done: those that wait, and this computer's own. A row another
// computer holds is that computer's to finish.
TEST_F(ProcessTableTest, FollowUpsLeaveAnotherComputersRowsAlone) {
  const std::string group = dm_home->Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  const int sid = std::stoi(group);
  p.KestSync.CheckIncludePGs.SetValue(1);
  Queue("GROUPS", sid);
  for (const char* table : {"PEOPLEGROUPS", "NETWORK_ALIASES"}) {
    Queue(table, sid);
    Queue(table, sid, "NEWYORK", "1", "WORKSTATION1");
    Queue(table, sid, "NEWYORK", "1", "WORKSTATION2");
    Queue(table, sid, "NEWYORK", "NULL", "NULL");
  }
  Run("GROUPS");
  EXPECT_EQ(SortedQueueRows(), (std::vector<std::string>{
                                   "DOCSADM.NETWORK_ALIASES " + group + " NEWYORK 1 WORKSTATION2 0",
                                   "DOCSADM.PEOPLEGROUPS " + group + " NEWYORK 1 WORKSTATION2 0"}));
}

// Rows whose computer never came back, or that were locked by none, wait again once they have
// been locked longer than the lease, with a warning naming whose they were; younger locks are
// left alone. A lock without a time is given one and counts from there.
TEST_F(ProcessTableTest, LocksOlderThanTheLeaseAreGivenBack) {
  auto locked_at = [&](int sid, const std::string& owner, const std::string& time) {
    Queue("DEPARTMENT", sid, "NEWYORK", "1", owner);
    dm_home->Exec("LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET LOCK_TIME = " + time +
                                " WHERE SID = " + std::to_string(sid));
  };
  // The fake clock reads 2026-12-14 09:00:00.
  locked_at(1, "GHOST", "'2026-12-14 07:59:59'");
  locked_at(2, "GHOST", "'2026-12-14 07:00:00'");
  locked_at(3, "GHOST", "'2026-12-14 08:30:00'");
  locked_at(4, "", "NULL");
  locked_at(5, "OLDPC", "NULL");
  Queue("DEPARTMENT", 6, "SYDNEY", "1", "GHOST");
  dm_home->Exec("LONDON",
                "UPDATE DOCSADM.NEEDS_UPDATING SET LOCK_TIME = '2026-12-13 00:00:00' "
                "WHERE TARGET_LIBRARY = 'SYDNEY'");
  Run("DEPARTMENT");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
            (std::vector<std::string>{"SyncTableRow(LONDON,NEWYORK,DEPARTMENT,1,,)",
                                      "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,2,,)"}));
  EXPECT_EQ(CountLogged("Warning: 2 NEEDS_UPDATING row(s) of table DEPARTMENT for library "
                        "NEWYORK locked by GHOST for more than 60 minutes are given back to wait "
                        "for the next batch"),
            1);
  EXPECT_EQ(SortedQueueRows(), (std::vector<std::string>{"DOCSADM.DEPARTMENT 3 NEWYORK 1 GHOST 0",
                                                         "DOCSADM.DEPARTMENT 4 NEWYORK 1 - 0",
                                                         "DOCSADM.DEPARTMENT 5 NEWYORK 1 OLDPC 0",
                                                         "DOCSADM.DEPARTMENT 6 SYDNEY 1 GHOST 0"}));
  EXPECT_EQ(dm_home->Value("LONDON",
                           "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE SID IN "
                           "(4, 5) AND LOCK_TIME = '2026-12-14 09:00:00'"),
            "2");

  // An hour and a minute on, the rest of NEWYORK's rows have outlived the lease.
  rig.clock.Advance(61 * 60);
  calls.clear();
  Run("DEPARTMENT");
  EXPECT_EQ(std::vector<std::string>(calls.begin() + 4, calls.end()),
            (std::vector<std::string>{"SyncTableRow(LONDON,NEWYORK,DEPARTMENT,3,,)",
                                      "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,4,,)",
                                      "SyncTableRow(LONDON,NEWYORK,DEPARTMENT,5,,)"}));
  EXPECT_TRUE(
      Logged("Warning: 1 NEEDS_UPDATING row(s) of table DEPARTMENT for library NEWYORK "
             "locked by no computer for more than 60 minutes are given back to wait for "
             "the next batch"));
  EXPECT_TRUE(
      Logged("Warning: 1 NEEDS_UPDATING row(s) of table DEPARTMENT for library NEWYORK "
             "locked by OLDPC for more than 60 minutes are given back to wait for the "
             "next batch"));
  EXPECT_EQ(SortedQueueRows(), (std::vector<std::string>{"DOCSADM.DEPARTMENT 6 SYDNEY 1 GHOST 0"}));
}

// However long a batch takes, its computer keeps renewing the lock time of the rows still to do:
// another computer starting a batch meanwhile takes none of them back.
TEST_F(ProcessTableTest, ABatchStillBeingWorkedIsNeverTakenBack) {
  for (int sid = 1; sid <= 12; ++sid) Queue("DEPARTMENT", sid);
  std::vector<std::int32_t> taken_back;
  during_call = [&](const std::string& call) {
    if (!StartsWith(call, "SyncTableRow")) return;
    rig.clock.Advance(10 * 60);  // ten minutes a row: two hours for the batch
    // Another computer begins a batch of the same table and target.
    const std::string library = CurrentLibraryName(p);
    ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
    taken_back.push_back(GiveBackExpiredLocks(p, "DEPARTMENT", "NEWYORK"));
    ConnectLibrary(p, library);
  };
  Run("DEPARTMENT");
  EXPECT_EQ(taken_back, std::vector<std::int32_t>(12, 0));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return StartsWith(c, "SyncTableRow"); }),
            12);
  EXPECT_TRUE(QueueRows().empty());
}

TEST_F(ProcessTableTest, CancelStopsTheBatchAtARowBoundary) {
  auto press_cancel = [&] {
    p.run.TaskRunning = true;
    p.KestProgress.Button_Exit_Click();
  };
  struct Case {
    const char* when;
    std::function<void()> arrange;
    int rows_copied;
    bool results;
    std::vector<std::string> queue_after;
  };
  const std::vector<Case> cases = {
      {"before the call",
       [&] { p.run.CancelRequested = true; },
       0,
       false,
       {"DOCSADM.DEPARTMENT 1 NEWYORK 0 - 0", "DOCSADM.DEPARTMENT 2 NEWYORK 0 - 0",
        "DOCSADM.DEPARTMENT 3 NEWYORK 0 - 0"}},
      {"while locking",
       [&] {
         rig.ui.on_pump = [&] {
           if (StartsWith(p.KestSync.LabelStatus.Caption(), "Locking"))
             p.run.CancelRequested = true;
         };
       },
       0,
       false,
       {"DOCSADM.DEPARTMENT 1 NEWYORK 0 - 0", "DOCSADM.DEPARTMENT 2 NEWYORK 0 - 0",
        "DOCSADM.DEPARTMENT 3 NEWYORK 0 - 0"}},
      // During a row's own work: the batch ends after that row with the release and results.
      {"during a row",
       [&] {
         during_call = [&](const std::string& call) {
           if (StartsWith(call, "SyncTableRow")) press_cancel();
         };
       },
       1,
       true,
       {"DOCSADM.DEPARTMENT 2 NEWYORK 0 - 0", "DOCSADM.DEPARTMENT 3 NEWYORK 0 - 0"}},
      // Between rows: neither follows, and the rows left are given back, free for any computer.
      {"between rows",
       [&] {
         rig.ui.on_pump = [&] {
           const auto& remaining = p.KestProgress.LabelRemainingRows;
           if (!remaining.Blank() && remaining.Count() == 2 && !p.run.CancelRequested) {
             press_cancel();
           }
         };
       },
       1,
       false,
       {"DOCSADM.DEPARTMENT 2 NEWYORK 0 - 0", "DOCSADM.DEPARTMENT 3 NEWYORK 0 - 0"}},
  };
  for (const auto& c : cases) {
    ClearQueue();
    calls.clear();
    during_call = nullptr;
    rig.ui.on_pump = nullptr;
    p.run.CancelRequested = false;
    for (int sid : {1, 2, 3}) Queue("DEPARTMENT", sid);
    const int results_before = CountLogged("Results: 1 row(s) processed and 0 error(s).");
    c.arrange();
    Run("DEPARTMENT");
    rig.ui.on_pump = nullptr;
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& call) { return StartsWith(call, "SyncTableRow"); }),
        c.rows_copied)
        << c.when;
    EXPECT_EQ(CountLogged("Results: 1 row(s) processed and 0 error(s).") - results_before,
              c.results ? 1 : 0)
        << c.when;
    EXPECT_EQ(SortedQueueRows(), c.queue_after) << c.when;
    ExpectWindowsPutBack(c.when);
  }
}

TEST_F(ProcessTableTest, ATableWithoutItsHandlerKeepsItsRowsAndSaysSo) {
  struct Case {
    const char* table;
    std::function<void()> remove;
    const char* missing;
  };
  const std::vector<Case> cases = {
      {"FORMS", [&] { p.queue.handlers.SyncForm = nullptr; }, "its table handler"},
      {"DEPARTMENT", [&] { p.queue.row_copier.SyncTableRow = nullptr; }, "the row copier"},
      {"POMVANE_EXCLUSION", [&] { p.queue.handlers.SyncPomvaneExclusion = nullptr; },
       "its whole-table copy"},
  };
  for (const auto& c : cases) {
    ClearQueue();
    ScriptHandlers();
    ScriptRowCopier();
    calls.clear();
    p.run.SyncHadErrors = false;
    p.core.end_reasons_.clear();
    c.remove();
    Queue(c.table, 42, "NEWYORK", "0", "", 2);
    Run(c.table);
    EXPECT_TRUE(calls.empty()) << c.table;
    EXPECT_EQ(QueueRows(),
              std::vector<std::string>{std::string("DOCSADM.") + c.table + " 42 NEWYORK 0 - 2"})
        << c.table;
    EXPECT_TRUE(p.run.SyncHadErrors) << c.table;
    EXPECT_TRUE(Logged(std::string("Error: Table ") + c.table + " cannot be processed: " +
                       c.missing + " is not available. Its queued rows stay in NEEDS_UPDATING."))
        << c.table;
    EXPECT_EQ(EndReason(p), std::string("1 row(s) of ") + c.table +
                                " for library NEWYORK wait: " + c.missing + " is not available")
        << c.table;
    ExpectWindowsPutBack(c.table);
  }

  // A missing follow-up handler leaves its table's queue rows for later.
  ClearQueue();
  ScriptHandlers();
  p.queue.handlers.SyncPeopleGroups = nullptr;
  p.KestSync.CheckIncludePGs.SetValue(1);
  Queue("GROUPS", 42);
  Queue("PEOPLEGROUPS", 42);
  Run("GROUPS");
  EXPECT_TRUE(
      Logged("Warning: No handler is available for PEOPLEGROUPS; the PEOPLEGROUPS rows "
             "of GROUPS are not synchronized."));
  EXPECT_EQ(QueueRows(), std::vector<std::string>{"DOCSADM.PEOPLEGROUPS 42 NEWYORK 0 - 0"});
}

TEST_F(ProcessTableTest, ALibraryOrTableThatCannotBeReachedLocksNothing) {
  ASSERT_EQ(dm_home->Exec("LONDON", "CREATE TABLE DOCSADM.LOCAL_CODES (SYSTEM_ID INT)"), 0)
      << dm_home->last_error();
  struct Case {
    const char* source;
    const char* target;
    const char* table;
    const char* logged;
    bool target_failed;
    const char* end_reason;
  } cases[] = {
      {"LONDON", "NOWHERE", "DEPARTMENT", "Error: Unable to connect to library NOWHERE", true,
       "library NOWHERE could not be reached: 1 row(s) of DEPARTMENT wait"},
      {"NOWHERE", "NEWYORK", "DEPARTMENT", "Error: Unable to connect to library NOWHERE", false,
       ""},
      // The rows wait for the table: work left undone, which the run's end names.
      {"LONDON", "NEWYORK", "LOCAL_CODES",
       "Warning: LOCAL_CODES table does not exist in library NEWYORK", false,
       "table LOCAL_CODES does not exist in library NEWYORK: 1 row(s) of LOCAL_CODES wait"},
  };
  for (const auto& c : cases) {
    ClearQueue();
    calls.clear();
    p.run.TargetConnectFailed = false;
    p.run.RunHadFailures = false;
    p.core.end_reasons_.clear();
    Queue(c.table, 42, c.target);
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    Run(c.table, c.target, c.source);
    EXPECT_TRUE(Logged(c.logged)) << c.table << " " << c.source << " " << c.target;
    EXPECT_EQ(p.run.TargetConnectFailed, c.target_failed) << c.target;
    EXPECT_EQ(EndReason(p), c.end_reason) << c.target;
    // An unattended run ends with status 2 for what the end reason names.
    EXPECT_EQ(p.run.RunHadFailures, !std::string(c.end_reason).empty()) << c.target;
    EXPECT_TRUE(calls.empty()) << c.table;
    EXPECT_EQ(QueueRows(), std::vector<std::string>{std::string("DOCSADM.") + c.table + " 42 " +
                                                    c.target + " 0 - 0"})
        << c.table;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
    EXPECT_TRUE(p.KestSync.Enabled());
  }
}

}  // namespace
}  // namespace kest::testing
