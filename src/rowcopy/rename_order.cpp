/*
 * Builds the order by repeatedly placing the first unplaced row whose key no other unplaced row
 * gave up.
 */
#include "rowcopy/rename_order.h"

namespace kest {

std::vector<std::size_t> RenameOrder(const std::vector<std::string>& holds,
                                     const std::vector<std::string>& gave_up) {
  const std::size_t n = holds.size();
  auto goes_before = [&](std::size_t i, std::size_t j) {
    return i != j && !gave_up[i].empty() && gave_up[i] != holds[i] && gave_up[i] == holds[j];
  };
  std::vector<std::size_t> order;
  std::vector<bool> placed(n, false);
  while (order.size() < n) {
    std::size_t next = n;
    for (std::size_t j = 0; j < n && next == n; ++j) {
      if (placed[j]) continue;
      bool ready = true;
      for (std::size_t i = 0; i < n && ready; ++i) ready = placed[i] || !goes_before(i, j);
      if (ready) next = j;
    }
    // No row was ready, so a circle blocks the rest: the first unplaced row is taken. Without this
    // `next` would stay n, past the end of `placed`.
    for (std::size_t j = 0; j < n && next == n; ++j) {
      if (!placed[j]) next = j;
    }
    placed[next] = true;
    order.push_back(next);
  }
  return order;
}

}  // namespace kest
