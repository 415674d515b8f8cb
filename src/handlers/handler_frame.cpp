#include "handlers/handler_frame.h"

#include <cctype>
#include <map>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/sql_outcome.h"

namespace kest::handlers {

bool AnyEmpty(std::initializer_list<std::string_view> arguments) {
  for (auto a : arguments) {
    if (a.empty()) return true;
  }
  return false;
}

std::string WholeKey(std::string_view text) {
  return FormatWhole(Val(text));
}

bool IsPlainName(std::string_view name) {
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  return !name.empty();
}

HandlerCall::HandlerCall(Program& p, std::string name, KeptCaption caption)
    : p_(p), name_(std::move(name)), caption_kind_(caption) {
  entry_library_ = CurrentLibraryName(p_);
  switch (caption_kind_) {
    case KeptCaption::kMainWindow:
      entry_caption_ = p_.KestSync.LabelStatus.Caption();
      break;
    case KeptCaption::kStatusForm:
      if (auto* label = StatusFormLabel(p_)) entry_caption_ = label->Caption();
      break;
    case KeptCaption::kNone:
      break;
  }
}

void HandlerCall::Log(const std::string& text) {
  WriteLog(p_, text);
}

void HandlerCall::Separator() {
  WriteLog(p_, LogSeparator);
}

void HandlerCall::LogWithSeparator(const std::string& text) {
  WriteLogWithSeparator(p_, text);
}

void HandlerCall::Status(const std::string& text) {
  SetStatus(p_, text);
}

void HandlerCall::StatusWithSeparator(const std::string& text) {
  SetStatus(p_, text);
  Separator();
}

bool HandlerCall::Connect(const std::string& library, std::string_view message) {
  if (ConnectLibrary(p_, library)) return true;
  if (!message.empty()) Log(std::string(message) + library);
  return false;
}

std::string HandlerCall::CurrentLibrary() {
  return CurrentLibraryName(p_);
}

// Every statement is sent with its copied values protected: Literal() put them in that form,
// and a statement without such values passes unchanged.
bool HandlerCall::Ran(const std::string& sql) {
  // A result left over must not be read as this statement's when RunSQL sends nothing.
  if (auto* s = Sql(p_)) s->ReleaseResults();
  RunSQL(p_, sql, CopiedValues::kProtected);
  auto* s = Sql(p_);
  fusion::CallError error;
  if (s == nullptr || p_.core.Ended) {
    error = MissingSqlObject(name_);
  } else if (StatementFailed(*s)) {
    error = StatementError(*s, name_);
  } else {
    return true;
  }
  if (!error_.Failed()) error_ = error;
  if (s != nullptr) s->ReleaseResults();
  return false;
}

bool HandlerCall::Query(const std::string& sql, int columns, Rows& rows) {
  rows.clear();
  if (!Ran(sql)) return false;
  auto& s = *Sql(p_);
  if (s.RowCount() > 0) {
    s.SetRow(1);
    do {
      auto& row = rows.emplace_back();
      for (int c = 1; c <= columns; ++c) row.push_back(s.ColumnValue(c));
    } while (s.NextRow() != 0);
  }
  s.ReleaseResults();
  return true;
}

bool HandlerCall::List(const std::string& sql, std::vector<std::string>& values) {
  values.clear();
  Rows rows;
  if (!Query(sql, 1, rows)) return false;
  for (auto& row : rows) values.push_back(std::move(row[0]));
  return true;
}

bool HandlerCall::Row(const std::string& sql, int columns, std::vector<std::string>& values) {
  Rows rows;
  const bool ran = Query(sql, columns, rows);
  values = rows.empty() ? std::vector<std::string>(static_cast<std::size_t>(columns))
                        : std::move(rows.front());
  return ran;
}

bool HandlerCall::Value(const std::string& sql, std::string& value) {
  std::vector<std::string> row;
  const bool ran = Row(sql, 1, row);
  value = row.front();
  return ran;
}

bool HandlerCall::NamedRow(const std::string& sql, NamedValues& columns) {
  columns.clear();
  if (!Ran(sql)) return false;
  auto& s = *Sql(p_);
  if (s.RowCount() > 0) {
    s.SetRow(1);
    for (std::int32_t c = 1; c <= s.ColumnCount(); ++c) {
      columns.emplace_back(s.ColumnName(c), s.ColumnValue(c));
    }
  }
  s.ReleaseResults();
  return true;
}

bool HandlerCall::KeyByName(const std::string& table, const std::string& column,
                            const std::string& name, std::string& id) {
  std::string value;
  const bool ran = Value(
      "SELECT SYSTEM_ID FROM [OWNER]." + table + " WHERE " + column + " = '" + Literal(name) + "'",
      value);
  id = Trim(value).empty() ? "" : WholeKey(value);
  return ran;
}

bool HandlerCall::Resolve(const std::string& row, const std::vector<Reference>& references,
                          std::vector<std::string>& ids) {
  ids.clear();
  // A name met twice is looked up once.
  std::map<std::string, std::string> found;
  for (const auto& r : references) {
    const std::string seen = r.table + "\t" + r.column + "\t" + r.name;
    auto it = found.find(seen);
    if (it == found.end()) {
      if (WaitsForRename(p_, row, r.table, r.column, r.name)) return false;
      std::string id;
      if (!KeyByName(r.table, r.column, r.name, id)) return false;
      if (id.empty()) {
        Missing(row, r);
        return false;
      }
      it = found.emplace(seen, id).first;
    }
    ids.push_back(it->second);
  }
  return true;
}

void HandlerCall::Missing(const std::string& row, const Reference& reference) {
  ReportMissingReference(p_, row, ReferencedRow(reference.table, reference.column, reference.name));
}

bool HandlerCall::Number(const std::string& row, const std::string& column,
                         const std::string& value, std::string& number) {
  const std::string text = Trim(value);
  if (text.empty() || IsPlainNumber(text)) {
    number = WholeKey(text);
    return true;
  }
  LogWithSeparator("Error: " + row + " holds '" + value + "' in its number column " + column +
                   ", which is not a number - the row is not copied");
  return false;
}

bool HandlerCall::Execute(const std::string& sql, std::int32_t* rows_affected) {
  if (rows_affected) *rows_affected = 0;
  if (!Ran(sql)) return false;
  auto& s = *Sql(p_);
  if (rows_affected) *rows_affected = s.RowsAffected();
  s.ReleaseResults();
  return true;
}

std::string HandlerCall::Literal(const std::string& value) {
  return ProtectValue(ResolveQuotes(p_, value));
}

std::int32_t HandlerCall::NewSystemId(const std::string& library, const NewKeyTexts& texts) {
  if (!texts.row_kind.empty()) {
    LogWithSeparator("Obtaining a System_ID for inserting a new " + texts.row_kind +
                     " row into library " + library);
  }
  auto* s = Sql(p_);
  if (s == nullptr) {
    if (!error_.Failed()) error_ = MissingSqlObject(name_);
    return 0;
  }
  const std::int32_t key = NextSystemKey(p_);
  if (key > 0) return key;
  const std::string first =
      texts.failure.empty()
          ? "Error: Unable to retrieve System_ID for inserting new row into library " + library +
                "."
          : texts.failure;
  LogWithSeparator(first + "\r\n(Note: This is a known OpenText issue described in SD017875)");
  return 0;
}

void HandlerCall::ReportFailure() {
  ReportError(p_, error_.number, error_.source, error_.description);
}

void HandlerCall::End(const EndStep& how) {
  if (how.separator_first) Separator();
  if (!entry_library_.empty() && !ConnectLibrary(p_, entry_library_) &&
      !how.reconnect_message.empty()) {
    const std::string message = std::string(how.reconnect_message) + entry_library_;
    Log(message);
    if (how.separator_after_message) Separator();
    if (how.message_box) ShowRunPathMessage(p_, message, mb::kExclamation);
  }
  if (caption_kind_ != KeptCaption::kNone) p_.KestSync.LabelStatus.SetCaption(entry_caption_);
  if (how.pump_events && p_.ports.ui) p_.ports.ui->PumpEvents();
}

}  // namespace kest::handlers
