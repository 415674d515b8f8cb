#pragma once
// The per-user settings store: text values under an application name, a section and a key.

#include <string>

namespace kest::platform {

class RegistrySettings {
 public:
  virtual ~RegistrySettings() = default;
  // The stored text, or `default_value` when the value is missing or cannot be read.
  virtual std::string GetSetting(const std::string& app_name, const std::string& section,
                                 const std::string& key, const std::string& default_value) = 0;
  // Failures are ignored: settings are best effort.
  virtual void SaveSetting(const std::string& app_name, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
  // Removes one value; removing a missing value does nothing.
  virtual void DeleteSetting(const std::string& app_name, const std::string& section,
                             const std::string& key) = 0;
};

}  // namespace kest::platform
