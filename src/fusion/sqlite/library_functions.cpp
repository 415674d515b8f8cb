#include "fusion/sqlite/library_functions.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

#include "fusion/sqlite/collation.h"
#include "fusion/sqlite/date_text.h"

namespace kest::fusion::sqlite {

namespace {

std::string_view TextOf(sqlite3_value* v) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return {text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

void ResultText(sqlite3_context* ctx, const std::string& text) {
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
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

}  // namespace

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
      {"kest_datetime", -1, DateTimeFunction},
  };
  int rc = sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, NoCase);
  for (const auto& f : functions) {
    if (rc != SQLITE_OK) break;
    rc = sqlite3_create_function(db, f.name, f.arguments, kPure, nullptr, f.call, nullptr,
                                 nullptr);
  }
  if (rc != SQLITE_OK) error = sqlite3_errmsg(db);
  return rc == SQLITE_OK;
}

}  // namespace kest::fusion::sqlite
