#include "core/run_sql.h"

#include <optional>
#include <utility>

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
void RecordRefusingLibrary(Program& p, const std::string& library) {
  p.core.RefusingLibrary = library;
  p.core.RefusalDescription = ErrorDetail(p.core.pSQL->ErrorDescription());
}

// The library a statement runs on; nothing when it cannot run (what is missing has been told).
std::optional<std::string> LibraryToRunOn(Program& p, const std::string& sql, CopiedValues values) {
  auto& core = p.core;
  if (!core.pSQL) {
    LostConnection(p, "Error: psql Object connection has been lost!");
    return std::nullopt;
  }
  if (!core.Lib) {
    TrappedError(p, {91, kProgramName, "Object variable or With block variable not set"},
                 values == CopiedValues::kProtected ? Unprotect(sql) : sql, 0);
    return std::nullopt;
  }
  std::string library = core.Lib->Name();
  if (library.empty()) {
    LostConnection(p, "Error: Library Name appears to have been lost");
    return std::nullopt;
  }
  return library;
}

// The rewriting for the current library's context: the one used last while that context is
// the same (nearly every statement), else one made for it. Every value of the context takes part
// in the comparison, so a statement is never rewritten for another library's context; they are
// read where they stand, not copied, for the comparison.
const SqlDialect& CurrentDialect(Program& p) {
  auto& core = p.core;
  const SqlDialectContext::Values now{
      core.DatabaseEngine,  core.LibraryOwner,
      core.DatabaseVersion, core.CompatibilityLevel,
      core.DmVersion,       p.KestSync.CheckUseAlternateDateFormat.Value() == 1};
  if (core.dialect_ && core.dialect_->Context().View() == now) return *core.dialect_;
  return core.dialect_.emplace(SqlDialectContext::Of(now));
}

// The statement in the current library's dialect, with its owner.
std::string DialectStatement(Program& p, const std::string& sql, CopiedValues values) {
  // Copied values pass the rewriting protected: a name holding "[OWNER]" stays as it is.
  std::string statement = RewriteSql(sql, CurrentDialect(p));
  if (values == CopiedValues::kProtected) UnprotectInPlace(statement);
  return statement;
}

// Whether a statement begins with INSERT, UPDATE or DELETE, in any case (six letters, no blank
// required). Its first letter tells which one to compare.
bool Writes(std::string_view statement) {
  if (statement.empty()) return false;
  switch (statement[0]) {
    case 'I':
    case 'i':
      return StartsWithNoCase(statement, "INSERT");
    case 'U':
    case 'u':
      return StartsWithNoCase(statement, "UPDATE");
    case 'D':
    case 'd':
      return StartsWithNoCase(statement, "DELETE");
    default:
      return false;
  }
}

// One statement run on the SQL object, and its outcome told in the log.
class StatementRun {
 public:
  StatementRun(Program& p, std::string library, std::string statement)
      : p_(p),
        sql_(*p.core.pSQL),
        library_(std::move(library)),
        statement_(std::move(statement)),
        writes_(Writes(statement_)) {}

  std::int32_t Run() {
    // A statement is run far more often than its lines are logged: they are built only when
    // WriteLog is to write them.
    if (LogWrites(p_, "Executing ")) {
      WriteLog(p_, "Executing " + p_.core.DatabaseEngineName + " SQL Instruction on " + library_);
    }
    WriteLog(p_, statement_);
    const std::int32_t status = sql_.Execute(statement_);
    if (status == 0) {
      // A failed move to the first row has been reported in full.
      if (!TellSuccess()) return result_;
      ReadResult();
    } else {
      TellFailure(status);
    }
    WriteLog(p_, LogSeparator);
    return result_;
  }

 private:
  // What the statement did: rows changed, rows returned, or nothing. False when the move to the
  // first returned row failed.
  bool TellSuccess() {
    const bool logged = LogWrites(p_, "SQL Instruction ");
    const std::int32_t affected = sql_.RowsAffected();
    const std::int32_t rows = sql_.RowCount();
    if (affected != 0) {
      result_ = affected;
      if (logged) {
        WriteLog(p_, "SQL Instruction Executed Successfully on library " + library_ + " with " +
                         FormatWhole(affected < 0 ? -static_cast<double>(affected) : affected) +
                         " row(s) processed.");
      }
    } else if (rows != 0) {
      result_ = rows;
      sql_.SetRow(1);
      if (const auto error = sql_.LastError(); error.Failed()) {
        result_ = TrappedError(p_, error, statement_, result_);
        return false;
      }
      if (logged) {
        WriteLog(p_, "SQL Instruction Executed Successfully on library " + library_ + " with " +
                         FormatWhole(rows) + " row(s) returned.");
      }
    } else if (writes_ && statement_[6] == ' ') {  // here the blank is required
      result_ = -1;
      if (logged) {
        WriteLog(p_,
                 "SQL Instruction Executed with nothing added or changed in library " + library_);
      }
    } else if (logged) {
      WriteLog(p_, "SQL Instruction Executed Successfully on library " + library_);
    }
    return true;
  }

  // A count, or a single value, is the result.
  void ReadResult() {
    const bool logged = LogWrites(p_, "Results: ");
    if (StartsWithNoCase(statement_, "SELECT COUNT(*)")) {
      result_ = ValInt(sql_.ColumnValue(1));
      if (logged) WriteLog(p_, "Results: " + FormatWhole(result_));
    } else if (sql_.ColumnCount() == 1 && sql_.RowCount() == 1) {
      const std::string value = sql_.ColumnValue(1);
      result_ = ValInt(value);
      if (logged) WriteLog(p_, "Results: " + value);
    }
  }

  void TellFailure(std::int32_t status) {
    const std::int32_t code = sql_.SqlErrorCode();
    if (NoSqlError(code)) {
      if (writes_ && sql_.RowsAffected() == 0) {
        WriteLog(p_, "SQL Instruction Executed on library " + library_ +
                         " with nothing added or changed and API code " + FormatWhole(status) +
                         " returned");
      } else {
        WriteLog(p_, "SQL Instruction Executed Successfully on library " + library_ + ".");
      }
    } else if (code == kServerInterfaceMissing || status == kServerInterfaceMissing) {
      ServerInterfaceMessage(p_, library_);
    } else {
      // An error text, so that it reaches the log without Verbose Logging; the statement
      // follows it, as without Verbose Logging it was not logged before it ran.
      const std::string detail = ErrorDetail(sql_.ErrorDescription());
      WriteLog(p_, "Error: SQL Error #" + FormatWhole(code) +
                       (detail.empty() ? "" : " (" + detail + ")") + " encountered in library " +
                       library_ + "\r\n" + statement_);
      if (sql_.LibraryFailed()) RecordRefusingLibrary(p_, library_);
    }
  }

  Program& p_;
  fusion::PCDSQL& sql_;
  const std::string library_;
  const std::string statement_;
  const bool writes_;
  std::int32_t result_ = 0;
};

}  // namespace

std::int32_t RunSQL(Program& p, const std::string& sql, CopiedValues values) {
  if (sql.empty()) return 0;
  if (!CheckFusion(p, "RunSQL")) return 0;
  const auto library = LibraryToRunOn(p, sql, values);
  if (!library) return 0;
  p.core.pSQL->ReleaseResults();
  return StatementRun(p, std::move(*library), DialectStatement(p, sql, values)).Run();
}

std::int32_t NextSystemKey(Program& p) {
  auto& core = p.core;
  if (!core.pSQL) return 0;
  const std::int32_t key = core.pSQL->GetNextKey("SYSTEMKEY");
  if (key <= 0 && core.pSQL->LibraryFailed() && core.Lib)
    RecordRefusingLibrary(p, core.Lib->Name());
  return key;
}

}  // namespace kest
