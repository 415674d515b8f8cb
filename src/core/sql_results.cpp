/*
 * Each reader of the last result gets the SQL object through Sql and gives an empty or zero answer
 * when it is null; LastStatementFailed counts that as failure.
 */
#include "core/sql_results.h"

#include "base/text.h"
#include "core/program.h"

namespace kest {

std::string Quoted(std::string_view value) {
  // O'Brien becomes O''Brien; the enclosing apostrophes are left to the caller.
  return ReplaceAll(value, "'", "''");
}

fusion::PCDSQL* Sql(Program& p) {
  return p.core.pSQL.get();
}

std::string FirstValue(Program& p) {
  auto* sql = Sql(p);
  return sql ? sql->ColumnValue(1) : std::string();
}

std::vector<std::vector<std::string>> ReadRows(Program& p, int columns) {
  std::vector<std::vector<std::string>> rows;
  auto* sql = Sql(p);
  if (!sql) return rows;
  if (sql->RowCount() > 0 && sql->ColumnCount() > 0) {
    // RunSQL has already moved to row 1, so that row is read before NextRow advances.
    do {
      auto& row = rows.emplace_back();
      for (int c = 1; c <= columns; ++c) row.push_back(sql->ColumnValue(c));
    } while (sql->NextRow() != 0);
  }
  sql->ReleaseResults();
  return rows;
}

std::vector<std::string> ReadColumn(Program& p) {
  std::vector<std::string> values;
  // ReadRows(p, 1) puts exactly one value in each row, so row[0] exists.
  for (auto& row : ReadRows(p, 1)) values.push_back(std::move(row[0]));
  return values;
}

void Release(Program& p) {
  if (auto* sql = Sql(p)) sql->ReleaseResults();
}

std::int32_t RowsAffected(Program& p) {
  auto* sql = Sql(p);
  // A lost object also gives 0, which LastStatementFailed tells apart from no change.
  return sql ? sql->RowsAffected() : 0;
}

bool StatementFailed(const fusion::PCDSQL& sql) {
  return !NoSqlError(sql.SqlErrorCode());
}

bool LastStatementFailed(Program& p) {
  auto* sql = Sql(p);
  return !sql || StatementFailed(*sql);
}

}  // namespace kest
