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

// Whether the value from `first` to `last` holds a + or a -: it may be a date and a number.
bool HasOperator(const Tokens& t, std::size_t first, std::size_t last) {
  for (std::size_t k = first; k <= last; ++k) {
    if (t[k].IsPunct("+") || t[k].IsPunct("-")) return true;
  }
  return false;
}

// The END of the CASE at `k`; kNoToken when it has none before `end`.
std::size_t CaseEnd(const Tokens& t, std::size_t k, std::size_t end) {
  int depth = 0;
  for (std::size_t i = NextSig(t, k + 1, end); i < end; i = NextSig(t, i + 1, end)) {
    if (t[i].IsPunct("(")) {
      i = MatchParen(t, i, end);
      if (i >= end) return kNoToken;
    } else if (t[i].IsWord("CASE")) {
      ++depth;
    } else if (t[i].IsWord("END") && depth-- == 0) {
      return i;
    }
  }
  return kNoToken;
}

// The value from `first` to `last`, if it is a date (a column's, GETDATE()'s, a CAST's, ...),
// wrapped in kest_dated, which gives it the mark of a date.
void MarkIfDated(const Tokens& t, std::size_t first, std::size_t last,
                 const std::vector<TableReference>& tables, CallOpens& opens,
                 CallCloses& closes, bool& marked) {
  first = NextSig(t, first, last + 1);
  if (first > last || last == kNoToken) return;
  const std::string hint = WrittenDateHint(t, first, last, tables);
  if (hint.empty() || hint == "l" || hint[0] == 'n') return;
  opens[first].push_back("kest_dated");
  closes[last].push_back(", " + QuoteString(hint));
  marked = true;
}

}  // namespace

bool MarkDatedBranches(const Tokens& t, std::size_t first, std::size_t last,
                       const std::vector<TableReference>& tables, CallOpens& opens,
                       CallCloses& closes) {
  bool marked = false;
  if (first == kNoToken || last == kNoToken || first > last) return false;
  const std::size_t stop = last + 1;
  for (std::size_t k = NextSig(t, first, stop); k < stop; k = NextSig(t, k + 1, stop)) {
    if (t[k].IsWord("CASE")) {
      const std::size_t end = CaseEnd(t, k, stop);
      if (end == kNoToken) return marked;
      // Each result: from after THEN or ELSE to the next WHEN, ELSE or END of this CASE.
      std::size_t result = kNoToken;
      int depth = 0;
      for (std::size_t i = NextSig(t, k + 1, end + 1); i <= end; i = NextSig(t, i + 1, end + 1)) {
        if (t[i].IsPunct("(")) {
          i = MatchParen(t, i, end);
          continue;
        }
        if (t[i].IsWord("CASE")) {
          ++depth;
          continue;
        }
        if (t[i].IsWord("END") && i != end) {
          --depth;
          continue;
        }
        if (depth > 0) continue;
        if (IsAnyWord(t[i], {"WHEN"sv, "ELSE"sv, "END"sv}) && result != kNoToken) {
          MarkIfDated(t, result, PrevSig(t, i), tables, opens, closes, marked);
          result = kNoToken;
        }
        if (t[i].IsWord("THEN") || t[i].IsWord("ELSE")) result = i + 1;
      }
    } else if (t[k].IsWord("COALESCE")) {
      const std::size_t open = NextSig(t, k + 1, stop);
      if (open >= stop || !t[open].IsPunct("(")) continue;
      const std::size_t close = MatchParen(t, open, stop);
      if (close >= stop) return marked;
      for (std::size_t item = open + 1; item < close;) {
        const std::size_t item_end = ItemEnd(t, item, close);
        MarkIfDated(t, item, PrevSig(t, item_end), tables, opens, closes, marked);
        item = item_end + 1;
      }
    }
  }
  return marked;
}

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
    if (t[i].IsWord("ISNULL")) {
      // ISNULL converts its second argument to its first's type: a date, to a text column's,
      // as the server writes a date (kest_typed reads the mark).
      const std::size_t open = NextSig(t, i + 1, end);
      if (open >= end || !t[open].IsPunct("(")) continue;
      const std::size_t close = MatchParen(t, open, end);
      if (close >= end) continue;
      const std::size_t comma = ItemEnd(t, open + 1, close);
      if (comma >= close) continue;
      if (!tables_read) {
        tables = StatementTables(t);
        tables_read = true;
      }
      bool marked = false;
      MarkIfDated(t, comma + 1, PrevSig(t, close), tables, opens, closes, marked);
      continue;
    }
    if (t[i].IsWord("CASE") || t[i].IsWord("COALESCE")) {
      // A CASE or COALESCE matched by LIKE or joined by + to another value gives a date with
      // its mark, which LIKE and + read.
      std::size_t last = kNoToken;
      if (t[i].IsWord("CASE")) {
        last = CaseEnd(t, i, end);
      } else if (const std::size_t open = NextSig(t, i + 1, end);
                 open < end && t[open].IsPunct("(")) {
        last = MatchParen(t, open, end);
        if (last >= end) last = kNoToken;
      }
      if (last == kNoToken) continue;
      const std::size_t before = PrevSig(t, i);
      std::size_t after = NextSig(t, last + 1, end);
      if (after < end && t[after].IsWord("NOT")) after = NextSig(t, after + 1, end);
      if ((before != kNoToken && t[before].IsPunct("+")) ||
          (after < end && (t[after].IsWord("LIKE") || t[after].IsPunct("+")))) {
        if (!tables_read) {
          tables = StatementTables(t);
          tables_read = true;
        }
        MarkDatedBranches(t, i, last, tables, opens, closes);
      }
      continue;
    }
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
    std::string hint = WrittenDateHint(t, first, last, tables);
    // A CASE or COALESCE that may give a date, or a sum that may be one (OPEN_DATE + 1), is
    // marked as a date by its value: kest_text reads the mark.
    if (hint.empty() && !MarkDatedBranches(t, first, last, tables, opens, closes) &&
        !HasOperator(t, first, last)) {
      continue;
    }
    opens[first].push_back("kest_text");
    // SUBSTRING reads a TEXT column; the others fail on one, as kest_text knows by the hint.
    closes[last].push_back(", " + QuoteString(hint) +
                           (t[i].IsWord("SUBSTRING") ? "" : ", " + QuoteString(UCase(t[i].text))));
  }
  WrapInCalls(t, opens, closes, out);
}

}  // namespace kest::fusion::sqlite
