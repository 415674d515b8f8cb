#include "ui/dialogs/kest_exclude.h"

#include <vector>

#include "core/program.h"
#include "setup/column_exclusions.h"

namespace kest::ui {

KestExclude::KestExclude(Program& program) : program_(program) {
  Design();
}

void KestExclude::Design() {
  SetCaption("Exclusions");
  SetGeometry(0, 0, kDesignWidth, kDesignHeight);
  SetVisible(false);
  CheckFrame.SetCaption("Select the columns you wish to exclude from synchronization:");
  CheckFrame.SetGeometry(120, 120, 7335, 615);
  ColCheck.Clear();
  CheckBox& first = ColCheck.Add();
  first.SetGeometry(120, 240, 2200, 255);
  first.SetVisible(false);
  ButtonOK.SetCaption("&OK");
  ButtonOK.SetGeometry(2280, 960, 975, 375);
  Button_Cancel.SetCaption("&Cancel");
  Button_Cancel.SetGeometry(4200, 960, 975, 375);
}

void KestExclude::Load() {
  if (Loaded()) return;
  Design();
  SetLoaded(true);
  Form_Load();
}

void KestExclude::Form_Load() {
  program_.ports.ui->SetBusyPointer(false);
}

void KestExclude::Form_Activate() {
  program_.ports.ui->SetBusyPointer(false);
}

void KestExclude::ButtonOK_Click() {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  ui.SetBusyPointer(true);
  const std::string& caption = Caption();
  const std::string table = caption.substr(0, caption.find(' '));
  std::vector<std::string> excluded;
  for (int i = 0; i < ColCheck.Count(); ++i) {
    if (ColCheck.Item(i).Value() == 1) excluded.push_back(ColCheck.Item(i).Caption());
  }
  // The source library is current: the menu editor made it so and the dialog is modal.
  const bool saved = SaveExclusions(p, table, excluded);
  ui.SetBusyPointer(false);
  if (p.core.Ended) return;
  // A save that failed has said why; the dialog stays open with the operator's ticks, to try
  // again or to cancel.
  if (saved) Button_Cancel_Click();
}

void KestExclude::Button_Cancel_Click() {
  std::int16_t cancel = 0;
  Form_Unload(cancel);
}

void KestExclude::Form_Unload(std::int16_t&) {
  program_.KestSync.SetFocus();
  SetVisible(false);
  SetLoaded(false);
  Design();
}

}  // namespace kest::ui
