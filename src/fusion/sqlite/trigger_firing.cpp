// The library's Transact-SQL triggers, fired as a SQL Server library fires them: after each
// INSERT, UPDATE or DELETE on their table, once per statement (also when it changed no row), in
// their firing order, inside the statement's transaction, with INSERTED and DELETED holding that
// statement's new and old rows. A failing trigger fails the statement and takes back its changes
// and the trigger's.
//
// The triggers are read from the library's catalogue (TriggerCatalogue), and the rows a change
// makes for them are captured (ChangeCapture).

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/tsql/trigger_runner.h"

namespace kest::fusion::sqlite {

namespace {

// SQL Server's limit for triggers that fire triggers.
constexpr int kMaxNesting = 32;
constexpr const char* kNestingExceeded =
    "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).";

tsql::Event EventOf(Change change) {
  switch (change) {
    case Change::kUpdate:
      return tsql::Event::kUpdate;
    case Change::kDelete:
      return tsql::Event::kDelete;
    default:
      return tsql::Event::kInsert;
  }
}

}  // namespace

// A running trigger's statements, sent back to the library with INSERTED and DELETED standing
// for the firing table's captured rows.
class LibraryDatabase::TriggerBody : public tsql::TriggerStatements {
 public:
  TriggerBody(LibraryDatabase& db, const std::string& table) : db_(db), table_(table) {}
  bool Run(const std::string& sql, const tsql::Bindings& bindings, tsql::Rows* rows,
           tsql::StatementError& error) override {
    return db_.RunTriggerStatement(table_, sql, bindings, rows, error);
  }

 private:
  LibraryDatabase& db_;
  const std::string& table_;
};

bool LibraryDatabase::TriggersFiring(const std::string& table, Change change,
                                     std::shared_ptr<const TableTriggers>& firing,
                                     SqlFailure& failure, const std::string& original) {
  if (rolled_back_) {
    rolled_back_ = false;
    catalogue_.Forget();
    capture_.Forget();
    statistics_.Forget();
  }
  // Another connection may have made or dropped triggers since they were read.
  std::int64_t version = -1;
  if (sqlite3_step(data_version_) == SQLITE_ROW) version = sqlite3_column_int64(data_version_, 0);
  sqlite3_reset(data_version_);
  std::string error;
  if (!catalogue_.Refresh(version, error)) {
    Fail(failure, sqlite3_extended_errcode(db_), 3,
         "The library's triggers cannot be read: " + error, original);
    return false;
  }
  firing = catalogue_.Firing(table, EventOf(change));
  return true;
}

bool LibraryDatabase::RunChange(const RewrittenStatement& s, const std::string& original,
                                QueryResult& result, SqlFailure& failure,
                                const tsql::Bindings* bindings) {
  // The triggers are looked up within the change's own transaction: begun first, it holds the
  // locks the change needs anyway, where a look-up of its own would take and give back more.
  const bool alone = sqlite3_get_autocommit(db_) != 0;
  std::string error;
  if (alone && !statements_.Step(begin_change_, error)) {
    Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
    return false;
  }
  std::shared_ptr<const TableTriggers> firing;
  bool ok = TriggersFiring(s.table, s.change, firing, failure, original);
  if (ok) {
    ok = firing == nullptr ? RunSqlite(s, true, result, failure, original, bindings)
                           : Fire(*firing, s, original, result, failure, bindings, alone);
  }
  if (alone && sqlite3_get_autocommit(db_) == 0) {
    if (ok && !statements_.Step(commit_change_, error)) {
      Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
      result = QueryResult{};
      ok = false;
    }
    // What a failed change and its triggers did goes with the transaction.
    std::string ignored;
    if (!ok) statements_.Step("ROLLBACK", ignored);
  }
  return ok;
}

bool LibraryDatabase::Fire(const TableTriggers& triggers, const RewrittenStatement& s,
                           const std::string& original, QueryResult& result, SqlFailure& failure,
                           const tsql::Bindings* bindings, bool alone) {
  if (firing_depth_ >= kMaxNesting) {
    Fail(failure, SQLITE_ERROR, 3, kNestingExceeded, original);
    return false;
  }
  const int level = ++firing_depth_;
  // Within a transaction the caller or an outer trigger began, the change and its triggers are
  // a savepoint of their own, taken back alone; a change alone in its transaction is taken back
  // with it.
  const std::string savepoint = alone ? "" : "_dm_fire_" + std::to_string(level);
  std::string error;
  if (!alone && !statements_.Step("SAVEPOINT " + savepoint, error)) {
    --firing_depth_;
    Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
    return false;
  }
  bool ok = capture_.Ensure(s.table, triggers.lookups, error);
  if (!ok) Fail(failure, SQLITE_ERROR, 12, error, original);

  if (ok) {
    const int saved_capture = capture_.SetCaptureLevel(level);
    ok = RunSqlite(s, true, result, failure, original, bindings);
    capture_.SetCaptureLevel(saved_capture);
  }
  if (ok) {
    tsql::Firing firing;
    firing.event = EventOf(s.change);
    firing.set_columns = s.set_columns;
    const int saved_scope = capture_.SetScopeLevel(level);
    TriggerBody body(*this, s.table);
    for (const auto& trigger : triggers.triggers) {
      if (!trigger.text->Fires(firing.event)) continue;
      // A trigger does not fire itself again through its own statements.
      if (std::find(running_.begin(), running_.end(), trigger.name) != running_.end()) continue;
      running_.push_back(trigger.name);
      tsql::RunError run_error;
      ok = tsql::RunTrigger(*trigger.text, body, firing, run_error);
      running_.pop_back();
      if (!ok) {
        // A chain too deep is told once, by the trigger that began it, rather than by every
        // trigger on the way down.
        const bool too_deep = StartsWith(run_error.message, kNestingExceeded);
        std::string message = run_error.message;
        if (!too_deep || level == 1) {
          message = "The trigger " + trigger.name +
                    (run_error.line > 0 ? " failed at line " + std::to_string(run_error.line)
                                        : " cannot be run") +
                    ": " + message;
        }
        // The failing statement's own number (none: the trigger failed, not the library).
        Fail(failure, run_error.number != 0 ? run_error.number : SQLITE_ERROR, 3, message,
             original);
        break;
      }
    }
    capture_.SetScopeLevel(saved_scope);
  }

  if (ok) {
    // The captured rows of this statement are done with.
    ok = capture_.Clear(s.table, level, error);
    if (!ok) Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
  }
  if (!ok) {
    // Capture objects made within the savepoint are gone with it.
    rolled_back_ = true;
    result = QueryResult{};
  }
  if (!alone) {
    std::string ignored;
    if (!ok) statements_.Step("ROLLBACK TO " + savepoint, ignored);
    if (!statements_.Step("RELEASE " + savepoint, error) && ok) {
      Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
      ok = false;
    }
  }
  --firing_depth_;
  return ok;
}

std::string LibraryDatabase::TriggerRefusal(const std::string& table,
                                            const tsql::TriggerText& trigger) {
  for (const auto& [column, line] : trigger.tested_columns) {
    if (!ColumnExists(table, column)) {
      return "Invalid column name '" + column + "' (line " + std::to_string(line) + ")";
    }
  }
  // Each statement is prepared as it will run, against the table's INSERTED and DELETED and the
  // library's tables; a table missing now may come later (the server defers those names too),
  // but a column the tables lack fails every change of the table from now on.
  std::string error;
  if (!capture_.Ensure(table, trigger.lookup_columns, error)) return error;
  RewriteContext context = context_;
  context.inserted_table = ChangeCapture::InsertedView(table);
  context.deleted_table = ChangeCapture::DeletedView(table);
  for (const auto& statement : tsql::BodyStatements(trigger)) {
    const std::string at = " (line " + std::to_string(statement.line) + ")";
    if (std::string refused = LargeValueComparison(table, statement.sql); !refused.empty()) {
      return refused + at;
    }
    const RewrittenStatement s = RewriteStatement(statement.sql, context);
    if (!s.error.empty()) return s.error + at;
    if (s.kind != StatementKind::kSql) return "Incorrect syntax" + at;
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, s.sql.c_str(), static_cast<int>(s.sql.size()), &stmt, nullptr);
    const std::string message = rc == SQLITE_OK ? "" : sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK || StartsWith(message, "no such table")) continue;
    // As the text's other faults are told: its line after the message.
    std::string told = ServerMessage(message);
    if (EndsWith(told, ".")) told.pop_back();
    return told + at;
  }
  return "";
}

std::string LibraryDatabase::LargeValueComparison(const std::string& table,
                                                  const std::string& sql) {
  const Tokens t = Tokenize(sql);
  const std::size_t end = t.size();
  // INSERTED and DELETED, and the names the statement gives them.
  std::vector<std::string> rows = {"INSERTED", "DELETED"};
  for (std::size_t i = 0; i < end; ++i) {
    if (!IsAnyWord(t[i], {"INSERTED", "DELETED"})) continue;
    std::size_t n = NextSig(t, i + 1, end);
    if (n < end && t[n].IsWord("AS")) n = NextSig(t, n + 1, end);
    if (n < end && t[n].Is(TokenKind::kWord) &&
        !IsAnyWord(t[n], {"WHERE", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "OUTER",
                          "GROUP", "ORDER", "UNION", "AND", "OR"})) {
      rows.push_back(UCase(t[n].Name()));
    }
  }
  static const std::pair<std::string_view, std::string_view> kOperators[] = {
      {"=", "equal to"},
      {"<>", "not equal to"},
      {"!=", "not equal to"},
      {"<", "less than"},
      {">", "greater than"},
      {"<=", "less than or equal to"},
      {">=", "greater than or equal to"}};
  for (std::size_t i = 0; i < end; ++i) {
    if (!IsName(t[i])) continue;
    const std::size_t dot = NextSig(t, i + 1, end);
    if (dot >= end || !t[dot].IsPunct(".")) continue;
    const std::size_t column = NextSig(t, dot + 1, end);
    if (column >= end || !IsName(t[column])) continue;
    if (std::find(rows.begin(), rows.end(), UCase(t[i].Name())) == rows.end()) continue;
    std::string type = LCase(DeclaredType(table, t[column].Name()));
    type = type.substr(0, type.find_first_of(" ("));
    if (type != "text" && type != "ntext" && type != "image" && type != "xml") continue;
    const std::size_t before = PrevSig(t, i);
    const std::size_t after = NextSig(t, column + 1, end);
    const Token* op = before != kNoToken && IsComparison(t[before]) ? &t[before]
                      : after < end && IsComparison(t[after])       ? &t[after]
                                                                    : nullptr;
    if (op == nullptr) continue;
    std::string_view name = "comparison";
    for (const auto& [text, words] : kOperators) {
      if (op->text == text) name = words;
    }
    return "The data types " + type + " and " + type + " are incompatible in the " +
           std::string(name) + " operator.";
  }
  return "";
}

bool LibraryDatabase::RunTriggerStatement(const std::string& table, const std::string& sql,
                                          const tsql::Bindings& bindings, tsql::Rows* rows,
                                          tsql::StatementError& error) {
  const std::string key = UCase(table) + "\n" + sql;
  auto it = trigger_statements_.find(key);
  if (it == trigger_statements_.end()) {
    RewriteContext context = context_;
    context.inserted_table = ChangeCapture::InsertedView(table);
    context.deleted_table = ChangeCapture::DeletedView(table);
    it = trigger_statements_.emplace(key, RewriteStatement(sql, context)).first;
  }
  const RewrittenStatement& s = it->second;
  SqlFailure failure;
  bool ok = false;
  if (!s.error.empty() || s.kind != StatementKind::kSql) {
    failure.cause = s.error.empty() ? "Incorrect syntax" : s.error;
  } else if (s.writes) {
    QueryResult result;
    ok = RunRewritten(s, sql, result, failure, 0, &bindings);
    if (ok && s.change == Change::kInsert && result.rows_affected > 0) {
      std::string refused;
      ok = statistics_.NoteGrowth(s.table, result.rows_affected, refused);
      if (!ok) failure = {sqlite3_extended_errcode(db_), 3, refused};
    }
  } else {
    RewrittenStatement as_written;
    ok = RunTyped(FormToRun(s, as_written), bindings, rows, failure);
  }
  if (!ok) error = {failure.number, failure.cause};
  return ok;
}

}  // namespace kest::fusion::sqlite
