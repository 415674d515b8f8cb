#pragma once
// The table list's query: the tables of the current library that carry a queue trigger.

#include <cstdint>
#include <string>

namespace kest {

// The one header of the Exclusions tab's column list, whether a source has filled the list or
// the window came up without one.
inline constexpr const char* kExclusionColumnsHeader = "Columns";

// The trigger query for the library's engine; `with_zr_dictionary` adds the validation tables
// of ZR_DOCSTABLE (not asked on Oracle).
std::string TableTriggerQuery(std::int32_t engine, bool with_zr_dictionary);

}  // namespace kest
