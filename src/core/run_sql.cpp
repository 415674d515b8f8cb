#include "core/run_sql.h"

#include "base/text.h"
#include "core/copied_values.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/sql_results.h"
#include "core/sql_rewriter.h"

namespace kest {

namespace {

// The SQL object's code when the DM server interface cannot be loaded.
constexpr std::int32_t kServerInterfaceMissing = static_cast<std::int32_t>(0x80010105u);

void LostConnection(Program& p, const std::string& text) {
  WriteLog(p, LogSeparator);
  WriteLog(p, text);
  WriteLog(p, LogSeparator);
  ShowRunPathMessage(p, text, mb::kExclamation);
}

// Trims leading bracketed source tags ("[Microsoft][ODBC Driver] ...") off a description; a
// "]" that follows an apostrophe belongs to the message.
std::string ErrorDetail(const std::string& description) {
  std::string d = Trim(description);
  for (auto close = d.find(']'); close != std::string::npos; close = d.find(']')) {
    const auto quote = d.find('\'');
    if (quote != std::string::npos && quote < close) break;
    d = Trim(d.substr(close + 1));
  }
  return d;
}

void ServerInterfaceMessage(Program& p, const std::string& library) {
  const std::string m =
      "Error: Cannot load the DOCSFusion Server Interface on library " + library +
      ". The DOCSFusion server may not be started.\r\n"
      "This is a known OpenText issue described in SD012671. Use the REGSVR32.EXE utility and "
      "register the PCDSERVERIFPS.DLL file in the following location:\r\n"
      "C:\\PROGRAM FILES\\HUMMINGBIRD\\DOCSFUSION\\PCDSERVERIFPS.DLL";
  WriteLog(p, m);
  auto& settings = *p.ports.settings;
  if (Val(settings.GetSetting(kProductName, "Warning", "RegisterAPI", "0")) != 0) return;
  WriteLog(p, m);
  WriteLog(p, LogSeparator);
  ShowRunPathMessage(p, m, mb::kExclamation);
  settings.SaveSetting(kProductName, "Warning", "RegisterAPI", "-1");
}

// What a failed call of the SQL object leaves: the report and the statement, no box.
std::int32_t TrappedError(Program& p, const fusion::CallError& error, const std::string& sql,
                          std::int32_t result) {
  WriteLog(p, LogSeparator);
  WriteLog(p, "RunSQL:");
  ReportError(p, error.number, error.source, error.description);
  WriteLog(p, LogSeparator);
  WriteLog(p, "Error: Unable to execute SQL Instruction \r\n" + sql);
  WriteLog(p, LogSeparator);
  return result;
}

// The library refused the work itself (PCDSQL::LibraryFailed): whoever watches for that reads it.
void NoteRefusal(Program& p, const std::string& library) {
  p.core.RefusingLibrary = library;
  p.core.RefusalDescription = ErrorDetail(p.core.pSQL->ErrorDescription());
}

}  // namespace

std::int32_t RunSQL(Program& p, const std::string& sql, CopiedValues values) {
  if (sql.empty()) return 0;
  if (!CheckFusion(p, "RunSQL")) return 0;
  auto& core = p.core;
  if (!core.pSQL) {
    LostConnection(p, "Error: psql Object connection has been lost!");
    return 0;
  }
  if (!core.Lib) {
    return TrappedError(p, {91, kProgramName, "Object variable or With block variable not set"},
                        values == CopiedValues::kProtected ? Unprotect(sql) : sql, 0);
  }
  const std::string library = core.Lib->Name();
  if (library.empty()) {
    LostConnection(p, "Error: Library Name appears to have been lost");
    return 0;
  }
  auto& sql_object = *core.pSQL;
  sql_object.ReleaseResults();

  SqlDialectContext ctx;
  ctx.engine = core.DatabaseEngine;
  ctx.owner = core.LibraryOwner;
  ctx.database_version = core.DatabaseVersion;
  ctx.compatibility_level = core.CompatibilityLevel;
  ctx.dm_version = core.DmVersion;
  ctx.alternate_date_format = p.KestSync.CheckUseAlternateDateFormat.Value() == 1;
  // Copied values pass the rewriting protected: a name holding "[OWNER]" stays as it is.
  std::string statement = RewriteSql(sql, ctx);
  if (values == CopiedValues::kProtected) statement = Unprotect(statement);
  // INSERT, UPDATE or DELETE, in any case (six letters, no blank required).
  const bool writes = StartsWithNoCase(statement, "INSERT") ||
                      StartsWithNoCase(statement, "UPDATE") ||
                      StartsWithNoCase(statement, "DELETE");

  // A statement is run far more often than its lines are logged: they are built only when
  // WriteLog is to write them.
  if (LogWrites(p, "Executing ")) {
    WriteLog(p, "Executing " + core.DatabaseEngineName + " SQL Instruction on " + library);
  }
  WriteLog(p, statement);
  const std::int32_t status = sql_object.Execute(statement);
  const bool outcome_logged = LogWrites(p, "SQL Instruction ");

  std::int32_t result = 0;
  if (status == 0) {
    const std::int32_t affected = sql_object.RowsAffected();
    const std::int32_t rows = sql_object.RowCount();
    if (affected != 0) {
      result = affected;
      if (outcome_logged) {
        WriteLog(p, "SQL Instruction Executed Successfully on library " + library + " with " +
                        FormatWhole(affected < 0 ? -static_cast<double>(affected) : affected) +
                        " row(s) processed.");
      }
    } else if (rows != 0) {
      result = rows;
      sql_object.SetRow(1);
      if (const auto error = sql_object.LastError(); error.Failed()) {
        return TrappedError(p, error, statement, result);
      }
      if (outcome_logged) {
        WriteLog(p, "SQL Instruction Executed Successfully on library " + library + " with " +
                        FormatWhole(rows) + " row(s) returned.");
      }
    } else if (writes && statement[6] == ' ') {  // here the blank is required
      result = -1;
      if (outcome_logged) {
        WriteLog(p, "SQL Instruction Executed with nothing added or changed in library " + library);
      }
    } else if (outcome_logged) {
      WriteLog(p, "SQL Instruction Executed Successfully on library " + library);
    }
    const bool results_logged = LogWrites(p, "Results: ");
    if (StartsWithNoCase(statement, "SELECT COUNT(*)")) {
      result = ValInt(sql_object.ColumnValue(1));
      if (results_logged) WriteLog(p, "Results: " + FormatWhole(result));
    } else if (sql_object.ColumnCount() == 1 && sql_object.RowCount() == 1) {
      const std::string value = sql_object.ColumnValue(1);
      result = ValInt(value);
      if (results_logged) WriteLog(p, "Results: " + value);
    }
  } else {
    const std::int32_t code = sql_object.SqlErrorCode();
    if (NoSqlError(code)) {
      if (writes && sql_object.RowsAffected() == 0) {
        WriteLog(p, "SQL Instruction Executed on library " + library +
                        " with nothing added or changed and API code " + FormatWhole(status) +
                        " returned");
      } else {
        WriteLog(p, "SQL Instruction Executed Successfully on library " + library + ".");
      }
    } else if (code == kServerInterfaceMissing || status == kServerInterfaceMissing) {
      ServerInterfaceMessage(p, library);
    } else {
      // An error text, so that it reaches the log without Verbose Logging; the statement
      // follows it, as without Verbose Logging it was not logged before it ran.
      const std::string detail = ErrorDetail(sql_object.ErrorDescription());
      WriteLog(p, "Error: SQL Error #" + FormatWhole(code) +
                      (detail.empty() ? "" : " (" + detail + ")") + " encountered in library " +
                      library + "\r\n" + statement);
      if (sql_object.LibraryFailed()) NoteRefusal(p, library);
    }
  }
  WriteLog(p, LogSeparator);
  return result;
}

std::int32_t NextSystemKey(Program& p) {
  auto& core = p.core;
  if (!core.pSQL) return 0;
  const std::int32_t key = core.pSQL->GetNextKey("SYSTEMKEY");
  if (key <= 0 && core.pSQL->LibraryFailed() && core.Lib) NoteRefusal(p, core.Lib->Name());
  return key;
}

}  // namespace kest
