#pragma once
// LTRIM(RTRIM(column)) = '' asks whether a column holds blanks alone. Under the library's
// collation, which passes over trailing blanks as the server's comparisons do, a text column
// compared with '' answers the same question without a call of a function for each row read;
// in a change, a call of any function would also make SQLite keep a statement journal for it
// inside the change's transaction. Only the library knows a column's type: the comparison
// without the calls holds for a text column of that collation, and the library runs the
// statement as written for any other (RewrittenStatement::untrimmed).

#include <string>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// The statement with each LTRIM(RTRIM(c)), RTRIM(LTRIM(c)), LTRIM(c) or RTRIM(c) of a column c
// that is compared by =, <> or != with the empty text '' (and nothing else) turned into the
// column alone; `columns` gets the hint of each such column (as OperandHint gives it). `out`
// stays empty when the statement has none, or one of them names no column of its tables.
void WithBlankTrimsAsComparisons(const Tokens& t, Tokens& out, std::vector<std::string>& columns);

}  // namespace kest::fusion::sqlite
