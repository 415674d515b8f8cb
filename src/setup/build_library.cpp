// Setting the product up in a source library from the setup window: the queue table and the
// exclusion table, created and registered where missing, the exclusions' first rows, the queue
// triggers, and the offer to take the product out of every other library.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "queue/queue_rows.h"
#include "setup/queue_tables.h"
#include "setup/remove_from_library.h"

namespace kest {

namespace {

using setup::SetupTable;

class LibraryBuild {
 public:
  explicit LibraryBuild(ui::KestLibSetup& window)
      : w_(window), p_(window.program()), engine_(p_.core.DatabaseEngine) {}

  // The steps from the connection to the closing report.
  void Run() {
    CoreState& core = p_.core;
    const std::string source = w_.SourceLibraryCombo.Text();
    if (!ConnectLibrary(p_, source)) {
      if (!core.Ended) Box("Error: Unable to connect to library " + source, mb::kCritical);
      return;
    }
    engine_ = core.DatabaseEngine;
    library_ = CurrentLibraryName(p_);
    Status("Preparing to setup KestSync for library " + library_);

    if (TableExists(p_, "NEEDS_UPDATING")) {
      Status("Checking that no pending rows exist");
      const std::int32_t pending = Count_Needs_Updating(p_, "", "", -1);
      if (core.Ended) return;
      if (pending != 0) {
        if (Ask("There are " + FormatWhole(pending) +
                " NEEDS_UPDATING row(s) still pending for update - do you want to continue "
                "anyway?") != mb::kAnswerYes) {
          WriteLog(p_, "Skipping library " + library_);
          return;
        }
      } else if (Ask("Library " + library_ +
                     " already has the required NEEDS_UPDATING table - continue anyway?") !=
                 mb::kAnswerYes) {
        SetStatus(p_, "NEEDS_UPDATING already exists - procedure canceled");
        return;
      }
    }
    if (Ask("This procedure will Setup the KestSync Tables and Triggers for the library " +
            library_ + ". \r\n\r\nAre you absolutely certain that want to do this?") !=
        mb::kAnswerYes) {
      return;
    }
    w_.SetFocus();

    // An existing table keeps its rows and its registration.
    if (!TableExists(p_, "NEEDS_UPDATING") && CreateTable(SetupTable::kNeedsUpdating)) {
      Register(SetupTable::kNeedsUpdating);
    }
    if (core.Ended) return;
    if (!TableExists(p_, "KESTSYNC_EXCLUSION") && CreateTable(SetupTable::kExclusion) &&
        Register(SetupTable::kExclusion)) {
      SeedExclusions();
    }
    if (core.Ended) return;
    // The library holds the queue table now: the window, Make Triggers and Go! take it as a
    // source from here on.
    ForgetLibraryTables(p_, library_);
    if (core.Ended) return;

    if (!w_.CreateTriggers(library_) && !core.Ended) {
      Box("Error: Unable to complete the setup of KestSync in library " + library_ +
              " - trigger creation unsuccessful",
          mb::kCritical);
    }
    if (core.Ended) return;

    if (Ask(std::string(kProductName) +
                " can also check to make sure that the KestSync Tables and Triggers do not exist "
                "in any other libraries. Do you want to do this now ?",
            mb::kDefaultButton2) == mb::kAnswerYes) {
      const std::string current = UCase(CurrentLibraryName(p_));
      std::vector<std::string> others;
      const std::int32_t count = core.Libs ? core.Libs->Count() : 0;
      for (std::int32_t i = 1; i <= count; ++i) {
        auto library = core.Libs->Item(i);
        const std::string name = library ? UCase(library->Name()) : "";
        if (name != current) others.push_back(name);
      }
      for (const auto& other : others) {
        if (core.Ended) return;
        RemoveFromLibrary(p_, other);
      }
    }

    w_.LastFetchedSource = "";
    const std::string report = "KestSync Setup complete for " + library_ + " - Check " +
                               core.CurrentLogFile + " for any errors.";
    SetStatus(p_, report);
    Box(report, mb::kInformation);
  }

 private:
  void Status(const std::string& text) {
    SetStatus(p_, text);
    WriteLog(p_, LogSeparator);
  }
  void Box(const std::string& text, std::int32_t style) {
    ShowMessageBox(p_, text, style, p_.core.MessageTitle);
  }
  // `default_button` mb::kDefaultButton2 makes No the answer Enter gives.
  std::int32_t Ask(const std::string& question, std::int32_t default_button = 0) {
    return ShowMessageBox(p_, question, mb::kYesNo | mb::kQuestion | default_button,
                          p_.core.MessageTitle);
  }
  void Execute(const std::string& sql) {
    if (sql.empty()) return;
    RunSQL(p_, sql);
    Release(p_);
  }

  // Drops what may be left of the table and creates it; whether it exists afterwards.
  bool CreateTable(SetupTable table) {
    const std::string name = setup::SetupTableName(table);
    Status("Dropping existing table " + name);
    Execute(setup::DropTableStatement(table, engine_));
    Status("Creating new table " + name);
    Execute(setup::CreateTableStatement(table, engine_));
    Execute(setup::GrantStatement(table, engine_));
    Execute(setup::IndexStatement(table, engine_));
    if (table == SetupTable::kExclusion) EventLoop(p_);
    if (TableExists(p_, name)) return true;
    const std::string text = "Error: " + name + " table NOT created";
    WriteLogWithSeparator(p_, text);
    Box(text, mb::kCritical);
    return false;
  }

  // A key for a registration row; 0 when the DM system gave none, which the operator is told.
  std::int32_t NewKey(const char* dictionary) {
    WriteLogWithSeparator(p_, std::string("Obtaining a System_ID for inserting a new ") +
                                  dictionary + " row into library " + library_);
    const std::int32_t key = NextSystemKey(p_);
    if (key == 0) {
      Box("Error: Unable to retrieve System_ID for inserting new row.\r\n(Note: This is a known "
          "OpenText issue described in SD017875)",
          mb::kExclamation);
      WriteLog(p_, LogSeparator);
    }
    return key;
  }

  // The table's DOCSTABLE row and a DOCSCOLUMN row per column; false when a key was missing
  // (the rows written before it stay).
  bool Register(SetupTable table) {
    const std::string name = setup::SetupTableName(table);
    Status("Updating DOCSTABLE for " + name);
    Execute("DELETE FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = '" + name + "'");
    std::int32_t key = NewKey("DOCSTABLE");
    if (key == 0) return false;
    Execute(setup::DocsTableRow(table, key, Today()));
    EventLoop(p_);

    Status("Updating DOCSCOLUMN for " + name);
    Execute("DELETE FROM [OWNER].DOCSCOLUMN WHERE TBNAME = '" + name + "'");
    for (const auto& tail : setup::RegisteredColumnTails(table)) {
      if (p_.core.Ended || (key = NewKey("DOCSCOLUMN")) == 0) return false;
      Execute(setup::DocsColumnRow(table, key, tail));
    }
    return true;
  }

  void SeedExclusions() {
    EventLoop(p_);
    const auto& seed = setup::ExclusionSeedStatements();
    Status("Inserting all LAST_UPDATE references into KESTSYNC_EXCLUSION");
    Execute(seed[0]);
    Execute(seed[1]);
    Status("Inserting all FORM references into KESTSYNC_EXCLUSION");
    Execute(seed[2]);
    Execute(seed[3]);
  }

  // Today as "MM-DD-YYYY".
  std::string Today() {
    const platform::DateTime now = p_.ports.clock->Now();
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", now.month, now.day, now.year);
    return text;
  }

  ui::KestLibSetup& w_;
  Program& p_;
  std::int32_t engine_;
  std::string library_;
};

}  // namespace

void ui::KestLibSetup::BuildLibrary() {
  FrameCheckBox.SetEnabled(false);
  FrameTable.SetEnabled(false);
  Operate([this] { LibraryBuild(*this).Run(); }, true);
  FrameCheckBox.SetEnabled(true);
  FrameTable.SetEnabled(true);
}

}  // namespace kest
