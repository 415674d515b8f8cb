// Random administrator changes, made in LONDON with plain SQL and queued by its own triggers,
// arrive in every target: a few seeds here, each shaping the installation and its runs
// otherwise, many more with bench/convergence_soak.

#include <gtest/gtest.h>

#include "support/convergence.h"

namespace kest {
namespace {

void Converges(std::uint32_t seed) {
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + testing::convergence::DescribeSeed(seed));
  const std::string report =
      testing::convergence::RunSeed(seed, {/*rounds=*/2, /*changes_per_round=*/12});
  EXPECT_EQ(report, "") << report;
}

TEST(Convergence, RandomChangesArriveInEveryTargetThroughRefusalsAndTablesLeftOut) {
  // With /IPG: renames, memberships and aliases that a target refuses for a pass, launch method
  // names handed on, and a round's first pass now and then ticking only some tables.
  Converges(345);
}

TEST(Convergence, ARoundRunByALoopingRunWithChangesMadeWhileItRunsArrives) {
  // With /IPG and a Batch Size of 1; a target lacks a column, targets are away now and then, a
  // round's first pass ticks only some tables now and then, and keys are swapped.
  Converges(1);
}

TEST(Convergence, TargetsLackingATableOrAColumnTakeTheRestWithBatchesOfThree) {
  // A looping run again, and targets away now and then.
  Converges(18);
}

TEST(Convergence, AnExcludedColumnIsNeitherCopiedNorCompared) {
  // With /IPG and a Batch Size of 1: PEOPLE.PHONE excluded; a target lacks a column, keys are
  // swapped and renames refused by a target for a pass.
  Converges(21);
}

}  // namespace
}  // namespace kest
