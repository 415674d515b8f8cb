#include "queue/table_handlers.h"

#include "handlers/network_aliases.h"
#include "handlers/people_groups.h"
#include "handlers/pomvane_exclusion.h"
#include "handlers/wall_links.h"

namespace kest {

TableHandlers RealTableHandlers() {
  TableHandlers h;
  h.SyncPeopleGroups = &SyncPeopleGroups;
  h.SyncNetworkAliases = &SyncNetworkAliases;
  h.SyncKestWallLinks = &SyncKestWallLinks;
  h.SyncPomvaneExclusion = &SyncPomvaneExclusion;
  return h;
}

}  // namespace kest
