#pragma once
// The type the server gives a column of a multi-row VALUES list or of a UNION, EXCEPT or
// INTERSECT: the highest of its values' types, to which every other value is converted (a
// number beside '007' makes it 7, beside 'a' fails). Here each value keeps its own type, so a
// column whose literals are of types the server would convert is refused.

#include <string>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// The refusal of a statement with such a column, else "".
std::string MixedLiteralTypes(const Tokens& t);

}  // namespace kest::fusion::sqlite
