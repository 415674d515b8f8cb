#include "fusion/sqlite/dialect/statement_rewriter.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

constexpr const char* kNow = "strftime('%Y-%m-%d %H:%M:%S','now')";
constexpr const char* kLocalNow = "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
// A result column a SQL Server library leaves without a name.
constexpr const char* kNoName = " AS \"\"";
constexpr const char* kBlocksRefused =
    "BEGIN ... END blocks are not among the forms this library runs: send the block's statements "
    "one at a time.";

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

bool IsCharType(const Token& t) {
  return IsAnyWord(t, {"VARCHAR"sv, "NVARCHAR"sv, "CHAR"sv, "NCHAR"sv, "VARCHAR2"sv, "NVARCHAR2"sv,
                       "TEXT"sv, "NTEXT"sv, "CHARACTER"sv});
}

std::string TrimSpace(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

class Rewriter {
 public:
  // `nameless`: token positions before which a select item gets an empty name.
  Rewriter(const Tokens& tokens, const RewriteContext& context, bool ddl,
           std::set<std::size_t> nameless = {})
      : t_(tokens), ctx_(context), ddl_(ddl), nameless_(std::move(nameless)) {}

  // Takes the literals that stand for values out as parameters, into `parameters`, with what
  // each meets (from `literal_targets`, by token) into `targets`.
  void Parameterise(std::vector<Token>* parameters, std::vector<LiteralTarget>* targets,
                    std::map<std::size_t, LiteralTarget> literal_targets) {
    parameters_ = parameters;
    targets_ = targets;
    literal_targets_ = std::move(literal_targets);
    ordering_ = OrderingLists(t_);
  }

  // Why the statement cannot be run as the server runs it, found while rewriting; "" for none.
  const std::string& error() const { return error_; }

  // SQLite takes no LIMIT on one member of a UNION: a member with TOP becomes a query of its own,
  // from the index of its SELECT to the index before which it ends.
  void LimitMembers(const std::map<std::size_t, std::size_t>& members) {
    members_ = members;
    for (const auto& [start, stop] : members) ++member_ends_[stop];
  }

  // Rewrites tokens [begin, end) into SQLite text.
  std::string Range(std::size_t begin, std::size_t end) {
    std::string out;
    // TOP n found at a nesting depth becomes LIMIT n where that depth closes.
    std::vector<std::pair<int, std::string>> limits;
    int depth = 0;
    auto flush = [&](int at) {
      while (!limits.empty() && limits.back().first == at) {
        out += " LIMIT " + limits.back().second;
        limits.pop_back();
      }
    };
    auto end_members = [&](std::size_t at) {
      const auto ends = member_ends_.find(at);
      for (int n = ends == member_ends_.end() ? 0 : ends->second; n > 0; --n) {
        flush(depth--);
        out += ")";
      }
    };
    for (std::size_t i = begin; i < end; ++i) {
      const Token& tok = t_[i];
      if (!members_.empty()) {
        end_members(i);
        if (members_.count(i)) {
          out += "SELECT * FROM (";
          ++depth;
        }
      }
      if (nameless_.count(i)) out += kNoName;
      if (tok.Is(TokenKind::kPunct)) {
        if (tok.text == "(") ++depth;
        if (tok.text == ")") flush(depth--);
        if (tok.text == ";") flush(depth);
        out += tok.text;
        continue;
      }
      if (tok.Is(TokenKind::kComment)) {
        out += tok.text[0] == '-' ? "\n" : " ";
        continue;
      }
      if (parameters_ != nullptr && IsValue(i)) {
        out += "?";
        parameters_->push_back(tok);
        const auto target = literal_targets_.find(i);
        targets_->push_back(target == literal_targets_.end() ? LiteralTarget{} : target->second);
        continue;
      }
      if (!tok.Is(TokenKind::kWord)) {
        if (IsName(tok) && Qualifier(i, end)) {
          ++i;
          continue;
        }
        out += tok.text;
        continue;
      }
      const std::size_t prev = PrevSig(t_, i);
      const bool after_dot = prev != kNoToken && t_[prev].IsPunct(".") && prev + 1 == i;
      const std::size_t next = NextSig(t_, i + 1, end);
      const bool call = next < end && t_[next].IsPunct("(");

      // N'text' is a Unicode literal on SQL Server; SQLite's texts are Unicode already.
      if (IsUnicodePrefix(t_, i)) continue;
      if (!ctx_.inserted_table.empty() && !after_dot && !call) {
        // A trigger's statement: its pseudo tables and its variables.
        if (tok.IsWord("INSERTED") || tok.IsWord("DELETED")) {
          out += tok.IsWord("INSERTED") ? ctx_.inserted_table : ctx_.deleted_table;
          continue;
        }
        if (parameters_ != nullptr && tok.text.size() > 1 && tok.text[0] == '@' &&
            tok.text[1] != '@') {
          out += "?";
          parameters_->push_back(tok);
          targets_->push_back({});
          continue;
        }
      }
      if (!after_dot && Qualifier(i, end)) {
        ++i;  // the qualifier and its point
        continue;
      }
      if (!after_dot && tok.IsWord("sys") && i + 2 < end && t_[i + 1].IsPunct(".") &&
          t_[i + 2].IsWord("databases")) {
        out += "kest_sys_databases";
        i += 2;
        continue;
      }
      if (tok.IsWord("TOP") && prev != kNoToken &&
          (t_[prev].IsWord("SELECT") || t_[prev].IsWord("DISTINCT") || t_[prev].IsWord("ALL"))) {
        std::size_t n = next;
        std::size_t last = n;
        std::string count;
        if (n < end && t_[n].Is(TokenKind::kNumber)) {
          count = t_[n].text;
        } else if (n < end && t_[n].IsPunct("(")) {
          const std::size_t close = MatchParen(t_, n, end);
          // The count keeps its literals: moved to the end as LIMIT, its "?" would come after
          // the marks of the literals that follow it and take their values.
          auto* const parameters = std::exchange(parameters_, nullptr);
          count = "(" + Range(n + 1, close) + ")";
          parameters_ = parameters;
          last = close;
        }
        if (!count.empty()) {
          limits.emplace_back(depth, count);
          i = NextSig(t_, last + 1, end) - 1;  // drop the blanks after TOP n as well
          continue;
        }
      }
      if (call && !after_dot) {
        const std::size_t close = MatchParen(t_, next, end);
        if (std::string r; Function(tok, next, close, r)) {
          out += r;
          i = close;
          continue;
        }
      }
      if (!after_dot &&
          (tok.IsWord("SESSION_USER") || tok.IsWord("CURRENT_USER") || tok.IsWord("SYSTEM_USER")) &&
          !call) {
        out += QuoteString(ctx_.session_user);
        continue;
      }
      out += tok.text;
      // Text columns that the system creates compare without regard to case, as a SQL Server
      // library's default collation does.
      if (ddl_ && IsCharType(tok) && prev != kNoToken && IsName(t_[prev]) &&
          !t_[prev].IsWord("AS")) {
        if (next < end && t_[next].IsPunct("(")) {
          const std::size_t close = MatchParen(t_, next, end);
          // (MAX) is SQL Server's unlimited length; SQLite takes a number or nothing.
          const std::size_t inner = NextSig(t_, next + 1, close);
          const bool max = inner < close && t_[inner].IsWord("MAX");
          for (std::size_t k = i + 1; !max && k <= close && k < end; ++k) out += t_[k].text;
          i = close;
        }
        out += " COLLATE NOCASE";
      }
    }
    if (end == t_.size() && nameless_.count(end)) out += kNoName;
    if (!members_.empty()) end_members(end);
    flush(depth);
    while (!limits.empty()) flush(limits.back().first);
    return out;
  }

 private:
  // Whether the literal at i stands for a value: not an alias, not a column position of ORDER
  // BY or GROUP BY, not a hexadecimal or out-of-range number.
  bool IsValue(std::size_t i) const {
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

  // Whether t_[i] is an owner or dbo qualifier: a name followed directly by a point and a
  // further name.
  bool Qualifier(std::size_t i, std::size_t end) const {
    if (i + 2 >= end || !t_[i + 1].IsPunct(".") || !IsName(t_[i + 2])) return false;
    const std::string name = t_[i].Name();
    return EqualsNoCase(name, "dbo") || (!ctx_.owner.empty() && EqualsNoCase(name, ctx_.owner));
  }

  // The owner-free name of an 'OWNER.NAME' text, or nothing (empty) when the owner is another.
  std::string LocalName(const std::string& qualified, bool& other_owner) const {
    other_owner = false;
    const auto dot = qualified.rfind('.');
    if (dot == std::string::npos) return Trim(qualified);
    const std::string owner = Trim(qualified.substr(0, dot));
    if (!EqualsNoCase(owner, "dbo") && !EqualsNoCase(owner, ctx_.owner)) other_owner = true;
    return Trim(qualified.substr(dot + 1));
  }

  // Functions SQLite lacks or treats otherwise; `open` and `close` are the call's parentheses.
  bool Function(const Token& name, std::size_t open, std::size_t close, std::string& out) {
    const std::size_t arg = NextSig(t_, open + 1, close);
    const bool no_args = arg == close;
    const bool one_string =
        arg < close && t_[arg].Is(TokenKind::kString) && NextSig(t_, arg + 1, close) == close;
    if (no_args && (name.IsWord("GETUTCDATE") || name.IsWord("SYSUTCDATETIME"))) {
      out = kNow;
      return true;
    }
    if (no_args && (name.IsWord("GETDATE") || name.IsWord("SYSDATETIME") ||
                    name.IsWord("CURRENT_TIMESTAMP"))) {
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
    if (name.IsWord("CAST") || name.IsWord("TRY_CAST"))
      return Cast(name.IsWord("CAST"), open, close, out);
    if (name.IsWord("ISNULL")) return Rename("ifnull", open, close, out);
    if (IsAnyWord(name, {"LEFT"sv, "RIGHT"sv, "DATEADD"sv, "DATEDIFF"sv, "DATEPART"sv,
                         "DATENAME"sv, "CONVERT"sv, "CHARINDEX"sv})) {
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
    if (name.IsWord("SUBSTRING")) return Rename("substr", open, close, out);
    return false;
  }

  bool Rename(const char* to, std::size_t open, std::size_t close, std::string& out) {
    out = std::string(to) + "(" + Range(open + 1, close) + ")";
    return true;
  }

  // CAST(x AS type): dates would become their year on SQLite, and a SQL Server text type
  // without length is the whole value here.
  bool Cast(bool strict, std::size_t open, std::size_t close, std::string& out) {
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
        const auto comma = length.find(',');
        out += ", " + std::to_string(comma == std::string::npos ? 0 : ValInt(length.substr(comma + 1)));
      }
      out += ")";
    } else if (IsCharType(t_[type_at])) {
      out = "CAST(" + expr + " AS TEXT)";
      if (!length.empty() && !EqualsNoCase(length, "MAX")) {
        out = "substr(" + out + ", 1, " + length + ")";
      }
    } else {
      // The type as written: its precision and scale are no values.
      out = "CAST(" + expr + " AS ";
      for (std::size_t k = type_at; k < close; ++k) out += t_[k].text;
      out += ")";
    }
    return true;
  }

  const Tokens& t_;
  const RewriteContext& ctx_;
  bool ddl_;
  std::set<std::size_t> nameless_;
  std::vector<Token>* parameters_ = nullptr;
  std::vector<LiteralTarget>* targets_ = nullptr;
  std::map<std::size_t, LiteralTarget> literal_targets_;
  std::vector<bool> ordering_;
  std::map<std::size_t, std::size_t> members_;  // by start, their ends
  std::map<std::size_t, int> member_ends_;      // how many members end at an index
  std::string error_;
};

std::string Words(const Tokens& t, std::size_t count) {
  std::string words;
  std::size_t found = 0;
  for (std::size_t i = 0; i < t.size() && found < count; ++i) {
    if (t[i].IsSpace()) continue;
    if (!t[i].Is(TokenKind::kWord)) break;
    if (found++) words += ' ';
    words += UCase(t[i].text);
  }
  return words;
}

// Words that end an expression but never name it.
bool IsClosingKeyword(const Token& t) {
  return t.IsWord("END") || t.IsWord("NULL");
}

// Functions written without parentheses.
bool IsNiladic(const Token& t) {
  return t.IsWord("SESSION_USER") || t.IsWord("CURRENT_USER") || t.IsWord("SYSTEM_USER") ||
         t.IsWord("CURRENT_TIMESTAMP");
}

bool EndsSelectList(const Token& t) {
  if (IsAnyWord(t, {"FROM"sv, "INTO"sv, "WHERE"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                    "EXCEPT"sv, "INTERSECT"sv, "LIMIT"sv})) {
    return true;
  }
  return t.IsPunct(";");
}

// Whether a select item names its column: a column reference (A.B.C, *) or an item with an
// alias, written with AS or directly after the expression.
bool ItemHasName(const Tokens& t, const std::vector<std::size_t>& sig) {
  const Token& last = t[sig.back()];
  if (last.IsPunct("*")) return true;
  bool reference = true;
  for (std::size_t k = 0; k < sig.size(); ++k) {
    const Token& tok = t[sig[k]];
    if (k % 2 == 0 ? !IsName(tok) : !tok.IsPunct(".")) reference = false;
  }
  if (reference && sig.size() % 2 == 1) return !(sig.size() == 1 && IsNiladic(last));
  if (sig.size() < 2) return false;
  const Token& before = t[sig[sig.size() - 2]];
  if (before.IsWord("AS")) return IsName(last) || last.Is(TokenKind::kString);
  if (!(IsName(last) || last.Is(TokenKind::kString)) || IsClosingKeyword(last)) return false;
  return IsName(before) || before.IsPunct(")") || before.Is(TokenKind::kNumber) ||
         before.Is(TokenKind::kString);
}

// The positions (a token index, or the end) right after the unnamed items of the statement's
// first select list. SQL Server leaves an expression without alias unnamed; SQLite would name it
// after its text, which here is the rewritten text.
std::set<std::size_t> NamelessItems(const Tokens& t) {
  const std::size_t end = t.size();
  std::size_t i = 0;
  for (int depth = 0; i < end; ++i) {
    if (t[i].IsPunct("(")) ++depth;
    if (t[i].IsPunct(")")) --depth;
    if (depth == 0 && t[i].IsWord("SELECT")) break;
  }
  std::set<std::size_t> marks;
  if (i == end) return marks;
  i = NextSig(t, i + 1, end);
  if (i < end && (t[i].IsWord("DISTINCT") || t[i].IsWord("ALL"))) i = NextSig(t, i + 1, end);
  if (i < end && t[i].IsWord("TOP")) {
    i = NextSig(t, i + 1, end);
    if (i < end && t[i].IsPunct("(")) i = MatchParen(t, i, end);
    i = i < end ? i + 1 : end;
  }
  std::vector<std::size_t> sig;
  int depth = 0;
  for (; i <= end; ++i) {
    const bool stop = i == end || (depth == 0 && (t[i].IsPunct(",") || EndsSelectList(t[i])));
    if (stop) {
      if (!sig.empty() && !ItemHasName(t, sig)) marks.insert(sig.back() + 1);
      sig.clear();
      if (i == end || !t[i].IsPunct(",")) break;
      continue;
    }
    if (t[i].IsPunct("(")) ++depth;
    if (t[i].IsPunct(")")) --depth;
    if (!t[i].IsSpace()) sig.push_back(i);
  }
  return marks;
}

// The columns an UPDATE sets, upper-cased, in their order.
std::vector<std::string> SetColumns(const Tokens& t) {
  std::vector<std::string> columns;
  int depth = 0;
  bool update = false, set = false, naming = false;
  std::string name;
  for (const Token& tok : t) {
    if (tok.IsSpace()) continue;
    if (tok.IsPunct("(")) ++depth;
    if (tok.IsPunct(")")) --depth;
    if (depth != 0) continue;
    if (!update) {
      update = tok.IsWord("UPDATE");
      continue;
    }
    if (!set) {
      set = naming = tok.IsWord("SET");
      continue;
    }
    if (IsAnyWord(tok, {"WHERE"sv, "FROM"sv, "OUTPUT"sv, "OPTION"sv}) || tok.IsPunct(";")) break;
    if (tok.IsPunct(",")) {
      naming = true;
      name.clear();
    } else if (tok.IsPunct("=") && naming) {
      // "P.NAME = ...": the column is the last part of the name.
      if (!name.empty()) columns.push_back(UCase(name));
      naming = false;
    } else if (naming && IsName(tok)) {
      name = tok.Name();
    }
  }
  return columns;
}

// Why a change in a form SQLite would read otherwise than the server is refused, else "".
std::string WriteRefusal(const Tokens& t, std::size_t first, const RewrittenStatement& r) {
  const std::size_t end = t.size();
  const std::string verb = UCase(t[first].text);
  const std::size_t second = NextSig(t, first + 1, end);
  if (r.change != Change::kInsert && second < end && t[second].IsWord("TOP")) {
    return verb + " TOP (n) is not among the forms this library runs: name the rows in the WHERE "
                  "clause.";
  }
  if (r.change == Change::kInsert) return "";
  // A FROM of the statement's own level after its table: the server's join form.
  std::size_t from = end;
  for (std::size_t k = second + 1; k < end && from == end && !t[k].IsPunct(";"); ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, end);
    if (k < end && t[k].IsWord("FROM")) from = k;
  }
  if (from == end) return "";
  const std::string through =
      verb + " through a join (" + verb + " ... FROM ... JOIN) is not among the forms this library "
      "runs: name the rows with WHERE ... IN (SELECT ...).";
  if (r.change == Change::kDelete) return through;
  // UPDATE T SET ... FROM U WHERE ... reads as on the server, unless the FROM list names the
  // changed table again (by itself or by an alias), which SQLite takes for a second table.
  for (const auto& ref : FromClause(t, from)) {
    if (EqualsNoCase(ref.name, r.table) || EqualsNoCase(ref.alias, r.table)) return through;
  }
  return "";
}

// The text of tokens [begin, end) on one line.
std::string TextOf(const Tokens& t, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t k = begin; k < end; ++k) text += t[k].text;
  return Trim(ReplaceAll(ReplaceAll(text, "\r", " "), "\n", " "));
}

// IF [NOT] EXISTS (query) statement [ELSE statement]: the condition is rewritten as a query of
// its own; the statements are rewritten when the one that runs is known.
RewrittenStatement IfExists(const Tokens& t, std::size_t first, bool negated,
                            const RewriteContext& context) {
  RewrittenStatement r;
  const std::size_t end = t.size();
  std::size_t open = first;
  while (open < end && !t[open].IsPunct("(")) ++open;
  const std::size_t close = MatchParen(t, open, end);
  if (open == end || close == end) {
    r.error = "Incorrect syntax near 'exists'.";
    return r;
  }
  std::string query;
  for (std::size_t k = open + 1; k < close; ++k) query += t[k].text;
  RewrittenStatement condition = RewriteStatement(
      std::string("SELECT ") + (negated ? "NOT " : "") + "EXISTS (" + query + ")", context);
  r.kind = StatementKind::kIfExists;
  r.error = std::move(condition.error);
  r.sql = std::move(condition.sql);
  r.parameters = std::move(condition.parameters);
  r.targets = std::move(condition.targets);
  r.tables = std::move(condition.tables);
  // The ELSE that belongs to this IF: the first one of no CASE and of no IF within.
  std::size_t otherwise = end;
  int depth = 0, cases = 0, inner_ifs = 0;
  for (std::size_t k = close + 1; k < end && otherwise == end; ++k) {
    if (t[k].IsPunct("(")) ++depth;
    if (t[k].IsPunct(")")) --depth;
    if (depth != 0 || t[k].kind != TokenKind::kWord) continue;
    if (t[k].IsWord("CASE")) {
      ++cases;
    } else if (t[k].IsWord("END") && cases > 0) {
      --cases;
    } else if (t[k].IsWord("IF")) {
      ++inner_ifs;
    } else if (t[k].IsWord("ELSE") && cases == 0) {
      if (inner_ifs == 0) otherwise = k;
      else --inner_ifs;
    }
  }
  r.then_text = TextOf(t, close + 1, otherwise);
  if (otherwise < end) r.else_text = TextOf(t, otherwise + 1, end);
  auto block = [&](std::size_t from) {
    const std::size_t k = NextSig(t, from, end);
    return k < end && t[k].IsWord("BEGIN");
  };
  if (r.error.empty() && (block(close + 1) || (otherwise < end && block(otherwise + 1)))) {
    r.error = kBlocksRefused;
  }
  if (r.error.empty() && r.then_text.empty()) r.error = "Incorrect syntax near ')'.";
  return r;
}

}  // namespace

RewrittenStatement RewriteStatement(const std::string& sql, const RewriteContext& context) {
  RewrittenStatement r;
  const Tokens t = Tokenize(sql);
  const std::size_t end = t.size();
  const std::size_t first = NextSig(t, 0, end);
  if (first == end) {
    r.error = "The statement is empty.";
    return r;
  }
  const std::string head = Words(t, 4);
  auto starts = [&](const char* words) {
    return head == words || StartsWith(head, std::string(words) + " ");
  };

  if (starts("IF EXISTS") || starts("IF NOT EXISTS")) {
    return IfExists(t, first, starts("IF NOT EXISTS"), context);
  }
  // A transaction may begin; a block may not.
  if (starts("BEGIN") && !starts("BEGIN TRAN") && !starts("BEGIN TRANSACTION") &&
      !starts("BEGIN DISTRIBUTED") && !starts("BEGIN IMMEDIATE") && !starts("BEGIN EXCLUSIVE") &&
      !starts("BEGIN DEFERRED") && NextSig(t, first + 1, end) != end) {
    r.error = kBlocksRefused;
    return r;
  }
  if (starts("IF")) {
    r.error = "Only IF EXISTS (...) and IF NOT EXISTS (...) are among the forms of IF this "
              "library runs.";
    return r;
  }
  if (starts("CREATE TRIGGER") || starts("CREATE OR REPLACE TRIGGER")) {
    r.kind = StatementKind::kCreateTrigger;
    r.replace = starts("CREATE OR REPLACE TRIGGER");
    std::size_t i = first;
    while (i < end && !t[i].IsWord("TRIGGER")) ++i;
    ++i;
    r.name = QualifiedName(t, i, end);
    for (; i < end; ++i) {
      if (t[i].IsWord("ON")) {
        ++i;
        r.table = QualifiedName(t, i, end);
        break;
      }
    }
    if (r.name.empty() || r.table.empty()) r.error = "Incorrect syntax near 'TRIGGER'.";
    return r;
  }
  if (starts("DROP TRIGGER")) {
    r.kind = StatementKind::kDropTrigger;
    std::size_t i = first;
    while (i < end && !t[i].IsWord("TRIGGER")) ++i;
    ++i;
    r.name = QualifiedName(t, i, end);
    if (r.name.empty()) r.error = "Incorrect syntax near 'TRIGGER'.";
    return r;
  }
  if (starts("EXEC") || starts("EXECUTE")) {
    std::size_t i = NextSig(t, first + 1, end);
    const std::string procedure = QualifiedName(t, i, end);
    if (!EqualsNoCase(procedure, "sp_settriggerorder")) {
      r.error = "Could not find stored procedure '" + procedure + "'.";
      return r;
    }
    r.kind = StatementKind::kTriggerOrder;
    for (; i < end; ++i) {
      if (!t[i].Is(TokenKind::kWord) || t[i].text[0] != '@') continue;
      const std::size_t eq = NextSig(t, i + 1, end);
      const std::size_t value = NextSig(t, eq + 1, end);
      if (eq >= end || !t[eq].IsPunct("=") || value >= end) continue;
      if (t[i].IsWord("@triggername")) {
        bool other = false;
        const std::string v = StringValue(t[value]);
        const auto dot = v.rfind('.');
        r.name = dot == std::string::npos ? v : v.substr(dot + 1);
        (void)other;
      } else if (t[i].IsWord("@order")) {
        r.order = StringValue(t[value]);
      }
    }
    if (r.name.empty())
      r.error =
          "Procedure or function 'sp_settriggerorder' expects parameter '@triggername', which was "
          "not supplied.";
    return r;
  }
  if (starts("GRANT") || starts("REVOKE") || starts("DENY") || starts("SET NOCOUNT")) {
    r.kind = StatementKind::kAccepted;
    for (std::size_t i = first; i < end; ++i) {
      if (t[i].IsWord("ON")) {
        ++i;
        r.table = QualifiedName(t, i, end);
        break;
      }
    }
    return r;
  }

  const bool ddl = starts("CREATE TABLE") || starts("ALTER TABLE");
  if (starts("DROP TABLE")) {
    std::size_t i = first;
    while (i < end && !t[i].IsWord("TABLE")) ++i;
    ++i;
    r.drops_table = true;
    r.table = QualifiedName(t, i, end);
  }
  // A change after common tables (WITH x AS (...) UPDATE ...) is a change all the same: its
  // table's triggers fire for it.
  const std::size_t verb = StatementVerb(t);
  auto verb_is = [&](std::string_view word) { return verb < end && t[verb].IsWord(word); };
  r.writes = verb_is("INSERT") || verb_is("UPDATE") || verb_is("DELETE");
  if (r.writes) {
    r.change = verb_is("INSERT")   ? Change::kInsert
               : verb_is("UPDATE") ? Change::kUpdate
                                   : Change::kDelete;
    if (r.change == Change::kUpdate) r.set_columns = SetColumns(t);
    std::size_t i = NextSig(t, verb + 1, end);
    if (i < end && (t[i].IsWord("INTO") || t[i].IsWord("FROM"))) ++i;
    r.table = QualifiedName(t, i, end);
    if (const std::string refusal = WriteRefusal(t, verb, r); !refusal.empty()) {
      r.error = refusal;
      return r;
    }
  }
  // The server's arithmetic on texts, numbers and zero; a table's defaults are left as written.
  Tokens arithmetic;
  if (!ddl && !WithServerArithmetic(t, arithmetic)) {
    r.error = "Incorrect syntax near an arithmetic operator: its operands cannot be told apart.";
    return r;
  }
  const Tokens& computed = arithmetic.empty() ? t : arithmetic;
  // A text wider than its column is refused, as the server refuses it.
  Tokens fitted;
  if (r.change == Change::kInsert || r.change == Change::kUpdate) {
    WithFittedValues(computed, r.table, fitted);
  }
  const Tokens& body = fitted.empty() ? computed : fitted;
  Rewriter w(body, context, ddl, NamelessItems(body));
  if (r.writes || starts("SELECT")) {
    const std::vector<TableReference> tables = StatementTables(body);
    for (const auto& table : tables) {
      if (!table.name.empty()) r.tables.push_back(table.name);
    }
    w.Parameterise(&r.parameters, &r.targets, LiteralTargets(body, tables));
    w.LimitMembers(CompoundMembersWithTop(body));
  }
  r.sql = w.Range(0, body.size());
  if (!w.error().empty()) r.error = w.error();
  return r;
}

}  // namespace kest::fusion::sqlite
