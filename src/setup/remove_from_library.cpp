/*
 * Removes the queue from one library and then returns to the library that was current on entry.
 * RemoveFromLibrary is the outer shell: it handles the pointer, exceptions, the failure message
 * and the reconnection, while Remove does the work in a fixed order. Pending rows are settled
 * first, then triggers are dropped, then the dictionary rows and finally the table. core.Ended is
 * tested between steps, because the program can end while one of them runs.
 */
#include "setup/remove_from_library.h"

#include <exception>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "queue/queue_rows.h"
#include "setup/queue_tables.h"
#include "setup/queue_triggers.h"

namespace kest {

namespace {

void Status(Program& p, const std::string& text) {
  SetStatus(p, text);
  WriteLog(p, LogSeparator);
}

// Suits only statements without a result to read, since the results are released at once. Queries
// call RunSQL directly and read their rows themselves.
void Execute(Program& p, const std::string& sql) {
  RunSQL(p, sql);
  Release(p);
}

// Logged, and shown only while nobody may be away from the screen.
void Refusal(Program& p, const std::string& text) {
  WriteLogWithSeparator(p, text);
  ShowRunPathMessage(p, text, mb::kExclamation);
}

bool Remove(Program& p, const std::string& name) {
  CoreState& core = p.core;
  Status(p, "Preparing to remove KestSync information in library " + name);
  // HasNeedsUpdating is tested only after this connection, so that the answer belongs to the
  // library named here and not to the one current before.
  if (!ConnectLibrary(p, name)) {
    if (!core.Ended) Refusal(p, "Error: Unable to connect to library " + name);
    return false;
  }
  if (!core.HasNeedsUpdating) {
    Refusal(p, "KestSync is not installed in library " + name);
    return false;
  }

  // Rows aimed at the library itself, or at none, can never be posted.
  Status(p, "Checking that no pending rows exist for library " + name);
  WriteLog(p, LogSeparator);
  Execute(p, "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '" + Quoted(name) +
                 "' OR TARGET_LIBRARY IS NULL");
  // Counted after the delete above, so the operator is asked only about rows that could still be
  // posted.
  const std::int32_t pending = Count_Needs_Updating(p, "", "", -1);
  if (core.Ended) return false;
  if (pending != 0) {
    const std::string count = FormatWhole(pending);
    // No is the default button, and any answer but Yes leaves the remaining rows, the triggers and
    // the table in place.
    if (ShowMessageBox(p,
                       "There are " + count +
                           " NEEDS_UPDATING row(s) still pending for update in library " +
                           CurrentLibraryName(p) +
                           " - you cannot remove the table until you either post them or clear "
                           "them.\r\nDo you want to clear them now?",
                       mb::kYesNo | mb::kDefaultButton2, core.MessageTitle) != mb::kAnswerYes) {
      return false;
    }
    Status(p, "Clearing " + count + " NEEDS_UPDATING rows from Library " + name);
    // Without a WHERE clause this empties the queue for every target library, which is what the
    // operator has just agreed to.
    Execute(p, "DELETE FROM [OWNER].NEEDS_UPDATING");
  }

  const std::int32_t engine = core.DatabaseEngine;
  RunSQL(p, IsOracle(engine)
                ? "SELECT TRIGGER_NAME, TABLE_NAME FROM DBA_TRIGGERS WHERE TRIGGER_NAME LIKE "
                  "'%_NEEDS_UPDATING' AND TABLE_OWNER = '[OWNER]'"
                : "SELECT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' FROM SYSOBJECTS A, SYSOBJECTS B "
                  "WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' AND A.PARENT_OBJ = "
                  "B.ID");
  // The table names are collected first and the drops run afterwards, because Execute releases the
  // current results with each statement. The trigger name in column 0 only tells whether the row
  // counts; the name used comes from column 1.
  std::vector<std::string> tables;
  for (const auto& row : ReadRows(p, 2)) {
    if (!row[0].empty()) tables.push_back(row[1]);
  }
  // Each trigger is dropped under the name its table gives it.
  for (const auto& table : tables) {
    if (core.Ended) return false;
    Status(p, "Dropping existing trigger for " + table);
    Execute(p, setup::DropTriggerStatement(engine, table));
  }

  Status(p, "Removing NEEDS_UPDATING from DOCSCOLUMN");
  Execute(p, "DELETE FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING'");
  EventLoop(p);
  Status(p, "Removing NEEDS_UPDATING from DOCSTABLE");
  Execute(p, "DELETE FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = 'NEEDS_UPDATING'");
  EventLoop(p);
  Status(p, "Dropping existing table NEEDS_UPDATING");
  // The table goes last, after the triggers that refer to it in their names and after its
  // dictionary rows.
  Execute(p, setup::DropTableStatement(setup::SetupTable::kNeedsUpdating, engine));
  if (core.Ended) return false;
  // From here on the library is no source, for the window and for Go!.
  ForgetLibraryTables(p, name);
  if (core.Ended) return false;
  Status(p, name + " Source triggers and tables have been removed.");
  return true;
}

}  // namespace

bool RemoveFromLibrary(Program& p, const std::string& library_name) {
  CoreState& core = p.core;
  UiPort& ui = *p.ports.ui;
  const std::string entry_library = CurrentLibraryName(p);
  const bool was_busy = ui.BusyPointer();
  ui.SetBusyPointer(true);
  ui.PumpEvents();

  bool result = false;
  try {
    result = Remove(p, library_name);
  } catch (const std::exception& e) {
    // An exception becomes an ordinary failure, so the message and the reconnection below still
    // take place.
    ReportError(p, -1, kProgramName, e.what());
    result = false;
  }
  // Once the program has ended there is no further message, reconnection or pointer change.
  if (core.Ended) return false;

  if (!result) {
    const std::string text = "KestSync not removed from library " + library_name;
    Status(p, text);
    ShowMessageBox(p, text, mb::kOkOnly, core.MessageTitle);
  }
  // A failed return to the entry library is reported but does not change the result, which speaks
  // only of the removal.
  if (!ConnectLibrary(p, entry_library) && !core.Ended) {
    ShowMessageBox(p, "Error: Unable to connect to library " + entry_library, mb::kCritical,
                   core.MessageTitle);
  }
  WriteLog(p, LogSeparator);
  ui.SetBusyPointer(was_busy);
  return result;
}

}  // namespace kest
