#include "queue/queue_support.h"

#include <chrono>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/sql_results.h"
#include "platform/clock.h"
#include "rowcopy/missing_reference.h"

namespace kest::queue_support {

namespace {
constexpr std::chrono::milliseconds kRowProgressPumpInterval{25};
// Rows that go by between two pumps at the least, unless kRowProgressPumpLongest has passed.
constexpr std::int32_t kRowProgressPumpRows = 16;
constexpr std::chrono::milliseconds kRowProgressPumpLongest{100};
}  // namespace

void NoteTableUndone(Program& p, const std::string& table, const std::string& target,
                     const std::string& text, bool refused) {
  NoteEndReason(p, "table " + target + "\t" + table, text);
  p.run.RunHadFailures = true;
  if (refused) {
    p.run.TargetConnectFailed = true;
    p.run.TargetRefusedWork = true;
  }
}

void NoteCopiedInPart(Program& p, const std::vector<LackedReference>& lacked) {
  if (lacked.empty()) return;
  const std::string text = CopiedInPart(lacked);
  WriteLog(p, "Error: " + text);
  Separator(p);
  p.run.SyncHadErrors = true;
  p.run.RunHadFailures = true;
  const std::string& row = lacked.front().row;
  const std::string table = row.substr(0, row.find(' '));
  const std::string& library = lacked.front().library;
  const std::string key = "in part " + library + "\t" + table;
  auto& [count, first] = p.queue.PartialCopies[key];
  if (NotedEndReason(p, key).empty()) {
    count = 0;
    first = text;
  }
  ++count;
  NoteEndReason(p, key,
                count == 1 ? first
                           : first + " (and " + FormatWhole(count - 1) + " more row(s) of " +
                                 table + " copied to library " + library + " in part)");
}

void NoteRefusal(Program& p, const std::string& source, const std::string& table,
                 const std::string& target) {
  if (UCase(p.core.RefusingLibrary) != UCase(source)) {
    NoteTableUndone(p, table, target,
                    "library " + target + " refused the work: the rows of " + table + " wait",
                    /*refused=*/true);
    return;
  }
  NoteEndReason(p, "source",
                "library " + source + " refused the work (" + p.core.RefusalDescription +
                    "): its queued rows wait");
  p.run.RunHadFailures = true;
  p.run.TargetConnectFailed = true;
  p.run.SourceRefusedWork = true;
}

void ShowBatchProgress(Program& p, const std::string& table, const std::string& source,
                       const std::string& target, std::int32_t rows) {
  auto& w = p.KestProgress;
  w.Load();
  w.SetVisible(false);
  w.LabelTableName.SetCaption(table);
  w.LabelSourceName.SetCaption(source);
  w.LabelTargetName.SetCaption(target);
  w.LabelTotalRows.SetCount(rows);
  w.LabelRemainingRows.SetCount(rows);
  w.LabelInserts.Clear();
  w.LabelUpdates.Clear();
  w.LabelErrorRows.Clear();
  w.LabelElapsedTime.SetCaption("");
  w.ProgressTimer.SetEnabled(true);
  w.BarProgress.SetValue(w.BarProgress.Min());
  w.BarProgress.SetMax(rows);
  p.queue.BatchStartTime = p.ports.clock->Now();
  p.KestSync.SetEnabled(false);
  w.Show();
}

void ShowRowProgress(Program& p, std::int32_t rows, std::int32_t done) {
  auto& w = p.KestProgress;
  w.Load();
  w.LabelRemainingRows.SetCount(rows - done);
  w.BarProgress.SetValue(done);
  p.KestSync.LabelRemaining.SetCaption(FormatWhole(rows - done));
  // A row takes a fraction of a millisecond: the window handles its events (a click on Cancel,
  // a redraw) at the batch's first row and then every few milliseconds, which it cannot tell
  // from every row, and the pass does not pay for an idle pump on each. Rows of a few
  // milliseconds each (a slow server, or a run under a profiler) are pumped for every few of
  // them, and at least every tenth of a second; a row after a quiet spell is pumped at once.
  auto& q = p.queue;
  const auto now = std::chrono::steady_clock::now();
  const auto since = now - q.RowProgressPumped;
  const bool quiet = now - q.RowProgressShown >= kRowProgressPumpInterval;
  q.RowProgressShown = now;
  const bool rows_went_by = done - q.RowProgressPumpedRow >= kRowProgressPumpRows;
  if (done == 0 || done < q.RowProgressPumpedRow || quiet || since >= kRowProgressPumpLongest ||
      (since >= kRowProgressPumpInterval && rows_went_by)) {
    q.RowProgressPumped = now;
    q.RowProgressPumpedRow = done;
    EventLoop(p);
  }
}

void EndBatchProgress(Program& p) {
  p.KestSync.SetEnabled(true);
  if (p.KestProgress.Loaded()) {
    p.KestProgress.ProgressTimer.SetEnabled(false);
    p.KestProgress.SetVisible(false);
  }
  p.KestSync.SetFocus();
}

}  // namespace kest::queue_support
