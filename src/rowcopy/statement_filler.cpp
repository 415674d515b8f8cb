#include "rowcopy/statement_filler.h"

#include "base/text.h"
#include "core/log.h"
#include "core/run_sql.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {
constexpr const char* kOracleEmptyDate = "1753-01-01 12:00:00";
constexpr const char* kSqlProblem =
    "Error: SQL problem attempting to retrieve the above column value - cannot continue";
constexpr const char* kMoreThanOne =
    "Error: more than one value returned attempting to retrieve the above column value - cannot "
    "continue";
}  // namespace

void FillKeyQuery(std::string& query, const SourceRow& row, const KeyOverride& key,
                  EmptyValue empty, const LogSink& log) {
  for (const auto& entry : row) {
    if (entry.name.empty()) continue;
    const bool is_key = !key.column.empty() && entry.name == key.column;
    const std::string& value = is_key ? key.value : entry.value;
    if (FillPlaceholder(query, entry.name, value, empty) == PlaceholderKind::kNone) continue;
    if (is_key) {
      log("Setting " + entry.name + " to " + key.log_value);
    } else {
      const bool null = value.empty() && empty != EmptyValue::kEmptyText;
      log("Setting " + entry.name + " to " + (null ? std::string(kNullText) : value));
    }
  }
}

void FillStatement(std::string& statement, SourceRow& row, bool oracle, const LogSink& log) {
  for (auto& entry : row) {
    if (entry.name.empty()) continue;
    if (oracle && entry.value.empty() && Contains(statement, "TO_DATE('#" + entry.name + "#'")) {
      entry.value = kOracleEmptyDate;
    }
    if (FillPlaceholder(statement, entry.name, entry.value, EmptyValue::kNull) ==
        PlaceholderKind::kNone) {
      continue;
    }
    log("Setting " + entry.name + " to " +
        (entry.value.empty() ? std::string(kNullText) : entry.value));
  }
  log(LogSeparator);
}

bool ResolveReferenceLookups(Program& p, std::string& statement) {
  auto fail = [&](const char* text) {
    WriteLog(p, text);
    WriteLog(p, LogSeparator);
    return false;
  };
  while (auto lookup = LastReferenceLookup(statement)) {
    // Without its closing mark the look-up could not be replaced and would be run forever.
    if (!lookup->closed) return fail(kSqlProblem);
    std::string result(kNullText);
    if (!EndsWith(lookup->sub_select, " = ''")) {
      RunSQL(p, lookup->sub_select, CopiedValues::kProtected);
      auto* sql = CurrentSql(p);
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
      if (!value.empty()) result = FormatWhole(Val(value));
      sql->ReleaseResults();
    }
    WriteLog(p, "Results: " + result);
    WriteLog(p, LogSeparator);
    statement.replace(lookup->begin, lookup->Length(), result);
  }
  return true;
}

}  // namespace kest
