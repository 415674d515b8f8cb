#pragma once
// The trustees (LOOKUP_SECURITY rows) of one lookup entry, carried into a target library by
// natural keys: the person's USER_ID or the group's GROUP_ID, the lookup table's name and the
// lookup row's candidate key.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Replaces the target's trustees of the lookup row whose SYSTEM_ID in the source is
// `lookup_id` with the source's. True when they were replaced or the source holds none; false
// when the lookup row or its table cannot be found on either side. A trustee the target lacks
// is not granted.
bool SyncLookupSecurity(Program& p, const std::string& source_library,
                        const std::string& target_library, std::int32_t lookup_id);

}  // namespace kest
