#pragma once
// The row copier: one queued row of an ordinary table copied from the source library into a
// target library through the current statement set, its keys translated by natural keys.

#include <string>
#include <vector>

#include "rowcopy/rowcopy_state.h"
#include "rowcopy/statement_filler.h"

namespace kest {

class Program;

// The outcome of the search for the target row.
struct TargetMatch {
  bool Found = false;
  std::string SystemId;  // the matched row's SYSTEM_ID, or the new key of an added row
};

// In the source's queue: the changes waiting for `target_library` of rows that refer to a row
// by a key it gave up there (their old parent's key) name it by its new key, as the target does
// now. A later run finds their rows by it, whichever process renamed the parent.
void FollowGivenUpKeys(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::vector<GivenUpKey>& keys);

// Copies the row of `table` whose SYSTEM_ID is `sid` in the source. True when the row was
// written, and also when it no longer exists in the source (a warning says so); false when it
// was not copied. The library current on entry is current again on return.
bool SyncTableRow(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table, const std::string& sid,
                  const std::string& old_candidate_key, const std::string& old_foreign_key);

}  // namespace kest
