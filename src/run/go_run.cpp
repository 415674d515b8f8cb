// The Go run: drains the source library's queue into the ticked target libraries, table by
// table, once or in a loop, and the Exit button that cancels it.

#include <cmath>
#include <optional>
#include <string>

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

// A box on the run's path, shown only while the run does not loop and no switch was given.
void RunPathBox(Program& p, const std::string& text, std::int32_t icon) {
  if (p.KestSync.CheckLoop.Value() == 1 || !p.core.CommandLine.empty()) return;
  p.ports.ui->MessageBox(text, icon, p.core.MessageTitle);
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

// A name written into a quoted literal.
std::string Quoted(const std::string& text) {
  return "'" + ReplaceAll(text, "'", "''") + "'";
}

// The queue rows of the source that still wait for a target, the source itself excepted. A pass
// takes at most one batch per table and target, so a long queue outlasts a pass. A count that
// fails tells nothing to add: the run has reported what went wrong with the queue.
double RowsStillWaiting(Program& p, const std::string& source, int verbose) {
  if (!ConnectLibrary(p, source)) return 0;
  std::string error;
  return QuietCount(p,
                    "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY <> " +
                        Quoted(CurrentLibraryName(p)),
                    verbose, error)
      .value_or(0);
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
      HandTableToQueue(p, source, target, table);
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
                     "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = " +
                         Quoted(UCase(item.text)),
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
  auto& run = p.run;
  auto pump = [&] { p.ports.ui->PumpEvents(); };
  // Ended: the program has ended under the run (a fatal DM failure); nothing more may happen.
  auto stopped = [&] { return p.core.Ended || run.CancelRequested; };

  // A request to end (a signal from the system) may have ended the program before the run.
  if (p.core.Ended || p.core.ending_) return;

  // --- Start of a run ---
  go_running_ = true;
  EnableGo();
  p.ports.ui->SetBusyPointer(true);
  const std::string previous_library = CurrentLibraryName(p);
  const std::string previous_status = LabelStatus.Caption();
  const int kept_pause_tick = CheckPauseTime.Value();
  const int verbose = CheckLogMethod.Value();
  const std::string kept_batch_size = TextBatchSize.Text();
  const int kept_loop = CheckLoop.Value();
  const std::string source = SourceLibraryCombo.Text();

  LabelStatus.SetCaption("Initiating launch sequences...");
  pump();
  run.LockOwner = platform::GetLocalComputerName(*p.ports.system);
  if (run.LockOwner.empty() && p.core.Lib) run.LockOwner = p.core.Lib->UserName();

  // What the last run left undone is told at the end of the program; a new run starts afresh.
  run.RunHadFailures = false;
  p.core.end_reasons_.clear();
  std::string refusal;
  if (!ConnectLibrary(p, source)) {
    refusal = "unable to connect to library " + source;
    const std::string text = "Error: " + refusal;
    WriteLogWithSeparator(p, text);
    RunPathBox(p, text, mb::kCritical);
  } else if (!p.core.HasNeedsUpdating) {
    refusal = "KestSync does not appear to be installed in library " + CurrentLibraryName(p) +
              " - if you wish for this library to be your Source Library, "
              "please run Setup - Initial Setup - Setup Source";
    const std::string text = "Error: " + refusal;
    WriteLogWithSeparator(p, text);
    RunPathBox(p, text, mb::kCritical);
  } else if (!AnyTicked(TableBox)) {
    refusal = "No tables have been selected - cannot continue";
    WriteLogWithSeparator(p, refusal);
    RunPathBox(p, refusal, mb::kCritical);
  } else if (!AnyTicked(LibBox)) {
    refusal = "No libraries have been selected - cannot continue";
    WriteLogWithSeparator(p, refusal);
    // Held back by looping or by "/G", not by any switch: "/X" alone still shows it.
    if (CheckLoop.Value() != 1 && !Contains(p.core.CommandLine, "/G")) {
      p.ports.ui->MessageBox(refusal, mb::kExclamation, p.core.MessageTitle);
    }
  }
  const bool refused = !refusal.empty();
  if (refused) {
    run.RunHadFailures = true;
    NoteEndReason(p, "run", "the run was refused: " + refusal);
  }

  bool ended = p.core.Ended;
  if (!refused && !ended) {
    pump();
    ForceSourceReload = false;
    run.SyncHadErrors = false;
    run.RunRowsProcessed = 0;
    run.RunRowErrors = 0;
    if (Contains(p.core.CommandLine, "/X")) CheckLoop.SetValue(0);
    LabelStatus.SetForeColor(kWorkingColour);
    run.TaskRunning = true;
    run.CancelRequested = false;
    TabStrip.SetEnabled(false);
    if (CheckLockComputer.Value() == 1) {
      if (CheckLoop.Value() != 1) {
        CheckLoop.SetValue(1);
        if (Val(TextLoopDelay.Text()) == 0) TextLoopDelay.SetText("60");
      }
      WriteLog(p, "Locking Computer");
      // Not every desktop offers a lock; the run goes on unlocked, and the log says so.
      if (!p.ports.system->LockWorkStation()) {
        WriteLog(p,
                 "Warning: The workstation could not be locked: no screen locker is "
                 "available on this desktop");
      }
      WriteLog(p, LogSeparator);
    }

    // --- Passes ---
    for (;;) {
      WriteLogWithSeparator(p, "Start of Loop at " + TimeOfDay(p.ports.clock->Now()));
      CheckForPause();
      if (p.core.Ended) break;
      LabelStatus.SetForeColor(kWorkingColour);
      run.TaskRunning = true;
      run.CancelRequested = false;
      TabStrip.SetEnabled(false);
      // Any target of the pass that could not be reached, or refused its rows, restarts the DM
      // connection after the pass, not only the last one.
      run.TargetConnectFailed = false;
      run.SourceRefusedWork = false;

      if (!ConnectLibrary(p, source)) {
        if (p.core.Ended) break;
        run.RunHadFailures = true;
        NoteEndReason(p, "source", "unable to connect to source library " + source);
        SetStatus(p, "Error: unable to connect to library " + source);
      } else {
        const std::string source_name = CurrentLibraryName(p);
        std::string error;
        const auto count =
            QuietCount(p, "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING", verbose, error);
        if (p.core.Ended) break;
        if (!count) {
          QueueUnreadable(p, "source", source_name, error);
          SetStatus(p, "Error: unable to read the queue of library " + source_name);
        } else if (*count == 0) {
          // Written while still quiet, as the run has always done: these lines stay out of the log.
          CheckLogMethod.SetValue(0);
          WriteLogWithSeparator(p, "No rows found to process in library " + source_name);
          CheckLogMethod.SetValue(verbose);
          RunPathBox(p, "No rows found to process in library " + source_name, mb::kCritical);
        } else {
          CheckLogMethod.SetValue(0);
          RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = " +
                        Quoted(source_name));
          if (p.core.pSQL) p.core.pSQL->ReleaseResults();
          CheckLogMethod.SetValue(verbose);
          LabelStatus.SetCaption("Looking for rows to process in library " + source);
          WalkTargets(p, source, verbose);
        }
      }
      if (p.core.Ended) break;

      CheckLogMethod.SetValue(verbose);
      WriteLogWithSeparator(p, "End of Loop at " + TimeOfDay(p.ports.clock->Now()));
      pump();
      if (stopped()) break;
      if (CheckLoop.Value() != 1) {
        WriteLogWithSeparator(p, "Finished processing");
        if (p.core.CommandLine.empty()) {
          p.ports.ui->MessageBox("Finished processing", mb::kInformation, p.core.MessageTitle);
        }
        break;
      }

      // --- The wait between passes ---
      if (Val(TextLoopDelay.Text()) <= 0) TextLoopDelay.SetText("1");
      p.KestProgress.Unload();
      // Halves go to the even neighbour: 2.5 waits two seconds, 3.5 four.
      DelaySecondsLeft = static_cast<std::int32_t>(std::nearbyint(Val(TextLoopDelay.Text())));
      const std::string kept_status = LabelStatus.Caption();
      bool cancelled = false;
      while (DelaySecondsLeft > 0) {
        const auto now = p.ports.clock->Now();
        LabelStatus.SetCaption("Waiting " + std::to_string(DelaySecondsLeft) +
                               " seconds before starting (" + TimeOfDay(now) + " on " +
                               DateYyyyMmDd(now) + ")");
        pump();
        if (stopped()) {
          DelaySecondsLeft = 0;
          cancelled = true;
          break;
        }
        p.ports.clock->SleepOneSecond();
        --DelaySecondsLeft;
      }
      if (cancelled) break;
      LabelStatus.SetCaption(kept_status);
      DelaySecondsLeft = 0;

      if (run.TargetConnectFailed) {
        if (!StartFusion(p)) {
          if (p.core.Ended) break;
          run.RunHadFailures = true;
          NoteEndReason(p, "restart", "Unable to restart the Fusion application.");
          const std::string text = "Error: Unable to restart the Fusion application.";
          WriteLogWithSeparator(p, text);
          RunPathBox(p, text, mb::kCritical);
          break;
        }
        if (auto* status = StatusFormLabel(p)) {
          status->SetCaption("Fusion Restart successful - commencing next loop");
        }
        pump();
      }
    }
    ended = p.core.Ended;
  }
  if (ended) return;
  const bool cancelled = !refused && run.CancelRequested;

  // --- End steps ---
  p.KestProgress.Unload();
  LabelStatus.SetCaption("Finished processing");
  const double waiting = refused ? 0 : RowsStillWaiting(p, source, verbose);
  if (p.core.Ended) return;
  if (!previous_library.empty() && !ConnectLibrary(p, previous_library)) {
    if (p.core.Ended) return;
    SetStatus(p, "Error: unable to connect to library " + previous_library);
  }
  LabelStatus.SetForeColor(kIdleColour);
  run.TaskRunning = false;
  run.CancelRequested = false;
  go_running_ = false;
  EnableGo();
  TabStrip.SetEnabled(true);
  CheckPauseTime.SetValue(kept_pause_tick);
  // The batch counters belong to the batch; a run that ran says what it did in place of the
  // status it found (a refused run has said why in its box and its log).
  LabelTotal.SetCaption("");
  LabelRemaining.SetCaption("");
  std::string result = (cancelled ? "Run canceled: " : "Finished processing: ") +
                       FormatWhole(run.RunRowsProcessed) + " row(s) processed and " +
                       FormatWhole(run.RunRowErrors) + " error(s).";
  run.RowsLeftWaiting.clear();
  if (waiting > 0) {
    const std::string left =
        FormatWhole(waiting) + " row(s) still wait in the queue of library " + source;
    result += " " + left + ".";
    if (Contains(p.core.CommandLine, "/X")) {
      run.RowsLeftWaiting = left;
      if (Val(kept_batch_size) > 0) {
        run.RowsLeftWaiting += "; a pass takes at most " + FormatWhole(Val(kept_batch_size)) +
                               " row(s) per table and target (Batch Size)";
      }
    }
  }
  if (!refused) WriteLogWithSeparator(p, result);
  LabelStatus.SetCaption(refused ? previous_status : result);
  p.ports.ui->SetBusyPointer(false);
  Button_Go.SetFocus();
  TextBatchSize.SetText(kept_batch_size);
  CheckLoop.SetValue(kept_loop);
  if (Contains(p.core.CommandLine, "/X")) {
    std::int16_t cancel = 0;
    Form_Unload(cancel);
  }
}

}  // namespace kest
