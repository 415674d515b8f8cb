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

}  // namespace kest
