#pragma once
// Reading what the last statement RunSQL sent left behind, and quoting values for the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest {
class Program;
namespace fusion {
class PCDSQL;
}

// A value for a quoted SQL literal: apostrophes doubled, nothing trimmed.
std::string Quoted(std::string_view value);
// The SQL object; null when the DM connection has lost it.
fusion::PCDSQL* Sql(Program& p);
// The first column of the current row of the last result ("" without one).
std::string FirstValue(Program& p);
// The first `columns` columns of every row of the last result, then the result released.
std::vector<std::vector<std::string>> ReadRows(Program& p, int columns);
// Column 1 of every row of the last result, then the result released.
std::vector<std::string> ReadColumn(Program& p);
void Release(Program& p);
std::int32_t RowsAffected(Program& p);
// The SQL error codes that report no error: 0, and 9.
inline bool NoSqlError(std::int32_t code) {
  return code == 0 || code == 9;
}
// The statement last sent to the SQL object did not run: its SQL error code reports an error.
bool StatementFailed(const fusion::PCDSQL& sql);
// The statement last run did not run (a database error, or the SQL object is gone).
bool LastStatementFailed(Program& p);

}  // namespace kest
