#pragma once
// The one rule for a row that refers to a row the target library does not have: the row is not
// written (written without its reference, the reference would be lost for good), the log names
// both rows, and the row waits in the queue until the row it needs has arrived.

#include <string>

namespace kest {

class Program;

// How the log names a referenced row: "the GROUPS row with GROUP_ID = 'LIT_TEAM'".
std::string ReferencedRow(const std::string& table, const std::string& column,
                          const std::string& key);

// Logs "Error: <row> refers to <referenced>, which library <current library> does not have - the
// row is not copied until it has" with a separator, and marks the row in hand as one that waits
// for the row it refers to (RowCopyState::MissingReference).
void ReportMissingReference(Program& p, const std::string& row, const std::string& referenced);

// Whether a reference to the row of `table` with natural key `key` is to wait, as the target
// holds that key as the copy of another row whose rename is queued for it: resolved now, the
// reference would name that other row. Logs "Error: <row> refers to <referenced>, which library
// <current library> knows as another row until a rename queued for it arrives - the row is not
// copied until it has" and marks the row as waiting for a rename when so.
bool WaitsForRename(Program& p, const std::string& row, const std::string& table,
                    const std::string& column, const std::string& key);
// Whether a change that finds the row `sid` of `table` in the target by its key is to wait, as a
// rename of that row is queued for the target: the target knows it by its old key until then.
// Logs and marks the row as WaitsForRename does.
bool WaitsForRenameOf(Program& p, const std::string& row, const std::string& table,
                      const std::string& sid);
// Logs and marks `row` as waiting for the rename of the row `sid` of `table` queued for its
// target, as WaitsForRenameOf does when it finds one.
void ReportWaitForRenameOf(Program& p, const std::string& row, const std::string& table,
                           const std::string& sid);

}  // namespace kest
