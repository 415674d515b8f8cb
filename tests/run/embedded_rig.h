#pragma once
// A Program over a temporary embedded DM installation, with fake clock, window system and
// settings, its log in a folder of its own, and the queue processor replaced by a recorder.
// LONDON holds the queue table and the queue triggers a test gives it.

#include <string>
#include <utility>
#include <vector>

#include "support/embedded_program.h"

namespace kest::testing {

class EmbeddedRig : public EmbeddedProgram {
 public:
  explicit EmbeddedRig(sample::LondonSetup london = sample::LondonSetup::kQueueTable)
      : EmbeddedProgram(london) {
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
                             " FOR INSERT, UPDATE AS SET NOCOUNT ON");
    }
  }

  // What the run handed to the queue processor: "SOURCE>TARGET" and the table.
  std::vector<std::pair<std::string, std::string>> handed;
};

}  // namespace kest::testing
