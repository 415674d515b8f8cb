#pragma once
// The table test and quoting of values for SQL literals.

#include <string>

namespace kest {

class Program;

bool TableExists(Program& p, const std::string& table_name);
// The value trimmed, every apostrophe doubled; the caller adds the surrounding apostrophes.
std::string ResolveQuotes(const std::string& value);

}  // namespace kest
