#include "rowcopy/missing_reference.h"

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

}  // namespace kest
