#include "fusion/sqlite/dialect/select_names.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/dialect/accepted_forms.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A query of the statement: where its clauses start, by significant token.
struct Query {
  std::size_t list = 0;      // its first select item
  std::size_t list_end = 0;  // the token after its select list
  bool distinct = false;
  bool compound = false;  // a member of a UNION, EXCEPT or INTERSECT
  std::size_t from = kNone, where = kNone, group = kNone, having = kNone, order = kNone;
  std::size_t end = 0;  // the token after its last one
};

// An item of a select list: its value from `first` to `last`, and its alias.
struct Item {
  std::size_t first;
  std::size_t last;
  std::string alias;
  bool star = false;
};

bool IsAggregate(const Token& t) {
  return IsAnyWord(t, {"COUNT"sv, "SUM"sv, "MIN"sv, "MAX"sv, "AVG"sv});
}

// Words of an expression that name no column.
bool IsKeyword(const Token& t) {
  return IsAnyWord(t, {"AND"sv, "OR"sv, "NOT"sv, "IS"sv, "NULL"sv, "LIKE"sv, "IN"sv,
                       "BETWEEN"sv, "CASE"sv, "WHEN"sv, "THEN"sv, "ELSE"sv, "END"sv,
                       "EXISTS"sv, "ESCAPE"sv, "DISTINCT"sv, "ALL"sv, "AS"sv,
                       "CURRENT_TIMESTAMP"sv, "SESSION_USER"sv, "CURRENT_USER"sv,
                       "SYSTEM_USER"sv, "USER"sv});
}

class Scope : public SignificantTokens {
 public:
  explicit Scope(const Tokens& t) : SignificantTokens(t) {}

  std::size_t Index(std::size_t k) const { return sig_[k]; }

  bool IsSubquery(std::size_t k) const { return At(k).IsPunct("(") && At(k + 1).IsWord("SELECT"); }

  std::vector<Query> Queries() const {
    std::vector<Query> queries;
    for (std::size_t k = 0; k < sig_.size(); ++k) {
      if (!At(k).IsWord("SELECT")) continue;
      Query q;
      const bool after_all = k >= 2 && At(k - 1).IsWord("ALL");
      q.compound = k > 0 && IsAnyWord(At(after_all ? k - 2 : k - 1),
                                      {"UNION"sv, "EXCEPT"sv, "INTERSECT"sv});
      std::size_t n = k + 1;
      if (At(n).IsWord("DISTINCT")) {
        q.distinct = true;
        ++n;
      } else if (At(n).IsWord("ALL")) {
        ++n;
      }
      if (At(n).IsWord("TOP")) {
        ++n;
        n = At(n).IsPunct("(") ? Close(n) + 1 : n + 1;
      }
      q.list = n;
      for (; n < sig_.size(); ++n) {
        const Token& tok = At(n);
        if (tok.IsPunct("(")) {
          n = Close(n);
          continue;
        }
        if (tok.IsPunct(")") || tok.IsPunct(";")) break;
        if (IsAnyWord(tok, {"UNION"sv, "EXCEPT"sv, "INTERSECT"sv})) {
          q.compound = true;
          break;
        }
        if (tok.IsWord("FROM") && q.from == kNone) q.from = n;
        if (tok.IsWord("WHERE") && q.where == kNone) q.where = n;
        if (tok.IsWord("GROUP") && At(n + 1).IsWord("BY") && q.group == kNone) q.group = n;
        if (tok.IsWord("HAVING") && q.having == kNone) q.having = n;
        if (tok.IsWord("ORDER") && At(n + 1).IsWord("BY") && q.order == kNone) q.order = n;
      }
      q.end = std::min(n, sig_.size());
      q.list_end = std::min({q.from, q.where, q.group, q.having, q.order, q.end});
      queries.push_back(q);
    }
    return queries;
  }

  // The clause that starts at `start` (its first token past its keywords at `body`) ends where
  // the next clause of the query starts.
  static std::size_t ClauseEnd(const Query& q, std::size_t start) {
    std::size_t end = q.end;
    for (const std::size_t c : {q.from, q.where, q.group, q.having, q.order}) {
      if (c != kNone && c > start) end = std::min(end, c);
    }
    return end;
  }

  // The items of a list from `first` to before `end`, split at its own commas (each first and
  // last; none when the list is empty).
  std::vector<std::pair<std::size_t, std::size_t>> Items(std::size_t first, std::size_t end) const {
    std::vector<std::pair<std::size_t, std::size_t>> items;
    std::size_t start = first;
    for (std::size_t n = first; n <= end; ++n) {
      if (n < end && At(n).IsPunct("(")) {
        n = std::min(Close(n), end - 1);
        continue;
      }
      if (n == end || At(n).IsPunct(",")) {
        if (n > start) items.emplace_back(start, n - 1);
        start = n + 1;
      }
    }
    return items;
  }

  std::vector<Item> SelectItems(const Query& q) const {
    std::vector<Item> items;
    for (const auto& [first, last] : Items(q.list, q.list_end)) {
      Item item{first, last, "", false};
      const std::size_t count = last - first + 1;
      if (count >= 3 && At(last - 1).IsWord("AS")) {
        item.alias =
            At(last).Is(TokenKind::kString) ? StringValue(At(last)) : At(last).Name();
        item.last = last - 2;
      } else if (count >= 2 && IsName(At(last)) && !IsKeyword(At(last)) &&
                 (At(last - 1).IsPunct(")") || IsName(At(last - 1)) ||
                  At(last - 1).Is(TokenKind::kNumber) || At(last - 1).Is(TokenKind::kString)) &&
                 !IsKeyword(At(last - 1))) {
        item.alias = At(last).Name();
        item.last = last - 1;
      }
      item.star = At(item.last).IsPunct("*") &&
                  (item.first == item.last || At(item.last - 1).IsPunct("."));
      items.push_back(std::move(item));
    }
    return items;
  }

  // The tokens from `first` to `last` as one text, names without their quotes, in capitals.
  std::string Text(std::size_t first, std::size_t last) const {
    std::string text;
    for (std::size_t n = first; n <= last && n < sig_.size(); ++n) {
      const Token& tok = At(n);
      text += IsName(tok) ? UCase(tok.Name()) : tok.text;
      text += ' ';
    }
    return text;
  }

  // The parts of the name from `first` to `last` (A.B.C), or none when it is no name alone.
  std::vector<std::string> NameParts(std::size_t first, std::size_t last) const {
    std::vector<std::string> parts;
    for (std::size_t n = first; n <= last; ++n) {
      const bool name = (n - first) % 2 == 0;
      if (name ? !IsName(At(n)) || IsKeyword(At(n)) || At(n).text[0] == '@' : !At(n).IsPunct(".")) {
        return {};
      }
      if (name) parts.push_back(At(n).Name());
    }
    if ((last - first) % 2 != 0) return {};
    return parts;
  }

  // The last significant token of the name that starts at k (A.B.C).
  std::size_t NameEnd(std::size_t k) const {
    while (At(k + 1).IsPunct(".") && IsName(At(k + 2))) k += 2;
    return k;
  }

};

// Whether two column names may name one column: the same name, of the same qualifier where both
// have one.
bool SameColumn(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty() || !EqualsNoCase(a.back(), b.back())) return false;
  if (a.size() < 2 || b.size() < 2) return true;
  return EqualsNoCase(a[a.size() - 2], b[b.size() - 2]);
}

bool StripOrder(const Scope& s, std::size_t first, std::size_t& last) {
  if (last > first && IsAnyWord(s.At(last), {"ASC"sv, "DESC"sv})) --last;
  return last >= first;
}

// Whether the ORDER BY item from `first` to `last` is one of the select list's items.
bool Selected(const Scope& s, const std::vector<Item>& items, std::size_t first, std::size_t last) {
  if (first == last && s.At(first).Is(TokenKind::kNumber)) return true;  // by its place
  const std::string text = s.Text(first, last);
  const std::vector<std::string> name = s.NameParts(first, last);
  for (const Item& item : items) {
    if (s.Text(item.first, item.last) == text) return true;
    if (name.size() == 1 && !item.alias.empty() && EqualsNoCase(item.alias, name[0])) return true;
    if (!name.empty() && SameColumn(name, s.NameParts(item.first, item.last))) return true;
  }
  return false;
}

// The tables of a query's FROM clause.
std::vector<TableReference> Tables(const Tokens& t, const Scope& s, const Query& q) {
  return q.from == kNone ? std::vector<TableReference>{} : FromClause(t, s.Index(q.from));
}

// How the server names the column `parts` of a query: with its table and the table's owner
// where the query's table is known.
std::string ServerColumnName(const std::vector<std::string>& parts,
                             const std::vector<TableReference>& tables, const std::string& owner) {
  const TableReference* table = nullptr;
  if (parts.size() >= 2) {
    for (const auto& ref : tables) {
      if (EqualsNoCase(ref.alias.empty() ? ref.name : ref.alias, parts[parts.size() - 2])) {
        table = &ref;
      }
    }
  } else if (tables.size() == 1) {
    table = &tables[0];
  }
  if (table == nullptr) {
    std::string written;
    for (const auto& part : parts) written += (written.empty() ? "" : ".") + part;
    return written;
  }
  if (table->name.empty()) return table->alias + "." + parts.back();
  return owner + "." + table->name + "." + parts.back();
}

// The first column in the select item's value that is neither within an aggregate nor grouped
// by `groups`; none when every one is.
std::vector<std::string> Ungrouped(const Scope& s, const Item& item,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& groups,
                                   const std::vector<Item>& items,
                                   const std::vector<TableReference>& tables) {
  std::set<std::string> grouped;
  std::vector<std::vector<std::string>> grouped_columns;
  for (const auto& [first, last] : groups) {
    grouped.insert(s.Text(first, last));
    grouped_columns.push_back(s.NameParts(first, last));
    // GROUP BY of a select-list alias names no column on the server ("Invalid column name",
    // which the name gives once AliasesInConditions has qualified it): that error comes first,
    // so the alias is taken to group its item here.
    const std::vector<std::string> name = s.NameParts(first, last);
    for (const Item& other : items) {
      if (name.size() == 1 && EqualsNoCase(other.alias, name[0])) {
        grouped.insert(s.Text(other.first, other.last));
      }
    }
  }
  auto is_grouped = [&](std::size_t first, std::size_t last) {
    return grouped.count(s.Text(first, last)) != 0;
  };
  if (is_grouped(item.first, item.last)) return {};
  for (std::size_t k = item.first; k <= item.last;) {
    const Token& tok = s.At(k);
    if (tok.IsPunct("(")) {
      const std::size_t close = s.Close(k);
      k = s.IsSubquery(k) || is_grouped(k, close) ? close + 1 : k + 1;
      continue;
    }
    if (tok.IsWord("AS")) {  // CAST(x AS type(n)): the type is no column
      k += 2;
      if (s.At(k).IsPunct("(")) k = s.Close(k) + 1;
      continue;
    }
    if (!IsName(tok) || IsKeyword(tok) || tok.text[0] == '@' ||
        (tok.text.size() == 1 && (tok.text[0] == 'N' || tok.text[0] == 'n') &&
         s.At(k + 1).Is(TokenKind::kString))) {
      ++k;
      continue;
    }
    const std::size_t last = s.NameEnd(k);
    if (s.At(last + 1).IsPunct("(")) {  // a call
      const std::size_t close = s.Close(last + 1);
      k = IsAggregate(tok) || is_grouped(k, close) ? close + 1 : last + 2;
      continue;
    }
    const std::vector<std::string> parts = s.NameParts(k, last);
    k = last + 1;
    if (parts.empty()) continue;
    bool covered = false;
    for (const auto& g : grouped_columns) covered = covered || SameColumn(parts, g);
    if (covered) continue;
    // A name qualified by a table of another query is an outer reference: one value per row.
    if (parts.size() >= 2) {
      bool own = false;
      for (const auto& ref : tables) {
        own = own || EqualsNoCase(ref.alias.empty() ? ref.name : ref.alias, parts[parts.size() - 2]) ||
              EqualsNoCase(ref.name, parts[parts.size() - 2]);
      }
      if (!own) continue;
    }
    return parts;
  }
  return {};
}

bool HasAggregate(const Scope& s, std::size_t first, std::size_t last) {
  for (std::size_t k = first; k <= last && k < s.size(); ++k) {
    if (s.IsSubquery(k)) {
      k = s.Close(k);
      continue;
    }
    if (IsAggregate(s.At(k)) && s.At(k + 1).IsPunct("(") && !s.At(k - 1).IsPunct(".")) return true;
  }
  return false;
}

}  // namespace

std::string SelectListFault(const Tokens& t, const std::string& owner) {
  const Scope s(t);
  for (const Query& q : s.Queries()) {
    const std::vector<Item> items = s.SelectItems(q);
    const bool star = std::any_of(items.begin(), items.end(), [](const Item& i) { return i.star; });
    if (q.distinct && q.order != kNone && !q.compound && !star) {
      for (auto [first, last] : s.Items(q.order + 2, Scope::ClauseEnd(q, q.order))) {
        if (StripOrder(s, first, last) && !Selected(s, items, first, last)) {
          return "ORDER BY items must appear in the select list if SELECT DISTINCT is specified.";
        }
      }
    }
    const bool aggregated =
        q.group != kNone || q.having != kNone || HasAggregate(s, q.list, q.list_end - 1);
    if (!aggregated || q.from == kNone) continue;
    const auto groups = q.group == kNone ? std::vector<std::pair<std::size_t, std::size_t>>{}
                                         : s.Items(q.group + 2, Scope::ClauseEnd(q, q.group));
    const std::vector<TableReference> tables = Tables(t, s, q);
    for (const Item& item : items) {
      if (item.star) continue;
      const std::vector<std::string> column = Ungrouped(s, item, groups, items, tables);
      if (column.empty()) continue;
      return "Column '" + ServerColumnName(column, tables, owner) +
             "' is invalid in the select list because it is not contained in either an "
             "aggregate function or the GROUP BY clause.";
    }
  }
  return "";
}

std::string AliasesInConditions(Tokens& t, bool& changed) {
  changed = false;
  const Scope s(t);
  std::vector<std::pair<std::size_t, std::string>> qualify;  // token index, qualifier
  for (const Query& q : s.Queries()) {
    std::vector<std::string> aliases;
    for (const Item& item : s.SelectItems(q)) {
      if (item.alias.empty()) continue;
      const std::vector<std::string> own = s.NameParts(item.first, item.last);
      if (!own.empty() && EqualsNoCase(own.back(), item.alias)) continue;  // its own column
      aliases.push_back(item.alias);
    }
    if (aliases.empty()) continue;
    std::vector<std::size_t> named;
    for (const std::size_t clause : {q.where, q.group, q.having}) {
      if (clause == kNone) continue;
      const std::size_t end = Scope::ClauseEnd(q, clause);
      for (std::size_t k = clause + 1; k < end; ++k) {
        if (s.IsSubquery(k)) {
          k = s.Close(k);
          continue;
        }
        const Token& tok = s.At(k);
        if (!IsName(tok) || s.At(k - 1).IsPunct(".") || s.At(k + 1).IsPunct(".") ||
            s.At(k + 1).IsPunct("(") || s.At(k - 1).IsWord("AS")) {
          continue;
        }
        const std::string name = tok.Name();
        if (std::any_of(aliases.begin(), aliases.end(),
                        [&](const std::string& a) { return EqualsNoCase(a, name); })) {
          named.push_back(k);
        }
      }
    }
    if (named.empty()) continue;
    const std::string name = s.At(named[0]).Name();
    const std::vector<TableReference> tables = Tables(t, s, q);
    if (tables.empty()) return "Invalid column name '" + name + "'.";
    const std::string qualifier = tables[0].alias.empty() ? tables[0].name : tables[0].alias;
    if (tables.size() > 1 || qualifier.empty()) {
      return RefusalText("A select-list alias (" + name +
                             ") named in WHERE, GROUP BY or HAVING of a query of several tables",
                         "name the column or the value itself; the server reads no alias there");
    }
    for (const std::size_t k : named) qualify.emplace_back(s.Index(k), qualifier);
  }
  if (qualify.empty()) return "";
  std::sort(qualify.begin(), qualify.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [at, qualifier] : qualify) {
    const auto where = t.begin() + static_cast<std::ptrdiff_t>(at);
    t.insert(where, {{TokenKind::kQuoted, "[" + qualifier + "]"}, {TokenKind::kPunct, "."}});
  }
  changed = true;
  return "";
}

}  // namespace kest::fusion::sqlite
