#pragma once
// One library's SQLite file, run as a SQL Server library would run the system's statements:
// the statement is rewritten, run, and its result materialised.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fusion/sqlite/dialect/lru_cache.h"
#include "fusion/sqlite/dialect/rewrite_cache.h"
#include "fusion/sqlite/dialect/statement_rewriter.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_functions.h"
#include "fusion/sqlite/tsql/trigger_runner.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kest::fusion::sqlite {

struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // NULL reads as ""
  std::int32_t rows_affected = 0;
};

struct SqlFailure {
  SqlFailure() = default;
  SqlFailure(std::int32_t number, std::int32_t sql_code, std::string description)
      : number(number), sql_code(sql_code), description(description), cause(description) {}

  std::int32_t number = 0;    // never 0 or 9 (those mean "no error" to the callers)
  std::int32_t sql_code = 0;  // 12 missing object, 13 rejected data, 3 anything else
  std::string description;
  std::string cause;  // what went wrong, without the statement it befell
};

// Whether a failure's number says that the library file itself refused the work (read-only,
// full disk, I/O error, locked longer than the busy timeout, unreadable) rather than the
// statement: SQLite's primary result codes, as the object reports them.
bool IsLibraryFailure(std::int32_t number);

// The server's message for a name SQLite finds nothing for ("no such column: X" is "Invalid
// column name 'X'."); other messages as they are.
std::string ServerMessage(const std::string& sqlite_message);

// A failure's description: its cause and the start of the statement it befell.
std::string FailureText(const std::string& cause, const std::string& statement);

// Internal tables of the embedded library; never listed as user tables.
inline constexpr const char* kTriggerCatalogue = "_dm_triggers";
inline constexpr const char* kKeyCounters = "_dm_keys";

class LibraryDatabase {
 public:
  // Opens an existing library file (`create` also makes a new one); null with a reason when
  // the file cannot be opened.
  static std::unique_ptr<LibraryDatabase> Open(const std::string& path, const LibraryConfig& config,
                                               bool full_sync, bool create, std::string& error);
  ~LibraryDatabase();
  LibraryDatabase(const LibraryDatabase&) = delete;
  LibraryDatabase& operator=(const LibraryDatabase&) = delete;

  // Runs one statement in the SQL Server form; false with `failure` filled when it fails.
  bool Execute(const std::string& sql, QueryResult& result, SqlFailure& failure);
  // Runs SQLite text as it stands (schema set-up, checks); false with SQLite's message.
  bool Exec(const std::string& sqlite_sql, std::string& error);
  // The next value of a named counter, atomically; 0 when there is no such counter or the
  // library cannot be written (then `failure`, when given, says why).
  std::int64_t NextKey(const std::string& counter, SqlFailure* failure = nullptr);
  // Makes the connection refuse every write (as a read-only file would), or take them again.
  void SetReadOnly(bool read_only);
  // Whether the file was read-only when it was opened and may be written now: the connection
  // refuses writes until it is opened again.
  bool WritableAgain() const;

  sqlite3* handle() const { return db_; }
  const RewriteContext& context() const { return context_; }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using PreparedStatement = std::unique_ptr<sqlite3_stmt, Finalize>;
  struct KeptStatement {
    PreparedStatement stmt;
    // Which of its parameters meet a date, and the type of the column each meets (is written
    // into or compared with), as worked out under schema `generation` (0: never).
    std::vector<bool> dates;
    std::vector<ColumnType> types;
    std::uint64_t generation = 0;
  };

  // The recorded Transact-SQL triggers of one table, in firing order.
  struct RecordedTrigger {
    std::string name;
    int rank = 1;  // 0 first, 1 unordered, 2 last
    std::shared_ptr<const tsql::TriggerText> text;
  };
  struct TableTriggers {
    std::vector<RecordedTrigger> triggers;
    bool fires[3] = {false, false, false};  // by tsql::Event
    // The columns their statements look INSERTED and DELETED up by (tsql::LookupColumns).
    std::vector<std::string> lookups;
  };
  // The temporary tables, views, indexes and row triggers that capture a table's changed rows.
  struct Capture {
    bool ready = false;
    std::int64_t schema_version = -1;
    std::string definition;  // the statements that made them
  };
  // Rows the statements of triggers added to a table since SQLite's statistics of it were last
  // taken, and how many rows it held then (-1: not read yet).
  struct Growth {
    std::int64_t analysed = -1;
    std::int64_t added = 0;
  };
  class TriggerBody;

  LibraryDatabase(sqlite3* db, const LibraryConfig& config);
  // Orders the text indexes of a file written before by the library's collation, once.
  void OrderIndexes(bool created);
  static void RolledBack(void* library);
  // Runs the statement's SQLite text with its parameters bound.
  bool RunSqlite(const RewrittenStatement& statement, bool writes, QueryResult& result,
                 SqlFailure& failure, const std::string& original,
                 const tsql::Bindings* bindings = nullptr);
  // SQLite checks a unique index row by row, where the server checks it when the statement
  // ends: an UPDATE that swaps or shifts the keys of a unique index fails part way. It runs again
  // with the indexes it met dropped and made afresh after it, which checks them at its end, all
  // within a savepoint. SQLite's or the index's result code, with the message in `message`.
  int UniqueAtStatementEnd(sqlite3_stmt* stmt, const RewrittenStatement& statement,
                           std::string& message);
  // Binds the statement's parameters 1, 2, ...: its literals (a literal that meets a date as
  // that date) and a trigger's variables. A text is bound where it stands in its literal, which
  // outlives the run; one that holds a doubled apostrophe, or a date, from `values`. The caller
  // clears the bindings before either goes. False with the server's message when a literal
  // that meets a date is none.
  bool Bind(KeptStatement& kept, const RewrittenStatement& statement,
            const tsql::Bindings* bindings, std::vector<std::string>& values, std::string& error);
  // Whether a literal that meets `target`, whose column is `column` (TargetColumn), is read as
  // a date.
  bool MeetsDate(const RewrittenStatement& statement, const LiteralTarget& target,
                 const std::string& column);
  // The column a target names, also by its position; "" when there is none.
  std::string TargetColumn(const LiteralTarget& target);
  // The type of the column a target names (TargetColumn); kOther when it is not known.
  ColumnType TargetType(const RewrittenStatement& statement, const LiteralTarget& target,
                        const std::string& column);
  // Whether the column is a date column (nothing: the table has no such column).
  std::optional<bool> IsDateColumn(const std::string& table, const std::string& column);
  bool RunRewritten(const RewrittenStatement& statement, const std::string& original,
                    QueryResult& result, SqlFailure& failure, int depth,
                    const tsql::Bindings* bindings = nullptr);
  // A query of a trigger's body, its values typed as the library holds them; a failure gives
  // SQLite's error number and message (number and cause).
  bool RunTyped(const RewrittenStatement& statement, const tsql::Bindings& bindings,
                tsql::Rows* rows, SqlFailure& failure);
  // Whether a statement that is no INSERT, UPDATE or DELETE would still change rows, which no
  // trigger would see.
  bool ChangesRowsUnseen(const std::string& sqlite_sql);
  // A user table of that name, in any case.
  bool TableExists(const std::string& name);
  bool ColumnExists(const std::string& table, const std::string& column);
  bool CreateTrigger(const RewrittenStatement& s, const std::string& text, SqlFailure& failure);
  bool DropTrigger(const std::string& name, SqlFailure& failure);
  bool TriggerOrder(const RewrittenStatement& s, SqlFailure& failure);
  void Fail(SqlFailure& failure, std::int32_t number, std::int32_t sql_code,
            const std::string& message, const std::string& original) const;

  // --- Triggers (trigger_firing.cpp) ---------------------------------------------------------
  // An INSERT, UPDATE or DELETE with the triggers that fire for it.
  bool RunChange(const RewrittenStatement& s, const std::string& original, QueryResult& result,
                 SqlFailure& failure, const tsql::Bindings* bindings);
  // The triggers that fire for this change of the table, into `firing` (none: null); false
  // when the catalogue cannot be read.
  bool TriggersFiring(const std::string& table, Change change,
                      std::shared_ptr<const TableTriggers>& firing, SqlFailure& failure,
                      const std::string& original);
  bool LoadTriggers(std::string& error);
  // Runs the change and the triggers that fire for it, as one unit; `alone`: the change has a
  // transaction of its own.
  bool Fire(const TableTriggers& triggers, const RewrittenStatement& s, const std::string& original,
            QueryResult& result, SqlFailure& failure, const tsql::Bindings* bindings, bool alone);
  // Makes the capture objects of the table, with an index for each of `lookups` it has.
  bool EnsureCapture(const std::string& table, const std::vector<std::string>& lookups,
                     std::string& error);
  // Notes rows a trigger's statement added to a table, and takes SQLite's statistics of the
  // table afresh once it has grown by as many rows as it held when they were last taken. False
  // with SQLite's message when that failed and took the transaction with it.
  bool NoteGrowth(const std::string& table, std::int64_t rows, std::string& error);
  // The rows the table held when its statistics were taken; 0 when there are none.
  std::int64_t AnalysedRows(const std::string& table);
  // Why a Transact-SQL trigger text on `table` cannot be created: a column it tests or names
  // that the tables lack, or a statement the library cannot prepare; "" when it can be.
  std::string TriggerRefusal(const std::string& table, const tsql::TriggerText& trigger);
  bool RunTriggerStatement(const std::string& table, const std::string& sql,
                           const tsql::Bindings& bindings, tsql::Rows* rows,
                           tsql::StatementError& error);
  std::int64_t PragmaValue(const char* pragma);
  // Runs a cached statement that gives no rows.
  bool Step(const std::string& sql, std::string& error);
  bool Step(sqlite3_stmt* stmt, std::string& error);

  // The prepared statement for a SQLite text, prepared on first use and kept.
  sqlite3_stmt* Cached(const std::string& sqlite_sql, std::string& error);
  KeptStatement* CachedEntry(const std::string& sqlite_sql, std::string& error);
  // Steps a statement of the SQL object's; when SQLite prepared it afresh for a changed schema,
  // what was worked out from the schema is worked out again.
  int StepStatement(sqlite3_stmt* stmt);
  // Notes a change of the file's schema (by this connection or another), if any.
  void NoteSchema();

  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  RewriteContext context_;

  // The triggers as last read from the catalogue, by upper-cased table name; read again when
  // this connection changed the catalogue or another connection changed the file. A reading
  // replaces a table's triggers whole, so a firing that holds them keeps what it started with.
  std::unordered_map<std::string, std::shared_ptr<const TableTriggers>> triggers_;
  // The trigger texts of that reading as parsed, by text, for the next reading to use again.
  std::unordered_map<std::string, std::shared_ptr<const tsql::TriggerText>> parsed_triggers_;
  bool triggers_current_ = false;
  std::int64_t triggers_data_version_ = -1;
  std::unordered_map<std::string, Capture> captures_;  // by upper-cased table name
  std::unordered_map<std::string, Growth> growth_;     // by upper-cased table name
  // Trigger statements as rewritten, by table and text.
  std::unordered_map<std::string, RewrittenStatement> trigger_statements_;
  // What every change runs besides itself, prepared once.
  sqlite3_stmt* begin_change_ = nullptr;
  sqlite3_stmt* commit_change_ = nullptr;
  sqlite3_stmt* data_version_ = nullptr;
  // A rollback took back what this connection knew to be in the file: the capture objects and
  // the catalogue are looked at afresh.
  bool rolled_back_ = false;
  int firing_depth_ = 0;
  // The level whose changed rows the row triggers capture (0: none), and the level whose rows
  // INSERTED and DELETED show.
  int capture_level_ = 0;
  int scope_level_ = 0;
  std::vector<std::string> running_;  // the triggers running now, outermost first
  LruCache<KeptStatement> statements_;
  // The file's schema version as last seen, and a count of the schemas seen.
  std::int64_t schema_version_ = -1;
  std::uint64_t schema_generation_ = 1;
  RewriteCache rewrites_;
  ColumnTypes column_types_;
};

}  // namespace kest::fusion::sqlite
