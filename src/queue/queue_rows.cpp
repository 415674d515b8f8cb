#include "queue/queue_rows.h"

#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "platform/clock.h"
#include "queue_table/row_conditions.h"

namespace kest {

using namespace queue_table;
using namespace std::string_view_literals;

namespace {

// Whose rows a release acts on.
enum class Owner {
  kAny,
  kHolding,          // the rows `lock_owner` has locked
  kWaitingOrHolding  // those, and the rows that wait
};

// The rows of one table and target that a release acts on.
struct RowSet {
  std::string sid;        // the SID condition's value ("42", or a quoted stored text); "" for all
  std::string shown_sid;  // the SID as the retry-limit message names it
  Owner owner = Owner::kAny;
  std::string lock_owner;
  std::string more;  // further conditions, each beginning " AND "
};

// A point in time as a date literal of the current library's dialect.
std::string TimeLiteral(Program& p, const platform::DateTime& t) {
  std::string iso = t.ToIso();
  if (IsOracle(p.core.DatabaseEngine)) return "TO_DATE('" + iso + "', 'YYYY-MM-DD HH24:MI:SS')";
  // The ISO form with a T reads the same whatever the server's date order.
  iso[10] = 'T';
  return "CAST('" + iso + "' AS DATETIME)";
}

// The present, as every computer draining the queue tells time.
std::string Now(Program& p) {
  return TimeLiteral(p, p.ports.clock->UtcNow());
}

// A value read from the queue, put back into a literal: protected, so that a key such as
// "[OWNER]" is compared as it is stored (RunSQL gets CopiedValues::kProtected).
std::string Copied(const std::string& value) {
  return ProtectValue(Quoted(value));
}

// Appends an old key column equal to a fetched (trimmed) old key; an empty one is NULL or
// blanks. Built in place: a release of every row a run copies carries two.
void AddOldKeyIs(std::string& conditions, std::string_view column, const std::string& key) {
  if (key.empty()) {
    conditions += " AND ("sv;
    conditions += column;
    conditions += " IS NULL OR LTRIM(RTRIM("sv;
    conditions += column;
    conditions += ")) = '')"sv;
    return;
  }
  conditions += " AND LTRIM(RTRIM("sv;
  conditions += column;
  conditions += ")) = '"sv;
  conditions += Copied(key);
  conditions += '\'';
}

// Both old key columns equal to a queue entry's (AddOldKeyIs).
std::string OldKeysAre(const std::string& old_candidate_key, const std::string& old_foreign_key) {
  std::string conditions;
  conditions.reserve(160 + old_candidate_key.size() + old_foreign_key.size());
  AddOldKeyIs(conditions, "OLD_CANDIDATE_KEY", old_candidate_key);
  AddOldKeyIs(conditions, "OLD_FOREIGN_KEY", old_foreign_key);
  return conditions;
}

// The lock time goes with the lock, so that a later lock by a computer that does not stamp one
// is never taken for an old lock.
constexpr const char* kUnlock =
    "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 0, LOCKED_BY = '', LOCK_TIME = NULL";

// The locked rows of a table for a target, as a WHERE clause.
std::string LockedRows(const std::string& table_name, const std::string& target_library) {
  return " WHERE TARGET_LIBRARY = '" + Quoted(target_library) + "' AND " + TableNameIn(table_name) +
         " AND STATUS = 1";
}

std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

}  // namespace

std::int32_t Count_Needs_Updating(Program& p, const std::string& table_name,
                                  const std::string& target_library, std::int32_t status) {
  std::vector<std::string> conditions;
  if (status == 0) {
    // A row whose STATUS is NULL waits like one with 0: the lock takes both.
    conditions.push_back("(STATUS = 0 OR STATUS IS NULL)");
  } else if (status != -1) {
    conditions.push_back("STATUS = " + FormatWhole(status));
  }
  if (!target_library.empty()) {
    conditions.push_back("TARGET_LIBRARY = '" + Quoted(target_library) + "'");
  }
  if (!table_name.empty()) conditions.push_back(TableNameIn(table_name));

  std::string sql = "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING";
  if (!conditions.empty()) sql += " WHERE " + Join(conditions, " AND ");
  RunSQL(p, sql);
  const std::int32_t count = ValInt(FirstValue(p));
  Release(p);
  return count;
}

namespace {

// The UPDATE that locks the next `batch_size` waiting rows of one table and target (all when not
// above 0) under `lock_owner`, stamped with the lock time.
std::string LockStatement(Program& p, const std::string& table_name,
                          const std::string& target_library, const std::string& lock_owner,
                          std::int32_t batch_size, const std::string& passed_over = "") {
  // The lock time lets other computers tell a batch being worked from one left behind.
  const std::string set = "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = '" +
                          Quoted(lock_owner) + "', LOCK_TIME = " + Now(p);
  const std::string target = Quoted(target_library);
  const std::string waiting =
      WaitingCondition() + (passed_over.empty() ? "" : " AND SID NOT IN (" + passed_over + ")") +
      " AND ";
  if (batch_size > 0 && IsOracle(p.core.DatabaseEngine)) {
    return set + " WHERE " + waiting + "TARGET_LIBRARY = '" + target + "' AND " +
           TableNameIn(table_name) + " AND ROWNUM <= " + FormatWhole(batch_size);
  }
  if (batch_size > 0) {
    // The first n waiting rows in SID order; the same conditions on the updated table itself so
    // that no row of another table or target sharing a chosen SID is touched.
    return set + " FROM (SELECT TOP " + FormatWhole(batch_size) +
           " * FROM [OWNER].NEEDS_UPDATING WHERE " + waiting + "TARGET_LIBRARY = '" + target +
           "' AND " + TableNameIn(table_name) +
           " ORDER BY SID) AS NA WHERE NEEDS_UPDATING.SID = NA.SID AND " +
           WaitingCondition("NEEDS_UPDATING.") + " AND NEEDS_UPDATING.TARGET_LIBRARY = '" + target +
           "' AND " + TableNameIn(table_name, "NEEDS_UPDATING.");
  }
  return set + " WHERE " + waiting + "TARGET_LIBRARY = '" + target + "' AND " +
         TableNameIn(table_name);
}

}  // namespace

std::int32_t LockNeedsUpdatingRows(Program& p, const std::string& table_name,
                                   const std::string& target_library, const std::string& lock_owner,
                                   const std::vector<std::string>& passed_over) {
  SetStatus(p, "Locking Needs_Updating rows for table " + table_name + " on Target Library " +
                   target_library);
  Separator(p);
  const int verbose = p.KestSync.CheckLogMethod.Value();
  const std::int32_t batch_size = ValInt(p.KestSync.TextBatchSize.Text());
  RunSQL(p, LockStatement(p, table_name, target_library, lock_owner, batch_size,
                         Join(passed_over, ", ")));
  const std::int32_t locked = RowsAffected(p);
  Release(p);
  p.KestSync.CheckLogMethod.SetValue(verbose);
  return locked;
}

std::int32_t LockWaitingRows(Program& p, const std::string& table_name,
                             const std::string& target_library, const std::string& lock_owner) {
  RunSQL(p, LockStatement(p, table_name, target_library, lock_owner, 0));
  const std::int32_t locked = RowsAffected(p);
  Release(p);
  return locked;
}

namespace {

std::int32_t ReleaseRows(Program& p, const std::string& source_library,
                         const std::string& table_name, const std::string& target_library,
                         const RowSet& rows, std::int32_t delete_rows) {
  const std::string entry_library = CurrentLibraryName(p);
  std::int32_t result = 0;
  auto exit = [&] {
    if (!entry_library.empty()) ConnectLibrary(p, entry_library);
    return result;
  };
  if (!ConnectLibrary(p, source_library)) return exit();
  if (!p.core.HasNeedsUpdating) return exit();

  // Built piece by piece into one string: the statement is made for every row a run copies.
  std::string conditions;
  conditions.reserve(256 + rows.more.size());
  if (!target_library.empty()) {
    conditions += " AND TARGET_LIBRARY = '"sv;
    conditions += Quoted(target_library);
    conditions += '\'';
  }
  if (!table_name.empty()) {
    conditions += " AND "sv;
    conditions += TableNameIn(table_name);
    conditions += ' ';
  }
  auto add_holding = [&] {
    conditions += "STATUS = 1 AND LOCKED_BY = '"sv;
    conditions += Quoted(rows.lock_owner);
    conditions += '\'';
  };
  if (rows.owner == Owner::kHolding) {
    // Only the rows this owner holds: a row queued again while it was being copied waits
    // under no owner and must survive.
    conditions += " AND "sv;
    add_holding();
  } else if (rows.owner == Owner::kWaitingOrHolding) {
    conditions += " AND ((";
    conditions += WaitingCondition();
    conditions += ") OR (";
    add_holding();
    conditions += "))";
  }
  if (!rows.sid.empty()) {
    conditions += " AND SID = "sv;
    conditions += rows.sid;
  }
  conditions += rows.more;
  std::string_view trimmed_conditions = TrimView(conditions);
  if (StartsWith(trimmed_conditions, "AND ")) {
    trimmed_conditions = TrimView(trimmed_conditions.substr(4));
  }
  if (trimmed_conditions.empty()) return exit();

  auto remove = [&] {
    // Once for every row a run copies: the line is built only when it is to be written.
    if (LogWrites(p, "Deleting NEEDS_UPDATING rows ")) {
      WriteLog(p, "Deleting NEEDS_UPDATING rows WHERE " + Unprotect(trimmed_conditions));
    }
    Separator(p);
    // The statement in one string, its conditions read where they were put together.
    constexpr std::string_view kDelete = "DELETE FROM [OWNER].NEEDS_UPDATING WHERE ";
    std::string sql;
    sql.reserve(kDelete.size() + trimmed_conditions.size());
    sql += kDelete;
    sql += trimmed_conditions;
    RunSQL(p, sql, CopiedValues::kProtected);
    result = RowsAffected(p);
    Release(p);
    return exit();
  };
  if (delete_rows == 1) return remove();

  const std::string where = " WHERE " + std::string(trimmed_conditions);
  std::int32_t retries = 0;
  const std::int32_t retry_limit = ValInt(p.KestSync.TextRetryCount.Text());
  if (retry_limit > 0 && !rows.sid.empty()) {
    RunSQL(p, "SELECT RETRY_COUNT FROM [OWNER].NEEDS_UPDATING " + where, CopiedValues::kProtected);
    retries = ValInt(FirstValue(p));
    Release(p);
    if (retries >= retry_limit) {
      // The change is given up for this target: say so whatever the logging option.
      WriteLog(p, "Error: " + table_name + " row " + rows.shown_sid + " failed " +
                      FormatWhole(retries + 1.0) + " times for library " + target_library +
                      " and is removed from NEEDS_UPDATING");
      p.rowcopy.DroppedRows.insert(
          RowCopyState::DroppedKey(target_library, table_name, rows.shown_sid));
      return remove();
    }
  }

  SetStatus(p, "Unlocking NEEDS_UPDATING row(s) " + Unprotect(where));
  Separator(p);
  std::string sql = kUnlock;
  if (!rows.sid.empty()) sql += ", RETRY_COUNT = " + FormatWhole(retries + 1.0);
  RunSQL(p, sql + " " + where, CopiedValues::kProtected);
  result = RowsAffected(p);
  Release(p);
  return exit();
}

}  // namespace

std::int32_t ReleaseNeedsUpdatingRows(Program& p, const std::string& source_library,
                                      const std::string& table_name,
                                      const std::string& target_library, std::int32_t sid,
                                      const std::string& locked_by, std::int32_t delete_rows) {
  RowSet rows;
  if (sid != -1) rows.sid = rows.shown_sid = FormatWhole(sid);
  rows.owner = locked_by.empty() ? Owner::kAny : Owner::kHolding;
  rows.lock_owner = locked_by;
  return ReleaseRows(p, source_library, table_name, target_library, rows, delete_rows);
}

std::int32_t ReleaseQueueEntry(Program& p, const std::string& source_library,
                               const std::string& table_name, const std::string& target_library,
                               const QueueEntry& entry, const std::string& lock_owner,
                               std::int32_t delete_rows) {
  RowSet rows;
  rows.sid = rows.shown_sid = entry.sid;
  rows.owner = Owner::kHolding;
  rows.lock_owner = lock_owner;
  rows.more = OldKeysAre(entry.old_candidate_key, entry.old_foreign_key);
  return ReleaseRows(p, source_library, table_name, target_library, rows, delete_rows);
}

std::int32_t LockQueueEntry(Program& p, const std::string& table_name,
                            const std::string& target_library, const QueueEntry& entry,
                            const std::string& lock_owner) {
  RunSQL(p,
         LockStatement(p, table_name, target_library, lock_owner, 0) + " AND SID = " + entry.sid +
             OldKeysAre(entry.old_candidate_key, entry.old_foreign_key),
         CopiedValues::kProtected);
  const std::int32_t locked = RowsAffected(p);
  Release(p);
  return locked;
}

std::int32_t HoldFollowUpRows(Program& p, const std::string& source_library,
                              const std::string& table_name, const std::string& target_library,
                              std::int32_t sid, const std::string& lock_owner,
                              bool without_old_keys, const std::string& parent_column) {
  ReleaseNeedsUpdatingRows(p, source_library, table_name, target_library, -1, lock_owner, 0);
  const std::string entry_library = CurrentLibraryName(p);
  std::int32_t held = 0;
  if (ConnectLibrary(p, source_library) && p.core.HasNeedsUpdating) {
    std::string rows = "SID = " + FormatWhole(sid);
    if (without_old_keys) rows += OldKeysAre("", "");
    if (!parent_column.empty()) {
      rows = "(" + rows + ") OR SID IN (SELECT SYSTEM_ID FROM [OWNER]." + table_name + " WHERE " +
             parent_column + " = " + FormatWhole(sid) + ")";
    }
    RunSQL(p, LockStatement(p, table_name, target_library, lock_owner, 0) + " AND (" + rows + ")");
    held = RowsAffected(p);
    Release(p);
  }
  if (!entry_library.empty()) ConnectLibrary(p, entry_library);
  return held;
}

std::int32_t DeleteRowsWithStoredSid(Program& p, const std::string& table_name,
                                     const std::string& target_library,
                                     const std::string& stored_sid, const std::string& lock_owner) {
  RowSet rows;
  // Compared as the text it is stored as: a number would not find it.
  rows.sid = "'" + Copied(stored_sid) + "'";
  rows.shown_sid = stored_sid;
  rows.owner = Owner::kHolding;
  rows.lock_owner = lock_owner;
  return ReleaseRows(p, CurrentLibraryName(p), table_name, target_library, rows, 1);
}

std::int32_t GiveBackExpiredLocks(Program& p, const std::string& table_name,
                                  const std::string& target_library) {
  const std::string locked = LockedRows(table_name, target_library);
  // Rows locked by a computer that stamps no lock time: their lease starts now.
  RunSQL(p, "UPDATE [OWNER].NEEDS_UPDATING SET LOCK_TIME = " + Now(p) + locked +
                " AND LOCK_TIME IS NULL");
  Release(p);

  const auto now = p.ports.clock->UtcNow();
  const std::string expired =
      " AND LOCK_TIME < " +
      TimeLiteral(p, platform::DateTime::FromSeconds(now.ToSeconds() - kLockLeaseSeconds));
  RunSQL(p, "SELECT DISTINCT LOCKED_BY FROM [OWNER].NEEDS_UPDATING" + locked + expired);
  std::vector<std::string> owners = ReadColumn(p);
  std::int32_t given_back = 0;
  bool ownerless = false;
  for (const auto& owner : owners) {
    // '' and NULL read alike: one statement takes the rows of no owner.
    const bool none = Trim(owner).empty();
    if (none && ownerless) continue;
    ownerless = ownerless || none;
    const std::string whose = none ? " AND (LOCKED_BY = '' OR LOCKED_BY IS NULL)"
                                   : " AND LOCKED_BY = '" + Quoted(owner) + "'";
    RunSQL(p, kUnlock + locked + expired + whose);
    const std::int32_t n = RowsAffected(p);
    Release(p);
    if (n <= 0) continue;
    given_back += n;
    WriteLog(p, "Warning: " + FormatWhole(n) + " NEEDS_UPDATING row(s) of table " + table_name +
                    " for library " + target_library + " locked by " +
                    (none ? std::string("no computer") : owner) + " for more than " +
                    FormatWhole(kLockLeaseSeconds / 60.0) +
                    " minutes are given back to wait for the next batch");
    Separator(p);
  }
  return given_back;
}

void RenewLocks(Program& p, const std::string& table_name, const std::string& target_library,
                const std::string& lock_owner) {
  RunSQL(p, "UPDATE [OWNER].NEEDS_UPDATING SET LOCK_TIME = " + Now(p) +
                LockedRows(table_name, target_library) + " AND LOCKED_BY = '" + Quoted(lock_owner) +
                "'");
  Release(p);
}

}  // namespace kest
