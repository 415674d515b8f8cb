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
            const std::vector<std::string>& switches = kUnattendedRun,
            const General& general = {},
            const std::function<void(EmbeddedProgram&)>& prepare = nullptr) {
  EmbeddedProgram run(inst, "WORKSTATION1");
  for (const auto& [key, value] : general)
    run.settings.SaveSetting(kProductName, "General", key, value);
  if (prepare) prepare(run);
  run.Start(switches);
  log = run.Log();
  return *run.ui.ended_with;
}

// The memberships of one person, and the aliases of one.
std::string MembershipsOf(const std::string& user) {
  return "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
         "M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID WHERE "
         "P.USER_ID = '" +
         user + "' ORDER BY 1";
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

// A person whose new primary group is queued for the targets waits for it while GROUPS is not
// copied by the run (/A=PEOPLE), with Batch Size 1, at the head of the queue: the person behind
// it arrives all the same, and the waiting one keeps its retries for the run that copies GROUPS.
TEST(KeptRetries, RowsBehindARowThatWaitsArriveAndItKeepsItsRetries) {
  EmbeddedProgram r;
  const std::string admin = r.inst.Id("LONDON", "PEOPLE", "USER_ID", "ADMIN");
  const std::string jsmith = r.inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  ASSERT_LT(std::stol(admin), std::stol(jsmith));
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88020, "
       "'ARCHIVISTS', 'Archivists', 'N')");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.PEOPLE SET PRIMARY_GROUP = 88020 WHERE SYSTEM_ID = " + admin);
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John Smith Jr' WHERE SYSTEM_ID = " + jsmith);
  auto people_only = kUnattendedRun;
  people_only.push_back("/A=PEOPLE");
  const General one_a_batch{{"BatchSize", "1"}};
  std::string log;
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunOnce(r.inst, log, people_only, one_a_batch), 2);
    EXPECT_EQ(r.inst.Value("NEWYORK",
                           "SELECT FULL_NAME FROM DOCSADM.PEOPLE WHERE USER_ID = 'JSMITH'"),
              "John Smith Jr");
    // ADMIN waits, named, with its retries untouched.
    EXPECT_NE(testing::LineWith(log, "which library NEWYORK does not have yet and which is "
                                     "queued for it - the row waits until it has arrived"),
              "")
        << testing::EndReasonIn(log);
    EXPECT_EQ(r.inst.Value("LONDON",
                           "SELECT MAX(RETRY_COUNT) FROM DOCSADM.NEEDS_UPDATING WHERE SID = " +
                               admin + " AND TABLE_NAME LIKE '%PEOPLE'"),
              "0");
  }
  // The run that copies GROUPS brings the group, then the person.
  for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
    RunOnce(r.inst, log);
  }
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty()) << testing::EndReasonIn(log);
  EXPECT_EQ(r.inst.Value("NEWYORK",
                         "SELECT G.GROUP_ID FROM DOCSADM.PEOPLE P JOIN DOCSADM.GROUPS G ON "
                         "G.SYSTEM_ID = P.PRIMARY_GROUP WHERE P.USER_ID = 'ADMIN'"),
            "ARCHIVISTS");
}

}  // namespace
}  // namespace kest
