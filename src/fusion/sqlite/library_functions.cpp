#include "fusion/sqlite/library_functions.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/dialect/collation.h"
#include "fusion/sqlite/dialect/server_like.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/tsql/decimal.h"
#include "fusion/sqlite/tsql/value.h"

namespace kest::fusion::sqlite {

namespace {

// Subtypes that carry what the server knows of a value's type from one of the library's
// functions to another: a BIGINT, a date (DATETIME) and a date without its time (DATE).
constexpr unsigned kBigintSubtype = 'b';
constexpr unsigned kDateSubtype = 'd';
constexpr unsigned kDayOnlySubtype = 'D';
// A DECIMAL carries its scale: kDecimalSubtype + scale (SQLite keeps a subtype's low 8 bits).
constexpr unsigned kDecimalSubtype = 0x80;
constexpr int kMaxScale = 38;

// The scale a value's subtype gives it as a DECIMAL, else -1.
int DecimalScale(sqlite3_value* v) {
  const unsigned subtype = sqlite3_value_subtype(v);
  if (subtype < kDecimalSubtype || subtype > kDecimalSubtype + kMaxScale) return -1;
  return static_cast<int>(subtype - kDecimalSubtype);
}

void ResultDecimalSubtype(sqlite3_context* ctx, const tsql::Value& v) {
  if (v.IsDecimal() && v.scale <= kMaxScale) {
    sqlite3_result_subtype(ctx, kDecimalSubtype + static_cast<unsigned>(v.scale));
  }
}

std::string_view TextOf(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return {text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

tsql::Value ValueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return tsql::Value::Null();
    case SQLITE_INTEGER:
      return tsql::Value::Int(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return tsql::Value::Real(sqlite3_value_double(v));
    default:
      return tsql::Value::Text(std::string(TextOf(v)));
  }
}

void ResultText(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Result(sqlite3_context* ctx, const tsql::Value& v) {
  switch (v.kind) {
    case tsql::Value::Kind::kNull:
      sqlite3_result_null(ctx);
      break;
    case tsql::Value::Kind::kInt:
      sqlite3_result_int64(ctx, v.integer);
      break;
    case tsql::Value::Kind::kReal:
      sqlite3_result_double(ctx, v.real);
      break;
    case tsql::Value::Kind::kText:
      ResultText(ctx, v.text);
      break;
  }
}

void Fail(sqlite3_context* ctx, const std::string& message) {
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

int NoCase(void*, int a_size, const void* a, int b_size, const void* b) {
  return CollateCompare({static_cast<const char*>(a), static_cast<std::size_t>(a_size)},
                        {static_cast<const char*>(b), static_cast<std::size_t>(b_size)});
}

std::string DateInWords(const std::string& date);

// like(pattern, text[, escape]): "text LIKE pattern [ESCAPE escape]". A date (its subtype says
// so) is matched as the server writes it: 'Mar  2 2025  9:30AM', a DATE as 2025-03-02.
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  for (int k = 0; k < argc; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  char32_t escape = 0;
  if (argc == 3) {
    const std::string_view text = TextOf(argv[2]);
    const auto only = OnlyCharacter(text);
    if (!only) {
      return Fail(ctx, "The invalid escape character \"" + std::string(text) +
                           "\" was specified in a LIKE predicate.");
    }
    escape = *only;
  }
  const std::string pattern(TextOf(argv[0]));
  const unsigned subtype = sqlite3_value_subtype(argv[1]);
  if (sqlite3_value_type(argv[1]) == SQLITE_TEXT &&
      (subtype == kDateSubtype || subtype == kDayOnlySubtype)) {
    if (const auto date = NormaliseDateTime(TextOf(argv[1]))) {
      const std::string text = subtype == kDayOnlySubtype ? date->substr(0, 10) : DateInWords(*date);
      return sqlite3_result_int(ctx, ServerLike(text, pattern, escape) ? 1 : 0);
    }
  }
  sqlite3_result_int(ctx, ServerLike(TextOf(argv[1]), pattern, escape) ? 1 : 0);
}

// replace(text, pattern, with), as the server's REPLACE finds the pattern by its collation.
void ReplaceFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int k = 0; k < 3; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  ResultText(ctx, ReplaceText(TextOf(argv[0]), TextOf(argv[1]), TextOf(argv[2])));
}

template <std::string (*Map)(std::string_view)>
void CaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  ResultText(ctx, Map(TextOf(argv[0])));
}

std::optional<std::string> DateOfNumber(double days) {
  const auto whole = static_cast<long long>(days);
  if (!(days >= -53690 && days < 2958464)) return std::nullopt;
  return DateFromDayNumber(whole);
}

// kest_datetime(value, strict[, date_only])
void DateTimeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const bool strict = argc > 1 && sqlite3_value_int(argv[1]) != 0;
  const bool date_only = argc > 2 && sqlite3_value_int(argv[2]) != 0;
  std::optional<std::string> date;
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      date = DateOfNumber(sqlite3_value_double(argv[0]));
      break;
    default: {
      // A text cast to DATE names its day, its time dropped unrounded. A DATETIME's value is
      // kept rounded already: '... 23:59:59.999' as a DATETIME is the next day's.
      if (date_only) {
        date = DayOfText(TextOf(argv[0]));
        break;
      }
      bool fraction = false;
      date = NormaliseDateTime(TextOf(argv[0]), fraction);
      if (fraction) return Fail(ctx, kFractionRefused);
    }
  }
  if (!date) return strict ? Fail(ctx, kNoDateMessage) : sqlite3_result_null(ctx);
  if (date_only) *date = date->substr(0, 10) + " 00:00:00";
  ResultText(ctx, *date);
  sqlite3_result_subtype(ctx, date_only ? kDayOnlySubtype : kDateSubtype);
}

// The number types a CAST converts to and a column is declared with, with the range of the whole
// ones.
struct NumberType {
  std::string_view name;
  bool whole;
  std::int64_t least;
  std::int64_t most;
};
constexpr NumberType kNumberTypes[] = {
    {"int", true, std::numeric_limits<std::int32_t>::min(),
     std::numeric_limits<std::int32_t>::max()},
    {"bigint", true, std::numeric_limits<std::int64_t>::min(),
     std::numeric_limits<std::int64_t>::max()},
    {"smallint", true, -32768, 32767},
    {"tinyint", true, 0, 255},
    {"float", false, 0, 0},
    {"decimal", false, 0, 0},
};

const NumberType* FindNumberType(std::string_view name) {
  for (const auto& t : kNumberTypes) {
    if (EqualsNoCase(name, t.name)) return &t;
  }
  return nullptr;
}

// Whether a whole number is one of the type's as it stands (a FLOAT or DECIMAL takes any).
bool FitsWhole(const NumberType& type, std::int64_t value) {
  return !type.whole || (value >= type.least && value <= type.most);
}

// A number rounded to `scale` decimals, half away from zero, as the server rounds the decimal it
// reads: 1.005 is 1.01 (where the nearest double, 1.00499..., would give 1.00). `written` is the
// number's text where it was written as one.
double RoundDecimal(double real, int scale, std::string_view written = {}) {
  char buffer[64];
  std::string_view text = TrimView(written);
  if (text.empty() || text.find_first_of("eE") != std::string_view::npos) {
    std::snprintf(buffer, sizeof buffer, "%.15g", real);
    text = buffer;
  }
  const auto point = text.find('.');
  if (text.find_first_of("eE") != std::string_view::npos || point == std::string_view::npos ||
      scale < 0 || text.size() - point - 1 <= static_cast<std::size_t>(scale)) {
    const double factor = std::pow(10.0, scale);
    return std::round(real * factor) / factor;
  }
  // The digits kept, and one more to round by.
  std::string kept(text.substr(0, point + 1 + static_cast<std::size_t>(scale)));
  const bool up = text[point + 1 + static_cast<std::size_t>(scale)] >= '5';
  double value = std::strtod(kept.c_str(), nullptr);
  if (up) value += std::copysign(std::pow(10.0, -scale), real);
  char rounded[64];
  std::snprintf(rounded, sizeof rounded, "%.*f", scale, value);
  return std::strtod(rounded, nullptr);
}

// A value converted to a number type as the server converts it (CAST, or writing into a column
// of that type); false with the server's message. `precision` and `scale` are a DECIMAL's.
bool ToNumber(const tsql::Value& v, const NumberType& type, int precision, int scale,
              tsql::Value& out, std::string& error) {
  using Kind = tsql::Value::Kind;
  const std::string type_name(type.name == "decimal" ? "numeric" : type.name);
  const std::string overflow =
      "Arithmetic overflow error converting expression to data type " + type_name + ".";
  if (v.IsNull()) {
    out = tsql::Value::Null();
    return true;
  }
  if (v.date) {
    error = "Implicit conversion from data type datetime to " + type_name +
            " is not allowed. Use the CONVERT function to run this query.";
    return false;
  }
  if (type.whole) {
    std::int64_t whole = 0;
    if (v.kind == Kind::kInt) {
      whole = v.integer;
    } else if (v.kind == Kind::kReal) {
      // The server cuts the fraction off.
      const double real = std::trunc(v.real);
      if (!(real >= static_cast<double>(type.least) && real <= static_cast<double>(type.most))) {
        error = overflow;
        return false;
      }
      whole = static_cast<std::int64_t>(real);
    } else {
      if (!tsql::WholeOfText(v.text, whole)) {
        error = "Conversion failed when converting the varchar value '" + v.text +
                "' to data type " + type_name + ".";
        return false;
      }
      if (whole < type.least || whole > type.most) {
        error = "The conversion of the varchar value '" + v.text + "' overflowed an " + type_name +
                " column.";
        return false;
      }
    }
    if (whole < type.least || whole > type.most) {
      error = overflow;
      return false;
    }
    out = tsql::Value::Int(whole);
    out.bigint = type.name == "bigint";
    return true;
  }
  double real = 0;
  if (v.kind == Kind::kInt) {
    real = static_cast<double>(v.integer);
  } else if (v.kind == Kind::kReal) {
    real = v.real;
  } else if (!tsql::RealOfText(v.text, real)) {
    error = "Error converting data type varchar to " + type_name + ".";
    return false;
  }
  if (type.name == "decimal") {
    real = RoundDecimal(real, scale, v.kind == Kind::kText ? std::string_view(v.text) : "");
    if (std::fabs(real) >= std::pow(10.0, precision - scale)) {
      error = std::string("Arithmetic overflow error converting ") +
              (v.kind == Kind::kText ? "varchar" : "numeric") + " to data type numeric.";
      return false;
    }
    // A scale of 0 gives a whole number.
    if (scale == 0 && std::fabs(real) < 9.2e18) {
      out = tsql::Value::Int(static_cast<std::int64_t>(real));
      return true;
    }
  }
  out = tsql::Value::Real(real);
  return true;
}

// kest_number(value, type, strict, scale, precision)
void NumberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const NumberType* type = FindNumberType(TextOf(argv[1]));
  const bool strict = sqlite3_value_int(argv[2]) != 0;
  const int scale = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
  const int precision = argc > 4 ? sqlite3_value_int(argv[4]) : 38;
  if (type == nullptr) return sqlite3_result_null(ctx);
  tsql::Value out;
  std::string error;
  if (!ToNumber(ValueOf(argv[0]), *type, precision, scale, out, error)) {
    return strict ? Fail(ctx, error) : sqlite3_result_null(ctx);
  }
  Result(ctx, out);
  if (out.bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
  if (type->name == "decimal" && !out.IsNull()) {
    out.scale = scale;
    ResultDecimalSubtype(ctx, out);
  }
}

// kest_fit(value, table, column): the value as the column keeps it. The column's type is looked
// up once for all the rows of a run of the statement.
void FitFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  struct Column {
    ColumnType type;
    const NumberType* number = nullptr;
    std::string placed;  // the name of a column named by its place
  };
  auto* column = static_cast<Column*>(sqlite3_get_auxdata(ctx, 2));
  if (column == nullptr) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    auto& kept = *static_cast<ColumnTypes*>(sqlite3_user_data(ctx));
    if (kept.read_in != kept.statement) {
      kept.types.clear();
      kept.read_in = kept.statement;
    }
    const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const auto* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    auto read = std::make_unique<Column>();
    // "#3": the third column.
    if (name != nullptr && name[0] == '#') {
      read->placed = ColumnAt(db, table, ValInt(name + 1));
      name = read->placed.c_str();
    }
    auto key = std::pair<std::string, std::string>(table ? table : "", name ? name : "");
    auto found = kept.types.find(key);
    if (found == kept.types.end()) {
      found = kept.types.emplace(std::move(key), ColumnTypeOf(db, table, name)).first;
    }
    read->type = found->second;
    if (read->type.kind == ColumnType::Kind::kNumber) {
      read->number = FindNumberType(read->type.number);
    }
    column = read.get();
    sqlite3_set_auxdata(ctx, 2, read.release(), [](void* p) { delete static_cast<Column*>(p); });
  }
  // A value the column keeps as it is goes through untouched, as the values of a trigger's rows
  // mostly do; it is passed on before it is read as a text, which would copy it.
  const int kind = sqlite3_value_type(argv[0]);
  const ColumnType& type = column->type;
  const unsigned subtype = sqlite3_value_subtype(argv[0]);
  const bool dated = kind == SQLITE_TEXT && (subtype == kDateSubtype || subtype == kDayOnlySubtype);
  if (type.large && kind != SQLITE_NULL && (kind != SQLITE_TEXT || dated)) {
    // The server writes no number or date into a TEXT column.
    tsql::Value v = ValueOf(argv[0]);
    if (DecimalScale(argv[0]) >= 0) v.scale = DecimalScale(argv[0]);
    v.date = dated;
    tsql::Value ignored;
    std::string error;
    FitToColumn(type, v, ignored, error, "", "");
    return Fail(ctx, error);
  }
  if (dated) {
    // A date as the library keeps one: into a date column as it is, into a text column as
    // the server writes a date.
    if (type.kind == ColumnType::Kind::kDate) return sqlite3_result_value(ctx, argv[0]);
    if (type.kind == ColumnType::Kind::kText) {
      if (const auto date = NormaliseDateTime(TextOf(argv[0]))) {
        const std::string text =
            subtype == kDayOnlySubtype ? date->substr(0, 10) : DateInWords(*date);
        if (type.width > 0 && WiderThan(text, type.width)) {
          return Fail(ctx, TruncationMessage(std::string(TextOf(argv[1])),
                                             column->placed.empty() ? std::string(TextOf(argv[2]))
                                                                    : column->placed));
        }
        return ResultText(ctx, text);
      }
    }
  }
  if (type.kind == ColumnType::Kind::kText && DecimalScale(argv[0]) >= 0 &&
      (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT)) {
    // A DECIMAL goes into a text column with its scale (1.40).
    tsql::Value number = ValueOf(argv[0]);
    number.scale = DecimalScale(argv[0]);
    const std::string text = tsql::DecimalText(number);
    if (type.width > 0 && WiderThan(text, type.width)) {
      return Fail(ctx, TruncationMessage(std::string(TextOf(argv[1])),
                                         column->placed.empty() ? std::string(TextOf(argv[2]))
                                                                : column->placed));
    }
    return ResultText(ctx, text);
  }
  if (kind == SQLITE_NULL || type.kind == ColumnType::Kind::kOther ||
      type.kind == ColumnType::Kind::kText) {
    sqlite3_result_value(ctx, argv[0]);
    if (type.kind == ColumnType::Kind::kText && type.width > 0 && kind == SQLITE_TEXT &&
        WiderThan(TextOf(argv[0]), type.width)) {
      Fail(ctx, TruncationMessage(std::string(TextOf(argv[1])), column->placed.empty()
                                                                    ? std::string(TextOf(argv[2]))
                                                                    : column->placed));
    }
    return;
  }
  if (column->number != nullptr && kind == SQLITE_INTEGER &&
      FitsWhole(*column->number, sqlite3_value_int64(argv[0]))) {
    return sqlite3_result_value(ctx, argv[0]);
  }
  tsql::Value out;
  std::string error;
  if (!FitToColumn(type, ValueOf(argv[0]), out, error, std::string(TextOf(argv[1])),
                   column->placed.empty() ? std::string(TextOf(argv[2])) : column->placed)) {
    return Fail(ctx, error);
  }
  Result(ctx, out);
}

// kest_single(value): the aggregate of a scalar sub-query's rows: its one value, NULL for none,
// and the server's error 512 for several.
struct SingleValue {
  sqlite3_value* value = nullptr;
  bool several = false;
};

void SingleStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* single = static_cast<SingleValue*>(sqlite3_aggregate_context(ctx, sizeof(SingleValue)));
  if (single == nullptr) return sqlite3_result_error_nomem(ctx);
  if (single->value != nullptr) {
    single->several = true;
    return;
  }
  single->value = sqlite3_value_dup(argv[0]);
}

void SingleFinal(sqlite3_context* ctx) {
  auto* single = static_cast<SingleValue*>(sqlite3_aggregate_context(ctx, 0));
  if (single == nullptr || single->value == nullptr) return sqlite3_result_null(ctx);
  if (single->several) {
    Fail(ctx, tsql::kSeveralValuesMessage);
  } else {
    sqlite3_result_value(ctx, single->value);
  }
  sqlite3_value_free(single->value);
}

// kest_one(value, rows): the value of a sub-query of `rows` rows; error 512 for several.
void OneFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_int64(argv[1]) > 1) return Fail(ctx, tsql::kSeveralValuesMessage);
  sqlite3_result_value(ctx, argv[0]);
}

// An operand's hint: "d" a date, "TABLES.COLUMN" a column of the first of the tables that has
// it, "nP,S" a number written with a point (DECIMAL(P, S); "nP,S=DIGITS" one whose digits a
// double does not hold), "l" a whole number as written, "" nothing known. `decimal` gets the
// precision and scale of a DECIMAL (scale -1 for none) and `literal` says whether it was written.
}  // namespace

struct ValueHint {
  bool date = false;
  bool bigint = false;
  bool real = false;  // a FLOAT column's
  bool literal = false;
  const char* large = nullptr;  // a TEXT column's "text", an NTEXT column's "ntext"
  int precision = 0;
  int scale = -1;
  std::string digits;
};

StatementHints::StatementHints() = default;
StatementHints::~StatementHints() = default;
StatementHints::StatementHints(StatementHints&&) noexcept = default;
StatementHints& StatementHints::operator=(StatementHints&&) noexcept = default;

namespace {

using Hint = ValueHint;

Hint ReadHint(sqlite3* db, const std::string& hint) {
  Hint h;
  h.date = hint == "d";
  h.literal = hint == "l";
  if (!hint.empty() && hint[0] == 'n') {
    h.literal = true;
    const auto comma = hint.find(',');
    const auto equals = hint.find('=');
    h.precision = ValInt(hint.substr(1, comma - 1));
    h.scale = comma == std::string::npos ? 0 : ValInt(hint.substr(comma + 1, equals - comma - 1));
    if (equals != std::string::npos) h.digits = hint.substr(equals + 1);
    return h;
  }
  const auto dot = hint.rfind('.');
  if (h.date || dot == std::string::npos) return h;
  const std::string column = hint.substr(dot + 1);
  for (const auto& table : Split(hint.substr(0, dot), ',')) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), &declared, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK) {
      continue;
    }
    const ColumnType type = ColumnTypeOf(declared ? declared : "");
    h.date = type.kind == ColumnType::Kind::kDate;
    h.bigint = type.number == "bigint";
    h.real = type.number == "float";
    if (type.large) {
      h.large = UCase(declared != nullptr ? declared : "").rfind("NTEXT", 0) == 0 ? "ntext" : "text";
    }
    if (type.number == "decimal") {
      h.precision = type.precision;
      h.scale = type.scale;
    }
    return h;
  }
  return h;
}

}  // namespace

bool HoldsCollatedText(sqlite3* db, const std::string& hint) {
  const auto dot = hint.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string column = hint.substr(dot + 1);
  for (const auto& table : Split(hint.substr(0, dot), ',')) {
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), &declared,
                                      &collation, nullptr, nullptr, nullptr) != SQLITE_OK) {
      continue;
    }
    const ColumnType type = ColumnTypeOf(declared != nullptr ? declared : "");
    return type.kind == ColumnType::Kind::kText && !type.large && collation != nullptr &&
           EqualsNoCase(collation, "NOCASE");
  }
  return false;
}

namespace {

// The hint of a function's argument `index`, read once for a run of the statement (SQLite keeps
// it with the run) and, when the library runs the statement, once for all its runs while SQLite
// runs it as it was prepared (StatementHints). Where SQLite keeps nothing for the call (it may
// drop what it is given at once), `read` holds the hint for this call.
const Hint& HintOf(sqlite3_context* ctx, int index, sqlite3_value* argument, Hint& read) {
  if (const auto* hint = static_cast<const Hint*>(sqlite3_get_auxdata(ctx, index))) return *hint;
  const std::string_view text = TextOf(argument);
  sqlite3* db = sqlite3_context_db_handle(ctx);
  const auto* running = static_cast<const RunningStatement*>(sqlite3_user_data(ctx));
  if (running != nullptr && running->hints != nullptr) {
    StatementHints& kept = *running->hints;
    const int prepared = sqlite3_stmt_status(running->stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (kept.prepared != prepared) {
      kept.read.clear();
      kept.prepared = prepared;
    }
    auto found = std::find_if(kept.read.begin(), kept.read.end(),
                              [&](const auto& entry) { return entry.first == text; });
    if (found == kept.read.end()) {
      kept.read.emplace_back(std::string(text),
                             std::make_unique<Hint>(ReadHint(db, std::string(text))));
      found = kept.read.end() - 1;
    }
    read = *found->second;
  } else {
    read = ReadHint(db, std::string(text));
  }
  sqlite3_set_auxdata(ctx, index, new Hint(read), [](void* p) { delete static_cast<Hint*>(p); });
  return read;
}

// A number as the operand its hint and subtype say it is: a DECIMAL of its scale, a whole
// number written with its own count of digits.
void TypeNumber(const Hint& hint, sqlite3_value* v, tsql::Value& number) {
  if (!number.IsNumber()) return;
  const int subtype_scale = DecimalScale(v);
  if (subtype_scale >= 0 && hint.scale < 0) {
    number.scale = subtype_scale;
    return;
  }
  if (hint.scale >= 0) {
    number.scale = hint.scale;
    number.precision = hint.precision;
    if (!hint.digits.empty()) {
      const bool negative = number.kind == tsql::Value::Kind::kInt ? number.integer < 0
                                                                   : number.real < 0;
      number.digits = (negative ? "-" : "") + hint.digits;
    }
  } else if (hint.literal && number.kind == tsql::Value::Kind::kInt) {
    const std::string text = std::to_string(number.integer < 0 ? -number.integer : number.integer);
    number.precision = static_cast<int>(text.size());
  }
}

// The characters of a UTF-8 text from `start` (1 the first), at most `count` of them.
std::string Characters(std::string_view text, std::int64_t start, std::int64_t count) {
  std::string out;
  std::int64_t at = 0;
  for (std::size_t i = 0; i < text.size() && count > 0;) {
    std::size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (++at >= start) {
      out.append(text.substr(i, next - i));
      --count;
    }
    i = next;
  }
  return out;
}

// substring(text, start, length) as the server's SUBSTRING: the characters from `start` to
// start + length - 1, those before the first left out (SUBSTRING('abcdef', -1, 3) is 'a').
void SubstringFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  for (int k = 0; k < 3; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  }
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
    return Fail(ctx, std::string("Argument data type ") +
                         (kind == SQLITE_INTEGER ? "int" : "numeric") +
                         " is invalid for argument 1 of substring function.");
  }
  tsql::Value start, length;
  std::string error;
  const NumberType* whole = FindNumberType("bigint");
  if (!ToNumber(ValueOf(argv[1]), *whole, 0, 0, start, error) ||
      !ToNumber(ValueOf(argv[2]), *whole, 0, 0, length, error)) {
    return Fail(ctx, error);
  }
  if (length.integer < 0) {
    return Fail(ctx, "Invalid length parameter passed to the substring function.");
  }
  // The characters at start .. start + length - 1 that are there.
  const std::int64_t last = start.integer + length.integer - 1;
  const std::int64_t first = std::max<std::int64_t>(start.integer, 1);
  ResultText(ctx, last < first ? "" : Characters(TextOf(argv[0]), first, last - first + 1));
}

// round(number, places) as the server's ROUND: half away from zero, also to tens and hundreds
// (ROUND(125, -1) is 130); a whole number stays whole.
// abs(x): ABS as the server's: of a whole number a whole number, where an INT's least value has
// none (a BIGINT's value, from arithmetic, has); of a text the number it reads as, or a failure.
void AbsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
      const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
      const bool bigint = sqlite3_value_subtype(argv[0]) == kBigintSubtype;
      if (v == std::numeric_limits<sqlite3_int64>::min() ||
          (!bigint && v == std::numeric_limits<std::int32_t>::min())) {
        return Fail(ctx, std::string("Arithmetic overflow error converting expression to data "
                                     "type ") +
                             (bigint ? "bigint." : "int."));
      }
      sqlite3_result_int64(ctx, v < 0 ? -v : v);
      if (bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
      return;
    }
    case SQLITE_FLOAT:
      return sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(argv[0])));
    default: {
      double v = 0;
      if (!tsql::RealOfText(TextOf(argv[0]), v)) {
        return Fail(ctx, "Error converting data type varchar to float.");
      }
      return sqlite3_result_double(ctx, std::fabs(v));
    }
  }
}

void RoundFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    return sqlite3_result_null(ctx);
  }
  tsql::Value places;
  std::string error;
  if (!ToNumber(ValueOf(argv[1]), *FindNumberType("int"), 0, 0, places, error)) {
    return Fail(ctx, error);
  }
  const int n = static_cast<int>(places.integer);
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    const std::int64_t value = sqlite3_value_int64(argv[0]);
    if (n >= 0) return sqlite3_result_int64(ctx, value);
    if (n < -18) return sqlite3_result_int64(ctx, 0);
    std::int64_t factor = 1;
    for (int k = 0; k < -n; ++k) factor *= 10;
    const std::int64_t rest = value % factor;
    std::int64_t rounded = value - rest;
    if (rest * 2 >= factor) rounded += factor;
    if (rest * 2 <= -factor) rounded -= factor;
    return sqlite3_result_int64(ctx, rounded);
  }
  tsql::Value number;
  if (!ToNumber(ValueOf(argv[0]), *FindNumberType("float"), 0, 0, number, error)) {
    return Fail(ctx, error);
  }
  const std::string_view written =
      sqlite3_value_type(argv[0]) == SQLITE_TEXT ? TextOf(argv[0]) : std::string_view();
  sqlite3_result_double(ctx,
                        n >= 0 ? RoundDecimal(number.real, n, written)
                               : std::round(number.real / std::pow(10.0, -n)) * std::pow(10.0, -n));
}

// A date as a CAST to VARCHAR writes it (the server's style 0): "Mar  2 2025  9:30AM".
std::string DateInWords(const std::string& date) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int month = ValInt(date.substr(5, 2));
  const int hour = ValInt(date.substr(11, 2));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s %2d %s %2d:%s%s", kMonths[(month + 11) % 12],
                ValInt(date.substr(8, 2)), date.substr(0, 4).c_str(),
                hour % 12 == 0 ? 12 : hour % 12, date.substr(14, 2).c_str(),
                hour < 12 ? "AM" : "PM");
  return buffer;
}

// A FLOAT as the server writes one in style 0: at most 6 digits, in scientific notation with
// an exponent of three digits where it is long (1.23457e+006).
std::string FloatText(double real) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.6g", real);
  std::string text = buffer;
  const auto e = text.find('e');
  if (e != std::string::npos && text.size() - e == 4) text.insert(e + 2, "0");
  return text;
}

// kest_varchar(value, width, hint): CAST(value AS VARCHAR(width)) (-1: MAX). A text keeps its
// first `width` characters; a whole number too wide becomes '*', any other number too wide
// fails; a date is written as the server writes one, a DATE as YYYY-MM-DD, a DECIMAL with its
// scale (2.50) and a FLOAT in style 0.
void VarcharFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_NULL) return sqlite3_result_null(ctx);
  const std::int64_t width = sqlite3_value_int64(argv[1]);
  Hint read;
  const Hint* hint = &HintOf(ctx, 2, argv[2], read);
  std::string text(TextOf(argv[0]));
  const unsigned subtype = sqlite3_value_subtype(argv[0]);
  tsql::Value number = ValueOf(argv[0]);
  TypeNumber(*hint, argv[0], number);
  if (kind == SQLITE_TEXT && (subtype == kDayOnlySubtype || subtype == kDateSubtype || hint->date)) {
    if (auto date = NormaliseDateTime(text)) {
      text = subtype == kDayOnlySubtype ? date->substr(0, 10) : DateInWords(*date);
    }
  } else if (number.IsDecimal()) {
    text = tsql::DecimalText(number);
  } else if (kind == SQLITE_FLOAT) {
    text = FloatText(sqlite3_value_double(argv[0]));
  }
  if (width < 0 || !WiderThan(text, static_cast<int>(width)) ||
      text.size() <= static_cast<std::size_t>(width)) {
    return ResultText(ctx, text);
  }
  if (kind == SQLITE_INTEGER && !number.IsDecimal()) return ResultText(ctx, "*");
  if (number.IsNumber()) {
    return Fail(ctx, std::string("Arithmetic overflow error converting ") +
                         (number.IsDecimal() ? "numeric" : "float") + " to data type varchar.");
  }
  ResultText(ctx, Characters(text, 1, width));
}

// kest_sum(value, hint): SUM as the server sums: whole numbers as an INT (a BIGINT where the
// column or a value is one), overflowing beyond it; DECIMALs exactly, of their scale; a FLOAT as
// a double; a text or a date fails.
struct Sum {
  bool any = false;
  bool real = false;
  bool bigint = false;
  bool failed = false;
  std::int64_t whole = 0;
  double fraction = 0;
  tsql::Value* decimal = nullptr;  // the exact sum, once a DECIMAL is met
  Hint* hint = nullptr;
};

// Adds one value to the sum; `op` names the aggregate in the server's message for a text.
void AddToSum(sqlite3_context* ctx, Sum* sum, sqlite3_value** argv, const char* op) {
  if (sum->failed) return;
  if (sum->hint == nullptr) {
    sum->hint = new Hint(ReadHint(sqlite3_context_db_handle(ctx), std::string(TextOf(argv[1]))));
  }
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_NULL) return;
  auto fail = [&](const std::string& message) {
    sum->failed = true;
    Fail(ctx, message);
  };
  if (kind == SQLITE_TEXT || kind == SQLITE_BLOB) {
    return fail(std::string("Operand data type ") + (sum->hint->date ? "datetime" : "varchar") +
                " is invalid for " + op + " operator.");
  }
  tsql::Value v = ValueOf(argv[0]);
  TypeNumber(*sum->hint, argv[0], v);
  sum->any = true;
  sum->bigint = sum->bigint || sum->hint->bigint || sqlite3_value_subtype(argv[0]) == kBigintSubtype;
  if (v.IsDecimal() || sum->decimal != nullptr) {
    if (sum->decimal == nullptr) {
      sum->decimal = new tsql::Value(tsql::Value::Int(sum->whole));
      sum->decimal->scale = 0;
    }
    // The sum is a DECIMAL(38, s): it keeps every digit of its scale.
    sum->decimal->precision = 0;
    tsql::Value next;
    std::string error;
    if (!tsql::Arithmetic('+', *sum->decimal, v, next, error)) return fail(error);
    *sum->decimal = std::move(next);
    return;
  }
  if (kind == SQLITE_FLOAT || sum->real) {
    if (!sum->real) sum->fraction = static_cast<double>(sum->whole);
    sum->real = true;
    sum->fraction += sqlite3_value_double(argv[0]);
    return;
  }
  if (__builtin_add_overflow(sum->whole, sqlite3_value_int64(argv[0]), &sum->whole)) {
    return fail("Arithmetic overflow error converting expression to data type bigint.");
  }
}

void SumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* sum = static_cast<Sum*>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
  if (sum == nullptr) return sqlite3_result_error_nomem(ctx);
  AddToSum(ctx, sum, argv, "sum");
}

void SumFinal(sqlite3_context* ctx) {
  auto* sum = static_cast<Sum*>(sqlite3_aggregate_context(ctx, 0));
  if (sum == nullptr) return sqlite3_result_null(ctx);
  delete sum->hint;
  std::unique_ptr<tsql::Value> decimal(sum->decimal);
  if (sum->failed) return;
  if (!sum->any) return sqlite3_result_null(ctx);
  if (decimal) {
    Result(ctx, *decimal);
    return ResultDecimalSubtype(ctx, *decimal);
  }
  if (sum->real) return sqlite3_result_double(ctx, sum->fraction);
  if (!sum->bigint && (sum->whole < std::numeric_limits<std::int32_t>::min() ||
                       sum->whole > std::numeric_limits<std::int32_t>::max())) {
    return Fail(ctx, "Arithmetic overflow error converting expression to data type int.");
  }
  sqlite3_result_int64(ctx, sum->whole);
  if (sum->bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
}

// kest_avg(value, hint, cast_to_float): AVG as the server averages: the sum (as kest_sum sums) divided by the
// count of values, of the sum's type: an INT's or a BIGINT's quotient truncated toward zero, a
// FLOAT's a double. The server's quotient of a DECIMAL is not repeated here: refused, and so is a
// number with a fraction that may be a DECIMAL whose scale SQLite lost (through a derived table).
struct Average {
  Sum sum;
  std::int64_t count = 0;
};

constexpr const char* kDecimalAverage =
    "AVG of a DECIMAL is not among the forms this library runs: write SUM(...) / COUNT(...).";
constexpr const char* kFractionAverage =
    "AVG of a number with a fraction other than a FLOAT column's or a CAST to FLOAT (it may be a "
    "DECIMAL) is not among the forms this library runs.";

// Whether a number with a fraction met by AVG is known to be a FLOAT: `argv` holds the value, the
// hint and whether the operand is a CAST to FLOAT.
bool KnownFloat(const Hint& hint, sqlite3_value** argv) {
  return hint.real || sqlite3_value_int(argv[2]) != 0;
}

void AverageStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* avg = static_cast<Average*>(sqlite3_aggregate_context(ctx, sizeof(Average)));
  if (avg == nullptr) return sqlite3_result_error_nomem(ctx);
  const int kind = sqlite3_value_type(argv[0]);
  if (kind != SQLITE_NULL) ++avg->count;
  AddToSum(ctx, &avg->sum, argv, "avg");
  Sum& sum = avg->sum;
  if (!sum.failed && sum.decimal == nullptr && kind == SQLITE_FLOAT && !KnownFloat(*sum.hint, argv)) {
    sum.failed = true;
    Fail(ctx, kFractionAverage);
  }
}

void AverageFinal(sqlite3_context* ctx) {
  auto* avg = static_cast<Average*>(sqlite3_aggregate_context(ctx, 0));
  if (avg == nullptr) return sqlite3_result_null(ctx);
  Sum& sum = avg->sum;
  delete sum.hint;
  std::unique_ptr<tsql::Value> decimal(sum.decimal);
  if (sum.failed) return;
  if (!sum.any || avg->count == 0) return sqlite3_result_null(ctx);
  if (decimal) return Fail(ctx, kDecimalAverage);
  if (sum.real) return sqlite3_result_double(ctx, sum.fraction / static_cast<double>(avg->count));
  if (!sum.bigint && (sum.whole < std::numeric_limits<std::int32_t>::min() ||
                      sum.whole > std::numeric_limits<std::int32_t>::max())) {
    return Fail(ctx, "Arithmetic overflow error converting expression to data type int.");
  }
  sqlite3_result_int64(ctx, sum.whole / avg->count);
  if (sum.bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
}

// kest_avg_operand(value, hint, cast_to_float): the value of AVG(DISTINCT ...) as SQLite's DISTINCT takes it,
// a whole number or a double, after the checks kest_avg makes with its hint: a text fails as on
// the server; a DECIMAL or a BIGINT, whose average the one-argument kest_avg cannot tell from an
// INT's, is refused.
void AverageOperandFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_NULL) return sqlite3_result_null(ctx);
  Hint read;
  const Hint* hint = &HintOf(ctx, 1, argv[1], read);
  if (kind == SQLITE_TEXT || kind == SQLITE_BLOB) {
    return Fail(ctx, std::string("Operand data type ") + (hint->date ? "datetime" : "varchar") +
                         " is invalid for avg operator.");
  }
  tsql::Value v = ValueOf(argv[0]);
  TypeNumber(*hint, argv[0], v);
  if (v.IsDecimal()) return Fail(ctx, kDecimalAverage);
  if (kind == SQLITE_FLOAT && !KnownFloat(*hint, argv)) return Fail(ctx, kFractionAverage);
  if (hint->bigint || sqlite3_value_subtype(argv[0]) == kBigintSubtype) {
    return Fail(ctx, "AVG(DISTINCT ...) of a BIGINT is not among the forms this library runs.");
  }
  sqlite3_result_value(ctx, argv[0]);
}

// kest_avg(DISTINCT value): the average of kest_avg_operand's values, as kest_avg gives it.
struct DistinctAverage {
  bool real = false;
  bool failed = false;
  std::int64_t whole = 0;
  double fraction = 0;
  std::int64_t count = 0;
};

void DistinctAverageStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* avg = static_cast<DistinctAverage*>(sqlite3_aggregate_context(ctx, sizeof(DistinctAverage)));
  if (avg == nullptr) return sqlite3_result_error_nomem(ctx);
  const int kind = sqlite3_value_type(argv[0]);
  if (avg->failed || kind == SQLITE_NULL) return;
  ++avg->count;
  if (kind == SQLITE_FLOAT || avg->real) {
    if (!avg->real) avg->fraction = static_cast<double>(avg->whole);
    avg->real = true;
    avg->fraction += sqlite3_value_double(argv[0]);
    return;
  }
  if (__builtin_add_overflow(avg->whole, sqlite3_value_int64(argv[0]), &avg->whole)) {
    avg->failed = true;
    Fail(ctx, "Arithmetic overflow error converting expression to data type int.");
  }
}

void DistinctAverageFinal(sqlite3_context* ctx) {
  auto* avg = static_cast<DistinctAverage*>(sqlite3_aggregate_context(ctx, 0));
  if (avg == nullptr || avg->count == 0) return sqlite3_result_null(ctx);
  if (avg->failed) return;
  if (avg->real) return sqlite3_result_double(ctx, avg->fraction / static_cast<double>(avg->count));
  if (avg->whole < std::numeric_limits<std::int32_t>::min() ||
      avg->whole > std::numeric_limits<std::int32_t>::max()) {
    return Fail(ctx, "Arithmetic overflow error converting expression to data type int.");
  }
  sqlite3_result_int64(ctx, avg->whole / avg->count);
}

// kest_dated(value, hint): the value, marked as a date where the hint names a date column.
void DatedFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* date = static_cast<bool*>(sqlite3_get_auxdata(ctx, 1));
  if (date == nullptr) {
    date = new bool(ReadHint(sqlite3_context_db_handle(ctx), std::string(TextOf(argv[1]))).date);
    sqlite3_set_auxdata(ctx, 1, date, [](void* p) { delete static_cast<bool*>(p); });
  }
  sqlite3_result_value(ctx, argv[0]);
  // A DATE (a CAST to DATE) stays one.
  const unsigned subtype = sqlite3_value_subtype(argv[0]);
  if (*date && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
    sqlite3_result_subtype(ctx, subtype == kDayOnlySubtype ? kDayOnlySubtype : kDateSubtype);
  }
}

// kest_text(value, hint[, function]): the value as a text function of the server reads it. A
// date (its subtype or its hint says so) is converted to text implicitly, in the server's style 0
// ('Mar  2 2025  9:30AM'), a DATE as YYYY-MM-DD; any other value is passed on as it is. A
// function named (UPPER, LEN, ...) takes no TEXT or NTEXT column: the server fails it.
void TextFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Hint read;
  const Hint* hint = &HintOf(ctx, 1, argv[1], read);
  if (argc > 2 && hint->large != nullptr) {
    return Fail(ctx, std::string("Argument data type ") + hint->large +
                         " is invalid for argument 1 of " + LowerText(TextOf(argv[2])) +
                         " function.");
  }
  const bool* date = &hint->date;
  const unsigned subtype = sqlite3_value_subtype(argv[0]);
  if (sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
      (*date || subtype == kDateSubtype || subtype == kDayOnlySubtype)) {
    if (const auto kept = NormaliseDateTime(TextOf(argv[0]))) {
      return ResultText(ctx, subtype == kDayOnlySubtype ? kept->substr(0, 10) : DateInWords(*kept));
    }
  }
  sqlite3_result_value(ctx, argv[0]);
}

// kest_typed(value, hint): the value converted to the type its hint names, as ISNULL converts
// its second argument to its first's: "vN" or a text column keeps N characters, a number column
// converts it to its number (or fails), a date column reads it as a date.
void TypedFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  struct Target {
    ColumnType type;
  };
  auto* target = static_cast<Target*>(sqlite3_get_auxdata(ctx, 1));
  if (target == nullptr) {
    auto read = std::make_unique<Target>();
    const std::string hint(TextOf(argv[1]));
    if (!hint.empty() && hint[0] == 'v') {
      read->type.kind = ColumnType::Kind::kText;
      read->type.width = ValInt(hint.substr(1));
    } else if (hint == "d") {
      read->type.kind = ColumnType::Kind::kDate;
    } else if (const auto dot = hint.rfind('.'); dot != std::string::npos) {
      sqlite3* db = sqlite3_context_db_handle(ctx);
      const std::string column = hint.substr(dot + 1);
      for (const auto& table : Split(hint.substr(0, dot), ',')) {
        const ColumnType type = ColumnTypeOf(db, table.c_str(), column.c_str());
        if (type.kind == ColumnType::Kind::kOther) continue;
        read->type = type;
        break;
      }
    }
    target = read.get();
    sqlite3_set_auxdata(ctx, 1, read.release(), [](void* p) { delete static_cast<Target*>(p); });
  }
  const ColumnType& type = target->type;
  if (type.kind == ColumnType::Kind::kText) {
    const tsql::Value v = ValueOf(argv[0]);
    std::string text = v.ToText();
    // A date (its mark says so) as the server writes one.
    const unsigned subtype = sqlite3_value_subtype(argv[0]);
    if (v.kind == tsql::Value::Kind::kText &&
        (subtype == kDateSubtype || subtype == kDayOnlySubtype)) {
      if (const auto date = NormaliseDateTime(text)) {
        text = subtype == kDayOnlySubtype ? date->substr(0, 10) : DateInWords(*date);
      }
    }
    return ResultText(ctx, type.width > 0 ? Characters(text, 1, type.width) : text);
  }
  if (type.kind == ColumnType::Kind::kOther) return sqlite3_result_value(ctx, argv[0]);
  tsql::Value out;
  std::string error;
  if (!FitToColumn(type, ValueOf(argv[0]), out, error, "", "")) return Fail(ctx, error);
  Result(ctx, out);
}

// What kest_arith's first argument says, read once for every row of a run: its operators, and
// what is known of each operand's type.
struct ArithmeticSpec {
  std::string ops;
  std::vector<Hint> hints;
};

// kest_arith('OPS;HINT;HINT...', a, b, ...): a OP1 b OP2 c ..., from the left.
void ArithmeticFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* spec = static_cast<ArithmeticSpec*>(sqlite3_get_auxdata(ctx, 0));
  if (spec == nullptr) {
    auto read = std::make_unique<ArithmeticSpec>();
    const auto parts = Split(std::string(TextOf(argv[0])), ';');
    read->ops = parts.empty() ? "" : parts[0];
    for (std::size_t k = 1; k < parts.size(); ++k) {
      read->hints.push_back(ReadHint(sqlite3_context_db_handle(ctx), parts[k]));
    }
    if (read->ops.size() + 1 != static_cast<std::size_t>(argc - 1)) {
      return Fail(ctx, "kest_arith: its operators do not match its operands");
    }
    spec = read.get();
    sqlite3_set_auxdata(ctx, 0, read.release(),
                        [](void* p) { delete static_cast<ArithmeticSpec*>(p); });
  }
  auto operand = [&](int k) {
    sqlite3_value* arg = argv[k + 1];
    tsql::Value v = ValueOf(arg);
    const unsigned subtype = sqlite3_value_subtype(arg);
    const auto at = static_cast<std::size_t>(k);
    static const Hint kNone;
    const Hint& hint = at < spec->hints.size() ? spec->hints[at] : kNone;
    v.date = v.kind == tsql::Value::Kind::kText && (hint.date || subtype == kDateSubtype);
    v.bigint = hint.bigint || subtype == kBigintSubtype;
    TypeNumber(hint, arg, v);
    return v;
  };
  // The server's name of an operand's type, for its message on a TEXT column; a value computed
  // before (at kNoHint) has no hint.
  constexpr std::size_t kNoHint = static_cast<std::size_t>(-1);
  auto type_name = [&](std::size_t k, const tsql::Value& v) -> std::string {
    if (k < spec->hints.size() && spec->hints[k].large != nullptr) return spec->hints[k].large;
    if (v.date) return "datetime";
    if (v.IsDecimal()) return "numeric";
    switch (v.kind) {
      case tsql::Value::Kind::kText:
        return "varchar";
      case tsql::Value::Kind::kReal:
        return "float";
      default:
        return v.bigint ? "bigint" : "int";
    }
  };
  tsql::Value out = operand(0);
  std::string error;
  for (std::size_t k = 0; k < spec->ops.size(); ++k) {
    // No operator takes a TEXT or NTEXT column.
    const bool large_left = k == 0 && !spec->hints.empty() && spec->hints[0].large != nullptr;
    const bool large_right = k + 1 < spec->hints.size() && spec->hints[k + 1].large != nullptr;
    if (large_left || large_right) {
      static const std::map<char, const char*> kNames = {
          {'+', "add"}, {'-', "subtract"}, {'*', "multiply"}, {'/', "divide"}, {'%', "modulo"}};
      if (const auto name = kNames.find(spec->ops[k]); name != kNames.end()) {
        return Fail(ctx, "The data types " + type_name(k == 0 ? 0 : kNoHint, out) +
                             " and " + type_name(k + 1, operand(static_cast<int>(k) + 1)) +
                             " are incompatible in the " + name->second + " operator.");
      }
    }
    tsql::Value next;
    if (!tsql::Arithmetic(spec->ops[k], out, operand(static_cast<int>(k) + 1), next, error)) {
      return Fail(ctx, error);
    }
    out = std::move(next);
  }
  Result(ctx, out);
  if (out.date) sqlite3_result_subtype(ctx, kDateSubtype);
  if (out.bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
  ResultDecimalSubtype(ctx, out);
}

}  // namespace

ColumnType ColumnTypeOf(std::string_view declared) {
  // Read without copies: a library's change statements look their columns up on every run.
  ColumnType type;
  declared = TrimView(declared);
  const auto open = declared.find('(');
  const std::string_view name = TrimView(declared.substr(0, open));
  int numbers[2] = {-1, -1};
  if (open != std::string_view::npos) {
    std::string_view rest = declared.substr(open + 1);
    for (int& number : numbers) {
      rest = TrimView(rest);
      int value = 0;
      const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
      if (ec == std::errc()) number = value;
      const auto comma = rest.find(',');
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
  }
  // The names of one first letter only are compared.
  const char first = name.empty() ? '\0' : static_cast<char>(std::toupper(name[0]));
  auto is = [&](std::initializer_list<std::string_view> names) {
    for (const auto n : names) {
      if (n[0] == first && EqualsNoCase(name, n)) return true;
    }
    return false;
  };
  if (is({"CHAR", "VARCHAR", "NCHAR", "NVARCHAR", "VARCHAR2", "NVARCHAR2", "CHARACTER",
          "CHARACTER VARYING", "TEXT", "NTEXT"})) {
    type.kind = ColumnType::Kind::kText;
    type.width = std::max(numbers[0], 0);
    type.large = is({"TEXT", "NTEXT"});
  } else if (is({"INT", "INTEGER"})) {
    type.kind = ColumnType::Kind::kNumber;
    type.number = "int";
  } else if (is({"BIGINT", "SMALLINT", "TINYINT"})) {
    type.kind = ColumnType::Kind::kNumber;
    type.number = FindNumberType(name)->name;
  } else if (is({"FLOAT", "REAL", "DOUBLE"})) {
    type.kind = ColumnType::Kind::kNumber;
    type.number = "float";
  } else if (is({"DECIMAL", "NUMERIC"})) {
    type.kind = ColumnType::Kind::kNumber;
    type.number = "decimal";
    type.precision = numbers[0] >= 0 ? numbers[0] : 18;
    type.scale = std::max(numbers[1], 0);
  } else if (DeclaresDate(name)) {
    type.kind = ColumnType::Kind::kDate;
  }
  return type;
}

bool DeclaresDate(std::string_view declared) {
  return ContainsNoCase(declared, "DATE") || ContainsNoCase(declared, "TIME");
}

std::string ColumnAt(sqlite3* db, const char* table, int position) {
  std::string name;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) WHERE cid = ?2", -1, &stmt,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, position - 1);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      name = text ? text : "";
    }
  }
  sqlite3_finalize(stmt);
  return name;
}

ColumnType ColumnTypeOf(sqlite3* db, const char* table, const char* column) {
  const char* declared = nullptr;
  sqlite3_table_column_metadata(db, "main", table, column, &declared, nullptr, nullptr, nullptr,
                                nullptr);
  return ColumnTypeOf(declared ? declared : "");
}

bool FitToColumn(const ColumnType& type, const tsql::Value& v, tsql::Value& out, std::string& error,
                 const std::string& table, const std::string& column) {
  switch (type.kind) {
    case ColumnType::Kind::kNumber:
      return ToNumber(v, *FindNumberType(type.number), type.precision, type.scale, out, error);
    case ColumnType::Kind::kDate: {
      out = v;
      if (v.IsNull()) return true;
      bool fraction = false;
      const auto date = v.IsNumber() ? DateOfNumber(v.kind == tsql::Value::Kind::kInt
                                                        ? static_cast<double>(v.integer)
                                                        : v.real)
                                     : NormaliseDateTime(v.text, fraction);
      if (fraction) {
        error = kFractionRefused;
        return false;
      }
      if (!date) {
        error = v.IsNumber() ? "Arithmetic overflow error converting expression to data type "
                               "datetime."
                             : kNoDateMessage;
        return false;
      }
      out = tsql::Value::Text(*date);
      out.date = true;
      return true;
    }
    case ColumnType::Kind::kText:
      out = v;
      if (type.large && (v.IsNumber() || v.date)) {
        error = std::string("Operand type clash: ") +
                (v.date                               ? "datetime"
                 : v.IsDecimal()                      ? "numeric"
                 : v.kind == tsql::Value::Kind::kReal ? "float"
                                                      : "int") +
                " is incompatible with text";
        return false;
      }
      if (type.width > 0 && !v.IsNull() && WiderThan(v.ToText(), type.width)) {
        error = TruncationMessage(table, column);
        return false;
      }
      return true;
    case ColumnType::Kind::kOther:
      break;
  }
  out = v;
  return true;
}

bool WiderThan(std::string_view text, int width) {
  const auto last = text.find_last_not_of(' ');
  if (last == std::string_view::npos) return false;
  // Characters, not bytes: the bytes that continue a UTF-8 sequence are not counted.
  int characters = 0;
  for (std::size_t i = 0; i <= last; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > width) return true;
  }
  return false;
}

std::string TruncationMessage(const std::string& table, const std::string& column) {
  return "String or binary data would be truncated in table '" + table + "', column '" + column +
         "'.";
}

std::optional<std::string> DateOfLiteral(std::string_view text, bool is_number) {
  if (!is_number) return NormaliseDateTime(text);
  double days = 0;
  if (!tsql::RealOfText(text, days)) return std::nullopt;
  return DateOfNumber(days);
}

bool InstallLibraryFunctions(sqlite3* db, ColumnTypes& types, RunningStatement& running,
                             std::string& error) {
  constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  struct Function {
    const char* name;
    int arguments;
    void (*call)(sqlite3_context*, int, sqlite3_value**);
  };
  const Function functions[] = {
      {"like", 2, Like},
      {"like", 3, Like},
      {"upper", 1, CaseFunction<UpperText>},
      {"lower", 1, CaseFunction<LowerText>},
      {"replace", 3, ReplaceFunction},
      {"kest_datetime", -1, DateTimeFunction},
      {"kest_number", -1, NumberFunction},
      {"kest_arith", -1, ArithmeticFunction},
      {"kest_varchar", 3, VarcharFunction},
      {"kest_typed", 2, TypedFunction},
      {"kest_dated", 2, DatedFunction},
      {"kest_text", 2, TextFunction},
      {"kest_text", 3, TextFunction},
      {"substring", 3, SubstringFunction},
      {"round", 2, RoundFunction},
      {"abs", 1, AbsFunction},
      {"kest_one", 2, OneFunction},
  };
  int rc = sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, NoCase);
  for (const auto& f : functions) {
    if (rc != SQLITE_OK) break;
    // Those that read hints find the running statement's (HintOf).
    rc = sqlite3_create_function(db, f.name, f.arguments, kPure, &running, f.call, nullptr,
                                 nullptr);
  }
  // kest_fit looks its columns up in `types`.
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_fit", 3, kPure, &types, FitFunction, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_single", 1, kPure, nullptr, nullptr, SingleStep,
                                 SingleFinal);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_sum", 2, kPure, nullptr, nullptr, SumStep, SumFinal);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_avg", 3, kPure, nullptr, nullptr, AverageStep,
                                 AverageFinal);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_avg", 1, kPure, nullptr, nullptr, DistinctAverageStep,
                                 DistinctAverageFinal);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function(db, "kest_avg_operand", 3, kPure, &running,
                                 AverageOperandFunction, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
  return rc == SQLITE_OK;
}

}  // namespace kest::fusion::sqlite
