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
// it, and marks the row in hand as one that waits (RowCopyState::MissingReference), with what
// it waits for (RowCopyState::Awaited; the first wait of the row is kept).
void ReportQueuedReference(Program& p, const std::string& row, const std::string& referenced);

// The current library lacks the referenced row and nothing queued will bring it: the row in hand
// is copied without it (RowCopyState::LackedReferences). With `log`, for a row whose own messages
// say nothing of it, logs "Error: <row> refers to <referenced>, which library <current library>
// does not have and nothing queued will bring - the row is copied without it" with a separator.
void ReportLackedReference(Program& p, const std::string& row, const std::string& referenced,
                           bool log);

// The current library lacks the referenced row, nothing queued will bring it, and the table's
// rules leave it out of the row in hand as normal work: recorded as ReportLackedReference does,
// marked as left out, which fails nothing. With `log`, for a row whose own messages say nothing
// of it, logs "Warning: <row> refers to <referenced>, which library <current library> does not
// have and nothing queued will bring - the row is copied without it" with a separator.
void ReportLeftOutReference(Program& p, const std::string& row, const std::string& referenced,
                            bool log);

// "<row> was copied to library <library> without <referenced>, ... , which it lacks" for the rows
// of `lacked`, which all name one copied row; a long list is cut short with the number left out.
std::string CopiedInPart(const std::vector<LackedReference>& lacked);

// Whether a reference to the row of `table` with natural key `key` is to wait, as the target
// holds that key as the copy of another row whose rename is queued for it: resolved now, the
// reference would name that other row. Logs "Warning: <row> refers to <referenced>, which library
// <target> knows as another row until a rename queued for it arrives - the row waits
// until it has arrived" and marks the row in hand as one that waits (as ReportQueuedReference
// does) when so.
bool WaitsForRename(Program& p, const std::string& row, const std::string& table,
                    const std::string& column, const std::string& key);
// The key the row in hand holds now is the key the target holds as the copy of another row
// whose rename is queued for it (`key_holder` names it as ReferencedRow does): logs "Warning:
// <row> holds the key of <key_holder>, which library <target> holds as the copy of another row
// until a rename queued for it arrives - the row waits until it has arrived" and marks the row
// as one that waits.
void ReportKeyHeldForRename(Program& p, const std::string& row, const std::string& key_holder);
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
