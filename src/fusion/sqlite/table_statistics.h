#pragma once
// SQLite's statistics of the tables the statements of triggers fill, taken afresh as they grow:
// a trigger's statements search the table once for every row they walk, and without statistics
// SQLite may read the whole table each time.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "fusion/sqlite/prepared_statements.h"

struct sqlite3;

namespace kest::fusion::sqlite {

class TableStatistics {
 public:
  TableStatistics(sqlite3* db, PreparedStatements& statements) : db_(db), statements_(statements) {}
  TableStatistics(const TableStatistics&) = delete;
  TableStatistics& operator=(const TableStatistics&) = delete;

  // A rollback took back what was counted: counted afresh.
  void Forget() { growth_.clear(); }
  // Notes rows a trigger's statement added to a table, and takes SQLite's statistics of the
  // table afresh once it has grown by as many rows as it held when they were last taken. False
  // with SQLite's message when that failed and took the transaction with it.
  bool NoteGrowth(const std::string& table, std::int64_t rows, std::string& error);

 private:
  // Rows the statements of triggers added to a table since SQLite's statistics of it were last
  // taken, and how many rows it held then (-1: not read yet).
  struct Growth {
    std::int64_t analysed = -1;
    std::int64_t added = 0;
  };
  // The rows the table held when its statistics were taken; 0 when there are none.
  std::int64_t AnalysedRows(const std::string& table);

  sqlite3* db_;
  PreparedStatements& statements_;
  std::unordered_map<std::string, Growth> growth_;  // by upper-cased table name
};

}  // namespace kest::fusion::sqlite
