/*
 * Computes DECIMAL results on 128-bit integers, so that no digits are lost to binary fractions.
 * DecimalArithmetic turns both operands into Exact form with ToExact, works on the mantissas,
 * settles the result's precision and scale, and hands it back through FromExact. A Value carries a
 * double, which is too short for long results, so FromExact adds the digits as text and ToExact
 * prefers that text, which keeps chained calculations exact. Nothing is shared between calls.
 */
#include "fusion/sqlite/tsql/decimal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kest::fusion::sqlite::tsql {

namespace {

using Wide = __int128;  // 38 decimal digits fit

constexpr int kMaxPrecision = 38;
constexpr const char* kOverflow =
    "Arithmetic overflow error converting expression to data type numeric.";

// A DECIMAL as its digits: value = mantissa / 10^scale.
struct Exact {
  // -12.50 is mantissa -1250, precision 4, scale 2: trailing zeros count.
  Wide mantissa = 0;
  int precision = 1;
  int scale = 0;
};

Wide Power(int n) {
  Wide p = 1;
  for (int k = 0; k < n; ++k) p *= 10;
  return p;
}

int DigitCount(Wide v) {
  if (v < 0) v = -v;
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// A Wide reaches about 1.7 * 10^38, so it can hold some 39-digit values that a DECIMAL cannot.
bool Fits(Wide v) { return DigitCount(v) <= kMaxPrecision; }

// Multiplies by 10^n, false on overflow.
bool Scale(Wide& v, int n) {
  for (int k = 0; k < n; ++k) {
    // Tested before multiplying, as signed overflow is undefined. On false v may be partly scaled,
    // so callers drop it.
    if (v > std::numeric_limits<Wide>::max() / 10 || v < std::numeric_limits<Wide>::min() / 10) {
      return false;
    }
    v *= 10;
  }
  return true;
}

// Drops n digits, rounding half away from zero.
Wide RoundOff(Wide v, int n) {
  if (n <= 0) return v;
  const Wide p = Power(n);
  Wide q = v / p;
  const Wide rest = v % p;
  // The remainder has the sign of v, so at most one test applies: with n = 1, 1235 gives 123 rest
  // 5 and becomes 124, and -1235 becomes -124.
  if (rest * 2 >= p) ++q;
  if (rest * 2 <= -p) --q;
  return q;
}

std::string Text(Wide mantissa, int scale) {
  const bool negative = mantissa < 0;
  Wide m = negative ? -mantissa : mantissa;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  } while (m != 0);
  if (scale > 0) {
    // Zeros are added until one digit stands before the point: mantissa 5 at scale 3 becomes 0005,
    // then 0.005.
    if (static_cast<int>(digits.size()) <= scale) {
      digits.insert(0, static_cast<std::size_t>(scale + 1) - digits.size(), '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
  }
  return negative ? "-" + digits : digits;
}

bool Parse(std::string_view text, Exact& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  Wide m = 0;
  int digits = 0, scale = 0;
  bool point = false, any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    any = true;
    // Leading zeros do not use up precision, though those after the point count in the scale:
    // 0.050 has 2 digits but scale 3, so its precision is 3.
    if (m != 0 || c != '0') ++digits;
    if (digits > kMaxPrecision) return false;
    m = m * 10 + (c - '0');
    if (point) ++scale;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (!any || i != text.size()) return false;
  out.mantissa = negative ? -m : m;
  out.scale = scale;
  out.precision = std::max({digits, scale, 1});
  return true;
}

bool ToExact(const Value& v, Exact& out) {
  if (!v.digits.empty() && Parse(v.digits, out)) {
    if (v.precision > 0) out.precision = std::max(out.precision, v.precision);
    return true;
  }
  if (v.kind == Value::Kind::kInt) {
    out.mantissa = v.integer;
    out.scale = 0;
    out.precision = v.precision > 0 ? v.precision : (v.bigint ? 19 : 10);
    return true;
  }
  const int scale = std::max(v.scale, 0);
  // Written as a negation so that NaN, which fails every comparison, is refused along with values
  // too large.
  if (!(std::fabs(v.real) < 1e38)) return false;
  char buffer[80];
  // Printing at the value's scale rounds away the double's binary error: 2.675 at scale 3 gives
  // exactly 2675.
  std::snprintf(buffer, sizeof buffer, "%.*f", scale, v.real);
  if (!Parse(buffer, out)) return false;
  out.scale = scale;
  out.precision = std::max(v.precision, out.precision);
  return true;
}

Value FromExact(const Exact& e) {
  Value v;
  if (e.scale == 0 && e.mantissa >= std::numeric_limits<std::int64_t>::min() &&
      e.mantissa <= std::numeric_limits<std::int64_t>::max()) {
    v = Value::Int(static_cast<std::int64_t>(e.mantissa));
  } else {
    const std::string text = Text(e.mantissa, e.scale);
    v = Value::Real(std::strtod(text.c_str(), nullptr));
    // A double holds 15 digits for certain.
    if (DigitCount(e.mantissa) > 15) v.digits = text;
  }
  // Set last, because the assignments above replace v whole.
  v.scale = e.scale;
  v.precision = e.precision;
  return v;
}

// The scale kept where a product's or a quotient's precision passes 38: the whole digits are
// kept, and the fraction gives way down to 6 digits.
int ReducedScale(int precision, int scale) {
  if (precision <= kMaxPrecision) return scale;
  const int whole = precision - scale;
  // Precision 41 with scale 20 has 21 whole digits, which leaves a scale of 17. From 32 whole
  // digits on, 38 less the whole digits would be 6 or lower, so 6 takes over.
  if (whole < 32) return std::min(scale, kMaxPrecision - whole);
  return std::min(scale, 6);
}

}  // namespace

bool DecimalType(std::string_view written, int& precision, int& scale) {
  if (written.find('.') == std::string_view::npos) return false;
  Exact e;
  if (!Parse(written, e)) return false;
  precision = e.precision;
  scale = e.scale;
  return true;
}

bool DecimalOfText(std::string_view written, Value& out) {
  Exact e;
  if (written.find_first_of("eE") != std::string_view::npos || !Parse(written, e)) return false;
  out = FromExact(e);
  return true;
}

bool IsDecimalArithmetic(const Value& a, const Value& b) {
  auto exact = [](const Value& v) {
    return !v.date && (v.IsDecimal() || v.kind == Value::Kind::kInt);
  };
  return (a.IsDecimal() || b.IsDecimal()) && exact(a) && exact(b);
}

// The divisor must not be zero for '/' and '%'. out is written only on success, after both
// operands have been read.
bool DecimalArithmetic(char op, const Value& a, const Value& b, Value& out, std::string& error) {
  Exact x, y, r;
  if (!ToExact(a, x) || !ToExact(b, y)) {
    error = kOverflow;
    return false;
  }
  const int whole = std::max(x.precision - x.scale, y.precision - y.scale);
  switch (op) {
    case '+':
    case '-':
    case '%': {
      r.scale = std::max(x.scale, y.scale);
      if (!Scale(x.mantissa, r.scale - x.scale) || !Scale(y.mantissa, r.scale - y.scale)) {
        error = kOverflow;
        return false;
      }
      if (op == '%') {
        r.precision = std::min(x.precision - x.scale, y.precision - y.scale) + r.scale;
        // The result takes the dividend's sign: -7.5 % 2 is -75 % 20 = -15 at scale 1, so -1.5.
        r.mantissa = x.mantissa % y.mantissa;
        break;
      }
      r.mantissa = op == '+' ? x.mantissa + y.mantissa : x.mantissa - y.mantissa;
      r.precision = whole + r.scale + 1;
      if (r.precision > kMaxPrecision) {
        // Unlike ReducedScale, this has no floor of 6: 33 whole digits with scale 10 keep 5
        // decimals.
        const int kept = std::max(0, std::min(r.scale, kMaxPrecision - whole));
        r.mantissa = RoundOff(r.mantissa, r.scale - kept);
        r.scale = kept;
        r.precision = kMaxPrecision;
      }
      break;
    }
    case '*': {
      if (__builtin_mul_overflow(x.mantissa, y.mantissa, &r.mantissa)) {
        error = kOverflow;
        return false;
      }
      r.scale = x.scale + y.scale;
      r.precision = x.precision + y.precision + 1;
      const int kept = ReducedScale(r.precision, r.scale);
      r.mantissa = RoundOff(r.mantissa, r.scale - kept);
      r.scale = kept;
      r.precision = std::min(r.precision, kMaxPrecision);
      break;
    }
    default: {  // '/': the quotient is cut off at its scale
      const int scale = std::max(6, x.scale + y.precision + 1);
      const int precision = x.precision - x.scale + y.scale + scale;
      r.scale = ReducedScale(precision, scale);
      r.precision = std::min(precision, kMaxPrecision);
      Wide dividend = x.mantissa, divisor = y.mantissa;
      // Shifting by this many digits makes the integer quotient come out at r.scale. For 1.0 / 3
      // with precisions 2 and 10 the scale is 12 and the shift 11: 10^12 / 3 gives 333333333333,
      // read as 0.333333333333. A negative shift scales the divisor instead.
      const int shift = r.scale - x.scale + y.scale;
      if (!Scale(shift >= 0 ? dividend : divisor, std::abs(shift))) {
        error = kOverflow;
        return false;
      }
      r.mantissa = dividend / divisor;
      break;
    }
  }
  if (!Fits(r.mantissa)) {
    error = kOverflow;
    return false;
  }
  out = FromExact(r);
  return true;
}

// Writes the full scale, so a real 3 with scale 2 gives 3.00; a real of 1e38 or more without
// digits gives an empty string.
std::string DecimalText(const Value& v) {
  Exact e;
  if (!ToExact(v, e)) return v.kind == Value::Kind::kInt ? std::to_string(v.integer) : "";
  return Text(e.mantissa, e.scale);
}

}  // namespace kest::fusion::sqlite::tsql
