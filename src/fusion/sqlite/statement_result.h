#pragma once
// What a statement of a library gives back: its rows, or why it failed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kest::fusion::sqlite {

// The names of a result's columns, shared with the prepared statement that gave them rather than
// copied for every run. A list once made is never changed: the statement reads its names into a
// new list when SQLite prepares it afresh, and a result still holding the old list keeps it.
class ColumnNames {
 public:
  ColumnNames() = default;
  explicit ColumnNames(std::vector<std::string> names)
      : names_(std::make_shared<const std::vector<std::string>>(std::move(names))) {}

  std::size_t size() const { return names_ ? names_->size() : 0; }
  bool empty() const { return size() == 0; }
  const std::string& operator[](std::size_t i) const { return (*names_)[i]; }
  void clear() { names_.reset(); }

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
};

struct QueryResult {
  ColumnNames columns;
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

  // No failure, as SqlFailure{} is, with the room of its texts kept: cleared for every statement.
  void Clear() {
    number = 0;
    sql_code = 0;
    description.clear();
    cause.clear();
  }
};

}  // namespace kest::fusion::sqlite
