// The main window's File menu items of its own, the About box, and the Setup menu's commands
// that reach the source-library setup.

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "setup/remove_from_library.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

namespace {

struct SetupCommand {
  const char* refusal;
  const char* first_status;
  const char* mode;
  const char* second_status;  // the chosen library's name follows
};

constexpr SetupCommand kSetupSource = {
    "You can't setup KestSync - you only have one library!",
    "Preparing to create KestSync tables and triggers", "Setup",
    "Loading Setup Form to create KestSync tables and triggers in "};
constexpr SetupCommand kInitialize = {
    "You can't initialize tables for KestSync - you only have one library!",
    "Preparing to initialize tables for KestSync", "Initialize",
    "Loading Setup Form to initialize tables for KestSync in "};

// Opens the setup window for a library the operator chooses. The window stays open after the
// command; its own buttons connect the library they work on.
void OpenSetupWindow(Program& p, const SetupCommand& command) {
  KestSync& w = p.KestSync;
  CoreState& core = p.core;
  UiPort& ui = *p.ports.ui;
  if (core.Libs && core.Libs->Count() == 1) {
    ShowMessageBox(p, command.refusal, mb::kExclamation, core.MessageTitle);
    return;
  }
  const std::string saved_status = w.LabelStatus.Caption();
  const std::string entry_library = CurrentLibraryName(p);
  w.LabelStatus.SetCaption(command.first_status);
  if (SelectLibrary(p)) {
    p.setup.SetupMode = command.mode;
    w.SetFocus();
    w.LabelStatus.SetCaption(command.second_status + CurrentLibraryName(p));
    ui.SetBusyPointer(true);
    ui.PumpEvents();
    p.KestLibSetup.Show();
  }
  if (core.Ended) return;
  ConnectLibrary(p, entry_library);
  w.LabelStatus.SetCaption(saved_status);
  ui.SetBusyPointer(false);
}

// Remove Source after the library is chosen: the two questions, the removal from the chosen
// library or from every library, and the result. Any answer but Yes to the first question, or
// Cancel to the second, removes nothing and reports nothing.
void RemoveSource(Program& p, const std::string& chosen) {
  KestSync& w = p.KestSync;
  CoreState& core = p.core;
  UiPort& ui = *p.ports.ui;
  if (ShowMessageBox(p,
                     "This procedure will remove the KestSync Triggers and the associated "
                     "tables from the library " +
                         chosen +
                         " (if they exist). \r\n\r\nAre you absolutely certain that you "
                         "want to do this?",
                     mb::kYesNo | mb::kQuestion | mb::kDefaultButton2,
                     core.MessageTitle) != mb::kAnswerYes) {
    return;
  }
  const std::int32_t everywhere = ShowMessageBox(
      p,
      std::string(kProductName) +
          " can also check to make sure that these Tables and Triggers do not exist in any "
          "other libraries. Do you want to do this now?",
      mb::kYesNoCancel | mb::kDefaultButton2, core.MessageTitle);
  if (everywhere == mb::kAnswerCancel || core.Ended) return;
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  int removed = 0;
  if (everywhere == mb::kAnswerYes) {
    std::vector<std::string> libraries;
    const std::int32_t count = core.Libs ? core.Libs->Count() : 0;
    for (std::int32_t i = 1; i <= count; ++i) {
      auto library = core.Libs->Item(i);
      libraries.push_back(library ? library->Name() : "");
    }
    for (const auto& library : libraries) {
      if (core.Ended) return;
      removed += RemoveFromLibrary(p, library) ? 1 : 0;
    }
  } else {
    removed += RemoveFromLibrary(p, chosen) ? 1 : 0;
  }
  if (core.Ended) return;
  const std::string result =
      removed != 0
          ? "Finished removing KestSync information from " + FormatWhole(removed) + " libraries."
          : "Notice: I did not remove KestSync from the selected libraries.";
  ShowMessageBox(p, result, mb::kInformation, core.MessageTitle);
  WriteLogWithSeparator(p, result);
  w.FetchTables(w.SourceLibraryCombo.Text());
}

}  // namespace

void KestSync::MNFileExit_Click() {
  Button_Exit_Click();
}

void KestSync::ViewerTimer_Timer() {
  WatchLogViewers(program_);
}

void KestSync::MNFileViewLog_Click() {
  CoreState& core = program_.core;
  if (core.CurrentLogFile.empty()) {
    // Nothing logged yet in this session: lines go to the day's file, not to the configured
    // name itself, so today's file is the one to show when an earlier session wrote it.
    const std::string today = TodaysLogFile(program_);
    std::error_code ec;
    core.CurrentLogFile = std::filesystem::is_regular_file(today, ec) ? today : core.LogFileName;
  }
  ViewLogFile(program_, core.CurrentLogFile);
}

void KestSync::MNFilePurgeLog_Click() {
  PurgeLogFile(program_, program_.core.CurrentLogFile);
}

void KestSync::MNTimeStampLogFile_Click() {
  MNTimeStampLogFile.SetChecked(!MNTimeStampLogFile.Checked());
}

void KestSync::MNHelp_Click() {
  UiPort& ui = *program_.ports.ui;
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  ui::KestSplash& about = program_.KestSplash;
  about.Load();
  about.AddDmVersionText();
  about.KestVersion.SetCaption(program_.core.ReleaseDate + " Build " + program_.core.BuildNumber);
  about.LabelStatus.SetCaption("Press any key to continue");
  ui.SetBusyPointer(false);
  ui.PumpEvents();
  about.ShowModal();
}

void KestSync::MNSetup_Click() {
  if (RefusedWhileARunIsUnderWay()) return;
  OpenSetupWindow(program_, kSetupSource);
}

void KestSync::MNInitialize_Click() {
  if (RefusedWhileARunIsUnderWay()) return;
  OpenSetupWindow(program_, kInitialize);
}

void KestSync::MNRemove_Click() {
  if (RefusedWhileARunIsUnderWay()) return;
  Program& p = program_;
  CoreState& core = p.core;
  UiPort& ui = *p.ports.ui;
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  const std::string saved_status = LabelStatus.Caption();
  const std::string entry_library = CurrentLibraryName(p);
  const int saved_verbose = CheckLogMethod.Value();
  CheckLogMethod.SetValue(1);
  LabelStatus.SetCaption("Preparing to remove KestSync information");

  try {
    if (SelectLibrary(p)) {
      const std::string chosen = CurrentLibraryName(p);
      SetFocus();
      LabelStatus.SetCaption("Preparing to remove KestSync information from " + chosen);
      RemoveSource(p, chosen);
    }
  } catch (const std::exception& e) {
    ReportError(p, -1, kProgramName, e.what());
  }

  if (core.Ended) return;
  if (!ConnectLibrary(p, entry_library) && !core.Ended) {
    ShowMessageBox(p, "Error: unable to connect to library " + entry_library, mb::kCritical,
                   core.MessageTitle);
  }
  CheckLogMethod.SetValue(saved_verbose);
  LabelStatus.SetCaption(saved_status);
  ui.SetBusyPointer(false);
  ui.PumpEvents();
}

}  // namespace kest::ui
