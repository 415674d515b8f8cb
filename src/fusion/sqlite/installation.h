#pragma once
// What the objects of one embedded DM installation share: its configuration, the open
// library files, which libraries are activated, the chooser and the injected faults.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fusion/library_chooser.h"
#include "fusion/sqlite/fault_injection.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/library_database.h"

namespace kest::fusion::sqlite {

class Installation {
 public:
  Installation(std::string home, LibraryChooser* chooser);

  // Reads installation.ini again; false (with load_error()) when it cannot be used.
  bool Load();
  bool loaded() const { return loaded_; }
  const std::string& load_error() const { return load_error_; }
  const std::string& home() const { return home_; }
  const InstallationConfig& config() const { return config_; }

  // The open database of a library, opened on first use and kept; null with a reason.
  LibraryDatabase* Database(const std::string& library, std::string& error);
  // Closes a library's database, to be opened afresh on its next use.
  void CloseDatabase(const std::string& library);
  // Goes up with every reading of installation.ini or closed database, which may close kept databases: a database
  // held from an earlier generation must be asked for again.
  std::uint64_t generation() const { return generation_; }

  bool IsActivated(const std::string& library) const;
  void SetActivated(const std::string& library);

  LibraryChooser* chooser() const { return chooser_; }
  FaultInjection faults;

 private:
  std::string home_;
  LibraryChooser* chooser_;
  InstallationConfig config_;
  bool loaded_ = false;
  std::string load_error_;
  std::uint64_t generation_ = 0;
  std::map<std::string, std::unique_ptr<LibraryDatabase>> databases_;  // by upper-cased name
  // Upper-cased names. Asked for on every switch of libraries, the few names there are are
  // compared one by one.
  std::vector<std::string> activated_;
};

}  // namespace kest::fusion::sqlite
