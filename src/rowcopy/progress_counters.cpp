#include "rowcopy/progress_counters.h"

#include "core/program.h"

namespace kest {

// The window is created on first use, hidden, as any write to it does.
void CountInsertedRows(Program& p, std::int32_t rows) {
  p.KestProgress.Load();
  p.KestProgress.LabelInserts.Raise(rows);
}

void CountUpdatedRows(Program& p, std::int32_t rows) {
  p.KestProgress.Load();
  p.KestProgress.LabelUpdates.Raise(rows);
}

}  // namespace kest
