#pragma once
// The module-wide state of queue processing.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "queue/row_copier.h"
#include "queue/table_handlers.h"
#include "rowcopy/rowcopy_state.h"

namespace kest {

struct QueueState {
  // The start of the batch whose elapsed time the progress window shows.
  platform::DateTime BatchStartTime;
  // When the row progress last let the window handle its events (ShowRowProgress).
  std::chrono::steady_clock::time_point RowProgressPumped;
  std::int32_t RowProgressPumpedRow = 0;                   // the row it did so at
  std::chrono::steady_clock::time_point RowProgressShown;  // the last row's progress
  // Origin-column rows (ORG_THING, ORG_LIBRARY) in the target's data dictionary, learned for a
  // VOZARODE_ZODA batch and read by the wall-link handler.
  std::int32_t LinkOrgColumnsCount = 0;

  // The rows of a table copied to a target in part during the run, by "target\ttable": how many
  // (the first one's text, with what it lacked, stands in the end reason). Counted afresh once
  // a new run has cleared the end reasons.
  std::map<std::string, std::pair<std::int32_t, std::string>> PartialCopies;

  // The rows that waited in the pass, each with what it waits for: the end of the pass names
  // those that wait for a table the run does not copy. The Go run clears it as a pass starts.
  std::vector<AwaitedRow> PassWaits;

  TableHandlers handlers = RealTableHandlers();
  RowCopier row_copier = RealRowCopier();
};

}  // namespace kest
