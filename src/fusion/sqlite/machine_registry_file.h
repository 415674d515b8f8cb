#pragma once
// The machine registry of an embedded installation: DM_HOME/machine-registry.ini, an INI-style
// registry file (platform::IniRegistry) holding what the DM client's set-up writes there:
//
//   [HKEY_LOCAL_MACHINE\Software\Hummingbird\PowerDOCS]
//   CurrentVersion=<the DM client's version>
//   PatchLevel=<its patch level>
//
// The program's start-up reads "HKEY_LOCAL_MACHINE\Software\Hummingbird\PowerDOCS\CurrentVersion"
// and "...\PatchLevel" from it.

#include <string>

namespace kest::fusion::sqlite {

inline constexpr const char* kMachineRegistryFile = "machine-registry.ini";
inline constexpr const char* kDmClientKey = "HKEY_LOCAL_MACHINE\\Software\\Hummingbird\\PowerDOCS";

// The registry file of the installation in `dm_home`.
std::string MachineRegistryPath(const std::string& dm_home);
// Writes the DM client's version and patch level; false when the file cannot be written.
bool WriteDmClientVersion(const std::string& dm_home, const std::string& version,
                          const std::string& patch_level);

}  // namespace kest::fusion::sqlite
