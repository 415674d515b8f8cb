#pragma once
// The per-user settings store on QSettings: one INI file per application name in the user's
// configuration folder.

#include <string>

#include "platform/settings_store.h"

namespace kest::platform {

class QSettingsStore : public RegistrySettings {
 public:
  // `folder` overrides the user's configuration folder (tests use a temporary one).
  explicit QSettingsStore(std::string folder = "");
  std::string GetSetting(const std::string& app_name, const std::string& section,
                         const std::string& key, const std::string& default_value) override;
  void SaveSetting(const std::string& app_name, const std::string& section, const std::string& key,
                   const std::string& value) override;
  void DeleteSetting(const std::string& app_name, const std::string& section,
                     const std::string& key) override;

  std::string FilePath(const std::string& app_name) const;

 private:
  std::string folder_;
};

}  // namespace kest::platform
