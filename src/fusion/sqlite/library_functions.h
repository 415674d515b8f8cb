#pragma once
// What a library's SQLite connection needs to compare, match and compute as a SQL Server
// library does, installed on the connection only: nothing of it is written into the file, which
// a stock sqlite3 reads as it stands.
//
// - NOCASE, the collation of every text column, compares as the server's default collation
//   (collation.h);
// - LIKE knows the server's sets ([a-z], [^0-9]); UPPER and LOWER change every letter; REPLACE
//   finds what it replaces by the collation;
// - kest_datetime(value, strict, date_only): CAST (strict) and TRY_CAST to DATETIME or DATE;
// - kest_number(value, type, strict, scale, precision): CAST and TRY_CAST to a number type
//   ('int', 'bigint', 'smallint', 'tinyint', 'float', 'decimal'), failing where the server fails;
// - kest_arith('OPS;HINTS', a, b, ...): + - * / % & | under the server's rules (texts are
//   joined, a text meets a number as a number, two INTs stay an INT, dividing by zero fails, a
//   number added to a date is days), each operand's hint saying whether it is a date or a
//   BIGINT column's;
// - kest_single(value) (an aggregate) and kest_one(value, rows): a scalar sub-query's value,
//   failing as the server fails when it gives several rows (error 512);
// - kest_text(value, hint): a text function's argument, a date written as the server writes
//   one when it converts it to text implicitly ('Mar  2 2025  9:30AM');
// - kest_fit(value, table, column): the value to be written into the column, converted to its
//   type as the server converts it, failing where the server fails (a text wider than the
//   column, a text that is no number or date).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fusion/sqlite/tsql/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kest::fusion::sqlite {

// The date a literal stands for when it meets a date: a text in one of the server's date forms
// or a number of days since 1900-01-01; nothing when it is none.
std::optional<std::string> DateOfLiteral(std::string_view text, bool is_number);

// What a column keeps, by the type it is declared with: a text of at most `width` characters
// (0: any), a number of a kind of kest_number's (a DECIMAL's precision and scale), a date, or
// whatever it is given.
struct ColumnType {
  enum class Kind { kOther, kText, kNumber, kDate };
  Kind kind = Kind::kOther;
  int width = 0;
  bool large = false;       // TEXT or NTEXT: the server converts no number or date into one
  std::string_view number;  // "int", "bigint", "smallint", "tinyint", "float", "decimal"
  int precision = 18;
  int scale = 0;
};
// The column types kest_fit has looked up, kept while one statement of the library runs, with
// the triggers it fires (whose statements run once for every row): the schema stands still
// within it. `statement` is the library's count of the statements it has run.
struct ColumnTypes {
  std::uint64_t statement = 0;
  std::uint64_t read_in = 0;  // the statement the types were looked up in
  std::map<std::pair<std::string, std::string>, ColumnType, std::less<>> types;
};

// An operand's hint as a function reads it (a date, a column's type, a number as written): see
// library_functions.cpp.
struct ValueHint;

// The hints the functions of one prepared statement have read, kept with the statement for its
// later runs (SQLite keeps what a function read for one run only). A hint that names a column
// stands for the column's declared type, which holds for as long as SQLite runs the statement as
// it prepared it: once it prepares it afresh (the schema changed), the hints are read again.
struct StatementHints {
  StatementHints();
  ~StatementHints();
  StatementHints(StatementHints&&) noexcept;
  StatementHints& operator=(StatementHints&&) noexcept;

  int prepared = -1;  // the statement's count of SQLITE_STMTSTATUS_REPREPARE when they were read
  std::vector<std::pair<std::string, std::unique_ptr<ValueHint>>> read;
};

// The statement the library is stepping, with the hints it keeps; none between statements. The
// functions find their hints there.
struct RunningStatement {
  sqlite3_stmt* stmt = nullptr;
  StatementHints* hints = nullptr;
};

// False with SQLite's message when the connection refuses one of them. `types` and `running`
// outlive the connection.
bool InstallLibraryFunctions(sqlite3* db, ColumnTypes& types, RunningStatement& running,
                             std::string& error);

ColumnType ColumnTypeOf(std::string_view declared);
// Whether a declared type is a date's (DATETIME, DATE, SMALLDATETIME, TIME, ...), the one test of
// ColumnTypeOf that every column of a result is put to.
bool DeclaresDate(std::string_view declared);
// The type of a column of a table of the file; kOther for none.
ColumnType ColumnTypeOf(sqlite3* db, const char* table, const char* column);
// Whether the column a hint names ("TABLES.COLUMN", as OperandHint makes one: the first of the
// tables that has the column) is a text column, not TEXT or NTEXT, compared by the library's
// collation (NOCASE). False for a column no table has.
bool HoldsCollatedText(sqlite3* db, const std::string& hint);
// The name of the column at a place of a table (1 the first); "" for none.
std::string ColumnAt(sqlite3* db, const char* table, int position);
// The value written into a column of the type, converted as the server converts it (547.5 into
// an INT is 547, 'ten' fails); false with the server's message. `table` and `column` name the
// column in it.
bool FitToColumn(const ColumnType& type, const tsql::Value& value, tsql::Value& out,
                 std::string& error, const std::string& table, const std::string& column);
// Whether a text is wider than `width` characters, trailing blanks left out: the server drops
// those without a word.
bool WiderThan(std::string_view text, int width);
// SQL Server's message for a text too wide for its column.
std::string TruncationMessage(const std::string& table, const std::string& column);

// SQL Server's message for a text that is no date.
inline constexpr const char* kNoDateMessage =
    "Conversion failed when converting date and/or time from character string.";

}  // namespace kest::fusion::sqlite
