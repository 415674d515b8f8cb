#pragma once
// The whole program on an embedded DM installation, as the executable puts it together but with
// a fake clock, window system and settings, and its log in a folder of its own. Several can
// share one installation, each a computer of its own with its own DM objects.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/machine_registry.h"
#include "support/fakes.h"
#include "support/temp_installation.h"

namespace kest::testing {

class EmbeddedProgram {
 public:
  // On a new temporary installation of its own, made as `london` says.
  explicit EmbeddedProgram(sample::LondonSetup london = sample::LondonSetup::kSource);
  // On `shared`, as the computer `computer`, through a DM client of its own.
  EmbeddedProgram(TempInstallation& shared, const std::string& computer);
  EmbeddedProgram(const EmbeddedProgram&) = delete;
  EmbeddedProgram& operator=(const EmbeddedProgram&) = delete;

  // Starts the program as the operator's command line would (the main window's load event),
  // with these switches; with "/G" and "/X" it runs its pass and ends before this returns.
  void Start(std::vector<std::string> arguments);
  // Today's log file: its path and what it holds.
  std::string LogPath() const;
  std::string Log() const;
  std::string Setting(const std::string& section, const std::string& key);
  // The faults of the DM client this program uses.
  fusion::sqlite::FaultInjection& faults() { return factory_->faults(); }

 private:
  std::unique_ptr<TempInstallation> owned_;
  std::unique_ptr<fusion::sqlite::SqliteFusionFactory> own_factory_;
  fusion::sqlite::SqliteFusionFactory* factory_;

 public:
  TempInstallation& inst;
  FakeClock clock;
  ScriptedUi ui;
  FakeSystemCalls system;
  platform::IniRegistry registry;
  platform::MemorySettings settings;
  std::unique_ptr<Program> program;

 private:
  void Build(const std::string& folder);
};

}  // namespace kest::testing
