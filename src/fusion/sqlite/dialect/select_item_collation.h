#pragma once
// A literal that stands as a whole item of a select list. SQLite gives such a value no
// collation, so a UNION, INTERSECT or EXCEPT of literals, a DISTINCT of them and a derived
// table's column made of them would be told apart byte by byte ('a' and 'A' two rows), where
// the server compares them under its collation. The rewriting gives them the library's.

#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

// Marks, in `marks.lone_operand`, every text literal and @variable that is a whole select item
// (with or without its alias) and is compared with no column.
void CollateSelectItems(const Tokens& t, CollationMarks& marks);

}  // namespace kest::fusion::sqlite
