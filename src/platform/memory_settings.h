#pragma once
// A settings store held in memory; what tests and a program without a user profile use.

#include <map>
#include <string>
#include <tuple>

#include "platform/settings_store.h"

namespace kest::platform {

class MemorySettings : public RegistrySettings {
 public:
  std::string GetSetting(const std::string& app_name, const std::string& section,
                         const std::string& key, const std::string& default_value) override;
  void SaveSetting(const std::string& app_name, const std::string& section, const std::string& key,
                   const std::string& value) override;
  void DeleteSetting(const std::string& app_name, const std::string& section,
                     const std::string& key) override;

  bool Has(const std::string& app_name, const std::string& section, const std::string& key) const;
  std::size_t Size() const { return values_.size(); }

 private:
  // The registry compares names without regard to case.
  using Key = std::tuple<std::string, std::string, std::string>;
  static Key MakeKey(const std::string& app_name, const std::string& section,
                     const std::string& key);
  std::map<Key, std::string> values_;
};

}  // namespace kest::platform
