#pragma once
// One library's SQLite file, run as a SQL Server library would run the system's statements:
// the statement is rewritten, run, and its result materialised, with the triggers it fires
// (trigger_firing.cpp). The library's other jobs have classes of their own, as SQLite keeps
// them apart: its prepared statements (PreparedStatements), its recorded triggers
// (TriggerCatalogue), the rows a statement changes for them (ChangeCapture) and SQLite's
// statistics of the tables they fill (TableStatistics).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fusion/sqlite/change_capture.h"
#include "fusion/sqlite/dialect/rewrite_cache.h"
#include "fusion/sqlite/dialect/statement_rewriter.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_functions.h"
#include "fusion/sqlite/prepared_statements.h"
#include "fusion/sqlite/statement_result.h"
#include "fusion/sqlite/table_statistics.h"
#include "fusion/sqlite/trigger_catalogue.h"
#include "fusion/sqlite/tsql/trigger_runner.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kest::fusion::sqlite {

// Whether a failure's number says that the library file itself refused the work (read-only,
// full disk, I/O error, locked longer than the busy timeout, unreadable) rather than the
// statement: SQLite's primary result codes, as the object reports them.
bool IsLibraryFailure(std::int32_t number);

// The server's message for a name SQLite finds nothing for ("no such column: X" is "Invalid
// column name 'X'."); other messages as they are.
std::string ServerMessage(const std::string& sqlite_message);

// A failure's description: its cause and the start of the statement it befell.
std::string FailureText(const std::string& cause, const std::string& statement);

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
  using TableTriggers = TriggerCatalogue::TableTriggers;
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
  bool RunRewritten(const RewrittenStatement& statement, const std::string& original,
                    QueryResult& result, SqlFailure& failure, int depth,
                    const tsql::Bindings* bindings = nullptr);
  // A query of a trigger's body, its values typed as the library holds them; a failure gives
  // SQLite's error number and message (number and cause).
  // The statement as it is to run here: `statement` itself, or where it compares a column with
  // '' without trimming it and the column is not a text column of the library's collation, the
  // statement as written, filled into `as_written`.
  const RewrittenStatement& FormToRun(const RewrittenStatement& statement,
                                      RewrittenStatement& as_written);
  bool RunTyped(const RewrittenStatement& statement, const tsql::Bindings& bindings,
                tsql::Rows* rows, SqlFailure& failure);
  // Whether a statement that is no INSERT, UPDATE or DELETE would still change rows, which no
  // trigger would see.
  bool ChangesRowsUnseen(const std::string& sqlite_sql);
  // A user table of that name, in any case.
  bool TableExists(const std::string& name);
  bool ColumnExists(const std::string& table, const std::string& column);
  // The type the table's column was declared with ("" when there is no such column).
  std::string DeclaredType(const std::string& table, const std::string& column);
  bool CreateTrigger(const RewrittenStatement& s, const std::string& text, SqlFailure& failure);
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
  // Runs the change and the triggers that fire for it, as one unit; `alone`: the change has a
  // transaction of its own.
  bool Fire(const TableTriggers& triggers, const RewrittenStatement& s, const std::string& original,
            QueryResult& result, SqlFailure& failure, const tsql::Bindings* bindings, bool alone);
  // Why a Transact-SQL trigger text on `table` cannot be created: a column it tests or names
  // that the tables lack, or a statement the library cannot prepare; "" when it can be.
  std::string TriggerRefusal(const std::string& table, const tsql::TriggerText& trigger);
  // The server's refusal of a trigger statement that compares a text, ntext, image or xml
  // column of the table's INSERTED or DELETED rows ("" when it compares none).
  std::string LargeValueComparison(const std::string& table, const std::string& sql);
  bool RunTriggerStatement(const std::string& table, const std::string& sql,
                           const tsql::Bindings& bindings, tsql::Rows* rows,
                           tsql::StatementError& error);

  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  // Whether SQLite opened the file read-only, which holds for as long as the connection does:
  // asked before every statement, it is noted once.
  bool opened_read_only_ = false;
  RewriteContext context_;

  PreparedStatements statements_;
  TriggerCatalogue catalogue_;
  ChangeCapture capture_;
  TableStatistics statistics_;
  // Trigger statements as rewritten, by table and text.
  std::unordered_map<std::string, RewrittenStatement> trigger_statements_;
  // What every change runs besides itself, prepared once.
  sqlite3_stmt* begin_change_ = nullptr;
  sqlite3_stmt* commit_change_ = nullptr;
  sqlite3_stmt* data_version_ = nullptr;
  // A rollback took back what this connection knew to be in the file: the capture objects, the
  // statistics' counts and the catalogue are looked at afresh.
  bool rolled_back_ = false;
  int firing_depth_ = 0;
  std::vector<std::string> running_;  // the triggers running now, outermost first
  RewriteCache rewrites_;
  ColumnTypes column_types_;
};

}  // namespace kest::fusion::sqlite
