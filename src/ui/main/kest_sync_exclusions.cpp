// The main window's two column-exclusion editors: the Exclusions tab, which saves the ticks of
// the table it shows when the operator leaves the table or the tab, and the Setup menu's
// Exclusions entries, which open the exclusion dialog for one table. Both work on the source
// library and put the current library, the status line and the pointer back afterwards.

#include <string>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "setup/column_exclusions.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

namespace {

// How often the closing steps try to make the library current on entry current again.
constexpr int kReconnectAttempts = 3;

// What an editor changes and puts back at its end.
struct Kept {
  std::string caption;
  std::string library;
};

void ConnectFailed(Program& p, const std::string& library) {
  ShowMessageBox(p, "Error: unable to connect to library " + library, mb::kCritical,
                 p.core.MessageTitle);
}

void Closing(Program& p, const Kept& kept) {
  KestSync& w = p.KestSync;
  // A library that will not connect is tried a few times, the operator told each time; after
  // that whatever library the attempts left current stays.
  for (int attempt = 1; attempt <= kReconnectAttempts && !kept.library.empty(); ++attempt) {
    if (p.core.Ended || ConnectLibrary(p, kept.library)) break;
    if (p.core.Ended) break;
    ConnectFailed(p, kept.library);
  }
  w.LabelStatus.SetCaption(kept.caption);
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

}  // namespace

void KestSync::ComboExcTable_Validate(bool&) {
  Program& p = program_;
  const std::string chosen = ComboExcTable.Text();
  const bool on_tab = TabStrip.SelectedIndex() == kTabExclusions;
  if (on_tab && (chosen.empty() || chosen == CurrentExclusionTable)) return;
  const bool anything_to_save = ColumnBox.Count() > 0 && !CurrentExclusionTable.empty();
  // Leaving the tab only saves; with no list shown there is nothing to save, and no library
  // need be reached (there may be no source chosen at all).
  if (!on_tab && !anything_to_save) return;

  p.ports.ui->SetBusyPointer(true);
  const Kept kept{LabelStatus.Caption(), CurrentLibraryName(p)};
  p.ports.ui->PumpEvents();

  const std::string source = SourceLibraryCombo.Text();
  if (!ConnectLibrary(p, source)) {
    if (p.core.Ended) return;
    ConnectFailed(p, source);
    Closing(p, kept);
    return;
  }

  if (anything_to_save) {
    std::vector<std::string> excluded;
    for (int i = 1; i <= ColumnBox.Count(); ++i) {
      if (ColumnBox.At(i).checked) excluded.push_back(ColumnBox.At(i).text);
    }
    const bool saved = SaveExclusions(p, CurrentExclusionTable, excluded);
    if (p.core.Ended) return;
    // The operator's ticks stay on screen for another try: the list keeps its table, and the
    // combo names it again.
    if (!saved && on_tab) {
      ComboExcTable.SetText(CurrentExclusionTable);
      Closing(p, kept);
      return;
    }
  }
  // Leaving the tab keeps the list and the table it shows.
  if (!on_tab) {
    Closing(p, kept);
    return;
  }

  CurrentExclusionTable.clear();
  ColumnBox.Clear();
  SetStatus(p, "Retrieving DOCSCOLUMN info for " + chosen);
  WriteLog(p, std::string(80, '-'));
  const std::vector<std::string> columns = EligibleColumns(p, chosen);
  if (p.core.Ended) return;
  for (const std::string& column : columns) ColumnBox.Add({column, {}, false, false});
  CurrentExclusionTable = chosen;
  if (!columns.empty()) {
    LabelStatus.SetCaption("Retrieving exclusions from KESTSYNC_EXCLUSION");
    for (const std::string& column : ExcludedColumns(p, chosen)) {
      for (int i = 1; i <= ColumnBox.Count(); ++i) {
        if (ColumnBox.At(i).text == column) {
          ColumnBox.SetChecked(i, true);
          break;
        }
      }
    }
    if (p.core.Ended) return;
  }
  Closing(p, kept);
}

void KestSync::ComboExcTable_Click() {
  bool cancel = false;
  ComboExcTable_Validate(cancel);
}

void KestSync::MNExclusionTables_Click(int Index) {
  Program& p = program_;
  UiPort& ui = *p.ports.ui;
  if (Index < 0 || Index >= MNExclusionTables.Count()) return;
  ui.SetBusyPointer(true);
  Kept kept{LabelStatus.Caption(), ""};
  ui.PumpEvents();
  p.core.WorkLibrary = SourceLibraryCombo.Text();
  const std::string table = MNExclusionTables.Item(Index).Caption();
  kept.library = CurrentLibraryName(p);

  if (!ConnectLibrary(p, p.core.WorkLibrary)) {
    if (p.core.Ended) return;
    ConnectFailed(p, p.core.WorkLibrary);
    Closing(p, kept);
    return;
  }
  if (!p.core.HasNeedsUpdating) {
    ShowMessageBox(p,
                   "Error: KestSync does not appear to be installed in library " +
                       CurrentLibraryName(p) +
                       " - if you wish for this library to be your Source Library, "
                       "please run Setup - Initial Setup - Setup Source",
                   mb::kExclamation, p.core.MessageTitle);
    Closing(p, kept);
    return;
  }
  SetStatus(p, "Retrieving DOCSCOLUMN info for " + table);
  const std::vector<std::string> columns = EligibleColumns(p, table);
  if (p.core.Ended) return;
  if (columns.empty()) {
    Closing(p, kept);
    return;
  }
  LabelStatus.SetCaption("Retrieving exclusions from KESTSYNC_EXCLUSION");
  std::vector<std::string> entries;
  for (const std::string& column : ExcludedColumns(p, table))
    entries.push_back(table + ":" + column);
  if (p.core.Ended) return;

  LabelStatus.SetCaption("Loading Exclusion Form");
  ui.PumpEvents();
  KestExclude& dialog = p.KestExclude;
  dialog.Load();
  dialog.SetCaption(table + " Column Exclusion Setup");

  // Rows of three boxes; every row after the first makes the frame, the buttons' row and the
  // window 250 twips taller.
  int row_top = 250;
  const int column_width = dialog.CheckFrame.Geometry().width / 3 - 50;
  const auto grow = [](Control& c, int top_by, int height_by) {
    const Control::Rect& g = c.Geometry();
    c.SetGeometry(g.left, g.top + top_by, g.width, g.height + height_by);
  };
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    CheckBox& box = i == 0 ? dialog.ColCheck.Item(0) : dialog.ColCheck.Add();
    box.SetVisible(true);
    box.SetCaption(columns[static_cast<std::size_t>(i)]);
    int left = 120;
    switch (i % 3) {
      case 1:
        left = column_width + 120;
        break;
      case 2:
        left = 2 * column_width + 120;
        break;
      default:
        if (i > 0) {
          row_top += 250;
          grow(dialog.CheckFrame, 0, 250);
          grow(dialog.ButtonOK, 250, 0);
          grow(dialog.Button_Cancel, 250, 0);
          grow(dialog, 0, 250);
        }
    }
    // A new element of the array takes the height of the designed one.
    box.SetGeometry(left, row_top, column_width, dialog.ColCheck.Item(0).Geometry().height);
    ui.PumpEvents();
    box.SetValue(0);
    for (const std::string& entry : entries) {
      const std::size_t colon = entry.find(':');
      const std::string name = colon == std::string::npos ? entry : Trim(entry.substr(colon + 1));
      if (UCase(name) == UCase(box.Caption())) {
        box.SetValue(1);
        break;
      }
    }
  }

  LabelStatus.SetCaption("Exclusion Form Active");
  dialog.ShowModal();
  if (p.core.Ended) return;
  Closing(p, kept);
}

}  // namespace kest::ui
