#pragma once
// What the tokens of a statement say about its parts, for the rewriting: the operands of its
// arithmetic, the tables it names, the members of a UNION that carry TOP and the column each
// literal meets. Each reads the tokens as written and, where a part cannot be read, says
// nothing about it.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

// The types a CAST converts to that the rewriting converts itself: a date type (DATE,
// DATETIME, SMALLDATETIME, DATETIME2), and a number type, by the kind of number kest_number
// converts to ("int", "bigint", "smallint", "tinyint", "float", "decimal"; "" for none).
bool IsDateTypeName(std::string_view type);
std::string NumberKind(std::string_view type);
// The AS of a CAST(value AS type) whose parentheses are at `open` and `close`: the last on
// their own level, else kNoToken.
std::size_t CastAs(const Tokens& t, std::size_t open, std::size_t close);

// The index of the statement's verb: its first word, or after a WITH clause's common tables
// its INSERT, UPDATE, DELETE or SELECT (the size of `t` when there is none).
std::size_t StatementVerb(const Tokens& t);

// The statement with its arithmetic (+ - * / % & |) turned into calls of kest_arith, whose
// rules SQLite's operators do not follow: a run of operators of one level is one call over all
// its operands, with what is known of their types. `out` stays empty when the statement has
// none. False when the operands of an operator cannot be told apart.
bool WithServerArithmetic(const Tokens& t, Tokens& out);

// A table the statement reads or changes, with its alias; a derived table or a function in a
// FROM list has an alias and no name.
struct TableReference {
  std::string name;
  std::string alias;
};

// What a function of the library is to know of the type of the value at [first, last] where
// SQLite's value does not tell it: "d" a date (GETDATE(), a CAST to a date type), "TABLES.COLUMN"
// a column (of the first of the tables, comma-separated, that has it, looked up when the
// function runs), a number literal's (NumberHint), "" nothing. `tables` are the statement's.
std::string OperandHint(const Tokens& t, std::size_t first, std::size_t last,
                        const std::vector<TableReference>& tables);
// The hint of a number literal: "l" a whole number, "nP,S" one written with a point
// (DECIMAL(P, S)), "nP,0=DIGITS" a whole one beyond BIGINT, "" one with an exponent (a FLOAT).
std::string NumberHint(std::string_view written);
std::vector<TableReference> StatementTables(const Tokens& t);
// The tables of the FROM clause at `from`, on its own level.
std::vector<TableReference> FromClause(const Tokens& t, std::size_t from);

// The members of a UNION, EXCEPT or INTERSECT that carry TOP: the index of each one's SELECT
// and the index of the token before which it ends.
std::map<std::size_t, std::size_t> CompoundMembersWithTop(const Tokens& t);

// What a literal meets: a column (compared with it, set to it, inserted into it) or a date.
// The column's type is known only to the library, which reads the literal as a date when the
// column is one.
struct LiteralTarget {
  std::string table;    // the column's table; empty: any of the statement's tables
  std::string column;   // empty: the column at `position` of `table`, or none
  int position = 0;     // 1 for the first column
  bool date = false;    // it meets a date, whatever it is compared with
  bool day = false;     // the date it meets is a DATE (a CAST to DATE): it names a day
  bool assigned = false;  // it is written into the column (SET, INSERT), not compared with it

  bool Any() const { return date || !column.empty() || position > 0; }
};
// By the index of the literal's token.
std::map<std::size_t, LiteralTarget> LiteralTargets(const Tokens& t,
                                                    const std::vector<TableReference>& tables);

// Where the statement's comparisons (=, <>, <, ..., IN, BETWEEN) need the library's collation
// said, by token index. SQLite compares by a column's collation where a column is an operand,
// and by code otherwise (a function's value, a CASE, a literal), where the server compares
// every text by its collation. An operand compared with a column takes that column's collation
// and is left as it is, so that the column's index serves the comparison.
struct CollationMarks {
  std::vector<bool> with_column;  // the token lies in an operand compared with a column
  // The token is a literal or variable that is the left operand of a comparison of no column.
  std::vector<bool> lone_operand;
};
CollationMarks Collations(const Tokens& t);

// The "(" of each sub-query that stands for a value (a scalar sub-query: compared, set, written,
// computed with), by token index; not those of IN, EXISTS, a FROM list or a common table.
std::vector<bool> ScalarSubqueries(const Tokens& t);

// The statement with each column compared by LIKE turned into a call of kest_dated, which tells
// the library's LIKE that a date column's value is a date, matched as the server writes it
// ('Mar  2 2025  9:30AM'); `out` stays empty when the statement has none.
void WithDatesAsText(const Tokens& t, Tokens& out);

// Calls wrapped around runs of tokens: before the token at an index, the names in `opens` each
// with its "(" (outermost first); after the token at an index, each text of `closes` with its ")"
// (innermost first). `out` is the statement so wrapped, empty when `opens` is.
using CallOpens = std::map<std::size_t, std::vector<std::string>>;
using CallCloses = std::map<std::size_t, std::vector<std::string>>;
void WrapInCalls(const Tokens& t, const CallOpens& opens, const CallCloses& closes, Tokens& out);

// The statement with each value an UPDATE sets or an INSERT writes that is no literal (those
// the library converts as it binds them) turned into a call of kest_fit, which converts it to
// its column's type (a column's value through kest_dated, so that a date written into a text
// column is written as the server writes it); `out` stays empty when the statement writes none. `table` is the table the
// statement changes; a column an INSERT leaves unnamed is named by its place ("#1").
void WithFittedValues(const Tokens& t, const std::string& table, Tokens& out);

}  // namespace kest::fusion::sqlite
