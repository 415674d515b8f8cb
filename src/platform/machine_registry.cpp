#include "platform/machine_registry.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "base/text.h"

namespace kest::platform {

std::optional<Hive> HiveFromName(const std::string& hive_name) {
  static const std::pair<const char*, Hive> kHives[] = {
      {"HKEY_CLASSES_ROOT", Hive::kClassesRoot},
      {"HKEY_CURRENT_CONFIG", Hive::kCurrentConfig},
      {"HKEY_CURRENT_USER", Hive::kCurrentUser},
      {"HKEY_LOCAL_MACHINE", Hive::kLocalMachine},
      {"HKEY_USERS", Hive::kUsers},
  };
  const std::string upper = UCase(hive_name);
  for (const auto& [name, hive] : kHives) {
    if (upper == name) return hive;
  }
  return std::nullopt;
}

std::optional<std::string> ReadRegistryValue(RegistryKeyFactory& factory, const std::string& path) {
  const auto slash = path.find('\\');
  if (slash == std::string::npos) return std::nullopt;
  const auto hive = HiveFromName(path.substr(0, slash));
  if (!hive) return std::nullopt;

  auto root = factory.NewKey();
  if (!root) return std::nullopt;
  root->SetRoot(*hive, "");

  // Every component but the last names a key, the last names the value. A key on the way that
  // is missing makes the value missing: staying on the key reached so far could read a
  // same-named value elsewhere. The last component is only read, never opened, so a sub-key
  // named like the value does not stand in for it. A path ending in "A\A" therefore reads
  // the value A from the key A.
  const std::vector<std::string> components = Split(path.substr(slash + 1), '\\');
  std::unique_ptr<RegistryKey> opened;
  RegistryKey* current = root.get();
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    opened = current->OpenKey(components[i]);
    if (!opened) return std::nullopt;
    current = opened.get();
  }
  return current->ReadValue(components.back());
}

namespace {

std::string HiveName(Hive hive) {
  switch (hive) {
    case Hive::kClassesRoot:
      return "HKEY_CLASSES_ROOT";
    case Hive::kCurrentConfig:
      return "HKEY_CURRENT_CONFIG";
    case Hive::kCurrentUser:
      return "HKEY_CURRENT_USER";
    case Hive::kLocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case Hive::kUsers:
      return "HKEY_USERS";
  }
  return "";
}

// The file as sections of values, section and value names upper-cased.
using IniData = std::map<std::string, std::map<std::string, std::string>>;

IniData ReadIni(const std::string& file_path) {
  IniData data;
  std::ifstream in(file_path, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      section = UCase(trimmed.substr(1, trimmed.size() - 2));
      data[section];
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    data[section][UCase(Trim(line.substr(0, eq)))] = line.substr(eq + 1);
  }
  return data;
}

class IniRegistryKey : public RegistryKey {
 public:
  explicit IniRegistryKey(std::shared_ptr<const IniData> data, std::string path = "")
      : data_(std::move(data)), path_(std::move(path)) {}

  void SetRoot(Hive hive, const std::string& sub_key) override {
    path_ = HiveName(hive);
    if (!sub_key.empty()) path_ += "\\" + UCase(sub_key);
  }

  std::unique_ptr<RegistryKey> OpenKey(const std::string& name) override {
    if (path_.empty() || name.empty()) return nullptr;
    const std::string child = path_ + "\\" + UCase(name);
    // A key exists when it holds values or has a sub-key below it.
    for (auto it = data_->lower_bound(child);
         it != data_->end() && it->first.compare(0, child.size(), child) == 0; ++it) {
      if (it->first.size() == child.size() || it->first[child.size()] == '\\') {
        return std::make_unique<IniRegistryKey>(data_, child);
      }
    }
    return nullptr;
  }

  std::optional<std::string> ReadValue(const std::string& name) override {
    auto section = data_->find(path_);
    if (section == data_->end()) return std::nullopt;
    auto value = section->second.find(UCase(name));
    if (value == section->second.end()) return std::nullopt;
    return value->second;
  }

 private:
  std::shared_ptr<const IniData> data_;
  std::string path_;
};

}  // namespace

IniRegistry::IniRegistry(std::string file_path) : file_path_(std::move(file_path)) {}

std::unique_ptr<RegistryKey> IniRegistry::NewKey() {
  ++keys_created_;
  return std::make_unique<IniRegistryKey>(std::make_shared<const IniData>(ReadIni(file_path_)));
}

bool IniRegistry::WriteValue(const std::string& file_path, const std::string& key_path,
                             const std::string& name, const std::string& value) {
  // Keep the file's other lines as they are; replace or add the one value.
  std::vector<std::string> lines;
  {
    std::ifstream in(file_path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  const std::string wanted_section = UCase(key_path);
  const std::string wanted_name = UCase(name);
  bool in_section = false, done = false;
  std::size_t section_end = lines.size();
  bool section_found = false;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    const std::string trimmed = Trim(lines[i]);
    if (!trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']') {
      if (in_section) {
        section_end = i;
        break;
      }
      in_section = UCase(trimmed.substr(1, trimmed.size() - 2)) == wanted_section;
      if (in_section) section_found = true;
      continue;
    }
    const auto eq = lines[i].find('=');
    if (in_section && eq != std::string::npos &&
        UCase(Trim(lines[i].substr(0, eq))) == wanted_name) {
      lines[i] = name + "=" + value;
      done = true;
    }
  }
  if (!done) {
    if (section_found) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(section_end), name + "=" + value);
    } else {
      lines.push_back("[" + key_path + "]");
      lines.push_back(name + "=" + value);
    }
  }
  std::ofstream out(file_path, std::ios::binary | std::ios::trunc);
  for (const auto& l : lines) out << l << '\n';
  return static_cast<bool>(out);
}

}  // namespace kest::platform
