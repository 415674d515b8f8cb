#include "queue/table_handlers.h"

#include "handlers/network_aliases.h"
#include "handlers/people_groups.h"

namespace kest {

TableHandlers RealTableHandlers() {
  TableHandlers h;
  h.SyncPeopleGroups = &SyncPeopleGroups;
  h.SyncNetworkAliases = &SyncNetworkAliases;
  return h;
}

}  // namespace kest
