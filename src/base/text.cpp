/*
 * Byte-wise text helpers in which only ASCII letters have case, so results do not depend on the
 * locale. The comparisons and searches that ignore case all come down to EqualsNoCase, and both
 * replacing functions share one loop that differs only in the search handed to it. Numbers are
 * read by hand: Val takes a leading number, ValInt rounds and clamps what Val gives, and
 * IsPlainNumber checks a whole text without converting it. Nothing here keeps state between calls.
 */
#include "base/text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kest {

namespace {
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string UCase(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = Upper(c);
  return out;
}

std::string LCase(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

std::string LTrim(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return std::string(text.substr(b));
}

std::string RTrim(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

// The view points into the caller's text and must not outlive it. For "  a b " the first non-blank
// is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters remain: "a b". A text of spaces only
// gives an empty view.
std::string_view TrimView(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Most texts compared so are written alike: only bytes that differ are upper-cased.
    if (a[i] != b[i] && Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test has to come first: with a longer suffix the unsigned subtraction would wrap
  // round and substr would throw.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  // An empty needle is found at `from` itself, up to and including the end of the text, as
  // std::string_view::find does it.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  const char upper = Upper(needle[0]);
  const char lower = Lower(needle[0]);
  const std::string_view rest = needle.substr(1);
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (upper == lower) {
      // A first character without case is found the fast way.
      i = text.find(upper, i);
      // The jump may land too near the end for the whole needle to fit; later hits would be nearer
      // still, so the search ends.
      if (i == std::string_view::npos || i + needle.size() > text.size()) break;
    } else if (text[i] != upper && text[i] != lower) {
      continue;
    }
    // The first character has matched by now, so only the rest of the needle is compared.
    if (EqualsNoCase(text.substr(i + 1, rest.size()), rest)) return i;
  }
  return std::string_view::npos;
}

bool ContainsNoCase(std::string_view text, std::string_view needle) {
  return FindNoCase(text, needle) != std::string_view::npos;
}

bool Contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

namespace {

// Replaces every hit that `find(text, from, pos)` reports, left to right.
template <typename Find>
std::string ReplaceEach(std::string_view text, std::string_view from, std::string_view to,
                        Find find) {
  // An empty `from` would be found again at the same place for ever, as the position would never
  // move on.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = find(text, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // Goes on behind the hit in the source text: "aaa" with "aa" replaced by "b" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceEach(text, from, to, [](std::string_view t, std::string_view f, std::size_t p) {
    return t.find(f, p);
  });
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
  return ReplaceEach(text, from, to, [](std::string_view t, std::string_view f, std::size_t p) {
    return FindNoCase(t, f, p);
  });
}

// Gives one part more than there are separators, empty ones included: "a,,b" makes three parts,
// "a," makes "a" and "", and an empty text makes one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    const auto hit = text.find(separator, pos);
    if (hit == std::string_view::npos) {
      parts.emplace_back(text.substr(pos));
      return parts;
    }
    parts.emplace_back(text.substr(pos, hit - pos));
    pos = hit + 1;
  }
}

// Reading stops at the first character that does not fit, and exponents are not read: "12abc"
// gives 12 and "1e3" gives 1.
double Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    any = true;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    // Each decimal digit weighs a tenth of the one before: "1.25" is 1 + 2 * 0.1 + 5 * 0.01.
    double scale = 0.1;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value += (text[i] - '0') * scale;
      scale /= 10;
      any = true;
      ++i;
    }
  }
  return any ? sign * value : 0;
}

bool IsPlainNumber(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+" do
  // not.
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over, even a trailing blank, makes the text no plain number.
  return i == text.size();
}

std::int32_t ValInt(std::string_view text) {
  const double v = std::round(Val(text));
  // Clamped before the cast, because converting a double outside the range of the integer type is
  // undefined: "3000000000" gives 2147483647.
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::string FormatWhole(double value) {
  const double r = std::round(value);
  if (r == 0) return "0";
  // The bound lies just below 2^63, so the cast to long long stays in range; larger values are
  // printed from the double.
  if (std::fabs(r) < 9.2e18) return std::to_string(static_cast<long long>(r));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", r);
  return buf;
}

}  // namespace kest
