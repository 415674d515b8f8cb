#pragma once
// A Program over a temporary embedded DM installation, with fake clock, window system and
// settings, its log in a folder of its own, and the queue processor replaced by a recorder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/date_text.h"
#include "core/log.h"
#include "platform/machine_registry.h"
#include "support/fakes.h"
#include "support/temp_installation.h"

namespace kest::testing {

class EmbeddedRig {
 public:
  explicit EmbeddedRig(bool with_queue = true)
      : inst(with_queue), registry(inst.MachineRegistryPath()) {
    Ports ports;
    ports.ui = &ui;
    ports.settings = &settings;
    ports.machine_registry = &registry;
    ports.clock = &clock;
    ports.system = &system;
    ports.fusion_factory = &inst.factory();
    program = std::make_unique<Program>(ports);
    program->run.ProgramFolder = inst.path();
    auto record = [this](Program&, const std::string& source, const std::string& target,
                         const std::string& table) {
      handed.push_back({source + ">" + target, table});
    };
    program->run.queue_work.process_table = record;
    program->run.queue_work.sync_whole_table = [this](Program&, const std::string& source,
                                                      const std::string& target,
                                                      const std::string& table) {
      handed.push_back({source + ">" + target, "whole " + table});
    };
  }

  // The queue trigger of each table, as setup would create it in the library.
  void AddTriggers(const std::string& library, const std::vector<std::string>& tables) {
    for (const auto& t : tables) {
      inst.Exec(library, "CREATE TRIGGER " + t + "_NEEDS_UPDATING ON DOCSADM." + t +
                             " FOR INSERT, UPDATE AS BEGIN SELECT 1 END");
    }
  }
  // One waiting queue row.
  void Queue(const std::string& table, int sid, const std::string& target) {
    inst.Exec("LONDON",
              "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
              "RETRY_COUNT) VALUES ('DOCSADM." +
                  table + "', " + std::to_string(sid) + ", '" + target + "', 0, 0)");
  }
  void Start(std::vector<std::string> arguments) {
    ui.arguments = std::move(arguments);
    program->KestSync.Form_Load();
  }

  // Today's log file.
  std::string Log() const {
    std::ifstream in(DailyLogFile(program->core.LogFileName, DateDigits(clock.now)),
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Setting(const std::string& section, const std::string& key) {
    return settings.GetSetting(kProductName, section, key, "<none>");
  }

  TempInstallation inst;
  FakeClock clock;
  ScriptedUi ui;
  FakeSystemCalls system;
  platform::IniRegistry registry;
  platform::MemorySettings settings;
  std::unique_ptr<Program> program;
  // What the run handed to the queue processor: "SOURCE>TARGET" and the table.
  std::vector<std::pair<std::string, std::string>> handed;
};

}  // namespace kest::testing
