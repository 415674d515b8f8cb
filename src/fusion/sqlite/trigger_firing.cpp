// The library's Transact-SQL triggers, fired as a SQL Server library fires them: after each
// INSERT, UPDATE or DELETE on their table, once per statement (also when it changed no row), in
// their firing order, inside the statement's transaction, with INSERTED and DELETED holding that
// statement's new and old rows. A failing trigger fails the statement and takes back its changes
// and the trigger's.
//
// The rows are captured by temporary row-level SQLite triggers of this connection into
// temporary tables, tagged with the nesting level of the statement, and INSERTED and DELETED are
// views of the level whose triggers run.

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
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
// The rows a trigger's statements add to a table before SQLite's statistics of it are first
// taken.
constexpr std::int64_t kFirstStatistics = 500;
constexpr const char* kNestingExceeded =
    "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).";

std::string Ident(const std::string& name) {
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

int Rank(const std::string& firing_order) {
  if (EqualsNoCase(firing_order, "First")) return 0;
  if (EqualsNoCase(firing_order, "Last")) return 2;
  return 1;
}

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

bool IsTextType(const std::string& type) {
  return ContainsNoCase(type, "CHAR") || ContainsNoCase(type, "TEXT") ||
         ContainsNoCase(type, "CLOB");
}

std::string CaptureName(const std::string& what, const std::string& table) {
  return std::string("_dm_") + what + "_" + UCase(table);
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

std::int64_t LibraryDatabase::PragmaValue(const char* pragma) {
  std::string error;
  sqlite3_stmt* stmt = Cached(std::string("PRAGMA ") + pragma, error);
  if (stmt == nullptr) return -1;
  std::int64_t value = -1;
  if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
  sqlite3_reset(stmt);
  return value;
}

bool LibraryDatabase::Step(const std::string& sql, std::string& error) {
  sqlite3_stmt* stmt = Cached(sql, error);
  return stmt != nullptr && Step(stmt, error);
}

bool LibraryDatabase::Step(sqlite3_stmt* stmt, std::string& error) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool LibraryDatabase::LoadTriggers(std::string& error) {
  triggers_.clear();
  sqlite3_stmt* stmt = Cached(std::string("SELECT id, name, table_name, body, "
                                          "COALESCE(firing_order, '') FROM ") +
                                  kTriggerCatalogue + " ORDER BY id",
                              error);
  if (stmt == nullptr) return false;
  auto text = [&](int column) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  };
  // The catalogue is read again after every rollback and every commit elsewhere, mostly with
  // the same texts: only a text not seen last time is parsed.
  std::unordered_map<std::string, std::shared_ptr<const tsql::TriggerText>> parsed_now;
  std::unordered_map<std::string, TableTriggers> tables;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string body = text(3);
    std::shared_ptr<const tsql::TriggerText>& parsed = parsed_now[body];
    if (parsed == nullptr) {
      const auto before = parsed_triggers_.find(body);
      parsed = before != parsed_triggers_.end()
                   ? before->second
                   : std::make_shared<const tsql::TriggerText>(tsql::ParseTrigger(body));
    }
    if (!parsed->transact_sql) continue;  // a PL/SQL text is recorded, never run
    RecordedTrigger trigger;
    trigger.name = text(1);
    trigger.rank = Rank(text(4));
    TableTriggers& table = tables[UCase(text(2))];
    for (int e = 0; e < 3; ++e) table.fires[e] = table.fires[e] || parsed->fires[e];
    for (const auto& column : parsed->lookup_columns) {
      if (std::find(table.lookups.begin(), table.lookups.end(), column) == table.lookups.end()) {
        table.lookups.push_back(column);
      }
    }
    trigger.text = parsed;
    table.triggers.push_back(std::move(trigger));
  }
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  parsed_triggers_ = std::move(parsed_now);
  for (auto& [name, table] : tables) {
    std::stable_sort(
        table.triggers.begin(), table.triggers.end(),
        [](const RecordedTrigger& a, const RecordedTrigger& b) { return a.rank < b.rank; });
    triggers_.emplace(name, std::make_shared<const TableTriggers>(std::move(table)));
  }
  return true;
}

bool LibraryDatabase::TriggersFiring(const std::string& table, Change change,
                                     std::shared_ptr<const TableTriggers>& firing,
                                     SqlFailure& failure, const std::string& original) {
  if (rolled_back_) {
    rolled_back_ = false;
    triggers_current_ = false;
    captures_.clear();
    growth_.clear();
  }
  // Another connection may have made or dropped triggers since they were read.
  std::int64_t version = -1;
  if (sqlite3_step(data_version_) == SQLITE_ROW) version = sqlite3_column_int64(data_version_, 0);
  sqlite3_reset(data_version_);
  if (!triggers_current_ || version != triggers_data_version_) {
    std::string error;
    if (!LoadTriggers(error)) {
      Fail(failure, sqlite3_extended_errcode(db_), 3,
           "The library's triggers cannot be read: " + error, original);
      return false;
    }
    triggers_current_ = true;
    triggers_data_version_ = version;
  }
  firing = nullptr;
  if (triggers_.empty()) return true;
  const auto it = triggers_.find(UCase(table));
  if (it == triggers_.end() || !it->second->fires[static_cast<int>(EventOf(change))]) return true;
  // Shared, not borrowed: the triggers may be read again while these run.
  firing = it->second;
  return true;
}

bool LibraryDatabase::RunChange(const RewrittenStatement& s, const std::string& original,
                                QueryResult& result, SqlFailure& failure,
                                const tsql::Bindings* bindings) {
  // The triggers are looked up within the change's own transaction: begun first, it holds the
  // locks the change needs anyway, where a look-up of its own would take and give back more.
  const bool alone = sqlite3_get_autocommit(db_) != 0;
  std::string error;
  if (alone && !Step(begin_change_, error)) {
    Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
    return false;
  }
  std::shared_ptr<const TableTriggers> firing;
  bool ok = TriggersFiring(s.table, s.change, firing, failure, original);
  if (ok) {
    ok = firing == nullptr
             ? RunSqlite(s, true, result, failure, original, bindings)
             : Fire(*firing, s, original, result, failure, bindings, alone);
  }
  if (alone && sqlite3_get_autocommit(db_) == 0) {
    if (ok && !Step(commit_change_, error)) {
      Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
      result = QueryResult{};
      ok = false;
    }
    // What a failed change and its triggers did goes with the transaction.
    std::string ignored;
    if (!ok) Step("ROLLBACK", ignored);
  }
  return ok;
}

bool LibraryDatabase::EnsureCapture(const std::string& table,
                                    const std::vector<std::string>& lookups, std::string& error) {
  const std::int64_t schema = PragmaValue("schema_version");
  Capture& capture = captures_[UCase(table)];
  if (capture.ready && capture.schema_version == schema) return true;

  std::vector<std::pair<std::string, std::string>> columns;  // name, declared type
  {
    sqlite3_stmt* info = Cached("SELECT name, type FROM pragma_table_info(?1)", error);
    if (info == nullptr) return false;
    sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      columns.emplace_back(name ? name : "", type ? type : "");
    }
    sqlite3_reset(info);
    sqlite3_clear_bindings(info);
  }
  if (columns.empty()) {
    error = "Invalid object name '" + table + "'.";
    return false;
  }
  std::string definition, list, old_values, new_values, keys;
  for (const auto& [name, type] : columns) {
    const std::string col = Ident(name);
    definition += ", " + col + " " + type + (IsTextType(type) ? " COLLATE NOCASE" : "");
    list += (list.empty() ? "" : ", ") + col;
    old_values += ", OLD." + col;
    new_values += ", NEW." + col;
  }
  const std::string added = Ident(CaptureName("new", table));
  const std::string removed = Ident(CaptureName("old", table));
  // The trigger looks a statement's rows up by these columns once for every row it walks: a
  // statement of many rows would read all of them for each.
  int key = 0;
  for (const auto& [name, type] : columns) {
    if (std::find(lookups.begin(), lookups.end(), UCase(name)) == lookups.end()) continue;
    for (const auto& [capture_table, what] : {std::pair{&added, "newkey"}, {&removed, "oldkey"}}) {
      keys += "CREATE INDEX temp." + Ident(CaptureName(what + std::to_string(key), table)) +
              " ON " + *capture_table + " (_level, " + Ident(name) + "); ";
    }
    ++key;
  }
  const std::string on = " ON main." + Ident(table) + " WHEN kest_capture_level() > 0 BEGIN ";
  auto into = [](const std::string& capture, const std::string& values) {
    return "INSERT INTO " + capture + " VALUES (kest_capture_level()" + values + "); ";
  };
  const std::string sql =
      "DROP TRIGGER IF EXISTS temp." + Ident(CaptureName("ins", table)) +
      "; DROP TRIGGER IF EXISTS temp." + Ident(CaptureName("upd", table)) +
      "; DROP TRIGGER IF EXISTS temp." + Ident(CaptureName("del", table)) +
      "; DROP VIEW IF EXISTS temp." + Ident(CaptureName("inserted", table)) +
      "; DROP VIEW IF EXISTS temp." + Ident(CaptureName("deleted", table)) +
      "; DROP TABLE IF EXISTS temp." + added + "; DROP TABLE IF EXISTS temp." + removed +
      "; CREATE TEMP TABLE " + added + " (_level INTEGER" + definition + "); CREATE TEMP TABLE " +
      removed + " (_level INTEGER" + definition + "); " + keys + "CREATE TEMP VIEW " +
      Ident(CaptureName("inserted", table)) + " AS SELECT " + list + " FROM " + added +
      " WHERE _level = kest_trigger_scope()" + "; CREATE TEMP VIEW " +
      Ident(CaptureName("deleted", table)) + " AS SELECT " + list + " FROM " + removed +
      " WHERE _level = kest_trigger_scope()" + "; CREATE TEMP TRIGGER " +
      Ident(CaptureName("ins", table)) + " AFTER INSERT" + on + into(added, new_values) +
      "END; CREATE TEMP TRIGGER " + Ident(CaptureName("upd", table)) + " AFTER UPDATE" + on +
      into(removed, old_values) + into(added, new_values) + "END; CREATE TEMP TRIGGER " +
      Ident(CaptureName("del", table)) + " AFTER DELETE" + on + into(removed, old_values) + "END;";
  // A change elsewhere in the file's schema (a statistics table, another table's index) leaves
  // them as they are, and the rows they hold with them.
  if (capture.ready && capture.definition == sql) {
    capture.schema_version = schema;
    return true;
  }
  if (!Exec(sql, error)) return false;
  capture.ready = true;
  capture.schema_version = schema;
  capture.definition = sql;
  return true;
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
  if (!alone && !Step("SAVEPOINT " + savepoint, error)) {
    --firing_depth_;
    Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
    return false;
  }
  bool ok = EnsureCapture(s.table, triggers.lookups, error);
  if (!ok) Fail(failure, SQLITE_ERROR, 12, error, original);

  if (ok) {
    const int saved_capture = capture_level_;
    capture_level_ = level;
    ok = RunSqlite(s, true, result, failure, original, bindings);
    capture_level_ = saved_capture;
  }
  if (ok) {
    tsql::Firing firing;
    firing.event = EventOf(s.change);
    firing.set_columns = s.set_columns;
    const int saved_scope = scope_level_;
    scope_level_ = level;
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
    scope_level_ = saved_scope;
  }

  if (ok) {
    // The captured rows of this statement are done with. The level is bound, so that one kept
    // statement per table serves every level.
    auto clear = [&](const char* capture) {
      sqlite3_stmt* stmt = Cached(
          "DELETE FROM temp." + Ident(CaptureName(capture, s.table)) + " WHERE _level = ?1", error);
      if (stmt == nullptr) return false;
      sqlite3_bind_int(stmt, 1, level);
      return Step(stmt, error);
    };
    ok = clear("new") && clear("old");
    if (!ok) Fail(failure, sqlite3_extended_errcode(db_), 3, error, original);
  }
  if (!ok) {
    // Capture objects made within the savepoint are gone with it.
    rolled_back_ = true;
    result = QueryResult{};
  }
  if (!alone) {
    std::string ignored;
    if (!ok) Step("ROLLBACK TO " + savepoint, ignored);
    if (!Step("RELEASE " + savepoint, error) && ok) {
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
  if (!EnsureCapture(table, trigger.lookup_columns, error)) return error;
  RewriteContext context = context_;
  context.inserted_table = Ident(CaptureName("inserted", table));
  context.deleted_table = Ident(CaptureName("deleted", table));
  for (const auto& statement : tsql::BodyStatements(trigger)) {
    const std::string at = " (line " + std::to_string(statement.line) + ")";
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

bool LibraryDatabase::RunTriggerStatement(const std::string& table, const std::string& sql,
                                          const tsql::Bindings& bindings, tsql::Rows* rows,
                                          tsql::StatementError& error) {
  const std::string key = UCase(table) + "\n" + sql;
  auto it = trigger_statements_.find(key);
  if (it == trigger_statements_.end()) {
    RewriteContext context = context_;
    context.inserted_table = Ident(CaptureName("inserted", table));
    context.deleted_table = Ident(CaptureName("deleted", table));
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
      ok = NoteGrowth(s.table, result.rows_affected, refused);
      if (!ok) failure = {sqlite3_extended_errcode(db_), 3, refused};
    }
  } else {
    ok = RunTyped(s, bindings, rows, failure);
  }
  if (!ok) error = {failure.number, failure.cause};
  return ok;
}

bool LibraryDatabase::NoteGrowth(const std::string& table, std::int64_t rows, std::string& error) {
  Growth& growth = growth_[UCase(table)];
  if (growth.analysed < 0) growth.analysed = AnalysedRows(table);
  growth.added += rows;
  if (growth.added < std::max(kFirstStatistics, growth.analysed)) return true;
  // A trigger's statements search the table once for every row they walk. Without statistics
  // SQLite takes an index whose first column they do not name for no help, and reads the whole
  // table each time (the queue's index starts with the target, which a trigger's look-ups by
  // table and key leave open); the statistics tell it that the first column holds few values,
  // which it then steps through. They are taken again each time the table has doubled, so that
  // a statement that fills the table costs no more than twice its rows in all.
  growth.added = 0;
  const bool in_transaction = sqlite3_get_autocommit(db_) == 0;
  std::string refused;
  if (Exec("ANALYZE main." + Ident(table), refused)) {
    growth.analysed = AnalysedRows(table);
    return true;
  }
  // Statistics only make searches faster: a library that refuses them works on without, unless
  // the refusal took the transaction, and the trigger's work in it, with it.
  if (in_transaction && sqlite3_get_autocommit(db_) != 0) {
    error = refused;
    return false;
  }
  growth.analysed = std::max(growth.analysed, kFirstStatistics) * 2;
  return true;
}

std::int64_t LibraryDatabase::AnalysedRows(const std::string& table) {
  std::string error;
  sqlite3_stmt* stmt =
      Cached("SELECT stat FROM main.sqlite_stat1 WHERE tbl = ?1 COLLATE NOCASE LIMIT 1", error);
  if (stmt == nullptr) return 0;  // no statistics taken yet
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::int64_t rows = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* stat = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    rows = stat ? std::strtoll(stat, nullptr, 10) : 0;
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rows;
}

}  // namespace kest::fusion::sqlite
