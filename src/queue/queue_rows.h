#pragma once
// Counting, locking, unlocking and deleting the rows of the queue table NEEDS_UPDATING.

#include <cstdint>
#include <string>
#include <vector>

namespace kest {

class Program;

// How long a computer's lock on queue rows holds. A computer working a batch renews the lock
// time of its rows at least every kLockRenewalSeconds, so only rows that nobody has worked on
// for this long (their computer stopped, or they were locked without an owner) are given back.
inline constexpr std::int64_t kLockLeaseSeconds = 60 * 60;
inline constexpr std::int64_t kLockRenewalSeconds = 60;

// One entry of a fetched batch: the queue rows of one key that carry the same old keys.
struct QueueEntry {
  std::string sid;                // the SID as a whole number, e.g. "42"
  std::string old_candidate_key;  // trimmed
  std::string old_foreign_key;    // trimmed
};

// Queue rows of the current library matching the table, target and STATUS; "" or -1 leaves a
// condition out. STATUS 0 also counts rows whose STATUS is NULL, since the lock takes them too.
std::int32_t Count_Needs_Updating(Program& p, const std::string& table_name,
                                  const std::string& target_library, std::int32_t status);

// Locks the next batch (KestSync.TextBatchSize rows, all when not above 0) of waiting rows of one
// table and target in the current library under `lock_owner`, stamped with the lock time; the
// number of rows locked. The rows of the SIDs `passed_over` (whole numbers) are left waiting.
std::int32_t LockNeedsUpdatingRows(Program& p, const std::string& table_name,
                                   const std::string& target_library, const std::string& lock_owner,
                                   const std::vector<std::string>& passed_over = {});

// Locks every waiting row of one table and target in the current library under `lock_owner`,
// whatever the batch size, without a status line; the number of rows locked (0 also when the
// statement did not run).
std::int32_t LockWaitingRows(Program& p, const std::string& table_name,
                             const std::string& target_library, const std::string& lock_owner);

// In the source library, deletes (delete_rows 1) or unlocks under the retry rule the queue rows
// of the table, target, owner and SID; sid -1 means every SID and locked_by "" every owner. A
// named owner takes only the rows that owner has locked. The number of rows changed.
std::int32_t ReleaseNeedsUpdatingRows(Program& p, const std::string& source_library,
                                      const std::string& table_name,
                                      const std::string& target_library, std::int32_t sid,
                                      const std::string& locked_by, std::int32_t delete_rows);

// As ReleaseNeedsUpdatingRows for exactly the rows of one batch entry that `lock_owner` holds:
// another entry of the same SID (other old keys) stays for its own outcome.
std::int32_t ReleaseQueueEntry(Program& p, const std::string& source_library,
                               const std::string& table_name, const std::string& target_library,
                               const QueueEntry& entry, const std::string& lock_owner,
                               std::int32_t delete_rows);

// In the current library: locks under `lock_owner` the waiting rows of one batch entry (the
// rows of its SID with its old keys), whatever the batch size. The number of rows locked.
std::int32_t LockQueueEntry(Program& p, const std::string& table_name,
                            const std::string& target_library, const QueueEntry& entry,
                            const std::string& lock_owner);

// In the source library, the queue rows a follow-up answers for, locked under `lock_owner`
// before it reads the source: the waiting rows of the table and target whose SID is `sid` (with
// `without_old_keys` only those that carry no old key) and, with `parent_column`, those whose
// SID is a row of the table whose `parent_column` is `sid`. A change queued while the follow-up
// copies waits beside them and is not taken for one it copied. This owner's rows of the table
// and target left by a run that ended are given back first. The number of rows locked.
std::int32_t HoldFollowUpRows(Program& p, const std::string& source_library,
                              const std::string& table_name, const std::string& target_library,
                              std::int32_t sid, const std::string& lock_owner,
                              bool without_old_keys = false, const std::string& parent_column = "");

// In the current library, deletes the rows of the table and target that `lock_owner` holds and
// whose SID is stored as `stored_sid` (as the fetch read it, not a usable key).
std::int32_t DeleteRowsWithStoredSid(Program& p, const std::string& table_name,
                                     const std::string& target_library,
                                     const std::string& stored_sid, const std::string& lock_owner);

// In the current library: rows of the table and target locked longer than the lease (by
// another computer, or by none) wait again, with a warning naming each owner and its count.
// Locked rows without a lock time get one now, so that their lease runs from here. The number
// of rows given back.
std::int32_t GiveBackExpiredLocks(Program& p, const std::string& table_name,
                                  const std::string& target_library);

// In the current library: the rows of the table and target that `lock_owner` holds get the
// present time as their lock time, so that no other computer takes them back while they are
// worked on.
void RenewLocks(Program& p, const std::string& table_name, const std::string& target_library,
                const std::string& lock_owner);

}  // namespace kest
