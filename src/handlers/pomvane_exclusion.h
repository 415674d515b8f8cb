#pragma once
// The exclusion table of the sibling product (POMVANE_EXCLUSION), copied whole from the source
// library into a target library.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// Deletes every POMVANE_EXCLUSION row of the target and inserts every row of the source. The
// rows inserted; 0 when an argument is empty, the source table is empty or the copy cannot start
// (a library that cannot be reached, a target without the table). An empty source table leaves
// the target's alone.
std::int32_t SyncPomvaneExclusion(Program& p, const std::string& source_library,
                                  const std::string& target_library);

}  // namespace kest
