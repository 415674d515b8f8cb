#include "fusion/sqlite/library_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/text.h"
#include "fusion/sqlite/dialect/accepted_forms.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/token_rewriter.h"
#include "fusion/sqlite/library_functions.h"
#include "fusion/sqlite/tsql/trigger_text.h"

namespace kest::fusion::sqlite {

namespace {

// Prepared statements and statement shapes a library keeps: more than the system's statements
// for one table's rows, so that a batch never prepares a statement twice.
constexpr std::size_t kCacheSize = 64;
constexpr int kBusyTimeoutMs = 15000;
// How deep IF EXISTS ... within IF EXISTS ... may go.
constexpr int kMaxIfNesting = 8;
// The file's user_version once its indexes are ordered by the library's collation.
constexpr std::int64_t kCollationVersion = 1;

}  // namespace

// A rollback of the whole transaction (ROLLBACK TO a savepoint is marked where it is made).
void LibraryDatabase::RolledBack(void* library) {
  static_cast<LibraryDatabase*>(library)->rolled_back_ = true;
}

namespace {

// SQLite gives the -wal and -shm files it makes the database file's permissions. Made while the
// file was read-only, they stay read-only when it is writable again, and keep the library from
// being written for good: they take the file's permissions again.
void WritableSideFiles(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || access(path.c_str(), W_OK) != 0) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    if (access(side.c_str(), F_OK) == 0 && access(side.c_str(), W_OK) != 0) {
      chmod(side.c_str(), file.st_mode & 07777);
    }
  }
}

// A message of the server's that refuses a value (a text that is no number or date, a
// division by zero, an overflow) rather than the statement.
bool RejectsData(const std::string& message) {
  for (const char* start : {"Conversion failed", "The conversion of", "Error converting",
                            "Arithmetic overflow", "Divide by zero", "The data types"}) {
    if (StartsWith(message, start)) return true;
  }
  return false;
}

// A declared type of a date column (DATETIME, DATE, SMALLDATETIME, ...).
bool IsDateType(const char* decltype_text) {
  return decltype_text != nullptr && DeclaresDate(decltype_text);
}

}  // namespace

std::string ServerMessage(const std::string& sqlite_message) {
  struct Missing {
    std::string_view sqlite;
    std::string_view server;
    bool column;  // a column's qualifier is no part of its name
  };
  constexpr Missing kMissing[] = {{"no such column: ", "Invalid column name '", true},
                                  {"no such table: ", "Invalid object name '", false},
                                  {"ambiguous column name: ", "Ambiguous column name '", true}};
  for (const auto& m : kMissing) {
    if (!StartsWith(sqlite_message, m.sqlite)) continue;
    std::string name = sqlite_message.substr(m.sqlite.size());
    if (const auto dot = name.rfind('.'); m.column && dot != std::string::npos) {
      name.erase(0, dot + 1);
    }
    return std::string(m.server) + name + "'.";
  }
  // SQLite's parser holds a statement's nesting to a depth of its own, which the server passes.
  if (sqlite_message == "parser stack overflow") {
    return "An expression nested as deeply as this one is not among the forms this library runs.";
  }
  // A TEXT column's collation, had only while tables are created (see kTextCollation).
  if (StartsWith(sqlite_message, "no such collation sequence: ") &&
      EndsWith(sqlite_message, kTextCollation)) {
    return "The text, ntext, and image data types cannot be compared or sorted, except when "
           "using IS NULL or LIKE operator.";
  }
  return sqlite_message;
}

namespace {

// While it lives, the collation of TEXT columns is had, so that a table with such a column may be
// created or altered; after, SQLite fails each statement that compares or sorts one.
class TextCollationScope {
 public:
  TextCollationScope(sqlite3* db, const std::string& sql) {
    // Asked of every statement the library runs: its head is compared where it stands.
    if (!(StartsWithNoCase(sql, "CREATE TABLE") || StartsWithNoCase(sql, "ALTER TABLE")) ||
        sql.find(kTextCollation) == std::string::npos) {
      return;
    }
    const std::string name(kTextCollation);
    if (sqlite3_create_collation(db, name.c_str(), SQLITE_UTF8, nullptr, Compare) == SQLITE_OK) {
      db_ = db;
    }
  }
  ~TextCollationScope() {
    // SQLite lets a collation go while no statement is stepping, as none is once the table's
    // statement has run: the library runs one statement at a time.
    if (db_ != nullptr) {
      sqlite3_create_collation(db_, std::string(kTextCollation).c_str(), SQLITE_UTF8, nullptr,
                               nullptr);
    }
  }
  TextCollationScope(const TextCollationScope&) = delete;
  TextCollationScope& operator=(const TextCollationScope&) = delete;

 private:
  static int Compare(void*, int a_size, const void* a, int b_size, const void* b) {
    return std::string_view(static_cast<const char*>(a), a_size)
        .compare(std::string_view(static_cast<const char*>(b), b_size));
  }
  sqlite3* db_ = nullptr;
};

}  // namespace

bool IsLibraryFailure(std::int32_t number) {
  // The object's own numbers for failures that are not SQLite's are negative (HRESULTs).
  if (number <= 0) return false;
  switch (number & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

std::string FailureText(const std::string& cause, const std::string& statement) {
  std::string start = Trim(ReplaceAll(ReplaceAll(statement, "\r", " "), "\n", " "));
  if (start.size() > 100) start = start.substr(0, 100) + "...";
  return cause + " in statement: " + start;
}

LibraryDatabase::LibraryDatabase(sqlite3* db, const LibraryConfig& config)
    : db_(db),
      statements_(db, kCacheSize),
      catalogue_(db, statements_),
      capture_(db, statements_),
      statistics_(db, statements_),
      rewrites_(kCacheSize) {
  context_.owner = config.owner;
  context_.session_user = config.session_user;
  context_.server_version = config.server_version;
}

LibraryDatabase::~LibraryDatabase() {
  statements_.Clear();
  for (sqlite3_stmt* stmt : {begin_change_, commit_change_, data_version_}) sqlite3_finalize(stmt);
  sqlite3_close_v2(db_);
}

std::unique_ptr<LibraryDatabase> LibraryDatabase::Open(const std::string& path,
                                                       const LibraryConfig& config, bool full_sync,
                                                       bool create, std::string& error) {
#if defined(__GLIBC__)
  // SQLite gives each temporary table of a statement (an IN list, a DISTINCT) some 90 KB of page
  // cache and frees it when the statement ends. glibc hands memory freed at the top of the heap
  // back to the system at once and faults it in again for the next statement, which makes a
  // trigger's statements many times slower; the memory is kept for reuse instead.
  static std::once_flag tuned;
  std::call_once(tuned, [] { mallopt(M_TRIM_THRESHOLD, 32 << 20); });
#endif
  // SQLite counts the memory it takes under a lock of the whole process, a few times for each
  // statement a library runs; nothing here reads the count. Only possible before SQLite's first
  // use in the process; afterwards the call changes nothing.
  static std::once_flag counted;
  std::call_once(counted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  WritableSideFiles(path);
  sqlite3* db = nullptr;
  // A connection serves one installation object, which one thread uses at a time: SQLite need
  // not lock the connection for every call made on it.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = "The database of library " + config.name + " cannot be opened (" + path +
            "): " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return nullptr;
  }
  std::unique_ptr<LibraryDatabase> library(new LibraryDatabase(db, config));
  library->opened_read_only_ = sqlite3_db_readonly(db, "main") == 1;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // A double-quoted text names a column or table, as on the server (QUOTED_IDENTIFIER ON):
  // SQLite would take one that names nothing for a text, and "GROUPID" <> 'X' for true.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  if (!InstallLibraryFunctions(db, library->column_types_, library->statements_.running(), error)) {
    error = "The database of library " + config.name + " cannot be used (" + path + "): " + error;
    return nullptr;
  }
  sqlite3_rollback_hook(db, RolledBack, library.get());
  library->capture_.Install();
  const std::string owner = QuoteString(config.owner);
  // Temporary storage in memory: a trigger runs one statement after another inside the change's
  // transaction, and each keeps the pages it changes in a statement journal, which SQLite moves
  // to a file for good once one statement's outgrows 64 KB (a change of a few thousand rows does):
  // every later statement of the trigger then writes each page it changes to that file, a
  // system call per page. The rows a trigger's statement captures are held there too.
  const std::string setup =
      std::string("PRAGMA journal_mode=WAL; PRAGMA temp_store=MEMORY;") +
      (full_sync ? "PRAGMA synchronous=FULL;" : "PRAGMA synchronous=NORMAL;") +
      "CREATE TABLE IF NOT EXISTS " + kTriggerCatalogue +
      " (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE UNIQUE, table_name TEXT NOT "
      "NULL COLLATE NOCASE, body TEXT, firing_order TEXT, created TEXT);"
      "CREATE TABLE IF NOT EXISTS " +
      kKeyCounters +
      " (name TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER NOT NULL);"
      // The catalogue views a SQL Server library offers, for this connection.
      "CREATE TEMP VIEW IF NOT EXISTS sysobjects AS "
      "SELECT m.rowid AS id, m.name COLLATE NOCASE AS name, 'U' COLLATE NOCASE AS type, "
      "3 AS sysstat, 0 AS parent_obj, " +
      owner +
      " AS owner "
      "FROM main.sqlite_schema m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' "
      "AND m.name NOT LIKE '!_dm!_%' ESCAPE '!' "
      "UNION ALL SELECT 1000000 + t.id, t.name, 'TR', 8, "
      "(SELECT m.rowid FROM main.sqlite_schema m WHERE m.type = 'table' AND m.name = t.table_name "
      "COLLATE NOCASE), " +
      owner + " FROM main." + kTriggerCatalogue +
      " t;"
      // A trigger on a ZR_ table belongs to dbo, as the ZR_ tables do.
      "CREATE TEMP VIEW IF NOT EXISTS Systriggers AS SELECT (CASE WHEN name LIKE 'ZR!_%' ESCAPE "
      "'!' THEN 'dbo' ELSE " +
      owner +
      " END || '.' || name) COLLATE NOCASE AS trigname, table_name AS tablename FROM main." +
      kTriggerCatalogue +
      ";"
      // Each column of a table with the type number the server gives its declared type.
      "CREATE TEMP VIEW IF NOT EXISTS syscolumns AS SELECT m.rowid AS id, p.name COLLATE NOCASE "
      "AS name, CASE lower(trim(substr(p.type, 1, instr(p.type || '(', '(') - 1))) "
      "WHEN 'image' THEN 34 WHEN 'text' THEN 35 WHEN 'date' THEN 40 WHEN 'tinyint' THEN 48 "
      "WHEN 'smallint' THEN 52 WHEN 'int' THEN 56 WHEN 'integer' THEN 56 WHEN 'datetime' THEN "
      "61 WHEN 'float' THEN 62 WHEN 'ntext' THEN 99 WHEN 'bit' THEN 104 WHEN 'decimal' THEN 106 "
      "WHEN 'numeric' THEN 108 WHEN 'bigint' THEN 127 WHEN 'varbinary' THEN 165 WHEN 'varchar' "
      "THEN 167 WHEN 'char' THEN 175 WHEN 'nvarchar' THEN 231 WHEN 'nchar' THEN 239 WHEN 'xml' "
      "THEN 241 ELSE 167 END AS xtype FROM main.sqlite_schema m, pragma_table_info(m.name) p "
      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite!_%' ESCAPE '!' AND m.name NOT LIKE "
      "'!_dm!_%' ESCAPE '!';"
      "CREATE TEMP VIEW IF NOT EXISTS kest_sys_databases AS SELECT " +
      QuoteString(config.database_name) + " COLLATE NOCASE AS name, " +
      std::to_string(ValInt(config.compatibility_level)) + " AS compatibility_level;";
  if (!library->Exec(setup, error)) {
    error = "The database of library " + config.name + " cannot be used (" + path + "): " + error;
    return nullptr;
  }
  library->OrderIndexes(create);
  library->statements_.NoteSchema();
  for (auto [stmt, sql] : {std::pair{&library->begin_change_, "BEGIN IMMEDIATE"},
                           {&library->commit_change_, "COMMIT"},
                           {&library->data_version_, "PRAGMA data_version"}}) {
    if (sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) != SQLITE_OK) {
      error = "The database of library " + config.name + " cannot be used (" + path +
              "): " + sqlite3_errmsg(db);
      return nullptr;
    }
  }
  return library;
}

bool LibraryDatabase::Exec(const std::string& sqlite_sql, std::string& error) {
  return ExecText(db_, sqlite_sql, error);
}

std::int64_t LibraryDatabase::NextKey(const std::string& counter, SqlFailure* failure) {
  std::string error;
  // Drawn for every new row: its text is made once.
  static const std::string kNext = std::string("UPDATE ") + kKeyCounters +
                                   " SET value = value + 1 WHERE name = ?1 RETURNING value";
  sqlite3_stmt* stmt = statements_.Cached(kNext, error);
  if (stmt == nullptr) return 0;
  sqlite3_bind_text(stmt, 1, counter.c_str(), -1, SQLITE_TRANSIENT);
  std::int64_t key = 0;
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) key = sqlite3_column_int64(stmt, 0);
  while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE && failure != nullptr) {
    key = 0;
    Fail(*failure, sqlite3_extended_errcode(db_), 3, sqlite3_errmsg(db_), "GetNextKey " + counter);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return key;
}

bool LibraryDatabase::WritableAgain() const {
  if (!opened_read_only_) return false;
  const char* path = sqlite3_db_filename(db_, "main");
  return path != nullptr && *path != '\0' && access(path, W_OK) == 0;
}

void LibraryDatabase::OrderIndexes(bool created) {
  if (statements_.PragmaValue("user_version") == kCollationVersion) return;
  // Indexes written by an earlier version or another program are ordered by SQLite's own
  // NOCASE; they are ordered once by the library's (collation.h), where the file can be
  // written and its keys stay unique under it.
  std::string error;
  const std::string mark = "PRAGMA user_version = " + std::to_string(kCollationVersion);
  if (created) {
    Exec(mark, error);
  } else if (sqlite3_db_readonly(db_, "main") == 0 && Exec("BEGIN IMMEDIATE", error)) {
    if (!Exec("REINDEX NOCASE; " + mark, error)) {
      std::string ignored;
      Exec("ROLLBACK", ignored);
    } else {
      Exec("COMMIT", error);
    }
  }
}

void LibraryDatabase::SetReadOnly(bool read_only) {
  if (read_only == read_only_) return;
  std::string error;
  if (Exec(read_only ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", error)) {
    read_only_ = read_only;
  }
}

void LibraryDatabase::Fail(SqlFailure& failure, std::int32_t number, std::int32_t sql_code,
                           const std::string& message, const std::string& original) const {
  failure.number = (number == 0 || number == 9) ? SQLITE_ERROR : number;
  failure.sql_code = sql_code;
  // A refusal is told apart from a failure of SQLite's or of the server's rules by its source.
  failure.description =
      std::string(IsRefusal(message) ? "[KestSync DM][Refused] " : "[KestSync DM][SQLite] ") +
      FailureText(message, original);
  failure.cause = message;
}

bool LibraryDatabase::Execute(const std::string& sql, QueryResult& result, SqlFailure& failure) {
  ++column_types_.statement;
  // Emptied, its room kept for the next statement's columns and rows.
  result.columns.clear();
  result.rows.clear();
  result.rows_affected = 0;
  failure.Clear();
  const RewrittenStatement& statement = rewrites_.Rewrite(sql, context_);
  return RunRewritten(statement, sql, result, failure, 0);
}

const RewrittenStatement& LibraryDatabase::FormToRun(const RewrittenStatement& statement,
                                                     RewrittenStatement& as_written) {
  if (!statement.untrimmed) return statement;
  if (statement.blank_checked != statements_.SchemaGeneration()) {
    bool comparable = true;
    for (const std::string& column : statement.blank_columns) {
      comparable = comparable && HoldsCollatedText(db_, column);
    }
    statement.blank_comparable = comparable;
    statement.blank_checked = statements_.SchemaGeneration();
  }
  if (statement.blank_comparable) return statement;
  as_written = *statement.untrimmed;
  as_written.parameters = statement.parameters;
  return as_written;
}

bool LibraryDatabase::RunRewritten(const RewrittenStatement& statement,
                                   const std::string& original, QueryResult& result,
                                   SqlFailure& failure, int depth,
                                   const tsql::Bindings* bindings) {
  RewrittenStatement as_written;
  const RewrittenStatement& s = FormToRun(statement, as_written);
  if (!s.error.empty()) {
    Fail(failure, SQLITE_ERROR, 3, s.error, original);
    return false;
  }
  switch (s.kind) {
    case StatementKind::kAccepted:
      if (s.table.empty() || TableExists(s.table)) return true;
      Fail(failure, SQLITE_ERROR, 12,
           "Cannot find the object '" + s.table +
               "', because it does not exist or you do not have permission.",
           original);
      return false;
    case StatementKind::kCreateTrigger:
      return CreateTrigger(s, original, failure);
    case StatementKind::kDropTrigger:
    case StatementKind::kTriggerOrder: {
      const bool done = s.kind == StatementKind::kDropTrigger
                            ? catalogue_.Drop(s.name, failure)
                            : catalogue_.SetOrder(s.name, s.order, failure);
      if (!done) Fail(failure, failure.number, failure.sql_code, failure.description, original);
      return done;
    }
    case StatementKind::kIfExists: {
      QueryResult condition;
      if (!RunSqlite(s, false, condition, failure, original)) return false;
      const bool holds = !condition.rows.empty() && condition.rows[0][0] == "1";
      const std::string& branch = holds ? s.then_text : s.else_text;
      if (branch.empty()) return true;
      if (depth >= kMaxIfNesting) {
        Fail(failure, SQLITE_ERROR, 3,
             "IF statements are nested more than " + std::to_string(kMaxIfNesting) + " deep here.",
             original);
        return false;
      }
      return RunRewritten(RewriteStatement(branch, context_), original, result, failure, depth + 1,
                          bindings);
    }
    case StatementKind::kSql:
      break;
  }
  if (s.writes && !s.table.empty()) {
    if (!RunChange(s, original, result, failure, bindings)) return false;
  } else if (!s.writes && ChangesRowsUnseen(s.sql)) {
    Fail(failure, SQLITE_ERROR, 3,
         "A statement that changes rows must be an INSERT, UPDATE or DELETE (after WITH, if "
         "any), so that the table's triggers fire for it",
         original);
    return false;
  } else {
    const TextCollationScope text_columns(db_, s.sql);
    if (!RunSqlite(s, s.writes, result, failure, original, bindings)) return false;
  }
  // A change written straight into the trigger catalogue is seen by the next statement.
  if (s.writes && EqualsNoCase(s.table, kTriggerCatalogue)) catalogue_.Forget();
  if (s.drops_table) catalogue_.DropTable(s.table);
  return true;
}

bool LibraryDatabase::RunSqlite(const RewrittenStatement& s, bool writes, QueryResult& result,
                                SqlFailure& failure, const std::string& original,
                                const tsql::Bindings* bindings) {
  std::string error;
  PreparedStatements::Kept* kept = statements_.Entry(s.sql, error);
  if (kept == nullptr) {
    const int code = sqlite3_extended_errcode(db_);
    const bool missing = StartsWith(error, "no such table") ||
                         StartsWith(error, "no such column") ||
                         StartsWith(error, "no such function");
    Fail(failure, code == SQLITE_OK ? SQLITE_ERROR : code, missing ? 12 : 3, ServerMessage(error),
         original);
    return false;
  }
  sqlite3_stmt* stmt = kept->stmt.get();
  std::vector<std::string> values;
  if (!statements_.Bind(*kept, s, bindings, values, error)) {
    sqlite3_clear_bindings(stmt);
    Fail(failure, SQLITE_ERROR, 13, error, original);
    return false;
  }
  int rc = statements_.StepStatement(*kept);
  // Read after the first step: SQLite prepares a statement afresh for a changed schema while
  // stepping it, and the columns are then the new statement's. The columns' names and types
  // are the statement's while the schema stands: read once.
  const int columns = sqlite3_column_count(stmt);
  if (kept->columns_generation != statements_.SchemaGeneration() ||
      kept->column_names.size() != static_cast<std::size_t>(columns)) {
    std::vector<std::string> names;
    kept->column_dates.clear();
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(stmt, c);
      names.emplace_back(name ? name : "");
      kept->column_dates.push_back(IsDateType(sqlite3_column_decltype(stmt, c)));
    }
    kept->column_names = ColumnNames(std::move(names));
    kept->columns_generation = statements_.SchemaGeneration();
  }
  const std::vector<bool>& dates = kept->column_dates;
  result.columns = kept->column_names;
  for (; rc == SQLITE_ROW; rc = statements_.StepStatement(*kept)) {
    std::vector<std::string>& row = result.rows.emplace_back(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      const int type = sqlite3_column_type(stmt, c);
      if (type == SQLITE_NULL) continue;
      std::string& value = row[static_cast<std::size_t>(c)];
      if (type == SQLITE_FLOAT) {
        // A number with a fraction reads as the server's numbers read, to 15 digits and without
        // a fraction of nothing: 2.5, 1200 (SQLite would write 1200.0).
        value = tsql::Value::Real(sqlite3_column_double(stmt, c)).ToText();
        continue;
      }
      if (type == SQLITE_INTEGER) {
        // Written as SQLite writes it, without SQLite making a text of it first.
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt, c));
        value.assign(digits, written.ptr);
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        value.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
      }
      if (dates[static_cast<std::size_t>(c)] && !value.empty()) {
        if (auto date = NormaliseDateTime(value)) value = std::move(*date);
      }
    }
  }
  std::string unique_message;
  if (rc == SQLITE_CONSTRAINT_UNIQUE && s.change == Change::kUpdate) {
    rc = UniqueAtStatementEnd(stmt, s, unique_message);
  }
  if (rc != SQLITE_DONE) {
    const int code = unique_message.empty() ? sqlite3_extended_errcode(db_) : rc;
    const std::string message = unique_message.empty() ? sqlite3_errmsg(db_) : unique_message;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    result = QueryResult{};
    const int primary = code & 0xff;
    const std::int32_t sql_code = (primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH ||
                                   primary == SQLITE_TOOBIG || RejectsData(message))
                                      ? 13
                                      : 3;
    Fail(failure, code, sql_code, message, original);
    return false;
  }
  if (writes && columns == 0) result.rows_affected = sqlite3_changes(db_);
  const bool schema = !writes && !sqlite3_stmt_readonly(stmt);  // CREATE, ALTER, DROP, ...
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (schema) statements_.NoteSchema();
  return true;
}

int LibraryDatabase::UniqueAtStatementEnd(sqlite3_stmt* stmt, const RewrittenStatement& s,
                                          std::string& message) {
  message = sqlite3_errmsg(db_);
  // The unique indexes made by CREATE UNIQUE INDEX on the columns the statement sets; those of
  // a table's own UNIQUE or PRIMARY KEY cannot be made afresh.
  std::vector<std::pair<std::string, std::string>> indexes;  // name, its CREATE statement
  std::string error;
  sqlite3_stmt* list = statements_.Cached(
      "SELECT name, sql FROM main.sqlite_schema WHERE type = 'index' AND tbl_name = ?1 COLLATE "
      "NOCASE AND sql LIKE 'CREATE UNIQUE INDEX%'",
      error);
  sqlite3_stmt* columns = statements_.Cached("SELECT name FROM pragma_index_info(?1)", error);
  if (list == nullptr || columns == nullptr) return SQLITE_CONSTRAINT_UNIQUE;
  sqlite3_bind_text(list, 1, s.table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(list) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
    if (name == nullptr || sql == nullptr) continue;
    bool set = false;
    sqlite3_bind_text(columns, 1, name, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(columns) == SQLITE_ROW) {
      const auto* column = reinterpret_cast<const char*>(sqlite3_column_text(columns, 0));
      set = set || std::find(s.set_columns.begin(), s.set_columns.end(),
                             UCase(column ? column : "")) != s.set_columns.end();
    }
    sqlite3_reset(columns);
    if (set) indexes.emplace_back(name, sql);
  }
  sqlite3_reset(list);
  sqlite3_clear_bindings(list);
  sqlite3_clear_bindings(columns);
  if (indexes.empty() || !Exec("SAVEPOINT kest_unique", error)) return SQLITE_CONSTRAINT_UNIQUE;
  bool dropped = true;
  for (const auto& [name, sql] : indexes) {
    dropped = dropped && Exec("DROP INDEX main." + QuoteName(name), error);
  }
  int rc = SQLITE_CONSTRAINT_UNIQUE;
  if (dropped) {
    sqlite3_reset(stmt);
    while ((rc = statements_.StepStatement(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) message = sqlite3_errmsg(db_);
  }
  for (const auto& [name, sql] : indexes) {
    // Made afresh, an index checks the keys as the statement left them.
    if (rc == SQLITE_DONE && !Exec(sql, error)) {
      rc = sqlite3_extended_errcode(db_);
      message = error;
    }
  }
  std::string ignored;
  if (rc != SQLITE_DONE) {
    Exec("ROLLBACK TO kest_unique", ignored);
    rolled_back_ = true;
  }
  Exec("RELEASE kest_unique", ignored);
  statements_.NoteSchema();
  return rc;
}

bool LibraryDatabase::RunTyped(const RewrittenStatement& s, const tsql::Bindings& bindings,
                               tsql::Rows* rows, SqlFailure& failure) {
  std::string error;
  PreparedStatements::Kept* kept = statements_.Entry(s.sql, error);
  if (kept == nullptr) {
    failure.number = sqlite3_extended_errcode(db_);
    failure.cause = ServerMessage(error);
    return false;
  }
  sqlite3_stmt* stmt = kept->stmt.get();
  std::vector<std::string> values;
  if (!statements_.Bind(*kept, s, &bindings, values, error)) {
    sqlite3_clear_bindings(stmt);
    failure.number = SQLITE_ERROR;
    failure.cause = error;
    return false;
  }
  int rc = statements_.StepStatement(*kept);
  // After the first step, as RunSqlite reads them: the columns of a statement prepared afresh.
  const int columns = sqlite3_column_count(stmt);
  for (; rc == SQLITE_ROW; rc = statements_.StepStatement(*kept)) {
    if (rows == nullptr) continue;
    std::vector<tsql::Value> row(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      tsql::Value& v = row[static_cast<std::size_t>(c)];
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER:
          v = tsql::Value::Int(sqlite3_column_int64(stmt, c));
          break;
        case SQLITE_FLOAT:
          v = tsql::Value::Real(sqlite3_column_double(stmt, c));
          break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          v = tsql::Value::Text(std::string(
              text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
    }
    rows->push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    failure.number = sqlite3_extended_errcode(db_);
    failure.cause = sqlite3_errmsg(db_);
  }
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

bool LibraryDatabase::ChangesRowsUnseen(const std::string& sqlite_sql) {
  // Queries and schema and upkeep statements are what they say; anything else that writes (a
  // REPLACE, say) would change rows behind the triggers' back.
  // Asked of every query: its first word is its ASCII letters after ASCII blanks.
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t start = 0;
  while (start < sqlite_sql.size() && blank(sqlite_sql[start])) ++start;
  std::size_t stop = start;
  while (stop < sqlite_sql.size() && letter(sqlite_sql[stop])) ++stop;
  const std::string_view word(sqlite_sql.data() + start, stop - start);
  for (const char* what :
       {"SELECT", "CREATE", "ALTER", "DROP", "PRAGMA", "VACUUM", "ANALYZE", "REINDEX"}) {
    if (EqualsNoCase(word, what)) return false;
  }
  std::string error;
  sqlite3_stmt* stmt = statements_.Cached(sqlite_sql, error);
  return stmt != nullptr && sqlite3_stmt_readonly(stmt) == 0;
}

bool LibraryDatabase::TableExists(const std::string& name) {
  std::string error;
  sqlite3_stmt* table = statements_.Cached(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE", error);
  if (table == nullptr) return false;
  sqlite3_bind_text(table, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool exists = sqlite3_step(table) == SQLITE_ROW;
  sqlite3_reset(table);
  return exists;
}

bool LibraryDatabase::ColumnExists(const std::string& table, const std::string& column) {
  std::string error;
  sqlite3_stmt* stmt = statements_.Cached(
      "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", error);
  if (stmt == nullptr) return false;
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, column.c_str(), -1, SQLITE_TRANSIENT);
  const bool exists = sqlite3_step(stmt) == SQLITE_ROW;
  sqlite3_reset(stmt);
  return exists;
}

std::string LibraryDatabase::DeclaredType(const std::string& table, const std::string& column) {
  std::string error;
  sqlite3_stmt* stmt = statements_.Cached(
      "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", error);
  if (stmt == nullptr) return "";
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, column.c_str(), -1, SQLITE_TRANSIENT);
  std::string type;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) {
      type = text;
    }
  }
  sqlite3_reset(stmt);
  return type;
}

bool LibraryDatabase::CreateTrigger(const RewrittenStatement& s, const std::string& text,
                                    SqlFailure& failure) {
  std::string error;
  if (!TableExists(s.table)) {
    Fail(failure, SQLITE_ERROR, 12,
         "Cannot find the object \"" + s.table +
             "\" because it does not exist or you do not have permissions.",
         text);
    return false;
  }
  // A Transact-SQL text must be one this library can run; a PL/SQL text is only recorded.
  const tsql::TriggerText parsed = tsql::ParseTrigger(text);
  if (parsed.transact_sql) {
    std::string refusal = parsed.error;
    if (refusal.empty()) refusal = TriggerRefusal(s.table, parsed);
    if (!refusal.empty()) {
      Fail(failure, SQLITE_ERROR, 3, "The trigger " + s.name + " is not created: " + refusal, text);
      return false;
    }
  }
  std::int32_t number = 0;
  if (!catalogue_.Record(s.name, s.table, text, s.replace, number, error)) {
    Fail(failure, number, 3, error, text);
    return false;
  }
  return true;
}

}  // namespace kest::fusion::sqlite
