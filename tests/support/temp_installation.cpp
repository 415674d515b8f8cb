#include "support/temp_installation.h"

#include <filesystem>
#include <stdexcept>

#include "base/text.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "sample/sample_installation.h"

namespace kest::testing {

namespace fs = fusion::sqlite;

TempInstallation::TempInstallation(sample::LondonSetup london) : path_(dir_.path().string()) {
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  std::string error;
  if (!sample::CreateSampleInstallation(path_, london, &error)) {
    throw std::runtime_error("cannot create the sample installation: " + error);
  }
  factory_ = std::make_unique<fs::SqliteFusionFactory>(path_, &chooser);
}

std::string TempInstallation::MachineRegistryPath() const {
  return fs::MachineRegistryPath(path_);
}

namespace {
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

bool Run(const std::string& home, const std::string& library, const std::string& sql,
         fs::QueryResult& result, std::string& error) {
  auto db = Open(home, library, error);
  if (!db) return false;
  fs::SqlFailure failure;
  if (!db->Execute(sql, result, failure)) {
    error = failure.description;
    return false;
  }
  return true;
}
}  // namespace

std::vector<std::vector<std::string>> TempInstallation::Rows(const std::string& library,
                                                             const std::string& sql) {
  fs::QueryResult result;
  if (!Run(path_, library, sql, result, last_error_)) return {};
  return result.rows;
}

std::string TempInstallation::Value(const std::string& library, const std::string& sql) {
  const auto rows = Rows(library, sql);
  return rows.empty() || rows[0].empty() ? "" : rows[0][0];
}

int TempInstallation::Exec(const std::string& library, const std::string& sql) {
  fs::QueryResult result;
  if (!Run(path_, library, sql, result, last_error_)) return -1;
  return result.rows_affected;
}

std::string TempInstallation::Id(const std::string& library, const std::string& table,
                                 const std::string& column, const std::string& value) {
  return Value(library, "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + column + " = '" +
                            ReplaceAll(value, "'", "''") + "'");
}

int TempInstallation::Queue(const std::string& table, const std::string& sid,
                            const std::string& target) {
  return Exec("LONDON",
              "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
              "RETRY_COUNT) VALUES ('DOCSADM." +
                  table + "', " + sid + ", '" + target + "', 0, 0)");
}

bool TempInstallation::Configure(const std::function<void(fs::InstallationConfig&)>& change) {
  fs::InstallationConfig config;
  if (!fs::ReadInstallation(path_, config, last_error_)) return false;
  change(config);
  return fs::WriteInstallation(path_, config, last_error_);
}

}  // namespace kest::testing
