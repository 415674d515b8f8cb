#include "fusion/sqlite/library_functions.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/dialect/collation.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/tsql/value.h"

namespace kest::fusion::sqlite {

namespace {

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

// like(pattern, text[, escape]): "text LIKE pattern [ESCAPE escape]".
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
  sqlite3_result_int(ctx, LikeMatches(TextOf(argv[1]), pattern, escape) ? 1 : 0);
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
    default:
      date = NormaliseDateTime(TextOf(argv[0]));
  }
  if (!date) return strict ? Fail(ctx, kNoDateMessage) : sqlite3_result_null(ctx);
  if (date_only) *date = date->substr(0, 10) + " 00:00:00";
  ResultText(ctx, *date);
}

// The number types a CAST can ask for, with the range of the whole ones.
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

// kest_number(value, type, strict, scale)
void NumberFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const NumberType* type = nullptr;
  for (const auto& t : kNumberTypes) {
    if (EqualsNoCase(TextOf(argv[1]), t.name)) type = &t;
  }
  const bool strict = sqlite3_value_int(argv[2]) != 0;
  const int scale = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
  auto refuse = [&](const std::string& message) {
    strict ? Fail(ctx, message) : sqlite3_result_null(ctx);
  };
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_NULL || type == nullptr) return sqlite3_result_null(ctx);
  const std::string type_name(type->name == "decimal" ? "numeric" : type->name);
  const std::string overflow =
      "Arithmetic overflow error converting expression to data type " + type_name + ".";
  if (type->whole) {
    std::int64_t whole = 0;
    if (kind == SQLITE_INTEGER) {
      whole = sqlite3_value_int64(argv[0]);
    } else if (kind == SQLITE_FLOAT) {
      // The server cuts the fraction off.
      const double real = std::trunc(sqlite3_value_double(argv[0]));
      if (!(real >= static_cast<double>(type->least) && real <= static_cast<double>(type->most))) {
        return refuse(overflow);
      }
      whole = static_cast<std::int64_t>(real);
    } else {
      const std::string_view text = TextOf(argv[0]);
      if (!tsql::WholeOfText(text, whole)) {
        return refuse("Conversion failed when converting the varchar value '" + std::string(text) +
                      "' to data type " + type_name + ".");
      }
      if (whole < type->least || whole > type->most) {
        return refuse("The conversion of the varchar value '" + std::string(text) +
                      "' overflowed an " + type_name + " column.");
      }
    }
    if (whole < type->least || whole > type->most) return refuse(overflow);
    return sqlite3_result_int64(ctx, whole);
  }
  double real = 0;
  if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
    real = sqlite3_value_double(argv[0]);
  } else if (!tsql::RealOfText(TextOf(argv[0]), real)) {
    return refuse("Error converting data type varchar to " + type_name + ".");
  }
  if (type->name == "decimal") {
    // Rounded to the scale, half away from zero; a scale of 0 gives a whole number.
    const double factor = std::pow(10.0, scale);
    real = std::round(real * factor) / factor;
    if (scale == 0 && std::fabs(real) < 9.2e18) {
      return sqlite3_result_int64(ctx, static_cast<std::int64_t>(real));
    }
  }
  sqlite3_result_double(ctx, real);
}

// kest_fit(value, table, column)
void FitFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, argv[0]);
  const int kind = sqlite3_value_type(argv[0]);
  if (kind == SQLITE_NULL || kind == SQLITE_BLOB) return;
  // The column's width, looked up once for all the rows of a run of the statement.
  int width = 0;
  if (const auto* kept = static_cast<const int*>(sqlite3_get_auxdata(ctx, 2))) {
    width = *kept;
  } else {
    width = ColumnWidth(sqlite3_context_db_handle(ctx),
                        reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                        reinterpret_cast<const char*>(sqlite3_value_text(argv[2])));
    sqlite3_set_auxdata(ctx, 2, new int(width), [](void* p) { delete static_cast<int*>(p); });
  }
  if (width > 0 && WiderThan(TextOf(argv[0]), width)) {
    Fail(ctx, TruncationMessage(std::string(TextOf(argv[1])), std::string(TextOf(argv[2]))));
  }
}

// Subtypes that carry what the server knows of a value's type from one kest_arith to another.
constexpr unsigned kBigintSubtype = 'b';
constexpr unsigned kDateSubtype = 'd';

// What kest_arith's first argument says, read once for every row of a run: its operators, and
// which operands are dates or BIGINTs.
struct ArithmeticSpec {
  std::string ops;
  std::vector<bool> dates;
  std::vector<bool> bigints;
};

// An operand's hint: "d" a date, "TABLES.COLUMN" a column of the first of the tables that has
// it, "" nothing known.
void ReadHint(sqlite3* db, const std::string& hint, bool& date, bool& bigint) {
  date = hint == "d";
  bigint = false;
  const auto dot = hint.rfind('.');
  if (date || dot == std::string::npos) return;
  const std::string column = hint.substr(dot + 1);
  for (const auto& table : Split(hint.substr(0, dot), ',')) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(db, "main", table.c_str(), column.c_str(), &declared, nullptr,
                                      nullptr, nullptr, nullptr) != SQLITE_OK) {
      continue;
    }
    const std::string type = UCase(declared ? declared : "");
    date = type.find("DATE") != std::string::npos || type.find("TIME") != std::string::npos;
    bigint = StartsWith(type, "BIGINT");
    return;
  }
}

// kest_arith('OPS;HINT;HINT...', a, b, ...): a OP1 b OP2 c ..., from the left.
void ArithmeticFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* spec = static_cast<ArithmeticSpec*>(sqlite3_get_auxdata(ctx, 0));
  if (spec == nullptr) {
    auto read = std::make_unique<ArithmeticSpec>();
    const auto parts = Split(std::string(TextOf(argv[0])), ';');
    read->ops = parts.empty() ? "" : parts[0];
    for (std::size_t k = 1; k < parts.size(); ++k) {
      bool date = false, bigint = false;
      ReadHint(sqlite3_context_db_handle(ctx), parts[k], date, bigint);
      read->dates.push_back(date);
      read->bigints.push_back(bigint);
    }
    if (read->ops.size() + 1 != static_cast<std::size_t>(argc - 1)) {
      return Fail(ctx, "kest_arith: its operators do not match its operands");
    }
    spec = read.get();
    sqlite3_set_auxdata(ctx, 0, read.release(),
                        [](void* p) { delete static_cast<ArithmeticSpec*>(p); });
  }
  auto operand = [&](int k) {
    tsql::Value v = ValueOf(argv[k + 1]);
    const unsigned subtype = sqlite3_value_subtype(argv[k + 1]);
    const auto at = static_cast<std::size_t>(k);
    v.date = v.kind == tsql::Value::Kind::kText &&
             ((at < spec->dates.size() && spec->dates[at]) || subtype == kDateSubtype);
    v.bigint = (at < spec->bigints.size() && spec->bigints[at]) || subtype == kBigintSubtype;
    return v;
  };
  tsql::Value out = operand(0);
  std::string error;
  for (std::size_t k = 0; k < spec->ops.size(); ++k) {
    tsql::Value next;
    if (!tsql::Arithmetic(spec->ops[k], out, operand(static_cast<int>(k) + 1), next, error)) {
      return Fail(ctx, error);
    }
    out = std::move(next);
  }
  Result(ctx, out);
  if (out.date) sqlite3_result_subtype(ctx, kDateSubtype);
  if (out.bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
}

}  // namespace

int DeclaredWidth(std::string_view type) {
  const auto open = type.find('(');
  const auto close = type.find(')', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return 0;
  const std::string kind = UCase(Trim(type.substr(0, open)));
  const bool text = kind == "CHAR" || kind == "VARCHAR" || kind == "NCHAR" || kind == "NVARCHAR" ||
                    kind == "VARCHAR2" || kind == "NVARCHAR2" || kind == "CHARACTER" ||
                    kind == "CHARACTER VARYING";
  const std::string width = Trim(type.substr(open + 1, close - open - 1));
  return text && IsPlainNumber(width) ? ValInt(width) : 0;
}

int ColumnWidth(sqlite3* db, const char* table, const char* column) {
  const char* declared = nullptr;
  sqlite3_table_column_metadata(db, "main", table, column, &declared, nullptr, nullptr, nullptr,
                                nullptr);
  return DeclaredWidth(declared ? declared : "");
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

bool InstallLibraryFunctions(sqlite3* db, std::string& error) {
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
      {"kest_fit", 3, FitFunction},
  };
  int rc = sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, NoCase);
  for (const auto& f : functions) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_create_function(db, f.name, f.arguments, kPure, nullptr, f.call, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
  return rc == SQLITE_OK;
}

}  // namespace kest::fusion::sqlite
