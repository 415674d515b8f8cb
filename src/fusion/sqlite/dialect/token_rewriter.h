#pragma once
// The rules that turn the tokens of one statement in the SQL Server form into SQLite text, token
// by token: each rule rewrites what SQLite lacks or reads otherwise, and quoted literals are
// never touched.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/statement_parts.h"

namespace kest::fusion::sqlite {

// The collation of a TEXT column. The library registers it only while a table is created or
// altered, so that SQLite fails, when it prepares a statement, each comparison, sort, grouping
// and index of such a column, as the server does.
inline constexpr std::string_view kTextCollation = "kest_text";

struct RewriteContext {
  // The library's schema owner: names qualified with it (or with dbo) lose the qualifier.
  std::string owner = "DOCSADM";
  std::string session_user = "DOCSADM";
  std::string server_version = "15.0.4198.2";
  // Set for the statements of a running trigger: the tables INSERTED and DELETED stand for, and
  // its @variables become parameters, bound by name.
  std::string inserted_table;
  std::string deleted_table;
};

// Whether the token names a text type (VARCHAR, NCHAR, TEXT, ...).
bool IsCharType(const Token& t);

class TokenRewriter {
 public:
  // `ddl`: the statement creates or alters a table, whose text columns get the library's
  // collation. `nameless`: token positions before which a select item gets an empty name.
  TokenRewriter(const Tokens& tokens, const RewriteContext& context, bool ddl,
                std::set<std::size_t> nameless = {})
      : t_(tokens), ctx_(context), ddl_(ddl), nameless_(std::move(nameless)) {}

  // Takes the literals that stand for values out as parameters, into `parameters`, with what
  // each meets (from `literal_targets`, by token) into `targets`.
  void Parameterise(std::vector<Token>* parameters, std::vector<LiteralTarget>* targets,
                    std::map<std::size_t, LiteralTarget> literal_targets);

  // The tables the statement names, in which a column a function is to know the type of is
  // looked for.
  void Tables(std::vector<TableReference> tables) { tables_ = std::move(tables); }

  // Gives the values SQLite would compare by code the library's collation.
  void Collate(CollationMarks marks) { collations_ = std::move(marks); }
  // Makes the scalar sub-queries that open at the marked "(" fail on several rows, as on the
  // server, where SQLite would take the first.
  void SingleValues(std::vector<bool> scalars) { scalars_ = std::move(scalars); }

  // SQLite takes no LIMIT on one member of a UNION: a member with TOP becomes a query of its own,
  // from the index of its SELECT to the index before which it ends.
  void LimitMembers(const std::map<std::size_t, std::size_t>& members);

  // Why the statement cannot be run as the server runs it, found while rewriting; "" for none.
  const std::string& error() const { return error_; }

  // Rewrites tokens [begin, end) into SQLite text.
  std::string Range(std::size_t begin, std::size_t end);

 private:
  // Where a rewriting of a range stands: its text so far, its nesting depth, and the LIMITs that
  // TOP n left for the levels that are still open.
  struct Pass {
    std::size_t i = 0;
    std::size_t end = 0;
    std::string out;
    int depth = 0;
    std::vector<std::pair<int, std::string>> limits;
    std::vector<bool> cases;  // by CASE open: whether its END closes a collation too
  };
  // A word and what stands around it.
  struct WordAt {
    std::size_t prev = kNoToken;  // the meaningful token before it
    std::size_t next = 0;         // the meaningful token after it, or the range's end
    bool after_dot = false;       // the word is the second part of a qualified name
    bool call = false;            // "(" follows: a function call
  };

  // The LIMIT of each TOP n found at `depth`, written where that depth closes.
  void WriteLimits(Pass& p, int depth);
  // Closes the UNION members that end at p.i and opens the one that starts there.
  void MembersAt(Pass& p);

  // --- the rules, in the order they are tried; each rewrites the token at p.i (and may move
  // p.i past the tokens it took with it) and says whether it did ---------------------------
  bool ScalarSubquery(Pass& p);
  bool Punctuation(Pass& p);
  bool Comment(Pass& p);
  bool LiteralAsParameter(Pass& p);
  bool QuotedOwner(Pass& p);
  bool UnicodePrefix(Pass& p);
  bool TriggerPseudoTable(Pass& p, const WordAt& w);
  bool TriggerVariable(Pass& p, const WordAt& w);
  bool OwnerQualifier(Pass& p, const WordAt& w);
  bool SysDatabases(Pass& p, const WordAt& w);
  bool TopAsLimit(Pass& p, const WordAt& w);
  bool FunctionCall(Pass& p, const WordAt& w);
  bool SessionUser(Pass& p, const WordAt& w);
  bool CaseCollation(Pass& p, const WordAt& w);
  // After a word copied as it stands: a text column the system creates.
  void TextColumnCollation(Pass& p, const WordAt& w);

  // Whether a value at i is compared with a column, or is a lone literal or variable SQLite would
  // compare by code.
  bool WithColumn(std::size_t i) const;
  bool LoneOperand(std::size_t i) const;

  // Whether the literal at i stands for a value: not an alias, not a column position of ORDER
  // BY or GROUP BY, not a hexadecimal or out-of-range number.
  bool IsValue(std::size_t i) const;
  // Whether t_[i] is an owner or dbo qualifier: a name followed by a point and a further name.
  // The index of its point, else kNoToken.
  std::size_t Qualifier(std::size_t i, std::size_t end) const;
  // The owner-free name of an 'OWNER.NAME' text; `other_owner` when the owner is another.
  std::string LocalName(const std::string& qualified, bool& other_owner) const;

  // Functions SQLite lacks or treats otherwise; `open` and `close` are the call's parentheses.
  bool Function(const Token& name, std::size_t open, std::size_t close, std::string& out);
  bool Rename(const char* to, std::size_t open, std::size_t close, std::string& out);
  bool IsNull(std::size_t open, std::size_t close, std::string& out);
  // CAST(x AS type): dates would become their year on SQLite, and a SQL Server text type
  // without length is the whole value here.
  bool Cast(bool strict, std::size_t open, std::size_t close, std::string& out);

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
  CollationMarks collations_;
  std::vector<bool> scalars_;
  std::vector<TableReference> tables_;
  std::string error_;
};

}  // namespace kest::fusion::sqlite
