#pragma once
// Launch methods (LAUNCH_METHODS rows), copied by the row copier with the table's own
// statement templates.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Mode 1 copies the launch method whose SYSTEM_ID in the source is `key` (the row copier finds
// it in the target by `old_candidate_key` and by `old_foreign_key`, the key of the application
// it was moved from, when given); where `key` names an application instead
// (a launch method deleted in the source, queued with its description as `old_candidate_key`),
// it removes the method of that description from the application in the target. Any other mode
// copies every launch method of the application whose SYSTEM_ID is `key`, by their own keys,
// and removes none. The current statement set is the same afterwards. True when every row was
// copied or removed, or there was none.
bool SyncLaunchMethods(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& key, std::int32_t mode,
                       const std::string& old_candidate_key,
                       const std::string& old_foreign_key = "");

}  // namespace kest
