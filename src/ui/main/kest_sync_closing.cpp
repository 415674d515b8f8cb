// The main window's keys and the rules for closing it.

#include <exception>

#include "core/dm_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "ui/key_codes.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {

namespace {

void ToggleWithHourglass(Program& p, ListView& list) {
  p.ports.ui->SetBusyPointer(true);
  KestSync::ToggleItems(list);
  p.ports.ui->SetBusyPointer(false);
}

}  // namespace

void KestSync::CancelRun() {
  RunState& run = program_.run;
  run.CancelRequested = true;
  run.TaskRunning = false;
}

void KestSync::RequestCancel() {
  CancelRun();
  ShowMessageBox(program_, IsPausing ? "Pause Canceled" : "Task Canceled",
                 mb::kOkOnly | mb::kInformation, program_.core.MessageTitle);
}

void KestSync::Form_KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
  // A key handler must never take the window down: an unexpected error goes to the log only.
  try {
    KeyDown(KeyCode, Shift);
  } catch (const std::exception& e) {
    ReportError(program_, -1, kProgramName, e.what());
  }
}

void KestSync::KeyDown(std::int16_t KeyCode, std::int16_t Shift) {
  RunState& run = program_.run;
  switch (KeyCode) {
    case keys::kEscape:
      // Only the first cancel of a running task; Esc never closes anything.
      if (!run.TaskRunning || run.CancelRequested) return;
      LabelStatus.SetForeColor(Rgb(0, 0, 192));
      RequestCancel();
      return;
    case keys::kInsert:
      if (Shift == keys::kShiftMask) ButtonLock_Click();
      return;
    case keys::kF11:
      if (TabStrip.SelectedIndex() == kTabTables) ToggleWithHourglass(program_, TableBox);
      return;
    case keys::kF12:
      if (TabStrip.SelectedIndex() == kTabTargets) ToggleWithHourglass(program_, LibBox);
      return;
    default:
      return;
  }
}

void KestSync::Form_Unload(std::int16_t& Cancel) {
  if (program_.core.Ended) return;
  RunState& run = program_.run;
  if (run.TaskRunning) {
    RequestCancel();
    Cancel = 1;
    return;
  }
  if (run.CancelRequested) {
    // A cancelled run is still unwinding below us (we are inside one of its event pumps).
    // Ending now would stop it mid-batch with queue rows locked and target rows half written,
    // so the window stays until the run has reset its flags, and then closes.
    close_pending_ = true;
    CloseTimer.SetEnabled(true);
    Cancel = 1;
    return;
  }
  close_pending_ = false;
  CloseTimer.SetEnabled(false);
  EndProgram(program_);
}

void KestSync::EndRequestedBySystem(const std::string& signal_name) {
  Program& p = program_;
  if (p.core.Ended || p.core.ending_) return;
  RunState& run = p.run;
  const bool working = run.TaskRunning && DelaySecondsLeft == 0 && !IsPausing;
  // Early in the start-up the log's place is not known yet.
  if (!p.core.LogFileName.empty()) {
    WriteLog(p, "Warning: " + signal_name + " received: " + kProductName +
                    (working ? " ends once the row in hand is finished" : " ends"));
  }
  if (working) {
    // Stopped in the middle of a pass: what it had not reached waits in the queue.
    run.RunHadFailures = true;
    NoteEndReason(p, "stop", "the run was stopped by " + signal_name + " before its pass ended");
  }
  if (run.TaskRunning) CancelRun();
  // With a cancelled run still unwinding, the window closes once it has stopped.
  Unload();
}

bool KestSync::Unload() {
  std::int16_t cancel = 0;
  Form_Unload(cancel);
  if (cancel != 0) return false;
  SetVisible(false);
  SetLoaded(false);
  return true;
}

void KestSync::CloseTimer_Timer() {
  RunState& run = program_.run;
  if (!close_pending_) {
    CloseTimer.SetEnabled(false);
    return;
  }
  // A cancel that only ended the pause at the start of a pass lets the run take up its work
  // again; the operator has asked to close, so it is cancelled once more, without a second box.
  if (run.TaskRunning) {
    CancelRun();
    return;
  }
  if (run.CancelRequested) return;  // still unwinding
  CloseTimer.SetEnabled(false);
  close_pending_ = false;
  Unload();
}

}  // namespace kest::ui
