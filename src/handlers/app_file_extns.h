#pragma once
// The file extensions (APP_FILE_EXTNS rows) of one application, carried into a target library
// by the application's name.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Replaces the target's extensions of the application whose SYSTEM_ID in the source is
// `apps_system_id` with the source's. True when they were replaced; false also when the source
// holds none for it or the application is missing on either side.
bool SyncAppFileExtns(Program& p, const std::string& source_library,
                      const std::string& target_library, std::int32_t apps_system_id);

}  // namespace kest
