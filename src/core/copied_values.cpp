#include "core/copied_values.h"

#include "core/sql_results.h"

namespace kest {

namespace {
// An escape, which never occurs in a statement the system writes, then what it stands for.
constexpr char kEscape = '\x1b';
struct Code {
  char plain;
  char code;
};
constexpr Code kCodes[] = {{'#', 'H'}, {'[', 'B'}, {'{', 'C'}, {kEscape, 'E'}};

// Whether a byte is one a protected value codes.
bool Coded(char c) {
  return c == '#' || c == '[' || c == '{' || c == kEscape;
}
}  // namespace

std::string ProtectValue(std::string_view value) {
  // Nearly every value holds none of them: it is taken as it is.
  std::size_t first = 0;
  while (first < value.size() && !Coded(value[first])) ++first;
  if (first == value.size()) return std::string(value);
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    bool coded = false;
    for (const auto& k : kCodes) {
      if (c == k.plain) {
        out += kEscape;
        out += k.code;
        coded = true;
      }
    }
    if (!coded) out += c;
  }
  return out;
}

void UnprotectInPlace(std::string& text) {
  if (text.find(kEscape) != std::string::npos) text = Unprotect(text);
}

std::string Unprotect(std::string_view text) {
  if (text.find(kEscape) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape && i + 1 < text.size()) {
      bool decoded = false;
      for (const auto& k : kCodes) {
        if (text[i + 1] == k.code) {
          out += k.plain;
          decoded = true;
        }
      }
      if (decoded) {
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string ProtectedLiteral(std::string_view value) {
  return "'" + ProtectValue(Quoted(value)) + "'";
}

}  // namespace kest
