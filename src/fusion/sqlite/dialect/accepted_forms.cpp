#include "fusion/sqlite/dialect/accepted_forms.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kNotRun = " is not among the forms this library runs";

// A word of SQLite's or of the server's for a construct the library does not run, and how a
// refusal names that construct. Such a word is refused wherever it stands unquoted in a
// statement (a function's name is read as a call first: REPLACE(...) is a function).
struct RefusedWord {
  std::string_view word;
  std::string_view construct;
};
constexpr RefusedWord kRefusedWords[] = {
    // SQLite's own forms
    {"LIMIT", "LIMIT"},
    {"OFFSET", "OFFSET"},
    {"RETURNING", "RETURNING"},
    {"CONFLICT", "ON CONFLICT"},
    {"IGNORE", "OR IGNORE"},
    {"ABORT", "OR ABORT"},
    {"FAIL", "OR FAIL"},
    {"REPLACE", "REPLACE (other than the function REPLACE(...))"},
    {"GLOB", "GLOB"},
    {"REGEXP", "REGEXP"},
    {"MATCH", "MATCH"},
    {"ISNULL", "ISNULL (other than the function ISNULL(...))"},
    {"NOTNULL", "NOTNULL"},
    {"INDEXED", "INDEXED BY"},
    {"PRAGMA", "PRAGMA"},
    {"VACUUM", "VACUUM"},
    {"ANALYZE", "ANALYZE"},
    {"REINDEX", "REINDEX"},
    {"ATTACH", "ATTACH"},
    {"DETACH", "DETACH"},
    {"EXPLAIN", "EXPLAIN"},
    {"NULLS", "NULLS FIRST or NULLS LAST"},
    {"WINDOW", "WINDOW"},
    {"OVER", "OVER (...)"},
    {"FILTER", "FILTER (...)"},
    {"RECURSIVE", "WITH RECURSIVE"},
    {"MATERIALIZED", "MATERIALIZED"},
    {"AUTOINCREMENT", "AUTOINCREMENT"},
    {"WITHOUT", "WITHOUT ROWID"},
    {"NATURAL", "NATURAL JOIN"},
    {"USING", "JOIN ... USING"},
    {"COLLATE", "COLLATE"},
    {"TEMP", "TEMP"},
    {"TEMPORARY", "TEMPORARY"},
    {"VIEW", "VIEW"},
    {"SAVEPOINT", "SAVEPOINT"},
    {"RELEASE", "RELEASE"},
    {"RAISE", "RAISE"},
    {"ROWID", "ROWID"},
    {"_ROWID_", "_ROWID_"},
    {"OID", "OID"},
    {"CURRENT_DATE", "CURRENT_DATE"},
    {"CURRENT_TIME", "CURRENT_TIME"},
    {"GENERATED", "GENERATED ALWAYS"},
    // the server's forms the library does not run
    {"MERGE", "MERGE"},
    {"OUTPUT", "OUTPUT"},
    {"TRUNCATE", "TRUNCATE TABLE"},
    {"APPLY", "CROSS APPLY and OUTER APPLY"},
    {"PIVOT", "PIVOT"},
    {"UNPIVOT", "UNPIVOT"},
    {"TABLESAMPLE", "TABLESAMPLE"},
    {"OPTION", "OPTION (...)"},
    {"FOR", "FOR (XML, BROWSE, UPDATE)"},
    {"FETCH", "FETCH"},
    {"CURSOR", "CURSOR"},
    {"DECLARE", "DECLARE"},
    {"PRINT", "PRINT"},
    {"RAISERROR", "RAISERROR"},
    {"THROW", "THROW"},
    {"WAITFOR", "WAITFOR"},
    {"GOTO", "GOTO"},
    {"RETURN", "RETURN"},
    {"WHILE", "WHILE"},
    {"BREAK", "BREAK"},
    {"CONTINUE", "CONTINUE"},
    {"USE", "USE"},
    {"DBCC", "DBCC"},
    {"KILL", "KILL"},
    {"BACKUP", "BACKUP"},
    {"RESTORE", "RESTORE"},
    {"BULK", "BULK INSERT"},
    {"READTEXT", "READTEXT"},
    {"WRITETEXT", "WRITETEXT"},
    {"UPDATETEXT", "UPDATETEXT"},
    {"IDENTITY", "IDENTITY"},
    {"IDENTITY_INSERT", "IDENTITY_INSERT"},
    {"IDENTITYCOL", "IDENTITYCOL"},
    {"ROWGUIDCOL", "ROWGUIDCOL"},
    {"TRAN", "Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK)"},
    {"TRANSACTION", "Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK)"},
    {"COMMIT", "Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK)"},
    {"ROLLBACK", "Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK)"},
    {"SAVE", "SAVE TRANSACTION"},
    {"CHECKPOINT", "CHECKPOINT"},
    {"SHUTDOWN", "SHUTDOWN"},
    {"PERCENT", "TOP ... PERCENT"},
    {"TIES", "TOP ... WITH TIES"},
    {"ANY", "A comparison with ANY (...)"},
    {"SOME", "A comparison with SOME (...)"},
    {"CONSTRAINT", "CONSTRAINT"},
    {"PRIMARY", "PRIMARY KEY"},
    {"FOREIGN", "FOREIGN KEY"},
    {"REFERENCES", "REFERENCES"},
    {"CHECK", "CHECK"},
    {"CLUSTERED", "CLUSTERED"},
    {"NONCLUSTERED", "NONCLUSTERED"},
    {"HOLDLOCK", "HOLDLOCK"},
    {"NOLOCK", "NOLOCK"},
    {"OPENQUERY", "OPENQUERY"},
    {"OPENROWSET", "OPENROWSET"},
    {"OPENDATASOURCE", "OPENDATASOURCE"},
    {"OPENXML", "OPENXML"},
    {"CONTAINSTABLE", "CONTAINSTABLE"},
    {"FREETEXTTABLE", "FREETEXTTABLE"},
    {"EXEC", "EXECUTE"},
    {"EXECUTE", "EXECUTE"},
    {"PROCEDURE", "PROCEDURE"},
    {"PROC", "PROCEDURE"},
    {"FUNCTION", "FUNCTION"},
    {"DATABASE", "DATABASE"},
    {"SCHEMA", "SCHEMA"},
    {"TRIGGER", "TRIGGER"},
    {"INDEX", "INDEX"},
    {"UNIQUE", "UNIQUE"},
    {"TABLE", "TABLE"},
    {"ADD", "ADD"},
    {"ALTER", "ALTER"},
    {"CREATE", "CREATE"},
    {"DROP", "DROP"},
    {"GRANT", "GRANT"},
    {"REVOKE", "REVOKE"},
    {"DENY", "DENY"},
    {"IF", "IF"},
    {"BEGIN", "BEGIN"},
    {"USER", "USER"},
};

// The functions the library runs, with how many arguments each takes (the least and the most).
struct AcceptedFunction {
  std::string_view name;
  int least;
  int most;
};
constexpr AcceptedFunction kFunctions[] = {
    {"CAST", 1, 1},        {"TRY_CAST", 1, 1},
    {"ISNULL", 2, 2},      {"COALESCE", 2, 255},
    {"LEN", 1, 1},         {"SUBSTRING", 3, 3},
    {"UPPER", 1, 1},       {"LOWER", 1, 1},
    {"LTRIM", 1, 1},       {"RTRIM", 1, 1},
    {"REPLACE", 3, 3},     {"ROUND", 2, 2},
    {"GETDATE", 0, 0},     {"GETUTCDATE", 0, 0},
    {"SYSDATETIME", 0, 0}, {"SYSUTCDATETIME", 0, 0},
    {"COUNT", 1, 1},       {"SUM", 1, 1},
    {"MIN", 1, 1},         {"MAX", 1, 1},
    {"OBJECT_ID", 1, 1},   {"SERVERPROPERTY", 1, 1},
    {"ABS", 1, 1},         {"NULLIF", 2, 2},
    {"AVG", 1, 1},
};

// The types a CAST or TRY_CAST converts to.
constexpr std::string_view kCastTypes[] = {"DATETIME", "DATE",     "INT",     "INTEGER",
                                           "BIGINT",   "SMALLINT", "TINYINT", "FLOAT",
                                           "DECIMAL",  "NUMERIC",  "VARCHAR", "NVARCHAR",
                                           "REAL"};
// The types a column is created with.
constexpr std::string_view kColumnTypes[] = {"VARCHAR", "NVARCHAR", "INT",     "INTEGER",
                                             "BIGINT",  "SMALLINT", "TINYINT", "FLOAT",
                                             "DECIMAL", "NUMERIC",  "DATETIME", "TEXT"};

// Words that may stand before "(" without calling a function.
bool OpensWithoutCall(const Token& t) {
  return IsAnyWord(
      t, {"IN"sv,       "EXISTS"sv, "VALUES"sv, "AS"sv,    "ON"sv,     "AND"sv,    "OR"sv,
          "NOT"sv,      "WHEN"sv,   "THEN"sv,   "ELSE"sv,  "SELECT"sv, "FROM"sv,   "JOIN"sv,
          "WHERE"sv,    "CASE"sv,   "TOP"sv,    "UNION"sv, "ALL"sv,    "EXCEPT"sv, "INTERSECT"sv,
          "DISTINCT"sv, "BY"sv,     "HAVING"sv, "SET"sv,   "IS"sv,     "LIKE"sv,   "BETWEEN"sv,
          "ESCAPE"sv,   "INTO"sv,   "DEFAULT"sv});
}

const RefusedWord* FindRefused(const Token& t) {
  if (t.kind != TokenKind::kWord) return nullptr;
  for (const auto& r : kRefusedWords) {
    if (r.word.size() == t.text.size() && EqualsNoCase(r.word, t.text)) return &r;
  }
  return nullptr;
}

const AcceptedFunction* FindFunction(const Token& t) {
  for (const auto& f : kFunctions) {
    if (f.name.size() == t.text.size() && EqualsNoCase(f.name, t.text)) return &f;
  }
  return nullptr;
}

template <std::size_t N>
bool IsOneOf(const std::string_view (&names)[N], std::string_view word) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](std::string_view n) { return EqualsNoCase(n, word); });
}

// The statements the library runs, by their first words.
enum class Form {
  kQuery,
  kInsert,
  kUpdate,
  kDelete,
  kCreateTable,
  kAlterTable,
  kDropTable,
  kCreateIndex
};

// SQLite's conflict clauses: INSERT OR REPLACE, UPDATE OR IGNORE, ...
bool IsConflictWord(const Token& t) {
  return IsAnyWord(t, {"REPLACE"sv, "IGNORE"sv, "ABORT"sv, "FAIL"sv, "ROLLBACK"sv});
}

class Reader : SignificantTokens {
 public:
  Reader(const Tokens& t, const std::string& owner, bool trigger)
      : SignificantTokens(t), owner_(owner), trigger_(trigger) {
    skip_.assign(sig_.size(), false);
  }

  std::string Read() {
    std::size_t k = 0;
    // A statement may follow an empty one (";WITH ...").
    while (k < sig_.size() && At(k).IsPunct(";")) ++k;
    if (k == sig_.size()) return "";
    first_ = k;
    if (!Head(k)) return error_;
    for (; k < sig_.size() && error_.empty(); ++k) {
      if (!skip_[k]) Construct(k);
    }
    return error_;
  }

  // Whether the statement is one the library carries out itself (trigger DDL, grants, IF,
  // the firing order, SET NOCOUNT): its parts are read where it is carried out.
  bool CarriedOut() const { return carried_out_; }

 private:
  bool Word(std::size_t k, std::string_view w) const { return At(k).IsWord(w); }
  // Whether the token k is written right after the one before it, without a blank.
  bool Adjacent(std::size_t k) const { return k > 0 && sig_[k] == sig_[k - 1] + 1; }

  void Refuse(std::string_view construct, std::string_view advice = {}) {
    if (error_.empty()) error_ = RefusalText(construct, advice);
  }
  void ServerError(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

  // The statement's first words: which form it is, and where the rest of it starts. False when
  // nothing more is to be read: the form is refused, or carried out by the library itself.
  bool Head(std::size_t& k) {
    auto is = [&](std::initializer_list<std::string_view> words) {
      std::size_t n = first_;
      for (const auto w : words) {
        if (!Word(n++, w)) return false;
      }
      return true;
    };
    if (is({"SELECT"}) || is({"WITH"}) || is({"INSERT"}) || is({"UPDATE"}) || is({"DELETE"})) {
      with_ = is({"WITH"});
      // After common tables, the statement's verb decides its form.
      std::size_t verb = first_;
      while (with_ && verb < sig_.size() &&
             !IsAnyWord(At(verb), {"INSERT"sv, "UPDATE"sv, "DELETE"sv, "SELECT"sv})) {
        verb = At(verb).IsPunct("(") ? Close(verb) + 1 : verb + 1;
      }
      form_ = Word(verb, "INSERT")   ? Form::kInsert
              : Word(verb, "UPDATE") ? Form::kUpdate
              : Word(verb, "DELETE") ? Form::kDelete
                                     : Form::kQuery;
      return true;
    }
    struct Words {
      std::string_view first, second, third;
      Form form;
    };
    constexpr Words kForms[] = {
        {"CREATE", "TABLE", "", Form::kCreateTable},
        {"ALTER", "TABLE", "", Form::kAlterTable},
        {"DROP", "TABLE", "", Form::kDropTable},
        {"CREATE", "INDEX", "", Form::kCreateIndex},
        {"CREATE", "UNIQUE", "INDEX", Form::kCreateIndex},
    };
    for (const auto& f : kForms) {
      if (f.third.empty() ? is({f.first, f.second}) : is({f.first, f.second, f.third})) {
        form_ = f.form;
        k += f.third.empty() ? 2 : 3;
        return true;
      }
    }
    if (is({"BEGIN"}) &&
        (first_ + 1 >= sig_.size() ||
         IsAnyWord(At(first_ + 1), {"TRAN"sv, "TRANSACTION"sv, "DISTRIBUTED"sv, "DEFERRED"sv,
                                    "IMMEDIATE"sv, "EXCLUSIVE"sv}))) {
      Refuse("Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK)");
      return false;
    }
    if (is({"CREATE", "TRIGGER"}) || is({"CREATE", "OR", "REPLACE", "TRIGGER"}) ||
        is({"DROP", "TRIGGER"}) || is({"GRANT"}) || is({"REVOKE"}) || is({"DENY"}) || is({"IF"}) ||
        is({"BEGIN"}) ||
        ((is({"EXEC"}) || is({"EXECUTE"})) && Word(first_ + 1, "sp_settriggerorder")) ||
        (is({"SET", "NOCOUNT"}) && (Word(first_ + 2, "ON") || Word(first_ + 2, "OFF")) &&
         first_ + 3 >= sig_.size())) {
      carried_out_ = true;
      return false;
    }
    // Any other statement, named by its first words.
    const Token& verb = At(first_);
    std::string name = UCase(verb.text);
    if (IsAnyWord(verb, {"CREATE"sv, "ALTER"sv, "DROP"sv, "SET"sv, "BULK"sv, "REPLACE"sv}) &&
        At(first_ + 1).Is(TokenKind::kWord)) {
      name += " " + UCase(At(first_ + 1).text);
    } else if (IsAnyWord(verb, {"EXEC"sv, "EXECUTE"sv})) {
      name = "EXECUTE of a procedure other than sp_settriggerorder";
    } else if (const RefusedWord* r = FindRefused(verb)) {
      name = std::string(r->construct);
    } else if (verb.IsPunct("(")) {
      name = "A statement in parentheses";
    }
    Refuse(name);
    return false;
  }

  // One construct at significant token k; k may move past the tokens it takes with it.
  void Construct(std::size_t& k) {
    const Token& tok = At(k);
    switch (tok.kind) {
      case TokenKind::kWord:
        WordAt(k);
        break;
      case TokenKind::kPunct:
        Operator(k);
        break;
      case TokenKind::kNumber:
        if (tok.text.size() > 1 && (tok.text[1] == 'x' || tok.text[1] == 'X') &&
            !(At(k - 1).IsPunct("&") || At(k - 1).IsPunct("|"))) {
          Refuse("A binary literal (" + tok.text + ")", "write the number in decimal");
        }
        break;
      case TokenKind::kQuoted:
        if (tok.text[0] == '`') return Refuse("A name quoted with ` (" + tok.text + ")");
        Name(k);
        break;
      default:
        break;
    }
  }

  void Operator(std::size_t k) {
    const Token& tok = At(k);
    const std::string& op = tok.text;
    if (op == ";") {
      if (k + 1 < sig_.size()) Refuse("A batch of several statements", "send them one at a time");
      return;
    }
    if (op == "(") {
      ++depth_;
      tops_.push_back(false);
      lists_.push_back(lists_.back());
      if (form_ == Form::kCreateTable && depth_ == 1) ColumnDefinitions(k + 1);
      return;
    }
    if (op == ")") {
      --depth_;
      if (tops_.size() > 1) tops_.pop_back();
      if (lists_.size() > 1) lists_.pop_back();
      while (!whens_.empty() && whens_.back() > depth_) whens_.pop_back();
      while (!betweens_.empty() && betweens_.back() > depth_) betweens_.pop_back();
      return;
    }
    // A select list holds values: a condition stands only after a CASE's WHEN.
    if (IsComparison(tok) && lists_.back() && (whens_.empty() || whens_.back() > depth_)) {
      return ServerError("Incorrect syntax near '" + op + "'.");
    }
    if (op == "||" || op == "==" || op == "^" || op == "!" || op == "{" || op == "}") {
      return Refuse("The operator " + op);
    }
    if (op == "?" || op == "$" || op == ":") return Refuse("A parameter marker (" + op + ")");
    // << and >> are two tokens here.
    if ((op == "<" || op == ">") && At(k + 1).IsPunct(op) && Adjacent(k + 1)) {
      return Refuse("The operator " + op + op);
    }
    // *= and =* are the old outer joins.
    if ((op == "*" && At(k + 1).IsPunct("=") && Adjacent(k + 1)) ||
        (op == "=" && At(k + 1).IsPunct("*") && Adjacent(k + 1))) {
      return Refuse("An old-style outer join (*= or =*)", "write LEFT OUTER JOIN");
    }
    if (IsComparison(tok) && IsAnyWord(At(k + 1), {"ALL"sv, "ANY"sv, "SOME"sv})) {
      Refuse("A comparison with " + UCase(At(k + 1).text) + " (...)", "write IN, NOT IN or EXISTS");
    }
  }

  void WordAt(std::size_t& k) {
    const Token& tok = At(k);
    const std::string& text = tok.text;
    if (StartsWith(text, "@@")) return Refuse(UCase(text));
    if (text[0] == '@') {
      if (!trigger_) ServerError("Must declare the scalar variable \"" + text + "\".");
      return;
    }
    if (text[0] == '#') return Refuse("A temporary table (" + text + ")");
    const bool after_dot = k > 0 && At(k - 1).IsPunct(".");
    if (after_dot) return;  // read with the name it qualifies
    const bool call = At(k + 1).IsPunct("(") && !OpensWithoutCall(tok) && !NameBeforeList(k);
    if (IsConflictWord(tok) && Word(k - 1, "OR") &&
        IsAnyWord(At(k - 2), {"INSERT"sv, "UPDATE"sv})) {
      return Refuse(UCase(At(k - 2).text) + " OR " + UCase(text));
    }
    if (const RefusedWord* r = FindRefused(tok)) {
      const bool function = call && FindFunction(tok) != nullptr;
      if (!function && !(tok.IsWord("ADD") && form_ == Form::kAlterTable)) {
        return Refuse(r->construct);
      }
    }
    if (tok.IsWord("WITH") && k != first_) {
      return Refuse("WITH other than common tables at the start (table hints, WITH TIES, ...)");
    }
    if (call && At(k - 1).IsPunct(")") && Adjacent(k)) return CallAfterCall(k);
    if (call) return Call(k);
    if (tok.IsWord("INTO") && !Word(k - 1, "INSERT")) return Refuse("SELECT ... INTO");
    if (tok.IsWord("TOP")) {
      if (At(k + 1).IsPunct("(") && At(k + 2).IsPunct("-") && At(k + 3).Is(TokenKind::kNumber)) {
        return ServerError("A TOP N or FETCH rows count value may not be negative.");
      }
      if (!IsAnyWord(At(k - 1), {"SELECT"sv, "DISTINCT"sv, "ALL"sv})) {
        const std::string verb = UCase(At(k - 1).text);
        return Refuse(verb + " TOP (n)", "name the rows in the WHERE clause");
      }
      tops_.back() = true;
    }
    if (tok.IsWord("ORDER") && Word(k + 1, "BY") && depth_ > 0 && !tops_.back()) {
      return ServerError(
          "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, "
          "and common table expressions, unless TOP, OFFSET or FOR XML is also specified.");
    }
    if (tok.IsWord("GROUP") && Word(k + 1, "BY")) GroupBy(k + 2);
    if (tok.IsWord("IS") && !Word(k + 1, "NULL") && !(Word(k + 1, "NOT") && Word(k + 2, "NULL"))) {
      return Refuse("IS other than IS NULL and IS NOT NULL");
    }
    // COUNT(ALL x), SUM(ALL x), ... are COUNT(x), SUM(x).
    const bool all_values = At(k - 1).IsPunct("(") &&
                            IsAnyWord(At(k - 2), {"COUNT"sv, "SUM"sv, "MIN"sv, "MAX"sv, "AVG"sv});
    if (tok.IsWord("ALL") && !IsAnyWord(At(k - 1), {"UNION"sv, "SELECT"sv}) && !all_values) {
      return Refuse("ALL other than UNION ALL, SELECT ALL and an aggregate's ALL");
    }
    if (tok.IsWord("VALUES") && form_ != Form::kInsert) {
      return Refuse("VALUES other than an INSERT's");
    }
    if (tok.IsWord("DEFAULT")) return Refuse("DEFAULT other than in a column's definition");
    if (tok.IsWord("SET") && form_ != Form::kUpdate) return Refuse("SET other than an UPDATE's");
    if (tok.IsWord("SELECT")) lists_.back() = true;
    if (IsAnyWord(tok, {"FROM"sv, "WHERE"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                        "EXCEPT"sv, "INTERSECT"sv, "INTO"sv})) {
      lists_.back() = false;
    }
    // The AND of a BETWEEN stands before its upper bound, which may well be a number.
    const bool bound = tok.IsWord("AND") && !betweens_.empty() && betweens_.back() == depth_;
    if (bound) betweens_.pop_back();
    if (tok.IsWord("BETWEEN")) betweens_.push_back(depth_);
    if (!bound && IsAnyWord(tok, {"WHERE"sv, "HAVING"sv, "ON"sv, "AND"sv, "OR"sv, "NOT"sv}) &&
        BareNumber(k + 1)) {
      return ServerError(
          "An expression of non-boolean type specified in a context where a condition is "
          "expected, near '" + At(k + 1).text + "'.");
    }
    if (tok.IsWord("WHEN")) whens_.push_back(depth_);
    if (tok.IsWord("THEN") && !whens_.empty()) whens_.pop_back();
    if (tok.IsWord("CASE")) ++cases_;
    if (tok.IsWord("END") && cases_-- == 0) return Refuse("END other than a CASE's");
    if (form_ == Form::kAlterTable && tok.IsWord("ADD")) return ColumnDefinitions(k + 1);
    Name(k);
  }

  // A name followed by a list in parentheses that is no call: INSERT INTO T (A, B), CREATE TABLE
  // T (...), CREATE INDEX I ON T (...), a common table's columns X (A, B) AS (...).
  bool NameBeforeList(std::size_t k) const {
    std::size_t before = k - 1;
    // Past the owner of a qualified name.
    while (before >= 2 && At(before).IsPunct(".") && IsName(At(before - 1))) before -= 2;
    const Token& b = At(before);
    if (b.IsWord("INTO") || b.IsWord("TABLE")) return true;
    if (b.IsWord("ON") && form_ == Form::kCreateIndex) return true;
    return with_ && Word(Close(k + 1) + 1, "AS");
  }

  // The column definitions of CREATE TABLE (...) or ALTER TABLE ... ADD from k: a name, a type
  // the library keeps as the server does, NULL or NOT NULL, and a DEFAULT of a literal or of
  // the date. Anything else is refused; the definitions' tokens are read here alone.
  void ColumnDefinitions(std::size_t k) {
    const bool added = form_ == Form::kAlterTable;
    const std::size_t stop = added ? sig_.size() : Close(k - 1);
    int columns = 0;
    for (std::size_t n = k; n < stop && error_.empty();) {
      if (!IsName(At(n)) || FindRefused(At(n)) != nullptr) {
        return Refuse(FindRefused(At(n)) ? std::string(FindRefused(At(n))->construct)
                                         : "A table's definition other than its columns");
      }
      ++columns;
      const std::size_t name_at = n;
      const Token& type = At(n + 1);
      if (!type.Is(TokenKind::kWord) || !IsOneOf(kColumnTypes, type.text)) {
        return Refuse("A column of type " + UCase(type.text));
      }
      n += 2;
      if (At(n).IsPunct("(") && type.IsWord("TEXT")) {
        return ServerError("Column, parameter, or variable #" + std::to_string(columns) +
                           ": Cannot specify a column width on data type text.");
      }
      if (At(n).IsPunct("(")) {
        n = Close(n) + 1;
      } else if (IsAnyWord(type, {"VARCHAR"sv, "NVARCHAR"sv})) {
        // The server makes it VARCHAR(1).
        return Refuse("A column of " + UCase(type.text) + " without a length",
                      "write " + UCase(type.text) + "(n)");
      }
      bool not_null = false, with_default = false;
      for (; n < stop && !At(n).IsPunct(","); ++n) {
        if (Word(n, "NULL") || (Word(n, "NOT") && Word(n + 1, "NULL"))) {
          not_null = Word(n, "NOT");
          n += Word(n, "NOT") ? 1 : 0;
        } else if (!added && Word(n, "PRIMARY") && Word(n + 1, "KEY") && type.IsWord("TEXT")) {
          // The table's name stands between CREATE TABLE and the "(" before k.
          std::string table;
          for (std::size_t m = first_ + 2; m + 1 < k; ++m) table += At(m).text;
          return ServerError("Column '" + At(name_at).Name() + "' in table '" + table +
                             "' is of a type that is invalid for use as a key column in an "
                             "index.");
        } else if (!added && Word(n, "PRIMARY") && Word(n + 1, "KEY") && !primary_key_) {
          // One column's PRIMARY KEY: NOT NULL and unique (see PrimaryKeyColumn).
          primary_key_ = true;
          ++n;
        } else if (Word(n, "DEFAULT")) {
          with_default = true;
          // DEFAULT 'x', DEFAULT -1, DEFAULT ((0)).
          int parentheses = 0;
          for (++n; At(n).IsPunct("("); ++n) ++parentheses;
          const bool negative = At(n).IsPunct("-");
          if (negative) ++n;
          const bool literal = At(n).Is(TokenKind::kString) || At(n).Is(TokenKind::kNumber) ||
                               (!negative && Word(n, "NULL"));
          if (!literal) return Refuse("A DEFAULT other than a literal");
          for (; parentheses > 0 && At(n + 1).IsPunct(")"); --parentheses) ++n;
          if (parentheses > 0) return Refuse("A DEFAULT other than a literal");
        } else {
          return Refuse(FindRefused(At(n)) ? std::string(FindRefused(At(n))->construct)
                                           : "The column option " + UCase(At(n).text));
        }
      }
      // The server gives the rows a table holds an added column's DEFAULT only when the column
      // is NOT NULL (or WITH VALUES is written); SQLite gives it to them always.
      if (added && with_default && !not_null) {
        return Refuse("ALTER TABLE ... ADD of a column that allows NULL with a DEFAULT",
                      "add it NOT NULL, or without the DEFAULT and set its values with UPDATE");
      }
      if (n < stop) ++n;  // the comma
    }
    if (added && columns > 1) Refuse("ALTER TABLE ... ADD of several columns", "add one at a time");
    for (std::size_t n = k; n < stop; ++n) skip_[n] = true;
  }

  // GROUP BY 1 groups by the number on the server, where SQLite takes the first column.
  void GroupBy(std::size_t k) {
    for (std::size_t n = k; n < sig_.size(); ++n) {
      const bool item_start = n == k || At(n - 1).IsPunct(",");
      if (At(n).IsPunct("(")) n = Close(n);
      if (n >= sig_.size() || At(n).IsPunct(")") ||
          IsAnyWord(At(n), {"HAVING"sv, "ORDER"sv, "UNION"sv, "EXCEPT"sv, "INTERSECT"sv})) {
        return;
      }
      if (item_start && At(n).Is(TokenKind::kNumber) &&
          (At(n + 1).IsPunct(",") || n + 1 >= sig_.size() || At(n + 1).IsPunct(")") ||
           At(n + 1).Is(TokenKind::kWord))) {
        return ServerError(
            "Each GROUP BY expression must contain at least one column that is not an outer "
            "reference.");
      }
    }
  }

  void Call(std::size_t k) {
    const Token& name = At(k);
    const AcceptedFunction* f = FindFunction(name);
    if (f == nullptr) return Refuse("The function " + UCase(name.text) + "()");
    const std::size_t open = k + 1;
    const std::size_t close = Close(open);
    int arguments = open + 1 == close ? 0 : 1;
    std::size_t as = sig_.size();
    int depth = 0;
    for (std::size_t n = open + 1; n < close; ++n) {
      if (At(n).IsPunct("(")) ++depth;
      if (At(n).IsPunct(")")) --depth;
      if (depth == 0 && At(n).IsPunct(",")) ++arguments;
      if (depth == 0 && At(n).IsWord("AS")) as = n;
    }
    if (IsAnyWord(name, {"CAST"sv, "TRY_CAST"sv})) {
      if (as + 1 >= close) return;  // SQLite names the fault
      const Token& type = At(as + 1);
      if (!IsOneOf(kCastTypes, type.text)) {
        return Refuse(UCase(name.text) + " to " + UCase(type.text));
      }
      // A REAL is the server's 4-byte float, whose arithmetic SQLite's doubles do not repeat:
      // only the NULL of that type is taken.
      if (type.IsWord("REAL") && !(Word(open + 1, "NULL") && as == open + 2)) {
        return Refuse(UCase(name.text) + " to REAL of a value other than NULL",
                      "write CAST(... AS FLOAT)");
      }
      // The type and its length are no names or calls.
      for (std::size_t n = as; n < close; ++n) skip_[n] = true;
      return;
    }
    if (name.IsWord("COALESCE") && OnlyNullConstants(open, close)) {
      return ServerError(
          "At least one of the arguments to COALESCE must be an expression that is not the NULL "
          "constant.");
    }
    if (arguments < f->least || arguments > f->most) {
      ServerError("The " + LCase(name.text) + " function requires " + std::to_string(f->least) +
                  " argument(s).");
    }
  }

  // A call written right after another's parentheses, as the statement rewriting leaves
  // SYSDATETIME() written in capitals: its SYSDATE becomes GETUTCDATE().
  void CallAfterCall(std::size_t k) {
    const std::size_t open = k - 1 >= 2 ? k - 2 : 0;
    if (At(k).IsWord("TIME") && At(open).IsPunct("(") && k >= 3 && Word(k - 3, "GETUTCDATE")) {
      return Refuse("SYSDATETIME() written in capitals (the statement rewriting turns its SYSDATE "
                    "into GETUTCDATE(), leaving GETUTCDATE()TIME())",
                    "write sysdatetime() in small letters, or GETDATE()");
    }
    Refuse("A call written right after another's parentheses (" + At(k - 1).text +
           At(k).text + "(...))");
  }

  // Whether the condition at k is a number alone: a number (with its signs) that ends where
  // a condition ends.
  bool BareNumber(std::size_t k) const {
    while (At(k).IsPunct("-") || At(k).IsPunct("+")) ++k;
    if (!At(k).Is(TokenKind::kNumber)) return false;
    const Token& after = At(k + 1);
    return k + 1 >= sig_.size() || after.IsPunct(")") || after.IsPunct(";") ||
           IsAnyWord(after, {"AND"sv, "OR"sv, "GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv,
                             "EXCEPT"sv, "INTERSECT"sv, "WHERE"sv, "THEN"sv, "INNER"sv, "LEFT"sv,
                             "RIGHT"sv, "FULL"sv, "CROSS"sv, "JOIN"sv});
  }

  // Whether every argument of the call within (open, close) is the NULL constant.
  bool OnlyNullConstants(std::size_t open, std::size_t close) const {
    bool expecting = true;
    for (std::size_t n = open + 1; n < close; ++n) {
      if (expecting && Word(n, "NULL")) {
        expecting = false;
      } else if (!expecting && At(n).IsPunct(",")) {
        expecting = true;
      } else {
        return false;
      }
    }
    return !expecting;
  }

  // A name, perhaps qualified, at k: a table's where a table is named, else a column's.
  void Name(std::size_t& k) {
    std::vector<std::string> parts{At(k).Name()};
    std::size_t last = k;
    while (At(last + 1).IsPunct(".") && IsName(At(last + 2))) {
      last += 2;
      parts.push_back(At(last).Name());
    }
    std::string written;
    for (std::size_t n = k; n <= last; ++n) written += At(n).text;
    auto own = [&](const std::string& qualifier) {
      return EqualsNoCase(qualifier, owner_) || EqualsNoCase(qualifier, "dbo");
    };
    if (TablePlace(k)) {
      if (parts.size() > 2) {
        return Refuse("A name of more than two parts (" + written + ")",
                      "name a table of this library as OWNER.TABLE");
      }
      if (parts.size() == 2 && !own(parts[0]) && !EqualsNoCase(parts[0], "sys")) {
        return ServerError("Invalid object name '" + written + "'.");
      }
    } else if (parts.size() > 3) {
      return Refuse("A name of more than three parts (" + written + ")");
    } else if (parts.size() == 3 && !own(parts[0])) {
      return ServerError("The multi-part identifier \"" + written + "\" could not be bound.");
    }
    k = last;
  }

  // Whether the name at k stands where a table is named.
  bool TablePlace(std::size_t k) const {
    if (k == 0) return false;
    const Token& b = At(k - 1);
    return IsAnyWord(b, {"FROM"sv, "JOIN"sv, "INTO"sv, "UPDATE"sv, "TABLE"sv, "DELETE"sv}) ||
           (b.IsWord("ON") && form_ == Form::kCreateIndex);
  }

  const std::string& owner_;
  bool trigger_;
  std::vector<bool> skip_;  // tokens read with a construct before them
  std::size_t first_ = 0;   // the statement's first word
  Form form_ = Form::kQuery;
  bool with_ = false;
  bool carried_out_ = false;
  int depth_ = 0;
  std::vector<bool> tops_{false};   // by depth: whether its query has TOP
  std::vector<bool> lists_{false};  // by depth: whether a select list is being read
  std::vector<int> whens_;          // the depths of the CASEs whose WHEN is being read
  std::vector<int> betweens_;       // the depths of the BETWEENs whose AND is still to come
  int cases_ = 0;
  bool primary_key_ = false;  // a column of CREATE TABLE is the table's PRIMARY KEY
  std::string error_;
};

}  // namespace

std::string RefusalText(std::string_view construct, std::string_view advice) {
  std::string text(construct);
  text += kNotRun;
  if (!advice.empty()) {
    text += ": ";
    text += advice;
  }
  return text + ".";
}

bool IsRefusal(std::string_view message) {
  return message.find("not among the ") != std::string_view::npos &&
         message.find(" this library runs") != std::string_view::npos;
}

std::string Refusal(const Tokens& t, const std::string& owner, bool trigger) {
  return Reader(t, owner, trigger).Read();
}

}  // namespace kest::fusion::sqlite
