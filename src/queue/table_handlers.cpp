#include "queue/table_handlers.h"

#include "handlers/app_file_extns.h"
#include "handlers/compat_apps.h"
#include "handlers/form_user.h"
#include "handlers/forms.h"
#include "handlers/launch_methods.h"
#include "handlers/lookup_security.h"
#include "handlers/network_aliases.h"
#include "handlers/owner_forms.h"
#include "handlers/people_groups.h"
#include "handlers/pomvane_exclusion.h"
#include "handlers/wall_links.h"

namespace kest {

TableHandlers RealTableHandlers() {
  TableHandlers h;
  h.SyncLookupSecurity = &SyncLookupSecurity;
  h.SyncForm = [](Program& p, const std::string& source, const std::string& target,
                  const std::string& sid, const std::string& old_candidate_key) {
    return SyncForm(p, source, target, sid, old_candidate_key);
  };
  h.SyncPeopleGroups = &SyncPeopleGroups;
  h.SyncNetworkAliases = &SyncNetworkAliases;
  h.SyncFormUser = &SyncFormUser;
  h.SyncSearchForms = &SyncSearchForms;
  h.SyncUserEntryForms = &SyncUserEntryForms;
  h.SyncLaunchMethods = [](Program& p, const std::string& source, const std::string& target,
                           const std::string& key, std::int32_t mode,
                           const std::string& old_candidate_key,
                           const std::string& old_foreign_key) {
    return SyncLaunchMethods(p, source, target, key, mode, old_candidate_key, old_foreign_key);
  };
  h.SyncKestWallLinks = &SyncKestWallLinks;
  h.SyncAppFileExtns = &SyncAppFileExtns;
  h.SyncCompatApps = &SyncCompatApps;
  h.SyncPomvaneExclusion = &SyncPomvaneExclusion;
  return h;
}

}  // namespace kest
