/*
 * Carries out the conversions, comparisons and arithmetic on a trigger's values. Operations that
 * can fail return false and fill `error`, while a NULL operand is a success with a NULL or empty
 * result. Mixed operands are first brought to one kind: a text beside a number is read through
 * WholeOfText or RealOfText, and the kind of the number decides which. Arithmetic then hands dates
 * and DECIMALs to their own routines and computes whole numbers in 64 bits, narrowing to the INT
 * range afterwards. No state is kept between calls.
 */
#include "fusion/sqlite/tsql/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/text.h"
#include "fusion/sqlite/dialect/collation.h"
#include "fusion/sqlite/dialect/server_like.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/tsql/decimal.h"

namespace kest::fusion::sqlite::tsql {

namespace {

using Kind = Value::Kind;

// Quotes `value.text` directly, so it must be given a text; a number would show as an empty
// quotation.
std::string ConversionError(const Value& value, const char* type) {
  return "Conversion failed when converting the varchar value '" + value.text + "' to data type " +
         type + ".";
}

// Accepts numbers only: a text would yield its unset `real`, so callers convert texts first.
double AsReal(const Value& v) {
  return v.kind == Kind::kInt ? static_cast<double>(v.integer) : v.real;
}

// A text that meets a number becomes a number of the other's kind.
bool ToNumberLike(const Value& text, const Value& number, Value& out, std::string& error) {
  // The same text can succeed or fail depending on its partner: '1.5' beside the INT 1 is refused
  // because it is not whole, but beside the FLOAT 1.5 it is read as 1.5.
  if (number.kind == Kind::kInt) {
    std::int64_t i = 0;
    if (!WholeOfText(text.text, i)) {
      error = ConversionError(text, "int");
      return false;
    }
    out = Value::Int(i);
    return true;
  }
  double r = 0;
  if (!RealOfText(text.text, r)) {
    error = "Error converting data type varchar to float.";
    return false;
  }
  out = Value::Real(r);
  return true;
}

}  // namespace

Value Value::Int(std::int64_t v) {
  Value x;
  x.kind = Kind::kInt;
  x.integer = v;
  return x;
}

Value Value::Real(double v) {
  Value x;
  x.kind = Kind::kReal;
  x.real = v;
  return x;
}

Value Value::Text(std::string v) {
  Value x;
  x.kind = Kind::kText;
  x.text = std::move(v);
  return x;
}

std::string Value::ToText() const {
  // Must come before the switch, since a DECIMAL is held as kInt or kReal and would lose its scale
  // there.
  if (IsDecimal()) return DecimalText(*this);
  switch (kind) {
    case Kind::kNull:
      return "";
    case Kind::kInt:
      return std::to_string(integer);
    case Kind::kReal: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15g", real);
      return buffer;
    }
    case Kind::kText:
      return text;
  }
  return "";
}

bool ToInt(const Value& value, Value& out, std::string& error) {
  std::int64_t i = 0;
  switch (value.kind) {
    case Kind::kNull:
      out = Value::Null();
      return true;
    case Kind::kInt:
      i = value.integer;
      break;
    case Kind::kReal:
      if (!(std::fabs(value.real) < 9.3e18)) {
        error = "Arithmetic overflow error converting expression to data type int.";
        return false;
      }
      i = static_cast<std::int64_t>(value.real);  // the server cuts the fraction off
      break;
    case Kind::kText:
      if (!WholeOfText(value.text, i)) {
        error = ConversionError(value, "int");
        return false;
      }
      break;
  }
  // Every kind is gathered in a 64-bit integer first, so one range check serves them all: the
  // number 2147483648 and the text '2147483648' both end here.
  if (i < std::numeric_limits<std::int32_t>::min() ||
      i > std::numeric_limits<std::int32_t>::max()) {
    error = "Arithmetic overflow error converting expression to data type int.";
    return false;
  }
  out = Value::Int(i);
  return true;
}

Value ToVarchar(const Value& value, int length) {
  if (value.IsNull()) return Value::Null();
  std::string text = value.ToText();
  // Characters, not bytes: a UTF-8 sequence is kept or dropped whole.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The cut falls on the first byte of the character after the last one kept. With length 2,
    // "aéb" (four bytes) reaches `b` at i = 3 with chars = 2, and resizing to 3 leaves "aé" whole.
    if (chars == static_cast<std::size_t>(length)) {
      text.resize(i);
      break;
    }
    ++chars;
  }
  return Value::Text(std::move(text));
}

// A true result with `order` empty means unknown, which callers must tell apart from false, the
// failure to read a text as a number.
bool Compare(const Value& a, const Value& b, std::optional<int>& order, std::string& error) {
  order.reset();
  if (a.IsNull() || b.IsNull()) return true;
  if (a.kind == Kind::kText && b.kind == Kind::kText) {
    order = CollateCompare(a.text, b.text);
    return true;
  }
  Value x = a, y = b;
  // Two texts have already returned, so at most one of these conversions runs, and the other
  // operand is certain to be a number.
  if (x.kind == Kind::kText && !ToNumberLike(a, b, x, error)) return false;
  if (y.kind == Kind::kText && !ToNumberLike(b, a, y, error)) return false;
  if (x.kind == Kind::kInt && y.kind == Kind::kInt) {
    order = x.integer < y.integer ? -1 : (x.integer == y.integer ? 0 : 1);
  } else {
    const double l = AsReal(x), r = AsReal(y);
    order = l < r ? -1 : (l == r ? 0 : 1);
  }
  return true;
}

std::optional<bool> Like(const Value& value, const Value& pattern) {
  if (value.IsNull() || pattern.IsNull()) return std::nullopt;
  // Numbers are matched in their written form, so 12 is tested as the text "12".
  return ServerLike(value.ToText(), pattern.ToText());
}

namespace {

const char* OperatorName(char op) {
  switch (op) {
    case '+':
      return "add";
    case '-':
      return "subtract";
    case '*':
      return "multiply";
    case '/':
      return "divide";
    case '%':
      return "modulo";
    default:
      return op == '&' ? "'&'" : "'|'";
  }
}

// Whether a whole number is an INT's: one that fits it, unless it is known to be a BIGINT.
bool IsInt(const Value& v) {
  // Size alone is not enough: 3000000000 is no INT even without the flag, and a small BIGINT
  // result stays a BIGINT.
  return v.kind == Kind::kInt && !v.bigint &&
         v.integer >= std::numeric_limits<std::int32_t>::min() &&
         v.integer <= std::numeric_limits<std::int32_t>::max();
}

// A date and a number, or two dates: days; the result a date.
bool DateArithmetic(char op, const Value& a, const Value& b, Value& out, std::string& error) {
  if (op != '+' && op != '-') {
    error =
        std::string("Operand data type datetime is invalid for ") + OperatorName(op) + " operator.";
    return false;
  }
  double days[2] = {0, 0};
  const Value* operands[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    const Value& v = *operands[k];
    // Either operand may be the number. A text that is not flagged as a date must still read as
    // one here, because its partner is a date.
    if (v.IsNumber()) {
      days[k] = AsReal(v);
    } else if (const auto d = DaysOfDate(v.text)) {
      days[k] = *d;
    } else {
      error = "Conversion failed when converting date and/or time from character string.";
      return false;
    }
  }
  const auto date = DateOfDays(op == '+' ? days[0] + days[1] : days[0] - days[1]);
  if (!date) {
    error = "Arithmetic overflow error converting expression to data type datetime.";
    return false;
  }
  out = Value::Text(*date);
  // Without the flag, a further `+ 1` would try to read this text as a whole number and fail.
  out.date = true;
  return true;
}

}  // namespace

bool Arithmetic(char op, const Value& a, const Value& b, Value& out, std::string& error) {
  if (a.IsNull() || b.IsNull()) {
    out = Value::Null();
    return true;
  }
  // Dates are stored as texts, so this has to precede the joining of texts, or a date plus a text
  // would be concatenated.
  if (a.date || b.date) return DateArithmetic(op, a, b, out, error);
  if (op == '+' && a.kind == Kind::kText && b.kind == Kind::kText) {
    out = Value::Text(a.text + b.text);
    return true;
  }
  Value x = a, y = b;
  // With two texts there is no number to say which kind to convert to, so every operator but + is
  // refused.
  if (x.kind == Kind::kText && y.kind == Kind::kText) {
    error = std::string("The data types varchar and varchar are incompatible in the ") +
            OperatorName(op) + " operator.";
    return false;
  }
  if (x.kind == Kind::kText && !ToNumberLike(a, b, x, error)) return false;
  if (y.kind == Kind::kText && !ToNumberLike(b, a, y, error)) return false;
  if ((op == '&' || op == '|') && (x.kind == Kind::kReal || y.kind == Kind::kReal)) {
    error = std::string("The data types float and int are incompatible in the ") +
            OperatorName(op) + " operator.";
    return false;
  }
  const bool zero = y.kind == Kind::kInt ? y.integer == 0 : y.real == 0;
  // Checked ahead of the DECIMAL and whole-number branches; dividing integers by zero is undefined
  // in C++.
  if ((op == '/' || op == '%') && zero) {
    error = "Divide by zero error encountered.";
    return false;
  }
  // The bit operators bypass DECIMAL arithmetic, so a whole DECIMAL held as kInt is combined as a
  // plain integer below.
  if (op != '&' && op != '|' && IsDecimalArithmetic(x, y)) {
    return DecimalArithmetic(op, x, y, out, error);
  }
  if (x.kind == Kind::kInt && y.kind == Kind::kInt) {
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
      case '+':
        overflow = __builtin_add_overflow(x.integer, y.integer, &r);
        break;
      case '-':
        overflow = __builtin_sub_overflow(x.integer, y.integer, &r);
        break;
      case '*':
        overflow = __builtin_mul_overflow(x.integer, y.integer, &r);
        break;
      case '/':
        // The smallest 64-bit number divided by -1 does not fit in 64 bits, and C++ leaves both /
        // and % undefined for that pair. The 0 put in `r` is never returned, as overflow fails
        // below. Otherwise division cuts toward zero (-7 / 2 is -3) and the remainder takes the
        // left sign (-7 % 2 is -1).
        overflow = x.integer == std::numeric_limits<std::int64_t>::min() && y.integer == -1;
        r = overflow ? 0 : x.integer / y.integer;
        break;
      case '%':
        overflow = x.integer == std::numeric_limits<std::int64_t>::min() && y.integer == -1;
        r = overflow ? 0 : x.integer % y.integer;
        break;
      case '&':
        r = x.integer & y.integer;
        break;
      default:
        r = x.integer | y.integer;
        break;
    }
    // Two INTs give an INT.
    const bool ints = IsInt(x) && IsInt(y);
    // Two INTs cannot overflow 64 bits with these operators, so their own range is tested on the
    // result: 2147483647 + 1 gives 2147483648 and fails as an int, while 2147483648 + 1 passes as
    // a BIGINT.
    if (ints && !overflow) {
      overflow = r < std::numeric_limits<std::int32_t>::min() ||
                 r > std::numeric_limits<std::int32_t>::max();
    }
    if (overflow) {
      error = std::string("Arithmetic overflow error converting expression to data type ") +
              (ints ? "int." : "bigint.");
      return false;
    }
    out = Value::Int(r);
    // Keeps the type through a chain: 3000000000 - 2999999999 is 1 but still a BIGINT, so adding
    // 2147483647 to it does not overflow.
    out.bigint = !ints;
    return true;
  }
  const double l = AsReal(x), r = AsReal(y);
  switch (op) {
    case '+':
      out = Value::Real(l + r);
      break;
    case '-':
      out = Value::Real(l - r);
      break;
    case '*':
      out = Value::Real(l * r);
      break;
    case '/':
      out = Value::Real(l / r);
      break;
    // Of the supported operators only % is left, since & and | with a FLOAT were refused above.
    // The result takes the sign of the left operand.
    default:
      out = Value::Real(std::fmod(l, r));
      break;
  }
  return true;
}

// Blanks (spaces) around, a sign, digits; an empty text is 0.
bool WholeOfText(std::string_view text, std::int64_t& out) {
  text = TrimView(text);
  if (text.empty()) {
    out = 0;
    return true;
  }
  const bool negative = text.front() == '-';
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  // Only one sign is taken and a digit must follow it, so "-", "+-5" and "- 5" are no numbers.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return false;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Reading has to reach the end of the text: "12a" and "1.5" stop early, and a magnitude beyond
  // 64 bits sets `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (magnitude > limit) return false;
  // The negation is done unsigned because the magnitude 9223372036854775808, allowed for negatives
  // only, has no positive signed form.
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool RealOfText(std::string_view text, double& out) {
  // strtod needs a terminated string, which a view does not promise.
  const std::string s(TrimView(text));
  if (s.empty()) {
    out = 0;
    return true;
  }
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The finite test also turns away numbers too large for a double, such as "1e999". Unlike
  // WholeOfText, `out` may have been overwritten when this returns false.
  return end == s.c_str() + s.size() && std::isfinite(out) &&
         s.find_first_of("xXnN") == std::string::npos;  // no hexadecimal, infinity or NaN
}

}  // namespace kest::fusion::sqlite::tsql
