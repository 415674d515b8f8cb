#include "queue/queue_rows.h"

#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "queue/queue_support.h"

namespace kest {

using namespace queue_support;

namespace {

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

std::int32_t LockNeedsUpdatingRows(Program& p, const std::string& table_name,
                                   const std::string& target_library,
                                   const std::string& lock_owner) {
  SetStatus(p, "Locking Needs_Updating rows for table " + table_name + " on Target Library " +
                   target_library);
  Separator(p);
  const int verbose = p.KestSync.CheckLogMethod.Value();

  const std::int32_t batch_size = ValInt(p.KestSync.TextBatchSize.Text());
  const std::string owner = Quoted(lock_owner);
  const std::string target = Quoted(target_library);
  const std::string waiting =
      "(STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND ";
  std::string sql;
  if (batch_size > 0 && IsOracle(p.core.DatabaseEngine)) {
    sql = "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = '" + owner + "' WHERE " +
          waiting + "TARGET_LIBRARY = '" + target + "' AND " + TableNameIn(table_name) +
          " AND ROWNUM <= " + FormatWhole(batch_size);
  } else if (batch_size > 0) {
    // The first n waiting rows in SID order; the same conditions on the updated table itself so
    // that no row of another table or target sharing a chosen SID is touched.
    sql = "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = '" + owner +
          "' FROM (SELECT TOP " + FormatWhole(batch_size) +
          " * FROM [OWNER].NEEDS_UPDATING WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' "
          "OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = '" +
          target + "' AND " + TableNameIn(table_name) +
          " ORDER BY SID) AS NA WHERE NEEDS_UPDATING.SID = NA.SID AND (NEEDS_UPDATING.STATUS = 0 "
          "OR NEEDS_UPDATING.STATUS IS NULL) AND (NEEDS_UPDATING.LOCKED_BY = '' OR "
          "NEEDS_UPDATING.LOCKED_BY IS NULL) AND NEEDS_UPDATING.TARGET_LIBRARY = '" +
          target + "' AND " + TableNameIn(table_name, "NEEDS_UPDATING.");
  } else {
    sql = "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = '" + owner + "' WHERE " +
          waiting + "TARGET_LIBRARY = '" + target + "' AND " + TableNameIn(table_name);
  }
  RunSQL(p, sql);
  const std::int32_t locked = RowsAffected(p);
  Release(p);
  p.KestSync.CheckLogMethod.SetValue(verbose);
  return locked;
}

std::int32_t ReleaseNeedsUpdatingRows(Program& p, const std::string& source_library,
                                      const std::string& table_name,
                                      const std::string& target_library, std::int32_t sid,
                                      const std::string& locked_by, std::int32_t delete_rows) {
  const std::string entry_library = CurrentLibraryName(p);
  std::int32_t result = 0;
  auto exit = [&] {
    if (!entry_library.empty()) ConnectLibrary(p, entry_library);
    return result;
  };
  if (!ConnectLibrary(p, source_library)) return exit();
  if (!p.core.HasNeedsUpdating) return exit();

  std::string conditions;
  if (!target_library.empty()) {
    conditions += " AND TARGET_LIBRARY = '" + Quoted(target_library) + "'";
  }
  if (!table_name.empty()) conditions += " AND " + TableNameIn(table_name) + " ";
  if (!locked_by.empty()) {
    // Only the rows this owner holds: a row queued again while it was being copied waits
    // under no owner and must survive.
    conditions += " AND STATUS = 1 AND LOCKED_BY = '" + Quoted(locked_by) + "'";
  }
  if (sid != -1) conditions += " AND SID = " + FormatWhole(sid);
  conditions = Trim(conditions);
  if (StartsWith(conditions, "AND ")) conditions = Trim(conditions.substr(4));
  if (conditions.empty()) return exit();
  const std::string where = " WHERE " + conditions;

  auto remove = [&] {
    const std::string trimmed = Trim(where);
    // Once for every row a run copies: the line is built only when it is to be written.
    if (LogWrites(p, "Deleting NEEDS_UPDATING rows ")) {
      WriteLog(p, "Deleting NEEDS_UPDATING rows " + trimmed);
    }
    Separator(p);
    RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING " + trimmed);
    result = RowsAffected(p);
    Release(p);
    return exit();
  };
  if (delete_rows == 1) return remove();

  std::int32_t retries = 0;
  const std::int32_t retry_limit = ValInt(p.KestSync.TextRetryCount.Text());
  if (retry_limit > 0 && sid != -1) {
    RunSQL(p, "SELECT RETRY_COUNT FROM [OWNER].NEEDS_UPDATING " + where);
    retries = ValInt(FirstValue(p));
    Release(p);
    if (retries >= retry_limit) {
      // The change is given up for this target: say so whatever the logging option.
      WriteLog(p, "Error: " + table_name + " row " + FormatWhole(sid) + " failed " +
                      FormatWhole(retries + 1.0) + " times for library " + target_library +
                      " and is removed from NEEDS_UPDATING");
      return remove();
    }
  }

  SetStatus(p, "Unlocking NEEDS_UPDATING row(s) " + where);
  Separator(p);
  std::string sql = "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 0, LOCKED_BY = ''";
  if (sid != -1) sql += ", RETRY_COUNT = " + FormatWhole(retries + 1.0);
  RunSQL(p, sql + " " + where);
  result = RowsAffected(p);
  Release(p);
  return exit();
}

}  // namespace kest
