#pragma once
// The trustee rows (VOZARODE_ZODA) of one walled item, rebuilt in a target library, and the
// target's documents of that item queued in NEEDS_SECURING. Trustees are carried by USER_ID or
// GROUP_ID, the item by the candidate-key values its table's data dictionary names.

#include <string>

namespace kest {

class Program;

// Rebuilds the trustees of the item whose SYSTEM_ID in the source is `thing`: replaced, or with
// "Append Missing VozaRode_Zoda trustees to Target items" ticked only the source's trustees
// written anew. True when every trustee was written (or the source holds none for the item, whose
// rows then go in the target too).
bool SyncKestWallLinks(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& thing);

}  // namespace kest
