#include "fusion/sqlite/dialect/blank_trims.h"

#include <cstddef>
#include <string_view>

#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

bool IsTrim(const Token& token) { return token.IsWord("LTRIM") || token.IsWord("RTRIM"); }

// The column that LTRIM(...) or RTRIM(...) at `name` trims, once or twice: [first, last] a name
// with its qualifiers, `close` the call's ")". False for any other argument.
bool TrimmedColumn(const Tokens& t, std::size_t name, std::size_t end, std::size_t& first,
                   std::size_t& last, std::size_t& close) {
  const std::size_t open = NextSig(t, name + 1, end);
  if (open >= end || !t[open].IsPunct("(")) return false;
  close = MatchParen(t, open, end);
  if (close >= end) return false;
  first = NextSig(t, open + 1, close);
  last = PrevSig(t, close);
  if (first >= close || last == kNoToken || last < first) return false;
  // The other function around the column: LTRIM(RTRIM(c)) or RTRIM(LTRIM(c)).
  if (IsTrim(t[first]) && !t[first].IsWord(t[name].text)) {
    std::size_t inner_close = 0;
    if (!TrimmedColumn(t, first, close, first, last, inner_close)) return false;
    if (NextSig(t, inner_close + 1, close) != close) return false;
    return !IsTrim(t[first]);
  }
  // A name, or names joined by points; never a variable.
  bool name_next = true;
  for (std::size_t k = first; k <= last; ++k) {
    if (t[k].IsSpace()) continue;
    if (name_next ? !IsName(t[k]) || t[k].text.starts_with("@") : !t[k].IsPunct(".")) {
      return false;
    }
    name_next = !name_next;
  }
  return !name_next;
}

// Whether the value at `at` stands alone before a comparison: nothing that binds tighter than
// it (an arithmetic operator, a sign, COLLATE) comes before it.
bool StandsAlone(const Tokens& t, std::size_t at) {
  const std::size_t before = PrevSig(t, at);
  if (before == kNoToken) return false;
  if (t[before].IsPunct("(")) return true;
  for (const std::string_view word : {"WHERE"sv, "AND"sv, "OR"sv, "NOT"sv, "ON"sv, "WHEN"sv,
                                      "HAVING"sv}) {
    if (t[before].IsWord(word)) return true;
  }
  return false;
}

// Whether the '' at `literal` ends its comparison's right operand.
bool EndsOperand(const Tokens& t, std::size_t literal, std::size_t end) {
  const std::size_t after = NextSig(t, literal + 1, end);
  if (after >= end) return true;
  if (t[after].IsPunct(")") || t[after].IsPunct(";")) return true;
  for (const std::string_view word : {"AND"sv, "OR"sv, "THEN"sv, "WHERE"sv, "ORDER"sv, "GROUP"sv,
                                      "UNION"sv}) {
    if (t[after].IsWord(word)) return true;
  }
  return false;
}

}  // namespace

void WithBlankTrimsAsComparisons(const Tokens& t, Tokens& out, std::vector<std::string>& columns) {
  out.clear();
  columns.clear();
  const std::size_t end = t.size();
  std::vector<TableReference> tables;
  bool tables_read = false;
  std::size_t copied = 0;  // the tokens before it are in `out`
  for (std::size_t i = 0; i < end; ++i) {
    if (!IsTrim(t[i]) || !StandsAlone(t, i)) continue;
    std::size_t first = 0, last = 0, close = 0;
    if (!TrimmedColumn(t, i, end, first, last, close)) continue;
    const std::size_t op = NextSig(t, close + 1, end);
    if (op >= end || !(t[op].IsPunct("=") || t[op].IsPunct("<>") || t[op].IsPunct("!="))) continue;
    const std::size_t literal = NextSig(t, op + 1, end);
    if (literal >= end || !t[literal].Is(TokenKind::kString) || t[literal].text != "''" ||
        !EndsOperand(t, literal, end)) {
      continue;
    }
    if (!tables_read) {
      tables = StatementTables(t);
      tables_read = true;
    }
    std::string hint = OperandHint(t, first, last, tables);
    // A column the library cannot find cannot be known to hold text.
    if (hint.empty() || hint == "d" || hint.find('.') == std::string::npos) {
      out.clear();
      columns.clear();
      return;
    }
    columns.push_back(std::move(hint));
    out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(copied),
               t.begin() + static_cast<std::ptrdiff_t>(i));
    out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(first),
               t.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    copied = close + 1;
    i = close;
  }
  if (columns.empty()) return;
  out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(copied), t.end());
}

}  // namespace kest::fusion::sqlite
