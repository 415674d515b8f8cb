#include "fusion/sqlite/dialect/select_item_collation.h"

#include <string_view>
#include <vector>

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

// Words that end a select list.
bool EndsList(const Token& t) {
  return IsAnyWord(t, {"FROM"sv, "INTO"sv, "WHERE"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv,
                       "UNION"sv, "EXCEPT"sv, "INTERSECT"sv});
}

// Whether the token at k, the first after a select list's value, ends its item: a comma, the
// list's end, or an alias.
bool EndsItem(const Tokens& t, std::size_t k) {
  if (k >= t.size()) return true;
  const Token& tok = t[k];
  if (tok.IsPunct(",") || tok.IsPunct(")") || tok.IsPunct(";") || EndsList(tok)) return true;
  if (tok.IsWord("AS")) return true;
  return (IsName(tok) && tok.kind != TokenKind::kWord) ||
         (tok.Is(TokenKind::kWord) && tok.text[0] != '@' && !IsAnyWord(tok, {"COLLATE"sv, "IS"sv,
                                                                                 "LIKE"sv, "IN"sv,
                                                                                 "NOT"sv,
                                                                                 "BETWEEN"sv,
                                                                                 "AND"sv, "OR"sv}));
}

// Whether the token at k is a text literal (N'x' from its N) or an @variable.
bool IsItemValue(const Tokens& t, std::size_t k, std::size_t& value) {
  value = k;
  if (IsUnicodePrefix(t, k)) value = k + 1;
  const Token& tok = t[value];
  return tok.Is(TokenKind::kString) ||
         (tok.Is(TokenKind::kWord) && tok.text.size() > 1 && tok.text[0] == '@' &&
          tok.text[1] != '@');
}

}  // namespace

void CollateSelectItems(const Tokens& t, CollationMarks& marks) {
  const std::size_t end = t.size();
  if (marks.lone_operand.size() < end) marks.lone_operand.resize(end);
  // By depth: whether a select list is being read, and where its next item starts.
  std::vector<bool> list{false};
  std::size_t item_start = end;
  for (std::size_t k = 0; k < end; ++k) {
    const Token& tok = t[k];
    if (tok.IsSpace()) continue;
    if (tok.IsPunct("(")) {
      list.push_back(false);
      continue;
    }
    if (tok.IsPunct(")")) {
      if (list.size() > 1) list.pop_back();
      continue;
    }
    if (tok.IsWord("SELECT")) {
      list.back() = true;
      // Past DISTINCT or ALL and TOP n or TOP (n).
      std::size_t next = NextSig(t, k + 1, end);
      if (next < end && IsAnyWord(t[next], {"DISTINCT"sv, "ALL"sv})) {
        next = NextSig(t, next + 1, end);
      }
      if (next < end && t[next].IsWord("TOP")) {
        next = NextSig(t, next + 1, end);
        if (next < end && t[next].IsPunct("(")) next = MatchParen(t, next, end);
        next = NextSig(t, next + 1, end);
      }
      item_start = next;
      continue;
    }
    if (EndsList(tok)) list.back() = false;
    if (!list.back()) continue;
    if (tok.IsPunct(",")) {
      item_start = NextSig(t, k + 1, end);
      continue;
    }
    if (k != item_start) continue;
    std::size_t value = k;
    if (!IsItemValue(t, k, value)) continue;
    if (EndsItem(t, NextSig(t, value + 1, end)) &&
        !(value < marks.with_column.size() && marks.with_column[value])) {
      marks.lone_operand[value] = true;
    }
  }
}

}  // namespace kest::fusion::sqlite
