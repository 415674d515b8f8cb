#pragma once
// What a statement of a library gives back: its rows, or why it failed.

#include <cstdint>
#include <string>
#include <vector>

namespace kest::fusion::sqlite {

struct QueryResult {
  std::vector<std::string> columns;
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
};

}  // namespace kest::fusion::sqlite
