#pragma once
// NULLIF(a, b) is the server's CASE WHEN a = b THEN NULL ELSE a END: written so, it compares as
// every other comparison does here (under the collation, a text meeting a date or number column
// read as its type), where SQLite's own nullif would compare by code and without conversion.

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// The statement with each NULLIF(a, b) of two arguments written as that CASE. False, and `t` as
// it was, when it holds none.
bool NullifAsCase(Tokens& t);

}  // namespace kest::fusion::sqlite
