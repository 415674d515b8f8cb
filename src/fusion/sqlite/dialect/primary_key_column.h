#pragma once
// A column of CREATE TABLE that is the table's PRIMARY KEY, as the server keeps it: its values
// are never NULL and unique (under the collation, for a text). SQLite would take NULL into a
// PRIMARY KEY column, and an INTEGER PRIMARY KEY for the row's own number, giving a NULL
// inserted into it a number of its own; written NOT NULL and as INT, it is a plain unique key.

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// CREATE TABLE with its column's PRIMARY KEY written so; `t` as it was when it has none.
void PrimaryKeyColumn(Tokens& t);

}  // namespace kest::fusion::sqlite
