#pragma once
// Running one SQL statement on the current library, with its dialect rewriting.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Whether the statement carries values copied from a library in their protected form
// (core/copied_values.h); they are given back after the rewriting, as they were.
enum class CopiedValues { kNone, kProtected };

// The rows changed, else the rows returned, else -1 for a write that changed nothing, else 0;
// a "SELECT COUNT(*)" or a one-value result gives that value's number. A statement that does
// not run gives 0. The result set stays open in p.core.pSQL until the caller releases it.
std::int32_t RunSQL(Program& p, const std::string& sql, CopiedValues values = CopiedValues::kNone);

// A new key from the current library's "SYSTEMKEY" counter; 0 when the SQL object gives none,
// and a library that refuses the work is then noted as RunSQL notes it.
std::int32_t NextSystemKey(Program& p);

}  // namespace kest
