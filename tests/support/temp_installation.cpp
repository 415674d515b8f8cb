/*
 * Builds the sample installation in a temporary folder and lets tests read and change its library
 * files behind the DM objects' back. The queries and updates go through one path: the
 * installation's configuration is read, the library's database is opened for that single
 * statement, and the statement is tried in the server's dialect first, then in SQLite's own form
 * where the dialect turns it down. Failures come back as an empty result, -1 or false, with the
 * reason left in a shared last error.
 */
#include "support/temp_installation.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "base/text.h"
#include "fusion/sqlite/dialect/accepted_forms.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "sample/sample_installation.h"

namespace kest::testing {

namespace fs = fusion::sqlite;

TempInstallation::TempInstallation(sample::LondonSetup london) : path_(dir_.path().string()) {
  // TempDir reports a failed mkdtemp only by an empty path, so it is checked before anything is
  // written. A throw from here on still removes the folder, because dir_ is already constructed.
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  std::string error;
  if (!sample::CreateSampleInstallation(path_, london, &error)) {
    throw std::runtime_error("cannot create the sample installation: " + error);
  }
  // The factory keeps to the chooser by address; as an earlier member, chooser is built before
  // factory_ and destroyed after it.
  factory_ = std::make_unique<fs::SqliteFusionFactory>(path_, &chooser);
}

std::string TempInstallation::MachineRegistryPath() const {
  return fs::MachineRegistryPath(path_);
}

namespace {
// Reads the configuration anew each time, so a change written by Configure counts for the next
// statement. Null means failure, with the reason in error.
std::unique_ptr<fs::LibraryDatabase> Open(const std::string& home, const std::string& library,
                                          std::string& error) {
  fs::InstallationConfig config;
  if (!fs::ReadInstallation(home, config, error)) return nullptr;
  const fs::LibraryConfig* lib = config.Find(library);
  if (lib == nullptr) {
    error = "no library " + library;
    return nullptr;
  }
  return fs::LibraryDatabase::Open(fs::JoinPath(home, lib->database), *lib, config.full_sync, false,
                                   error);
}

// A statement in SQLite's own form run on the library's file as it stands (no rewriting, no
// triggers), but for the owner qualifiers it drops; false with SQLite's message.
bool RunAsSqlite(fs::LibraryDatabase& db, const std::string& sql, fs::QueryResult& result,
                 std::string& error) {
  const fs::Tokens t = fs::Tokenize(sql);
  std::string text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // With the owner DOCSADM, the tokens DOCSADM . PROFILE leave only PROFILE: the inner step
    // passes the name, the loop's own step the dot. Other qualifiers, such as a table alias, stay.
    const bool owner = fs::IsName(t[i]) && i + 2 < t.size() && t[i + 1].IsPunct(".") &&
                       (EqualsNoCase(t[i].Name(), db.context().owner) ||
                        EqualsNoCase(t[i].Name(), "dbo"));
    if (owner) {
      ++i;
      continue;
    }
    text += t[i].text;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), text.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db.handle());
    return false;
  }
  result = fs::QueryResult{};
  const int columns = sqlite3_column_count(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    auto& row = result.rows.emplace_back();
    for (int c = 0; c < columns; ++c) {
      // SQLite's text pointer lasts only until the next step, so it is copied; a NULL column gives
      // a null pointer and becomes "".
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      row.emplace_back(value ? value : "");
    }
  }
  if (rc != SQLITE_DONE) error = sqlite3_errmsg(db.handle());
  // Only a statement without result columns sets the count, since sqlite3_changes would otherwise
  // still tell of an earlier change.
  if (columns == 0) result.rows_affected = sqlite3_changes(db.handle());
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE;
}

// Judges by how the message opens, as the rest varies with the value and the type.
bool IsConversionFailure(const std::string& cause) {
  for (const char* start : {"Conversion failed when converting the varchar value",
                            "The conversion of the varchar value", "Error converting data type",
                            "Arithmetic overflow error converting expression"}) {
    if (StartsWith(cause, start)) return true;
  }
  return false;
}

bool Run(const std::string& home, const std::string& library, const std::string& sql,
         fs::QueryResult& result, std::string& error) {
  auto db = Open(home, library, error);
  if (!db) return false;
  fs::SqlFailure failure;
  if (!db->Execute(sql, result, failure)) {
    // What the installation refuses, a test reads or writes in SQLite's own form; so it writes
    // a value the server would not convert into its column (a text into a number column), as a
    // file written by another program may hold one.
    if (fs::IsRefusal(failure.cause) || IsConversionFailure(failure.cause)) {
      return RunAsSqlite(*db, sql, result, error);
    }
    error = failure.description;
    return false;
  }
  return true;
}
}  // namespace

std::vector<std::vector<std::string>> TempInstallation::Rows(const std::string& library,
                                                             const std::string& sql) {
  fs::QueryResult result;
  // Rows fetched before a step failed are dropped, so a caller never gets part of a result.
  if (!Run(path_, library, sql, result, last_error_)) return {};
  return result.rows;
}

std::string TempInstallation::Value(const std::string& library, const std::string& sql) {
  const auto rows = Rows(library, sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

int TempInstallation::Exec(const std::string& library, const std::string& sql) {
  fs::QueryResult result;
  // Zero means the statement ran and changed nothing; -1 is kept for failure.
  if (!Run(path_, library, sql, result, last_error_)) return -1;
  return result.rows_affected;
}

std::string TempInstallation::Id(const std::string& library, const std::string& table,
                                 const std::string& column, const std::string& value) {
  // Quotes in the value are doubled, so O'Brien is searched as 'O''Brien'. When several rows
  // match, the first one returned counts.
  return Value(library, "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + column + " = '" +
                            ReplaceAll(value, "'", "''") + "'");
}

int TempInstallation::Queue(const std::string& table, const std::string& sid,
                            const std::string& target) {
  // The table is stored with its owner, so PROFILE is queued as DOCSADM.PROFILE; sid goes in
  // unquoted, as a number.
  return Exec("LONDON",
              "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
              "RETRY_COUNT) VALUES ('DOCSADM." +
                  table + "', " + sid + ", '" + target + "', 0, 0)");
}

bool TempInstallation::Configure(const std::function<void(fs::InstallationConfig&)>& change) {
  fs::InstallationConfig config;
  if (!fs::ReadInstallation(path_, config, last_error_)) return false;
  // Edits a copy in memory; when reading fails, change is not called and nothing is written.
  change(config);
  return fs::WriteInstallation(path_, config, last_error_);
}

}  // namespace kest::testing
