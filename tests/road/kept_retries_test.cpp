// Rows that fail or wait keep what brings them in the end: a membership or alias a target refuses
// for a run arrives with a later run, and rows waiting for rows of a table the run does not copy
// hold up no row behind them. End to end on the embedded
// installation, as the scheduler runs the program.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/core_state.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;
using testing::kUnattendedRun;
using testing::TempInstallation;

using General = std::map<std::string, std::string>;

void Exec(TempInstallation& inst, const std::string& library, const std::string& sql) {
  ASSERT_GE(inst.Exec(library, sql), 0) << library << ": " << sql << ": " << inst.last_error();
}

// A run of its own process, as the scheduler starts it, with these settings of its computer
// (and `prepare` done to it first); its exit status, and its log in `log`.
int RunOnce(TempInstallation& inst, std::string& log,
            const std::vector<std::string>& switches = kUnattendedRun, const General& general = {},
            const std::function<void(EmbeddedProgram&)>& prepare = nullptr) {
  EmbeddedProgram run(inst, "WORKSTATION1");
  for (const auto& [key, value] : general)
    run.settings.SaveSetting(kProductName, "General", key, value);
  if (prepare) prepare(run);
  run.Start(switches);
  log = run.Log();
  return *run.ui.ended_with;
}

// The memberships of one person, one membership, and the aliases of one person.
std::string MembershipsOf(const std::string& user) {
  return "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
         "M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID WHERE "
         "P.USER_ID = '" +
         user + "' ORDER BY 1";
}
// The GROUP_ID of one membership, when the library holds it.
std::string MembershipOf(const std::string& user, const std::string& group) {
  return "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
         "M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID WHERE "
         "P.USER_ID = '" +
         user + "' AND G.GROUP_ID = '" + group + "'";
}
std::string AliasesOf(const std::string& user) {
  return "SELECT A.NETWORK_ID FROM DOCSADM.NETWORK_ALIASES A JOIN DOCSADM.PEOPLE P ON "
         "P.SYSTEM_ID = A.PERSONORGROUP WHERE P.USER_ID = '" +
         user + "' ORDER BY 1";
}

// A membership or alias change that NEWYORK refuses for a run arrives with a later run, without
// /IPG, which would bring it with its person.
TEST(KeptRetries, AMembershipOrAliasChangeRefusedForARunArrivesWithALaterRun) {
  struct Case {
    const char* name;
    std::vector<std::string> newyork_before;  // NEWYORK as it is before the change
    std::vector<std::string> change;          // in LONDON
    const char* refused;                      // NEWYORK refuses the statements holding this
    std::string view;
  } cases[] = {
      {"a revoked membership refused for a run",
       {},
       {"DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT SYSTEM_ID FROM "
        "DOCSADM.PEOPLE WHERE USER_ID = 'ADMIN')"},
       "DELETE FROM DOCSADM.PEOPLEGROUPS",
       MembershipsOf("ADMIN")},
      {"a removed alias refused for a run",
       {},
       {"DELETE FROM DOCSADM.NETWORK_ALIASES WHERE NETWORK_ID = 'CORP\\jsmith'"},
       "DELETE FROM DOCSADM.NETWORK_ALIASES",
       AliasesOf("JSMITH")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    for (const auto& sql : c.newyork_before) Exec(r.inst, "NEWYORK", sql);
    for (const auto& sql : c.change) Exec(r.inst, "LONDON", sql);
    std::string log;
    RunOnce(r.inst, log, kUnattendedRun, {}, [&](EmbeddedProgram& run) {
      if (*c.refused == '\0') return;
      run.faults().fail_matching = c.refused;
      run.faults().fail_matching_times = -1;
      run.faults().fail_matching_library = "NEWYORK";
    });
    if (*c.refused != '\0') {
      ASSERT_NE(r.inst.Rows("NEWYORK", c.view), r.inst.Rows("LONDON", c.view));
    }
    int status = -1;
    for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      status = RunOnce(r.inst, log);
    }
    EXPECT_EQ(status, 0) << testing::EndReasonIn(log);
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    EXPECT_EQ(r.inst.Rows("NEWYORK", c.view), r.inst.Rows("LONDON", c.view));
  }
}

// A membership whose person NEWYORK lacks queues the person again and waits for it, its
// retries kept: it is copied once the person arrives, however many runs that takes, without
// /IPG (a Retry Count of 1 makes the person's own queue row run out of retries on the way).
TEST(KeptRetries, AMembershipWhosePersonTheTargetLacksFollowsThePersonWhenItArrives) {
  struct Case {
    const char* name;
    bool person_queued;       // the person's own change is in the queue
    int runs_without_person;  // runs before the person can arrive
    const char* refused;      // NEWYORK refuses statements holding this in those runs
    const char* ticks;        // the tables of those runs ("" all)
  } cases[] = {
      {"the person's copy refused for four runs", true, 4, "INSERT INTO DOCSADM.PEOPLE ", ""},
      {"the person not queued, its table not copied for three runs", false, 3, "",
       "/A=PEOPLEGROUPS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED, PRIMARY_GROUP) "
         "SELECT 88040, 'TBERG', 'Tove Berg', 'N', SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = "
         "'DOCS_USERS'");
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT 88040, "
         "SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'DOCS_SUPERVISORS'");
    if (!c.person_queued) {
      Exec(r.inst, "LONDON",
           "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE SID = 88040 AND "
           "TABLE_NAME LIKE '%PEOPLE'");
    }
    const General retry_once{{"Retry_Count", "1"}};
    auto first_runs = kUnattendedRun;
    if (*c.ticks != '\0') first_runs.push_back(c.ticks);
    std::string log;
    for (int run = 0; run < c.runs_without_person; ++run) {
      RunOnce(r.inst, log, first_runs, retry_once, [&](EmbeddedProgram& program) {
        if (*c.refused == '\0') return;
        program.faults().fail_matching = c.refused;
        program.faults().fail_matching_library = "NEWYORK";
      });
      ASSERT_TRUE(r.inst.Rows("NEWYORK", MembershipsOf("TBERG")).empty());
      // The membership waits for its person, its retries untouched.
      EXPECT_EQ(r.inst.Value("LONDON",
                             "SELECT MAX(RETRY_COUNT) FROM DOCSADM.NEEDS_UPDATING WHERE SID = "
                             "88040 AND TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME LIKE "
                             "'%PEOPLEGROUPS'"),
                "0")
          << "run " << run << ": " << testing::EndReasonIn(log);
    }
    int status = -1;
    for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      status = RunOnce(r.inst, log, kUnattendedRun, retry_once);
    }
    EXPECT_EQ(status, 0) << testing::EndReasonIn(log);
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    for (const char* target : {"NEWYORK", "SYDNEY"}) {
      EXPECT_EQ(r.inst.Rows(target, MembershipsOf("TBERG")),
                r.inst.Rows("LONDON", MembershipsOf("TBERG")))
          << target;
    }
  }
}

// Rows that wait for a row queued for the targets while its table is not copied by the run (/A=
// ticks another), with Batch Size 1 and the waiting row at the head of the queue: the rows
// behind it arrive all the same, and the waiting one keeps its retries over five runs, named at
// each pass's end with the table it waits for, until a run copies that table and it arrives.
TEST(KeptRetries, RowsBehindARowThatWaitsArriveAndItKeepsItsRetries) {
  struct Case {
    const char* name;
    std::vector<std::string> changes;  // in LONDON, after ARCHIVISTS (88020) and C009 (88030)
    const char* ticks;
    const char* waiting;  // the waiting row as the log names it, "SID" standing for its SID
    const char* awaited;  // what it waits for, and its table
    const char* awaited_table;
    std::string waiting_sid;  // SQL giving the SID of the waiting row
    std::string waiting_table;
    std::string behind;  // arrives in the first run: its value in NEWYORK, and in the end...
    const char* behind_value;
    std::string waited;  // ...the waiting row's value in NEWYORK
    const char* waited_value;
  } cases[] = {
      {"a person whose new primary group waits",
       {"UPDATE DOCSADM.PEOPLE SET PRIMARY_GROUP = 88020 WHERE USER_ID = 'ADMIN'",
        "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John Smith Jr' WHERE USER_ID = 'JSMITH'"},
       "/A=PEOPLE",
       "PEOPLE row SID",
       "the GROUPS row with GROUP_ID = 'ARCHIVISTS'",
       "GROUPS",
       "SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'ADMIN'",
       "PEOPLE",
       "SELECT FULL_NAME FROM DOCSADM.PEOPLE WHERE USER_ID = 'JSMITH'",
       "John Smith Jr",
       "SELECT G.GROUP_ID FROM DOCSADM.PEOPLE P JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
       "P.PRIMARY_GROUP WHERE P.USER_ID = 'ADMIN'",
       "ARCHIVISTS"},
      {"a membership in a new group waits",
       {"INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT SYSTEM_ID, "
        "88020 FROM DOCSADM.PEOPLE WHERE USER_ID = 'ADMIN'",
        "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, "
        "G.SYSTEM_ID FROM DOCSADM.PEOPLE P, DOCSADM.GROUPS G WHERE P.USER_ID = 'JSMITH' AND "
        "G.GROUP_ID = 'DOCS_SUPERVISORS'"},
       "/A=PEOPLEGROUPS",
       "PEOPLEGROUPS row SID",
       "the GROUPS row with GROUP_ID = 'ARCHIVISTS'",
       "GROUPS",
       "SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'ADMIN'",
       "PEOPLEGROUPS",
       MembershipOf("JSMITH", "DOCS_SUPERVISORS"),
       "DOCS_SUPERVISORS",
       MembershipOf("ADMIN", "ARCHIVISTS"),
       "ARCHIVISTS"},
      {"a matter of a new client waits",
       {"INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID, OPEN_DATE) "
        "VALUES (88031, 'M009', 'Nordic licences', 88030, '2026-12-01 00:00:00')",
        "INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID, OPEN_DATE) "
        "SELECT 88032, 'M010', 'Second opinion', SYSTEM_ID, '2026-12-02 00:00:00' FROM "
        "DOCSADM.CLIENT WHERE CLIENT_ID = 'C001'"},
       "/A=MATTER",
       "MATTER row SID",
       "the CLIENT row with CLIENT_ID = 'C009'",
       "CLIENT",
       "SELECT 88031",
       "MATTER",
       "SELECT MATTER_NAME FROM DOCSADM.MATTER WHERE MATTER_ID = 'M010'",
       "Second opinion",
       "SELECT C.CLIENT_ID FROM DOCSADM.MATTER M JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = "
       "M.CLIENT_ID WHERE M.MATTER_ID = 'M009'",
       "C009"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88020, "
         "'ARCHIVISTS', 'Archivists', 'N')");
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES (88030, "
         "'C009', 'Nordic Patents AB', 'N')");
    for (const auto& sql : c.changes) Exec(r.inst, "LONDON", sql);
    const std::string sid = r.inst.Value("LONDON", c.waiting_sid);
    // The waiting row is at the head of its table's queue.
    ASSERT_EQ(r.inst.Value("LONDON",
                           "SELECT MIN(SID) FROM DOCSADM.NEEDS_UPDATING WHERE "
                           "TABLE_NAME LIKE '%." +
                               c.waiting_table + "'"),
              sid);
    std::string waiting = c.waiting;
    waiting.replace(waiting.find("SID"), 3, sid);
    auto ticked = kUnattendedRun;
    ticked.push_back(c.ticks);
    const General one_a_batch{{"BatchSize", "1"}};
    std::string log;
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      EXPECT_EQ(RunOnce(r.inst, log, ticked, one_a_batch), 2);
      EXPECT_EQ(r.inst.Value("NEWYORK", c.behind), c.behind_value) << testing::EndReasonIn(log);
      EXPECT_NE(r.inst.Value("NEWYORK", c.waited), c.waited_value);
      for (const char* target : {"NEWYORK", "SYDNEY"}) {
        const std::string text = " " + waiting + " waits for " + c.awaited + " (library " + target +
                                 "), and this run does not copy table " + c.awaited_table +
                                 " - the row keeps its retries until a run "
                                 "copies " +
                                 c.awaited_table;
        const std::string named = testing::LineWith(log, text);
        EXPECT_TRUE(StartsWith(named, "Warning: ")) << target << ": " << named;
        // Once in each pass.
        std::size_t passes = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
          ++passes;
        }
        EXPECT_EQ(passes, static_cast<std::size_t>(run + 1)) << target;
      }
      EXPECT_EQ(r.inst.Value("LONDON",
                             "SELECT MAX(RETRY_COUNT) FROM DOCSADM.NEEDS_UPDATING WHERE SID = " +
                                 sid + " AND TABLE_NAME LIKE '%." + c.waiting_table + "'"),
                "0");
    }
    // The run that copies the awaited table brings its row, then the waiting one, and names
    // no wait.
    const std::size_t named_before = log.size();
    for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      RunOnce(r.inst, log);
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty()) << testing::EndReasonIn(log);
    EXPECT_EQ(r.inst.Value("NEWYORK", c.waited), c.waited_value);
    EXPECT_FALSE(Contains(log.substr(named_before), "this run does not copy"));
  }
}

}  // namespace
}  // namespace kest
