#pragma once
// The statement builder's entry: the template of one table for one statement mode in the
// current library, served from the statement cache once built.

#include <string>

namespace kest {

class Program;

// `table` may carry the current library's owner and "."; `mode` is "SELECT", "UPDATE",
// "INSERT", "SELSIDFROMKEY", "SELALLKEYS", "SELKEYSORDERED", "SELALLKEYSANDNAMES",
// "UPDATEFROMKEY", "DELETE" or "DELETEFROMKEY". "" when no template can be made; the reason is
// in the log.
std::string BuildSQLStmt(Program& p, const std::string& table, const std::string& mode);

}  // namespace kest
