#pragma once
// Group memberships (PEOPLEGROUPS) of one person or group, carried into a target library by the
// natural keys USER_ID and GROUP_ID.

#include <string>

namespace kest {

class Program;

// Brings the memberships of the person or group whose SYSTEM_ID in the source is `sid` into
// line in the target: replaced, or with "Append Missing PeopleGroups to Target" ticked (and the
// key row not disabled) only added. Memberships in ZZINT groups are left alone. True when the
// key needed no work or its memberships were written.
bool SyncPeopleGroups(Program& p, const std::string& source_library,
                      const std::string& target_library, const std::string& sid);

}  // namespace kest
