#pragma once
// The module-wide state of queue processing.

#include <cstdint>

#include "platform/clock.h"
#include "queue/row_copier.h"
#include "queue/table_handlers.h"

namespace kest {

struct QueueState {
  // The start of the batch whose elapsed time the progress window shows.
  platform::DateTime BatchStartTime;
  // Origin-column rows (ORG_THING, ORG_LIBRARY) in the target's data dictionary, learned for a
  // VOZARODE_ZODA batch and read by the wall-link handler.
  std::int32_t LinkOrgColumnsCount = 0;

  TableHandlers handlers = RealTableHandlers();
  RowCopier row_copier = RealRowCopier();
};

}  // namespace kest
