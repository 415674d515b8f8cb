#include "fusion/sqlite/dialect/statement_parts.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "fusion/sqlite/dialect/dates_in_words.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

// Words after which a sign starts an operand rather than joining two.
bool StartsOperands(const Token& t) {
  return IsAnyWord(
      t, {"SELECT"sv, "WHERE"sv,     "AND"sv,    "OR"sv,     "NOT"sv,  "ON"sv,       "WHEN"sv,
          "THEN"sv,   "ELSE"sv,      "CASE"sv,   "IN"sv,     "LIKE"sv, "BETWEEN"sv,  "IS"sv,
          "SET"sv,    "VALUES"sv,    "BY"sv,     "HAVING"sv, "AS"sv,   "DISTINCT"sv, "ALL"sv,
          "TOP"sv,    "RETURN"sv,    "ESCAPE"sv, "EXISTS"sv, "FROM"sv, "JOIN"sv,     "UNION"sv,
          "EXCEPT"sv, "INTERSECT"sv, "IF"sv,     "WHILE"sv,  "INTO"sv, "ANY"sv,      "SOME"sv,
          "ORDER"sv,  "GROUP"sv,     "LIMIT"sv,  "OFFSET"sv});
}

// Words that end a table reference's alias, or stand where one could.
bool IsClauseWord(const Token& t) {
  return IsAnyWord(
      t, {"WHERE"sv,     "SET"sv,    "ON"sv,      "JOIN"sv,   "INNER"sv, "LEFT"sv,   "RIGHT"sv,
          "OUTER"sv,     "CROSS"sv,  "FULL"sv,    "GROUP"sv,  "ORDER"sv, "UNION"sv,  "EXCEPT"sv,
          "INTERSECT"sv, "VALUES"sv, "SELECT"sv,  "HAVING"sv, "WITH"sv,  "OUTPUT"sv, "OPTION"sv,
          "LIMIT"sv,     "USING"sv,  "NATURAL"sv, "FROM"sv,   "WHEN"sv,  "THEN"sv,   "ELSE"sv,
          "END"sv,       "AND"sv,    "OR"sv,      "DEFAULT"sv});
}

bool EndsOperand(const Token& t) {
  if (t.Is(TokenKind::kNumber) || t.Is(TokenKind::kString) || t.Is(TokenKind::kQuoted)) {
    return true;
  }
  return t.IsPunct(")") || (t.Is(TokenKind::kWord) && !StartsOperands(t));
}

// 2 for * / %, 1 for + - & | ^ (one level on the server), 0 for any other token.
int Level(const Token& t) {
  if (t.kind != TokenKind::kPunct || t.text.size() != 1) return 0;
  switch (t.text[0]) {
    case '*':
    case '/':
    case '%':
      return 2;
    case '+':
    case '-':
    case '&':
    case '|':
    case '^':
      return 1;
    default:
      return 0;
  }
}

bool IsSign(const Token& t) {
  return t.IsPunct("+") || t.IsPunct("-") || t.IsPunct("~");
}

// Whether the operator at i joins two operands (else it is a sign or a star).
bool IsBinary(const Tokens& t, std::size_t i) {
  const std::size_t prev = PrevSig(t, i);
  return prev != kNoToken && EndsOperand(t[prev]);
}

// The "(" that the ")" at `close` closes, else kNoToken.
std::size_t OpeningParen(const Tokens& t, std::size_t close) {
  int depth = 0;
  for (std::size_t k = close + 1; k-- > 0;) {
    if (t[k].IsPunct(")")) ++depth;
    if (t[k].IsPunct("(") && --depth == 0) return k;
  }
  return kNoToken;
}

// The END of the CASE at `i`, else end.
std::size_t CaseEnd(const Tokens& t, std::size_t i, std::size_t end) {
  int depth = 0;
  for (std::size_t k = i; k < end; ++k) {
    if (t[k].IsWord("CASE")) ++depth;
    if (t[k].IsWord("END") && --depth == 0) return k;
  }
  return end;
}

// The first token of the operand whose last token is at `last`, its signs included.
std::size_t OperandStart(const Tokens& t, std::size_t last) {
  std::size_t start = last;
  if (t[last].IsPunct(")")) {
    start = OpeningParen(t, last);
    if (start == kNoToken) return last;
    const std::size_t name = PrevSig(t, start);
    if (name != kNoToken && t[name].Is(TokenKind::kWord) && !StartsOperands(t[name])) start = name;
  } else if (t[last].IsWord("END")) {
    int depth = 0;
    for (std::size_t k = last + 1; k-- > 0;) {
      if (t[k].IsWord("END")) ++depth;
      if (t[k].IsWord("CASE") && --depth == 0) {
        start = k;
        break;
      }
    }
  } else if (t[last].Is(TokenKind::kString)) {
    if (last > 0 && IsUnicodePrefix(t, last - 1)) start = last - 1;
  } else if (IsName(t[last])) {
    for (;;) {
      const std::size_t dot = PrevSig(t, start);
      if (dot == kNoToken || !t[dot].IsPunct(".")) break;
      const std::size_t name = PrevSig(t, dot);
      if (name == kNoToken || !IsName(t[name])) break;
      start = name;
    }
  }
  for (;;) {
    const std::size_t sign = PrevSig(t, start);
    if (sign == kNoToken || !IsSign(t[sign]) || IsBinary(t, sign)) break;
    start = sign;
  }
  return start;
}

// The last token of the operand (its signs, then one value) that starts at or after i.
std::size_t PrimaryEnd(const Tokens& t, std::size_t i, std::size_t end) {
  i = NextSig(t, i, end);
  while (i < end && IsSign(t[i])) i = NextSig(t, i + 1, end);
  if (i >= end) return kNoToken;
  const Token& tok = t[i];
  auto closed = [end](std::size_t at) { return at < end ? at : kNoToken; };
  if (tok.IsPunct("(")) return closed(MatchParen(t, i, end));
  if (tok.IsWord("CASE")) return closed(CaseEnd(t, i, end));
  if (IsUnicodePrefix(t, i)) return i + 1;
  if (IsName(tok)) {
    const std::size_t next = NextSig(t, i + 1, end);
    // A keyword before "(" calls nothing: SELECT (a) + 1, DISTINCT (a) * 2.
    if (tok.Is(TokenKind::kWord) && next < end && t[next].IsPunct("(") && !StartsOperands(tok)) {
      return closed(MatchParen(t, next, end));
    }
    std::size_t last = i;
    for (;;) {
      const std::size_t dot = NextSig(t, last + 1, end);
      if (dot >= end || !t[dot].IsPunct(".")) break;
      const std::size_t name = NextSig(t, dot + 1, end);
      if (name >= end || !IsName(t[name])) break;
      last = name;
    }
    return last;
  }
  if (tok.Is(TokenKind::kNumber) || tok.Is(TokenKind::kString)) return i;
  return kNoToken;
}

// The table a column's qualifier names (an alias or a table's name); nothing for a derived
// table's alias.
std::optional<std::string> Resolve(const std::string& qualifier,
                                   const std::vector<TableReference>& tables) {
  for (const auto& ref : tables) {
    if (EqualsNoCase(ref.alias, qualifier)) {
      if (ref.name.empty()) return std::nullopt;
      return ref.name;
    }
  }
  return qualifier;
}

// The type word of the CAST or TRY_CAST at `name`, whose parentheses are at `open` and
// `close`, else kNoToken.
std::size_t CastType(const Tokens& t, std::size_t name, std::size_t open, std::size_t close) {
  if (!IsAnyWord(t[name], {"CAST"sv, "TRY_CAST"sv})) return kNoToken;
  const std::size_t as = CastAs(t, open, close);
  const std::size_t type = as == kNoToken ? close : NextSig(t, as + 1, close);
  return type < close && t[type].Is(TokenKind::kWord) ? type : kNoToken;
}

// A call that gives a date: GETDATE() and its kin, CAST and TRY_CAST to a date type.
bool GivesDate(const Tokens& t, std::size_t name, std::size_t open, std::size_t close) {
  if (IsAnyWord(t[name], {"GETDATE"sv, "GETUTCDATE"sv, "SYSDATETIME"sv, "SYSUTCDATETIME"sv,
                          "CURRENT_TIMESTAMP"sv})) {
    return true;
  }
  const std::size_t type = CastType(t, name, open, close);
  return type != kNoToken && IsDateTypeName(t[type].text);
}

bool MayNameColumn(const Token& t) {
  return IsName(t) && !IsAnyWord(t, {"NULL"sv, "END"sv}) && !StartsOperands(t) &&
         !(t.Is(TokenKind::kWord) && t.text[0] == '@');
}

// A column or a date as the whole operand whose last token is at `last`.
std::optional<LiteralTarget> OperandEndingAt(const Tokens& t, std::size_t last,
                                             const std::vector<TableReference>& tables) {
  if (last == kNoToken) return std::nullopt;
  LiteralTarget target;
  std::size_t first = last;
  if (t[last].IsPunct(")")) {
    const std::size_t open = OpeningParen(t, last);
    const std::size_t name = open == kNoToken ? kNoToken : PrevSig(t, open);
    if (name == kNoToken || !GivesDate(t, name, open, last)) return std::nullopt;
    first = name;
    target.date = true;
    const std::size_t type = CastType(t, name, open, last);
    target.day = type != kNoToken && t[type].IsWord("DATE");
  } else if (t[last].IsWord("CURRENT_TIMESTAMP")) {
    target.date = true;
  } else if (MayNameColumn(t[last])) {
    std::vector<std::string> parts{t[last].Name()};
    for (;;) {
      const std::size_t dot = PrevSig(t, first);
      if (dot == kNoToken || !t[dot].IsPunct(".")) break;
      const std::size_t name = PrevSig(t, dot);
      if (name == kNoToken || !IsName(t[name])) break;
      parts.insert(parts.begin(), t[name].Name());
      first = name;
    }
    target.column = parts.back();
    if (parts.size() > 1) {
      const auto table = Resolve(parts[parts.size() - 2], tables);
      if (!table) return std::nullopt;
      target.table = *table;
    }
  } else {
    return std::nullopt;
  }
  const std::size_t before = PrevSig(t, first);
  if (before != kNoToken && (Level(t[before]) > 0 || t[before].IsPunct("~"))) return std::nullopt;
  return target;
}

// A column or a date as the whole operand that starts at `first`.
std::optional<LiteralTarget> OperandStartingAt(const Tokens& t, std::size_t first,
                                               const std::vector<TableReference>& tables) {
  const std::size_t last = PrimaryEnd(t, first, t.size());
  if (last == kNoToken || first >= t.size()) return std::nullopt;
  const std::size_t after = NextSig(t, last + 1, t.size());
  if (after < t.size() && (Level(t[after]) > 0 || t[after].IsPunct("."))) return std::nullopt;
  if (IsSign(t[first])) return std::nullopt;
  return OperandEndingAt(t, last, tables);
}

// The literal that is the whole operand at i (a number, a text, N'text'), else kNoToken.
std::size_t SoleLiteral(const Tokens& t, std::size_t i, std::size_t end) {
  if (i >= end) return kNoToken;
  std::size_t literal = i;
  if (IsUnicodePrefix(t, i)) literal = i + 1;
  if (!t[literal].Is(TokenKind::kString) && !t[literal].Is(TokenKind::kNumber)) return kNoToken;
  const std::size_t after = NextSig(t, literal + 1, end);
  if (after < end && (Level(t[after]) > 0 || t[after].IsPunct(".") || t[after].IsPunct("("))) {
    return kNoToken;
  }
  const std::size_t before = PrevSig(t, i);
  if (before != kNoToken && (Level(t[before]) > 0 || t[before].IsPunct("~"))) return kNoToken;
  return literal;
}

// The items of a list from `begin` to `end`, split at its commas: each item's first and end.
using ItemList = std::vector<std::pair<std::size_t, std::size_t>>;

ItemList Items(const Tokens& t, std::size_t begin, std::size_t end) {
  ItemList items;
  std::size_t start = begin;
  for (std::size_t k = begin; k < end; ++k) {
    if (t[k].IsPunct("(")) {
      k = MatchParen(t, k, end);
      continue;
    }
    if (t[k].IsPunct(",")) {
      items.emplace_back(start, k);
      start = k + 1;
    }
  }
  items.emplace_back(start, end);
  return items;
}

// The literal that is an item of a list alone, else kNoToken.
std::size_t ItemLiteral(const Tokens& t, std::pair<std::size_t, std::size_t> item) {
  const std::size_t first = NextSig(t, item.first, item.second);
  const std::size_t literal = SoleLiteral(t, first, item.second);
  if (literal == kNoToken || NextSig(t, literal + 1, item.second) != item.second) return kNoToken;
  return literal;
}

// The table reference at or after k (a name with its alias, or a part in parentheses or a
// function with its alias); k moves past it. False when none stands there.
bool ReadReference(const Tokens& t, std::size_t& k, bool into, TableReference& ref) {
  const std::size_t end = t.size();
  k = NextSig(t, k, end);
  if (k >= end) return false;
  std::size_t after = k;
  if (t[k].IsPunct("(")) {
    after = std::min(MatchParen(t, k, end) + 1, end);
  } else if (IsName(t[k]) && !IsClauseWord(t[k])) {
    ref.name = QualifiedName(t, after, end);
    const std::size_t call = NextSig(t, after, end);
    if (!into && call < end && t[call].IsPunct("(")) {
      ref.name.clear();  // a function's rows
      after = std::min(MatchParen(t, call, end) + 1, end);
    }
  } else {
    return false;
  }
  std::size_t alias = NextSig(t, after, end);
  if (alias < end && t[alias].IsWord("AS")) alias = NextSig(t, alias + 1, end);
  if (alias < end && IsName(t[alias]) && !IsClauseWord(t[alias])) {
    ref.alias = t[alias].Name();
    after = alias + 1;
  }
  k = after;
  return true;
}

// The SET list of an UPDATE on the statement's own level: from after SET to before its end.
bool SetList(const Tokens& t, std::size_t& begin, std::size_t& end) {
  const std::size_t size = t.size();
  const std::size_t update = StatementVerb(t);
  if (update >= size || !t[update].IsWord("UPDATE")) return false;
  begin = size;
  for (std::size_t k = update + 1; k < size; ++k) {
    if (t[k].IsPunct("(")) {
      k = MatchParen(t, k, size);
    } else if (begin == size && t[k].IsWord("SET")) {
      begin = k + 1;
    } else if (begin < size && (IsAnyWord(t[k], {"WHERE"sv, "FROM"sv, "OUTPUT"sv, "OPTION"sv}) ||
                                t[k].IsPunct(";"))) {
      end = k;
      return true;
    }
  }
  end = size;
  return begin < size;
}

// What an INSERT writes: into its table, its columns (none when they go unnamed), from each row
// of VALUES or from its SELECT's items (the first and end of each item).
struct InsertParts {
  std::string table;
  std::vector<std::string> columns;
  std::vector<ItemList> rows;
};

// The parts of the INSERT at `insert`; false for a form whose items cannot be told (its SELECT
// has TOP).
bool ReadInsert(const Tokens& t, std::size_t insert, InsertParts& parts) {
  const std::size_t end = t.size();
  std::size_t i = NextSig(t, insert + 1, end);
  if (i < end && t[i].IsWord("INTO")) ++i;
  parts.table = QualifiedName(t, i, end);
  if (parts.table.empty()) return false;
  i = NextSig(t, i, end);
  if (i < end && t[i].IsPunct("(")) {
    const std::size_t close = MatchParen(t, i, end);
    for (const auto& item : Items(t, i + 1, close)) {
      const std::size_t name = NextSig(t, item.first, item.second);
      parts.columns.push_back(name < item.second ? t[name].Name() : "");
    }
    i = NextSig(t, close + 1, end);
  }
  if (i < end && t[i].IsWord("VALUES")) {
    for (std::size_t row = NextSig(t, i + 1, end); row < end && t[row].IsPunct("(");) {
      const std::size_t close = MatchParen(t, row, end);
      parts.rows.push_back(Items(t, row + 1, close));
      const std::size_t comma = NextSig(t, close + 1, end);
      if (comma >= end || !t[comma].IsPunct(",")) break;
      row = NextSig(t, comma + 1, end);
    }
  } else if (i < end && t[i].IsWord("SELECT")) {
    std::size_t first = NextSig(t, i + 1, end);
    if (first < end && (t[first].IsWord("DISTINCT") || t[first].IsWord("ALL"))) ++first;
    const std::size_t top = NextSig(t, first, end);
    if (top < end && t[top].IsWord("TOP")) return false;  // its count is no item
    // The items end at the first clause word of their own: a CASE's words end none.
    std::size_t stop = first;
    while (stop < end && !(IsClauseWord(t[stop]) || t[stop].IsPunct(";"))) {
      if (t[stop].IsPunct("(")) {
        stop = MatchParen(t, stop, end) + 1;
      } else if (t[stop].IsWord("CASE")) {
        stop = CaseEnd(t, stop, end) + 1;
      } else {
        ++stop;
      }
    }
    parts.rows.push_back(Items(t, first, std::min(stop, end)));
  }
  return true;
}

// The columns of an INSERT take the literals of its VALUES rows or its SELECT's items.
void InsertTargets(const Tokens& t, std::size_t insert,
                   std::map<std::size_t, LiteralTarget>& targets) {
  InsertParts parts;
  if (!ReadInsert(t, insert, parts)) return;
  for (const ItemList& row : parts.rows) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      const std::size_t literal = ItemLiteral(t, row[k]);
      if (literal == kNoToken) continue;
      LiteralTarget target;
      target.table = parts.table;
      target.assigned = true;
      if (parts.columns.empty()) {
        target.position = static_cast<int>(k + 1);
      } else if (k < parts.columns.size()) {
        target.column = parts.columns[k];
      }
      if (target.Any()) targets[literal] = target;
    }
  }
}

}  // namespace

bool IsDateTypeName(std::string_view type) {
  const std::string u = UCase(type);
  return u == "DATETIME" || u == "DATE" || u == "SMALLDATETIME" || u == "DATETIME2";
}

std::string NumberKind(std::string_view type) {
  const std::string u = UCase(type);
  if (u == "INT" || u == "INTEGER") return "int";
  if (u == "BIGINT" || u == "SMALLINT" || u == "TINYINT") return LCase(u);
  if (u == "FLOAT" || u == "REAL") return "float";
  if (u == "DECIMAL" || u == "NUMERIC") return "decimal";
  return "";
}

std::size_t CastAs(const Tokens& t, std::size_t open, std::size_t close) {
  std::size_t as = kNoToken;
  int depth = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (t[k].IsPunct("(")) ++depth;
    if (t[k].IsPunct(")")) --depth;
    if (depth == 0 && t[k].IsWord("AS")) as = k;
  }
  return as;
}

std::size_t StatementVerb(const Tokens& t) {
  const std::size_t end = t.size();
  const std::size_t first = NextSig(t, 0, end);
  if (first >= end || !t[first].IsWord("WITH")) return first;
  for (std::size_t i = NextSig(t, first + 1, end); i < end; i = NextSig(t, i + 1, end)) {
    if (t[i].IsPunct("(")) {
      i = MatchParen(t, i, end);
      if (i == end) return end;
      continue;
    }
    if (IsAnyWord(t[i], {"INSERT"sv, "UPDATE"sv, "DELETE"sv, "SELECT"sv})) return i;
  }
  return end;
}

std::string NumberHint(std::string_view written) {
  NumberValue number;
  const bool read = ParseNumber(written, number);
  if (read && number.whole) return "l";
  if (written.find_first_not_of("0123456789.") != std::string_view::npos) return "";
  // The digits that count: not the zeros that lead.
  int digits = 0, scale = 0;
  bool point = false, leading = true;
  for (const char c : written) {
    if (c == '.') {
      point = true;
      continue;
    }
    if (c != '0') leading = false;
    if (!leading || point) ++digits;
    if (point) ++scale;
  }
  const int precision = std::max({digits, scale, 1});
  if (precision > 38) return "";
  const std::string type = "n" + std::to_string(precision) + "," + std::to_string(scale);
  // A whole number beyond BIGINT stays in the statement's text, which SQLite reads as a double:
  // its digits go with the hint.
  return read ? type : type + "=" + std::string(written);
}

std::string OperandHint(const Tokens& t, std::size_t first, std::size_t last,
                        const std::vector<TableReference>& tables) {
  if (t[last].IsPunct(")")) {
    const std::size_t open = OpeningParen(t, last);
    const std::size_t name = open == kNoToken ? kNoToken : PrevSig(t, open);
    if (name == kNoToken || name < first) return "";
    if (GivesDate(t, name, open, last)) return "d";
    // CAST(x AS DECIMAL(p, s)): "nP,S" (DECIMAL alone is DECIMAL(18, 0)).
    const std::size_t type = CastType(t, name, open, last);
    if (type == kNoToken || NumberKind(t[type].text) != "decimal") return "";
    int numbers[2] = {18, 0};
    const std::size_t paren = NextSig(t, type + 1, last);
    if (paren < last && t[paren].IsPunct("(")) {
      std::size_t at = NextSig(t, paren + 1, last);
      for (int& number : numbers) {
        if (at >= last || !t[at].Is(TokenKind::kNumber)) break;
        number = ValInt(t[at].text);
        at = NextSig(t, at + 1, last);
        if (at < last && t[at].IsPunct(",")) at = NextSig(t, at + 1, last);
      }
    }
    return "n" + std::to_string(numbers[0]) + "," + std::to_string(numbers[1]);
  }
  if (t[last].IsWord("CURRENT_TIMESTAMP")) return "d";
  if (t[last].Is(TokenKind::kNumber)) return NumberHint(t[last].text);
  if (!MayNameColumn(t[last]) || IsSign(t[first])) return "";
  std::vector<std::string> parts;
  for (std::size_t k = first; k <= last; ++k) {
    if (IsName(t[k])) parts.push_back(t[k].Name());
  }
  std::string names;
  if (parts.size() > 1) {
    const auto table = Resolve(parts[parts.size() - 2], tables);
    if (!table) return "";
    names = *table;
  } else {
    for (const auto& ref : tables) {
      if (!ref.name.empty()) names += (names.empty() ? "" : ",") + ref.name;
    }
  }
  return names.empty() ? "" : names + "." + parts.back();
}

namespace {

// Operators of one level of the server's, which group from the left: + - & | (1), * / % (2).
// (^ is refused.)
int ArithmeticLevel(const Token& t) {
  if (t.IsPunct("+") || t.IsPunct("-") || t.IsPunct("&") || t.IsPunct("|")) return 1;
  if (t.IsPunct("*") || t.IsPunct("/") || t.IsPunct("%")) return 2;
  return 0;
}

// The operands of one call at most: SQLite takes up to 127 arguments.
constexpr std::size_t kOperandsPerCall = 100;

// Writes a statement with its arithmetic as calls of kest_arith: a run of operators of one
// level becomes one call over all its operands, kest_arith('OPS;HINT;HINT...', a, b, ...), so
// that a long run of + nests no deeper than one call. A hint tells the function an operand's
// type where SQLite's value does not: a column's ("TABLES.COLUMN", looked up when it runs) or a
// date ("d").
class ArithmeticWriter {
 public:
  explicit ArithmeticWriter(const Tokens& t) : t_(t), tables_(StatementTables(t)) {}

  // False when the operands of an operator cannot be told apart.
  bool Write(Tokens& out) {
    Range(0, t_.size(), out);
    return ok_;
  }
  bool changed() const { return changed_; }

 private:
  void Range(std::size_t begin, std::size_t end, Tokens& out) {
    for (std::size_t i = begin; i < end && ok_;) {
      if (t_[i].IsSpace()) {
        out.push_back(t_[i++]);
        continue;
      }
      const std::size_t last = PrimaryEnd(t_, i, end);
      const std::size_t op = last == kNoToken ? end : NextSig(t_, last + 1, end);
      if (op < end && IsOperator(op, end)) {
        std::string hint;
        Expression(i, end, 1, out, hint);
        continue;
      }
      if (last == kNoToken) {
        out.push_back(t_[i++]);
        continue;
      }
      Primary(i, last, out);
      i = last + 1;
    }
  }

  // Whether the token at `op` joins two values: not the star of SELECT TOP n *.
  bool IsOperator(std::size_t op, std::size_t end) const {
    if (ArithmeticLevel(t_[op]) == 0 || !IsBinary(t_, op)) return false;
    std::size_t before = PrevSig(t_, op);
    if (t_[before].IsPunct(")")) before = OpeningParen(t_, before);
    before = before == kNoToken ? kNoToken : PrevSig(t_, before);
    if (before != kNoToken && t_[before].IsWord("TOP")) return false;
    const std::size_t next = NextSig(t_, op + 1, end);
    return next < end && !IsClauseWord(t_[next]);
  }

  // A run of operators of `level` from i, with the operands that bind more tightly.
  // An operand alone keeps its hint.
  void Expression(std::size_t& i, std::size_t end, int level, Tokens& out, std::string& hint_out) {
    std::vector<Tokens> operands(1);
    std::string ops;
    std::vector<std::string> hints(1);
    Operand(i, end, level, operands[0], hints[0]);
    for (;;) {
      const std::size_t op = NextSig(t_, i, end);
      if (!ok_ || op >= end || ArithmeticLevel(t_[op]) != level || !IsOperator(op, end)) break;
      ops += t_[op].text;
      i = op + 1;
      operands.emplace_back();
      hints.emplace_back();
      Operand(i, end, level, operands.back(), hints.back());
    }
    if (ops.empty()) {
      out.insert(out.end(), operands[0].begin(), operands[0].end());
      hint_out = hints[0];
      return;
    }
    changed_ = true;
    Tokens call = std::move(operands[0]);
    std::string hint = std::move(hints[0]);
    for (std::size_t first = 0; first < ops.size(); first += kOperandsPerCall - 1) {
      const std::size_t n = std::min(ops.size() - first, kOperandsPerCall - 1);
      std::string spec = ops.substr(first, n) + ";" + hint;
      Tokens next{{TokenKind::kWord, "kest_arith"}, {TokenKind::kPunct, "("}};
      auto add = [&](const Tokens& operand) {
        next.push_back({TokenKind::kPunct, ","});
        next.push_back({TokenKind::kSpace, " "});
        next.insert(next.end(), operand.begin(), operand.end());
      };
      add(call);
      for (std::size_t k = first + 1; k <= first + n; ++k) {
        spec += ";" + hints[k];
        add(operands[k]);
      }
      next.push_back({TokenKind::kPunct, ")"});
      next.insert(next.begin() + 2, {TokenKind::kVerbatim, QuoteString(spec)});
      call = std::move(next);
      hint.clear();  // the call's value tells its own type
    }
    out.insert(out.end(), call.begin(), call.end());
  }

  // One operand of a run of `level`: a run of the next level, or a value with its signs.
  void Operand(std::size_t& i, std::size_t end, int level, Tokens& out, std::string& hint) {
    if (level == 1) return Expression(i, end, 2, out, hint);
    i = NextSig(t_, i, end);
    const std::size_t last = PrimaryEnd(t_, i, end);
    if (last == kNoToken || last >= end) {
      ok_ = false;
      return;
    }
    hint = Hint(i, last);
    Primary(i, last, out);
    i = last + 1;
  }

  // A value as written, with the arithmetic within its parentheses, call or CASE written too.
  void Primary(std::size_t first, std::size_t last, Tokens& out) {
    std::size_t i = first;
    while (i < last && (IsSign(t_[i]) || t_[i].IsSpace())) out.push_back(t_[i++]);
    const std::size_t open = t_[i].IsPunct("(") ? i : NextSig(t_, i + 1, last + 1);
    if (t_[i].IsWord("CASE")) {
      out.push_back(t_[i]);
      Range(i + 1, last, out);
      out.push_back(t_[last]);
    } else if (open <= last && t_[open].IsPunct("(") && t_[last].IsPunct(")")) {
      for (; i <= open; ++i) out.push_back(t_[i]);
      Range(open + 1, last, out);
      out.push_back(t_[last]);
    } else {
      for (; i <= last; ++i) out.push_back(t_[i]);
    }
  }

  std::string Hint(std::size_t first, std::size_t last) const {
    return OperandHint(t_, first, last, tables_);
  }

  const Tokens& t_;
  std::vector<TableReference> tables_;
  bool ok_ = true;
  bool changed_ = false;
};

}  // namespace

bool WithServerArithmetic(const Tokens& t, Tokens& out) {
  out.clear();
  ArithmeticWriter writer(t);
  Tokens written;
  written.reserve(t.size() + 8);
  if (!writer.Write(written)) return false;
  if (writer.changed()) out = std::move(written);
  return true;
}

std::vector<TableReference> StatementTables(const Tokens& t) {
  std::vector<TableReference> tables;
  const std::size_t end = t.size();
  for (std::size_t i = 0; i < end; ++i) {
    const Token& tok = t[i];
    const bool list = tok.IsWord("FROM");
    const bool into = tok.IsWord("INTO");
    bool one = into || tok.IsWord("JOIN") || tok.IsWord("UPDATE");
    if (tok.IsWord("DELETE")) {
      const std::size_t next = NextSig(t, i + 1, end);
      one = next < end && !t[next].IsWord("FROM");
    }
    if (!list && !one) continue;
    for (std::size_t k = i + 1;;) {
      TableReference ref;
      if (!ReadReference(t, k, into, ref)) break;
      tables.push_back(std::move(ref));
      const std::size_t comma = NextSig(t, k, end);
      if (!list || comma >= end || !t[comma].IsPunct(",")) break;
      k = comma + 1;
    }
  }
  return tables;
}

std::vector<TableReference> FromClause(const Tokens& t, std::size_t from) {
  std::vector<TableReference> tables;
  const std::size_t end = t.size();
  for (std::size_t k = from + 1;;) {
    TableReference ref;
    if (!ReadReference(t, k, false, ref)) break;
    tables.push_back(std::move(ref));
    // On to the next "," or JOIN of this clause, past join conditions.
    while (k < end && !t[k].IsPunct(",") && !t[k].IsWord("JOIN") && !t[k].IsPunct(";") &&
           !IsAnyWord(t[k], {"WHERE"sv, "GROUP"sv, "ORDER"sv, "HAVING"sv, "OPTION"sv, "UNION"sv,
                             "EXCEPT"sv, "INTERSECT"sv})) {
      k = t[k].IsPunct("(") ? MatchParen(t, k, end) + 1 : k + 1;
    }
    if (k >= end || !(t[k].IsPunct(",") || t[k].IsWord("JOIN"))) break;
    ++k;
  }
  return tables;
}

std::map<std::size_t, std::size_t> CompoundMembersWithTop(const Tokens& t) {
  std::map<std::size_t, std::size_t> members;
  // Every level: the statement and each part in parentheses.
  std::vector<std::pair<std::size_t, std::size_t>> levels{{0, t.size()}};
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].IsPunct("(")) levels.emplace_back(k + 1, MatchParen(t, k, t.size()));
  }
  for (const auto& [begin, end] : levels) {
    std::vector<std::size_t> starts, operators, orders;
    bool member_next = true;
    for (std::size_t i = begin; i < end; ++i) {
      if (t[i].IsPunct("(")) {
        i = MatchParen(t, i, end);
      } else if (IsAnyWord(t[i], {"UNION"sv, "EXCEPT"sv, "INTERSECT"sv})) {
        operators.push_back(i);
        member_next = true;
      } else if (t[i].IsWord("SELECT") && member_next) {
        starts.push_back(i);
        member_next = false;
      } else if (t[i].IsWord("ORDER")) {
        orders.push_back(i);
      }
    }
    if (operators.empty()) continue;
    for (const std::size_t s : starts) {
      std::size_t n = NextSig(t, s + 1, end);
      if (n < end && (t[n].IsWord("DISTINCT") || t[n].IsWord("ALL"))) n = NextSig(t, n + 1, end);
      if (n >= end || !t[n].IsWord("TOP")) continue;
      std::size_t stop = end;
      for (const std::size_t k : operators) {
        if (k > s) {
          stop = k;
          break;
        }
      }
      for (const std::size_t k : orders) {
        if (k > s && k < stop) stop = k;
      }
      members[s] = stop;
    }
  }
  return members;
}

std::map<std::size_t, LiteralTarget> LiteralTargets(const Tokens& t,
                                                    const std::vector<TableReference>& tables) {
  std::map<std::size_t, LiteralTarget> targets;
  const std::size_t end = t.size();
  // The "=" of an UPDATE's SET list write into the UPDATE's table, where others compare.
  std::size_t set_begin = end, set_end = end;
  std::string changed;
  if (SetList(t, set_begin, set_end)) {
    std::size_t after = StatementVerb(t) + 1;
    changed = QualifiedName(t, after, end);
  }
  std::vector<bool> assigns(end);
  for (std::size_t k = set_begin; k < set_end; ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, set_end);
    if (k < set_end && t[k].IsPunct("=")) assigns[k] = true;
  }
  // The operand before a keyword, past a NOT.
  auto before = [&](std::size_t i) {
    std::size_t last = PrevSig(t, i);
    if (last != kNoToken && t[last].IsWord("NOT")) last = PrevSig(t, last);
    return OperandEndingAt(t, last, tables);
  };
  for (std::size_t i = 0; i < end; ++i) {
    const Token& tok = t[i];
    if (IsComparison(tok)) {
      const std::size_t left = PrevSig(t, i);
      const std::size_t right = NextSig(t, i + 1, end);
      if (left == kNoToken || right >= end) continue;
      if (const std::size_t literal = SoleLiteral(t, right, end); literal != kNoToken) {
        if (auto target = OperandEndingAt(t, left, tables)) {
          if (assigns[i]) {
            target->assigned = true;
            if (target->table.empty()) target->table = changed;
          }
          targets[literal] = *target;
        }
      }
      const std::size_t left_first = OperandStart(t, left);
      if (const std::size_t literal = SoleLiteral(t, left_first, end); literal == left) {
        if (auto target = OperandStartingAt(t, right, tables)) targets[literal] = *target;
      }
    } else if (tok.IsWord("BETWEEN")) {
      const auto target = before(i);
      if (!target) continue;
      std::size_t low = NextSig(t, i + 1, end);
      const std::size_t literal = SoleLiteral(t, low, end);
      if (literal == kNoToken) continue;
      targets[literal] = *target;
      const std::size_t conjunction = NextSig(t, literal + 1, end);
      if (conjunction >= end || !t[conjunction].IsWord("AND")) continue;
      if (const std::size_t high = SoleLiteral(t, NextSig(t, conjunction + 1, end), end);
          high != kNoToken) {
        targets[high] = *target;
      }
    } else if (tok.IsWord("IN")) {
      const auto target = before(i);
      const std::size_t open = NextSig(t, i + 1, end);
      if (!target || open >= end || !t[open].IsPunct("(")) continue;
      const std::size_t close = MatchParen(t, open, end);
      for (const auto& item : Items(t, open + 1, close)) {
        if (const std::size_t literal = ItemLiteral(t, item); literal != kNoToken) {
          targets[literal] = *target;
        }
      }
    } else if (tok.IsWord("INSERT")) {
      InsertTargets(t, i, targets);
    }
  }
  return targets;
}

namespace {

// Whether tokens [first, last] are a column's name, qualified or not.
bool IsColumn(const Tokens& t, std::size_t first, std::size_t last) {
  if (first == kNoToken || last == kNoToken || first > last || !MayNameColumn(t[last])) {
    return false;
  }
  for (std::size_t k = first, part = 0; k <= last; ++k) {
    if (t[k].IsSpace()) continue;
    if (part++ % 2 == 0 ? !IsName(t[k]) : !t[k].IsPunct(".")) return false;
  }
  return true;
}

// Whether tokens [first, last] are one literal or variable.
bool IsLoneValue(const Tokens& t, std::size_t first, std::size_t last) {
  if (first == kNoToken || first != last) return false;
  return t[first].Is(TokenKind::kString) || t[first].Is(TokenKind::kNumber) ||
         (t[first].Is(TokenKind::kWord) && t[first].text.size() > 1 && t[first].text[0] == '@');
}

}  // namespace

CollationMarks Collations(const Tokens& t) {
  const std::size_t end = t.size();
  CollationMarks marks{std::vector<bool>(end), std::vector<bool>(end)};
  auto mark = [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k != kNoToken && k <= last && k < end; ++k) {
      marks.with_column[k] = true;
    }
  };
  // The left operand before a keyword, past a NOT.
  auto left_of = [&](std::size_t i, std::size_t& first, std::size_t& last) {
    last = PrevSig(t, i);
    if (last != kNoToken && t[last].IsWord("NOT")) last = PrevSig(t, last);
    first = last == kNoToken ? kNoToken : OperandStart(t, last);
    if (first != kNoToken && IsUnicodePrefix(t, first)) ++first;
  };
  for (std::size_t i = 0; i < end; ++i) {
    std::size_t left_first = kNoToken, left_last = kNoToken;
    if (IsComparison(t[i])) {
      left_last = PrevSig(t, i);
      left_first = left_last == kNoToken ? kNoToken : OperandStart(t, left_last);
      if (left_first != kNoToken && IsUnicodePrefix(t, left_first)) ++left_first;
      std::size_t right_first = NextSig(t, i + 1, end);
      const std::size_t right_last = PrimaryEnd(t, right_first, end);
      if (right_first < end && IsUnicodePrefix(t, right_first)) ++right_first;
      const bool left_column = IsColumn(t, left_first, left_last);
      const bool right_column = IsColumn(t, right_first, right_last);
      if (left_column) mark(right_first, right_last);
      if (right_column) mark(left_first, left_last);
      if (!left_column && !right_column && IsLoneValue(t, left_first, left_last)) {
        marks.lone_operand[left_first] = true;
      }
    } else if (t[i].IsWord("IN") || t[i].IsWord("BETWEEN")) {
      left_of(i, left_first, left_last);
      if (IsColumn(t, left_first, left_last)) {
        // The list, or the bounds up to the BETWEEN's AND.
        std::size_t stop = NextSig(t, i + 1, end);
        if (t[i].IsWord("IN")) {
          stop = stop < end && t[stop].IsPunct("(") ? MatchParen(t, stop, end) : stop;
        } else {
          stop = PrimaryEnd(t, stop, end);
          const std::size_t conjunction = stop == kNoToken ? end : NextSig(t, stop + 1, end);
          stop = conjunction < end && t[conjunction].IsWord("AND")
                     ? PrimaryEnd(t, NextSig(t, conjunction + 1, end), end)
                     : stop;
        }
        mark(i + 1, stop == kNoToken ? i : stop);
      } else if (IsLoneValue(t, left_first, left_last)) {
        marks.lone_operand[left_first] = true;
      }
    }
  }
  return marks;
}

std::vector<bool> ScalarSubqueries(const Tokens& t) {
  const std::size_t end = t.size();
  std::vector<bool> marks(end);
  // By depth: whether a FROM list is being read, whose items are tables.
  std::vector<bool> from{false};
  for (std::size_t i = 0; i < end; ++i) {
    const Token& tok = t[i];
    if (IsAnyWord(tok, {"FROM"sv, "JOIN"sv})) {
      from.back() = true;
    } else if (IsAnyWord(tok, {"WHERE"sv, "ON"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                               "EXCEPT"sv, "INTERSECT"sv, "SET"sv, "SELECT"sv})) {
      from.back() = false;
    }
    if (tok.IsPunct(")")) {
      if (from.size() > 1) from.pop_back();
      continue;
    }
    if (!tok.IsPunct("(")) continue;
    const bool in_from = from.back();
    from.push_back(false);
    const std::size_t select = NextSig(t, i + 1, end);
    if (select >= end || !t[select].IsWord("SELECT")) continue;
    const std::size_t before = PrevSig(t, i);
    if (before == kNoToken) continue;
    const Token& b = t[before];
    const bool table = in_from && (b.IsPunct(",") || IsAnyWord(b, {"FROM"sv, "JOIN"sv}));
    const bool list = IsAnyWord(b, {"IN"sv, "EXISTS"sv, "AS"sv, "ALL"sv, "ANY"sv, "SOME"sv,
                                    "UNION"sv, "EXCEPT"sv, "INTERSECT"sv, "INTO"sv});
    if (!table && !list && !IsName(b)) marks[i] = true;
    // A name before "(" calls a function (COUNT((SELECT ...)) is none of the system's) or
    // names a table's columns.
    if (b.IsWord("SELECT") || b.IsWord("WHEN") || b.IsWord("THEN") || b.IsWord("ELSE") ||
        b.IsWord("AND") || b.IsWord("OR") || b.IsWord("NOT") || b.IsWord("WHERE") ||
        b.IsWord("BETWEEN") || b.IsWord("HAVING") || b.IsWord("ON") || b.IsWord("CASE")) {
      marks[i] = true;
    }
  }
  return marks;
}

void WithDatesAsText(const Tokens& t, Tokens& out) {
  out.clear();
  const std::size_t end = t.size();
  std::vector<std::pair<std::size_t, std::size_t>> columns;  // the first and last of each
  for (std::size_t i = NextSig(t, 0, end); i < end; i = NextSig(t, i + 1, end)) {
    if (!t[i].IsWord("LIKE")) continue;
    std::size_t last = PrevSig(t, i);
    if (last != kNoToken && t[last].IsWord("NOT")) last = PrevSig(t, last);
    if (last == kNoToken || !MayNameColumn(t[last])) continue;
    std::size_t first = last;
    for (std::size_t dot = PrevSig(t, first); dot != kNoToken && t[dot].IsPunct(".");
         dot = PrevSig(t, first)) {
      const std::size_t before = PrevSig(t, dot);
      if (before == kNoToken || !IsName(t[before])) break;
      first = before;
    }
    columns.emplace_back(first, last);
  }
  if (columns.empty()) return;
  const std::vector<TableReference> tables = StatementTables(t);
  std::size_t next = 0;
  for (std::size_t k = 0; k < end; ++k) {
    const bool opens = next < columns.size() && columns[next].first == k;
    if (opens) {
      out.push_back({TokenKind::kWord, "kest_dated"});
      out.push_back({TokenKind::kPunct, "("});
    }
    out.push_back(t[k]);
    if (next < columns.size() && columns[next].second == k) {
      const std::string hint = OperandHint(t, columns[next].first, k, tables);
      out.push_back({TokenKind::kVerbatim, ", " + QuoteString(hint)});
      out.push_back({TokenKind::kPunct, ")"});
      ++next;
    }
  }
}

void WrapInCalls(const Tokens& t, const CallOpens& opens, const CallCloses& closes, Tokens& out) {
  out.clear();
  if (opens.empty()) return;
  out.reserve(t.size() + 3 * opens.size());
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (const auto o = opens.find(k); o != opens.end()) {
      for (const std::string& name : o->second) {
        out.push_back({TokenKind::kWord, name});
        out.push_back({TokenKind::kPunct, "("});
      }
    }
    out.push_back(t[k]);
    if (const auto c = closes.find(k); c != closes.end()) {
      for (const auto& text : c->second) {
        out.push_back({TokenKind::kVerbatim, text});
        out.push_back({TokenKind::kPunct, ")"});
      }
    }
  }
}

void WithFittedValues(const Tokens& t, const std::string& table, Tokens& out) {
  out.clear();
  const std::size_t end = t.size();
  CallOpens opens;    // before a token: "kest_fit(", then "kest_dated("
  CallCloses closes;  // after it: ", 'HINT')", then ", 'T', 'C')"
  const std::vector<TableReference> tables = StatementTables(t);
  // The value from `first` to before `stop` goes through kest_fit for the column, unless it is
  // a literal, which the library converts as it binds it.
  auto fit = [&](std::size_t first, std::size_t stop, const std::string& column) {
    first = NextSig(t, first, stop);
    const std::size_t last = PrevSig(t, stop);
    if (first >= stop || last == kNoToken || last < first || column.empty()) return;
    if (ItemLiteral(t, {first, stop}) != kNoToken || (first == last && t[first].IsWord("NULL")) ||
        t[first].IsWord("DEFAULT") || t[last].IsPunct("*")) {
      return;  // (SELECT * writes another table's columns, of their own types)
    }
    opens[first].push_back("kest_fit");
    // A value that may be a date (a column's, GETDATE()'s, a CAST's, also through MIN, MAX,
    // ISNULL or a sub-query) says it is one through kest_dated: a text column gets it as the
    // server writes a date.
    const std::string hint = WrittenDateHint(t, first, last, tables);
    if (!hint.empty()) {
      opens[first].push_back("kest_dated");
      closes[last].push_back(", " + QuoteString(hint));
    } else {
      // A CASE's or COALESCE's date comes with its mark.
      MarkDatedBranches(t, first, last, tables, opens, closes);
    }
    closes[last].push_back(", " + QuoteString(table) + ", " + QuoteString(column));
  };
  std::size_t begin = end, stop = end;
  if (SetList(t, begin, stop)) {
    for (const auto& [first, item_end] : Items(t, begin, stop)) {
      std::size_t eq = first;
      while (eq < item_end && !t[eq].IsPunct("=")) ++eq;
      const std::size_t name = PrevSig(t, eq);
      if (eq < item_end && name != kNoToken && name >= first && IsName(t[name])) {
        fit(eq + 1, item_end, t[name].Name());
      }
    }
  } else if (const std::size_t insert = StatementVerb(t);
             insert < end && t[insert].IsWord("INSERT")) {
    // Columns that go unnamed are named by their place ("#1" the first).
    InsertParts parts;
    if (!ReadInsert(t, insert, parts)) return;
    for (const ItemList& row : parts.rows) {
      for (std::size_t k = 0; k < row.size(); ++k) {
        if (!parts.columns.empty() && k >= parts.columns.size()) break;
        std::size_t item_end = row[k].second;
        for (std::size_t a = row[k].first; a < item_end; ++a) {
          if (t[a].IsPunct("(")) a = MatchParen(t, a, item_end);
          if (a < item_end && t[a].IsWord("AS")) item_end = a;  // an item's alias
        }
        fit(row[k].first, item_end,
            parts.columns.empty() ? "#" + std::to_string(k + 1) : parts.columns[k]);
      }
    }
  }
  WrapInCalls(t, opens, closes, out);
}

}  // namespace kest::fusion::sqlite
