// Random administrator changes, made in LONDON with plain SQL and queued by its own triggers,
// arrive in every target in one pass: a few seeds here, many more with bench/convergence_soak.

#include <gtest/gtest.h>

#include "support/convergence.h"

namespace kest {
namespace {

TEST(Convergence, RandomChangesArriveInEveryTargetInOnePass) {
  // Odd seeds run with memberships following their people and groups (/IPG).
  for (const std::uint32_t seed : {1u, 2u}) {
    const std::string report =
        testing::convergence::RunSeed(seed, {/*rounds=*/2, /*changes_per_round=*/12});
    EXPECT_EQ(report, "") << report;
  }
}

}  // namespace
}  // namespace kest
