#include "rowcopy/missing_reference.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"

namespace kest {

std::string ReferencedRow(const std::string& table, const std::string& column,
                          const std::string& key) {
  return "the " + table + " row with " + column + " = '" + key + "'";
}

void ReportMissingReference(Program& p, const std::string& row, const std::string& referenced) {
  WriteLog(p, "Error: " + row + " refers to " + referenced + ", which library " +
                  CurrentLibraryName(p) + " does not have - the row is not copied until it has");
  WriteLog(p, LogSeparator);
  p.rowcopy.MissingReference = true;
}

bool WaitsForRename(Program& p, const std::string& row, const std::string& table,
                    const std::string& column, const std::string& key) {
  if (!p.rowcopy.PendingRenamesInTarget.KeyGivenUp(table, key)) return false;
  WriteLog(p, "Error: " + row + " refers to " + ReferencedRow(table, column, key) +
                  ", which library " + CurrentLibraryName(p) +
                  " knows as another row until a rename queued for it arrives - the row is not "
                  "copied until it has");
  WriteLog(p, LogSeparator);
  p.rowcopy.MissingReference = true;
  p.rowcopy.WaitsForRename = true;
  return true;
}

void ReportWaitForRenameOf(Program& p, const std::string& row, const std::string& table,
                           const std::string& sid) {
  WriteLog(p, "Error: " + row + " refers to the " + table + " row " + sid + ", which library " +
                  CurrentLibraryName(p) +
                  " knows by another key until a rename queued for it arrives - the row is not "
                  "copied until it has");
  WriteLog(p, LogSeparator);
  p.rowcopy.MissingReference = true;
  p.rowcopy.WaitsForRename = true;
}

bool WaitsForRenameOf(Program& p, const std::string& row, const std::string& table,
                      const std::string& sid) {
  if (!p.rowcopy.PendingRenamesInTarget.Renamed(table, sid)) return false;
  ReportWaitForRenameOf(p, row, table, sid);
  return true;
}

bool PendingRenames::KeyGivenUp(const std::string& table, const std::string& key) const {
  const auto it = keys.find(UCase(table));
  return it != keys.end() && it->second.count(UCase(Trim(key))) != 0;
}

bool PendingRenames::Renamed(const std::string& table, const std::string& sid) const {
  const auto it = rows.find(UCase(table));
  return it != rows.end() && it->second.count(sid) != 0;
}

}  // namespace kest
