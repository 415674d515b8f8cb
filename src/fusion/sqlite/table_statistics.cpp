#include "fusion/sqlite/table_statistics.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

// The rows a trigger's statements add to a table before SQLite's statistics of it are first
// taken.
constexpr std::int64_t kFirstStatistics = 500;

}  // namespace

bool TableStatistics::NoteGrowth(const std::string& table, std::int64_t rows, std::string& error) {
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
  if (ExecText(db_, "ANALYZE main." + QuoteName(table), refused)) {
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

std::int64_t TableStatistics::AnalysedRows(const std::string& table) {
  std::string error;
  sqlite3_stmt* stmt = statements_.Cached(
      "SELECT stat FROM main.sqlite_stat1 WHERE tbl = ?1 COLLATE NOCASE LIMIT 1", error);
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
