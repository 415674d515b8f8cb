#include "queue/table_handlers.h"

#include "handlers/people_groups.h"

namespace kest {

TableHandlers RealTableHandlers() {
  TableHandlers h;
  h.SyncPeopleGroups = &SyncPeopleGroups;
  return h;
}

}  // namespace kest
