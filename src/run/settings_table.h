#pragma once
// KEST_SETTINGS: settings kept as rows of the current library, when it has the table.

#include <cstdint>
#include <string>

namespace kest {

class Program;

inline constexpr std::int32_t kKeyTypeText = 1;   // the value is in CHAR_VAL
inline constexpr std::int32_t kKeyTypeWhole = 2;  // the value is in INT_VAL

// The stored value, else `default_value`; "" when the current library has no settings table.
std::string GetKestSetting(Program& p, const std::string& master_key,
                           const std::string& section_key, const std::string& sub_key,
                           std::int32_t key_type, const std::string& default_value);
// Replaces the row of the three keys; true when the new row was inserted.
bool SetKestSetting(Program& p, const std::string& master_key, const std::string& section_key,
                    const std::string& sub_key, std::int32_t key_type, const std::string& value);

}  // namespace kest
