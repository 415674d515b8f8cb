/*
 * Runs a compiled trigger program as a small machine: a counter walks the instruction list and
 * jumps overwrite it. Go drives the loop, Step carries out one instruction, and Eval and Test work
 * out the values and conditions it needs. SQL goes out through TriggerStatements with the
 * variables bound, and what FETCH or SET brings back lands in the values those bindings read. A
 * false return means failure: the text waits in message_, a library error number in number_, and
 * Go joins them with the instruction's line.
 */
#include "fusion/sqlite/tsql/trigger_runner.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/text.h"

namespace kest::fusion::sqlite::tsql {

namespace {

// A trigger that runs this long is taken to loop for ever (a WHILE whose FETCH is missing):
// it fails rather than hold the library.
constexpr long long kMaxSteps = 50'000'000;

using Truth = std::optional<bool>;  // nothing: unknown

// OPEN copies the whole result into rows, so changes the loop body makes to the table do not alter
// what FETCH hands out; next is the index of the row to hand out next.
struct Cursor {
  std::string sql;
  bool open = false;
  Rows rows;
  std::size_t next = 0;
};

class Run {
 public:
  // All three arguments are held by reference and must outlive the run. bindings_ refers to
  // values_ itself, so a statement sees each assignment made before it.
  Run(const TriggerText& trigger, TriggerStatements& statements, const Firing& firing)
      : trigger_(trigger),
        statements_(statements),
        firing_(firing),
        values_(trigger.variables.size()),
        bindings_(trigger.variables, values_) {}

  bool Go(RunError& error) {
    const auto& program = trigger_.program;
    long long steps = 0;
    std::size_t pc = 0;
    while (pc < program.size()) {
      // Step gets pc already moved on, so an ordinary instruction falls through to the next and a
      // jump simply overwrites it. A target equal to program.size(), as for a label at the end of
      // the text, ends the run normally.
      const Instruction& in = program[pc++];
      if (++steps > kMaxSteps) {
        error = {in.line, "The trigger ran " + std::to_string(kMaxSteps) +
                              " steps without ending; it is taken to loop for ever"};
        return false;
      }
      if (!Step(in, pc)) {
        error = {in.line, message_, number_};
        return false;
      }
    }
    return true;
  }

 private:
  bool Fail(std::string message) {
    message_ = std::move(message);
    return false;
  }

  // One of the trigger's statements, run by the library.
  bool RunStatement(const std::string& sql, Rows* rows) {
    StatementError error;
    if (statements_.Run(sql, bindings_, rows, error)) return true;
    number_ = error.number;
    return Fail(std::move(error.message));
  }

  bool Step(const Instruction& in, std::size_t& pc) {
    switch (in.op) {
      case Instruction::Op::kSet: {
        // The value is worked out into a local first, so SET @n = @n + 1 reads the old @n and a
        // failed expression leaves the variable as it was.
        Value v;
        return Eval(*in.value, v) && Assign(in.variable, v);
      }
      case Instruction::Op::kDeclareCursor:
        // Only DEALLOCATE frees a name; a closed cursor still holds it, so a DECLARE reached twice
        // in a loop fails without one.
        if (cursors_.count(in.cursor)) {
          return Fail("A cursor with the name '" + in.cursor + "' already exists.");
        }
        cursors_[in.cursor].sql = in.sql;
        return true;
      case Instruction::Op::kOpen: {
        Cursor* c = Find(in.cursor);
        if (c == nullptr) return false;
        if (c->open) return Fail("A cursor with the name '" + in.cursor + "' is already open.");
        c->rows.clear();
        if (!RunStatement(c->sql, &c->rows)) return false;
        c->open = true;
        c->next = 0;
        return true;
      }
      case Instruction::Op::kFetch: {
        Cursor* c = Find(in.cursor);
        if (c == nullptr) return false;
        if (!c->open) return Fail("The cursor is not open.");
        // Running out of rows is no error: the variables keep their last values and the status
        // turns -1. With two rows, the first two fetches give 0 and the third gives -1, which ends
        // a WHILE @@FETCH_STATUS = 0.
        if (c->next >= c->rows.size()) {
          fetch_status_ = -1;
          return true;
        }
        const auto& row = c->rows[c->next++];
        if (row.size() != in.into.size()) {
          return Fail(
              "The number of variables declared in the INTO list must match that of selected "
              "columns.");
        }
        for (std::size_t k = 0; k < row.size(); ++k) {
          if (!Assign(in.into[k], row[k])) return false;
        }
        fetch_status_ = 0;
        return true;
      }
      case Instruction::Op::kClose: {
        Cursor* c = Find(in.cursor);
        if (c == nullptr) return false;
        if (!c->open) return Fail("The cursor is not open.");
        c->open = false;
        c->rows.clear();
        return true;
      }
      case Instruction::Op::kDeallocate:
        if (Find(in.cursor) == nullptr) return false;
        cursors_.erase(in.cursor);
        return true;
      case Instruction::Op::kRun:
        return RunStatement(in.sql, nullptr);
      case Instruction::Op::kJump:
        pc = in.target;
        return true;
      case Instruction::Op::kJumpUnless: {
        Truth t;
        if (!Test(*in.condition, t)) return false;
        // An unknown condition differs from true as well, so a NULL comparison sends an IF to its
        // ELSE and ends a WHILE.
        if (t != true) pc = in.target;
        return true;
      }
    }
    return true;
  }

  Cursor* Find(const std::string& name) {
    const auto it = cursors_.find(name);
    if (it == cursors_.end()) {
      Fail("A cursor with the name '" + name + "' does not exist.");
      return nullptr;
    }
    return &it->second;
  }

  // Converts to the variable's declared type, whatever the value's own type; only the INT side can
  // fail, with ToInt's message in message_.
  bool Assign(int variable, const Value& v) {
    const Variable& var = trigger_.variables[static_cast<std::size_t>(variable)];
    Value& target = values_[static_cast<std::size_t>(variable)];
    if (!var.is_int) {
      target = ToVarchar(v, var.length);
      return true;
    }
    return ToInt(v, target, message_);
  }

  // A sub-select as a value: NULL without a row, an error with more than one.
  bool Scalar(const std::string& sql, Value& out) {
    Rows rows;
    if (!RunStatement(sql, &rows)) return false;
    if (rows.size() > 1) {
      return Fail(kSeveralValuesMessage);
    }
    if (!rows.empty() && rows[0].size() != 1) {
      return Fail(
          "Only one expression can be specified in the select list when the subquery is not "
          "introduced with EXISTS.");
    }
    out = rows.empty() ? Value::Null() : rows[0][0];
    return true;
  }

  bool Eval(const Expr& e, Value& out) {
    switch (e.kind) {
      case Expr::Kind::kLiteral:
        out = e.literal;
        return true;
      case Expr::Kind::kVariable:
        out = values_[static_cast<std::size_t>(e.variable)];
        return true;
      case Expr::Kind::kFetchStatus:
        out = Value::Int(fetch_status_);
        return true;
      case Expr::Kind::kSubquery:
        return Scalar(e.sql, out);
      case Expr::Kind::kNegate: {
        Value v;
        if (!Eval(*e.left, v)) return false;
        return Arithmetic('-', Value::Int(0), v, out, message_);
      }
      case Expr::Kind::kBinary: {
        Value a, b;
        if (!Eval(*e.left, a) || !Eval(*e.right, b)) return false;
        return Arithmetic(e.op, a, b, out, message_);
      }
    }
    return true;
  }

  // The return value tells whether the test could be worked out, not its outcome: out holds that,
  // empty for unknown.
  bool Test(const Condition& c, Truth& out) {
    switch (c.kind) {
      case Condition::Kind::kAnd:
      case Condition::Kind::kOr: {
        // The second part is not looked at when the first decides, so a sub-select there does
        // not run for nothing.
        const bool is_and = c.kind == Condition::Kind::kAnd;
        Truth a, b;
        if (!Test(*c.first, a)) return false;
        // The left part decides when it is false for AND or true for OR. Unknown equals neither,
        // so the second part is still needed: unknown AND false is false.
        if (a == !is_and) {
          out = a;
          return true;
        }
        if (!Test(*c.second, b)) return false;
        if (is_and) {
          // Here a && b asks whether both are known, not whether both are true; the falses are
          // already gone, so known means true. True AND unknown stays unknown.
          out = (a == false || b == false) ? Truth(false) : (a && b ? Truth(true) : Truth());
        } else {
          out = (a == true || b == true) ? Truth(true) : (a && b ? Truth(false) : Truth());
        }
        return true;
      }
      case Condition::Kind::kNot: {
        Truth a;
        if (!Test(*c.first, a)) return false;
        out = a ? Truth(!*a) : Truth();
        return true;
      }
      case Condition::Kind::kIsNull: {
        Value v;
        if (!Eval(*c.left, v)) return false;
        out = v.IsNull() != c.negated;
        return true;
      }
      case Condition::Kind::kLike: {
        Value v, pattern;
        if (!Eval(*c.left, v) || !Eval(*c.right, pattern)) return false;
        out = Like(v, pattern);
        if (out && c.negated) out = !*out;
        return true;
      }
      case Condition::Kind::kCompare: {
        Value a, b;
        if (!Eval(*c.left, a) || !Eval(*c.right, b)) return false;
        std::optional<int> order;
        if (!Compare(a, b, order, message_)) return false;
        if (!order) {
          out.reset();
          return true;
        }
        const int o = *order;
        const std::string& op = c.op;
        if (op == "=")
          out = o == 0;
        else if (op == "<>" || op == "!=")
          out = o != 0;
        else if (op == "<")
          out = o < 0;
        else if (op == "<=" || op == "!>")
          out = o <= 0;
        else if (op == ">")
          out = o > 0;
        else
          out = o >= 0;  // >= and !<
        return true;
      }
      case Condition::Kind::kUpdated:
        // An INSERT sets every column; a DELETE none.
        out = firing_.event == Event::kInsert ||
              (firing_.event == Event::kUpdate &&
               std::find(firing_.set_columns.begin(), firing_.set_columns.end(), c.column) !=
                   firing_.set_columns.end());
        return true;
      case Condition::Kind::kExists: {
        Rows rows;
        if (!RunStatement(c.sql, &rows)) return false;
        out = !rows.empty();
        return true;
      }
    }
    return true;
  }

  const TriggerText& trigger_;
  TriggerStatements& statements_;
  const Firing& firing_;
  std::vector<Value> values_;
  Bindings bindings_;
  std::map<std::string, Cursor> cursors_;
  // One status for all cursors, set by the latest FETCH; -1 until the first.
  std::int64_t fetch_status_ = -1;
  std::string message_;
  std::int32_t number_ = 0;  // the library's, when a statement it ran failed
};

}  // namespace

const Value* Bindings::Find(std::string_view name) const {
  for (std::size_t i = 0; i < variables_.size(); ++i) {
    if (EqualsNoCase(variables_[i].name, name)) return &values_[i];
  }
  return nullptr;
}

bool RunTrigger(const TriggerText& trigger, TriggerStatements& statements, const Firing& firing,
                RunError& error) {
  if (!trigger.error.empty()) {
    error = {0, trigger.error};
    return false;
  }
  return Run(trigger, statements, firing).Go(error);
}

}  // namespace kest::fusion::sqlite::tsql
