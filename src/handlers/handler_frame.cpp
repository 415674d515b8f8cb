/*
 * Carries out the course that table handlers share: note the current library and caption, move
 * between source and target, send SQL, turn references into the target's keys and put back at the
 * end what was noted. Query(), NamedRow() and Execute() rest on Ran(), which keeps the first
 * failure in error_; Row(), Value() and List() are built on Query(). All of them work on the
 * Program's current library and its SQL object, so a result is copied out and released before the
 * next statement. Resolve() joins these parts: it asks the target for keys, then the source's
 * queue for what the target lacks. No destructor restores anything, so a caller has to reach End()
 * itself.
 */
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
#include "rowcopy/column_catalogue.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/sql_outcome.h"

namespace kest::handlers {

bool AnyEmpty(std::initializer_list<std::string_view> arguments) {
  for (auto a : arguments) {
    // Nothing is trimmed, so an argument made of blanks counts as given.
    if (a.empty()) return true;
  }
  return false;
}

// An empty text comes out as "0", which Number() relies on. Where empty means that no row was
// found, the caller has to test for that first, as KeyByName() and Resolve() do.
std::string WholeKey(std::string_view text) {
  return FormatWhole(Val(text));
}

std::string MatchKey(const std::string& name) {
  return UCase(RTrim(name));
}

// The values {"12 ", "Ab "} give "12", a tab and "AB". Whoever looks up a result of OwnValues()
// must build the key with the same columns in the same order.
std::string RowKey(const std::vector<std::string>& values) {
  std::string key;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string value = Trim(values[i]);
    key += (i == 0 ? "" : "\t") + (IsPlainNumber(value) ? WholeKey(value) : MatchKey(values[i]));
  }
  return key;
}

bool IsPlainName(std::string_view name) {
  // Read as unsigned char because isalnum is undefined for the negative values a plain char can
  // hold.
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_') return false;
  }
  // An empty name has no character for the loop to refuse, so it is refused here.
  return !name.empty();
}

namespace {

// The queue rows of `table` for `target`: TABLE_NAME bare or owner-qualified.
std::string QueueRowsOf(const std::string& table, const std::string& target) {
  // For FORMS the first test reads TABLE_NAME IN ('FORMS', '[OWNER].FORMS'). The table name goes
  // in as it stands and must be a plain name; the library name is quoted and protected, since
  // Ran() sends statements as holding protected values.
  return "TABLE_NAME IN ('" + table + "', '[OWNER]." + table + "') AND TARGET_LIBRARY = '" +
         ProtectValue(Quoted(target)) + "'";
}

}  // namespace

bool CopyHonoursExclusion(const std::string& table, const std::string& column) {
  // The handlers that keep an excluded column's target value, and the columns that make their
  // rows; the other handlers' tables are rebuilt from the source as a whole.
  static const std::map<std::string, std::set<std::string>> kRowColumns = {
      {"APP_FILE_EXTNS", {"APPS_LINK", "EXTENSION"}},
      {"FORM_USER", {"PERSONORGROUP", "APP", "FORM", "SYSTEM_ID"}},
      {"FORMS", {"FORM_NAME", "SYSTEM_ID"}},
  };
  static const std::set<std::string> kWhole = {
      "PEOPLEGROUPS", "NETWORK_ALIASES", "VOZARODE_ZODA",   "POMVANE_EXCLUSION",
      "COMPAT_APPS",  "SEARCH_FORM",     "USER_ENTRY_FORM", "LOOKUP_SECURITY"};
  if (kWhole.count(table) != 0) return false;
  const auto it = kRowColumns.find(table);
  // A table in neither list leaves every excluded column to the target. For FORMS, the column
  // FORM_NAME gives false and a column outside its set gives true. The comparison is exact, hence
  // the need for upper-case arguments.
  return it == kRowColumns.end() || it->second.count(column) == 0;
}

HandlerCall::HandlerCall(Program& p, std::string name, KeptCaption caption)
    : p_(p), name_(std::move(name)), caption_kind_(caption) {
  // Read before the handler can call Connect(), because afterwards the current library would no
  // longer be the one to return to.
  entry_library_ = CurrentLibraryName(p_);
  switch (caption_kind_) {
    case KeptCaption::kMainWindow:
      entry_caption_ = p_.KestSync.LabelStatus.Caption();
      break;
    case KeptCaption::kStatusForm:
      // With no status form label there is nothing to keep, and the kept caption stays empty.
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
  // The name is joined on directly, so the message has to end in a blank.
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
  // The outcome is read from the SQL object afterwards. That object is fetched again below, since
  // it can be gone once the statement has run.
  RunSQL(p_, sql, CopiedValues::kProtected);
  auto* s = Sql(p_);
  fusion::CallError error;
  // An ended program counts as a lost SQL object, even if the pointer is still there.
  if (s == nullptr || p_.core.Ended) {
    error = MissingSqlObject(name_);
  } else if (StatementFailed(*s)) {
    error = StatementError(*s, name_);
  } else {
    // The result is still open here: after true the caller reads it and must release it. After
    // false it has already been released.
    return true;
  }
  // Later failures do not replace the first one, so the error report names the statement where the
  // trouble began.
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
    // Row 1 is already selected, so it is read before NextRow() moves on; a loop that moved first
    // would skip it.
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
  // The list has `columns` entries even when the query failed or found nothing, so callers may
  // index it without a check; Value() does so with front().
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
    // The caller does not say how many columns to read, so the result's own count sets the limit,
    // numbered from 1 as in Query().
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
  // Tested before the conversion, because WholeKey() would turn a missing row into "0", which
  // looks like a key. A failed statement also leaves `id` empty.
  id = Trim(value).empty() ? "" : WholeKey(value);
  return ran;
}

namespace {

// Names per IN list: a library may refuse a statement with very many.
constexpr std::size_t kNamesPerStatement = 1000;

// The names of one referenced table, each once, and the SYSTEM_IDs found for them.
struct NamedRows {
  std::string table;
  std::string column;
  std::vector<std::string> names;  // as read, each match key once
  std::set<std::string> keys;      // their match keys
  // SYSTEM_ID by match key; a name that no row answered has no entry, and Resolve() takes that as
  // lacking.
  std::map<std::string, std::string> ids;
};

}  // namespace

// Works in stages: collect the distinct names per table, look them up in the target, set aside
// keys that a queued rename will give up, then ask the source which of the rest are queued. After
// true, an empty id means that the target lacks the row or, where marks were asked for, that the
// row is marked as still to come.
bool HandlerCall::Resolve(const std::string& source, const std::string& row,
                          const std::vector<Reference>& references, std::vector<std::string>& ids,
                          std::vector<bool>* queued_marks) {
  ids.assign(references.size(), "");
  if (queued_marks != nullptr) queued_marks->assign(references.size(), false);
  std::vector<NamedRows> tables;
  // The slot in `tables` for each reference. Two references to GROUPS by GROUP_ID named "Adm" and
  // "ADM " followed by one to another table give {0, 0, 1}, and slot 0 asks for one name only.
  std::vector<std::size_t> table_of;
  for (const auto& r : references) {
    std::size_t t = 0;
    while (t < tables.size() && (tables[t].table != r.table || tables[t].column != r.column)) ++t;
    if (t == tables.size()) tables.push_back({r.table, r.column, {}, {}, {}});
    if (tables[t].keys.insert(MatchKey(r.name)).second) tables[t].names.push_back(r.name);
    table_of.push_back(t);
  }
  // One statement per table for a thousand names, not one per name.
  for (auto& named : tables) {
    // 2,500 names make three statements, starting at 0, 1000 and 2000, the last with 500 names.
    for (std::size_t from = 0; from < named.names.size(); from += kNamesPerStatement) {
      std::string list;
      for (std::size_t i = from; i < named.names.size() && i < from + kNamesPerStatement; ++i) {
        list += (list.empty() ? "'" : ", '") + Literal(named.names[i]) + "'";
      }
      Rows found;
      if (!Query("SELECT " + named.column + ", SYSTEM_ID FROM [OWNER]." + named.table + " WHERE " +
                     named.column + " IN (" + list + ")",
                 2, found)) {
        return false;
      }
      for (const auto& f : found) {
        // A row without a SYSTEM_ID counts as not found, and of several rows with the same match
        // key the first one read is kept.
        if (!Trim(f[1]).empty()) named.ids.emplace(MatchKey(f[0]), WholeKey(f[1]));
      }
    }
  }
  // A key the target holds as the copy of another row, whose rename is queued for it, names
  // that other row there: the reference waits for the rename, as for a row queued for the target.
  std::vector<bool> renamed(references.size(), false);
  // Comes before the ids are handed out: the look-up may well have found such a key, but its
  // SYSTEM_ID belongs to a different row, and using it would tie the reference to the wrong one.
  for (std::size_t i = 0; i < references.size(); ++i) {
    const auto& r = references[i];
    if (!p_.rowcopy.PendingRenamesInTarget.KeyGivenUp(r.table, r.name)) continue;
    if (queued_marks == nullptr) {
      WaitsForRename(p_, row, r.table, r.column, r.name);
      return false;
    }
    (*queued_marks)[i] = renamed[i] = true;
  }
  std::set<std::size_t> lacking;  // the tables of the rows the target lacks
  for (std::size_t i = 0; i < references.size(); ++i) {
    if (renamed[i]) continue;
    const auto& ids_of = tables[table_of[i]].ids;
    // Looked up by match key because the target may spell the name with other case or trailing
    // blanks than the source.
    const auto it = ids_of.find(MatchKey(references[i].name));
    if (it != ids_of.end()) {
      ids[i] = it->second;
    } else {
      lacking.insert(table_of[i]);
    }
  }
  // Which of the rows the target lacks are queued for it: those will arrive.
  std::map<std::size_t, std::set<std::string>> queued;
  // Each question switches to the source and back, so it is put once per table and only for tables
  // with a missing row. When everything was found, the library is not switched at all.
  for (const std::size_t t : lacking) {
    if (!QueuedRows(source, tables[t].table, tables[t].column, queued[t])) return false;
  }
  for (std::size_t i = 0; i < references.size(); ++i) {
    const auto& r = references[i];
    // A reference that is neither found nor queued passes here with its id empty and does not make
    // the result false; the caller decides what becomes of it.
    if (renamed[i] || !ids[i].empty() || queued[table_of[i]].count(MatchKey(r.name)) == 0) {
      continue;
    }
    if (queued_marks != nullptr) {
      (*queued_marks)[i] = true;
      continue;
    }
    // Without marks the first waiting reference ends the call, so later ones are not reported.
    ReportQueuedReference(p_, row, ReferencedRow(r.table, r.column, r.name));
    return false;
  }
  return true;
}

bool HandlerCall::OwnValues(const std::string& table, const std::vector<std::string>& key_columns,
                            const std::vector<std::string>& columns, const std::string& where,
                            std::map<std::string, std::vector<std::string>>& values) {
  values.clear();
  // With nothing to keep, no statement is sent and the empty map is a success.
  if (columns.empty()) return true;
  std::string select;
  for (const auto& c : key_columns) select += (select.empty() ? "" : ", ") + c;
  // Each column is added with a leading comma, so at least one key column is needed for a valid
  // list.
  for (const auto& c : columns) select += ", " + c;
  // The SQL object reads NULL as '': the row says which values are NULL.
  for (const auto& c : columns) select += ", CASE WHEN " + c + " IS NULL THEN 1 ELSE 0 END";
  Rows rows;
  // Each row holds k keys, then n values, then n NULL flags. With one key and the columns X and Y,
  // five are read: X is at index 1 with its flag at 3, Y at 2 with its flag at 4.
  const std::size_t k = key_columns.size(), n = columns.size();
  if (!Query("SELECT " + select + " FROM [OWNER]." + table + " WHERE " + where,
             static_cast<int>(k + 2 * n), rows)) {
    return false;
  }
  for (const auto& row : rows) {
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < n; ++i) {
      literals.push_back(ValInt(row[k + n + i]) == 1 ? "NULL" : ProtectedLiteral(row[k + i]));
    }
    values.emplace(RowKey({row.begin(), row.begin() + static_cast<std::ptrdiff_t>(k)}),
                   std::move(literals));
  }
  return true;
}

void HandlerCall::Lacks(const std::string& row, const Reference& reference, bool log) {
  ReportLackedReference(p_, row, ReferencedRow(reference.table, reference.column, reference.name),
                        log);
}

void HandlerCall::LeavesOut(const std::string& row, const Reference& reference, bool log) {
  ReportLeftOutReference(p_, row, ReferencedRow(reference.table, reference.column, reference.name),
                         log);
}

void HandlerCall::Missing(const std::string& row, const Reference& reference) {
  ReportMissingReference(p_, row, ReferencedRow(reference.table, reference.column, reference.name));
}

bool HandlerCall::QueuedRows(const std::string& source, const std::string& table,
                             const std::string& column, std::set<std::string>& keys) {
  keys.clear();
  // Noted before the switch: the queue filter needs the target's name, and so does the way back.
  const std::string target = CurrentLibrary();
  if (!Connect(source, kUnableToConnect)) return false;
  std::vector<std::string> names;
  const bool asked = List("SELECT " + column + " FROM [OWNER]." + table +
                              " WHERE SYSTEM_ID IN (SELECT SID FROM [OWNER].NEEDS_UPDATING WHERE " +
                              QueueRowsOf(table, target) + ")",
                          names);
  for (const auto& name : names) keys.insert(MatchKey(name));
  // Connect() stands first so that the target is made current again even when the query failed;
  // the other way round, the short circuit would leave the source current.
  return Connect(target, kUnableToConnect) && asked;
}

// Only logs. Leaving the item's trustees alone and failing the row is up to the caller.
void HandlerCall::NoTrusteeLeft(const std::string& row, const std::string& item,
                                const std::vector<Reference>& lacked) {
  std::string lacking;
  for (const auto& r : lacked) {
    lacking += (lacking.empty() ? "" : ", ") + ReferencedRow(r.table, r.column, r.name);
  }
  LogWithSeparator("Error: Library " + CurrentLibrary() + " has none of the trustees of " + item +
                   " (" + row + "): it lacks " + lacking +
                   " - the item keeps its trustees there, since without one it would be open to "
                   "everyone");
}

void HandlerCall::Waits(const std::string& row, const std::string& referenced) {
  ReportQueuedReference(p_, row, referenced);
}

bool HandlerCall::Queued(const std::string& source, const std::string& table,
                         const std::string& sid, bool& queued) {
  queued = false;
  const std::string target = CurrentLibrary();
  if (!Connect(source, kUnableToConnect)) return false;
  std::string count;
  // The SID is compared as a bare number, so the queued text goes through WholeKey() first.
  const bool asked = Value("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE " +
                               QueueRowsOf(table, target) + " AND SID = " + WholeKey(sid),
                           count);
  queued = asked && ValInt(count) > 0;
  // As in QueuedRows(), the way back to the target comes before the test of the outcome.
  return Connect(target, kUnableToConnect) && asked;
}

bool HandlerCall::ExcludedColumns(const std::string& table, std::set<std::string>& columns) {
  columns.clear();
  // A library without this table excludes nothing, which is a success with an empty set.
  if (!TableExists(p_, "KESTSYNC_EXCLUSION")) return true;
  std::vector<std::string> names;
  if (!List(ExcludedColumnsQuery(table), names)) return false;
  for (const auto& name : names) {
    // Upper-cased to match the names that CopyHonoursExclusion() compares; blank entries are
    // dropped.
    if (!Trim(name).empty()) columns.insert(UCase(Trim(name)));
  }
  return true;
}

bool HandlerCall::Number(const std::string& row, const std::string& column,
                         const std::string& value, std::string& number) {
  const std::string text = Trim(value);
  // An empty value passes and becomes "0", while "12A" is refused before WholeKey() could make
  // some number of it. On refusal `number` keeps what it held.
  if (text.empty() || IsPlainNumber(text)) {
    number = WholeKey(text);
    return true;
  }
  LogWithSeparator("Error: " + row + " holds '" + value + "' in its number column " + column +
                   ", which is not a number - the row is not copied");
  return false;
}

bool HandlerCall::Execute(const std::string& sql, std::int32_t* rows_affected) {
  // Set first, so that a write that did not run reports no changed rows.
  if (rows_affected) *rows_affected = 0;
  if (!Ran(sql)) return false;
  auto& s = *Sql(p_);
  // Read before the release, while the statement's result is still held.
  if (rows_affected) *rows_affected = s.RowsAffected();
  s.ReleaseResults();
  return true;
}

// The quotes are doubled first and the finished text is then protected. The caller adds the
// surrounding apostrophes, and the statement has to go through this class, whose Ran() tells
// RunSQL that its values are protected.
std::string HandlerCall::Literal(const std::string& value) {
  return ProtectValue(ResolveQuotes(p_, value));
}

// `library` serves the messages only; the key comes from whichever library is current, so the
// target must be connected first.
std::int32_t HandlerCall::NewSystemId(const std::string& library, const NewKeyTexts& texts) {
  if (!texts.row_kind.empty()) {
    LogWithSeparator("Obtaining a System_ID for inserting a new " + texts.row_kind +
                     " row into library " + library);
  }
  auto* s = Sql(p_);
  if (s == nullptr) {
    // Only a lost SQL object is recorded as an error. When no key is given out, Failed() does not
    // change, so callers must test for 0 as well.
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
  // The reconnection is tried even when there is no message to log, because the message is tested
  // last. With no library kept at the start, nothing is tried.
  if (!entry_library_.empty() && !ConnectLibrary(p_, entry_library_) &&
      !how.reconnect_message.empty()) {
    const std::string message = std::string(how.reconnect_message) + entry_library_;
    Log(message);
    if (how.separator_after_message) Separator();
    if (how.message_box) ShowRunPathMessage(p_, message, mb::kExclamation);
  }
  // Done whether or not the reconnection worked, so a failed return does not leave the handler's
  // last status on show.
  if (caption_kind_ != KeptCaption::kNone) p_.KestSync.LabelStatus.SetCaption(entry_caption_);
  // Last, so that events served here find the caption already put back and the reconnection
  // already tried.
  if (how.pump_events && p_.ports.ui) p_.ports.ui->PumpEvents();
}

}  // namespace kest::handlers
