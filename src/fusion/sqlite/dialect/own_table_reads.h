#pragma once
// An UPDATE that reads the table it changes. The server works out every new value, and which
// rows change, from the table as it was before the statement; SQLite changes a row before it
// works out the next, so a sub-query worked out again for each row (one that names the row being
// changed) would see rows the same statement has already changed: a swap of two names would
// give both the same one. SQLite works out an UPDATE ... FROM whole before it changes a row, so
// such an UPDATE is given a FROM of one row, which changes nothing else.

#include <string>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// Whether `t` is an UPDATE of `table` (its name without owner) without a FROM list whose
// sub-queries read `table` for each row. `owner`: the library's schema owner.
bool ReadsOwnTableRowByRow(const Tokens& t, const std::string& table, const std::string& owner);

// Gives such an UPDATE its FROM of one row, on its own level before its WHERE.
void ReadOwnTableFirst(Tokens& t);

}  // namespace kest::fusion::sqlite
