#pragma once
// One library's SQLite file, run as a SQL Server library would run the system's statements:
// the statement is rewritten, run, and its result materialised.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/sql_rewriter.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kest::fusion::sqlite {

struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // NULL reads as ""
  std::int32_t rows_affected = 0;
};

struct SqlFailure {
  std::int32_t number = 0;    // never 0 or 9 (those mean "no error" to the callers)
  std::int32_t sql_code = 0;  // 12 missing object, 13 rejected data, 3 anything else
  std::string description;
};

// Whether a failure's number says that the library file itself refused the work (read-only,
// full disk, I/O error, locked longer than the busy timeout, unreadable) rather than the
// statement: SQLite's primary result codes, as the object reports them.
bool IsLibraryFailure(std::int32_t number);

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

  sqlite3* handle() const { return db_; }
  const RewriteContext& context() const { return context_; }

 private:
  LibraryDatabase(sqlite3* db, const LibraryConfig& config);
  bool RunSqlite(const std::string& sqlite_sql, const std::vector<Token>& parameters, bool writes,
                 QueryResult& result, SqlFailure& failure, const std::string& original);
  bool RunRewritten(const RewrittenStatement& statement, const std::string& original,
                    QueryResult& result, SqlFailure& failure, int depth);
  // A user table of that name, in any case.
  bool TableExists(const std::string& name);
  bool CreateTrigger(const RewrittenStatement& s, const std::string& text, SqlFailure& failure);
  bool DropTrigger(const std::string& name, SqlFailure& failure);
  bool TriggerOrder(const RewrittenStatement& s, SqlFailure& failure);
  void Fail(SqlFailure& failure, std::int32_t number, std::int32_t sql_code,
            const std::string& message, const std::string& original) const;

  // Prepared statements by their SQLite text, most recently used first.
  sqlite3_stmt* Cached(const std::string& sqlite_sql, std::string& error);

  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  RewriteContext context_;
  std::list<std::pair<std::string, sqlite3_stmt*>> cache_;
  std::unordered_map<std::string, std::list<std::pair<std::string, sqlite3_stmt*>>::iterator>
      index_;
};

}  // namespace kest::fusion::sqlite
