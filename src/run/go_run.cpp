// The Go run: drains the source library's queue into the ticked target libraries, table by
// table, once or in a loop, and the Exit button that cancels it.

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/date_text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "platform/system_calls.h"
#include "queue/process_table.h"
#include "queue/sync_whole_table.h"
#include "queue/table_order.h"
#include "run/version_info.h"

namespace kest {

namespace {

constexpr std::uint32_t kWorkingColour = ui::Rgb(192, 0, 0);
constexpr std::uint32_t kIdleColour = ui::Rgb(0, 0, 192);

// The count a "SELECT COUNT(*)" query left in the SQL object; an empty value counts as 0.
// Nothing when the query did not run (its error is in `error`): a count that failed is no
// count of 0, or a queue that cannot be read would pass for an empty one.
std::optional<double> QuietCount(Program& p, const std::string& sql, int verbose,
                                 std::string& error) {
  auto& w = p.KestSync;
  w.CheckLogMethod.SetValue(0);
  RunSQL(p, sql);
  std::optional<double> count;
  if (auto* s = p.core.pSQL.get()) {
    if (StatementFailed(*s)) {
      error = s->ErrorDescription();
    } else {
      count = Val(s->ColumnValue(1));
    }
    s->ReleaseResults();
  }
  w.CheckLogMethod.SetValue(verbose);
  return count;
}

// The queue of the source library could not be read: the run says why at its end.
void QueueUnreadable(Program& p, const std::string& key, const std::string& source,
                     const std::string& error) {
  p.run.RunHadFailures = true;
  NoteEndReason(p, key,
                "the queue table NEEDS_UPDATING of library " + source + " could not be read" +
                    (error.empty() ? "" : " (" + error + ")"));
}

// A target the pass could not reach: the run's result names it.
void NoteUnreachedTarget(Program& p, const std::string& target) {
  auto& unreached = p.run.UnreachedTargets;
  for (const auto& t : unreached) {
    if (UCase(t) == UCase(target)) return;
  }
  unreached.push_back(target);
}

// "A", "A and B", "A, B and C".
std::string NamesInProse(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return joined;
}

void HandTableToQueue(Program& p, const std::string& source, const std::string& target,
                      const std::string& table) {
  // Tables whose names begin "PD_" (exactly so) are copied whole; the queue is not read.
  const bool whole = table.compare(0, 3, "PD_") == 0;
  const auto& step = whole ? p.run.queue_work.sync_whole_table : p.run.queue_work.process_table;
  if (step) {
    step(p, source, target, table);
  } else if (whole) {
    SyncWholeTable(p, source, target, table);
  } else {
    ProcessTable(p, source, target, table);
  }
}

bool AnyTicked(const ui::ListView& list) {
  for (int i = 1; i <= list.Count(); ++i) {
    if (list.At(i).checked) return true;
  }
  return false;
}

// The queue rows of the source that still wait for the run's ticked targets (the source itself
// excepted) and ticked tables: rows of the others were not the run's to copy. A pass takes at
// most one batch per table and target, so a long queue outlasts a pass. A count that fails tells
// nothing to add: the run has reported what went wrong with the queue.
double RowsStillWaiting(Program& p, const std::string& source, int verbose) {
  if (!ConnectLibrary(p, source)) return 0;
  const auto& w = p.KestSync;
  std::string targets, tables;
  for (int i = 1; i <= w.LibBox.Count(); ++i) {
    const auto& item = w.LibBox.At(i);
    if (!item.checked || UCase(item.text) == UCase(CurrentLibraryName(p))) continue;
    targets += (targets.empty() ? "'" : ", '") + Quoted(UCase(item.text)) + "'";
  }
  for (int i = 1; i <= w.TableBox.Count(); ++i) {
    const auto& item = w.TableBox.At(i);
    if (!item.checked) continue;
    const std::string table = Quoted(item.text);
    tables += (tables.empty() ? "'" : ", '") + table + "', '[OWNER]." + table + "'";
  }
  if (targets.empty() || tables.empty()) return 0;
  std::string error;
  return QuietCount(p,
                    "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY IN (" +
                        targets + ") AND TABLE_NAME IN (" + tables + ")",
                    verbose, error)
      .value_or(0);
}

// The rows of the pass that wait for a row of a table the run does not copy (its box not ticked,
// or not in the list): nothing of this run will end their wait, so each is named with that
// table, a few per table and target. They keep their retries; the run's status is what their
// waiting makes it.
void NameWaitsOnTablesNotCopied(Program& p) {
  constexpr int kNamed = 10;
  std::set<std::string> ticked;
  const auto& list = p.KestSync.TableBox;
  for (int i = 1; i <= list.Count(); ++i) {
    if (list.At(i).checked) ticked.insert(UCase(list.At(i).text));
  }
  std::map<std::string, int> counts;  // by "TARGET\tTABLE"
  std::vector<std::pair<std::string, const AwaitedRow*>> beyond;
  for (const auto& wait : p.queue.PassWaits) {
    if (ticked.count(wait.table) != 0) continue;
    const std::string key = UCase(wait.library) + "\t" + wait.table;
    if (++counts[key] > kNamed) {
      if (counts[key] == kNamed + 1) beyond.emplace_back(key, &wait);
      continue;
    }
    const std::string where = " (library " + wait.library + "), and this run does not copy table ";
    WriteLogWithSeparator(p, "Warning: " + wait.row + " waits for " + wait.referenced + where +
                                 wait.table + " - the row keeps its retries until a run copies " +
                                 wait.table);
  }
  for (const auto& [key, wait] : beyond) {
    const std::string more = FormatWhole(counts[key] - kNamed) + " more row(s)";
    WriteLogWithSeparator(p, "Warning: " + more + " wait for rows of table " + wait->table +
                                 " for library " + wait->library +
                                 ", which this run does not copy - they keep their retries until "
                                 "a run copies " +
                                 wait->table);
  }
  p.queue.PassWaits.clear();
}

// One target library: every ticked table, each handed to the queue processor. False when the
// walk over targets is to stop (a cancel, or the program has ended).
bool WalkTables(Program& p, const std::string& source, const std::string& target) {
  auto& w = p.KestSync;
  const int tables = w.TableBox.Count();
  p.run.TargetRefusedWork = false;
  // The list stays as the operator sees it; the tables are worked each after those it refers to.
  std::vector<std::string> names;
  for (int j = 1; j <= tables; ++j) names.push_back(w.TableBox.At(j).text);
  for (const std::size_t position : ProcessingOrder(p, names)) {
    const int j = static_cast<int>(position) + 1;
    w.CheckForPause();
    if (p.core.Ended) return false;
    // A change of source while the run works refills the list; go no further with the old one.
    if (j > w.TableBox.Count() || w.TableBox.At(j).text != names[position]) break;
    if (w.TableBox.At(j).checked) {
      p.ports.ui->PumpEvents();
      if (p.run.CancelRequested || p.core.Ended) break;
      const std::string table = w.TableBox.At(j).text;
      w.TableBox.SetSelected(j, true);
      // The flag tells the whole pass; whether this table met the target out of reach is
      // told by the flag taken fresh.
      const bool failed_before = p.run.TargetConnectFailed;
      p.run.TargetConnectFailed = false;
      HandTableToQueue(p, source, target, table);
      if (p.run.TargetConnectFailed && !p.run.TargetRefusedWork && !p.run.SourceRefusedWork) {
        NoteUnreachedTarget(p, target);
      }
      p.run.TargetConnectFailed = p.run.TargetConnectFailed || failed_before;
      if (p.run.TargetConnectFailed || p.run.SyncHadErrors) p.run.RunHadFailures = true;
      if (p.core.Ended) return false;
      if (p.run.SourceRefusedWork) {
        // Every target would meet the same refusal.
        WriteLogWithSeparator(p, "Warning: Library " + source +
                                     " refuses the work - the pass ends and its queue waits for "
                                     "the next one");
        w.TableBox.SetSelected(j, false);
        return false;
      }
      if (p.run.TargetRefusedWork) {
        // Every table would meet the same refusal, and rows that refer to the rows it kept out
        // would be charged a retry for it.
        WriteLogWithSeparator(p, "Warning: Library " + target +
                                     " refuses the work - its other tables wait for the next pass");
        NoteEndReason(p, "target " + target,
                      "library " + target + " refused the work: its tables wait");
        w.TableBox.SetSelected(j, false);
        break;
      }
    }
    if (j <= w.TableBox.Count()) w.TableBox.SetSelected(j, false);
    p.ports.ui->PumpEvents();
    if (p.run.CancelRequested || p.core.Ended) break;
  }
  return !p.core.Ended;
}

// Every ticked target library that has queued rows, the source itself excepted.
void WalkTargets(Program& p, const std::string& source, int verbose) {
  auto& w = p.KestSync;
  const int targets = w.LibBox.Count();
  for (int i = 1; i <= targets; ++i) {
    w.CheckForPause();
    if (p.core.Ended) return;
    if (!ConnectLibrary(p, source)) {
      p.run.RunHadFailures = true;
      NoteEndReason(p, "source", "unable to connect to source library " + source);
      if (!p.core.Ended) SetStatus(p, "Error: unable to connect to source library " + source);
      return;
    }
    p.ports.ui->PumpEvents();
    if (p.run.CancelRequested || p.core.Ended) return;
    if (i > w.LibBox.Count()) return;
    const auto item = w.LibBox.At(i);
    if (item.checked && UCase(item.text) != UCase(CurrentLibraryName(p))) {
      w.LibBox.SetSelected(i, true);
      p.ports.ui->PumpEvents();
      std::string error;
      const auto queued =
          QuietCount(p,
                     "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '" +
                         Quoted(UCase(item.text)) + "'",
                     verbose, error);
      if (p.core.Ended) return;
      if (!queued) {
        QueueUnreadable(p, "queue " + item.text, source, error);
      } else if (*queued > 0 && !WalkTables(p, source, item.text)) {
        return;
      }
    }
    if (i <= w.LibBox.Count()) w.LibBox.SetSelected(i, false);
    p.ports.ui->PumpEvents();
    if (p.run.CancelRequested || p.core.Ended) return;
  }
}

// One click on Go!: what the run changes is kept on entry and given back at its end; between
// them the start checks, the passes with their waits and restarts, and the end steps.
class GoRun {
 public:
  explicit GoRun(Program& p)
      : p_(p),
        w_(p.KestSync),
        previous_library_(CurrentLibraryName(p)),
        previous_status_(w_.LabelStatus.Caption()),
        kept_pause_tick_(w_.CheckPauseTime.Value()),
        verbose_(w_.CheckLogMethod.Value()),
        kept_batch_size_(w_.TextBatchSize.Text()),
        kept_loop_(w_.CheckLoop.Value()),
        source_(w_.SourceLibraryCombo.Text()) {}

  // The run is announced and checked; false when it is refused (it has said why).
  bool StartChecks() {
    Announce();
    refusal_ = Refusal();
    if (refusal_.empty()) return true;
    p_.run.RunHadFailures = true;
    NoteEndReason(p_, "run", "the run was refused: " + refusal_);
    return false;
  }

  void Passes() {
    if (p_.core.Ended) return;
    PrepareRun();
    for (;;) {
      if (!Pass()) return;
      if (!AnotherPassFollows()) return;
      if (!WaitBetweenPasses()) return;
      if (!RestartAfterUnreachableTarget()) return;
      // A cancel the box confirmed while the restart served events ends the run: the next
      // pass would clear it.
      if (Stopped()) return;
    }
  }

  // The run's end, up to the window's Go! state: what still waits is counted and the library
  // current before comes back. False when the program ended under it.
  bool Close() {
    cancelled_ = !Refused() && p_.run.CancelRequested;
    p_.KestProgress.Unload();
    w_.LabelStatus.SetCaption("Finished processing");
    waiting_ = Refused() ? 0 : RowsStillWaiting(p_, source_, verbose_);
    if (p_.core.Ended) return false;
    if (!previous_library_.empty() && !ConnectLibrary(p_, previous_library_)) {
      if (p_.core.Ended) return false;
      SetStatus(p_, "Error: unable to connect to library " + previous_library_);
    }
    w_.LabelStatus.SetForeColor(kIdleColour);
    p_.run.TaskRunning = false;
    p_.run.CancelRequested = false;
    return true;
  }

  // The rest of the end steps: the window as it was, with what the run did in its status.
  void GiveBack() {
    w_.TabStrip.SetEnabled(true);
    w_.CheckPauseTime.SetValue(kept_pause_tick_);
    // The batch counters belong to the batch; a run that ran says what it did in place of the
    // status it found (a refused run has said why in its box and its log).
    w_.LabelTotal.SetCaption("");
    w_.LabelRemaining.SetCaption("");
    const std::string result = ResultLine();
    if (!Refused()) WriteLogWithSeparator(p_, result);
    w_.LabelStatus.SetCaption(Refused() ? previous_status_ : result);
    p_.ports.ui->SetBusyPointer(false);
    w_.Button_Go.SetFocus();
    w_.TextBatchSize.SetText(kept_batch_size_);
    w_.CheckLoop.SetValue(kept_loop_);
  }

 private:
  bool Refused() const { return !refusal_.empty(); }
  void Pump() { p_.ports.ui->PumpEvents(); }
  // Ended: the program has ended under the run (a fatal DM failure); nothing more may happen.
  bool Stopped() const { return p_.core.Ended || p_.run.CancelRequested; }

  void Announce() {
    w_.LabelStatus.SetCaption("Initiating launch sequences...");
    Pump();
    auto& run = p_.run;
    run.LockOwner = platform::GetLocalComputerName(*p_.ports.system);
    if (run.LockOwner.empty() && p_.core.Lib) run.LockOwner = p_.core.Lib->UserName();
    // What the last run left undone is told at the end of the program; a new run starts afresh.
    run.RunHadFailures = false;
    p_.core.end_reasons_.clear();
    // A target switch that named no library stays a fault of every run of this start.
    if (!run.UnknownTargetSwitches.empty()) {
      run.RunHadFailures = true;
      NoteEndReason(p_, "targets", run.UnknownTargetSwitches);
    }
  }

  // Why the run cannot start ("" when it can), told in the log and, off the run's path, a box.
  std::string Refusal() {
    std::string refusal;
    if (!ConnectLibrary(p_, source_)) {
      refusal = "unable to connect to library " + source_;
      const std::string text = "Error: " + refusal;
      WriteLogWithSeparator(p_, text);
      ShowRunPathMessage(p_, text, mb::kCritical);
    } else if (!HoldRunLock()) {
      refusal = "Another run of computer " + p_.run.LockOwner + " is already working on library " +
                CurrentLibraryName(p_) + " - this run does not start beside it";
      const std::string text = "Error: " + refusal;
      WriteLogWithSeparator(p_, text);
      ShowRunPathMessage(p_, text, mb::kCritical);
    } else if (!p_.core.HasNeedsUpdating) {
      refusal = "KestSync does not appear to be installed in library " + CurrentLibraryName(p_) +
                " - if you wish for this library to be your Source Library, "
                "please run Setup - Initial Setup - Setup Source";
      const std::string text = "Error: " + refusal;
      WriteLogWithSeparator(p_, text);
      ShowRunPathMessage(p_, text, mb::kCritical);
    } else if (!AnyTicked(w_.TableBox)) {
      refusal = "No tables have been selected - cannot continue";
      WriteLogWithSeparator(p_, refusal);
      ShowRunPathMessage(p_, refusal, mb::kCritical);
    } else if (!AnyTicked(w_.LibBox)) {
      refusal = "No libraries have been selected - cannot continue";
      WriteLogWithSeparator(p_, refusal);
      // Held back by looping or by "/G", not by any switch: "/X" alone still shows it.
      if (w_.CheckLoop.Value() != 1 && !Contains(p_.core.CommandLine, "/G")) {
        p_.ports.ui->MessageBox(refusal, mb::kExclamation, p_.core.MessageTitle);
      }
    }
    return refusal;
  }

  // The rows a run locks carry its computer's name, and a run gives back its computer's rows as
  // left by a run that ended: a second run of the computer on the source would take the rows a
  // live one is copying. Held for the run's life; a run that is killed gives it up with its
  // process, and the next run gives back what it left.
  bool HoldRunLock() {
    run_lock_ = p_.ports.system->HoldLock("KestSync run of " + UCase(p_.run.LockOwner) +
                                          " on library " + UCase(CurrentLibraryName(p_)));
    return run_lock_ != nullptr;
  }

  void PrepareRun() {
    auto& run = p_.run;
    Pump();
    w_.ForceSourceReload = false;
    run.SyncHadErrors = false;
    run.RunRowsProcessed = 0;
    run.RunRowErrors = 0;
    run.BatchWasFull = false;
    if (Contains(p_.core.CommandLine, "/X")) w_.CheckLoop.SetValue(0);
    MarkWorking();
    if (w_.CheckLockComputer.Value() == 1) LockComputer();
  }

  void MarkWorking() {
    w_.LabelStatus.SetForeColor(kWorkingColour);
    p_.run.TaskRunning = true;
    p_.run.CancelRequested = false;
    w_.TabStrip.SetEnabled(false);
  }

  // A locked computer runs on in a loop.
  void LockComputer() {
    if (w_.CheckLoop.Value() != 1) {
      w_.CheckLoop.SetValue(1);
      if (Val(w_.TextLoopDelay.Text()) == 0) w_.TextLoopDelay.SetText("60");
    }
    WriteLog(p_, "Locking Computer");
    // Not every desktop offers a lock; the run goes on unlocked, and the log says so.
    if (!p_.ports.system->LockWorkStation()) {
      WriteLog(p_,
               "Warning: The workstation could not be locked: no screen locker is "
               "available on this desktop");
    }
    WriteLog(p_, LogSeparator);
  }

  // One pass over the source's queue. False when the program ended under it.
  bool Pass() {
    WriteLogWithSeparator(p_, "Start of Loop at " + TimeOfDay(p_.ports.clock->Now()));
    w_.CheckForPause();
    if (p_.core.Ended) return false;
    MarkWorking();
    // Any target of the pass that could not be reached, or refused its rows, restarts the DM
    // connection after the pass, not only the last one.
    p_.run.TargetConnectFailed = false;
    p_.run.SourceRefusedWork = false;
    p_.run.UnreachedTargets.clear();
    p_.queue.PassWaits.clear();
    DrainQueue();
    if (!p_.core.Ended) NameWaitsOnTablesNotCopied(p_);
    return !p_.core.Ended;
  }

  void DrainQueue() {
    if (!ConnectLibrary(p_, source_)) {
      if (p_.core.Ended) return;
      p_.run.RunHadFailures = true;
      NoteEndReason(p_, "source", "unable to connect to source library " + source_);
      SetStatus(p_, "Error: unable to connect to library " + source_);
      return;
    }
    const std::string source_name = CurrentLibraryName(p_);
    std::string error;
    const auto count =
        QuietCount(p_, "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING", verbose_, error);
    if (p_.core.Ended) return;
    if (!count) {
      QueueUnreadable(p_, "source", source_name, error);
      SetStatus(p_, "Error: unable to read the queue of library " + source_name);
    } else if (*count == 0) {
      // Written while still quiet, as the run has always done: these lines stay out of the log.
      w_.CheckLogMethod.SetValue(0);
      WriteLogWithSeparator(p_, "No rows found to process in library " + source_name);
      w_.CheckLogMethod.SetValue(verbose_);
      ShowRunPathMessage(p_, "No rows found to process in library " + source_name, mb::kCritical);
    } else {
      w_.CheckLogMethod.SetValue(0);
      RunSQL(p_, "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '" +
                     Quoted(source_name) + "'");
      if (p_.core.pSQL) p_.core.pSQL->ReleaseResults();
      w_.CheckLogMethod.SetValue(verbose_);
      w_.LabelStatus.SetCaption("Looking for rows to process in library " + source_);
      WalkTargets(p_, source_, verbose_);
    }
  }

  // The end of a pass; false when no other follows (a cancel, or the run does not loop).
  bool AnotherPassFollows() {
    w_.CheckLogMethod.SetValue(verbose_);
    WriteLogWithSeparator(p_, "End of Loop at " + TimeOfDay(p_.ports.clock->Now()));
    Pump();
    if (Stopped()) return false;
    if (w_.CheckLoop.Value() == 1) return true;
    WriteLogWithSeparator(p_, "Finished processing");
    if (p_.core.CommandLine.empty()) {
      p_.ports.ui->MessageBox("Finished processing", mb::kInformation, p_.core.MessageTitle);
    }
    return false;
  }

  // The loop's delay, counted down on the status line; false when the run is cancelled in it.
  bool WaitBetweenPasses() {
    auto& delay = w_.TextLoopDelay;
    if (Val(delay.Text()) <= 0) delay.SetText("1");
    p_.KestProgress.Unload();
    // Halves go to the even neighbour: 2.5 waits two seconds, 3.5 four.
    w_.DelaySecondsLeft = static_cast<std::int32_t>(std::nearbyint(Val(delay.Text())));
    const std::string kept_status = w_.LabelStatus.Caption();
    while (w_.DelaySecondsLeft > 0) {
      const auto now = p_.ports.clock->Now();
      w_.LabelStatus.SetCaption("Waiting " + std::to_string(w_.DelaySecondsLeft) +
                                " seconds before starting (" + TimeOfDay(now) + " on " +
                                DateYyyyMmDd(now) + ")");
      Pump();
      if (Stopped()) {
        w_.DelaySecondsLeft = 0;
        return false;
      }
      // The window is served while the program sleeps: a cancel may come in the last second
      // too, and the next pass would clear it.
      p_.ports.clock->SleepOneSecond();
      --w_.DelaySecondsLeft;
      if (Stopped()) {
        w_.DelaySecondsLeft = 0;
        return false;
      }
    }
    w_.LabelStatus.SetCaption(kept_status);
    w_.DelaySecondsLeft = 0;
    return true;
  }

  // A target that could not be reached restarts the DM connection; false when that fails.
  bool RestartAfterUnreachableTarget() {
    if (!p_.run.TargetConnectFailed) return true;
    if (!StartFusion(p_)) {
      if (p_.core.Ended) return false;
      p_.run.RunHadFailures = true;
      NoteEndReason(p_, "restart", "Unable to restart the Fusion application.");
      const std::string text = "Error: Unable to restart the Fusion application.";
      WriteLogWithSeparator(p_, text);
      ShowRunPathMessage(p_, text, mb::kCritical);
      return false;
    }
    if (auto* status = StatusFormLabel(p_)) {
      status->SetCaption("Fusion Restart successful - commencing next loop");
    }
    Pump();
    return true;
  }

  // What the run did, and what still waits; with "/X" the rows left waiting are also kept for
  // the exit status.
  std::string ResultLine() {
    const auto& run = p_.run;
    std::string result = (cancelled_ ? "Run canceled: " : "Finished processing: ") +
                         FormatWhole(run.RunRowsProcessed) + " row(s) processed and " +
                         FormatWhole(run.RunRowErrors) + " error(s).";
    // Rows of a target out of reach neither copy nor fail: the result names the target.
    if (const auto& unreached = run.UnreachedTargets; !unreached.empty()) {
      result += (unreached.size() == 1 ? " Library " : " Libraries ") + NamesInProse(unreached) +
                " could not be reached.";
    }
    p_.run.RowsLeftWaiting.clear();
    if (waiting_ <= 0) return result;
    const std::string left =
        FormatWhole(waiting_) + " row(s) still wait in the queue of library " + source_;
    result += " " + left + ".";
    if (Contains(p_.core.CommandLine, "/X")) {
      p_.run.RowsLeftWaiting = left;
      if (Val(kept_batch_size_) > 0 && run.BatchWasFull) {
        p_.run.RowsLeftWaiting += "; a pass takes at most " + FormatWhole(Val(kept_batch_size_)) +
                                  " row(s) per table and target (Batch Size)";
      }
    }
    return result;
  }

  Program& p_;
  ui::KestSync& w_;
  const std::string previous_library_;
  const std::string previous_status_;
  const int kept_pause_tick_;
  const int verbose_;
  const std::string kept_batch_size_;
  const int kept_loop_;
  const std::string source_;
  std::string refusal_;
  std::unique_ptr<platform::HeldLock> run_lock_;
  bool cancelled_ = false;
  double waiting_ = 0;
};
}  // namespace

void ui::KestSync::Button_Exit_Click() {
  Program& p = program();
  if (p.run.TaskRunning) {
    RequestCancel();
    return;
  }
  Unload();
}

void ui::KestSync::Button_Go_Click() {
  Program& p = program();
  // A request to end (a signal from the system) may have ended the program before the run.
  if (p.core.Ended || p.core.ending_) return;
  go_running_ = true;
  EnableGo();
  p.ports.ui->SetBusyPointer(true);
  GoRun run(p);
  if (run.StartChecks()) run.Passes();
  if (p.core.Ended) return;
  if (!run.Close()) return;
  go_running_ = false;
  EnableGo();
  run.GiveBack();
  if (Contains(p.core.CommandLine, "/X")) {
    std::int16_t cancel = 0;
    Form_Unload(cancel);
  }
}

}  // namespace kest
