#pragma once
// The rules for a row that refers to a row the target library does not have. A row the row
// copier cannot write without it is not written (written without its reference, the reference
// would be lost for good) and is retried. A table handler tells a referenced row that is queued
// for the target (it will arrive: the row waits for it, the target as it was) from one that
// nothing queued will bring (the row is copied without it, and the run says so).

#include <string>
#include <vector>

#include "rowcopy/rowcopy_state.h"

namespace kest {

class Program;

// How the log names a referenced row: "the GROUPS row with GROUP_ID = 'LIT_TEAM'".
std::string ReferencedRow(const std::string& table, const std::string& column,
                          const std::string& key);

// Logs "Error: <row> refers to <referenced>, which library <current library> does not have - the
// row is not copied until it has" with a separator.
void ReportMissingReference(Program& p, const std::string& row, const std::string& referenced);

// The referenced row is queued for the current library: logs a warning that the row waits for
// it, and marks the row in hand as one that waits (RowCopyState::MissingReference).
void ReportQueuedReference(Program& p, const std::string& row, const std::string& referenced);

// The current library lacks the referenced row and nothing queued will bring it: the row in hand
// is copied without it (RowCopyState::LackedReferences). With `log`, for a row whose own messages
// say nothing of it, logs "Error: <row> refers to <referenced>, which library <current library>
// does not have and nothing queued will bring - the row is copied without it" with a separator.
void ReportLackedReference(Program& p, const std::string& row, const std::string& referenced,
                           bool log);

// "<row> was copied to library <library> without <referenced>, ... , which it lacks" for the rows
// of `lacked`, which all name one copied row; a long list is cut short with the number left out.
std::string CopiedInPart(const std::vector<LackedReference>& lacked);

}  // namespace kest
