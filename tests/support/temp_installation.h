#pragma once
// A temporary embedded DM installation for integration tests: the sample installation in a
// fresh folder, a factory over it, and direct access to the library files for setting up and
// checking rows. The folder is removed at the end.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fusion/library_chooser.h"
#include "fusion/sqlite/fault_injection.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "sample/sample_installation.h"
#include "support/temp_dir.h"

namespace kest::testing {

// The DM library chooser with a scripted answer; records what it was offered.
class ScriptedChooser : public fusion::LibraryChooser {
 public:
  std::optional<std::string> Choose(const std::vector<std::string>& library_names,
                                    const std::string& current_library) override {
    offered = library_names;
    offered_current = current_library;
    ++times_asked;
    return answer;
  }
  std::optional<std::string> answer;  // nothing: the operator cancels
  std::vector<std::string> offered;
  std::string offered_current;
  int times_asked = 0;
};

class TempInstallation {
 public:
  // LONDON, NEWYORK and SYDNEY; LONDON a source library unless the test asks for less.
  explicit TempInstallation(sample::LondonSetup london = sample::LondonSetup::kSource);
  TempInstallation(const TempInstallation&) = delete;
  TempInstallation& operator=(const TempInstallation&) = delete;

  const std::string& path() const { return path_; }
  std::string MachineRegistryPath() const;
  fusion::sqlite::SqliteFusionFactory& factory() { return *factory_; }
  fusion::sqlite::FaultInjection& faults() { return factory_->faults(); }
  ScriptedChooser chooser;
  // The computer-wide locks of the programs that work on the installation (one computer's).
  std::shared_ptr<std::set<std::string>> held_locks = std::make_shared<std::set<std::string>>();

  // Direct access to a library's file, beside the DM objects: statements in the SQL Server
  // form (owner-qualified names allowed), not counted and never failed by injected faults. A
  // statement the installation refuses, or one that writes a value the server would not convert
  // into its column, runs in SQLite's own form, without the triggers.
  // The rows of a query (NULL as ""), empty on failure.
  std::vector<std::vector<std::string>> Rows(const std::string& library, const std::string& sql);
  // The first column of the first row, "" when there is none.
  std::string Value(const std::string& library, const std::string& sql);
  // Runs a statement; its changed rows, or -1 (with the reason in last_error()) on failure.
  int Exec(const std::string& library, const std::string& sql);
  const std::string& last_error() const { return last_error_; }
  // The SYSTEM_ID of the row of DOCSADM.`table` whose `column` is `value`; "" when none is.
  std::string Id(const std::string& library, const std::string& table, const std::string& column,
                 const std::string& value);
  // Queues one row of DOCSADM.`table` for `target` in LONDON, waiting and never retried yet; as
  // Exec.
  int Queue(const std::string& table, const std::string& sid, const std::string& target);
  // Reads installation.ini, lets `change` edit it and writes it back; false (with the reason in
  // last_error()) when it cannot be read or written.
  bool Configure(const std::function<void(fusion::sqlite::InstallationConfig&)>& change);

 private:
  TempDir dir_{"kestsync-dm"};  // declared first: removed after the factory has closed its files
  std::string path_;
  std::unique_ptr<fusion::sqlite::SqliteFusionFactory> factory_;
  std::string last_error_;
};

}  // namespace kest::testing
