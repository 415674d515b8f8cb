// The table list of the main window: the source library's tables that carry the queue
// triggers, their ticks, and the OLD_FOREIGN_KEY upgrade of an older queue table.

#include <string>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/table_test.h"
#include "run/command_line.h"
#include "run/table_list.h"
#include "setup/queue_upgrade.h"

namespace kest {

namespace {

// A notice that the list stays empty: logged, and shown while the run does not loop and no
// switch was given.
void TableNotice(Program& p, const std::string& text) {
  WriteLogWithSeparator(p, text);
  ShowRunPathMessage(p, text, mb::kCritical);
}

// The tables the query lists, trimmed and upper-cased, in its order; empty values skipped.
std::vector<std::string> ReadTables(Program& p) {
  std::vector<std::string> tables;
  auto& sql = p.core.pSQL;
  if (!sql) return tables;
  const int rows = sql->RowCount();
  for (int r = 1; r <= rows; ++r) {
    const std::string name = UCase(Trim(sql->ColumnValue(2)));
    if (!name.empty()) tables.push_back(name);
    if (sql->NextRow() == 0) break;
  }
  sql->ReleaseResults();
  return tables;
}

// Adds NEEDS_UPDATING.OLD_FOREIGN_KEY, with its data-dictionary row, to a queue table made by
// an older version.
void UpgradeQueueTable(Program& p) {
  if (!TableExists(p, "NEEDS_UPDATING")) return;
  double registered = 0;
  if (UpgradeQueueColumn(p, setup::QueueColumn::kOldForeignKey, registered) !=
      QueueUpgrade::kNotOwner) {
    return;
  }
  ShowMessageBox(p,
                 "Warning! KestSync needs to add a new OLD_FOREIGN_KEY column to the "
                 "NEEDS_UPDATING table in library " +
                     CurrentLibraryName(p) +
                     " but cannot because you are not logged in as the SQL database owner. "
                     "You cannot continue to use this version of KestSync until this column is "
                     "added.",
                 mb::kExclamation, p.core.MessageTitle);
}

// The tables with triggers, in the Setup menu's Exclusions submenu and the exclusions' combo.
void ListExclusionTables(ui::KestSync& w, const std::vector<std::string>& tables) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (i == 0) {
      w.MNExclusionTablesMain.SetEnabled(true);
    } else {
      w.MNExclusionTables.Add("");
    }
    w.MNExclusionTables.Item(static_cast<int>(i)).SetCaption(tables[i]);
    w.ComboExcTable.AddItem(tables[i]);
  }
}

// People, groups and their links head the list, the other tables follow in the query's order.
// A pass does not work the list from the top: it takes each table after those it refers to.
void ListTables(ui::ListView& list, const std::vector<std::string>& tables) {
  const char* const kFirst[] = {"PEOPLE", "GROUPS", "PEOPLEGROUPS", "NETWORK_ALIASES"};
  auto is_first = [&](const std::string& t) {
    for (const char* f : kFirst) {
      if (t == f) return true;
    }
    return false;
  };
  for (const char* f : kFirst) {
    for (const auto& t : tables) {
      if (t == f) {
        list.Add({.text = t});
        break;
      }
    }
  }
  for (const auto& t : tables) {
    if (!is_first(t)) list.Add({.text = t});
  }
}

// The tables "/A=" names, else those stored ticked for the library.
void TickTables(Program& p, ui::ListView& list, const std::string& library, bool switch_mode) {
  for (int i = 1; i <= list.Count(); ++i) {
    const std::string table = list.At(i).text;
    if (switch_mode) {
      const bool named = TableSwitchNames(p.core.CommandLine, table);
      list.SetChecked(i, named);
      if (named) WriteLog(p, "Command-switch set table " + table);
    } else {
      const std::string key = "[" + Trim(library) + "]Table[" + table + "]";
      list.SetChecked(
          i, Val(p.ports.settings->GetSetting("KestSync", "KestSync_Session", key, "-1")) != 0);
    }
  }
}

}  // namespace

int ListColumnWidth(const ui::ListView& list) {
  return list.Geometry().width * 93 / 100;
}

void ResetListColumn(ui::ListView& list, const char* header) {
  list.ClearColumnHeaders();
  list.AddColumnHeader(header, ListColumnWidth(list));
}

std::string TableTriggerQuery(std::int32_t engine, bool with_zr_dictionary) {
  if (IsOracle(engine)) {
    // The owner conditions are grouped: without the brackets every trigger owned by dbo would
    // be listed, whatever its name.
    return "SELECT TRIGGER_NAME, TABLE_NAME FROM DBA_TRIGGERS WHERE TRIGGER_NAME LIKE "
           "'%_NEEDS_UPDATING' AND (TABLE_OWNER = '[OWNER]' OR TABLE_OWNER = 'dbo')";
  }
  std::string sql =
      "SELECT DISTINCT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' "
      "FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' "
      "AND A.PARENT_OBJ = B.ID "
      "AND (B.NAME IN (SELECT TABLE_NAME FROM [OWNER].DOCSTABLE WHERE "
      "VALIDATION_TABLE = 'Y' OR TABLE_NAME IN "
      "('REMOTE_LIBRARIES', 'DOCSERVERS', 'APPS', 'APP_FILE_EXTNS', 'LAUNCH_METHODS', 'GROUPS', "
      "'STOPWORDS', 'PEOPLEGROUPS', "
      "'NETWORK_ALIASES', 'FORM_USER', 'VOZARODE_ZODA', 'FORMS', 'SEARCH_FORM', "
      "'USER_ENTRY_FORM', 'LOOKUP_SECURITY'))";
  if (with_zr_dictionary) {
    sql +=
        " OR B.NAME IN (SELECT TABLE_NAME FROM [OWNER].ZR_DOCSTABLE WHERE VALIDATION_TABLE = "
        "'Y')";
  }
  return sql + ")";
}

void ui::KestSync::FetchTables(const std::string& source_library) {
  Program& p = program();
  const std::string entry_library = CurrentLibraryName(p);
  SetStatus(p, "Fetching Table Information from Library " + entry_library);
  WriteLog(p, LogSeparator);
  if (!ConnectLibrary(p, source_library)) {
    if (!p.core.Ended) ConnectLibrary(p, entry_library);
    return;
  }

  MNExclusionTablesMain.SetEnabled(false);
  const bool switch_mode = Contains(p.core.CommandLine, "/A=");
  TableBox.Clear();
  ResetListColumn(TableBox, "Tables");
  ColumnBox.Clear();
  ResetListColumn(ColumnBox, "Columns");
  ComboExcTable.Clear();
  // Element 0 of the exclusions submenu belongs to the window's design and stays.
  MNExclusionTables.RemoveFrom(1);

  if (p.core.HasNeedsUpdating) {
    const std::string library = CurrentLibraryName(p);
    const int engine = p.core.DatabaseEngine;
    RunSQL(p, TableTriggerQuery(engine, !IsOracle(engine) && TableExists(p, "ZR_DOCSTABLE")));
    if (p.core.Ended) return;
    if (!p.core.pSQL || p.core.pSQL->RowCount() == 0) {
      TableNotice(p, "Notice: There are no tables in library " + library +
                         " that have the KestSync triggers installed.");
      if (p.core.pSQL) p.core.pSQL->ReleaseResults();
    } else if (const auto tables = ReadTables(p); tables.empty()) {
      TableNotice(p, "Notice: There are no KestSync tables in library " + library +
                         " that are in the data dictionary.");
    } else {
      ListExclusionTables(*this, tables);
      ListTables(TableBox, tables);
      TickTables(p, TableBox, library, switch_mode);
      WriteLog(p, LogSeparator);
      UpgradeQueueTable(p);
      if (p.core.Ended) return;
    }
  }
  ConnectLibrary(p, entry_library);
}

}  // namespace kest
