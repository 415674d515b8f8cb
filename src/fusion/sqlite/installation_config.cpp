/*
 * Turns installation.ini into an InstallationConfig and back. The reader walks the lines once,
 * remembering which section it is in, and checks the libraries only after the last line. The
 * writer puts out the keys the reader knows, so a written file can be read again. Find then picks
 * a library by name, and JoinPath resolves file names against the installation folder.
 */
#include "fusion/sqlite/installation_config.h"

#include <filesystem>
#include <fstream>

#include "base/text.h"

namespace kest::fusion::sqlite {

const LibraryConfig* InstallationConfig::Find(const std::string& name) const {
  const std::string_view wanted = TrimView(name);
  // When two sections carry the same name, the first in the file wins.
  for (const auto& library : libraries) {
    if (EqualsNoCase(library.name, wanted)) return &library;
  }
  return nullptr;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  const std::filesystem::path p(file);
  if (p.is_absolute()) return file;
  return (std::filesystem::path(dir) / p).string();
}

bool ReadInstallation(const std::string& dir, InstallationConfig& config, std::string& error) {
  // Starts from the defaults, so nothing of an earlier reading survives. After a failure config
  // may be half filled and must not be used.
  config = InstallationConfig{};
  const std::string path = JoinPath(dir, kInstallationFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "No DM installation in " + dir + ": " + kInstallationFile + " cannot be read";
    return false;
  }
  std::string line;
  LibraryConfig* library = nullptr;
  bool in_installation = false;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // The file is opened in binary mode, so the "\r" of a Windows line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = Trim(line);
    // Only a mark at the start of a line makes a comment; a ';' or '#' further on stays part of
    // the value.
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      // The first and last characters differ, so the line has at least two and the length cannot
      // wrap below zero.
      const std::string section = Trim(trimmed.substr(1, trimmed.size() - 2));
      in_installation = EqualsNoCase(section, "installation");
      // Under a section of any other kind both in_installation and library are unset, and its keys
      // are passed over.
      library = nullptr;
      if (StartsWithNoCase(section, "library ")) {
        config.libraries.push_back({});
        // Adding a library may move the earlier ones in memory, so the pointer is taken anew with
        // each section.
        library = &config.libraries.back();
        library->name = Trim(section.substr(8));
      }
      continue;
    }
    // The first '=' splits the line, so a value may hold more of them: "token=a=b" gives the value
    // "a=b".
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = path + " line " + std::to_string(line_number) + ": no '=' in \"" + trimmed + "\"";
      return false;
    }
    const std::string key = LCase(Trim(line.substr(0, eq)));
    const std::string value = Trim(line.substr(eq + 1));
    // A key that is absent keeps its default, but one with nothing after the '=' overwrites it
    // with an empty text. Unknown keys are ignored.
    if (in_installation) {
      if (key == "user")
        config.user = value;
      else if (key == "token")
        config.token = value;
      else if (key == "current_library")
        config.current_library = value;
      else if (key == "primary_library")
        config.primary_library = value;
      else if (key == "dm_version")
        config.dm_version = value;
      else if (key == "dm_patch_level")
        config.dm_patch_level = value;
      else if (key == "synchronous")
        config.full_sync = EqualsNoCase(value, "FULL");
    } else if (library != nullptr) {
      if (key == "database")
        library->database = value;
      else if (key == "owner")
        library->owner = value;
      else if (key == "engine")
        library->engine = ValInt(value);
      else if (key == "user_name")
        library->user_name = value;
      else if (key == "primary_group")
        library->primary_group = value;
      else if (key == "session_user")
        library->session_user = value;
      else if (key == "server_version")
        library->server_version = value;
      else if (key == "database_name")
        library->database_name = value;
      else if (key == "compatibility_level")
        library->compatibility_level = value;
      else if (StartsWith(key, "property.")) {
        // The key was lower-cased for matching, so the name is cut from the line again to keep its
        // case: "Property.Color=Red" is stored as "Color", after the 9 characters of the prefix.
        library->properties.emplace_back(Trim(line.substr(0, eq)).substr(9), value);
      }
    }
  }
  // Checked only now because "database" may stand anywhere in its section.
  for (const auto& lib : config.libraries) {
    if (lib.name.empty() || lib.database.empty()) {
      error = path + ": library section \"" + lib.name + "\" names no database file";
      return false;
    }
  }
  if (config.libraries.empty()) {
    error = path + " lists no library";
    return false;
  }
  return true;
}

bool WriteInstallation(const std::string& dir, const InstallationConfig& config,
                       std::string& error) {
  const std::string path = JoinPath(dir, kInstallationFile);
  // Replaces the whole file, so comments and unknown keys of an earlier one are not carried over.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "Cannot write " + path;
    return false;
  }
  out << "; The embedded DM installation: the DM client's view of its libraries.\n"
      << "[installation]\n"
      << "user=" << config.user << "\n"
      << "token=" << config.token << "\n"
      << "current_library=" << config.current_library << "\n"
      << "primary_library=" << config.primary_library << "\n"
      << "dm_version=" << config.dm_version << "\n"
      << "dm_patch_level=" << config.dm_patch_level << "\n"
      << "synchronous=" << (config.full_sync ? "FULL" : "NORMAL") << "\n";
  for (const auto& lib : config.libraries) {
    out << "\n[library " << lib.name << "]\n"
        << "database=" << lib.database << "\n"
        << "owner=" << lib.owner << "\n"
        << "engine=" << lib.engine << "\n"
        << "user_name=" << lib.user_name << "\n"
        << "primary_group=" << lib.primary_group << "\n"
        << "session_user=" << lib.session_user << "\n"
        << "server_version=" << lib.server_version << "\n"
        << "database_name=" << lib.database_name << "\n"
        << "compatibility_level=" << lib.compatibility_level << "\n";
    for (const auto& [name, value] : lib.properties) {
      out << "property." << name << "=" << value << "\n";
    }
  }
  // Buffered text may reach the disk only on closing, so the stream is tested afterwards to catch
  // a late failure such as a full disk.
  out.close();
  if (!out) {
    error = "Cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace kest::fusion::sqlite
