#pragma once
// The statements a library's connection has prepared, kept for the next run of the same text,
// and the binding of their parameters: what each parameter meets (a date, a column's type) is
// worked out once while the file's schema stands.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fusion/sqlite/dialect/lru_cache.h"
#include "fusion/sqlite/dialect/statement_rewriter.h"
#include "fusion/sqlite/library_functions.h"
#include "fusion/sqlite/statement_result.h"
#include "fusion/sqlite/tsql/trigger_runner.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kest::fusion::sqlite {

// Runs SQLite text as it stands, statement after statement; false with SQLite's message.
bool ExecText(sqlite3* db, const std::string& sqlite_sql, std::string& error);

class PreparedStatements {
 public:
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using PreparedStatement = std::unique_ptr<sqlite3_stmt, Finalize>;
  struct Kept {
    PreparedStatement stmt;
    // What each of its parameters meets, as worked out under schema `generation` (0: never).
    struct Meets {
      bool date = false;  // a date
      ColumnType type;    // the type of the column it is written into or compared with
      bool int_column = false;  // that column is an INT
    };
    std::vector<Meets> meets;
    std::uint64_t generation = 0;
    // The names of the columns it gives and which of them hold dates, as read under schema
    // `columns_generation` (0: never).
    ColumnNames column_names;
    std::vector<bool> column_dates;
    std::uint64_t columns_generation = 0;
    // What its functions' hints say, kept for its later runs.
    StatementHints hints;
  };

  PreparedStatements(sqlite3* db, std::size_t capacity) : db_(db), statements_(capacity) {}
  PreparedStatements(const PreparedStatements&) = delete;
  PreparedStatements& operator=(const PreparedStatements&) = delete;

  // The prepared statement for a SQLite text, prepared on first use and kept.
  sqlite3_stmt* Cached(const std::string& sqlite_sql, std::string& error);
  Kept* Entry(const std::string& sqlite_sql, std::string& error);
  // Finalizes every kept statement, before the connection closes.
  void Clear() { statements_.Clear(); }

  // Steps a statement of the SQL object's; when SQLite prepared it afresh for a changed schema,
  // what was worked out from the schema is worked out again. The statement is the running one
  // while it steps.
  int StepStatement(Kept& kept);
  int StepStatement(sqlite3_stmt* stmt);
  // The statement being stepped (StepStatement), for the library's functions.
  RunningStatement& running() { return running_; }
  // Notes a change of the file's schema (by this connection or another), if any.
  void NoteSchema();
  // The count of the schemas seen: what was worked out from the schema holds while it stands.
  std::uint64_t SchemaGeneration() const { return schema_generation_; }
  std::int64_t PragmaValue(const char* pragma);
  // Runs a cached statement that gives no rows.
  bool Step(const std::string& sql, std::string& error);
  bool Step(sqlite3_stmt* stmt, std::string& error);

  // Binds the statement's parameters 1, 2, ...: its literals (a literal that meets a date as
  // that date) and a trigger's variables. A text is bound where it stands in its literal, which
  // outlives the run; one that holds a doubled apostrophe, or a date, from `values`. The caller
  // clears the bindings before either goes. False with the server's message when a literal
  // that meets a date is none.
  bool Bind(Kept& kept, const RewrittenStatement& statement, const tsql::Bindings* bindings,
            std::vector<std::string>& values, std::string& error);

 private:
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

  // Steps the statement with `running` as the running statement.
  int Stepping(sqlite3_stmt* stmt, RunningStatement running);

  sqlite3* db_;
  LruCache<Kept> statements_;
  // The file's schema version as last seen, and a count of the schemas seen.
  std::int64_t schema_version_ = -1;
  std::uint64_t schema_generation_ = 1;
  RunningStatement running_;
};

}  // namespace kest::fusion::sqlite
