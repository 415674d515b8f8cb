// Seeding the queue of a source library with the existing rows of chosen tables, so that the
// next run copies them although nothing changed them: from the setup window (the ticked tables
// for the ticked targets) and from the main window's table list (one table for every remote
// library).

#include <cstdint>
#include <exception>
#include <string>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "queue_table/row_conditions.h"
#include "rowcopy/column_catalogue.h"
#include "setup/queue_triggers.h"

namespace kest {

namespace {

// The column whose values the table's queue rows carry as SID; "" when the table has none.
// `announce` shows on the status line that the dictionary is asked.
std::string SeedKeyColumn(Program& p, const std::string& table, bool announce) {
  std::string column = setup::MappedParentKey(table);
  if (!column.empty()) return column;
  if (announce) {
    SetStatus(p, "Retrieving DOCSCOLUMN info for " + table);
    Separator(p);
  }
  // With several parent-key columns the alphabetically first.
  RunSQL(p, "SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table) + " WHERE TBNAME = '" +
                Quoted(table) + "' AND CMSKEY = 'P' ORDER BY COLNAME");
  column = FirstValue(p);
  Release(p);
  return column;
}

// A seeding replaces the table's queue rows that carry no old key. A row that carries one (a
// rename, a move to another owner, a deletion) stays: without its old key the run would find no
// target row for it and add the row a second time. It stands for its key's fresh row, and starts
// its retries again as that row would: dropped at the retry limit it had reached, it would leave
// its key unqueued and the change would never arrive.
constexpr const char* kWithoutOldKeys =
    " AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL) AND (OLD_FOREIGN_KEY = '' OR "
    "OLD_FOREIGN_KEY IS NULL)";

// The condition of a seeded row of source row A for the library `target` (an expression): none
// of the table's rows waits for that key and library already, as the triggers add none beside
// a waiting one.
std::string NotWaitingAlready(const std::string& table, const std::string& key,
                              const std::string& target) {
  return " NOT EXISTS (SELECT * FROM [OWNER].NEEDS_UPDATING Q WHERE Q.SID = A." + key +
         " AND Q.TARGET_LIBRARY = " + target + " AND " + queue_table::TableNameIn(table, "Q.") +
         " AND " + queue_table::WaitingCondition("Q.") + ")";
}

std::string Joined(const ui::CheckBoxArray& list, bool (*ticked)(const ui::CheckBox&),
                   const std::string& leave_out = "") {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    const ui::CheckBox& box = list.Item(i);
    if (!ticked(box) || (!leave_out.empty() && box.Caption() == leave_out)) continue;
    if (!text.empty()) text += ", ";
    text += Trim(box.Caption());
  }
  return text;
}

bool TableTicked(const ui::CheckBox& box) {
  return box.Value() != 0;
}
bool TargetTicked(const ui::CheckBox& box) {
  return box.Value() == 1;
}

// The setup window's seeding, from its connection to its report.
void SeedFromWindow(ui::KestLibSetup& w) {
  Program& p = w.program();
  CoreState& core = p.core;
  const std::string source = w.SourceLibraryCombo.Text();
  auto fail = [&](const std::string& text) {
    SetStatus(p, text);
    Separator(p);
    ShowMessageBox(p, text, mb::kCritical, core.MessageTitle);
  };
  if (!ConnectLibrary(p, source)) {
    if (!core.Ended) fail("Error: Unable to connect to library " + source);
    return;
  }
  const std::string library = CurrentLibraryName(p);
  SetStatus(p, "Preparing to initialize KestSync for library " + library);
  Separator(p);
  if (!TableExists(p, "NEEDS_UPDATING")) {
    if (!core.Ended) fail("Error: NEEDS_UPDATING table does not exist in library " + library);
    return;
  }
  const std::string tables = Joined(w.TableBox, TableTicked);
  const std::string targets = Joined(w.LibBox, TargetTicked, source);
  if (tables.empty() || targets.empty()) {
    ShowMessageBox(p, "You have not selected any tables or target libraries to be initialized",
                   mb::kInformation, core.MessageTitle);
    return;
  }
  if (ShowMessageBox(p,
                     "This procedure will initialize the selected tables for selected target "
                     "libraries into NEEDS_UPDATING in Source Library " +
                         source + ":\r\n\r\nTables: " + tables + "\r\n\r\nTarget Libraries: " +
                         targets + "\r\n\r\nAre you sure you want to continue?",
                     mb::kYesNo | mb::kQuestion, core.MessageTitle) != mb::kAnswerYes) {
    return;
  }

  std::int64_t rows = 0;
  std::int64_t pairs = 0;
  p.ports.ui->SetBusyPointer(true);
  SetStatus(p, "Commencing initialization for source library " + library);
  Separator(p);
  for (int t = 0; t < w.TableBox.Count(); ++t) {
    if (core.Ended) return;
    if (!TableTicked(w.TableBox.Item(t))) continue;
    const std::string table = Trim(w.TableBox.Item(t).Caption());
    const std::string key = SeedKeyColumn(p, table, false);
    if (key.empty()) {
      WriteLog(p, "Unable to identify Parent key for table " + table);
      Separator(p);
      continue;
    }
    for (int l = 0; l < w.LibBox.Count(); ++l) {
      if (core.Ended) return;
      if (!TargetTicked(w.LibBox.Item(l))) continue;
      core.WorkLibrary = w.LibBox.Item(l).Caption();
      const std::string target = Quoted(core.WorkLibrary);
      SetStatus(p, "Initializing " + table + " for " + core.WorkLibrary);
      Separator(p);
      // Earlier rows of the table for the target go first, owner-qualified or bare.
      const std::string queued = " WHERE (TABLE_NAME = '[OWNER]." + Quoted(table) +
                                 "' OR TABLE_NAME = '" + Quoted(table) +
                                 "') AND TARGET_LIBRARY = '" + target + "'";
      RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING" + queued + kWithoutOldKeys);
      Release(p);
      RunSQL(p, "UPDATE [OWNER].NEEDS_UPDATING SET RETRY_COUNT = 0" + queued);
      Release(p);
      RunSQL(p,
             "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, "
             "LOCKED_BY, OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) SELECT DISTINCT '" +
                 target + "', '[OWNER]." + Quoted(table) + "', A." + key +
                 ", 0, '', '', 0, GETUTCDATE() FROM [OWNER]." + table + " A WHERE" +
                 NotWaitingAlready(table, key, "'" + target + "'"));
      const std::int32_t added = RowsAffected(p);
      Release(p);
      rows += added;
      if (added != 0) ++pairs;
    }
  }
  const std::string report = "Initialization complete with " + FormatWhole(double(rows)) +
                             " row(s) added to " + FormatWhole(double(pairs)) + " table(s).";
  SetStatus(p, report);
  Separator(p);
  ShowMessageBox(p, report, mb::kInformation, core.MessageTitle);
}

}  // namespace

void ui::KestLibSetup::TableInitialize() {
  // The window closes next: its lists stay disabled until then.
  FrameCheckBox.SetEnabled(false);
  FrameTable.SetEnabled(false);
  Operate([this] { SeedFromWindow(*this); }, false);
}

void ui::KestSync::MNTableInitialize_Click() {
  Program& p = program();
  CoreState& core = p.core;
  const std::string table = PopupTableName;
  if (table.empty() || RefusedWhileARunIsUnderWay()) return;
  UiPort& ui = *p.ports.ui;
  ui.SetBusyPointer(true);
  const std::string saved_status = LabelStatus.Caption();
  ui.PumpEvents();
  const std::string entry_library = CurrentLibraryName(p);

  try {
    const std::string source = SourceLibraryCombo.Text();
    if (!ConnectLibrary(p, source)) {
      if (!core.Ended) {
        ShowMessageBox(p, "Error: Unable to connect to library " + source, mb::kCritical,
                       core.MessageTitle);
      }
    } else if (!core.HasNeedsUpdating) {
      ShowMessageBox(p,
                     "Error: KestSync does not appear to be installed in library " +
                         CurrentLibraryName(p) +
                         " - if you wish for this library to be your Source Library, please run "
                         "Setup - Initial Setup - Setup Source",
                     mb::kExclamation, core.MessageTitle);
    } else if (const std::string key = SeedKeyColumn(p, table, true); key.empty()) {
      if (!core.Ended) {
        ShowMessageBox(
            p,
            "Error: Unable to identify the parent key (System_ID) column for table " + table + ".",
            mb::kExclamation, core.MessageTitle);
      }
    } else {
      SetStatus(p, "Removing any existing rows from NEEDS_UPDATING");
      Separator(p);
      const std::string queued = " WHERE TABLE_NAME = '[OWNER]." + Quoted(table) + "'";
      RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING" + queued + kWithoutOldKeys);
      Release(p);
      RunSQL(p, "UPDATE [OWNER].NEEDS_UPDATING SET RETRY_COUNT = 0" + queued);
      Release(p);
      SetStatus(p, "Adding rows to NEEDS_UPDATING");
      Separator(p);
      RunSQL(p,
             "INSERT INTO [OWNER].NEEDS_UPDATING (SID, STATUS, LOCKED_BY, TABLE_NAME, "
             "TARGET_LIBRARY, RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) SELECT A." +
                 key + ", 0, '', '[OWNER]." + Quoted(table) +
                 "', R.LIBRARY_NAME, 0, '', GETUTCDATE() FROM [OWNER]." + table +
                 " A, [OWNER].REMOTE_LIBRARIES R WHERE R.SYSTEM_ID <> 0 AND" +
                 NotWaitingAlready(table, key, "R.LIBRARY_NAME"));
      const std::int32_t added = RowsAffected(p);
      Release(p);
      if (!core.Ended) {
        ShowMessageBox(p, FormatWhole(added) + " row(s) added to NEEDS_UPDATING for table " + table,
                       mb::kInformation, core.MessageTitle);
      }
    }
  } catch (const std::exception& e) {
    ReportError(p, -1, kProgramName, e.what());
  }

  if (core.Ended) return;
  if (!ConnectLibrary(p, entry_library) && !core.Ended) {
    ShowMessageBox(p, "Error: Unable to connect to library " + entry_library, mb::kCritical,
                   core.MessageTitle);
  }
  LabelStatus.SetCaption(saved_status);
  ui.SetBusyPointer(false);
}

}  // namespace kest
