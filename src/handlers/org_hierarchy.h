#pragma once
// The target library's node of the organisational hierarchy (ORGHIERARCHY) that a source
// PARENT_ORG names: found by its path of NAMEs from the top with the top node's network type,
// and created level by level where the target lacks it.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// The target SYSTEM_ID of the node `org_sid` of the source; 0 when it cannot be mapped. `failed`
// (when given) tells a failure (a library that cannot be reached, a statement that does not run,
// no new key) from a node that simply cannot be named: one missing in the source, with an empty
// NAME, or in a PARENT chain that ends nowhere or comes back to itself.
std::int32_t MapOrgHierarchy(Program& p, const std::string& source_library,
                             const std::string& target_library, const std::string& org_sid,
                             bool* failed = nullptr);

}  // namespace kest
