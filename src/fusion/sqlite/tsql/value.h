#pragma once
// The values a Transact-SQL trigger computes with, under the rules a SQL Server library applies:
// NULL makes a comparison unknown, texts compare without regard to case or trailing blanks, a
// text meets a number as a number, and a VARCHAR(n) keeps its first n characters. Where the
// server raises an error, these give false and the server's message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kest::fusion::sqlite::tsql {

struct Value {
  enum class Kind { kNull, kInt, kReal, kText };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
  // What the server would know of the value's type beyond its kind: a BIGINT (a whole number is
  // an INT while it fits one), a date (a text "YYYY-MM-DD HH:MM:SS").
  bool bigint = false;
  bool date = false;
  // A DECIMAL(precision, scale) when `scale` is 0 or more: its value is `real` (or `integer`
  // for a whole one), or exactly `digits` where a double cannot hold it ("-12345678901234567890").
  int scale = -1;
  int precision = 0;
  std::string digits;

  static Value Null() { return {}; }
  static Value Int(std::int64_t v);
  static Value Real(double v);
  static Value Text(std::string v);

  bool IsNull() const { return kind == Kind::kNull; }
  bool IsNumber() const { return kind == Kind::kInt || kind == Kind::kReal; }
  bool IsDecimal() const { return scale >= 0 && IsNumber(); }
  // The value written as text; "" for NULL. A DECIMAL keeps its scale (2.50), a FLOAT reads to
  // 15 digits.
  std::string ToText() const;
};

// A text read as a number as the server reads one: spaces around, a sign, digits (and for a
// real a point and an exponent, never hexadecimal, infinity or NaN); an empty text is 0. False
// when the text is no number of that kind.
bool WholeOfText(std::string_view text, std::int64_t& out);
bool RealOfText(std::string_view text, double& out);

// The value a variable of type INT holds after an assignment.
bool ToInt(const Value& value, Value& out, std::string& error);
// The value a VARCHAR(length) variable holds after an assignment: at most `length` characters.
Value ToVarchar(const Value& value, int length);
// The order of two values (-1, 0, 1), or nothing when either is NULL.
bool Compare(const Value& a, const Value& b, std::optional<int>& order, std::string& error);
// Whether `value` matches the LIKE pattern (%, _, [set], [^set], without regard to case);
// nothing when either is NULL.
std::optional<bool> Like(const Value& value, const Value& pattern);
// a + b, a - b, a * b, a / b, a % b, a & b or a | b; + joins two texts. Two INTs give an INT,
// which fails beyond its range, as a BIGINT does beyond its own; a number added to or taken
// from a date is days (a date taken from a date gives one counted from 1900-01-01).
bool Arithmetic(char op, const Value& a, const Value& b, Value& out, std::string& error);

// SQL Server's message for a scalar sub-query that gives several rows (error 512).
inline constexpr const char* kSeveralValuesMessage =
    "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, "
    "<, <= , >, >= or when the subquery is used as an expression.";

}  // namespace kest::fusion::sqlite::tsql
