#pragma once
// Runs a parsed Transact-SQL trigger once for the statement that fired it. The trigger's own
// statements (its DELETE, INSERT and UPDATE, its cursor's SELECT and its sub-selects) go back to
// the library with the variables bound as parameters; the rest (variables, cursors, branches,
// loops, jumps) is worked out here.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fusion/sqlite/tsql/trigger_text.h"
#include "fusion/sqlite/tsql/value.h"

namespace kest::fusion::sqlite::tsql {

// The trigger's variables and their values, found by name.
class Bindings {
 public:
  Bindings(const std::vector<Variable>& variables, const std::vector<Value>& values)
      : variables_(variables), values_(values) {}
  // The value of a variable named like "@SID" (any case); null when there is none.
  const Value* Find(std::string_view name) const;

 private:
  const std::vector<Variable>& variables_;
  const std::vector<Value>& values_;
};

using Rows = std::vector<std::vector<Value>>;

// Why the library refused a statement of the trigger.
struct StatementError {
  std::int32_t number = 0;  // the library's error number; 0 when it gave none
  std::string message;
};

// The library as a running trigger reaches it.
class TriggerStatements {
 public:
  virtual ~TriggerStatements() = default;
  // Runs one statement of the trigger's body; a query's rows go into `rows` (null for a change).
  // False with the library's error.
  virtual bool Run(const std::string& sql, const Bindings& bindings, Rows* rows,
                   StatementError& error) = 0;
};

// The statement that fired the trigger.
struct Firing {
  Event event = Event::kInsert;
  // The columns an UPDATE sets, upper-cased: UPDATE(column) is true for them. They belong to
  // the statement, which outlives the run.
  std::span<const std::string> set_columns;
};

struct RunError {
  int line = 0;
  std::string message;
  // The library's error number when a statement the library ran failed, else 0: tells a library
  // that refuses work (a full disk) from a trigger that fails.
  std::int32_t number = 0;
};

// False with the failing statement's line, the message and the library's error number.
bool RunTrigger(const TriggerText& trigger, TriggerStatements& statements, const Firing& firing,
                RunError& error);

}  // namespace kest::fusion::sqlite::tsql
