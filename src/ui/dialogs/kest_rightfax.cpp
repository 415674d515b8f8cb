/*
 * Lets the operator choose whether rows are exported, to which file and from which table. Show
 * resets the controls to their design, Form_Load fills them from the current library's lookup
 * tables and the stored settings, and the click handlers then work on what the controls hold.
 * Nothing is written to the settings until ButtonOK_Click has passed its checks. OK and a
 * confirmed Cancel both end in Close, which gives the focus to the main window and runs the same
 * Form_Unload as the close box.
 */
#include "ui/dialogs/kest_rightfax.h"

#include "base/text.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "rowcopy/rightfax_export.h"

namespace kest::ui {

namespace {

constexpr const char* kDefaultFileName = "codechg.csv";

// Uses the same product name and section as the saves in ButtonOK_Click; the two must stay in
// step, or saved values are no longer found.
std::string Setting(Program& p, const std::string& key, const std::string& default_value) {
  return p.ports.settings->GetSetting(kProductName, rightfax::kSection, key, default_value);
}

}  // namespace

KestRightFax::KestRightFax(Program& program) : program_(program) {
  Design();
}

void KestRightFax::Design() {
  SetCaption("Configure RightFax Export");
  SetGeometry(0, 0, 5400, 3000);
  SetVisible(false);
  CheckEnableRightFax.SetCaption("Enable RightFax Export");
  CheckEnableRightFax.SetToolTipText(
      "Check this box to enable exporting your billing info into RightFax");
  CheckEnableRightFax.SetValue(0);
  CheckEnableRightFax.SetGeometry(120, 120, 3000, 300);
  LabelExportDirectoryPrompt.SetCaption("Export Directory");
  LabelExportDirectoryPrompt.SetGeometry(120, 540, 3000, 255);
  SetExportPath("");
  LabelExportDirectory.SetGeometry(120, 810, 4500, 315);
  ButtonExportDirectory.SetCaption("..");
  ButtonExportDirectory.SetToolTipText("Click here to set the export directory");
  ButtonExportDirectory.SetGeometry(4680, 795, 480, 330);
  LabelTableExport.SetCaption("Table to export");
  LabelTableExport.SetGeometry(120, 1260, 3000, 255);
  // Form_Load only appends to this list, so it has to be emptied here or a second Show would list
  // the tables twice.
  ComboExportTable.Clear();
  ComboExportTable.SetToolTipText("Select the table to use for export");
  ComboExportTable.SetGeometry(120, 1530, 5040, 315);
  ButtonOK.SetCaption("&OK");
  ButtonOK.SetToolTipText("Press the OK button to save these settings");
  ButtonOK.SetGeometry(2760, 2040, 1095, 375);
  ButtonCancel.SetCaption("&Cancel");
  ButtonCancel.SetToolTipText("Press the Cancel button to ignore these settings");
  ButtonCancel.SetGeometry(4065, 2040, 1095, 375);
}

void KestRightFax::SetExportPath(const std::string& path) {
  LabelExportDirectory.SetCaption(path);
  LabelExportDirectory.SetToolTipText(path);
}

void KestRightFax::Show() {
  Design();
  SetLoaded(true);
  Form_Load();
  // Running the query in Form_Load can end the program; no modal loop may start after that.
  if (program_.core.Ended) return;
  ShowModal();
}

void KestRightFax::Form_Load() {
  Program& p = program_;
  const std::string wanted = Setting(p, rightfax::kTableKey, "MATTER");
  // The lookup tables that document profiles refer to, in the library current now.
  RunSQL(p,
         "SELECT DISTINCT FTBNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PROFILE' AND CMSKEY = "
         "'F' ORDER BY FTBNAME");
  if (p.core.Ended) return;
  int wanted_at = -1;
  if (fusion::PCDSQL* sql = Sql(p)) {
    // A failed statement counts as no rows: the dialog still opens, with an empty table list.
    const int rows = StatementFailed(*sql) ? 0 : sql->RowCount();
    for (int r = 1; r <= rows; ++r) {
      const std::string table = sql->ColumnValue(1);
      if (!table.empty()) {
        // Count() before AddItem is the zero-based index the new entry will get. Row numbers would
        // not do, because empty names are skipped: if row 1 is empty and row 3 matches, the index
        // is 1.
        if (table == wanted && wanted_at < 0) wanted_at = ComboExportTable.Count();
        ComboExportTable.AddItem(table);
      }
      if (sql->NextRow() == 0) break;
    }
    sql->ReleaseResults();
  }
  // Any nonzero number in the stored text ticks the box, so "1" and "-1" both load as 1.
  CheckEnableRightFax.SetValue(Val(Setting(p, rightfax::kEnableKey, "0")) != 0 ? 1 : 0);
  SetExportPath(Setting(p, rightfax::kFileKey, ""));
  // A saved table that the library no longer lists falls back to the first entry. An empty list
  // has no entry 0, so nothing is selected then.
  if (ComboExportTable.Count() > 0) ComboExportTable.SetListIndex(wanted_at < 0 ? 0 : wanted_at);
}

void KestRightFax::ButtonExportDirectory_Click() {
  Program& p = program_;
  // The file chosen last, else the suggested name in the program's folder.
  std::string initial = LabelExportDirectory.Caption();
  if (initial.empty()) {
    // With the program folder "/opt/kest" the file dialog starts at "/opt/kest/codechg.csv"; with
    // no folder known, at the bare file name.
    initial = p.run.ProgramFolder.empty() ? kDefaultFileName
                                          : p.run.ProgramFolder + "/" + kDefaultFileName;
  }
  const std::string chosen = p.ports.ui->SaveFileDialog(
      "Select location for RightFax export file:", initial, "csv files (*.csv)|*.csv", "csv");
  // An empty answer means no file was chosen, and the path already shown stays.
  if (chosen.empty()) return;
  SetExportPath(chosen);
  // With the file chosen, Enter presses OK; left on "..", it would open the file dialog again.
  ButtonOK.SetFocus();
}

void KestRightFax::ButtonOK_Click() {
  Program& p = program_;
  // The path and table are required only while the export is enabled, so it can be switched off
  // with either one blank. When both are missing, only the path is reported.
  if (CheckEnableRightFax.Value() != 0) {
    const char* missing = nullptr;
    if (LabelExportDirectory.Caption().empty()) {
      missing = "a valid directory to contain the export file";
    } else if (ComboExportTable.Text().empty()) {
      missing = "a table to export";
    }
    if (missing != nullptr) {
      ShowMessageBox(p,
                     std::string("Cannot save these settings - you have enabled RightFax "
                                 "exporting but you have not designated ") +
                         missing,
                     mb::kExclamation, p.core.MessageTitle);
      return;
    }
  }
  auto& settings = *p.ports.settings;
  settings.SaveSetting(kProductName, rightfax::kSection, rightfax::kEnableKey,
                       std::to_string(CheckEnableRightFax.Value()));
  settings.SaveSetting(kProductName, rightfax::kSection, rightfax::kFileKey,
                       LabelExportDirectory.Caption());
  settings.SaveSetting(kProductName, rightfax::kSection, rightfax::kTableKey,
                       ComboExportTable.Text());
  Close();
}

void KestRightFax::ButtonCancel_Click() {
  Program& p = program_;
  if (ShowMessageBox(p, "Are you sure you want to exit without saving?", mb::kYesNo + mb::kQuestion,
                     p.core.MessageTitle) != mb::kAnswerYes) {
    return;
  }
  Close();
}

// The cancel argument is ignored, so closing cannot be refused here. Design throws away edits that
// were not saved.
void KestRightFax::Form_Unload(std::int16_t&) {
  SetVisible(false);
  SetLoaded(false);
  Design();
}

void KestRightFax::Close() {
  program_.KestSync.SetFocus();
  std::int16_t cancel = 0;
  Form_Unload(cancel);
}

}  // namespace kest::ui
