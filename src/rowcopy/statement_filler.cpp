#include "rowcopy/statement_filler.h"

#include <cctype>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {
constexpr const char* kOracleEmptyDate = "1753-01-01 12:00:00";
constexpr const char* kSqlProblem =
    "Error: SQL problem attempting to retrieve the above column value - cannot continue";
constexpr const char* kMoreThanOne =
    "Error: more than one value returned attempting to retrieve the above column value - cannot "
    "continue";

// Whether a look-up compares with a key the source row holds: a quoted value. An empty key was
// placed as NULL and an inner look-up's result as a number, neither quoted.
bool HoldsKey(const std::string& sub_select) {
  return sub_select.find('\'') != std::string::npos;
}

// The row a look-up asks for, as the log names it: "the GROUPS row with GROUP_ID = 'X'".
std::string Referenced(const std::string& sub_select) {
  const std::string text = Unprotect(sub_select);
  const auto from = text.find(" FROM ");
  const auto where = text.find(" WHERE ");
  if (from == std::string::npos || where == std::string::npos || where < from) {
    return "the row of (" + text + ")";
  }
  std::string table = Trim(text.substr(from + 6, where - from - 6));
  if (StartsWith(table, "[OWNER].")) table = table.substr(8);
  return "the " + table + " row with " + Trim(text.substr(where + 7));
}

// The table, column and key of a look-up by one key ("SELECT SYSTEM_ID FROM [OWNER].GROUPS
// WHERE GROUP_ID = 'X'"); false for any other look-up.
bool LookupKey(const std::string& sub_select, std::string& table, std::string& column,
               std::string& key) {
  const std::string text = Unprotect(sub_select);
  const auto from = text.find(" FROM ");
  const auto where = text.find(" WHERE ");
  if (from == std::string::npos || where == std::string::npos || where < from) return false;
  table = Trim(text.substr(from + 6, where - from - 6));
  if (StartsWith(table, "[OWNER].")) table = table.substr(8);
  const std::string condition = Trim(text.substr(where + 7));
  const auto equals = condition.find(" = '");
  if (equals == std::string::npos || condition.back() != '\'') return false;
  column = Trim(condition.substr(0, equals));
  const std::string literal = condition.substr(equals + 4, condition.size() - equals - 5);
  // One value: a quote left alone inside would end it.
  if (ReplaceAll(literal, "''", "").find('\'') != std::string::npos) return false;
  key = ReplaceAll(literal, "''", "'");
  return true;
}

}  // namespace

bool FillKeyQuery(std::string& query, const SourceRow& row, const std::vector<KeyOverride>& keys,
                  EmptyValue empty, const LogSink& log, std::string& refused) {
  for (const auto& entry : row) {
    if (entry.name.empty()) continue;
    const KeyOverride* key = nullptr;
    for (const auto& k : keys) {
      if (key == nullptr && !k.column.empty() && entry.name == k.column) key = &k;
    }
    const bool is_key = key != nullptr;
    const std::string& value = is_key ? key->value : entry.value;
    const PlaceholderKind kind = FillPlaceholder(query, entry.name, value, empty);
    if (kind == PlaceholderKind::kRefused) {
      refused = entry.name;
      return false;
    }
    if (kind == PlaceholderKind::kNone || !log) continue;
    if (is_key) {
      log("Setting " + entry.name + " to " + key->log_value);
    } else {
      const bool null = value.empty() && empty != EmptyValue::kEmptyText;
      log("Setting " + entry.name + " to " + (null ? std::string(kNullText) : value));
    }
  }
  return true;
}

bool FillStatement(std::string& statement, SourceRow& row, bool oracle, const LogSink& log,
                   std::string& refused) {
  for (auto& entry : row) {
    if (entry.name.empty()) continue;
    if (oracle && entry.value.empty() && Contains(statement, "TO_DATE('#" + entry.name + "#'")) {
      entry.value = kOracleEmptyDate;
    }
    const PlaceholderKind kind =
        FillPlaceholder(statement, entry.name, entry.value, EmptyValue::kNull);
    if (kind == PlaceholderKind::kRefused) {
      refused = entry.name;
      return false;
    }
    if (kind == PlaceholderKind::kNone || !log) continue;
    log("Setting " + entry.name + " to " +
        (entry.value.empty() ? std::string(kNullText) : entry.value));
  }
  if (log) log(LogSeparator);
  return true;
}

namespace {

// Whether the row of `table` whose `column` is `key` in `source_library` is queued for the
// current library (the target, current again afterwards). False when it could not be asked.
bool QueuedInSource(Program& p, const std::string& source_library, const std::string& table,
                    const std::string& column, const std::string& key, bool& queued) {
  queued = false;
  auto plain = [](const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
  };
  if (!plain(table) || !plain(column)) return true;
  const std::string target = CurrentLibraryName(p);
  if (!ConnectLibrary(p, source_library)) {
    ConnectLibrary(p, target);
    return false;
  }
  RunSQL(p,
         "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME IN ('" + table +
             "', '[OWNER]." + table + "') AND TARGET_LIBRARY = '" + ProtectValue(Quoted(target)) +
             "' AND SID IN (SELECT SYSTEM_ID FROM [OWNER]." + table + " WHERE " + column + " = '" +
             ProtectValue(Quoted(key)) + "')",
         CopiedValues::kProtected);
  const bool asked = !LastStatementFailed(p);
  queued = asked && ValInt(FirstValue(p)) > 0;
  Release(p);
  return ConnectLibrary(p, target) && asked;
}

}  // namespace

bool ResolveReferenceLookups(Program& p, std::string& statement, const std::string& row,
                             const std::string& source_library) {
  auto fail = [&](const char* text) {
    WriteLog(p, text);
    WriteLog(p, LogSeparator);
    return false;
  };
  while (auto lookup = LastReferenceLookup(statement)) {
    // Without its closing mark the look-up could not be replaced and would be run forever.
    if (!lookup->closed) return fail(kSqlProblem);
    std::string result(kNullText);
    std::string table, column, key;
    if (LookupKey(lookup->sub_select, table, column, key) &&
        WaitsForRename(p, row, table, column, key)) {
      return false;
    }
    if (!EndsWith(lookup->sub_select, " = ''")) {
      RunSQL(p, lookup->sub_select, CopiedValues::kProtected);
      auto* sql = Sql(p);
      if (!sql) {
        const auto error = MissingSqlObject("SyncTableRow");
        ReportError(p, error.number, error.source, error.description);
        return false;
      }
      // Codes 3, 12 and 13 and any other failure: a look-up that did not run found nothing.
      if (StatementFailed(*sql)) {
        sql->ReleaseResults();
        return fail(kSqlProblem);
      }
      if (sql->RowCount() > 1) {
        sql->ReleaseResults();
        return fail(kMoreThanOne);
      }
      const std::string value = sql->ColumnValue(1);
      sql->ReleaseResults();
      if (!value.empty()) {
        result = FormatWhole(Val(value));
      } else if (HoldsKey(lookup->sub_select)) {
        // A row queued for the target will arrive: the row waits for it, its retries kept.
        bool queued = false;
        if (!source_library.empty() && LookupKey(lookup->sub_select, table, column, key) &&
            !QueuedInSource(p, source_library, table, column, key, queued)) {
          return false;
        }
        if (queued) {
          ReportQueuedReference(p, row, ReferencedRow(table, column, key));
        } else {
          ReportMissingReference(p, row, Referenced(lookup->sub_select));
        }
        return false;
      }
    }
    WriteLog(p, "Results: " + result);
    WriteLog(p, LogSeparator);
    statement.replace(lookup->begin, lookup->Length(), result);
  }
  return true;
}

}  // namespace kest
