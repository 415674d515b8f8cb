#pragma once
// Reading one value of the machine registry by its path (HIVE\key\...\key\valueName).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kest::platform {

// Hive codes as the registry class expects them.
enum class Hive : std::int32_t {
  kClassesRoot = 1,
  kCurrentConfig = 2,
  kCurrentUser = 3,
  kLocalMachine = 4,
  kUsers = 5,
};

// One registry key. A value of any type is handed back as text; nothing means empty.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Selects the hive as the current key.
  virtual void SetRoot(Hive hive, const std::string& sub_key) = 0;
  // The named sub-key of this key, or null when there is none.
  virtual std::unique_ptr<RegistryKey> OpenKey(const std::string& name) = 0;
  virtual std::optional<std::string> ReadValue(const std::string& name) = 0;
};

// Makes a fresh RegistryKey for each read.
class RegistryKeyFactory {
 public:
  virtual ~RegistryKeyFactory() = default;
  virtual std::unique_ptr<RegistryKey> NewKey() = 0;
};

// The hive code of a hive name (compared upper-cased); nothing for an unknown name.
std::optional<Hive> HiveFromName(const std::string& hive_name);

// The value named by the path's last component, read from the key its other components name;
// nothing when the path has no hive or an unknown hive, or a key on its way or the value is
// missing.
std::optional<std::string> ReadRegistryValue(RegistryKeyFactory& factory, const std::string& path);

// A machine registry kept as an INI-style file: a section per key path, "[HIVE\A\B]", holding
// "name=value" lines. Names compare without regard to case. Missing or unreadable file: empty.
class IniRegistry : public RegistryKeyFactory {
 public:
  explicit IniRegistry(std::string file_path);
  std::unique_ptr<RegistryKey> NewKey() override;

  // Counts every key created, so tests can tell that no registry access happened.
  int keys_created() const { return keys_created_; }

  // Writes (creating or replacing) one value in the file; false when the file cannot be written.
  static bool WriteValue(const std::string& file_path, const std::string& key_path,
                         const std::string& name, const std::string& value);

 private:
  std::string file_path_;
  int keys_created_ = 0;
};

}  // namespace kest::platform
