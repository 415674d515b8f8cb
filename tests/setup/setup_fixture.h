#pragma once
// The whole program on an embedded DM installation (LONDON, NEWYORK, SYDNEY), started as the
// operator starts it, with the setup window reached through the main window's menus; and ways
// to look into the libraries afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fusion/sqlite/installation_config.h"
#include "support/embedded_program.h"
#include "ui/dialogs/kest_lib_setup.h"

namespace kest::testing {

class SetupTest : public ::testing::Test {
 protected:
  // LONDON holds the queue table but no queue trigger yet, unless the test asks otherwise.
  explicit SetupTest(sample::LondonSetup london = sample::LondonSetup::kQueueTable);

  // Changes a library's entry of the installation; before Start.
  void Configure(const std::string& library,
                 const std::function<void(fusion::sqlite::LibraryConfig&)>& change);
  // The program started without switches, with Verbose Logging on; every question is then
  // answered Yes unless a test scripts the answers.
  void Start();
  // The setup window as the Setup menu's Setup Source (or Initialize) command opens it for
  // the library the operator chooses.
  void Open(const std::string& library, bool initialize = false);
  // "&Make Triggers" in the setup window for `library` (opened unless it is open) with only
  // `tables` ticked, and only `targets` among the libraries when given; the window stays open.
  void MakeTriggers(const std::string& library, const std::set<std::string>& tables,
                    const std::optional<std::set<std::string>>& targets = std::nullopt);
  // Ticks the named entries of a list and unticks the others.
  static void TickOnly(ui::CheckBoxArray& list, const std::set<std::string>& names);
  static std::vector<std::string> Captions(const ui::CheckBoxArray& list, bool ticked_only = false);

  // The queue triggers recorded in a library: name, table and firing order, by name.
  std::vector<std::vector<std::string>> Triggers(const std::string& library);
  // The text a trigger was created with, as the library received it.
  std::string TriggerText(const std::string& library, const std::string& trigger);
  // The prompts of the boxes shown since the last call.
  std::vector<std::string> Boxes();
  // The log with every line's time stamp left out.
  std::string Log() const;
  // The column names of a table of a library, in their order.
  std::vector<std::string> Columns(const std::string& library, const std::string& table);

  EmbeddedProgram e;
  Program& p;
  TempInstallation& inst;
  ScriptedUi& ui;
  ui::KestLibSetup& w;

 private:
  std::size_t boxes_seen_ = 0;
};

}  // namespace kest::testing
