// The main window's commands that open the secondary windows (pending rows, RightFax settings,
// DM settings), and the log-location button. Each puts back what it changed: the current
// library, the status line and the pointer.

#include <string>

#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

void KestSync::ButtonLogDir_Click() {
  Program& p = program_;
  CoreState& core = p.core;
  const std::string stored =
      p.ports.settings->GetSetting(kProductName, "General", "LogFile", core.LogFileName);
  const std::string chosen = p.ports.ui->SaveFileDialog("Select location for log file:", stored,
                                                        "Log files (*.log)|*.log", "LOG");
  // Cancelling changes nothing and says nothing.
  if (chosen.empty()) return;
  // The running program and the stored setting change together, so the next use of this button
  // starts its dialog from the file chosen here.
  core.LogFileName = chosen;
  p.ports.settings->SaveSetting(kProductName, "General", "LogFile", chosen);
  ButtonLogDir.SetToolTipText(chosen);
}

void KestSync::MNDisplayPendingRows_Click() {
  Program& p = program_;
  CoreState& core = p.core;
  UiPort& ui = *p.ports.ui;
  // Both are read before anything below can switch the library or overwrite the status line.
  const std::string kept_library = CurrentLibraryName(p);
  const std::string kept_caption = LabelStatus.Caption();

  // The early returns leave only this lambda, so a cancelled choice or a failed connection still
  // reaches the restoring steps after the call.
  const auto show = [&] {
    // With a single library there is nothing to choose, and the current one is used. Without a
    // Fusion object the choice counts as cancelled.
    if (core.Libs && core.Libs->Count() > 1) {
      auto chosen = core.Fusion ? core.Fusion->ChooseLibrary() : nullptr;
      if (!chosen) return;  // cancelled: nothing is shown
      ui.SetBusyPointer(true);
      ui.PumpEvents();
      const std::string name = chosen->Name();
      if (!ConnectLibrary(p, name)) {
        // A failed connection may also mean that the program has ended; then no box is shown.
        if (core.Ended) return;
        ShowMessageBox(p, "Error: Unable to connect to library " + name, mb::kCritical,
                       core.MessageTitle);
        return;
      }
    }
    SetFocus();
    ui.SetBusyPointer(true);
    ui.PumpEvents();
    // Tested only after the switch, because the answer has to concern the library just chosen.
    if (core.HasNeedsUpdating) {
      LabelStatus.SetCaption("Displaying Pending Rows...");
      p.KestSync_Summary.Show();
    } else {
      ShowMessageBox(p, "KestSync is not setup in " + CurrentLibraryName(p) + ".", mb::kExclamation,
                     core.MessageTitle);
    }
  };
  show();
  if (core.Ended) return;
  // An empty name means no library was current on entry, so there is none to return to. The result
  // is not tested: caption and pointer are restored either way, unless the program has ended.
  if (!kept_library.empty()) ConnectLibrary(p, kept_library);
  if (core.Ended) return;
  LabelStatus.SetCaption(kept_caption);
  ui.SetBusyPointer(false);
}

void KestSync::MNSetupRightFax_Click() {
  program_.KestRightFax.Show();
}

void KestSync::MNKestOptions_Click() {
  UiPort& ui = *program_.ports.ui;
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  program_.KestOptions.Show();
  ui.SetBusyPointer(false);
}

}  // namespace kest::ui
