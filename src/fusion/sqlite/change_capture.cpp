/*
 * Keeps, per table, a set of temporary SQLite objects that record the old and new rows of a change
 * under a nesting level. Install must come first, because the triggers and views call the two SQL
 * functions it registers. Ensure then builds or reuses a table's objects, the level setters decide
 * which rows are recorded and which are visible, and Clear removes one level's rows. The functions
 * read the level members through pointers, so a setter takes effect without touching the schema.
 */
#include "fusion/sqlite/change_capture.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

bool IsTextType(const std::string& type) {
  return ContainsNoCase(type, "CHAR") || ContainsNoCase(type, "TEXT") ||
         ContainsNoCase(type, "CLOB");
}

// The upper-casing gives every spelling of a table the same objects, in step with the key of
// captures_: "newkey0" and "Docs" give _dm_newkey0_DOCS.
std::string CaptureName(const std::string& what, const std::string& table) {
  return std::string("_dm_") + what + "_" + UCase(table);
}

void LevelFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int(ctx, *static_cast<const int*>(sqlite3_user_data(ctx)));
}

}  // namespace

// SQLite keeps the addresses of the two level members, so this object must stay alive while the
// connection can still call the functions. They are registered without the deterministic flag,
// since their results change with each new level.
void ChangeCapture::Install() {
  sqlite3_create_function(db_, "kest_capture_level", 0, SQLITE_UTF8, &capture_level_, LevelFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db_, "kest_trigger_scope", 0, SQLITE_UTF8, &scope_level_, LevelFunction,
                          nullptr, nullptr);
}

// Handing the returned level back restores the outer statement's state: going from 1 to 2 returns
// 1, which is set again afterwards.
int ChangeCapture::SetCaptureLevel(int level) {
  return std::exchange(capture_level_, level);
}

int ChangeCapture::SetScopeLevel(int level) {
  return std::exchange(scope_level_, level);
}

std::string ChangeCapture::InsertedView(const std::string& table) {
  return QuoteName(CaptureName("inserted", table));
}

std::string ChangeCapture::DeletedView(const std::string& table) {
  return QuoteName(CaptureName("deleted", table));
}

bool ChangeCapture::Ensure(const std::string& table, const std::vector<std::string>& lookups,
                           std::string& error) {
  const std::int64_t schema = statements_.PragmaValue("schema_version");
  Capture& capture = captures_[UCase(table)];
  if (capture.ready && capture.schema_version == schema) return true;

  std::vector<std::pair<std::string, std::string>> columns;  // name, declared type
  {
    sqlite3_stmt* info = statements_.Cached("SELECT name, type FROM pragma_table_info(?1)", error);
    if (info == nullptr) return false;
    sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      columns.emplace_back(name ? name : "", type ? type : "");
    }
    // The statement is cached, and left unreset it would hold its read open and could block the
    // drops below.
    sqlite3_reset(info);
    sqlite3_clear_bindings(info);
  }
  if (columns.empty()) {
    error = "Invalid object name '" + table + "'.";
    return false;
  }
  std::string definition, list, old_values, new_values, keys;
  for (const auto& [name, type] : columns) {
    const std::string col = QuoteName(name);
    // For ID INTEGER and NAME VARCHAR(20) this gives ", ID INTEGER, NAME VARCHAR(20) COLLATE
    // NOCASE", with the names quoted; the leading comma follows the _level column. Constraints are
    // not copied, so one key can be held at several levels. Without NOCASE, SQLite would compare
    // the captured text case-sensitively.
    definition += ", " + col + " " + type + (IsTextType(type) ? " COLLATE NOCASE" : "");
    list += (list.empty() ? "" : ", ") + col;
    old_values += ", OLD." + col;
    new_values += ", NEW." + col;
  }
  const std::string added = QuoteName(CaptureName("new", table));
  const std::string removed = QuoteName(CaptureName("old", table));
  // The trigger looks a statement's rows up by these columns once for every row it walks: a
  // statement of many rows would read all of them for each.
  int key = 0;
  for (const auto& [name, type] : columns) {
    // The lookups must be in upper case to match; names the table lacks are simply passed over.
    if (std::find(lookups.begin(), lookups.end(), UCase(name)) == lookups.end()) continue;
    for (const auto& [capture_table, what] : {std::pair{&added, "newkey"}, {&removed, "oldkey"}}) {
      // _level leads the index because both views filter on it.
      keys += "CREATE INDEX temp." + QuoteName(CaptureName(what + std::to_string(key), table)) +
              " ON " + *capture_table + " (_level, " + QuoteName(name) + "); ";
    }
    ++key;
  }
  const std::string on = " ON main." + QuoteName(table) + " WHEN kest_capture_level() > 0 BEGIN ";
  // The values are matched to the columns by position, level first, so they must keep the order of
  // the definition. The table name carries no schema, as SQLite forbids a qualified one in a
  // trigger's INSERT.
  auto into = [](const std::string& capture, const std::string& values) {
    return "INSERT INTO " + capture + " VALUES (kest_capture_level()" + values + "); ";
  };
  // Dropping the tables takes their indexes along. An UPDATE at level 1 that changes row 7 from A
  // to B stores (1, 7, A) as old and (1, 7, B) as new.
  const std::string sql =
      "DROP TRIGGER IF EXISTS temp." + QuoteName(CaptureName("ins", table)) +
      "; DROP TRIGGER IF EXISTS temp." + QuoteName(CaptureName("upd", table)) +
      "; DROP TRIGGER IF EXISTS temp." + QuoteName(CaptureName("del", table)) +
      "; DROP VIEW IF EXISTS temp." + InsertedView(table) + "; DROP VIEW IF EXISTS temp." +
      DeletedView(table) + "; DROP TABLE IF EXISTS temp." + added + "; DROP TABLE IF EXISTS temp." +
      removed + "; CREATE TEMP TABLE " + added + " (_level INTEGER" + definition +
      "); CREATE TEMP TABLE " + removed + " (_level INTEGER" + definition + "); " + keys +
      "CREATE TEMP VIEW " + InsertedView(table) + " AS SELECT " + list + " FROM " + added +
      " WHERE _level = kest_trigger_scope()" + "; CREATE TEMP VIEW " + DeletedView(table) +
      " AS SELECT " + list + " FROM " + removed + " WHERE _level = kest_trigger_scope()" +
      "; CREATE TEMP TRIGGER " + QuoteName(CaptureName("ins", table)) + " AFTER INSERT" + on +
      into(added, new_values) + "END; CREATE TEMP TRIGGER " + QuoteName(CaptureName("upd", table)) +
      " AFTER UPDATE" + on + into(removed, old_values) + into(added, new_values) +
      "END; CREATE TEMP TRIGGER " + QuoteName(CaptureName("del", table)) + " AFTER DELETE" + on +
      into(removed, old_values) + "END;";
  // A change elsewhere in the file's schema (a statistics table, another table's index) leaves
  // them as they are, and the rows they hold with them.
  if (capture.ready && capture.definition == sql) {
    capture.schema_version = schema;
    return true;
  }
  // Running the script discards any rows captured so far for this table. The fields below change
  // only once it has succeeded.
  if (!ExecText(db_, sql, error)) return false;
  capture.ready = true;
  capture.schema_version = schema;
  capture.definition = sql;
  return true;
}

// Needs the tables that Ensure makes. Rows of other levels stay, so clearing level 2 leaves those
// of an outer statement at level 1.
bool ChangeCapture::Clear(const std::string& table, int level, std::string& error) {
  // The level is bound, so that one kept statement per table serves every level.
  for (const char* capture : {"new", "old"}) {
    sqlite3_stmt* stmt = statements_.Cached(
        "DELETE FROM temp." + QuoteName(CaptureName(capture, table)) + " WHERE _level = ?1", error);
    if (stmt == nullptr) return false;
    sqlite3_bind_int(stmt, 1, level);
    if (!statements_.Step(stmt, error)) return false;
  }
  return true;
}

}  // namespace kest::fusion::sqlite
