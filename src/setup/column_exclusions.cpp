/*
 * Reads and rewrites one table's rows in KESTSYNC_EXCLUSION, and lists the dictionary columns that
 * may go there. Queries for column names pass through FirstColumn and row changes through Change;
 * both release the Program's SQL results before the next statement runs. SaveExclusions compares
 * the wanted columns with the stored ones, inserts what is missing, then deletes what is no longer
 * wanted.
 */
#include "setup/column_exclusions.h"

#include <algorithm>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"
#include "rowcopy/column_catalogue.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {

// The non-empty values of the first column, row by row. False when the query did not run.
bool FirstColumn(Program& p, const std::string& sql, std::vector<std::string>& values) {
  RunSQL(p, sql, CopiedValues::kProtected);
  fusion::PCDSQL* result = Sql(p);
  if (result == nullptr) return false;
  const bool failed = StatementFailed(*result);
  // A failed statement counts as having no rows, yet still reaches the release below.
  const int rows = failed ? 0 : result->RowCount();
  // The first row is current before any NextRow call, so each pass reads first and moves on
  // afterwards.
  for (int r = 1; r <= rows; ++r) {
    std::string value = result->ColumnValue(1);
    if (!value.empty()) values.push_back(std::move(value));
    if (result->NextRow() == 0) break;
  }
  result->ReleaseResults();
  return !failed;
}

// Runs a statement that changes rows; false when it failed.
bool Change(Program& p, const std::string& sql) {
  RunSQL(p, sql, CopiedValues::kProtected);
  fusion::PCDSQL* result = Sql(p);
  if (result == nullptr) return false;
  const bool failed = StatementFailed(*result);
  result->ReleaseResults();
  return !failed;
}

void SaveFailed(Program& p, const std::string& text) {
  WriteLogWithSeparator(p, text);
  ShowMessageBox(p, text, mb::kCritical, p.core.MessageTitle);
}

}  // namespace

std::vector<std::string> EligibleColumns(Program& p, const std::string& table) {
  std::vector<std::string> read, columns;
  // The outcome is not passed on: a query that fails gives the caller an empty list.
  FirstColumn(p,
              "SELECT COLNAME, CMSKEY FROM [OWNER]." + ColumnDictionary(table) +
                  " WHERE TBNAME = " + ProtectedLiteral(table) +
                  " AND CMSKEY NOT IN ('C', 'X', 'P') ORDER BY COLNAME",
              read);
  // A column the table's copy would write all the same is not offered.
  for (auto& column : read) {
    // Upper case and trimming serve the comparison only; the list keeps the dictionary's spelling.
    if (handlers::CopyHonoursExclusion(UCase(Trim(table)), UCase(Trim(column)))) {
      columns.push_back(std::move(column));
    }
  }
  return columns;
}

std::vector<std::string> ExcludedColumns(Program& p, const std::string& table) {
  std::vector<std::string> columns;
  FirstColumn(p,
              "SELECT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = " +
                  ProtectedLiteral(table) + " ORDER BY COLNAME",
              columns);
  return columns;
}

bool SaveExclusions(Program& p, const std::string& table, const std::vector<std::string>& columns) {
  const std::string library = CurrentLibraryName(p);
  if (!TableExists(p, "KESTSYNC_EXCLUSION")) {
    SaveFailed(p, "Error: Unable to save the column exclusions for table " + table +
                      " - there is no KESTSYNC_EXCLUSION table in library " + library);
    return false;
  }
  std::vector<std::string> stored;
  // Holds the outcome of the read, and later steps can only turn it false: a failed read does not
  // stop the save, but the result is then false.
  bool saved = FirstColumn(
      p, "SELECT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = " + ProtectedLiteral(table),
      stored);
  // The rows to keep: a stored row that names a wanted column (in another case, or with blanks
  // round it, as the builder still reads it) stays as it is; a missing one is added.
  std::vector<std::string> kept;
  // With "Title" and "DOCNAME" stored and "TITLE" and "AUTHOR" wanted, kept becomes "Title" and
  // "AUTHOR", only AUTHOR is inserted, and the delete removes DOCNAME.
  for (const std::string& column : columns) {
    const auto present = std::find_if(stored.begin(), stored.end(), [&](const std::string& s) {
      return EqualsNoCase(Trim(s), Trim(column));
    });
    if (present != stored.end()) {
      // The stored spelling is kept, not the wanted one, because the delete compares with the
      // values in the table.
      if (std::find(kept.begin(), kept.end(), *present) == kept.end()) kept.push_back(*present);
      continue;
    }
    if (std::find(kept.begin(), kept.end(), column) != kept.end()) continue;
    kept.push_back(column);
    // Change stands left of the && so that the insert runs even when an earlier statement failed.
    saved = Change(p, "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) VALUES(" +
                          ProtectedLiteral(table) + ", " + ProtectedLiteral(column) + ")") &&
            saved;
    // Leaves before the delete and without a message box once the program has ended.
    if (p.core.Ended) return false;
  }
  std::string clear =
      "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = " + ProtectedLiteral(table);
  // An empty NOT IN list is not valid SQL. With nothing to keep, the condition is left off and all
  // the table's exclusions go.
  if (!kept.empty()) {
    std::string list;
    for (const std::string& column : kept)
      list += (list.empty() ? "" : ", ") + ProtectedLiteral(column);
    clear += " AND COLNAME NOT IN (" + list + ")";
  }
  saved = Change(p, clear) && saved;
  if (p.core.Ended) return false;
  // Failures are gathered into one message at the end, rather than a box for each statement.
  if (!saved) {
    SaveFailed(p, "Error: Unable to save the column exclusions for table " + table +
                      " in library " + library + " - see the log for the statement that failed");
  }
  return saved;
}

}  // namespace kest
