/*
 * Creates a sample installation in a folder: one database per sample library, then the
 * installation file and the client version that tie them together. CreateSampleInstallation
 * refuses a folder already in use, and has a LibraryBuilder fill each new database with tables,
 * dictionary entries, sample rows and the key counter. The builder numbers rows from its own
 * counter and stores that in the library at the end, after which new keys come from the database.
 * LONDON can also get a bare queue table from the builder, or be made a source library once
 * everything else is written.
 */
#include "sample/sample_installation.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "sample/sample_schema.h"
#include "sample/source_library.h"
#include "setup/queue_tables.h"

namespace kest::sample {

using namespace fusion::sqlite;

namespace {

// One fixed time for the dictionary and sample rows, so that their LAST_UPDATE does not depend on
// when the sample is created.
constexpr const char* kSampleTime = "2026-12-01 08:00:00";

// Fills one new library in a single Build call. The bit tells which sample rows belong to it, and
// the database and library description are held by reference, so both must outlive the builder.
class LibraryBuilder {
 public:
  LibraryBuilder(LibraryDatabase& db, const SampleLibrary& library, unsigned bit)
      : db_(db), library_(library), bit_(bit), next_key_(library.first_key) {}

  bool Build(bool with_queue, std::string& error) {
    if (!db_.Exec("BEGIN", error)) return false;
    // Tables come first, then their dictionary rows, since the dictionary tables must exist before
    // anything is registered in them.
    for (const auto& table : LibraryTables()) {
      for (const auto& statement : CreateStatements(table)) {
        if (!Exec(statement, error)) return false;
      }
    }
    for (const auto& table : LibraryTables()) {
      if (table.registered && !Register(table, error)) return false;
    }
    // The rows go in as listed: one that refers to another with "@" needs that other row to be
    // inserted already.
    for (const auto& row : SampleRows()) {
      if ((row.libraries & bit_) != 0 && !Insert(row, error)) return false;
    }
    // Stored after the last call of Key, so that the counter covers all keys used so far.
    if (!Exec(std::string("INSERT INTO ") + kKeyCounters + " (name, value) VALUES ('SYSTEMKEY', " +
                  std::to_string(next_key_) + ")",
              error)) {
      return false;
    }
    if (!db_.Exec("COMMIT", error)) return false;
    // Comes after the COMMIT because AddQueueTable takes its keys from the SYSTEMKEY counter that
    // was just written.
    return !with_queue || AddQueueTable(error);
  }

 private:
  bool Exec(const std::string& sql, std::string& error) {
    if (db_.Exec(sql, error)) return true;
    // Names the statement in the error, cut to 120 characters because column rows make long ones.
    error += " (" + sql.substr(0, 120) + ")";
    return false;
  }

  // Counts up before use: with a first_key of 1000 the first key is 1001, and next_key_ is the
  // last key given out.
  std::string Key() { return std::to_string(++next_key_); }

  // Writes one row for the table and one for each column, every row with a key of its own.
  bool Register(const TableDef& table, std::string& error) {
    if (!Exec("INSERT INTO " + table.TableDictionary() +
                  " (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION, USER_MODIFIABLE, VALIDATION_TABLE, "
                  "IMPORT_INTO, LAST_UPDATE) VALUES (" +
                  Key() + ", " + QuoteString(table.name) + ", " + QuoteString(table.description) +
                  ", 'Y', " + (table.validation ? "'Y'" : "'N'") + ", 'N', '" + kSampleTime + "')",
              error)) {
      return false;
    }
    for (const auto& c : table.columns) {
      // The flags follow from the column's key role and reference: a "P" column is required and
      // allows no nulls, a "C" column is required but still allows them, and a column that names a
      // foreign table becomes a LOOKUP instead of an EDIT.
      const std::string sql =
          "INSERT INTO " + table.ColumnDictionary() +
          " (SYSTEM_ID, TBNAME, COLNAME, FTBNAME, FCOLNAME, CREATOR, PROTECTED, VISIBLEINLIST, "
          "USER_MODIFIABLE, USER_ADDED, REQUIRED, ALLUPPER, ALLOWNULLS, OBJECTTYPE, CMSKEY, "
          "KEYGROUP, PROMPT, CMSTYPE, COL_LENGTH, LAST_UPDATE) VALUES (" +
          Key() + ", " + QuoteString(table.name) + ", " + QuoteString(c.name) + ", " +
          QuoteString(c.ftbname) + ", " + QuoteString(c.fcolname) + ", '" + kSampleOwner +
          "', 'N', 'Y', 'Y', 'N', " + (c.cmskey == "P" || c.cmskey == "C" ? "'Y'" : "'N'") +
          ", 'N', " + (c.cmskey == "P" ? "'N'" : "'Y'") + ", " +
          QuoteString(c.ftbname.empty() ? "EDIT" : "LOOKUP") + ", " + QuoteString(c.cmskey) +
          ", '', " + QuoteString(c.prompt) + ", " + std::to_string(c.cmstype) + ", " +
          std::to_string(c.length) + ", '" + kSampleTime + "')";
      if (!Exec(sql, error)) return false;
    }
    return true;
  }

  // "@TABLE.COLUMN=VALUE": the parent key of that row in this library.
  bool Resolve(const std::string& reference, std::string& value, std::string& error) {
    const auto dot = reference.find('.');
    const auto eq = reference.find('=');
    // Without a dot, substr takes the rest of the text, so the lookup can run before the test
    // below rejects the reference.
    const TableDef* table = FindTable(reference.substr(1, dot - 1));
    if (dot == std::string::npos || eq == std::string::npos || table == nullptr) {
      error = "Bad sample reference " + reference;
      return false;
    }
    QueryResult result;
    SqlFailure failure;
    const ColumnDef* parent = table->ParentKey();
    // "@GROUPS.GROUP_ID=DOCS_USERS" selects the parent key from GROUPS where GROUP_ID =
    // 'DOCS_USERS'. The value may itself contain dots or equal signs, as the first of each is the
    // one that splits.
    const std::string sql = "SELECT " + (parent ? parent->name : "SYSTEM_ID") + " FROM " +
                            table->name + " WHERE " + reference.substr(dot + 1, eq - dot - 1) +
                            " = " + QuoteString(reference.substr(eq + 1));
    // Two matches are as bad as none: the reference would not say which row is meant.
    if (!db_.Execute(sql, result, failure) || result.rows.size() != 1) {
      error = "Sample reference " + reference + " is not found once in " + library_.name;
      return false;
    }
    value = result.rows[0][0];
    return true;
  }

  bool Insert(const SampleRow& row, std::string& error) {
    const TableDef* table = FindTable(row.table);
    if (table == nullptr) {
      error = "Sample row for unknown table " + row.table;
      return false;
    }
    std::string names, values;
    // Extends both lists together, so each value stays under its column name.
    auto add = [&](const std::string& name, const std::string& literal) {
      names += (names.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + literal;
    };
    const ColumnDef* parent = table->ParentKey();
    bool has_parent = false, has_update = false;
    for (const auto& [name, value] : row.values) {
      has_parent = has_parent || (parent && name == parent->name);
      has_update = has_update || name == "LAST_UPDATE";
      std::string v = value;
      // A leading "@" always means a reference, so a plain sample value cannot start with one. The
      // resolved key is added without quotes, other values as quoted strings.
      if (StartsWith(v, "@")) {
        if (!Resolve(value, v, error)) return false;
        add(name, v);
      } else {
        add(name, QuoteString(v));
      }
    }
    // A row that brings its own parent key keeps it and uses up no number.
    if (parent != nullptr && !has_parent) add(parent->name, Key());
    bool table_has_update = false;
    for (const auto& c : table->columns)
      table_has_update = table_has_update || c.name == "LAST_UPDATE";
    // Filled in only where the table has the column and the row does not set it.
    if (table_has_update && !has_update) add("LAST_UPDATE", std::string("'") + kSampleTime + "'");
    return Exec("INSERT INTO " + table->name + " (" + names + ") VALUES (" + values + ")", error);
  }

  // The queue table as the setup creates and registers it in a SQL Server library, sent in
  // the SQL Server form through the library's SQL handling.
  bool AddQueueTable(std::string& error) {
    using setup::SetupTable;
    const SetupTable queue = SetupTable::kNeedsUpdating;
    std::vector<std::string> statements = {
        setup::CreateTableStatement(queue, kSampleEngine),
        setup::GrantStatement(queue, kSampleEngine),
        setup::IndexStatement(queue, kSampleEngine),
    };
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
    // The tm fields count months from 0 and years from 1900; 1 December 2026 gives "12-01-2026".
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    // Keys now come from the database, as Build has already stored its own counter and Key would
    // give numbers the library does not know of.
    statements.push_back(
        setup::DocsTableRow(queue, static_cast<std::int32_t>(db_.NextKey("SYSTEMKEY")), date));
    for (const auto& tail : setup::RegisteredColumnTails(queue)) {
      statements.push_back(
          setup::DocsColumnRow(queue, static_cast<std::int32_t>(db_.NextKey("SYSTEMKEY")), tail));
    }
    for (const auto& sql : statements) {
      QueryResult result;
      SqlFailure failure;
      // The setup's statements carry [OWNER] as a placeholder, which must be replaced before they
      // are run.
      if (!db_.Execute(ReplaceAll(sql, "[OWNER]", kSampleOwner), result, failure)) {
        error = failure.description;
        return false;
      }
    }
    return true;
  }

  LibraryDatabase& db_;
  const SampleLibrary& library_;
  unsigned bit_;
  std::int64_t next_key_;
};

}  // namespace

bool CreateSampleInstallation(const std::string& dir, LondonSetup london, std::string* error) {
  std::string reason;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("Cannot create the folder " + dir + ": " + ec.message());
  // Tested before any database is opened, so an existing installation is left untouched.
  if (std::filesystem::exists(JoinPath(dir, kInstallationFile))) {
    return fail(dir + " already holds a DM installation; choose an empty folder");
  }
  InstallationConfig config;
  config.user = kSampleUser;
  config.token = kSampleToken;
  config.current_library = "LONDON";
  config.primary_library = "LONDON";
  config.dm_version = kSampleDmVersion;
  config.dm_patch_level = kSampleDmPatchLevel;
  // Each library takes the next bit in the order of SampleLibraries: 1, 2, 4 and so on. A row with
  // the mask 5 goes into the first and the third, so reordering the libraries would move the rows.
  unsigned bit = 1;
  for (const auto& sample : SampleLibraries()) {
    const std::string path = JoinPath(dir, sample.file);
    if (std::filesystem::exists(path))
      return fail(path + " already exists; choose an empty folder");
    LibraryConfig library;
    library.name = sample.name;
    library.database = sample.file;
    library.owner = kSampleOwner;
    library.engine = kSampleEngine;
    library.user_name = kSampleUser;
    library.primary_group = "DOCS_SUPERVISORS";
    library.session_user = kSampleOwner;
    library.database_name = sample.database_name;
    library.properties = {{"LIBRARY_NAME", sample.name},
                          {"DATABASE_NAME", sample.database_name},
                          {"OWNER", kSampleOwner},
                          {"ENGINE", "MSSQL"},
                          {"SERVER", "sql-" + LCase(sample.name) + "-01"},
                          {"DOCSERVER", sample.name + "_DS1"}};
    auto db = LibraryDatabase::Open(path, library, false, true, reason);
    if (!db) return fail(reason);
    LibraryBuilder builder(*db, sample, bit);
    // A source library gets its tables from the setup itself (source_library.h).
    const bool with_queue = london == LondonSetup::kQueueTable && sample.name == "LONDON";
    if (!builder.Build(with_queue, reason)) {
      return fail("Library " + sample.name + ": " + reason);
    }
    config.libraries.push_back(library);
    bit <<= 1;
  }
  // Written once all libraries are built, so a failure before this point leaves no installation
  // file behind.
  if (!WriteInstallation(dir, config, reason)) return fail(reason);
  if (!WriteDmClientVersion(dir, config.dm_version, config.dm_patch_level)) {
    return fail("Cannot write " + MachineRegistryPath(dir));
  }
  // Comes last because it is given only the folder and works on the installation written there.
  if (london == LondonSetup::kSource && !MakeSourceLibrary(dir, reason)) {
    return fail("Library LONDON: " + reason);
  }
  return true;
}

}  // namespace kest::sample
