#pragma once
// The table test and quoting of values for SQL literals.

#include <string>

namespace kest {

class Program;

// Whether the current library holds the table (a plain upper-case name, no owner, no quotes).
// Runs one catalogue query, kept out of the log, and releases its result set.
bool TableExists(Program& p, const std::string& table_name);
// The value trimmed, every apostrophe doubled; the caller adds the surrounding apostrophes.
// What it changes is logged (with Verbose Logging).
std::string ResolveQuotes(Program& p, const std::string& value);

}  // namespace kest
