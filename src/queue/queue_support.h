#pragma once
// Small pieces the queue operations share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest {
class Program;
namespace fusion {
class PCDSQL;
}
}  // namespace kest

namespace kest::queue_support {

// A value for a quoted SQL literal: apostrophes doubled, nothing trimmed.
std::string Quoted(std::string_view value);
// "TABLE_NAME IN ('T', '[OWNER].T')": the queue's table name, bare or owner-qualified.
std::string TableNameIn(const std::string& table_name, std::string_view column_prefix = "");
// Hands control to the window system once.
void EventLoop(Program& p);
void Separator(Program& p);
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
// The statement last run did not run (a database error, or the SQL object is gone).
bool LastStatementFailed(Program& p);

// The progress window at the start of a batch of `rows` rows of `table`: filled, its clock
// running from now, shown; the main window is disabled until the batch ends.
void ShowBatchProgress(Program& p, const std::string& table, const std::string& source,
                       const std::string& target, std::int32_t rows);
// After `done` of `rows` rows: the rows still to do, in both windows; then the event loop once.
void ShowRowProgress(Program& p, std::int32_t rows, std::int32_t done);
// The end of a batch, however it ended: the main window enabled and focused, the progress
// window's clock stopped and the window hidden.
void EndBatchProgress(Program& p);

}  // namespace kest::queue_support
