#pragma once
// The steps the queue processor runs for single tables: the orphan clean-ups before a batch,
// the data-dictionary switch of SUBCATMAP and DTMAP, the removal of obsolete wall links and the
// re-queue of a failed membership's person or group.

#include <string>
#include <vector>

namespace kest {

class Program;

// With the source current; each leaves the source current.
void CleanUpMembershipOrphans(Program& p, const std::string& source_library,
                              const std::string& target_library, const std::string& table_name);
void CleanUpLookupSecurityOrphans(Program& p);
void CleanUpAliasOrphans(Program& p, const std::string& source_library,
                         const std::string& target_library, const std::string& table_name);

// The dictionary rows the switch changed, so that the undo puts back exactly those.
struct DictionarySwitch {
  std::vector<std::string> subcatmap_columns;  // 'F' -> 'X'
  std::vector<std::string> dtmap_columns;      // 'F' -> 'X'
  bool dtmap_id = false;                       // 'C' -> no key
  bool Active() const { return !subcatmap_columns.empty() || !dtmap_columns.empty() || dtmap_id; }
};

// In the source (current): for SUBCATMAP and DTMAP, marks their link columns as part of the
// candidate key (and DTMAP_ID as no key) while their batch runs.
void ApplyDictionarySwitch(Program& p, const std::string& table_name, DictionarySwitch& changed);
// Puts back what ApplyDictionarySwitch changed, in the source library.
void UndoDictionarySwitch(Program& p, const std::string& source_library,
                          const std::string& table_name, DictionarySwitch& changed);

// For VOZARODE_ZODA: learns LinkOrgColumnsCount from the target's dictionary and deletes the
// target's wall links copied from the source whose item the source no longer has.
void RemoveObsoleteWallLinks(Program& p, const std::string& source_library,
                             const std::string& target_library, const std::string& table_name);

// With the source current: queues the person or group `sid` for the target when it is not
// queued already, or drops the membership rows of a SID that is neither. The parent's table
// ("PEOPLE" or "GROUPS") when the parent is queued for the target now, else "".
std::string RequeueParent(Program& p, const std::string& target_library, const std::string& sid);

// With the source current: queues the row `sid` of `table` ("PEOPLE", "PEOPLEGROUPS", ...) for
// the target when no row of it is queued for the target already. False when the queue refused
// the row.
bool QueueForTarget(Program& p, const std::string& target_library, const std::string& table,
                    const std::string& sid);

}  // namespace kest
