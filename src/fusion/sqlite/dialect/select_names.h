#pragma once
// The names of a query's select list as the server binds them, where SQLite binds more: the
// server reads a select-list alias only in ORDER BY (in WHERE, GROUP BY and HAVING a name is a
// table's column, or names nothing: "Invalid column name"), takes ORDER BY of a SELECT DISTINCT
// only of selected items, and takes a column in the select list of a grouped or aggregated
// query only where it is grouped. SQLite runs each of these, with an answer of its own.

#include <string>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// The server's error for a query whose ORDER BY names an item a SELECT DISTINCT does not select,
// or whose select list holds a column neither grouped nor aggregated; "" when there is none.
// `owner`: the library's schema owner, with which the server names a table's column.
std::string SelectListFault(const Tokens& t, const std::string& owner);

// Makes a name in WHERE, GROUP BY or HAVING that is an alias of its query's select list (and
// not that item's own column) name a table's column only, as on the server: qualified with the
// query's one table, so that SQLite finds the table's column or names nothing. Where the query
// has no table it names nothing (the server's error is returned); where it has several the
// statement is refused. `changed`: whether `t` was changed.
std::string AliasesInConditions(Tokens& t, bool& changed);

}  // namespace kest::fusion::sqlite
