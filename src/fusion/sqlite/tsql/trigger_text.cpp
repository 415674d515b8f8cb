/*
 * Turns the text of a CREATE TRIGGER into a flat list of instructions. The parser reads the tokens
 * into a tree of Stmt, Compile flattens the tree so that branches and loops become jumps to
 * instruction indexes, and ResolveJumps then fills in the GOTO targets, which needs every label
 * placed. SQL statements are not parsed, only cut out as text at their boundaries. Errors are
 * thrown as ParseError and end up as text in TriggerText::error. Afterwards the finished program
 * is walked for its SQL, and from that for the columns compared with variables.
 */
#include "fusion/sqlite/tsql/trigger_text.h"

#include "fusion/sqlite/tsql/decimal.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite::tsql {

namespace {

using namespace std::string_view_literals;

struct ParseError {
  int line = 0;
  std::string message;
  bool refused = false;  // a construct outside the forms run here: no other reading helps
};

// A statement of the text: a block, a branch, a loop, a label, a jump, or one instruction.
struct Stmt {
  enum class Kind { kNone, kBlock, kIf, kWhile, kLabel, kGoto, kPlain };
  Kind kind = Kind::kNone;
  int line = 0;
  std::vector<Stmt> body;
  std::shared_ptr<const Condition> condition;
  // A WHILE keeps its body in then_part and has no else_part.
  std::unique_ptr<Stmt> then_part, else_part;
  std::string label;
  Instruction plain;
};

// Words that begin a statement: a DELETE, INSERT or UPDATE ends before them.
bool BeginsStatement(std::string_view word) {
  // Words the parser refuses as statements are listed too: a PRINT after a DELETE without a ";"
  // then ends the DELETE and is refused by name, not swallowed into its SQL. SELECT is missing
  // because Gather has to judge it by what stands around it.
  static constexpr std::string_view kWords[] = {
      "DECLARE"sv,  "SET"sv,       "OPEN"sv,    "FETCH"sv,      "CLOSE"sv,      "DEALLOCATE"sv,
      "WHILE"sv,    "IF"sv,        "ELSE"sv,    "BEGIN"sv,      "END"sv,        "GOTO"sv,
      "DELETE"sv,   "INSERT"sv,    "UPDATE"sv,  "PRINT"sv,      "RETURN"sv,     "EXEC"sv,
      "EXECUTE"sv,  "RAISERROR"sv, "THROW"sv,   "COMMIT"sv,     "ROLLBACK"sv,   "SAVE"sv,
      "TRUNCATE"sv, "MERGE"sv,     "WAITFOR"sv, "BREAK"sv,      "CONTINUE"sv,   "USE"sv,
      "CREATE"sv,   "DROP"sv,      "ALTER"sv,   "GRANT"sv,      "REVOKE"sv,     "DENY"sv,
      "BULK"sv,     "DBCC"sv,      "KILL"sv,    "CHECKPOINT"sv, "RECONFIGURE"sv};
  for (const auto w : kWords) {
    if (EqualsNoCase(w, word)) return true;
  }
  return false;
}

bool IsArithmetic(const Token& t) {
  return t.IsPunct("+") || t.IsPunct("-") || t.IsPunct("*") || t.IsPunct("/") || t.IsPunct("%");
}

bool IsVariable(const Token& t) {
  return t.kind == TokenKind::kWord && t.text.size() > 1 && t.text[0] == '@' && t.text[1] != '@';
}

bool IsSystemVariable(const Token& t) {
  return t.kind == TokenKind::kWord && StartsWith(t.text, "@@");
}

// A recursive-descent parser of a trigger's text. Above each parse function stands the rule
// it parses: words in capitals are keywords, quoted marks stand for themselves, {x} is x any
// number of times, [x] is x or nothing, and | separates choices. A construct outside these
// rules is refused by name where it can be told (Refuse), or is a syntax error.
class Parser {
 public:
  // Parsing walks sig_, the indexes of the tokens that are not space, while tokens_ keeps
  // everything so that SQL can be copied as written. A token gets the line it begins on; line
  // breaks inside it count for the tokens after it.
  explicit Parser(std::string_view text) : tokens_(Tokenize(text)) {
    int line = 1;
    lines_.reserve(tokens_.size());
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      lines_.push_back(line);
      for (const char c : tokens_[i].text) line += c == '\n' ? 1 : 0;
      if (!tokens_[i].IsSpace()) sig_.push_back(i);
    }
    end_line_ = line;
  }

  // trigger ::= header statement {statement}
  TriggerText Parse() {
    TriggerText out;
    try {
      // A PL/SQL text leaves here with no error and an empty program; transact_sql, set only in
      // Header, tells it apart.
      if (!Header(out)) return out;
      Stmt body;
      body.kind = Stmt::Kind::kBlock;
      if (AtEnd()) Syntax();
      while (!AtEnd()) body.body.push_back(Statement());
      Compile(body, out.program);
      ResolveJumps(out.program);
      out.variables = variables_;
      out.tested_columns = tested_columns_;
    } catch (const ParseError& e) {
      out.error = e.message + " (line " + std::to_string(e.line) + ")";
      // Compile or ResolveJumps may have failed halfway, so the partial program goes. The name,
      // table and events read before the error stay in out.
      out.program.clear();
    }
    return out;
  }

 private:
  // --- tokens ---------------------------------------------------------------------------------
  bool AtEnd(std::size_t k = 0) const { return p_ + k >= sig_.size(); }
  // Past the end comes an empty punctuation token, so lookahead needs no check of its own and a
  // wanted word simply does not match.
  const Token& At(std::size_t k = 0) const {
    static const Token kEnd{TokenKind::kPunct, ""};
    return AtEnd(k) ? kEnd : tokens_[sig_[p_ + k]];
  }
  bool Word(std::string_view w, std::size_t k = 0) const { return At(k).IsWord(w); }
  bool Punct(std::string_view p, std::size_t k = 0) const { return At(k).IsPunct(p); }
  int Line() const { return AtEnd() ? end_line_ : lines_[sig_[p_]]; }
  void Next() { ++p_; }

  [[noreturn]] void Syntax() const {
    if (AtEnd()) throw ParseError{Line(), "Incorrect syntax near the end of the text", false};
    throw ParseError{Line(), "Incorrect syntax near '" + At().text + "'", false};
  }
  [[noreturn]] void Fail(const std::string& message) const {
    throw ParseError{Line(), message, false};
  }
  // Sets refused, which stops Predicate from trying another reading and losing the construct's
  // name.
  [[noreturn]] void Refuse(const std::string& construct) const {
    throw ParseError{Line(), construct + " is not among the Transact-SQL forms this library runs",
                     true};
  }
  void Expect(std::string_view word) {
    if (!Word(word)) Syntax();
    Next();
  }
  void ExpectPunct(std::string_view p) {
    if (!Punct(p)) Syntax();
    Next();
  }

  // name ::= part {"." part}        part ::= word | quoted-name
  // The last part: the owner goes.
  std::string Name() {
    // dbo.Orders gives Orders: each part overwrites the one before. Case is kept as written.
    std::string name;
    while (At().Is(TokenKind::kWord) || At().Is(TokenKind::kQuoted)) {
      name = At().Name();
      Next();
      if (!Punct(".")) break;
      Next();
    }
    if (name.empty()) Syntax();
    return name;
  }

  // The text of the significant tokens [from, to), with what lies between them.
  std::string TextOf(std::size_t from, std::size_t to) const {
    if (from >= to) return "";
    std::string text;
    // Runs over all tokens, spaces included, and ends at the last significant one, so to is
    // exclusive and no trailing space is taken.
    for (std::size_t i = sig_[from]; i <= sig_[to - 1]; ++i) text += tokens_[i].text;
    return text;
  }

  // --- header ---------------------------------------------------------------------------------
  // header ::= CREATE TRIGGER name ON name (FOR | AFTER) event {"," event} AS
  // event  ::= INSERT | UPDATE | DELETE
  // False for a PL/SQL text (CREATE OR REPLACE ..., or no ON after the name), which is not
  // parsed further.
  bool Header(TriggerText& out) {
    Expect("CREATE");
    if (Word("OR")) {
      ReadPlSqlNames(out);
      return false;
    }
    Expect("TRIGGER");
    out.name = Name();
    if (!Word("ON")) {
      ReadPlSqlNames(out);
      return false;
    }
    // Set before the refusals below, so a trigger turned down for WITH or INSTEAD OF still counts
    // as Transact-SQL.
    out.transact_sql = true;
    Next();
    out.table = Name();
    if (Word("WITH")) Refuse("WITH " + UCase(At(1).text));
    if (Word("INSTEAD")) Refuse("INSTEAD OF");
    if (!Word("FOR") && !Word("AFTER")) Syntax();
    Next();
    do {
      if (Punct(",")) Next();
      if (Word("INSERT")) {
        out.fires[static_cast<int>(Event::kInsert)] = true;
      } else if (Word("UPDATE")) {
        out.fires[static_cast<int>(Event::kUpdate)] = true;
      } else if (Word("DELETE")) {
        out.fires[static_cast<int>(Event::kDelete)] = true;
      } else {
        Syntax();
      }
      Next();
    } while (Punct(","));
    if (Word("NOT")) Refuse("NOT FOR REPLICATION");
    Expect("AS");
    return true;
  }

  // plsql ::= ... TRIGGER name ... ON name ...
  // Only the trigger's and the table's names are read.
  void ReadPlSqlNames(TriggerText& out) {
    while (!AtEnd() && !Word("TRIGGER")) Next();
    if (AtEnd()) return;
    Next();
    out.name = Name();
    while (!AtEnd() && !Word("ON")) Next();
    if (AtEnd()) return;
    Next();
    out.table = Name();
  }

  // --- statements -----------------------------------------------------------------------------
  // statement ::= ";" | label ":" | block | declare | set | cursor | fetch | if | while
  //             | GOTO label | change
  Stmt Statement() {
    Stmt s;
    s.line = Line();
    const Token& t = At();
    if (t.IsPunct(";")) {
      Next();
      return s;
    }
    // A word followed by ":" is a label unless it begins a statement or is a variable. Labels and
    // GOTO targets are upper-cased, so they match in any case.
    if (t.Is(TokenKind::kWord) && Punct(":", 1) && !BeginsStatement(t.text) && !IsVariable(t)) {
      s.kind = Stmt::Kind::kLabel;
      s.label = UCase(t.text);
      Next();
      Next();
      return s;
    }
    if (!t.Is(TokenKind::kWord)) Syntax();
    const std::string word = UCase(t.text);
    if (word == "BEGIN") return Block();
    if (word == "DECLARE") return Declare();
    if (word == "SET") return Set();
    if (word == "OPEN" || word == "CLOSE" || word == "DEALLOCATE") return Cursor(word);
    if (word == "FETCH") return Fetch();
    if (word == "WHILE" || word == "IF") return Branch(word == "IF");
    if (word == "GOTO") {
      Next();
      if (!At().Is(TokenKind::kWord)) Syntax();
      s.kind = Stmt::Kind::kGoto;
      s.label = UCase(At().text);
      Next();
      return s;
    }
    if (word == "DELETE" || word == "INSERT" || word == "UPDATE") return Change(word);
    if (word == "END" || word == "ELSE") Syntax();
    if (word == "SELECT") {
      // SELECT @v = ... sets variables rather than returning rows; the library runs SET only.
      if (IsVariable(At(1)) && Punct("=", 2)) {
        Refuse("A SELECT that sets a variable (SELECT " + At(1).text + " = ...)");
      }
      Refuse("A SELECT that returns rows");
    }
    if (word == "EXEC" || word == "EXECUTE") Refuse("EXECUTE");
    if (IsSystemVariable(t) || IsVariable(t)) Syntax();
    Refuse(word);
  }

  // block ::= BEGIN {statement} END
  Stmt Block() {
    // These share the word BEGIN but open a transaction or an error handler, not a block; read as
    // a block, TRAN would be refused without its BEGIN.
    const std::string next = UCase(At(1).text);
    if (next == "TRAN" || next == "TRANSACTION" || next == "TRY" || next == "CATCH" ||
        next == "DISTRIBUTED") {
      Refuse("BEGIN " + next);
    }
    Stmt s;
    s.kind = Stmt::Kind::kBlock;
    s.line = Line();
    Next();
    // Nested blocks take their own END inside Statement, so the END seen here closes this block.
    // BEGIN END with nothing between is accepted.
    while (!Word("END")) {
      if (AtEnd()) Syntax();
      s.body.push_back(Statement());
    }
    Next();
    return s;
  }

  // declare ::= DECLARE variable [AS] type {"," variable [AS] type} | cursor-declaration
  // type    ::= INT | VARCHAR ["(" number ")"]
  Stmt Declare() {
    Stmt s;
    s.line = Line();
    Next();
    if (!IsVariable(At())) return DeclareCursor(s);
    do {
      if (Punct(",")) Next();
      if (!IsVariable(At())) Syntax();
      Variable v;
      v.name = UCase(At().text);
      // Names share one list for the whole trigger, not one per block, and are stored upper-cased,
      // so @sid and @SID clash.
      if (Find(v.name) >= 0) {
        Fail("The variable name '" + At().text + "' has already been declared");
      }
      Next();
      if (Word("AS")) Next();
      const std::string type = UCase(At().text);
      if (type == "INT") {
        Next();
      } else if (type == "VARCHAR") {
        v.is_int = false;
        v.length = 1;  // as the server declares a VARCHAR without a length
        Next();
        if (Punct("(")) {
          Next();
          NumberValue n;
          // Lengths from 1 to 8000 pass; 0, 8001 and 2.5 are syntax errors, and MAX is refused by
          // name.
          if (!At().Is(TokenKind::kNumber) || !ParseNumber(At().text, n) || !n.whole ||
              n.integer < 1 || n.integer > 8000) {
            if (Word("MAX")) Refuse("VARCHAR(MAX)");
            Syntax();
          }
          v.length = static_cast<int>(n.integer);
          Next();
          ExpectPunct(")");
        }
      } else {
        if (At().Is(TokenKind::kWord)) Refuse("A variable of type " + type);
        Syntax();
      }
      if (Punct("=")) Refuse("A DECLARE with an initial value");
      // Added once its type is known. Instructions hold the position in this list, so entries are
      // never removed or reordered. A DECLARE in a branch that is not taken still declares.
      variables_.push_back(v);
    } while (Punct(","));
    return s;  // declarations take effect where they are written; nothing runs
  }

  // cursor-declaration ::= DECLARE name CURSOR {LOCAL | FORWARD_ONLY | STATIC} FOR select
  // STATIC among the options; `s` holds the DECLARE read so far.
  Stmt DeclareCursor(Stmt& s) {
    if (!At().Is(TokenKind::kWord)) Syntax();
    s.kind = Stmt::Kind::kPlain;
    s.plain.op = Instruction::Op::kDeclareCursor;
    s.plain.line = s.line;
    s.plain.cursor = UCase(At().text);
    Next();
    if (!Word("CURSOR")) Refuse("DECLARE " + UCase(At().text));
    Next();
    bool is_static = false;
    while (!Word("FOR")) {
      if (Word("STATIC")) {
        is_static = true;
      } else if (!Word("LOCAL") && !Word("FORWARD_ONLY")) {
        if (!At().Is(TokenKind::kWord)) Syntax();
        Refuse("The cursor option " + UCase(At().text));
      }
      Next();
    }
    // Run reads all of a cursor's rows at OPEN, which is what STATIC promises; another kind could
    // show changes made while it is open.
    if (!is_static) Refuse("A cursor that is not STATIC");
    Next();
    if (!Word("SELECT")) Syntax();
    // Gather stops at a FOR outside brackets, so FOR UPDATE or FOR READ ONLY shows up in the next
    // line and is refused.
    s.plain.sql = Gather("SELECT");
    if (Word("FOR")) Refuse("FOR " + UCase(At(1).text) + " in a cursor");
    // s is a reference and Stmt holds unique_ptr members, so returning it needs the move.
    return std::move(s);
  }

  // set ::= SET variable "=" expression | SET (NOCOUNT | XACT_ABORT) (ON | OFF)
  //       | SET LOCK_TIMEOUT ["-"] number
  Stmt Set() {
    Stmt s;
    s.line = Line();
    Next();
    if (IsVariable(At())) {
      s.kind = Stmt::Kind::kPlain;
      s.plain.op = Instruction::Op::kSet;
      s.plain.line = s.line;
      // Resolved to an index while parsing, so an undeclared name fails here rather than when the
      // trigger runs.
      s.plain.variable = Declared(At().text);
      Next();
      if (!Punct("=")) {
        // An arithmetic sign here is a compound assignment such as @n += 1, which is refused by
        // its own name.
        if (IsArithmetic(At())) Refuse("SET @variable " + At().text + "=");
        Syntax();
      }
      Next();
      s.plain.value = Expression();
      return s;
    }
    const std::string option = UCase(At().text);
    if (option == "NOCOUNT" || option == "XACT_ABORT") {
      Next();
      if (!Word("ON") && !Word("OFF")) Syntax();
      Next();
    } else if (option == "LOCK_TIMEOUT") {
      Next();
      if (Punct("-")) Next();
      if (!At().Is(TokenKind::kNumber)) Syntax();
      Next();
    } else {
      if (!At().Is(TokenKind::kWord)) Syntax();
      Refuse("SET " + option);
    }
    return s;  // options of the session: they change nothing here
  }

  // cursor ::= (OPEN | CLOSE | DEALLOCATE) name
  Stmt Cursor(const std::string& word) {
    Stmt s;
    s.line = Line();
    Next();
    if (Word("GLOBAL")) Refuse(word + " GLOBAL");
    if (!At().Is(TokenKind::kWord) || IsVariable(At())) {
      if (IsVariable(At())) Refuse("A cursor variable");
      Syntax();
    }
    s.kind = Stmt::Kind::kPlain;
    s.plain.op = word == "OPEN"    ? Instruction::Op::kOpen
                 : word == "CLOSE" ? Instruction::Op::kClose
                                   : Instruction::Op::kDeallocate;
    s.plain.line = s.line;
    s.plain.cursor = UCase(At().text);
    Next();
    return s;
  }

  // fetch ::= FETCH [NEXT FROM | FROM] name INTO variable {"," variable}
  Stmt Fetch() {
    Stmt s;
    s.line = Line();
    Next();
    if (Word("NEXT")) {
      Next();
      Expect("FROM");
    } else if (Word("FROM")) {
      Next();
    } else if (Word("PRIOR") || Word("FIRST") || Word("LAST") || Word("ABSOLUTE") ||
               Word("RELATIVE")) {
      Refuse("FETCH " + UCase(At().text));
    }
    if (Word("GLOBAL")) Refuse("FETCH ... GLOBAL");
    if (!At().Is(TokenKind::kWord) || IsVariable(At())) Syntax();
    s.kind = Stmt::Kind::kPlain;
    s.plain.op = Instruction::Op::kFetch;
    s.plain.line = s.line;
    s.plain.cursor = UCase(At().text);
    Next();
    if (!Word("INTO")) Refuse("A FETCH without INTO");
    Next();
    do {
      if (Punct(",")) Next();
      if (!IsVariable(At())) Syntax();
      // The order is kept: the first variable takes the first column. The count is checked against
      // the columns only at run time, when a row is there.
      s.plain.into.push_back(Declared(At().text));
      Next();
    } while (Punct(","));
    return s;
  }

  // if    ::= IF condition statement [ELSE statement]
  // while ::= WHILE condition statement
  Stmt Branch(bool is_if) {
    Stmt s;
    s.kind = is_if ? Stmt::Kind::kIf : Stmt::Kind::kWhile;
    s.line = Line();
    Next();
    s.condition = ParseCondition();
    if (AtEnd() || Word("ELSE")) Syntax();
    s.then_part = std::make_unique<Stmt>(Statement());
    // An inner IF reads its ELSE within Statement above, so an ELSE goes to the nearest IF.
    if (is_if && Word("ELSE")) {
      Next();
      if (AtEnd()) Syntax();
      s.else_part = std::make_unique<Stmt>(Statement());
    }
    return s;
  }

  // change ::= DELETE FROM sql | INSERT INTO sql | UPDATE sql
  Stmt Change(const std::string& verb) {
    Stmt s;
    s.kind = Stmt::Kind::kPlain;
    s.line = Line();
    s.plain.op = Instruction::Op::kRun;
    s.plain.line = s.line;
    if (verb == "INSERT" && !Word("INTO", 1)) Refuse("INSERT without INTO");
    if (verb == "DELETE" && !Word("FROM", 1)) Refuse("DELETE without FROM");
    s.plain.sql = Gather(verb);
    return s;
  }

  // sql ::= verb {token}
  // A DELETE, INSERT, UPDATE or the SELECT of a cursor, from its first word to where the next
  // statement begins: a ";", a label or a word that begins a statement, outside brackets and
  // CASE ... END. The variables in it must be declared.
  std::string Gather(const std::string& verb) {
    const std::size_t start = p_;
    Next();
    int depth = 0;
    int cases = 0;
    bool set_seen = false;
    bool select_seen = verb == "SELECT";
    std::string previous;
    while (!AtEnd()) {
      const Token& t = At();
      // Inside brackets or a CASE no word ends the statement, so the ELSE and END of CASE WHEN 1 =
      // 1 THEN 2 ELSE 3 END stay in the SQL.
      if (depth == 0 && cases == 0) {
        if (t.IsPunct(";")) break;
        if (t.Is(TokenKind::kWord)) {
          const std::string w = UCase(t.text);
          if (Punct(":", 1) && !IsVariable(t)) break;  // a label
          // The first SET belongs to the UPDATE; a second begins a statement of its own. UPDATE t
          // SET a = 1 SET @n = 2 is cut before the second SET.
          if (w == "SET" && verb == "UPDATE" && !set_seen) {
            set_seen = true;
          } else if (BeginsStatement(w)) {
            break;
          } else if (w == "FOR" && verb == "SELECT") {
            break;
          } else if (w == "SELECT") {
            // A further SELECT stays in the statement only after UNION, UNION ALL, EXCEPT or
            // INTERSECT. previous is the last token when that was a word, else empty.
            const bool joined = previous == "UNION" || previous == "ALL" || previous == "EXCEPT" ||
                                previous == "INTERSECT";
            // A DELETE or UPDATE has no SELECT of its own outside brackets, so one met there is
            // the next statement.
            if (verb != "INSERT" && verb != "SELECT") break;
            if (select_seen && !joined) break;
            select_seen = true;
          }
        }
      }
      if (t.IsPunct("(")) ++depth;
      if (t.IsPunct(")")) {
        if (depth == 0) Syntax();
        --depth;
      }
      if (t.IsWord("CASE")) ++cases;
      if (t.IsWord("END") && cases > 0) --cases;
      CheckVariable(t);
      previous = t.Is(TokenKind::kWord) ? UCase(t.text) : "";
      Next();
    }
    if (depth != 0) Syntax();
    return TextOf(start, p_);
  }

  // Bindings knows only declared variables, so an @@ name in SQL could not be given a value; that
  // includes @@FETCH_STATUS, which only Primary accepts.
  void CheckVariable(const Token& t) {
    if (IsSystemVariable(t)) Refuse(UCase(t.text));
    if (IsVariable(t)) Declared(t.text);
  }

  int Find(const std::string& upper_name) const {
    for (std::size_t i = 0; i < variables_.size(); ++i) {
      if (variables_[i].name == upper_name) return static_cast<int>(i);
    }
    return -1;
  }
  // Returns the index into variables_. Only declarations already read count, so a variable must be
  // declared above its use in the text, even when a GOTO would run them in another order.
  int Declared(const std::string& name) const {
    const int at = Find(UCase(name));
    if (at < 0) Fail("Must declare the scalar variable \"" + name + "\"");
    return at;
  }

  // --- conditions -----------------------------------------------------------------------------
  // condition ::= disjunction
  std::shared_ptr<const tsql::Condition> ParseCondition() { return Or(); }

  // disjunction ::= conjunction {OR conjunction}
  std::unique_ptr<tsql::Condition> Or() {
    return Chain("OR", tsql::Condition::Kind::kOr, &Parser::And);
  }
  // conjunction ::= negation {AND negation}
  std::unique_ptr<tsql::Condition> And() {
    return Chain("AND", tsql::Condition::Kind::kAnd, &Parser::Not);
  }
  // chain ::= operand {word operand}
  // Operands joined by one logical operator, grouped from the left.
  std::unique_ptr<tsql::Condition> Chain(std::string_view word, tsql::Condition::Kind kind,
                                         std::unique_ptr<tsql::Condition> (Parser::*operand)()) {
    // Or passes And as the operand and And passes Not, which gives the precedence: a OR b AND c is
    // a OR (b AND c). Each further operand wraps what is built so far, so a OR b OR c is (a OR b)
    // OR c.
    auto left = (this->*operand)();
    while (Word(word)) {
      Next();
      auto c = std::make_unique<tsql::Condition>();
      c->kind = kind;
      c->first = std::move(left);
      c->second = (this->*operand)();
      left = std::move(c);
    }
    return left;
  }

  // negation ::= NOT negation | predicate
  std::unique_ptr<tsql::Condition> Not() {
    if (Word("NOT")) {
      Next();
      auto c = std::make_unique<tsql::Condition>();
      c->kind = tsql::Condition::Kind::kNot;
      // Takes one predicate or another NOT, not a whole chain: NOT a AND b is (NOT a) AND b.
      c->first = Not();
      return c;
    }
    return Predicate();
  }

  // Whether what follows makes the bracketed text before it a value rather than a condition.
  bool ValueFollows() const {
    // After (@a + 1), a * or a > shows that the bracket held a value. NOT counts only before LIKE,
    // IN or BETWEEN; alone it says nothing.
    const Token& t = At();
    return IsComparison(t) || IsArithmetic(t) || t.IsWord("IS") || t.IsWord("LIKE") ||
           t.IsWord("IN") || t.IsWord("BETWEEN") ||
           (t.IsWord("NOT") &&
            (At(1).IsWord("LIKE") || At(1).IsWord("IN") || At(1).IsWord("BETWEEN")));
  }

  // predicate ::= EXISTS sub-select | UPDATE "(" name ")" | "(" disjunction ")"
  //             | expression IS [NOT] NULL | expression [NOT] LIKE expression
  //             | expression comparison expression
  // A bracket that opens a value, not a condition ("(" expression ")" and what follows it), is
  // read again as an expression.
  std::unique_ptr<tsql::Condition> Predicate() {
    auto c = std::make_unique<tsql::Condition>();
    if (Word("EXISTS") && Punct("(", 1)) {
      Next();
      c->kind = tsql::Condition::Kind::kExists;
      c->sql = SubSelect();
      return c;
    }
    if (Word("UPDATE") && Punct("(", 1)) {
      Next();
      Next();
      c->kind = tsql::Condition::Kind::kUpdated;
      const int line = Line();
      if (!At().Is(TokenKind::kWord) && !At().Is(TokenKind::kQuoted)) Syntax();
      c->column = UCase(At().Name());
      tested_columns_.emplace_back(c->column, line);
      Next();
      ExpectPunct(")");
      return c;
    }
    if (Punct("(") && !Word("SELECT", 1)) {
      // A bracket is read as a condition first. For (@a + 1) * 2 > 4 that reading finds no
      // comparison before the ")" and fails, so the position goes back and Expression reads it
      // from the same "(".
      const std::size_t start = p_;
      try {
        Next();
        auto inner = Or();
        ExpectPunct(")");
        if (!ValueFollows()) return inner;
      } catch (const ParseError& e) {
        if (e.refused) throw;
      }
      p_ = start;  // a value in brackets
    }
    c->left = Expression();
    if (Word("IS")) {
      Next();
      c->kind = tsql::Condition::Kind::kIsNull;
      if (Word("NOT")) {
        c->negated = true;
        Next();
      }
      Expect("NULL");
      return c;
    }
    if (Word("NOT") && Word("LIKE", 1)) {
      c->negated = true;
      Next();
    }
    if (Word("LIKE")) {
      Next();
      c->kind = tsql::Condition::Kind::kLike;
      c->right = Expression();
      if (Word("ESCAPE")) Refuse("LIKE ... ESCAPE");
      return c;
    }
    if (c->negated) Syntax();
    if (IsComparison(At())) {
      c->kind = tsql::Condition::Kind::kCompare;
      c->op = At().text;
      Next();
      if (Word("ALL") || Word("ANY") || Word("SOME")) Refuse(UCase(At().text) + " (sub-select)");
      c->right = Expression();
      return c;
    }
    if (Word("IN") || Word("BETWEEN")) Refuse(UCase(At().text));
    if (Word("NOT") && (Word("IN", 1) || Word("BETWEEN", 1))) Refuse("NOT " + UCase(At(1).text));
    // A value alone is no condition, so IF @a is a syntax error. The same error makes an enclosing
    // Predicate read its bracket as a value.
    Syntax();
  }

  // sub-select ::= "(" SELECT {token} ")"
  // The SELECT's text; the position moves past the ")".
  std::string SubSelect() {
    ExpectPunct("(");
    if (!Word("SELECT")) Syntax();
    // Starts after the "(" and stops before its partner, so the brackets are not part of the SQL.
    // In (SELECT MAX(a) FROM t) the first ")" brings depth from 1 to 0 and the second ends the
    // text.
    const std::size_t start = p_;
    int depth = 0;
    while (!AtEnd()) {
      if (Punct("(")) ++depth;
      if (Punct(")")) {
        if (depth == 0) break;
        --depth;
      }
      CheckVariable(At());
      Next();
    }
    if (AtEnd()) Syntax();
    std::string sql = TextOf(start, p_);
    Next();
    return sql;
  }

  // --- values ---------------------------------------------------------------------------------
  // expression ::= additive
  std::unique_ptr<Expr> Expression() { return Additive(); }

  std::unique_ptr<Expr> Binary(char op, std::unique_ptr<Expr> left, std::unique_ptr<Expr> right) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Kind::kBinary;
    e->op = op;
    e->left = std::move(left);
    e->right = std::move(right);
    return e;
  }

  // additive ::= term {("+" | "-") term}
  std::unique_ptr<Expr> Additive() {
    // Grouped from the left: 10 - 4 - 3 is (10 - 4) - 3, which is 3. Term reads whole products
    // first, so 2 + 3 * 4 is 14.
    auto left = Term();
    while (Punct("+") || Punct("-")) {
      const char op = At().text[0];
      Next();
      left = Binary(op, std::move(left), Term());
    }
    return left;
  }

  // term ::= unary {("*" | "/" | "%") unary}
  std::unique_ptr<Expr> Term() {
    auto left = Unary();
    while (Punct("*") || Punct("/") || Punct("%")) {
      const char op = At().text[0];
      Next();
      left = Binary(op, std::move(left), Unary());
    }
    return left;
  }

  // unary ::= "-" unary | ["+"] primary
  std::unique_ptr<Expr> Unary() {
    if (Punct("-")) {
      Next();
      // Binds tighter than * and /: -2 * 3 negates 2 and then multiplies.
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Kind::kNegate;
      e->left = Unary();
      return e;
    }
    if (Punct("+")) Next();
    return Primary();
  }

  // primary ::= number | string | N string | NULL | @@FETCH_STATUS | variable | sub-select
  //           | "(" additive ")"
  std::unique_ptr<Expr> Primary() {
    // A new Expr is a NULL literal until a branch below fills it, which is why NULL needs nothing
    // more than a step past the word.
    auto e = std::make_unique<Expr>();
    const Token& t = At();
    if (t.Is(TokenKind::kNumber)) {
      NumberValue n;
      if (!ParseNumber(t.text, n)) Refuse("The literal " + t.text);
      // The Real is kept only when DecimalOfText cannot take the text, as with more than 38
      // digits; 0.70 becomes a DECIMAL of scale 2.
      e->literal = n.whole ? Value::Int(n.integer) : Value::Real(n.real);
      // A number with a point is a DECIMAL of the scale it is written with.
      if (!n.whole && !DecimalOfText(t.text, e->literal)) e->literal = Value::Real(n.real);
      Next();
      return e;
    }
    if (t.Is(TokenKind::kString)) {
      e->literal = Value::Text(StringValue(t));
      Next();
      return e;
    }
    // IsUnicodePrefix takes an index into tokens_, so the end is tested before sig_ is read. The
    // prefix is a token of its own, and the string follows it.
    if (!AtEnd() && IsUnicodePrefix(tokens_, sig_[p_])) {
      Next();
      e->literal = Value::Text(StringValue(At()));
      Next();
      return e;
    }
    if (t.IsWord("NULL")) {
      Next();
      return e;
    }
    // Must stand before the test for system variables, which would refuse this name too.
    if (t.IsWord("@@FETCH_STATUS")) {
      e->kind = Expr::Kind::kFetchStatus;
      Next();
      return e;
    }
    if (IsSystemVariable(t)) Refuse(UCase(t.text));
    if (IsVariable(t)) {
      e->kind = Expr::Kind::kVariable;
      e->variable = Declared(t.text);
      Next();
      return e;
    }
    if (t.IsPunct("(")) {
      if (Word("SELECT", 1)) {
        e->kind = Expr::Kind::kSubquery;
        e->sql = SubSelect();
        return e;
      }
      Next();
      e = Additive();
      ExpectPunct(")");
      return e;
    }
    if (t.Is(TokenKind::kWord)) {
      if (t.IsWord("CASE")) Refuse("CASE");
      if (Punct("(", 1)) Refuse("The function " + UCase(t.text) + "()");
      // No table is in scope in a bare expression, so a plain name is reported as an unknown
      // column; a word that begins a statement means the value is missing.
      if (!BeginsStatement(t.text)) Fail("Invalid column name '" + t.text + "'");
    }
    Syntax();
  }

  // --- compiling ------------------------------------------------------------------------------
  void Compile(Stmt& s, std::vector<Instruction>& out) {
    // Gives back the index of the new instruction, not a reference, because compiling a nested
    // statement can grow out and move its elements.
    auto emit = [&](Instruction::Op op, int line) {
      Instruction in;
      in.op = op;
      in.line = line;
      out.push_back(std::move(in));
      return out.size() - 1;
    };
    switch (s.kind) {
      case Stmt::Kind::kNone:
        return;
      case Stmt::Kind::kBlock:
        for (auto& child : s.body) Compile(child, out);
        return;
      case Stmt::Kind::kPlain:
        out.push_back(std::move(s.plain));
        return;
      case Stmt::Kind::kLabel:
        if (labels_.count(s.label)) {
          throw ParseError{s.line, "The label '" + s.label + "' has already been declared", false};
        }
        // A label takes no instruction: it names the index of whatever comes next, which is the
        // program's size for a label at the end, where a jump ends the run.
        labels_[s.label] = out.size();
        return;
      case Stmt::Kind::kGoto:
        gotos_.emplace_back(emit(Instruction::Op::kJump, s.line), s.label);
        return;
      case Stmt::Kind::kIf: {
        // With the test at index 5 and two instructions in the first branch (6 and 7), the jump
        // over the ELSE is 8 and the ELSE begins at 9: the test goes to 9 when not true, and 8
        // goes past the ELSE.
        const std::size_t test = emit(Instruction::Op::kJumpUnless, s.line);
        out[test].condition = s.condition;
        Compile(*s.then_part, out);
        if (s.else_part) {
          const std::size_t skip = emit(Instruction::Op::kJump, s.line);
          out[test].target = out.size();
          Compile(*s.else_part, out);
          out[skip].target = out.size();
        } else {
          out[test].target = out.size();
        }
        return;
      }
      case Stmt::Kind::kWhile: {
        // The loop returns to the test, not to the body. A test at 3 with a body of two
        // instructions puts the jump back to 3 at index 6, and the test leaves to 7.
        const std::size_t top = out.size();
        const std::size_t test = emit(Instruction::Op::kJumpUnless, s.line);
        out[test].condition = s.condition;
        Compile(*s.then_part, out);
        out[emit(Instruction::Op::kJump, s.line)].target = top;
        out[test].target = out.size();
        return;
      }
    }
  }

  // Runs after Compile, when labels_ is complete. Targets are plain indexes, so a GOTO may enter
  // or leave blocks and loops.
  void ResolveJumps(std::vector<Instruction>& out) {
    for (const auto& [at, label] : gotos_) {
      const auto it = labels_.find(label);
      if (it == labels_.end()) {
        throw ParseError{out[at].line,
                         "A GOTO statement references the label '" + label +
                             "' but the label has not been declared",
                         false};
      }
      out[at].target = it->second;
    }
  }

  std::vector<Token> tokens_;
  std::vector<int> lines_;
  std::vector<std::size_t> sig_;
  int end_line_ = 1;
  // A position in sig_, not in tokens_.
  std::size_t p_ = 0;
  std::vector<Variable> variables_;
  std::vector<std::pair<std::string, int>> tested_columns_;
  std::map<std::string, std::size_t> labels_;
  // The jump's index in the program and the label it wants.
  std::vector<std::pair<std::size_t, std::string>> gotos_;
};

}  // namespace

namespace {

// The whole tree is walked, and sub-selects take the line of the instruction they belong to.
void AddSubSelects(const Expr* e, int line, std::vector<BodyStatement>& out) {
  if (e == nullptr) return;
  if (e->kind == Expr::Kind::kSubquery) out.push_back({e->sql, line});
  AddSubSelects(e->left.get(), line, out);
  AddSubSelects(e->right.get(), line, out);
}

void AddSubSelects(const Condition* c, int line, std::vector<BodyStatement>& out) {
  if (c == nullptr) return;
  if (c->kind == Condition::Kind::kExists) out.push_back({c->sql, line});
  AddSubSelects(c->first.get(), line, out);
  AddSubSelects(c->second.get(), line, out);
  AddSubSelects(c->left.get(), line, out);
  AddSubSelects(c->right.get(), line, out);
}

}  // namespace

// Gives the SQL in program order: an instruction's own text first, then the sub-selects of its
// value and its condition. Cursor SELECTs are listed where they are declared, not where they are
// opened.
std::vector<BodyStatement> BodyStatements(const TriggerText& trigger) {
  std::vector<BodyStatement> out;
  for (const Instruction& in : trigger.program) {
    if (!in.sql.empty()) out.push_back({in.sql, in.line});
    AddSubSelects(in.value.get(), in.line, out);
    AddSubSelects(in.condition.get(), in.line, out);
  }
  return out;
}

namespace {

// Collects the columns compared by = with a variable, in either order, in statements that mention
// INSERTED or DELETED. SELECT a FROM INSERTED WHERE SID = @SID gives SID. Names are upper-cased
// and listed once, in the order they are first met.
std::vector<std::string> LookupColumns(const TriggerText& trigger) {
  std::vector<std::string> out;
  auto add = [&](const Token& t) {
    if (!IsName(t) || IsVariable(t) || IsSystemVariable(t)) return;
    const std::string column = UCase(t.Name());
    if (std::find(out.begin(), out.end(), column) == out.end()) out.push_back(column);
  };
  for (const auto& statement : BodyStatements(trigger)) {
    const Tokens t = Tokenize(statement.sql);
    const bool reads_captured = std::any_of(t.begin(), t.end(), [](const Token& token) {
      return token.IsWord("INSERTED") || token.IsWord("DELETED");
    });
    if (!reads_captured) continue;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (!t[i].IsPunct("=")) continue;
      const std::size_t left = PrevSig(t, i);
      const std::size_t right = NextSig(t, i + 1, t.size());
      if (left == kNoToken || right == t.size()) continue;
      if (IsVariable(t[right])) add(t[left]);
      if (IsVariable(t[left])) add(t[right]);
    }
  }
  return out;
}

}  // namespace

// Looks up the columns only for a text without errors; for a PL/SQL text the program is empty and
// so is the list.
TriggerText ParseTrigger(std::string_view text) {
  TriggerText trigger = Parser(text).Parse();
  if (trigger.error.empty()) trigger.lookup_columns = LookupColumns(trigger);
  return trigger;
}

}  // namespace kest::fusion::sqlite::tsql
