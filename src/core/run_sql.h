#pragma once
// Running one SQL statement on the current library, with its dialect rewriting.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// The rows changed, else the rows returned, else -1 for a write that changed nothing, else 0;
// a "SELECT COUNT(*)" or a one-value result gives that value's number. A statement that does
// not run gives 0. The result set stays open in p.core.pSQL until the caller releases it.
std::int32_t RunSQL(Program& p, const std::string& sql);

}  // namespace kest
