#pragma once
// The rows a statement changes, captured for the Transact-SQL triggers it fires: temporary
// row-level SQLite triggers of this connection copy each new and old row into temporary tables,
// tagged with the nesting level of the statement (kest_capture_level()), and INSERTED and
// DELETED are views of the level whose triggers run (kest_trigger_scope()).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fusion/sqlite/prepared_statements.h"

struct sqlite3;

namespace kest::fusion::sqlite {

class ChangeCapture {
 public:
  ChangeCapture(sqlite3* db, PreparedStatements& statements) : db_(db), statements_(statements) {}
  ChangeCapture(const ChangeCapture&) = delete;
  ChangeCapture& operator=(const ChangeCapture&) = delete;

  // Installs kest_capture_level() and kest_trigger_scope() on the connection.
  void Install();
  // A rollback took the capture objects made since the last commit with it: they are looked
  // at afresh.
  void Forget() { captures_.clear(); }

  // Makes the capture objects of the table, with an index for each of `lookups` it has.
  bool Ensure(const std::string& table, const std::vector<std::string>& lookups,
              std::string& error);
  // The captured rows of the table's statement at `level` are done with.
  bool Clear(const std::string& table, int level, std::string& error);

  // The level whose changed rows the row triggers capture (0: none), and the level whose rows
  // INSERTED and DELETED show; each setter gives back the level it replaces.
  int SetCaptureLevel(int level);
  int SetScopeLevel(int level);

  // The views that stand for INSERTED and DELETED in the statements of the table's triggers.
  static std::string InsertedView(const std::string& table);
  static std::string DeletedView(const std::string& table);

 private:
  // The temporary tables, views, indexes and row triggers that capture a table's changed rows.
  struct Capture {
    bool ready = false;
    std::int64_t schema_version = -1;
    std::string definition;  // the statements that made them
  };

  sqlite3* db_;
  PreparedStatements& statements_;
  std::unordered_map<std::string, Capture> captures_;  // by upper-cased table name
  int capture_level_ = 0;
  int scope_level_ = 0;
};

}  // namespace kest::fusion::sqlite
