#include "rowcopy/progress_counters.h"

#include "core/program.h"

namespace kest {

// Until the progress window is part of the program the counts have nowhere to go.
void CountInsertedRows(Program&, std::int32_t) {}
void CountUpdatedRows(Program&, std::int32_t) {}

}  // namespace kest
