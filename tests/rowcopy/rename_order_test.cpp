// The order in which renamed rows are copied: a row that gave up a key before the row that took
// it, the given order otherwise.

#include "rowcopy/rename_order.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(RenameOrder, ARowThatGaveUpAKeyGoesBeforeTheRowThatTookIt) {
  struct Case {
    const char* name;
    std::vector<std::string> holds, gave_up;
    std::vector<std::size_t> order;
  };
  const std::vector<Case> cases = {
      {"no renames", {"A", "B", "C"}, {"", "B", ""}, {0, 1, 2}},
      // Row 1 renamed B to D; row 0 then took B.
      {"a key taken", {"B", "D"}, {"A", "B"}, {1, 0}},
      // Row 2 gave up C to row 1, which gave up B to row 0.
      {"a chain", {"B", "C", "E", "X"}, {"A", "B", "C", ""}, {2, 1, 0, 3}},
      {"a new row with a key given up", {"K1", "K2"}, {"", "K1"}, {1, 0}},
      // Two rows that swapped their keys cannot be ordered: they come last, in their order.
      {"a circle", {"B", "A", "C"}, {"A", "B", ""}, {2, 0, 1}},
      {"no rows", {}, {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(RenameOrder(c.holds, c.gave_up), c.order) << c.name;
}

}  // namespace
}  // namespace kest
