#pragma once
// installation.ini: what the DM client knows about its installation and its libraries.
//
//   [installation]
//   user=ADMIN                    the logged-on DM user
//   token=...                     the security token (empty: nobody is logged on)
//   current_library=LONDON
//   primary_library=LONDON
//   dm_version=16.7               the DM client's version and patch level, as the machine
//   dm_patch_level=3              registry gives them (see machine_registry_file.h)
//   synchronous=NORMAL            NORMAL or FULL: how hard each write is pushed to disk
//
//   [library LONDON]              one section per library, in the order the DM client lists them
//   database=london.sqlite        relative to the installation folder
//   owner=DOCSADM
//   engine=10                     2 or 5 Oracle, 6 Sybase, any other non-zero code SQL Server
//   user_name=ADMIN
//   primary_group=DOCS_SUPERVISORS
//   session_user=DOCSADM          the database user the DM server works under
//   server_version=15.0.4198.2
//   database_name=DM_LONDON
//   compatibility_level=150
//   property.NAME=VALUE           the library's properties, in order

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kest::fusion::sqlite {

struct LibraryConfig {
  std::string name;
  std::string database;
  std::string owner = "DOCSADM";
  std::int32_t engine = 10;
  std::string user_name;
  std::string primary_group;
  std::string session_user = "DOCSADM";
  std::string server_version = "15.0.4198.2";
  std::string database_name;
  std::string compatibility_level = "150";
  std::vector<std::pair<std::string, std::string>> properties;
};

struct InstallationConfig {
  std::string user;
  std::string token;
  std::string current_library;
  std::string primary_library;
  std::string dm_version;
  std::string dm_patch_level;
  bool full_sync = false;
  std::vector<LibraryConfig> libraries;

  // The library of that name (compared without regard to case), or null.
  const LibraryConfig* Find(const std::string& name) const;
};

inline constexpr const char* kInstallationFile = "installation.ini";

// Reads DIR/installation.ini; false with a reason when it is missing or unusable.
bool ReadInstallation(const std::string& dir, InstallationConfig& config, std::string& error);
bool WriteInstallation(const std::string& dir, const InstallationConfig& config,
                       std::string& error);

// DIR joined with a relative file name; an absolute name stays as it is.
std::string JoinPath(const std::string& dir, const std::string& file);

}  // namespace kest::fusion::sqlite
