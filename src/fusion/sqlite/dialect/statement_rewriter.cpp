#include "fusion/sqlite/dialect/statement_rewriter.h"

#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/accepted_forms.h"
#include "fusion/sqlite/dialect/blank_trims.h"
#include "fusion/sqlite/dialect/dates_in_words.h"
#include "fusion/sqlite/dialect/literal_types.h"
#include "fusion/sqlite/dialect/nullif_case.h"
#include "fusion/sqlite/dialect/own_table_reads.h"
#include "fusion/sqlite/dialect/primary_key_column.h"
#include "fusion/sqlite/dialect/select_item_collation.h"
#include "fusion/sqlite/dialect/select_names.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/token_rewriter.h"

namespace kest::fusion::sqlite {

namespace {

constexpr const char* kBlocksRefused =
    "BEGIN ... END blocks are not among the forms this library runs: send the block's statements "
    "one at a time.";

using namespace std::string_view_literals;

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
  // N'text' is a literal, not a value N named 'text'.
  if (IsUnicodePrefix(t, sig[sig.size() - 2])) return false;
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
  if (r.change == Change::kInsert) return "";
  // A FROM of the statement's own level after its table: the server's join form.
  std::size_t from = end;
  for (std::size_t k = second + 1; k < end && from == end && !t[k].IsPunct(";"); ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, end);
    if (k < end && t[k].IsWord("FROM")) from = k;
  }
  if (from == end) return "";
  // A FROM of one table and no join: the server reads it as the changed table itself where it
  // names it, SQLite as a second table.
  const std::vector<TableReference> listed = FromClause(t, from);
  bool joined = false;
  for (std::size_t k = from + 1; k < end && !joined; ++k) {
    if (t[k].IsPunct("(")) k = MatchParen(t, k, end);
    joined = k < end && (t[k].IsWord("JOIN") || t[k].IsPunct(","));
  }
  if (listed.size() == 1 && !joined &&
      (r.change == Change::kDelete || EqualsNoCase(listed[0].name, r.table) ||
       EqualsNoCase(listed[0].alias, r.table))) {
    return r.change == Change::kUpdate
               ? RefusalText("UPDATE ... FROM naming the changed table alone",
                             "leave the FROM out: UPDATE T SET ... WHERE ...")
               : RefusalText("DELETE with a second FROM (DELETE FROM T FROM U)",
                             "name the rows with WHERE ... IN (SELECT ...)");
  }
  const std::string through = RefusalText(verb + " through a join (" + verb + " ... FROM ... JOIN)",
                                          "name the rows with WHERE ... IN (SELECT ...)");
  if (r.change == Change::kDelete) return through;
  // UPDATE T SET ... FROM U WHERE ... reads as on the server, unless the FROM list names the
  // changed table again (by itself or by an alias), which SQLite takes for a second table.
  for (const auto& ref : FromClause(t, from)) {
    if (EqualsNoCase(ref.name, r.table) || EqualsNoCase(ref.alias, r.table)) return through;
  }
  return "";
}

// The text of tokens [begin, end), its lines kept: a line comment ends with its line.
std::string TextOf(const Tokens& t, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t k = begin; k < end; ++k) text += t[k].text;
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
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
      if (inner_ifs == 0)
        otherwise = k;
      else
        --inner_ifs;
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
  // A statement the library would refuse is refused before either runs.
  for (const std::string* branch : {&r.then_text, &r.else_text}) {
    if (r.error.empty() && !branch->empty()) {
      r.error = Refusal(Tokenize(*branch), context.owner, !context.inserted_table.empty());
    }
  }
  return r;
}

// The statement as its first words read, for the rules that know a statement by them.
struct Head {
  const Tokens& t;
  std::size_t first;  // the first meaningful token
  std::string words;  // up to four first words, upper-cased

  bool Starts(const char* w) const { return words == w || StartsWith(words, std::string(w) + " "); }
};

// The words the server lets a statement leave out and SQLite does not: the empty statements
// before it (";WITH ..."), the INTO of an INSERT and the FROM of a DELETE. True when any was put
// right.
bool OptionalWords(Tokens& t) {
  bool changed = false;
  std::size_t first = NextSig(t, 0, t.size());
  while (first < t.size() && t[first].IsPunct(";")) {
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first) + 1);
    first = NextSig(t, 0, t.size());
    changed = true;
  }
  const std::size_t verb = StatementVerb(t);
  if (verb >= t.size() || !(t[verb].IsWord("INSERT") || t[verb].IsWord("DELETE"))) return changed;
  const std::size_t next = NextSig(t, verb + 1, t.size());
  const char* word = t[verb].IsWord("INSERT") ? "INTO" : "FROM";
  if (next < t.size() && !t[next].IsWord(word) && !t[next].IsWord("TOP")) {
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(verb) + 1,
             {{TokenKind::kSpace, " "}, {TokenKind::kWord, word}});
    changed = true;
  }
  return changed;
}

// --- the statements the library carries out itself, known by their first words -------------

// A transaction may begin; a block may not.
bool BlockRefused(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("BEGIN") || h.Starts("BEGIN TRAN") || h.Starts("BEGIN TRANSACTION") ||
      h.Starts("BEGIN DISTRIBUTED") || h.Starts("BEGIN IMMEDIATE") || h.Starts("BEGIN EXCLUSIVE") ||
      h.Starts("BEGIN DEFERRED") || NextSig(h.t, h.first + 1, h.t.size()) == h.t.size()) {
    return false;
  }
  r.error = kBlocksRefused;
  return true;
}

bool OtherIfRefused(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("IF")) return false;
  r.error = RefusalText("IF other than IF [NOT] EXISTS (...)");
  return true;
}

// CREATE TRIGGER is recorded in the catalogue, with its name and table.
bool CreateTrigger(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("CREATE TRIGGER") && !h.Starts("CREATE OR REPLACE TRIGGER")) return false;
  const Tokens& t = h.t;
  const std::size_t end = t.size();
  r.kind = StatementKind::kCreateTrigger;
  r.replace = h.Starts("CREATE OR REPLACE TRIGGER");
  std::size_t i = h.first;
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
  return true;
}

bool DropTrigger(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("DROP TRIGGER")) return false;
  const Tokens& t = h.t;
  r.kind = StatementKind::kDropTrigger;
  std::size_t i = h.first;
  while (i < t.size() && !t[i].IsWord("TRIGGER")) ++i;
  ++i;
  r.name = QualifiedName(t, i, t.size());
  if (r.name.empty()) r.error = "Incorrect syntax near 'TRIGGER'.";
  return true;
}

// EXEC sp_settriggerorder sets a trigger's firing order; no other procedure exists here.
bool Execute(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("EXEC") && !h.Starts("EXECUTE")) return false;
  const Tokens& t = h.t;
  const std::size_t end = t.size();
  std::size_t i = NextSig(t, h.first + 1, end);
  const std::string procedure = QualifiedName(t, i, end);
  if (!EqualsNoCase(procedure, "sp_settriggerorder")) {
    r.error = "Could not find stored procedure '" + procedure + "'.";
    return true;
  }
  r.kind = StatementKind::kTriggerOrder;
  for (; i < end; ++i) {
    if (!t[i].Is(TokenKind::kWord) || t[i].text[0] != '@') continue;
    const std::size_t eq = NextSig(t, i + 1, end);
    const std::size_t value = NextSig(t, eq + 1, end);
    if (eq >= end || !t[eq].IsPunct("=") || value >= end) continue;
    if (t[i].IsWord("@triggername")) {
      const std::string v = StringValue(t[value]);
      const auto dot = v.rfind('.');
      r.name = dot == std::string::npos ? v : v.substr(dot + 1);
    } else if (t[i].IsWord("@order")) {
      r.order = StringValue(t[value]);
    }
  }
  if (r.name.empty()) {
    r.error =
        "Procedure or function 'sp_settriggerorder' expects parameter '@triggername', which was "
        "not supplied.";
  }
  return true;
}

// Grants have nothing to do on this platform but to find their table.
bool Grant(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("GRANT") && !h.Starts("REVOKE") && !h.Starts("DENY") && !h.Starts("SET NOCOUNT")) {
    return false;
  }
  const Tokens& t = h.t;
  r.kind = StatementKind::kAccepted;
  for (std::size_t i = h.first; i < t.size(); ++i) {
    if (t[i].IsWord("ON")) {
      ++i;
      r.table = QualifiedName(t, i, t.size());
      break;
    }
  }
  return true;
}

// --- the statements SQLite runs --------------------------------------------------------------

// DROP TABLE takes the table's triggers with it.
void DroppedTable(const Head& h, RewrittenStatement& r) {
  if (!h.Starts("DROP TABLE")) return;
  const Tokens& t = h.t;
  std::size_t i = h.first;
  while (i < t.size() && !t[i].IsWord("TABLE")) ++i;
  ++i;
  r.drops_table = true;
  r.table = QualifiedName(t, i, t.size());
}

// An INSERT, UPDATE or DELETE, also after common tables (WITH x AS (...) UPDATE ...): its table,
// whose triggers fire for it, and the columns an UPDATE sets. False when it is refused.
bool ChangedTable(const Tokens& t, RewrittenStatement& r) {
  const std::size_t end = t.size();
  const std::size_t verb = StatementVerb(t);
  auto verb_is = [&](std::string_view word) { return verb < end && t[verb].IsWord(word); };
  r.writes = verb_is("INSERT") || verb_is("UPDATE") || verb_is("DELETE");
  if (!r.writes) return true;
  r.change = verb_is("INSERT")   ? Change::kInsert
             : verb_is("UPDATE") ? Change::kUpdate
                                 : Change::kDelete;
  if (r.change == Change::kUpdate) r.set_columns = SetColumns(t);
  std::size_t i = NextSig(t, verb + 1, end);
  if (i < end && (t[i].IsWord("INTO") || t[i].IsWord("FROM"))) ++i;
  r.table = QualifiedName(t, i, end);
  r.error = WriteRefusal(t, verb, r);
  return r.error.empty();
}

// The statement's tokens with the columns LIKE compares marked as dates where they are, the
// dates text functions read written as the server writes them, the server's arithmetic and, for
// a change, its values fitted to their columns: `body` points at the tokens to rewrite (`t`,
// `dated`, `in_words`, `arithmetic` or `fitted`). False
// with the reason when the arithmetic cannot be read.
bool ServerValues(const Tokens& t, bool ddl, RewrittenStatement& r, Tokens& dated,
                  Tokens& in_words, Tokens& arithmetic, Tokens& fitted, const Tokens*& body) {
  body = &t;
  if (!ddl) WithDatesAsText(t, dated);
  if (!dated.empty()) body = &dated;
  if (!ddl) WithDatesInWords(*body, in_words);
  if (!in_words.empty()) body = &in_words;
  // A table's defaults are left as written.
  if (!ddl && !WithServerArithmetic(*body, arithmetic)) {
    r.error = "Incorrect syntax near an arithmetic operator: its operands cannot be told apart.";
    return false;
  }
  if (!arithmetic.empty()) body = &arithmetic;
  // A text wider than its column is refused, as the server refuses it.
  if (r.change == Change::kInsert || r.change == Change::kUpdate) {
    WithFittedValues(*body, r.table, fitted);
  }
  if (!fitted.empty()) body = &fitted;
  return true;
}

// The statement as SQLite text; a query's and a change's literals become parameters.
void Rewrite(const Tokens& body, bool ddl, bool parameterised, const RewriteContext& context,
             RewrittenStatement& r) {
  TokenRewriter w(body, context, ddl, NamelessItems(body));
  if (parameterised) {
    const std::vector<TableReference> tables = StatementTables(body);
    for (const auto& table : tables) {
      if (!table.name.empty()) r.tables.push_back(table.name);
    }
    w.Parameterise(&r.parameters, &r.targets, LiteralTargets(body, tables));
    w.Tables(tables);
    w.LimitMembers(CompoundMembersWithTop(body));
    CollationMarks collations = Collations(body);
    CollateSelectItems(body, collations);
    w.Collate(std::move(collations));
    w.SingleValues(ScalarSubqueries(body));
  }
  r.sql = w.Range(0, body.size());
  if (!w.error().empty()) r.error = w.error();
}

}  // namespace

RewrittenStatement RewriteStatement(const std::string& sql, const RewriteContext& context) {
  RewrittenStatement r;
  Tokens t = Tokenize(sql);
  const Head h{t, NextSig(t, 0, t.size()), Words(t, 4)};
  if (h.first == t.size()) {
    r.error = "The statement is empty.";
    return r;
  }
  // Read to the end of the text, a quote or comment that is never closed would take the rest
  // of the statement (its WHERE, say) with it.
  r.error = Unclosed(t);
  if (r.error.empty()) r.error = Refusal(t, context.owner, !context.inserted_table.empty());
  if (r.error.empty()) r.error = MixedLiteralTypes(t);
  if (!r.error.empty()) return r;
  if (OptionalWords(t) || NullifAsCase(t)) {
    std::string whole;
    for (const Token& token : t) whole += token.text;
    return RewriteStatement(whole, context);
  }
  // The names of a select list as the server binds them (the aliases' last, as they change t).
  r.error = SelectListFault(t, context.owner);
  bool aliases_qualified = false;
  if (r.error.empty()) r.error = AliasesInConditions(t, aliases_qualified);
  if (!r.error.empty()) return r;
  if (h.Starts("IF EXISTS") || h.Starts("IF NOT EXISTS")) {
    return IfExists(t, h.first, h.Starts("IF NOT EXISTS"), context);
  }
  using Rule = bool (*)(const Head&, RewrittenStatement&);
  for (const Rule rule :
       {BlockRefused, OtherIfRefused, CreateTrigger, DropTrigger, Execute, Grant}) {
    if (rule(h, r)) return r;
  }
  const bool ddl = h.Starts("CREATE TABLE") || h.Starts("ALTER TABLE");
  if (h.Starts("CREATE TABLE")) PrimaryKeyColumn(t);
  DroppedTable(h, r);
  if (!ChangedTable(t, r)) return r;
  const bool read_first =
      r.change == Change::kUpdate && ReadsOwnTableRowByRow(t, r.table, context.owner);
  auto finish = [&](const Tokens& tokens, RewrittenStatement& into) {
    Tokens dated, in_words, arithmetic, fitted;
    const Tokens* body = nullptr;
    if (!ServerValues(tokens, ddl, into, dated, in_words, arithmetic, fitted, body)) return;
    Tokens first_read;
    if (read_first) {
      first_read = *body;
      ReadOwnTableFirst(first_read);
      body = &first_read;
    }
    Rewrite(*body, ddl, into.writes || h.Starts("SELECT"), context, into);
  };
  Tokens trimmed;
  std::vector<std::string> blank_columns;
  if (!ddl) WithBlankTrimsAsComparisons(t, trimmed, blank_columns);
  if (trimmed.empty()) {
    finish(t, r);
    return r;
  }
  RewrittenStatement untrimmed = r;
  finish(t, untrimmed);
  finish(trimmed, r);
  // The two forms bind the same values: they take the same literals out, in the same order.
  if (!r.error.empty() || !untrimmed.error.empty() ||
      !SameTokens(r.parameters, untrimmed.parameters)) {
    return untrimmed;
  }
  r.blank_columns = std::move(blank_columns);
  r.untrimmed = std::make_shared<const RewrittenStatement>(std::move(untrimmed));
  return r;
}

}  // namespace kest::fusion::sqlite
