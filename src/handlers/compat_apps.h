#pragma once
// The compatibility pairs (COMPAT_APPS rows) in which one application stands on either side,
// carried into a target library by the applications' names.

#include <string>

namespace kest {

class Program;

// Replaces the target's pairs of the application whose SYSTEM_ID in the source is `app_sid`
// with the source's. True also when the source holds none; a pair whose applications the target
// lacks is left out.
bool SyncCompatApps(Program& p, const std::string& source_library,
                    const std::string& target_library, const std::string& app_sid);

}  // namespace kest
