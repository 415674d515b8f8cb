#include "fusion/sqlite/dialect/dates_in_words.h"

#include <map>
#include <string_view>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

// Whether the tokens from `first` to `last` are a name alone, qualified or not.
bool IsColumnName(const Tokens& t, std::size_t first, std::size_t last) {
  bool name = true;
  for (std::size_t k = first; k <= last; ++k) {
    if (t[k].IsSpace()) continue;
    if (name ? !IsName(t[k]) : !t[k].IsPunct(".")) return false;
    name = !name;
  }
  return !name;
}

// Whether the tokens from `first` to `last` are one call: a name and its parentheses.
bool IsCall(const Tokens& t, std::size_t first, std::size_t last) {
  const std::size_t open = NextSig(t, first + 1, last + 1);
  return t[first].Is(TokenKind::kWord) && open < last && t[open].IsPunct("(") &&
         MatchParen(t, open, last + 1) == last;
}

// The end (a "," or `stop`) of the list item that starts at `first`, on its own level.
std::size_t ItemEnd(const Tokens& t, std::size_t first, std::size_t stop) {
  for (std::size_t k = first; k < stop; ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, stop);
    if (k < stop && t[k].IsPunct(",")) return k;
  }
  return stop;
}

// The one item of the SELECT at `select` within parentheses that close at `close`, without its
// alias; false when it selects several.
bool OnlyItem(const Tokens& t, std::size_t select, std::size_t close, std::size_t& first,
              std::size_t& last) {
  std::size_t k = NextSig(t, select + 1, close);
  if (k < close && (t[k].IsWord("DISTINCT") || t[k].IsWord("ALL"))) k = NextSig(t, k + 1, close);
  if (k < close && t[k].IsWord("TOP")) {
    k = NextSig(t, k + 1, close);
    if (k < close && t[k].IsPunct("(")) k = MatchParen(t, k, close);
    k = NextSig(t, k + 1, close);
  }
  std::size_t stop = k;
  for (; stop < close; ++stop) {
    if (t[stop].IsPunct("(")) stop = MatchParen(t, stop, close);
    if (stop >= close || t[stop].IsPunct(",")) return false;
    if (IsAnyWord(t[stop], {"FROM"sv, "WHERE"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                            "EXCEPT"sv, "INTERSECT"sv})) {
      break;
    }
  }
  first = k;
  last = PrevSig(t, stop);
  if (last == kNoToken || last < first) return false;
  // Its alias: AS NAME, or a name right after the value.
  const std::size_t before = PrevSig(t, last);
  if (before != kNoToken && before > first && t[before].IsWord("AS")) {
    last = PrevSig(t, before);
  } else if (before != kNoToken && before >= first && IsName(t[last]) &&
             (t[before].IsPunct(")") || IsName(t[before]))) {
    last = before;
  }
  return last != kNoToken && last >= first;
}

// The value from `first` to `last` with what keeps its type taken off: parentheses, MIN(...),
// MAX(...), ISNULL(value, ...) and a sub-query that selects one value.
void Unwrap(const Tokens& t, std::size_t& first, std::size_t& last) {
  for (;;) {
    if (first >= last || !t[last].IsPunct(")")) return;
    if (t[first].IsPunct("(")) {
      if (MatchParen(t, first, last + 1) != last) return;
      const std::size_t inner = NextSig(t, first + 1, last);
      if (inner >= last) return;
      if (t[inner].IsWord("SELECT")) {
        if (!OnlyItem(t, inner, last, first, last)) return;
      } else {
        first = inner;
        last = PrevSig(t, last);
      }
      continue;
    }
    if (!IsCall(t, first, last) || !IsAnyWord(t[first], {"MIN"sv, "MAX"sv, "ISNULL"sv})) return;
    const std::size_t open = NextSig(t, first + 1, last);
    std::size_t argument = NextSig(t, open + 1, last);
    if (argument < last && (t[argument].IsWord("ALL") || t[argument].IsWord("DISTINCT"))) {
      argument = NextSig(t, argument + 1, last);
    }
    const std::size_t end = ItemEnd(t, argument, last);
    if (argument >= end) return;
    first = argument;
    last = PrevSig(t, end);
  }
}

}  // namespace

std::string WrittenDateHint(const Tokens& t, std::size_t first, std::size_t last,
                            const std::vector<TableReference>& tables) {
  if (first == kNoToken || last == kNoToken || first > last) return "";
  first = NextSig(t, first, last + 1);
  if (first > last) return "";
  Unwrap(t, first, last);
  if (first > last) return "";
  if (IsColumnName(t, first, last)) return OperandHint(t, first, last, tables);
  if (IsCall(t, first, last) && OperandHint(t, first, last, tables) == "d") return "d";
  return "";
}

void WithDatesInWords(const Tokens& t, Tokens& out) {
  out.clear();
  const std::size_t end = t.size();
  CallOpens opens;    // before a token: "kest_text("
  CallCloses closes;  // after it: ", 'HINT')"
  std::vector<TableReference> tables;
  bool tables_read = false;
  for (std::size_t i = NextSig(t, 0, end); i < end; i = NextSig(t, i + 1, end)) {
    if (!IsAnyWord(t[i], {"SUBSTRING"sv, "UPPER"sv, "LOWER"sv, "LTRIM"sv, "RTRIM"sv,
                          "REPLACE"sv, "LEN"sv})) {
      continue;
    }
    const std::size_t open = NextSig(t, i + 1, end);
    if (open >= end || !t[open].IsPunct("(")) continue;
    const std::size_t close = MatchParen(t, open, end);
    if (close >= end) continue;
    const std::size_t first = NextSig(t, open + 1, close);
    const std::size_t last = PrevSig(t, ItemEnd(t, first, close));
    if (first >= close || last == kNoToken || last < first) continue;
    if (!tables_read) {
      tables = StatementTables(t);
      tables_read = true;
    }
    const std::string hint = WrittenDateHint(t, first, last, tables);
    if (hint.empty()) continue;
    opens[first].push_back("kest_text");
    // SUBSTRING reads a TEXT column; the others fail on one, as kest_text knows by the hint.
    closes[last].push_back(", " + QuoteString(hint) +
                           (t[i].IsWord("SUBSTRING") ? "" : ", " + QuoteString(UCase(t[i].text))));
  }
  WrapInCalls(t, opens, closes, out);
}

}  // namespace kest::fusion::sqlite
