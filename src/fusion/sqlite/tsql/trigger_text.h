#pragma once
// A Transact-SQL trigger as the embedded library runs it. The text is parsed into statements
// (a small syntax tree) and compiled into a flat program with jumps, which trigger_runner runs.
// Only the forms the queue triggers are written in are taken: comments; SET NOCOUNT,
// XACT_ABORT and LOCK_TIMEOUT; INT and VARCHAR(n) variables; SET @v = value; a LOCAL
// FORWARD_ONLY STATIC cursor with OPEN, FETCH NEXT ... INTO, CLOSE and DEALLOCATE; WHILE;
// IF/ELSE; BEGIN/END blocks; GOTO and labels; DELETE, INSERT and UPDATE. Any other construct
// refuses the whole text, naming the construct and its line, as the library cannot run it.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fusion/sqlite/tsql/value.h"

namespace kest::fusion::sqlite::tsql {

enum class Event { kInsert = 0, kUpdate = 1, kDelete = 2 };

struct Variable {
  std::string name;  // upper-cased, with its "@"
  bool is_int = true;
  int length = 0;  // VARCHAR(length)
};

// A value: a literal, a variable, @@FETCH_STATUS, a scalar sub-select or arithmetic on them.
struct Expr {
  enum class Kind { kLiteral, kVariable, kFetchStatus, kSubquery, kNegate, kBinary };
  Kind kind = Kind::kLiteral;
  Value literal;
  int variable = -1;
  std::string sql;  // kSubquery: the SELECT
  char op = 0;      // kBinary: + - * / %
  std::unique_ptr<Expr> left, right;
};

// A condition, true, false or unknown.
struct Condition {
  enum class Kind { kAnd, kOr, kNot, kCompare, kIsNull, kLike, kUpdated, kExists };
  Kind kind = Kind::kCompare;
  std::unique_ptr<Condition> first, second;  // kAnd, kOr; kNot uses `first`
  std::unique_ptr<Expr> left, right;         // kCompare, kLike; kIsNull uses `left`
  std::string op;                            // kCompare: = <> != < <= > >= !< !>
  bool negated = false;                      // IS NOT NULL, NOT LIKE
  std::string column;                        // kUpdated: upper-cased
  std::string sql;                           // kExists: the SELECT
};

struct Instruction {
  enum class Op {
    kSet,            // variable = value
    kDeclareCursor,  // cursor, sql
    kOpen,
    kFetch,  // cursor, into
    kClose,
    kDeallocate,
    kRun,         // sql: DELETE, INSERT or UPDATE
    kJump,        // to target
    kJumpUnless,  // to target unless the condition is true
  };
  Op op = Op::kJump;
  int line = 0;  // of the statement in the text, the CREATE TRIGGER line being 1
  int variable = -1;
  std::shared_ptr<const Expr> value;
  std::shared_ptr<const Condition> condition;
  std::string cursor;  // upper-cased
  std::string sql;
  std::vector<int> into;
  std::size_t target = 0;
};

struct TriggerText {
  std::string name;   // without its owner
  std::string table;  // without its owner
  // False for a PL/SQL text (CREATE OR REPLACE TRIGGER ... BEFORE/AFTER ... ON ...), which is
  // recorded and never run.
  bool transact_sql = false;
  bool fires[3] = {false, false, false};  // by Event
  std::vector<Variable> variables;
  std::vector<Instruction> program;
  // The columns UPDATE(column) names, with their lines: the table must have them.
  std::vector<std::pair<std::string, int>> tested_columns;
  // The columns that a statement reading INSERTED or DELETED compares with a variable
  // (`SYSTEM_ID = @SID`, `D.SYSTEM_ID = @SID`), upper-cased, each once: the trigger looks the
  // captured rows up by them, once for every row it walks. Columns of other tables of such a
  // statement may be among them.
  std::vector<std::string> lookup_columns;
  // Not empty: the text cannot be run, for this reason (the construct and its line).
  std::string error;

  bool Fires(Event e) const { return fires[static_cast<int>(e)]; }
};

TriggerText ParseTrigger(std::string_view text);

// A statement of the trigger's body that the library runs: a DELETE, INSERT or UPDATE, a
// cursor's SELECT, or a sub-select of a value or a condition; with its line.
struct BodyStatement {
  std::string sql;
  int line = 0;
};
std::vector<BodyStatement> BodyStatements(const TriggerText& trigger);

}  // namespace kest::fusion::sqlite::tsql
