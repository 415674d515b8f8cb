#pragma once
// Turns one statement in the SQL Server form that the system sends into what the embedded
// library runs on SQLite. Only what SQLite lacks is rewritten; quoted literals are never
// touched. Statements that a SQL Server library handles itself (trigger DDL, grants, the
// firing order) come back as a kind of their own for the library to carry out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/statement_parts.h"
#include "fusion/sqlite/dialect/token_rewriter.h"

namespace kest::fusion::sqlite {

// What an INSERT, UPDATE or DELETE does to its table.
enum class Change { kNone, kInsert, kUpdate, kDelete };

enum class StatementKind {
  kSql,            // `sql` runs on SQLite
  kIfExists,       // `sql` is the condition query; `then_text` runs when it gives 1, else
                   // `else_text`
  kCreateTrigger,  // recorded in the catalogue: `name`, `table`, the text
  kDropTrigger,    // `name`
  kTriggerOrder,   // `name`, `order`
  kAccepted,       // nothing to do on this platform (GRANT, SET NOCOUNT ...) but, when
                   // `table` is named, to check that it exists
};

struct RewrittenStatement {
  StatementKind kind = StatementKind::kSql;
  std::string sql;
  std::string then_text;
  std::string else_text;
  std::string name;
  // A trigger's or a grant's table; for DROP TABLE the dropped table; for a change the changed
  // table.
  std::string table;
  std::string order;
  bool replace = false;  // CREATE OR REPLACE TRIGGER
  bool writes = false;   // INSERT, UPDATE or DELETE: its changed rows are counted
  Change change = Change::kNone;
  // The columns an UPDATE sets, upper-cased, in their order. Names are no literals, so they are
  // the same for every statement of a shape.
  std::vector<std::string> set_columns;
  bool drops_table = false;  // DROP TABLE: the table's triggers go with it
  // The literals of a query or a change, taken out of `sql` as "?" parameters in order (each as
  // written: 'x', 12, 1.5), so that the statement is prepared once for all its values; in a
  // trigger's statement also its variables (@NAME).
  std::vector<Token> parameters;
  // What each parameter meets, in the same order (a variable meets nothing), and the tables the
  // statement names, in which a column without qualifier is looked for. Names are no literals,
  // so both are the same for every statement of a shape.
  std::vector<LiteralTarget> targets;
  std::vector<std::string> tables;
  std::string error;  // not empty: the statement cannot be run, for this reason
  // The columns (hints, as OperandHint gives them) that `sql` compares with '' without the
  // LTRIM and RTRIM the statement trims them with (blank_trims.h), which holds where each is a
  // text column of the library's collation; the statement as written (with the same parameters)
  // for the library to run where one is not. Names are no literals: the same for every
  // statement of a shape.
  std::vector<std::string> blank_columns;
  std::shared_ptr<const RewrittenStatement> untrimmed;
  // Whether the blank columns are such text columns, as last found under a schema generation
  // of the library's (0: never): worked out once while the schema stands.
  mutable std::uint64_t blank_checked = 0;
  mutable bool blank_comparable = false;
};

RewrittenStatement RewriteStatement(const std::string& sql, const RewriteContext& context);

}  // namespace kest::fusion::sqlite
