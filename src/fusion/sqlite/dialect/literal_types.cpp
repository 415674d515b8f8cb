/*
 * Finds the first column of a multi-row VALUES list or a compound query whose literals are of
 * kinds that do not go together, and gives the refusal for it. MixedLiteralTypes walks the tokens
 * and hands each VALUES to ValuesRows and each query's first SELECT to CompoundMembers. Both cut a
 * row or select list into items, add up the kinds seen at each position, and let Mixed judge the
 * sum. Only plain literals count: a column, a call or a calculation leaves its position as it was.
 */
#include "fusion/sqlite/dialect/literal_types.h"

#include <string_view>
#include <vector>

#include "fusion/sqlite/dialect/accepted_forms.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

// The kinds of literal a column holds.
struct Kinds {
  bool text = false;
  bool whole = false;
  bool fraction = false;  // written with a point: a DECIMAL
};

// The literal kind of the value whose significant tokens are `item`, an alias left out: the
// value a column of the list takes from it.
void Classify(const Tokens& t, std::vector<std::size_t> item, Kinds& kinds) {
  // '007' AS CODE is cut to '007'. In CAST('1' AS INT) the token before the last is INT, so the AS
  // within is not taken for an alias.
  if (item.size() >= 3 && t[item[item.size() - 2]].IsWord("AS")) item.resize(item.size() - 2);
  // An alias may stand without AS, as in 5 QTY; a sign before a name is a negated column instead
  // and keeps both tokens.
  if (item.size() == 2 && !t[item[0]].IsPunct("-") && !t[item[0]].IsPunct("+") &&
      IsName(t[item[1]]) && !IsUnicodePrefix(t, item[1])) {
    item.resize(1);
  }
  std::size_t k = 0;
  while (k + 1 < item.size() && (t[item[k]].IsPunct("-") || t[item[k]].IsPunct("+"))) ++k;
  // The prefix of N'abc' is a token of its own, stepped over to reach the string.
  if (k + 2 == item.size() && IsUnicodePrefix(t, item[k])) ++k;
  if (k + 1 != item.size()) return;  // an expression: its type is not read here
  const Token& v = t[item[k]];
  // NULL sets no kind, so it fits beside all of them; 12 is whole and 12.0 a fraction.
  if (v.Is(TokenKind::kString)) kinds.text = true;
  if (v.Is(TokenKind::kNumber)) {
    (v.text.find('.') != std::string::npos ? kinds.fraction : kinds.whole) = true;
  }
}

// The items of a list from `first` to before `end`, split at its own commas.
std::vector<std::vector<std::size_t>> Items(const Tokens& t, std::size_t first, std::size_t end) {
  // There is one item from the start, so an empty list gives one empty item, which Classify passes
  // over.
  std::vector<std::vector<std::size_t>> items(1);
  for (std::size_t i = first; i < end; ++i) {
    if (t[i].IsSpace()) continue;
    // A group in parentheses goes into its item whole: ROUND(A, 2), 5 gives two items, not three.
    if (t[i].IsPunct("(")) {
      const std::size_t close = MatchParen(t, i, end);
      for (std::size_t k = i; k <= close && k < end; ++k) {
        if (!t[k].IsSpace()) items.back().push_back(k);
      }
      i = close;
      continue;
    }
    if (t[i].IsPunct(",")) {
      items.emplace_back();
      continue;
    }
    items.back().push_back(i);
  }
  return items;
}

// Columns are judged from the left: for the rows (1, 'a') and (2.5, 3) the refusal names column 1,
// for 1 beside 2.5, and column 2 is not reached.
std::string Mixed(const std::vector<Kinds>& columns, std::string_view where) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const Kinds& k = columns[c];
    if (k.text && (k.whole || k.fraction)) {
      return RefusalText(std::string("A column of ") + std::string(where) +
                             " with both texts and numbers (column " + std::to_string(c + 1) +
                             "; the server converts its texts to numbers)",
                         "write the column's values in one type");
    }
    if (k.whole && k.fraction) {
      return RefusalText(std::string("A column of ") + std::string(where) +
                             " with both whole numbers and numbers with a point (column " +
                             std::to_string(c + 1) + "; the server makes them all DECIMAL)",
                         "write the column's numbers alike");
    }
  }
  return "";
}

// Kinds are only added, never taken back, so the order of the rows does not matter. A longer row
// widens the columns; a shorter one leaves the rest untouched.
void Merge(std::vector<Kinds>& columns, const Tokens& t,
           const std::vector<std::vector<std::size_t>>& items) {
  if (columns.size() < items.size()) columns.resize(items.size());
  for (std::size_t c = 0; c < items.size(); ++c) Classify(t, items[c], columns[c]);
}

// The rows of a VALUES list at `values`.
std::string ValuesRows(const Tokens& t, std::size_t values) {
  const std::size_t end = t.size();
  std::vector<Kinds> columns;
  int rows = 0;
  for (std::size_t i = NextSig(t, values + 1, end); i < end && t[i].IsPunct("(");) {
    const std::size_t close = MatchParen(t, i, end);
    if (close >= end) break;
    Merge(columns, t, Items(t, i + 1, close));
    ++rows;
    i = NextSig(t, close + 1, end);
    if (i >= end || !t[i].IsPunct(",")) break;
    i = NextSig(t, i + 1, end);
  }
  // A single row has one value in each column and so nothing to mix.
  return rows > 1 ? Mixed(columns, "a VALUES list") : "";
}

bool EndsItems(const Token& t) {
  return IsAnyWord(t, {"FROM"sv, "WHERE"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                       "EXCEPT"sv, "INTERSECT"sv, "INTO"sv});
}

// The members of the compound query whose first SELECT is at `select`, on its level.
std::string CompoundMembers(const Tokens& t, std::size_t select, std::size_t end) {
  std::vector<Kinds> columns;
  int members = 0;
  for (std::size_t i = select; i < end;) {
    // The member's select list.
    std::size_t first = NextSig(t, i + 1, end);
    if (first < end && (t[first].IsWord("DISTINCT") || t[first].IsWord("ALL"))) {
      first = NextSig(t, first + 1, end);
    }
    if (first < end && t[first].IsWord("TOP")) {
      first = NextSig(t, first + 1, end);
      // Both TOP (10) and TOP 10 are passed, or the count would become part of the first column's
      // item.
      if (first < end && t[first].IsPunct("(")) first = MatchParen(t, first, end);
      first = NextSig(t, first + 1, end);
    }
    std::size_t stop = first;
    while (stop < end && !EndsItems(t[stop]) && !t[stop].IsPunct(")") && !t[stop].IsPunct(";")) {
      stop = t[stop].IsPunct("(") ? MatchParen(t, stop, end) + 1 : stop + 1;
    }
    // An unclosed parenthesis can carry the scan one past the end, hence the limit.
    Merge(columns, t, Items(t, first, std::min(stop, end)));
    ++members;
    // The next member: after UNION [ALL], EXCEPT or INTERSECT of this level.
    std::size_t next = end;
    // Parentheses are jumped, so a UNION inside a sub-query is not taken for one of this level.
    for (std::size_t k = stop; k < end; ++k) {
      if (t[k].IsPunct("(")) {
        k = MatchParen(t, k, end);
        continue;
      }
      if (t[k].IsPunct(")") || t[k].IsPunct(";")) break;
      if (IsAnyWord(t[k], {"UNION"sv, "EXCEPT"sv, "INTERSECT"sv})) {
        std::size_t n = NextSig(t, k + 1, end);
        if (n < end && t[n].IsWord("ALL")) n = NextSig(t, n + 1, end);
        while (n < end && t[n].IsPunct("(")) n = NextSig(t, n + 1, end);
        if (n < end && t[n].IsWord("SELECT")) next = n;
        break;
      }
    }
    if (next == end) break;
    i = next;
  }
  return members > 1 ? Mixed(columns, "a UNION, EXCEPT or INTERSECT") : "";
}

}  // namespace

std::string MixedLiteralTypes(const Tokens& t) {
  const std::size_t end = t.size();
  // Each query's first SELECT: one that follows no UNION, EXCEPT or INTERSECT.
  for (std::size_t i = 0; i < end; ++i) {
    if (t[i].IsWord("VALUES")) {
      if (std::string refusal = ValuesRows(t, i); !refusal.empty()) return refusal;
      continue;
    }
    if (!t[i].IsWord("SELECT")) continue;
    std::size_t before = PrevSig(t, i);
    while (before != kNoToken && t[before].IsPunct("(")) before = PrevSig(t, before);
    // This SELECT was read with its query's first one; begun here, the reading would miss the
    // members before it.
    if (before != kNoToken && (IsAnyWord(t[before], {"UNION"sv, "EXCEPT"sv, "INTERSECT"sv}) ||
                               t[before].IsWord("ALL"))) {
      continue;
    }
    if (std::string refusal = CompoundMembers(t, i, end); !refusal.empty()) return refusal;
  }
  return "";
}

}  // namespace kest::fusion::sqlite
