// Tables whose names begin "PD_" on the main road: a Go run copies them whole into each target
// that has queued rows, answers for their queued rows, and a run killed in the middle of a copy
// leaves nothing locked that the next run does not give back.

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"
#include "road/road_fixture.h"
#include "setup/queue_triggers.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;
using testing::kUnattendedRun;

const char* const kTargets[] = {"NEWYORK", "SYDNEY"};
const char* const kLocations =
    "SELECT SYSTEM_ID, PD_LOCATION_ID, DESCRIPTION, DISABLED, PD_OPEN_DATE FROM "
    "DOCSADM.PD_LOCATIONS ORDER BY SYSTEM_ID";

// LONDON's physical locations as a validation table with a queue trigger of its own, as the
// setup makes it, and a change of BOX-0001 queued by it for both targets.
void QueueLocationChange(EmbeddedProgram& r) {
  ASSERT_EQ(r.inst.Exec("LONDON",
                        "UPDATE DOCSADM.DOCSTABLE SET VALIDATION_TABLE = 'Y' WHERE TABLE_NAME = "
                        "'PD_LOCATIONS'"),
            1);
  setup::TriggerPlan plan;
  plan.TableName = "PD_LOCATIONS";
  plan.ParentKey = "SYSTEM_ID";
  plan.CandidateKey = "PD_LOCATION_ID";
  plan.SingleCandidateKey = true;
  const std::string text = setup::GenericTriggerText({}, plan, "Dec 1, 2026", false);
  ASSERT_EQ(r.inst.Exec("LONDON", ReplaceAll(text, "[OWNER]", "DOCSADM")), 0)
      << r.inst.last_error();
  ASSERT_EQ(r.inst.Exec("LONDON",
                        "UPDATE DOCSADM.PD_LOCATIONS SET DESCRIPTION = 'Archive box 1, floor 2' "
                        "WHERE PD_LOCATION_ID = 'BOX-0001'"),
            1);
  for (const char* target : kTargets) {
    ASSERT_NE(r.inst.Rows(target, kLocations), r.inst.Rows("LONDON", kLocations));
  }
}

TEST(WholeTableRoad, AGoRunCopiesAQueuedPdTableWholeIntoEachTarget) {
  EmbeddedProgram r;
  QueueLocationChange(r);
  r.Start(kUnattendedRun);
  EXPECT_EQ(*r.ui.ended_with, 0) << r.Log();
  for (const char* target : kTargets) {
    // Every row with the source's own SYSTEM_ID, the date and the empty one as they are.
    EXPECT_EQ(r.inst.Rows(target, kLocations), r.inst.Rows("LONDON", kLocations)) << target;
  }
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  EXPECT_FALSE(Contains(r.Log(), "Error:")) << r.Log();
}

TEST(WholeTableRoad, ARunKilledDuringAWholeTableCopyLeavesItsRowsToTheNextRun) {
  EmbeddedProgram r;
  QueueLocationChange(r);
  ASSERT_TRUE(
      testing::StartAndDie(r, kUnattendedRun, "NEWYORK", "INSERT INTO DOCSADM.PD_LOCATIONS"));
  // The killed run held NEWYORK's row.
  EXPECT_EQ(r.inst.Value("LONDON",
                         "SELECT LOCKED_BY FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = "
                         "'NEWYORK'"),
            "WORKSTATION1");

  EmbeddedProgram next(r.inst, "WORKSTATION1");
  next.Start(kUnattendedRun);
  EXPECT_EQ(*next.ui.ended_with, 0) << next.Log();
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  for (const char* target : kTargets) {
    EXPECT_EQ(r.inst.Rows(target, kLocations), r.inst.Rows("LONDON", kLocations)) << target;
  }
}

}  // namespace
}  // namespace kest
