#include "rowcopy/old_key_holder.h"

#include <vector>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {
constexpr const char* kSource = "OldKeyHolder";

// Runs a query of the source; false, with the reason in `error`, when it failed.
bool RanInSource(Program& p, const std::string& sql, fusion::CallError& error) {
  RunSQL(p, sql, CopiedValues::kProtected);
  auto* s = Sql(p);
  if (!s) {
    error = MissingSqlObject(kSource);
    return false;
  }
  if (!StatementFailed(*s)) return true;
  error = StatementError(*s, kSource);
  s->ReleaseResults();
  return false;
}
}  // namespace

bool OldKeyHolder(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table, const std::string& sid, const std::string& old_key,
                  const std::string& key_query, std::string& holder, fusion::CallError& error) {
  holder.clear();
  if (!ConnectLibrary(p, source_library)) {
    error = {1, kSource, "Unable to connect to library " + source_library};
    return false;
  }
  // Rows of the source that hold the old key, this one aside.
  auto ran = [&](const std::string& sql) { return RanInSource(p, sql, error); };
  if (!ran(key_query)) return false;
  std::vector<std::string> ids;
  for (const auto& row : ReadRows(p, 1)) {
    const std::string id = FormatWhole(Val(row[0]));
    if (id != sid) ids.push_back(id);
  }
  Release(p);
  for (const auto& id : ids) {
    if (!ran("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME IN ('" + Quoted(table) +
             "', '[OWNER]." + Quoted(table) + "') AND TARGET_LIBRARY = '" + Quoted(target_library) +
             "' AND SID = " + id)) {
      return false;
    }
    const bool waiting = ValInt(FirstValue(p)) != 0;
    Release(p);
    // A row whose change was given up at the retry limit has no copy under the key it holds.
    const std::string row = RowCopyState::DroppedKey(target_library, table, id);
    const bool dropped = p.rowcopy.DroppedRows.count(row) != 0;
    // Queued again after this run wrote its copy under the key (a follow-up failed): the copy
    // is its own all the same.
    const auto written = p.rowcopy.WrittenKeys.find(row);
    const bool own_copy =
        written != p.rowcopy.WrittenKeys.end() && written->second == UCase(Trim(old_key));
    if (own_copy || (!waiting && !dropped)) {
      holder = id;
      break;
    }
  }
  return true;
}

std::string GivingUpKey(const std::string& table, const std::string& target_library,
                        const std::string& key, const std::string& prefix) {
  return prefix + "TABLE_NAME IN ('" + Quoted(table) + "', '[OWNER]." + Quoted(table) + "') AND " +
         prefix + "TARGET_LIBRARY = '" + ProtectValue(Quoted(target_library)) +
         "' AND UPPER(LTRIM(RTRIM(" + prefix + "OLD_CANDIDATE_KEY))) = '" +
         ProtectValue(Quoted(UCase(Trim(key)))) + "'";
}

bool EarlierRenameAway(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& table,
                       const std::string& sid, const std::string& old_key, std::string& holder,
                       fusion::CallError& error) {
  holder.clear();
  if (Trim(old_key).empty()) return true;
  if (!ConnectLibrary(p, source_library)) {
    error = {1, kSource, "Unable to connect to library " + source_library};
    return false;
  }
  const auto giving_up = [&](const std::string& alias) {
    return GivingUpKey(table, target_library, old_key, alias + ".");
  };
  // Another row's change that none of this row's changes was queued before; a time that is
  // not known decides nothing.
  const std::string sql =
      "SELECT O.SID FROM [OWNER].NEEDS_UPDATING O WHERE " + giving_up("O") + " AND O.SID <> " +
      sid + " AND NOT EXISTS (SELECT M.SID FROM [OWNER].NEEDS_UPDATING M WHERE " + giving_up("M") +
      " AND M.SID = " + sid +
      " AND (M.LAST_UPDATE < O.LAST_UPDATE OR ((M.LAST_UPDATE = O.LAST_UPDATE OR M.LAST_UPDATE "
      "IS NULL OR O.LAST_UPDATE IS NULL) AND M.SID < O.SID))) ORDER BY O.SID";
  if (!RanInSource(p, sql, error)) return false;
  for (const auto& id : ReadColumn(p)) {
    if (!Trim(id).empty()) {
      holder = FormatWhole(Val(id));
      break;
    }
  }
  Release(p);
  return true;
}

}  // namespace kest
