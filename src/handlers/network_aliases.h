#pragma once
// Network log-on names (NETWORK_ALIASES) of one person or group, carried into a target library
// by the owner's USER_ID or GROUP_ID, each alias with a new SYSTEM_ID and its organisational
// node mapped into the target.

#include <string>

namespace kest {

class Program;

// Brings the aliases of the person or group whose SYSTEM_ID in the source is `sid` into line
// in the target: replaced, or with "Append Missing Network Aliases to Target" ticked (and the
// owner not disabled) added or refreshed while the owner's other aliases stay. True when the
// aliases needed no work or were all written.
bool SyncNetworkAliases(Program& p, const std::string& source_library,
                        const std::string& target_library, const std::string& sid);

}  // namespace kest
