#pragma once
// Where the server converts a date to text without a CAST, it writes it in its style 0
// ('Mar  2 2025  9:30AM'), not in the form the library keeps dates in: as the argument of a
// text function (SUBSTRING(OPEN_DATE, 1, 3) is 'Mar') and as a value written into a text column
// (also through MIN, MAX, ISNULL or a sub-query of one value). What is a date is known for
// GETDATE() and a CAST to a date type as the statement is read, and for a column only to the
// library: the rewriting gives the library the column (a hint, as OperandHint makes one).

#include <cstddef>
#include <string>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

// The hint of the date that the value from `first` to `last` may be: "d" for GETDATE() and its
// kin or a CAST to a date type, the column's hint for a column's value; the value may be that
// one within MIN(...), MAX(...), the first argument of ISNULL(...), parentheses or a sub-query
// that selects it alone. "" for any other value.
std::string WrittenDateHint(const Tokens& t, std::size_t first, std::size_t last,
                            const std::vector<TableReference>& tables);

// Each result of a CASE and each argument of a COALESCE from `first` to `last` (also within
// others) that WrittenDateHint finds may be a date, wrapped in a call of kest_dated, which marks
// a date's value: the CASE or COALESCE gives it with its mark, which a text column, LIKE, a text
// function and + read as the server reads the date the CASE or COALESCE is of. False when none
// may be.
bool MarkDatedBranches(const Tokens& t, std::size_t first, std::size_t last,
                       const std::vector<TableReference>& tables, CallOpens& opens,
                       CallCloses& closes);

// The statement with the text argument of each text function (SUBSTRING, UPPER, LOWER, LTRIM,
// RTRIM, REPLACE, LEN) that may be a date turned into a call of kest_text, which writes a date as
// the server does; `out` stays empty when the statement has none.
void WithDatesInWords(const Tokens& t, Tokens& out);

}  // namespace kest::fusion::sqlite
