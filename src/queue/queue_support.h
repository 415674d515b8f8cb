#pragma once
// Small pieces the queue operations share.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest {
class Program;
}  // namespace kest

namespace kest::queue_support {

// "TABLE_NAME IN ('T', '[OWNER].T')": the queue's table name, bare or owner-qualified.
std::string TableNameIn(const std::string& table_name, std::string_view column_prefix = "");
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
