#include "fusion/sqlite/statement_result.h"

#include <utility>

namespace kest::fusion::sqlite {

namespace {

// How many emptied rows are kept for their room: the statements sent over and over give a row
// or a few, and a long result's rows are not held on to once it is gone.
constexpr std::size_t kSpareRows = 16;

}  // namespace

void QueryResult::Empty() {
  for (auto& row : rows) {
    if (spare_rows_.size() == kSpareRows) break;
    spare_rows_.push_back(std::move(row));
  }
  rows.clear();
  if (!columns.empty()) {
    spare_columns_.swap(columns);
    columns.clear();
  }
}

void QueryResult::SetColumns(const std::vector<std::string>& names) {
  if (columns.empty() && !names.empty()) columns.swap(spare_columns_);
  // Assigned over the texts there are, which keep their room.
  columns = names;
}

std::vector<std::string>& QueryResult::AddRow(std::size_t count) {
  if (spare_rows_.empty()) return rows.emplace_back(count);
  std::vector<std::string>& row = rows.emplace_back(std::move(spare_rows_.back()));
  spare_rows_.pop_back();
  for (auto& text : row) text.clear();
  row.resize(count);
  return row;
}

}  // namespace kest::fusion::sqlite
