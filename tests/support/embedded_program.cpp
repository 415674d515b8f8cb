/*
 * Puts a Program together from fakes and an embedded installation on disk. Both constructors first
 * settle which installation and DM client factory are used, then call Build, which fills the ports
 * and creates the Program. Start comes after that: it stores the switches where the program will
 * ask for them and fires the main window's load event.
 */
#include "support/embedded_program.h"

#include "core/log.h"
#include "support/log_lines.h"

namespace kest::testing {

EmbeddedProgram::EmbeddedProgram(sample::LondonSetup london)
    : owned_(std::make_unique<TempInstallation>(london)),
      factory_(&owned_->factory()),
      inst(*owned_),
      registry(inst.MachineRegistryPath()) {
  Build(inst.path());
}

EmbeddedProgram::EmbeddedProgram(TempInstallation& shared, const std::string& computer)
    : own_factory_(
          std::make_unique<fusion::sqlite::SqliteFusionFactory>(shared.path(), &shared.chooser)),
      factory_(own_factory_.get()),
      inst(shared),
      registry(inst.MachineRegistryPath()) {
  system.computer_name = computer;
  // A folder for each computer name keeps programs that share an installation from using the same
  // program folder.
  const std::string folder = (std::filesystem::path(inst.path()) / computer).string();
  std::filesystem::create_directories(folder);
  Build(folder);
}

void EmbeddedProgram::Build(const std::string& folder) {
  Ports ports;
  ports.ui = &ui;
  ports.settings = &settings;
  ports.machine_registry = &registry;
  ports.clock = &clock;
  ports.system = &system;
  // Taken from the installation before the Program exists, so that programs sharing it compete for
  // the same lock names.
  system.held_locks = inst.held_locks;
  ports.fusion_factory = factory_;
  program = std::make_unique<Program>(ports);
  program->run.ProgramFolder = folder;
  ui.WatchStatus(*program);  // as the fakes' rig does: the status lines are recorded too
}

void EmbeddedProgram::Start(std::vector<std::string> arguments) {
  ui.arguments = std::move(arguments);
  program->KestSync.Form_Load();
}

std::string EmbeddedProgram::LogPath() const {
  return TodaysLogFile(*program);
}

std::string EmbeddedProgram::Log() const {
  return ReadFile(LogPath());
}

std::string EmbeddedProgram::Setting(const std::string& section, const std::string& key) {
  return settings.GetSetting(kProductName, section, key, "<none>");
}

}  // namespace kest::testing
