/*
 * Lists the libraries and properties the DM connection offers and switches the program's current
 * library while the window is open. Show resets the form, loads the lists and then runs modally.
 * Picking a library connects to it and redraws the status bar and property value from whichever
 * library is current afterwards. LibraryAtOpen links opening to closing: Form_Load records the
 * name and Form_Unload connects to it again.
 */
#include "ui/dialogs/kest_options.h"

#include "core/library_connection.h"
#include "core/program.h"

namespace kest::ui {

KestOptions::KestOptions(Program& program) : program_(program) {
  Design();
  ComboLibList.OnClick([this] { ComboLibList_Click(); });
  ComboPropertyItem.OnClick([this] { ComboPropertyItem_Click(); });
}

// Runs at construction, before each load and after each unload, so lists and texts from one
// opening do not show up in the next.
void KestOptions::Design() {
  SetCaption("eDOCS Local Settings");
  SetGeometry(0, 0, 6000, 3000);
  SetVisible(false);
  FrameProperties.SetGeometry(60, 0, 5775, 1455);
  LabelLibList.SetCaption("Library:");
  LabelLibList.SetGeometry(120, 270, 1455, 255);
  ComboLibList.Clear();
  ComboLibList.SetGeometry(1620, 225, 4035, 315);
  LabelPropertyValue.SetCaption("Property Value:");
  LabelPropertyValue.SetGeometry(120, 660, 1455, 255);
  ComboPropertyItem.Clear();
  ComboPropertyItem.SetGeometry(1620, 615, 4035, 315);
  LabelPropertyResult.SetCaption("");
  LabelPropertyResult.SetGeometry(1620, 1020, 4035, 255);
  FrameButtons.SetGeometry(60, 1440, 5775, 615);
  ButtonExit.SetCaption("&Close");
  ButtonExit.SetGeometry(4560, 180, 1095, 330);
  // Design runs repeatedly, so the panels are added the first time only; later runs just blank
  // their texts.
  if (StatusBarInfo.Count() == 0) {
    StatusBarInfo.AddPanel("Your primary library");
    StatusBarInfo.AddPanel("Your User ID");
    StatusBarInfo.AddPanel("Your primary group");
  }
  for (int i = 1; i <= StatusBarInfo.Count(); ++i) StatusBarInfo.SetText(i, "");
  StatusBarInfo.SetGeometry(0, 0, 0, 300);  // along the window's bottom edge
  // Left empty when Form_Load finds no library, in which case Form_Unload has nothing to
  // reconnect.
  LibraryAtOpen.clear();
}

void KestOptions::Show() {
  Design();
  SetLoaded(true);
  Form_Load();
  // The message box and the event pumping in Form_Load can let other handlers run, so the end of
  // the program is checked before a modal window opens.
  if (program_.core.Ended) return;
  ShowModal();
}

void KestOptions::Form_Load() {
  Program& p = program_;
  auto& core = p.core;
  if (!core.Lib) {
    // Shown directly: the window itself reports it, whoever started the program.
    p.ports.ui->MessageBox("Library object not set - cannot continue", mb::kCritical,
                           core.MessageTitle);
    return;
  }
  LibraryAtOpen = core.Lib->Name();
  ShowUserInformation();
  if (core.Libs) {
    const int count = core.Libs->Count();
    for (int i = 1; i <= count; ++i) {
      if (auto library = core.Libs->Item(i)) ComboLibList.AddItem(library->Name());
    }
  }
  ComboLibList.SetText(core.Lib->Name());
  ComboPropertyItem.Clear();
  if (auto properties = core.Lib->Properties()) {
    const int count = properties->Count();
    for (int i = 1; i <= count; ++i) {
      if (auto property = properties->Item(i)) ComboPropertyItem.AddItem(property->Name());
    }
  }
  ComboPropertyItem.SetListIndex(0);
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

void KestOptions::ShowUserInformation() {
  auto& core = program_.core;
  auto primary = core.Fusion ? core.Fusion->PrimaryLibrary() : nullptr;
  StatusBarInfo.SetText(1, primary ? primary->Name() : "");
  StatusBarInfo.SetText(2, core.Lib ? core.Lib->UserName() : "");
  StatusBarInfo.SetText(3, core.Lib ? core.Lib->PrimaryGroup() : "");
}

void KestOptions::ShowPropertyValue() {
  auto& core = program_.core;
  // Blanked first, so that each early return, and a property the current library lacks, leaves no
  // value from the previous choice on screen.
  LabelPropertyResult.SetCaption("");
  if (!core.Lib) return;
  auto properties = core.Lib->Properties();
  if (!properties) return;
  if (auto property = properties->Item(ComboPropertyItem.Text())) {
    LabelPropertyResult.SetCaption(property->Value());
  }
}

void KestOptions::ComboPropertyItem_Click() {
  ShowPropertyValue();
}

void KestOptions::ComboLibList_Click() {
  Program& p = program_;
  const std::string chosen = ComboLibList.Text();
  if (p.core.Lib && chosen == p.core.Lib->Name()) return;
  p.ports.ui->SetBusyPointer(true);
  p.ports.ui->PumpEvents();
  // A library that does not connect leaves the DM client's own current library, which is
  // what the status bar and the value then describe.
  ConnectLibrary(p, chosen);
  if (p.core.Ended) return;
  ShowUserInformation();
  ShowPropertyValue();
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

void KestOptions::ButtonExit_Click() {
  std::int16_t cancel = 0;
  Form_Unload(cancel);
}

// The cancel argument is ignored, so closing cannot be refused.
void KestOptions::Form_Unload(std::int16_t&) {
  Program& p = program_;
  if (!LibraryAtOpen.empty()) {
    // The name is copied and the member cleared before connecting, so an unload arriving during
    // the connection finds it empty and does not connect a second time.
    const std::string library = LibraryAtOpen;
    LibraryAtOpen.clear();
    ConnectLibrary(p, library);
  }
  SetVisible(false);
  SetLoaded(false);
  Design();
}

}  // namespace kest::ui
