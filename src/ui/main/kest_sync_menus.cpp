// The main window's File menu items of its own and the About box.

#include "core/message_box.h"
#include "core/program.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

void KestSync::MNFileExit_Click() {
  Button_Exit_Click();
}

void KestSync::MNFileViewLog_Click() {
  CoreState& core = program_.core;
  if (core.CurrentLogFile.empty()) core.CurrentLogFile = core.LogFileName;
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

}  // namespace kest::ui
