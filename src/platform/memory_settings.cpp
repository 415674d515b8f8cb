/*
 * Keeps settings in a map whose key is the upper-cased triple of application, section and key.
 * Every lookup, write and removal goes through MakeKey, so spellings that differ only in case
 * share one entry.
 */
#include "platform/memory_settings.h"

#include "base/text.h"

namespace kest::platform {

MemorySettings::Key MemorySettings::MakeKey(const std::string& app_name, const std::string& section,
                                            const std::string& key) {
  return {UCase(app_name), UCase(section), UCase(key)};
}

std::string MemorySettings::GetSetting(const std::string& app_name, const std::string& section,
                                       const std::string& key, const std::string& default_value) {
  // Uses find rather than operator[], which would insert an empty value for a missing key and so
  // change what Has and Size report.
  auto it = values_.find(MakeKey(app_name, section, key));
  return it == values_.end() ? default_value : it->second;
}

void MemorySettings::SaveSetting(const std::string& app_name, const std::string& section,
                                 const std::string& key, const std::string& value) {
  values_[MakeKey(app_name, section, key)] = value;
}

void MemorySettings::DeleteSetting(const std::string& app_name, const std::string& section,
                                   const std::string& key) {
  // Erasing an absent key leaves the map unchanged.
  values_.erase(MakeKey(app_name, section, key));
}

bool MemorySettings::Has(const std::string& app_name, const std::string& section,
                         const std::string& key) const {
  return values_.count(MakeKey(app_name, section, key)) != 0;
}

}  // namespace kest::platform
