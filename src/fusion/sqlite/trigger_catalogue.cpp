/*
 * Keeps a reading of the trigger table in memory and answers which triggers a change of a table
 * fires. Refresh calls Load when the reading is out of date; Load only groups the rows by table,
 * and Firing has Parse turn a table's rows into sorted triggers when that table is first asked
 * for. Firing does not test whether the reading is current, so Refresh has to come before it. The
 * methods that write the table clear current_ first, which makes the next Refresh read again.
 */
#include "fusion/sqlite/trigger_catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

// Case does not matter; the empty text Load puts for NULL ranks in the middle, as does any other
// word.
int Rank(const std::string& firing_order) {
  if (EqualsNoCase(firing_order, "First")) return 0;
  if (EqualsNoCase(firing_order, "Last")) return 2;
  return 1;
}

}  // namespace

bool TriggerCatalogue::Refresh(std::int64_t data_version, std::string& error) {
  if (current_ && data_version == data_version_) return true;
  if (!Load(error)) return false;
  current_ = true;
  data_version_ = data_version;
  return true;
}

std::shared_ptr<const TriggerCatalogue::TableTriggers> TriggerCatalogue::Firing(
    const std::string& table, tsql::Event event) {
  if (triggers_.empty() && recorded_.empty()) return nullptr;
  // Asked for every change: a table named as its key stands (upper-cased, as the statements
  // name it) is found without making the key.
  auto it = triggers_.find(table);
  if (it == triggers_.end()) {
    const std::string key = UCase(table);
    it = triggers_.find(key);
    if (it == triggers_.end()) {
      // A table without triggers is noted as one, to be found so at its next change.
      const auto recorded = recorded_.find(key);
      it = triggers_
               .emplace(key, recorded == recorded_.end()
                                 ? nullptr
                                 : std::make_shared<const TableTriggers>(Parse(recorded->second)))
               .first;
      // Parse has used the rows by now. triggers_ already holds the table, so the emptiness test
      // at the top still sees that there are triggers.
      if (recorded != recorded_.end()) recorded_.erase(recorded);
    }
  }
  // The result holds the table's triggers for other events too, so the caller still asks each one
  // whether it fires. A table with PL/SQL texts alone has an entry whose flags are all false, and
  // gives null here.
  if (it->second == nullptr || !it->second->fires[static_cast<int>(event)]) return nullptr;
  return it->second;
}

TriggerCatalogue::TableTriggers TriggerCatalogue::Parse(const std::vector<Recorded>& recorded) {
  TableTriggers table;
  for (const Recorded& r : recorded) {
    // A reference into the cache: a new text gets a null entry, filled below, and triggers with
    // equal texts share one parse.
    std::shared_ptr<const tsql::TriggerText>& parsed = parsed_[r.body];
    if (parsed == nullptr) {
      parsed = std::make_shared<const tsql::TriggerText>(tsql::ParseTrigger(r.body));
    }
    if (!parsed->transact_sql) continue;  // a PL/SQL text is recorded, never run
    for (int e = 0; e < 3; ++e) table.fires[e] = table.fires[e] || parsed->fires[e];
    for (const auto& column : parsed->lookup_columns) {
      if (std::find(table.lookups.begin(), table.lookups.end(), column) == table.lookups.end()) {
        table.lookups.push_back(column);
      }
    }
    table.triggers.push_back({r.name, r.rank, parsed});
  }
  // Rows come in id order and equal ranks must stay so: ids 1 to 4 with ranks 1, 0, 2, 1 run as 2,
  // 1, 4, 3.
  std::stable_sort(
      table.triggers.begin(), table.triggers.end(),
      [](const RecordedTrigger& a, const RecordedTrigger& b) { return a.rank < b.rank; });
  return table;
}

bool TriggerCatalogue::Load(std::string& error) {
  // Cleared first, so that a failed reading leaves no triggers of the previous one to fire.
  triggers_.clear();
  recorded_.clear();
  sqlite3_stmt* stmt = statements_.Cached(std::string("SELECT id, name, table_name, body, "
                                                      "COALESCE(firing_order, '') FROM ") +
                                              kTriggerCatalogue + " ORDER BY id",
                                          error);
  if (stmt == nullptr) return false;
  auto text = [&](int column) {
    // The text is fetched before its length, because fetching may convert the value and change its
    // byte count.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  };
  // The catalogue is read again after every rollback and every commit elsewhere, mostly with
  // the same texts: a table's texts are parsed only when a change of it asks for them (Firing),
  // and only those not parsed before.
  std::unordered_map<std::string, std::vector<Recorded>> tables;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    tables[UCase(text(2))].push_back({text(1), Rank(text(4)), text(3)});
  }
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  std::erase_if(parsed_, [&](const auto& parsed) {
    for (const auto& [name, recorded] : tables) {
      for (const Recorded& r : recorded) {
        if (r.body == parsed.first) return false;
      }
    }
    return true;
  });
  recorded_ = std::move(tables);
  return true;
}

bool TriggerCatalogue::Record(const std::string& name, const std::string& table,
                              const std::string& text, bool replace, std::int32_t& number,
                              std::string& message) {
  current_ = false;
  // OR REPLACE deletes the conflicting row and inserts a new one, so columns not listed here,
  // firing_order among them, take their defaults instead of the old row's values.
  const std::string insert =
      std::string(replace ? "INSERT OR REPLACE" : "INSERT") + " INTO " + kTriggerCatalogue +
      " (name, table_name, body, created) VALUES (?1, ?2, ?3, strftime('%Y-%m-%d %H:%M:%S','now'))";
  sqlite3_stmt* stmt = statements_.Cached(insert, message);
  if (stmt == nullptr) {
    number = SQLITE_ERROR;
    return false;
  }
  sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, text.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    // The low byte of an extended code is the primary one: 2067 (unique constraint) gives 19,
    // SQLITE_CONSTRAINT. The caller's number keeps the whole code.
    const bool duplicate = (sqlite3_extended_errcode(db_) & 0xff) == SQLITE_CONSTRAINT;
    number = sqlite3_extended_errcode(db_);
    message = duplicate ? "There is already an object named '" + name + "' in the database."
                        : std::string(sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool TriggerCatalogue::Drop(const std::string& name, SqlFailure& failure) {
  std::string error;
  current_ = false;
  sqlite3_stmt* stmt = statements_.Cached(
      std::string("DELETE FROM ") + kTriggerCatalogue + " WHERE name = ?1", error);
  if (stmt == nullptr) {
    failure = {SQLITE_ERROR, 3, error};
    return false;
  }
  sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  // A DELETE that matches no row also ends in SQLITE_DONE; only the change count tells that the
  // name is unknown.
  if (rc != SQLITE_DONE || sqlite3_changes(db_) == 0) {
    failure = {SQLITE_ERROR, 12,
               "Cannot drop the trigger '" + name +
                   "', because it does not exist or you do not have permission."};
    return false;
  }
  return true;
}

bool TriggerCatalogue::SetOrder(const std::string& name, const std::string& order,
                                SqlFailure& failure) {
  std::string error;
  current_ = false;
  sqlite3_stmt* stmt = statements_.Cached(
      std::string("UPDATE ") + kTriggerCatalogue + " SET firing_order = ?2 WHERE name = ?1", error);
  if (stmt == nullptr) {
    failure = {SQLITE_ERROR, 3, error};
    return false;
  }
  sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, order.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  // SQLite counts matched rows even when the value stays the same, so setting the same order twice
  // succeeds.
  if (rc != SQLITE_DONE || sqlite3_changes(db_) == 0) {
    failure = {SQLITE_ERROR, 12, "'" + name + "' is not a valid trigger name."};
    return false;
  }
  return true;
}

// Returns nothing to the caller: a table without triggers simply has no rows to delete.
void TriggerCatalogue::DropTable(const std::string& table) {
  current_ = false;
  std::string error;
  sqlite3_stmt* stmt = statements_.Cached(
      std::string("DELETE FROM ") + kTriggerCatalogue + " WHERE table_name = ?1", error);
  if (stmt != nullptr) {
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
}

}  // namespace kest::fusion::sqlite
