#pragma once
// What a statement of a library gives back: its rows, or why it failed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kest::fusion::sqlite {

struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // NULL reads as ""
  std::int32_t rows_affected = 0;

  // Empties the result. The texts of its rows and columns keep their room for the next
  // result's, which a SQL object asks for statement after statement.
  void Empty();
  // Gives the result these columns' names, in the room of the last names it had.
  void SetColumns(const std::vector<std::string>& names);
  // A new last row of `columns` empty texts, in the room of a row of an earlier result when
  // there is one.
  std::vector<std::string>& AddRow(std::size_t columns);

 private:
  // Rows and names emptied, kept for their texts' room; never part of the result.
  std::vector<std::vector<std::string>> spare_rows_;
  std::vector<std::string> spare_columns_;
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

}  // namespace kest::fusion::sqlite
