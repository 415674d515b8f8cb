#pragma once
// The order in which a pass works the tables of a target library.

#include <cstddef>
#include <string>
#include <vector>

namespace kest {

class Program;

// The positions of `tables` (as the table list names them) in the order a pass works them:
// every table after the tables its rows refer to, so that changes made together in the source
// (a new group and a person in it, a new form and the groups that may use it) arrive in one pass
// whatever the order of the list the operator sees. Tables that do not refer to one another keep
// the list's order, and so do tables that refer to one another in a circle. The references are
// those of the current library's data dictionary (the source's) and those the table handlers
// translate by natural keys.
std::vector<std::size_t> ProcessingOrder(Program& p, const std::vector<std::string>& tables);

}  // namespace kest
