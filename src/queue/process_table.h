#pragma once
// Draining the queue of one table for one target library, one batch per call.

#include <string>

namespace kest {

class Program;

// Releases this computer's leftover locks of the table and target, locks the next batch, hands
// every row to its table's handler or the row copier, deletes, retries or drops each queue row
// by its outcome, and releases what is still locked. Reports through the log, the status line,
// the progress window and the run flags TargetConnectFailed and SyncHadErrors.
void ProcessTable(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table_name);

}  // namespace kest
