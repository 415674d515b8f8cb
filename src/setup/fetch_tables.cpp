// The setup window's lists: every library but the source as a target, and the tables the
// source's data dictionary offers for synchronisation, ticked where a queue trigger is on them.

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

namespace kest {

namespace {

// Validation tables, PROFILE's lookup tables and the DM tables the product synchronises.
constexpr const char* kCandidateQuery =
    "SELECT DISTINCT TABLE_NAME, SYSTEM_ID FROM [OWNER].DOCSTABLE WHERE (VALIDATION_TABLE = 'Y' "
    "OR TABLE_NAME IN (SELECT DISTINCT FTBNAME FROM [OWNER].DOCSCOLUMN WHERE "
    "TBNAME = 'PROFILE') OR "
    "TABLE_NAME IN ('REMOTE_LIBRARIES', 'DOCSERVERS', 'APPS', "
    "'APP_FILE_EXTNS', 'LAUNCH_METHODS', 'GROUPS', 'STOPWORDS', 'PEOPLEGROUPS', 'NETWORK_ALIASES', "
    "'FORM_USER', 'VOZARODE_ZODA', 'FORMS', 'SEARCH_FORM', "
    "'USER_ENTRY_FORM', 'LOOKUP_SECURITY'))"
    " ORDER BY TABLE_NAME";
constexpr const char* kZrCandidateQuery =
    "SELECT DISTINCT TABLE_NAME, SYSTEM_ID FROM [OWNER].ZR_DOCSTABLE WHERE VALIDATION_TABLE = 'Y'"
    " ORDER BY TABLE_NAME";

std::string InstalledTriggerQuery(std::int32_t engine) {
  if (IsOracle(engine)) {
    // The owner conditions are grouped: without the brackets every trigger owned by dbo would
    // be listed, whatever its name.
    return "SELECT TRIGGER_NAME, TABLE_NAME FROM DBA_TRIGGERS WHERE "
           "TRIGGER_NAME LIKE '%_NEEDS_UPDATING' AND (TABLE_OWNER = '[OWNER]' OR TABLE_OWNER = "
           "'dbo') ORDER BY TRIGGER_NAME";
  }
  return "SELECT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' "
         "FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND "
         "A.TYPE = 'TR' AND A.PARENT_OBJ = B.ID ORDER BY A.NAME";
}

// The table names of a candidate query, in its order; empty names left out.
void AddCandidates(Program& p, const char* query, std::vector<std::string>& candidates) {
  RunSQL(p, query);
  for (const auto& row : ReadRows(p, 1)) {
    if (!row[0].empty()) candidates.push_back(row[0]);
  }
}

}  // namespace

void ui::KestLibSetup::FetchTables(const std::string& source_library) {
  Program& p = program();
  CoreState& core = p.core;
  if (source_library == LastFetchedSource) return;
  if (!core.Libs || core.Libs->Count() == 1) return;
  UiPort& ui = *p.ports.ui;
  Label* status = StatusFormLabel(p);
  const std::string saved_status = status ? status->Caption() : "";
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  SetStatus(p, "Fetching Table Information for Setup from library " + source_library);
  WriteLog(p, LogSeparator);
  const std::string entry_library = CurrentLibraryName(p);

  if (ConnectLibrary(p, source_library)) {
    const std::string source = CurrentLibraryName(p);
    if (!InitializeMode()) {
      ButtonBuildLib.SetEnabled(!core.HasNeedsUpdating);
      ButtonBuildTriggers.SetEnabled(core.HasNeedsUpdating);
    }

    ClearList(LibBox);
    const std::int32_t count = core.Libs ? core.Libs->Count() : 0;
    for (std::int32_t i = 1; i <= count; ++i) {
      auto library = core.Libs->Item(i);
      if (library && library->Name() != source) PlaceEntry(LibBox, library->Name(), true);
    }

    std::vector<std::string> candidates;
    if (TableExists(p, "DOCSCOLUMN")) AddCandidates(p, kCandidateQuery, candidates);
    if (TableExists(p, "ZR_DOCSCOLUMN")) AddCandidates(p, kZrCandidateQuery, candidates);
    if (core.Ended) return;

    if (candidates.empty()) {
      const std::string text = "Error: No validation tables found in library " + source;
      WriteLog(p, text);
      WriteLog(p, std::string(80, '-'));
      ClearList(TableBox);
      ShowMessageBox(p, text, mb::kExclamation, core.MessageTitle);
    } else {
      ClearList(TableBox);
      for (const auto& table : candidates) PlaceEntry(TableBox, UCase(table), false);

      // A trigger counts for the table it is on, whatever its name says of the table.
      RunSQL(p, InstalledTriggerQuery(core.DatabaseEngine));
      for (const auto& row : ReadRows(p, 2)) {
        const std::string& trigger = row[0];
        const std::string table = UCase(row[1]);
        if (table.empty()) continue;
        for (int i = 0; i < TableBox.Count(); ++i) {
          CheckBox& box = TableBox.Item(i);
          if (box.Caption() != table) continue;
          if (EndsWith(trigger, "_NEEDS_UPDATING")) {
            box.SetValue(1);
            box.SetToolTipText(trigger);
          }
          break;
        }
      }
      LastFetchedSource = source_library;
    }
  }

  if (core.Ended) return;
  ConnectLibrary(p, entry_library);
  if (Label* now = StatusFormLabel(p)) now->SetCaption(saved_status);
  ui.SetBusyPointer(false);
  ui.PumpEvents();
}

}  // namespace kest
