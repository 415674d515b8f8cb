/*
 * Reads and replaces single settings through the program's shared SQL object, p.core.pSQL. Both
 * entry points stop early without a settings table, then let the key type pick the value column,
 * and build their WHERE clause with the same helper. Each statement's results are released before
 * the next one runs or the function returns.
 */
#include "run/settings_table.h"

#include "base/text.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"

namespace kest {

namespace {

// An empty key is left out of the condition, so it matches every value: "A", "", "C" filters on
// MASTER_KEY and SUB_KEY only. With all three empty there is no WHERE and the statement covers the
// whole table.
std::string KeyCondition(const std::string& master_key, const std::string& section_key,
                         const std::string& sub_key) {
  std::string condition;
  auto add = [&](const char* comparison, const std::string& key) {
    if (key.empty()) return;
    if (!condition.empty()) condition += " AND ";
    condition += comparison + Quoted(key) + "'";
  };
  add(" MASTER_KEY = '", master_key);
  add("SECTION_KEY = '", section_key);
  add("SUB_KEY = '", sub_key);
  return condition.empty() ? "" : " WHERE " + condition;
}

const char* ValueColumn(std::int32_t key_type) {
  if (key_type == kKeyTypeText) return "CHAR_VAL";
  if (key_type == kKeyTypeWhole) return "INT_VAL";
  return nullptr;
}

}  // namespace

std::string GetKestSetting(Program& p, const std::string& master_key,
                           const std::string& section_key, const std::string& sub_key,
                           std::int32_t key_type, const std::string& default_value) {
  if (!p.core.HasSettingsTable) return "";
  const char* column = ValueColumn(key_type);
  if (column == nullptr) return default_value;
  RunSQL(p, std::string("SELECT ") + column + " FROM [OWNER].KEST_SETTINGS" +
                KeyCondition(master_key, section_key, sub_key));
  std::string result = default_value;
  auto& sql = p.core.pSQL;
  // Only the first row is read, and a row that is found replaces the default even if its value is
  // empty.
  if (sql && sql->RowCount() != 0) result = sql->ColumnValue(1);
  if (sql) sql->ReleaseResults();
  return result;
}

bool SetKestSetting(Program& p, const std::string& master_key, const std::string& section_key,
                    const std::string& sub_key, std::int32_t key_type, const std::string& value) {
  if (!p.core.HasSettingsTable) return false;
  const char* column = ValueColumn(key_type);
  if (column == nullptr) return false;
  // The delete must name every key the insert names, or it would remove other settings.
  if (master_key.empty() || section_key.empty() || sub_key.empty()) return false;
  // Whole numbers stand unquoted in the SQL, so the text is first converted to a number and
  // formatted again.
  const std::string value_text =
      key_type == kKeyTypeText ? "'" + Quoted(value) + "'" : FormatWhole(Val(value));

  // Held by reference, so the null checks below see the pointer as each RunSQL leaves it.
  auto& sql = p.core.pSQL;
  RunSQL(p, "DELETE FROM [OWNER].KEST_SETTINGS" + KeyCondition(master_key, section_key, sub_key));
  if (sql) sql->ReleaseResults();
  RunSQL(p, std::string("INSERT INTO [OWNER].KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, "
                        "KEY_TYPE, ") +
                column + ") VALUES('" + Quoted(master_key) + "','" + Quoted(section_key) + "','" +
                Quoted(sub_key) + "'," + std::to_string(key_type) + ", " + value_text + ")");
  bool inserted = false;
  if (sql) {
    // Read before the release; this count decides the return value.
    inserted = sql->RowsAffected() != 0;
    sql->ReleaseResults();
  }
  return inserted;
}

}  // namespace kest
