#pragma once
// DECIMAL arithmetic as the server works it: a number written with a point is a DECIMAL of the
// precision and scale it is written with (0.70 is DECIMAL(2, 2)), whole numbers meet it as
// DECIMALs of their own precision, and + - * / % give exact results of the server's precision
// and scale (0.1 + 0.2 is 0.3; 1 / 3.0 is 0.333333), never binary fractions.

#include <string>
#include <string_view>

#include "fusion/sqlite/tsql/value.h"

namespace kest::fusion::sqlite::tsql {

// The precision and scale of a number written with a point and no exponent ("0.70": 2 and 2).
// False for any other text.
bool DecimalType(std::string_view written, int& precision, int& scale);
// The number written as a DECIMAL value; a whole number beyond BIGINT is a DECIMAL of scale 0.
// False for any other text, or more than 38 digits.
bool DecimalOfText(std::string_view written, Value& out);

// Whether a OP b is worked as DECIMALs: both numbers, one a DECIMAL, none a FLOAT.
bool IsDecimalArithmetic(const Value& a, const Value& b);
// a OP b for + - * / %, as IsDecimalArithmetic says; false with the server's message on an
// overflow beyond 38 digits.
bool DecimalArithmetic(char op, const Value& a, const Value& b, Value& out, std::string& error);

// A DECIMAL written with its scale ("2.50", "-0.333333").
std::string DecimalText(const Value& v);

}  // namespace kest::fusion::sqlite::tsql
