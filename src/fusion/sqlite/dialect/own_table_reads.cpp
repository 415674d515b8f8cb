#include "fusion/sqlite/dialect/own_table_reads.h"

#include <string_view>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

namespace {

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  for (const auto& n : names) {
    if (EqualsNoCase(n, name)) return true;
  }
  return false;
}

// What the tokens [begin, end) of a query read: the tables of its FROM and JOIN lists, at any
// depth, and the names its columns may be qualified by (those tables' aliases, or names).
struct Reads {
  std::vector<std::string> tables;
  std::vector<std::string> qualifiers;
};

Reads ReadsOf(const Tokens& t, std::size_t begin, std::size_t end) {
  Reads reads;
  const Tokens part(t.begin() + static_cast<std::ptrdiff_t>(begin),
                    t.begin() + static_cast<std::ptrdiff_t>(end));
  for (const auto& ref : StatementTables(part)) {
    if (!ref.name.empty()) reads.tables.push_back(ref.name);
    // A table given an alias is qualified by its alias alone.
    reads.qualifiers.push_back(ref.alias.empty() ? ref.name : ref.alias);
  }
  return reads;
}

bool ReadsAny(const Reads& reads, const std::vector<std::string>& tables) {
  for (const auto& name : reads.tables) {
    if (Holds(tables, name)) return true;
  }
  return false;
}

// Whether a column of [begin, end) is qualified by a name the query does not define itself: it
// names a row of the statement around it, and the query is worked out again for each such row.
bool NamesOuterRow(const Tokens& t, std::size_t begin, std::size_t end,
                   const std::vector<std::string>& qualifiers, const std::string& owner) {
  for (std::size_t k = begin; k < end; ++k) {
    if (!IsName(t[k])) continue;
    const std::size_t before = PrevSig(t, k);
    if (before != kNoToken && t[before].IsPunct(".")) continue;
    std::vector<std::string> parts{t[k].Name()};
    std::size_t last = k;
    for (;;) {
      const std::size_t dot = NextSig(t, last + 1, end);
      const std::size_t name = dot < end ? NextSig(t, dot + 1, end) : end;
      if (name >= end || !t[dot].IsPunct(".") || !IsName(t[name])) break;
      parts.push_back(t[name].Name());
      last = name;
    }
    k = last;
    if (parts.size() < 2) continue;
    const std::string& qualifier = parts[parts.size() - 2];
    // OWNER.TABLE names a table, not a column.
    if (parts.size() == 2 && (EqualsNoCase(qualifier, owner) || EqualsNoCase(qualifier, "dbo") ||
                              EqualsNoCase(qualifier, "sys"))) {
      continue;
    }
    if (!Holds(qualifiers, qualifier)) return true;
  }
  return false;
}

// The common tables before the statement's verb that read one of `tables`, added to them (a
// common table may read one named before it).
void CommonTablesReading(const Tokens& t, std::size_t verb, std::vector<std::string>& tables) {
  std::size_t k = NextSig(t, 0, verb);
  if (k >= verb || !t[k].IsWord("WITH")) return;
  for (k = NextSig(t, k + 1, verb); k < verb && IsName(t[k]);) {
    const std::string name = t[k].Name();
    std::size_t as = NextSig(t, k + 1, verb);
    if (as < verb && t[as].IsPunct("(")) as = NextSig(t, MatchParen(t, as, verb) + 1, verb);
    if (as >= verb || !t[as].IsWord("AS")) return;
    const std::size_t open = NextSig(t, as + 1, verb);
    if (open >= verb || !t[open].IsPunct("(")) return;
    const std::size_t close = MatchParen(t, open, verb);
    if (ReadsAny(ReadsOf(t, open + 1, close), tables)) tables.push_back(name);
    const std::size_t comma = NextSig(t, close + 1, verb);
    if (comma >= verb || !t[comma].IsPunct(",")) return;
    k = NextSig(t, comma + 1, verb);
  }
}

}  // namespace

bool ReadsOwnTableRowByRow(const Tokens& t, const std::string& table, const std::string& owner) {
  const std::size_t end = t.size();
  const std::size_t verb = StatementVerb(t);
  if (verb >= end || !t[verb].IsWord("UPDATE") || table.empty()) return false;
  std::vector<std::string> tables{table};
  CommonTablesReading(t, verb, tables);
  for (std::size_t k = verb + 1; k < end; ++k) {
    if (t[k].IsWord("FROM")) return false;  // worked out whole already
    if (!t[k].IsPunct("(")) continue;
    const std::size_t close = MatchParen(t, k, end);
    const std::size_t select = NextSig(t, k + 1, end);
    if (select < close && t[select].IsWord("SELECT")) {
      const Reads reads = ReadsOf(t, k + 1, close);
      if (ReadsAny(reads, tables) && NamesOuterRow(t, k + 1, close, reads.qualifiers, owner)) {
        // Read on: a FROM of the statement's own level may follow.
        for (std::size_t n = close; n < end; ++n) {
          if (t[n].IsPunct("(")) n = MatchParen(t, n, end);
          if (n < end && t[n].IsWord("FROM")) return false;
        }
        return true;
      }
    }
    k = close;
  }
  return false;
}

void ReadOwnTableFirst(Tokens& t) {
  const std::size_t end = t.size();
  std::size_t at = end;
  for (std::size_t k = StatementVerb(t); k < end && at == end; ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, end);
    if (k < end && (t[k].IsWord("WHERE") || t[k].IsPunct(";"))) at = k;
  }
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(at),
           {TokenKind::kVerbatim, " FROM (SELECT 1) AS kest_before "});
}

}  // namespace kest::fusion::sqlite
