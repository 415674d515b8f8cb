#include "fusion/sqlite/dialect/token_rewriter.h"

#include <string_view>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

constexpr const char* kNow = "strftime('%Y-%m-%d %H:%M:%S','now')";
constexpr const char* kLocalNow = "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
// A result column a SQL Server library leaves without a name.
constexpr const char* kNoName = " AS \"\"";

using namespace std::string_view_literals;

// Marks the tokens of ORDER BY and GROUP BY lists, where a number names a result column.
std::vector<bool> OrderingLists(const Tokens& t) {
  std::vector<bool> marks(t.size());
  std::vector<bool> open(1);  // by depth
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].IsPunct("(")) {
      open.push_back(false);
      continue;
    }
    if (t[i].IsPunct(")")) {
      if (open.size() > 1) open.pop_back();
      continue;
    }
    if (t[i].IsWord("BY")) {
      const std::size_t prev = PrevSig(t, i);
      if (prev != kNoToken && (t[prev].IsWord("ORDER") || t[prev].IsWord("GROUP"))) {
        open.back() = true;
        continue;
      }
    }
    if (IsAnyWord(t[i],
                  {"LIMIT"sv, "OFFSET"sv, "HAVING"sv, "UNION"sv, "EXCEPT"sv, "INTERSECT"sv})) {
      open.back() = false;
    }
    marks[i] = open.back();
  }
  return marks;
}

std::string TrimSpace(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool IsCharType(const Token& t) {
  return IsAnyWord(t, {"VARCHAR"sv, "NVARCHAR"sv, "CHAR"sv, "NCHAR"sv, "VARCHAR2"sv, "NVARCHAR2"sv,
                       "TEXT"sv, "NTEXT"sv, "CHARACTER"sv});
}

void TokenRewriter::Parameterise(std::vector<Token>* parameters,
                                 std::vector<LiteralTarget>* targets,
                                 std::map<std::size_t, LiteralTarget> literal_targets) {
  parameters_ = parameters;
  targets_ = targets;
  literal_targets_ = std::move(literal_targets);
  ordering_ = OrderingLists(t_);
}

void TokenRewriter::LimitMembers(const std::map<std::size_t, std::size_t>& members) {
  members_ = members;
  for (const auto& [start, stop] : members) ++member_ends_[stop];
}

std::string TokenRewriter::Range(std::size_t begin, std::size_t end) {
  Pass p;
  p.end = end;
  for (p.i = begin; p.i < end; ++p.i) {
    if (!members_.empty()) MembersAt(p);
    if (nameless_.count(p.i)) p.out += kNoName;
    const Token& tok = t_[p.i];
    if (ScalarSubquery(p) || Punctuation(p) || Comment(p) || LiteralAsParameter(p)) continue;
    if (!tok.Is(TokenKind::kWord)) {
      if (!QuotedOwner(p)) p.out += tok.text;
      continue;
    }
    WordAt w;
    w.prev = PrevSig(t_, p.i);
    w.after_dot = w.prev != kNoToken && t_[w.prev].IsPunct(".") && w.prev + 1 == p.i;
    w.next = NextSig(t_, p.i + 1, end);
    w.call = w.next < end && t_[w.next].IsPunct("(");
    if (UnicodePrefix(p) || TriggerPseudoTable(p, w) || TriggerVariable(p, w) ||
        OwnerQualifier(p, w) || SysDatabases(p, w) || TopAsLimit(p, w) || FunctionCall(p, w) ||
        SessionUser(p, w) || CaseCollation(p, w)) {
      continue;
    }
    p.out += tok.text;
    TextColumnCollation(p, w);
  }
  p.i = end;
  if (end == t_.size() && nameless_.count(end)) p.out += kNoName;
  if (!members_.empty()) MembersAt(p);
  WriteLimits(p, p.depth);
  while (!p.limits.empty()) WriteLimits(p, p.limits.back().first);
  return p.out;
}

void TokenRewriter::WriteLimits(Pass& p, int depth) {
  while (!p.limits.empty() && p.limits.back().first == depth) {
    p.out += " LIMIT " + p.limits.back().second;
    p.limits.pop_back();
  }
}

void TokenRewriter::MembersAt(Pass& p) {
  const auto ends = member_ends_.find(p.i);
  for (int n = ends == member_ends_.end() ? 0 : ends->second; n > 0; --n) {
    WriteLimits(p, p.depth--);
    p.out += ")";
  }
  if (p.i < p.end && members_.count(p.i)) {
    p.out += "SELECT * FROM (";
    ++p.depth;
  }
}

// A sub-query that stands for a value gives one row at most, or fails with the server's error
// 512 (kest_single, kest_one), where SQLite would take its first row. One that gives a single row
// by its form (TOP 1, an aggregate without GROUP BY, no FROM) is left as it is.
bool TokenRewriter::ScalarSubquery(Pass& p) {
  if (p.i >= scalars_.size() || !scalars_[p.i]) return false;
  const std::size_t open = p.i;
  const std::size_t close = MatchParen(t_, open, p.end);
  const std::size_t select = NextSig(t_, open + 1, close);
  if (close >= p.end || select >= close) return false;
  std::size_t from = close;
  bool several_items = false, aggregate = false, grouped = false, other_form = false;
  const std::size_t first = NextSig(t_, select + 1, close);
  if (first < close && IsAnyWord(t_[first], {"DISTINCT"sv, "TOP"sv, "ALL"sv})) {
    const std::size_t count = NextSig(t_, first + 1, close);
    if (t_[first].IsWord("TOP") && count < close && t_[count].text == "1") return false;
    other_form = true;
  }
  for (std::size_t k = first; k < close; ++k) {
    const Token& tok = t_[k];
    if (tok.IsPunct("(")) {
      // An aggregate within a call of the select list (ISNULL(MAX(x), 'y')) is one of this query;
      // one within a sub-query is the sub-query's.
      const std::size_t end = MatchParen(t_, k, close);
      const std::size_t inner = NextSig(t_, k + 1, end);
      if (from == close && inner < end && !t_[inner].IsWord("SELECT")) {
        for (std::size_t a = inner; a < end; ++a) {
          if (t_[a].IsPunct("(") && NextSig(t_, a + 1, end) < end &&
              t_[NextSig(t_, a + 1, end)].IsWord("SELECT")) {
            a = MatchParen(t_, a, end);
          } else if (IsAnyWord(t_[a], {"COUNT"sv, "SUM"sv, "MIN"sv, "MAX"sv, "AVG"sv})) {
            aggregate = true;
          }
        }
      }
      k = end;
      continue;
    }
    if (from == close && tok.IsWord("FROM")) from = k;
    if (from == close && tok.IsPunct(",")) several_items = true;
    if (from == close && IsAnyWord(tok, {"COUNT"sv, "SUM"sv, "MIN"sv, "MAX"sv, "AVG"sv})) {
      aggregate = true;
    }
    if (tok.IsWord("GROUP")) grouped = true;
    if (IsAnyWord(tok, {"HAVING"sv, "UNION"sv, "EXCEPT"sv, "INTERSECT"sv, "ORDER"sv})) {
      other_form = true;
    }
  }
  if (from == close || (aggregate && !grouped) || several_items) return false;
  if (!other_form && !grouped) {
    // Range takes the literals it meets as parameters, in the order it is called: the item's
    // before those of its FROM and WHERE.
    // The item without its alias, which an argument cannot have.
    std::size_t item_end = from;
    const std::size_t last = PrevSig(t_, from);
    const std::size_t before = last == kNoToken ? kNoToken : PrevSig(t_, last);
    if (before != kNoToken && before > first && t_[before].IsWord("AS")) {
      item_end = before;
    } else if (before != kNoToken && before >= first && IsName(t_[last]) &&
               !IsAnyWord(t_[last], {"END"sv, "NULL"sv}) &&
               (t_[before].IsPunct(")") || IsName(t_[before]) ||
                t_[before].Is(TokenKind::kString) || t_[before].Is(TokenKind::kNumber))) {
      item_end = last;
    }
    const std::string item = Range(first, item_end);
    const std::string rest = Range(from, close);
    p.out += "(SELECT kest_single(" + item + ") " + rest + ")";
  } else {
    // Read twice: once for its value, once for how many rows it gives.
    const std::string value = Range(open + 1, close);
    p.out += "kest_one((" + value + "), (SELECT COUNT(*) FROM (" + Range(open + 1, close) + ")))";
  }
  p.i = close;
  return true;
}

// Parentheses and semicolons close the levels their TOP n belongs to.
bool TokenRewriter::Punctuation(Pass& p) {
  const Token& tok = t_[p.i];
  if (!tok.Is(TokenKind::kPunct)) return false;
  if (tok.text == "(") ++p.depth;
  if (tok.text == ")") WriteLimits(p, p.depth--);
  if (tok.text == ";") WriteLimits(p, p.depth);
  // The server's "not less than" and "not greater than".
  p.out += tok.text == "!<" ? ">=" : tok.text == "!>" ? "<=" : tok.text;
  return true;
}

// A comment carries no meaning; a line comment still ends its line.
bool TokenRewriter::Comment(Pass& p) {
  const Token& tok = t_[p.i];
  if (!tok.Is(TokenKind::kComment)) return false;
  p.out += tok.text[0] == '-' ? "\n" : " ";
  return true;
}

// A literal that stands for a value becomes a parameter, so that every statement of the shape
// is prepared once.
bool TokenRewriter::LiteralAsParameter(Pass& p) {
  if (parameters_ == nullptr || !IsValue(p.i)) return false;
  p.out += LoneOperand(p.i) ? "? COLLATE NOCASE" : "?";
  parameters_->push_back(t_[p.i]);
  const auto target = literal_targets_.find(p.i);
  targets_->push_back(target == literal_targets_.end() ? LiteralTarget{} : target->second);
  return true;
}

// [DOCSADM].[PEOPLE]: a quoted owner qualifier goes as an unquoted one does.
bool TokenRewriter::QuotedOwner(Pass& p) {
  if (!IsName(t_[p.i])) return false;
  const std::size_t dot = Qualifier(p.i, p.end);
  if (dot == kNoToken) return false;
  p.i = NextSig(t_, dot + 1, p.end) - 1;
  return true;
}

// N'text' is a Unicode literal on SQL Server; SQLite's texts are Unicode already.
bool TokenRewriter::UnicodePrefix(Pass& p) {
  return IsUnicodePrefix(t_, p.i);
}

// A trigger's statement reads INSERTED and DELETED from the tables that capture the rows.
bool TokenRewriter::TriggerPseudoTable(Pass& p, const WordAt& w) {
  if (ctx_.inserted_table.empty() || w.after_dot || w.call) return false;
  const Token& tok = t_[p.i];
  if (!tok.IsWord("INSERTED") && !tok.IsWord("DELETED")) return false;
  p.out += tok.IsWord("INSERTED") ? ctx_.inserted_table : ctx_.deleted_table;
  return true;
}

// A trigger's @variables are bound by name.
bool TokenRewriter::TriggerVariable(Pass& p, const WordAt& w) {
  if (ctx_.inserted_table.empty() || w.after_dot || w.call || parameters_ == nullptr) return false;
  const Token& tok = t_[p.i];
  if (tok.text.size() < 2 || tok.text[0] != '@' || tok.text[1] == '@') return false;
  p.out += LoneOperand(p.i) ? "? COLLATE NOCASE" : "?";
  parameters_->push_back(tok);
  targets_->push_back({});
  return true;
}

// DOCSADM.PEOPLE and dbo.ZR_X name the library's own tables.
bool TokenRewriter::OwnerQualifier(Pass& p, const WordAt& w) {
  if (w.after_dot) return false;
  const std::size_t dot = Qualifier(p.i, p.end);
  if (dot == kNoToken) return false;
  p.i = NextSig(t_, dot + 1, p.end) - 1;  // the qualifier, its point and the blanks around it
  return true;
}

// sys.databases is a view of the connection's.
bool TokenRewriter::SysDatabases(Pass& p, const WordAt& w) {
  if (w.after_dot || !t_[p.i].IsWord("sys") || p.i + 2 >= p.end || !t_[p.i + 1].IsPunct(".") ||
      !t_[p.i + 2].IsWord("databases")) {
    return false;
  }
  p.out += "kest_sys_databases";
  p.i += 2;
  return true;
}

// TOP n found at a nesting depth becomes LIMIT n where that depth closes.
bool TokenRewriter::TopAsLimit(Pass& p, const WordAt& w) {
  if (!t_[p.i].IsWord("TOP") || w.prev == kNoToken ||
      !(t_[w.prev].IsWord("SELECT") || t_[w.prev].IsWord("DISTINCT") || t_[w.prev].IsWord("ALL"))) {
    return false;
  }
  const std::size_t n = w.next;
  std::size_t last = n;
  std::string count;
  if (n < p.end && t_[n].Is(TokenKind::kNumber)) {
    count = t_[n].text;
  } else if (n < p.end && t_[n].IsPunct("(")) {
    const std::size_t close = MatchParen(t_, n, p.end);
    // The count keeps its literals: moved to the end as LIMIT, its "?" would come after the
    // marks of the literals that follow it and take their values.
    auto* const parameters = std::exchange(parameters_, nullptr);
    count = "(" + Range(n + 1, close) + ")";
    parameters_ = parameters;
    last = close;
  }
  if (count.empty()) return false;
  p.limits.emplace_back(p.depth, count);
  p.i = NextSig(t_, last + 1, p.end) - 1;  // drop the blanks after TOP n as well
  return true;
}

// A function whose value may be a text: SQLite compares its value by code, the server by its
// collation, which the value is given unless a column it is compared with gives it its own.
bool TokenRewriter::FunctionCall(Pass& p, const WordAt& w) {
  if (!w.call || w.after_dot) return false;
  const Token& name = t_[p.i];
  const std::size_t close = MatchParen(t_, w.next, p.end);
  bool text = IsAnyWord(name, {"ISNULL"sv, "COALESCE"sv, "UPPER"sv, "LOWER"sv, "LTRIM"sv, "RTRIM"sv,
                               "REPLACE"sv, "SUBSTRING"sv, "MIN"sv, "MAX"sv, "kest_arith"sv});
  if (name.IsWord("kest_arith")) {
    // Only + gives a text.
    const std::size_t spec = NextSig(t_, w.next + 1, close);
    text = spec < close &&
           t_[spec].text.substr(0, t_[spec].text.find(';')).find('+') != std::string::npos;
  }
  if (IsAnyWord(name, {"CAST"sv, "TRY_CAST"sv})) {
    const std::size_t as = CastAs(t_, w.next, close);
    const std::size_t type = as == kNoToken ? close : NextSig(t_, as + 1, close);
    text = type < close && IsCharType(t_[type]);
  }
  std::string rewritten;
  if (!Function(name, w.next, close, rewritten)) {
    if (!text) return false;
    rewritten = name.text + "(" + Range(w.next + 1, close) + ")";
  }
  p.out += text && !WithColumn(p.i) ? "(" + rewritten + " COLLATE NOCASE)" : rewritten;
  p.i = close;
  return true;
}

// A CASE's value, as a function's.
bool TokenRewriter::CaseCollation(Pass& p, const WordAt& w) {
  const Token& tok = t_[p.i];
  if (tok.IsWord("CASE")) {
    const bool collate = !WithColumn(p.i);
    p.cases.push_back(collate);
    p.out += collate ? "(CASE" : "CASE";
    return true;
  }
  if (!tok.IsWord("END") || p.cases.empty()) return false;
  p.out += p.cases.back() ? "END COLLATE NOCASE)" : "END";
  p.cases.pop_back();
  return true;
}

bool TokenRewriter::WithColumn(std::size_t i) const {
  return i < collations_.with_column.size() && collations_.with_column[i];
}

bool TokenRewriter::LoneOperand(std::size_t i) const {
  return i < collations_.lone_operand.size() && collations_.lone_operand[i];
}

// SESSION_USER and its kin are the library's user; CURRENT_TIMESTAMP is GETDATE(), the local
// time, where SQLite's is the UTC.
bool TokenRewriter::SessionUser(Pass& p, const WordAt& w) {
  const Token& tok = t_[p.i];
  if (w.after_dot || w.call) return false;
  if (tok.IsWord("CURRENT_TIMESTAMP")) {
    p.out += kLocalNow;
    return true;
  }
  if (!(tok.IsWord("SESSION_USER") || tok.IsWord("CURRENT_USER") || tok.IsWord("SYSTEM_USER"))) {
    return false;
  }
  p.out += QuoteString(ctx_.session_user);
  return true;
}

// Text columns that the system creates compare without regard to case, as a SQL Server library's
// default collation does.
void TokenRewriter::TextColumnCollation(Pass& p, const WordAt& w) {
  if (!ddl_ || !IsCharType(t_[p.i]) || w.prev == kNoToken || !IsName(t_[w.prev]) ||
      t_[w.prev].IsWord("AS")) {
    return;
  }
  if (w.call) {
    const std::size_t close = MatchParen(t_, w.next, p.end);
    // (MAX) is SQL Server's unlimited length; SQLite takes a number or nothing.
    const std::size_t inner = NextSig(t_, w.next + 1, close);
    const bool max = inner < close && t_[inner].IsWord("MAX");
    for (std::size_t k = p.i + 1; !max && k <= close && k < p.end; ++k) p.out += t_[k].text;
    p.i = close;
  }
  // A TEXT column is compared and sorted with nothing on the server: its collation is one the
  // library names but has not while statements are prepared, so that SQLite fails each
  // comparison, sort, grouping and index of it (see kTextCollation).
  p.out += t_[p.i].IsWord("TEXT") ? " COLLATE " + std::string(kTextCollation) : " COLLATE NOCASE";
}

bool TokenRewriter::IsValue(std::size_t i) const {
  const Token& tok = t_[i];
  if (NumberValue number; tok.Is(TokenKind::kNumber) && !ParseNumber(tok.text, number)) {
    return false;
  }
  if (!tok.Is(TokenKind::kNumber) && !tok.Is(TokenKind::kString)) return false;
  if (ordering_[i]) return false;
  std::size_t prev = PrevSig(t_, i);
  // N'text' is a value as 'text' is.
  if (prev != kNoToken && IsUnicodePrefix(t_, prev)) prev = PrevSig(t_, prev);
  if (prev == kNoToken) return false;
  const Token& p = t_[prev];
  if (p.Is(TokenKind::kPunct)) return !p.IsPunct(")") && !p.IsPunct(".");
  return IsAnyWord(
      p, {"SELECT"sv, "DISTINCT"sv, "ALL"sv, "WHERE"sv, "ON"sv, "HAVING"sv, "AND"sv, "OR"sv,
          "NOT"sv, "LIKE"sv, "ESCAPE"sv, "BETWEEN"sv, "CASE"sv, "WHEN"sv, "THEN"sv, "ELSE"sv});
}

std::size_t TokenRewriter::Qualifier(std::size_t i, std::size_t end) const {
  // Blanks may stand around the point, as the server reads it.
  const std::size_t dot = NextSig(t_, i + 1, end);
  const std::size_t name = dot < end ? NextSig(t_, dot + 1, end) : end;
  if (name >= end || !t_[dot].IsPunct(".") || !IsName(t_[name])) return kNoToken;
  const std::string owner = t_[i].Name();
  const bool own =
      EqualsNoCase(owner, "dbo") || (!ctx_.owner.empty() && EqualsNoCase(owner, ctx_.owner));
  return own ? dot : kNoToken;
}

std::string TokenRewriter::LocalName(const std::string& qualified, bool& other_owner) const {
  other_owner = false;
  const auto dot = qualified.rfind('.');
  if (dot == std::string::npos) return Trim(qualified);
  const std::string owner = Trim(qualified.substr(0, dot));
  if (!EqualsNoCase(owner, "dbo") && !EqualsNoCase(owner, ctx_.owner)) other_owner = true;
  return Trim(qualified.substr(dot + 1));
}

bool TokenRewriter::Function(const Token& name, std::size_t open, std::size_t close,
                             std::string& out) {
  const std::size_t arg = NextSig(t_, open + 1, close);
  const bool no_args = arg == close;
  const bool one_string =
      arg < close && t_[arg].Is(TokenKind::kString) && NextSig(t_, arg + 1, close) == close;
  if (no_args && (name.IsWord("GETUTCDATE") || name.IsWord("SYSUTCDATETIME"))) {
    out = kNow;
    return true;
  }
  if (no_args &&
      (name.IsWord("GETDATE") || name.IsWord("SYSDATETIME") || name.IsWord("CURRENT_TIMESTAMP"))) {
    out = kLocalNow;
    return true;
  }
  if (name.IsWord("object_id") && one_string) {
    bool other = false;
    const std::string local = LocalName(StringValue(t_[arg]), other);
    out = other ? "NULL" : "(SELECT id FROM sysobjects WHERE name = " + QuoteString(local) + ")";
    return true;
  }
  if (name.IsWord("serverproperty") && one_string) {
    out = EqualsNoCase(StringValue(t_[arg]), "ProductVersion") ? QuoteString(ctx_.server_version)
                                                               : "NULL";
    return true;
  }
  if (name.IsWord("CAST") || name.IsWord("TRY_CAST")) {
    return Cast(name.IsWord("CAST"), open, close, out);
  }
  if (name.IsWord("ISNULL")) return IsNull(open, close, out);
  // SUM as the server sums: of its argument's type (an INT's sum overflows beyond an INT, a
  // DECIMAL's is exact, a text's fails). SQLite takes DISTINCT with one argument only.
  if (name.IsWord("SUM") && !no_args && !IsAnyWord(t_[arg], {"DISTINCT"sv, "ALL"sv})) {
    const std::size_t last = PrevSig(t_, close);
    out = "kest_sum(" + Range(open + 1, close) + ", " +
          QuoteString(OperandHint(t_, arg, last, tables_)) + ")";
    return true;
  }
  // AVG as the server averages: of its argument's type, an INT's truncated toward zero.
  // SQLite takes DISTINCT with one argument only: the operand then carries what its type is.
  if (name.IsWord("AVG") && !no_args) {
    const std::size_t last = PrevSig(t_, close);
    const bool distinct = t_[arg].IsWord("DISTINCT");
    const std::size_t first = t_[arg].IsWord("ALL") || distinct ? NextSig(t_, arg + 1, close) : arg;
    if (first >= close) return false;
    const std::string operand = Range(first, close);
    // A number with a fraction is averaged as a FLOAT where it is one: a FLOAT column's (the
    // hint tells) or a CAST's to FLOAT. Elsewhere it may be a DECIMAL whose scale SQLite lost.
    bool cast_to_float = false;
    if (IsAnyWord(t_[first], {"CAST"sv, "TRY_CAST"sv})) {
      const std::size_t paren = NextSig(t_, first + 1, close);
      if (paren < close && t_[paren].IsPunct("(") && MatchParen(t_, paren, close) == last) {
        const std::size_t as = CastAs(t_, paren, last);
        const std::size_t type = as == kNoToken ? last : NextSig(t_, as + 1, last);
        cast_to_float = type < last && NumberKind(t_[type].text) == "float";
      }
    }
    const std::string hint = QuoteString(OperandHint(t_, first, last, tables_)) +
                             (cast_to_float ? ", 1" : ", 0");
    out = distinct ? "kest_avg(DISTINCT kest_avg_operand(" + operand + ", " + hint + "))"
                   : "kest_avg(" + operand + ", " + hint + ")";
    return true;
  }
  if (IsAnyWord(name, {"LEFT"sv, "RIGHT"sv, "DATEADD"sv, "DATEDIFF"sv, "DATEPART"sv, "DATENAME"sv,
                       "CONVERT"sv, "CHARINDEX"sv})) {
    // Named here: SQLite would name a "(" for LEFT and RIGHT, which it knows only as joins,
    // and the date part or type word ("no such column: day") for the others.
    error_ = UCase(name.text) + " is not among the functions this library runs.";
    out = name.text;
    return true;
  }
  if (name.IsWord("LEN")) {
    // The server's LEN leaves trailing blanks out.
    out = "length(rtrim(" + Range(open + 1, close) + ", ' '))";
    return true;
  }
  return false;
}

bool TokenRewriter::Rename(const char* to, std::size_t open, std::size_t close, std::string& out) {
  out = std::string(to) + "(" + Range(open + 1, close) + ")";
  return true;
}

// ISNULL(a, b) takes the type of a: b is converted to it (a VARCHAR(n) keeps n characters of
// b, a number column fails on a text that is no number), as kest_typed converts it.
bool TokenRewriter::IsNull(std::size_t open, std::size_t close, std::string& out) {
  std::size_t comma = kNoToken;
  for (std::size_t k = open + 1; k < close && comma == kNoToken; ++k) {
    if (t_[k].IsPunct("(")) k = MatchParen(t_, k, close);
    if (k < close && t_[k].IsPunct(",")) comma = k;
  }
  const std::size_t first = NextSig(t_, open + 1, close);
  const std::size_t last = comma == kNoToken ? kNoToken : PrevSig(t_, comma);
  if (comma == kNoToken || first >= comma || last == kNoToken) {
    return Rename("ifnull", open, close, out);
  }
  std::string hint = OperandHint(t_, first, last, tables_);
  // CAST(x AS VARCHAR(n)): "vN".
  if (t_[first].IsWord("CAST") || t_[first].IsWord("TRY_CAST")) {
    const std::size_t cast_open = NextSig(t_, first + 1, comma);
    const std::size_t cast_close = cast_open < comma ? MatchParen(t_, cast_open, comma) : comma;
    if (cast_close == last) {
      const std::size_t as = CastAs(t_, cast_open, cast_close);
      const std::size_t type = as == kNoToken ? cast_close : NextSig(t_, as + 1, cast_close);
      const std::size_t paren = type < cast_close ? NextSig(t_, type + 1, cast_close) : cast_close;
      const std::size_t width = paren < cast_close ? NextSig(t_, paren + 1, cast_close) : paren;
      if (type < cast_close && IsCharType(t_[type])) {
        hint = width < cast_close && t_[paren].IsPunct("(") && t_[width].Is(TokenKind::kNumber)
                   ? "v" + t_[width].text
                   : "v30";
      }
    }
  }
  if (hint.empty() || hint == "l" || hint[0] == 'n') return Rename("ifnull", open, close, out);
  // One after the other: Range takes the literals it meets as parameters, in order.
  const std::string value = Range(open + 1, comma);
  const std::string otherwise = Range(comma + 1, close);
  out = "ifnull(" + value + ", kest_typed(" + otherwise + ", " + QuoteString(hint) + "))";
  return true;
}

bool TokenRewriter::Cast(bool strict, std::size_t open, std::size_t close, std::string& out) {
  const std::size_t as = CastAs(t_, open, close);
  if (as == kNoToken) return false;
  const std::string expr = TrimSpace(Range(open + 1, as));
  const std::size_t type_at = NextSig(t_, as + 1, close);
  if (type_at >= close) return false;
  const std::string type = t_[type_at].text;
  std::string length;
  const std::size_t after = NextSig(t_, type_at + 1, close);
  if (after < close && t_[after].IsPunct("(")) {
    const std::size_t lclose = MatchParen(t_, after, close);
    for (std::size_t k = after + 1; k < lclose; ++k) {
      if (!t_[k].IsSpace()) length += t_[k].text;
    }
  }
  const std::string number = NumberKind(type);
  if (EqualsNoCase(type, "DATE")) {
    out = "kest_datetime(" + expr + (strict ? ", 1, 1)" : ", 0, 1)");
  } else if (IsDateTypeName(type)) {
    out = "kest_datetime(" + expr + (strict ? ", 1)" : ", 0)");
  } else if (!number.empty()) {
    // SQLite would read 'abc' as 0 and keep the decimals a DECIMAL(p, s) drops.
    out = "kest_number(" + expr + ", '" + number + "', " + (strict ? "1" : "0");
    if (number == "decimal") {
      // DECIMAL is DECIMAL(18, 0).
      const auto comma = length.find(',');
      const int precision = length.empty() ? 18 : ValInt(length.substr(0, comma));
      const int scale = comma == std::string::npos ? 0 : ValInt(length.substr(comma + 1));
      out += ", " + std::to_string(scale) + ", " + std::to_string(precision);
    }
    out += ")";
  } else if (IsCharType(t_[type_at])) {
    // A VARCHAR without length is VARCHAR(30) in a CAST; MAX is no length.
    const std::string width = length.empty()                ? "30"
                              : EqualsNoCase(length, "MAX") ? "-1"
                                                            : std::to_string(ValInt(length));
    const std::size_t first = NextSig(t_, open + 1, as);
    const std::size_t last = PrevSig(t_, as);
    const std::string hint = first < as && last != kNoToken && last >= first
                                 ? OperandHint(t_, first, last, tables_)
                                 : "";
    out = "kest_varchar(" + expr + ", " + width + ", " + QuoteString(hint) + ")";
  } else {
    // The type as written: its precision and scale are no values.
    out = "CAST(" + expr + " AS ";
    for (std::size_t k = type_at; k < close; ++k) out += t_[k].text;
    out += ")";
  }
  return true;
}

}  // namespace kest::fusion::sqlite
