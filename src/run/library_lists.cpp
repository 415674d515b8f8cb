// The library lists of the main window: the source-library combo, the target list and the
// Libraries menu, with the switches "/S=" and "/T=" and the change of the source library.

#include <string>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "run/command_line.h"
#include "run/table_list.h"

namespace kest {

namespace {

void SetStatusFormCaption(Program& p, const std::string& text) {
  if (auto* label = StatusFormLabel(p)) label->SetCaption(text);
}

// The libraries of the installation as PlaceLibraries found them on entry, and the source
// chosen among them ("" when there is none to choose).
struct LibraryChoice {
  std::shared_ptr<fusion::Libraries> libs;
  int count = 0;
  std::string source;
};

// The source: "/S=", else the stored one, else the current library. False when an unattended
// run names no library of the installation: the program is ending.
bool ChooseSource(Program& p, ui::KestSync& w, LibraryChoice& choice) {
  const std::string& cl = p.core.CommandLine;
  const std::string current = CurrentLibraryName(p);
  choice.source = p.ports.settings->GetSetting(kProductName, "General", "SourceLibrary", current);
  if (!HasSwitch(cl, "/S=")) {
    if (choice.source.empty()) choice.source = current;
    return true;
  }
  choice.source = current;
  const std::string value = SwitchValue(cl, "/S=");
  for (int i = 1; i <= choice.count; ++i) {
    const auto lib = choice.libs->Item(i);
    if (lib && BeginsWithName(value, lib->Name())) {
      choice.source = lib->Name();
      WriteLogWithSeparator(p, "Command-switch set source library to " + choice.source);
      return true;
    }
  }
  const std::string named =
      "Command-switch /S=" + SwitchName(value) + " names no library of this DM installation";
  if (UnattendedRun(p)) {
    // Copying from a library the administrator did not name is worse than not running.
    WriteLogWithSeparator(p, "Error: " + named + " - cannot continue");
    p.run.RunHadFailures = true;
    NoteEndReason(p, "run", "the run was refused: " + named);
    std::int16_t cancel = 0;
    w.Form_Unload(cancel);
    return false;
  }
  WriteLogWithSeparator(p, "Warning: " + named + "; the source library is " + choice.source);
  return true;
}

// A source that cannot be connected is no source: the window comes up without one. False when
// the program is ending (unattended, or ended under the switch).
bool ConnectSource(Program& p, ui::KestSync& w, LibraryChoice& choice) {
  w.UnreachableSource.clear();
  if (ConnectLibrary(p, choice.source)) return true;
  if (p.core.Ended) return false;
  const std::string text = "Error! Unable to connect to source library " + choice.source;
  WriteLogWithSeparator(p, text);
  ShowRunPathMessage(p, text, mb::kCritical);
  // Unattended, nobody is there to choose another source: the run is refused, with the status
  // of a run that finds its source unreachable when it starts. Otherwise the window comes up
  // with no source chosen, so that the operator can choose one; ending here would refuse every
  // later start as well, as the failed choice stays stored.
  if (UnattendedRun(p)) {
    p.run.RunHadFailures = true;
    NoteEndReason(p, "run",
                  "the run was refused: unable to connect to source library " + choice.source);
    std::int16_t cancel = 0;
    w.Form_Unload(cancel);
    return false;
  }
  w.UnreachableSource = choice.source;
  choice.source.clear();
  return true;
}

// Every library into the Libraries menu, the source combo and the target list. The index of
// the source in the combo, -1 for none.
int ListLibraries(Program& p, ui::KestSync& w, const LibraryChoice& choice) {
  ResetListColumn(w.LibBox, "Target libraries");
  w.LibBox.Clear();
  if (w.TableBox.ColumnHeaders().empty()) {
    w.TableBox.AddColumnHeader("Tables", ListColumnWidth(w.TableBox));
  }
  // Until a source's tables fill it (and head it "Columns").
  ResetListColumn(w.ColumnBox, "Exclusion columns");

  SetStatusFormCaption(p, "Setting Libraries");
  w.SourceLibraryCombo.OnClick(nullptr);
  w.SourceLibraryCombo.Clear();
  w.SourceLibraryCombo.OnClick([&w] { w.SourceLibraryCombo_Click(); });
  const std::string& source = choice.source;
  int select = source.empty() ? -1 : 0;
  for (int i = 1; i <= choice.count; ++i) {
    const auto lib = choice.libs->Item(i);
    const std::string name = lib ? lib->Name() : "";
    // Element 0 of the Libraries menu is part of the window's design.
    if (i - 1 < w.MNLibList.Count()) {
      w.MNLibList.Item(i - 1).SetCaption(UCase(name));
    } else {
      w.MNLibList.Add(UCase(name));
    }
    w.SourceLibraryCombo.AddItem(UCase(name));
    if (!source.empty() && UCase(source) == UCase(name)) select = i - 1;
    w.LibBox.Add({.text = name});
  }
  // The switch to the current library came before the entries: the mark goes on here.
  MarkLibraryMenu(p, CurrentLibraryName(p));
  return select;
}

// A "/T=" that names no library of the installation leaves that library's changes queued
// while the run looks fine: it is an error of the start, which ends with a failure status
// (the targets that are named still run).
void CheckTargetSwitches(Program& p, const ui::KestSync& w) {
  const std::string& cl = p.core.CommandLine;
  std::string told;
  for (const auto& value : SwitchValues(cl, "/T=")) {
    bool names_one = false;
    for (int i = 1; i <= w.LibBox.Count() && !names_one; ++i) {
      names_one = BeginsWithName(value, w.LibBox.At(i).text);
    }
    if (names_one) continue;
    const std::string named =
        "Command-switch /T=" + SwitchName(value) + " names no library of this DM installation";
    WriteLogWithSeparator(p, "Error: " + named + " - no target is ticked for it");
    told += (told.empty() ? "" : "; ") + named;
  }
  p.run.UnknownTargetSwitches = told;
  if (told.empty()) return;
  p.run.RunHadFailures = true;
  NoteEndReason(p, "targets", told);
}

// The targets: those "/T=" names, else those stored ticked; never the source.
void TickTargets(Program& p, ui::KestSync& w, const std::string& source) {
  const std::string& cl = p.core.CommandLine;
  CheckTargetSwitches(p, w);
  for (int i = 1; i <= w.LibBox.Count(); ++i) {
    const std::string name = w.LibBox.At(i).text;
    if (!cl.empty()) {
      w.LibBox.SetChecked(i, false);
      if (SomeSwitchNames(cl, "/T=", name)) {
        w.LibBox.SetChecked(i, true);
        WriteLogWithSeparator(p, "Command-switch set target library to " + name);
      }
    } else if (!source.empty() && UCase(name) == UCase(source)) {
      w.LibBox.SetChecked(i, false);
    } else {
      w.LibBox.SetChecked(i, Val(p.ports.settings->GetSetting(kProductName, "KestSync_Session",
                                                              "Library " + name, "-1")) != 0);
    }
  }
}

}  // namespace

void ui::KestSync::PlaceLibraries() {
  Program& p = program();
  const std::string kept_caption = LabelStatus.Caption();
  p.ports.ui->SetBusyPointer(true);
  SetStatusFormCaption(p, "Setting Tables and Libraries");
  p.ports.ui->PumpEvents();
  const std::string& cl = p.core.CommandLine;
  if (!cl.empty()) WriteLogWithSeparator(p, "Command-switches: " + cl);

  LibraryChoice choice;
  choice.libs = p.core.Libs;
  choice.count = choice.libs ? choice.libs->Count() : 0;
  if (!ChooseSource(p, *this, choice)) return;
  if (!ConnectSource(p, *this, choice)) return;
  const int select = ListLibraries(p, *this, choice);
  TickTargets(p, *this, choice.source);
  WriteLog(p, LogSeparator);

  // Selecting the source runs the source-change handling, which lists the source's tables.
  if (select >= 0) SourceLibraryCombo.SetListIndex(select);
  if (p.core.Ended) return;
  EnableGo();
  LabelStatus.SetCaption(kept_caption);
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

void ui::KestSync::SourceLibraryCombo_GotFocus() {
  PreviousSourceLibrary = SourceLibraryCombo.Text();
}

void ui::KestSync::SourceLibraryCombo_Click() {
  Program& p = program();
  // With no source chosen (start-up could not connect the stored one) the current library is
  // no source to go back to.
  if (PreviousSourceLibrary.empty() && UnreachableSource.empty()) {
    PreviousSourceLibrary = CurrentLibraryName(p);
  }
  const std::string chosen = SourceLibraryCombo.Text();
  if (chosen.empty() || (PreviousSourceLibrary == chosen && !ForceSourceReload)) return;

  ForceSourceReload = false;
  p.ports.ui->SetBusyPointer(true);
  p.ports.ui->PumpEvents();
  std::string kept_caption = LabelStatus.Caption();
  LabelStatus.SetCaption("Connecting to " + chosen);
  p.ports.ui->PumpEvents();

  // Putting the previous source back into the combo is no new source change. A previous name
  // the combo does not hold leaves it with no source.
  auto show_previous = [this] {
    int index = -1;
    for (int i = 0; i < SourceLibraryCombo.Count() && index < 0; ++i) {
      if (UCase(SourceLibraryCombo.Entry(i)) == UCase(PreviousSourceLibrary)) index = i;
    }
    SourceLibraryCombo.OnClick(nullptr);
    SourceLibraryCombo.SetListIndex(index);
    SourceLibraryCombo.OnClick([this] { SourceLibraryCombo_Click(); });
  };

  bool refused = true;
  if (!ConnectLibrary(p, chosen)) {
    if (p.core.Ended) return;
    ShowMessageBox(p, "Error: Unable to connect to library " + chosen, mb::kExclamation,
                   p.core.MessageTitle);
  } else if (!p.core.HasNeedsUpdating) {
    const std::string name = CurrentLibraryName(p);
    ShowMessageBox(p,
                   "Error: KestSync does not appear to be installed in library " + name +
                       " - if you wish for this library to be your Source Library, "
                       "please run Setup - Initial Setup - Setup Source and select library " +
                       name,
                   mb::kExclamation, p.core.MessageTitle);
  } else {
    refused = false;
    LabelStatus.SetCaption("Setting libraries");
    p.ports.ui->PumpEvents();
    FetchTables(chosen);
    if (p.core.Ended) return;
    // The source in force is the one to go back to, and the one whose choice changes nothing:
    // the name shown when the combo took the focus may be a source since replaced, whose
    // choice would then keep the replacing source's tables under its name.
    PreviousSourceLibrary = chosen;
  }
  // The start-up's word that it had no source is out of date once one is chosen.
  if (!refused && !UnreachableSource.empty()) {
    UnreachableSource.clear();
    kept_caption = "Waiting for user input";
  }
  // A library that cannot be connected is not kept as the choice either: it would be stored
  // and refused again at every start. The previous source comes back, as for a library
  // without the queue table.
  if (refused) {
    show_previous();
    SourceLibraryCombo.SetFocus();
    if (!PreviousSourceLibrary.empty() && !ForceSourceReload &&
        !ConnectLibrary(p, PreviousSourceLibrary)) {
      if (p.core.Ended) return;
      ShowMessageBox(p, "Error: Unable to connect to library " + PreviousSourceLibrary,
                     mb::kExclamation, p.core.MessageTitle);
    }
  }
  EnableGo();

  LabelStatus.SetCaption(kept_caption);
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

void ui::KestSync::MNLibList_Click(int index) {
  Program& p = program();
  if (index < 0 || index >= MNLibList.Count()) return;
  p.ports.ui->SetBusyPointer(true);
  p.ports.ui->PumpEvents();
  ConnectLibrary(p, MNLibList.Item(index).Caption());
  if (p.core.Ended) return;
  LabelStatus.SetCaption("");
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

void ui::KestSync::LabelLibraryName_MouseUp(int button, int shift, float x, float y) {
  constexpr int kRightButton = 2;
  if (button == kRightButton) PopupMenu(MNLibMain);
}

}  // namespace kest
