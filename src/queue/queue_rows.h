#pragma once
// Counting, locking, unlocking and deleting the rows of the queue table NEEDS_UPDATING.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Queue rows of the current library matching the table, target and STATUS; "" or -1 leaves a
// condition out. STATUS 0 also counts rows whose STATUS is NULL, since the lock takes them too.
std::int32_t Count_Needs_Updating(Program& p, const std::string& table_name,
                                  const std::string& target_library, std::int32_t status);

// Locks the next batch (KestSync.TextBatchSize rows, all when not above 0) of waiting rows of one
// table and target in the current library under `lock_owner`; the number of rows locked.
std::int32_t LockNeedsUpdatingRows(Program& p, const std::string& table_name,
                                   const std::string& target_library,
                                   const std::string& lock_owner);

// In the source library, deletes (delete_rows 1) or unlocks under the retry rule the queue rows
// of the table, target, owner and SID; sid -1 means every SID and locked_by "" every owner. A
// named owner takes only the rows that owner has locked. The number of rows changed.
std::int32_t ReleaseNeedsUpdatingRows(Program& p, const std::string& source_library,
                                      const std::string& table_name,
                                      const std::string& target_library, std::int32_t sid,
                                      const std::string& locked_by, std::int32_t delete_rows);

}  // namespace kest
