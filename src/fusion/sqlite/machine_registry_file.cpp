/*
 * Locates the registry file directly under the installation's home directory and stores the DM
 * client's two values there.
 */
#include "fusion/sqlite/machine_registry_file.h"

#include "fusion/sqlite/installation_config.h"
#include "platform/machine_registry.h"

namespace kest::fusion::sqlite {

std::string MachineRegistryPath(const std::string& dm_home) {
  return JoinPath(dm_home, kMachineRegistryFile);
}

bool WriteDmClientVersion(const std::string& dm_home, const std::string& version,
                          const std::string& patch_level) {
  const std::string path = MachineRegistryPath(dm_home);
  // The patch level is attempted only after the version succeeds, so false can mean that just the
  // version was stored.
  return platform::IniRegistry::WriteValue(path, kDmClientKey, "CurrentVersion", version) &&
         platform::IniRegistry::WriteValue(path, kDmClientKey, "PatchLevel", patch_level);
}

}  // namespace kest::fusion::sqlite
