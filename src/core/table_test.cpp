/*
 * Asks the current library's own catalogue whether a table exists, and doubles the apostrophes in
 * values bound for SQL literals. TableQuery picks the statement by engine; TableExists runs it
 * through RunSQL and reads the count from p.core.pSQL. The verbose setting is shared program
 * state, so it is put back before returning.
 */
#include "core/table_test.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"

namespace kest {

namespace {

std::string TableQuery(std::int32_t engine, const std::string& table_name) {
  if (IsOracle(engine)) {
    return "SELECT COUNT(*) FROM ALL_TABLES WHERE TABLE_NAME = '" + table_name + "'";
  }
  // Ends in a space so that the last return can append its sysstat condition to it.
  const std::string sybase =
      "select count(*) from sysobjects where id = object_id('[OWNER]." + table_name + "') ";
  if (IsSybase(engine)) return sybase;
  if (engine == 0) {
    return "SELECT COUNT(*) FROM [OWNER].DOCSTABLE WHERE UPPER(TABLE_NAME) = '" +
           UCase(table_name) + "'";
  }
  return sybase + "and sysstat & 0xf = 3 ";
}

}  // namespace

bool TableExists(Program& p, const std::string& table_name) {
  // The catalogue query is kept out of the log: only its errors and warnings get there.
  auto& verbose = p.KestSync.CheckLogMethod;
  const int kept = verbose.Value();
  verbose.SetValue(0);
  bool exists = false;
  RunSQL(p, TableQuery(p.core.DatabaseEngine, table_name));
  if (auto& sql = p.core.pSQL) {
    exists = Val(sql->ColumnValue(1)) > 0;
    sql->ReleaseResults();
  } else if (!p.core.Ended) {
    // Without a SQL object the answer stays false, and the error is reported only while the
    // program has not ended.
    ReportError(p, 91, kProgramName, "Object variable or With block variable not set");
  }
  verbose.SetValue(kept);
  return exists;
}

std::string ResolveQuotes(Program& p, const std::string& value) {
  const std::string v = Trim(value);
  if (v.find('\'') == std::string::npos) return v;
  WriteLog(p, "String \"" + v + "\" has a hyphen (') that needs to be resolved");
  WriteLog(p, LogSeparator);
  std::string result;
  int count = 0;
  // For example, it's becomes it''s with a count of 1.
  for (char c : v) {
    result += c;
    if (c == '\'') {
      result += c;
      ++count;
    }
  }
  WriteLog(p, "New value is \"" + result + "\" (" + FormatWhole(count) + " hyphen(s) resolved)");
  WriteLog(p, LogSeparator);
  return result;
}

}  // namespace kest
