#include "fusion/sqlite/prepared_statements.h"

#include <sqlite3.h>

#include <limits>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

void BindValue(sqlite3_stmt* stmt, int at, const tsql::Value& v) {
  switch (v.kind) {
    case tsql::Value::Kind::kNull:
      sqlite3_bind_null(stmt, at);
      break;
    case tsql::Value::Kind::kInt:
      sqlite3_bind_int64(stmt, at, v.integer);
      break;
    case tsql::Value::Kind::kReal:
      sqlite3_bind_double(stmt, at, v.real);
      break;
    case tsql::Value::Kind::kText:
      sqlite3_bind_text(stmt, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
      break;
  }
}

}  // namespace

bool ExecText(sqlite3* db, const std::string& sqlite_sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sqlite_sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
  }
  return true;
}

void PreparedStatements::Finalize::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

sqlite3_stmt* PreparedStatements::Cached(const std::string& sqlite_sql, std::string& error) {
  Kept* kept = Entry(sqlite_sql, error);
  return kept ? kept->stmt.get() : nullptr;
}

int PreparedStatements::StepStatement(Kept& kept) {
  return Stepping(kept.stmt.get(), {kept.stmt.get(), &kept.hints});
}

int PreparedStatements::StepStatement(sqlite3_stmt* stmt) { return Stepping(stmt, {}); }

int PreparedStatements::Stepping(sqlite3_stmt* stmt, RunningStatement running) {
  const int prepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
  const RunningStatement outer = running_;
  running_ = running;
  const int rc = sqlite3_step(stmt);
  running_ = outer;
  if (sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0) != prepared) NoteSchema();
  return rc;
}

void PreparedStatements::NoteSchema() {
  // A temporary object made or dropped prepares the statements afresh too; only the file's own
  // schema counts.
  const std::int64_t version = PragmaValue("schema_version");
  if (version == schema_version_) return;
  schema_version_ = version;
  ++schema_generation_;
}

PreparedStatements::Kept* PreparedStatements::Entry(const std::string& sqlite_sql,
                                                    std::string& error) {
  if (Kept* kept = statements_.Find(sqlite_sql)) return kept;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sqlite_sql.c_str(), static_cast<int>(sqlite_sql.size()), &stmt,
                         &tail) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return nullptr;
  }
  if (stmt == nullptr) {
    error = "The statement is empty.";
    return nullptr;
  }
  if (tail != nullptr &&
      !Trim(ReplaceAll(ReplaceAll(ReplaceAll(tail, ";", ""), "\r", ""), "\n", "")).empty()) {
    sqlite3_finalize(stmt);
    error = "Only one statement can be run at a time.";
    return nullptr;
  }
  Kept kept;
  kept.stmt = PreparedStatement(stmt);
  return &statements_.Insert(sqlite_sql, std::move(kept));
}

bool PreparedStatements::Bind(Kept& kept, const RewrittenStatement& s,
                              const tsql::Bindings* bindings, std::vector<std::string>& values,
                              std::string& error) {
  sqlite3_stmt* stmt = kept.stmt.get();
  const std::vector<Token>& parameters = s.parameters;
  // A value bound from `values` stays where it is while the statement runs: room for all of
  // them is made before the first goes in (most statements need none).
  auto keep = [&](std::string value) -> const std::string& {
    if (values.capacity() < parameters.size()) values.reserve(parameters.size());
    return values.emplace_back(std::move(value));
  };
  // What each parameter meets is the same for every run of the statement while the schema
  // stands: worked out once.
  if (kept.generation != schema_generation_ || kept.meets.size() != parameters.size()) {
    kept.meets.assign(parameters.size(), Kept::Meets{});
    for (std::size_t k = 0; k < parameters.size() && k < s.targets.size(); ++k) {
      const LiteralTarget& target = s.targets[k];
      if (!target.Any()) continue;
      const std::string column = TargetColumn(target);
      Kept::Meets& meets = kept.meets[k];
      meets.date = MeetsDate(s, target, column);
      meets.type = TargetType(s, target, column);
      meets.int_column =
          meets.type.kind == ColumnType::Kind::kNumber && meets.type.number == "int";
    }
    kept.generation = schema_generation_;
  }
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    const int at = static_cast<int>(k + 1);
    const Token& p = parameters[k];
    if (p.Is(TokenKind::kWord)) {
      const tsql::Value* v = bindings ? bindings->Find(p.text) : nullptr;
      BindValue(stmt, at, v ? *v : tsql::Value::Null());
      continue;
    }
    const Kept::Meets& meets = kept.meets[k];
    const LiteralTarget* target = k < s.targets.size() ? &s.targets[k] : nullptr;
    if (meets.date) {
      // Stored and compared in the one form the library's dates have, as the server converts
      // a literal that meets a date.
      const bool number = p.Is(TokenKind::kNumber);
      bool fraction = false;
      // A text that meets a DATE names its day, its time dropped unrounded.
      const bool day = target != nullptr && target->day && !number;
      auto date = number ? DateOfLiteral(p.text, true)
                  : day  ? DayOfText(StringValue(p))
                         : NormaliseDateTime(StringValue(p), fraction);
      if (fraction) {
        error = kFractionRefused;
        return false;
      }
      if (!date) {
        error = kNoDateMessage;
        return false;
      }
      const std::string& value = keep(std::move(*date));
      sqlite3_bind_text(stmt, at, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
      continue;
    }
    std::string_view text = p.text;
    if (p.Is(TokenKind::kString) && text.size() >= 2) {
      text = text.back() == '\'' ? text.substr(1, text.size() - 2) : text.substr(1);
      // A quote within a literal is one of a doubled pair.
      if (text.find('\'') != std::string_view::npos) text = keep(StringValue(p));
    }
    const ColumnType& type = meets.type;
    const bool assigned = target != nullptr && target->assigned;
    NumberValue number;
    const bool is_number = p.Is(TokenKind::kNumber) && ParseNumber(p.text, number);
    // Written into a number column, or compared with one as a text, the literal becomes that
    // column's number as the server converts it ('ten' into an INT fails, 547.5 is 547, '' is
    // 0); a number compared with an INT column stays the number it is. A text that is no number
    // is compared as it stands: it finds the row of a file written elsewhere that holds it.
    if (meets.int_column && is_number && number.whole &&
        number.integer >= std::numeric_limits<std::int32_t>::min() &&
        number.integer <= std::numeric_limits<std::int32_t>::max()) {
      sqlite3_bind_int64(stmt, at, number.integer);  // an INT as it stands
      continue;
    }
    if (type.kind == ColumnType::Kind::kNumber && (assigned || !is_number)) {
      tsql::Value converted;
      const tsql::Value literal = !is_number     ? tsql::Value::Text(std::string(text))
                                  : number.whole ? tsql::Value::Int(number.integer)
                                                 : tsql::Value::Real(number.real);
      if (FitToColumn(type, literal, converted, error, target->table, TargetColumn(*target))) {
        BindValue(stmt, at, converted);
        continue;
      }
      if (assigned) return false;
      error.clear();
    }
    if (type.kind == ColumnType::Kind::kText && assigned) {
      if (type.width > 0 && WiderThan(text, type.width)) {
        error = TruncationMessage(target->table, TargetColumn(*target));
        return false;
      }
      // The server writes no number into a TEXT column.
      if (type.large && is_number) {
        tsql::Value literal =
            number.whole ? tsql::Value::Int(number.integer) : tsql::Value::Real(number.real);
        if (!number.whole && p.text.find_first_of("eE") == std::string::npos) literal.scale = 0;
        tsql::Value ignored;
        FitToColumn(type, literal, ignored, error, target->table, TargetColumn(*target));
        return false;
      }
      // A number written into a text column is its digits as written, 1.50 as well.
      sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      continue;
    }
    if (is_number) {
      if (number.whole) {
        sqlite3_bind_int64(stmt, at, number.integer);
      } else {
        sqlite3_bind_double(stmt, at, number.real);
      }
      continue;
    }
    sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  return true;
}

ColumnType PreparedStatements::TargetType(const RewrittenStatement& s, const LiteralTarget& target,
                                          const std::string& column) {
  if (column.empty()) return {};
  if (!target.table.empty()) return ColumnTypeOf(db_, target.table.c_str(), column.c_str());
  // A column named without its table: that of the one table of the statement that has it.
  ColumnType found;
  int tables = 0;
  for (const auto& table : s.tables) {
    const ColumnType type = ColumnTypeOf(db_, table.c_str(), column.c_str());
    if (type.kind == ColumnType::Kind::kOther) continue;
    found = type;
    ++tables;
  }
  return tables == 1 ? found : ColumnType{};
}

bool PreparedStatements::MeetsDate(const RewrittenStatement& s, const LiteralTarget& target,
                                   const std::string& column) {
  if (target.date) return true;
  if (column.empty()) return false;
  if (!target.table.empty()) return IsDateColumn(target.table, column).value_or(false);
  // A column named without its table: a date where every table of the statement that has
  // such a column holds dates in it.
  bool found = false;
  for (const auto& table : s.tables) {
    const std::optional<bool> date = IsDateColumn(table, column);
    if (date == false) return false;
    found = found || date.has_value();
  }
  return found;
}

std::string PreparedStatements::TargetColumn(const LiteralTarget& target) {
  if (!target.column.empty() || target.position <= 0) return target.column;
  // The column at a position of the table, for an INSERT without a column list.
  return ColumnAt(db_, target.table.c_str(), target.position);
}

std::optional<bool> PreparedStatements::IsDateColumn(const std::string& table,
                                                     const std::string& column) {
  const char* declared = nullptr;
  if (sqlite3_table_column_metadata(db_, "main", table.c_str(), column.c_str(), &declared, nullptr,
                                    nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  return declared != nullptr && DeclaresDate(declared);
}

std::int64_t PreparedStatements::PragmaValue(const char* pragma) {
  std::string error;
  sqlite3_stmt* stmt = Cached(std::string("PRAGMA ") + pragma, error);
  if (stmt == nullptr) return -1;
  std::int64_t value = -1;
  if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
  sqlite3_reset(stmt);
  return value;
}

bool PreparedStatements::Step(const std::string& sql, std::string& error) {
  sqlite3_stmt* stmt = Cached(sql, error);
  return stmt != nullptr && Step(stmt, error);
}

bool PreparedStatements::Step(sqlite3_stmt* stmt, std::string& error) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

}  // namespace kest::fusion::sqlite
