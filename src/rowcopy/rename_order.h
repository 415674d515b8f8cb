#pragma once
// The order in which to copy rows that may have been renamed before a run: a row that gave up a
// key goes before the row that holds that key now. Until the first is renamed in the target, its
// copy there still holds the key: the second could neither take the key nor be found under it
// without taking over the first's copy.

#include <cstddef>
#include <string>
#include <vector>

namespace kest {

// Positions into the rows, in the order to copy them. `holds[i]` is the natural key row i holds
// now, `gave_up[i]` the one it had before its rename ("" or the same key when it was not renamed),
// both as the caller compares them. Rows keep their given order wherever nothing says otherwise;
// rows that took one another's keys in a circle come after the others, in their given order.
std::vector<std::size_t> RenameOrder(const std::vector<std::string>& holds,
                                     const std::vector<std::string>& gave_up);

}  // namespace kest
