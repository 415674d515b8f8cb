#pragma once
// The program as the benchmarks drive it on an installation: the window system of an unattended
// run (nothing to pump, no box to show), the real clock and system calls, settings in memory,
// its log in the installation's folder and its DM connection started with LONDON current.

#include <memory>
#include <stdexcept>
#include <string>

#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/memory_settings.h"
#include "platform/system_calls.h"
#include "support/fakes.h"

namespace bench {

class BenchProgram {
 public:
  // `factory` gives the DM client's objects for the installation in `dir`.
  BenchProgram(const std::string& dir, const std::string& log_name,
               kest::fusion::sqlite::SqliteFusionFactory& factory)
      : registry_(kest::fusion::sqlite::MachineRegistryPath(dir)) {
    ports_.ui = &ui_;
    ports_.clock = &clock_;
    ports_.settings = &settings_;
    ports_.system = &system_;
    ports_.machine_registry = &registry_;
    ports_.fusion_factory = &factory;
    program_ = std::make_unique<kest::Program>(ports_);
    program_->core.LogFileName = dir + "/" + log_name;
    if (!kest::StartFusion(*program_) || !kest::ConnectLibrary(*program_, "LONDON")) {
      throw std::runtime_error("the DM connection did not start");
    }
  }

  kest::Program& program() { return *program_; }

 private:
  kest::testing::ScriptedUi ui_;
  kest::platform::SystemClock clock_;
  kest::platform::MemorySettings settings_;
  kest::platform::PosixSystemCalls system_;
  kest::platform::IniRegistry registry_;
  kest::Ports ports_;
  std::unique_ptr<kest::Program> program_;
};

}  // namespace bench
