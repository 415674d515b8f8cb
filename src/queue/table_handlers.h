#pragma once
// The table handlers as the queue processor calls them. Each returns true when the target now
// matches the source for the key (also when the source holds nothing for it). Every Program
// starts with RealTableHandlers(); an empty member means the table has no handler, and the queue
// processor then leaves that table's queued rows in place.

#include <cstdint>
#include <functional>
#include <string>

namespace kest {

class Program;

struct TableHandlers {
  using TextKey = std::function<bool(Program& p, const std::string& source_library,
                                     const std::string& target_library, const std::string& sid)>;
  using WholeKey = std::function<bool(Program& p, const std::string& source_library,
                                      const std::string& target_library, std::int32_t sid)>;
  using TextKeyAndOldKey = std::function<bool(
      Program& p, const std::string& source_library, const std::string& target_library,
      const std::string& sid, const std::string& old_candidate_key)>;
  using LaunchMethods = std::function<bool(
      Program& p, const std::string& source_library, const std::string& target_library,
      const std::string& key, std::int32_t mode, const std::string& old_candidate_key,
      const std::string& old_foreign_key)>;
  using WholeTable = std::function<std::int32_t(Program& p, const std::string& source_library,
                                                const std::string& target_library)>;

  WholeKey SyncLookupSecurity;
  TextKeyAndOldKey SyncForm;
  TextKey SyncPeopleGroups;
  TextKey SyncNetworkAliases;
  TextKey SyncFormUser;
  TextKey SyncSearchForms;
  TextKey SyncUserEntryForms;
  LaunchMethods SyncLaunchMethods;
  TextKey SyncKestWallLinks;
  WholeKey SyncAppFileExtns;
  TextKey SyncCompatApps;
  WholeTable SyncPomvaneExclusion;
};

// The handlers of this program (handlers/), each in its member.
TableHandlers RealTableHandlers();

}  // namespace kest
