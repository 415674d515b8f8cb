/*
 * Holds the state behind a batch's progress window: captions, counters, the elapsed clock and
 * cancelling. Load resets the controls and stamps the batch's start time, from which each timer
 * tick works out the elapsed time. Cancelling passes through flags in program_.run, and the window
 * then unloads.
 */
#include "ui/dialogs/kest_progress.h"

#include "base/text.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/ui_port.h"

namespace kest::ui {

namespace {
std::string TwoDigits(std::int64_t n) {
  return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}
}  // namespace

void CountLabel::SetCount(std::int64_t count) {
  count_ = count;
  SetCaption(FormatWhole(static_cast<double>(count)));
}

// Blank differs from a count of zero: SetCount(0) shows a figure, while this shows nothing, though
// Count() returns 0 for both.
void CountLabel::Clear() {
  count_.reset();
  SetCaption("");
}

KestProgress::KestProgress(Program& program) : program_(program) {
  Reset();
}

void KestProgress::Reset() {
  SetCaption("Synchronization Status:");
  SetVisible(false);
  LabelTablePrompt.SetCaption("Current Table:");
  LabelSourcePrompt.SetCaption("Source Library:");
  LabelTargetPrompt.SetCaption("Target Library:");
  LabelElapsedPrompt.SetCaption("Elapsed Time:");
  LabelTotalPrompt.SetCaption("Total:");
  LabelInsertPrompt.SetCaption("Inserts:");
  LabelUpdatePrompt.SetCaption("Updates:");
  LabelErrorsPrompt.SetCaption("Errors:");
  LabelRemainingPrompt.SetCaption("Remaining:");
  FrameProgress.SetCaption("Total Progress:");
  for (Label* value : {&LabelTableName, &LabelSourceName, &LabelTargetName}) {
    value->SetCaption("");
  }
  for (CountLabel* count :
       {&LabelTotalRows, &LabelInserts, &LabelUpdates, &LabelErrorRows, &LabelRemainingRows}) {
    count->Clear();
  }
  LabelElapsedTime.SetCaption("00:00:00");
  BarProgress.SetMin(0);
  BarProgress.SetMax(100);
  BarProgress.SetValue(0);
  ProgressTimer.SetInterval(500);
  ProgressTimer.SetEnabled(false);
  Button_Exit.SetCaption("&Cancel");
  Button_Exit.SetToolTipText("Exit and Close this form");
}

void KestProgress::Load() {
  // A repeated Load during a batch must leave the counters and BatchStartTime alone.
  if (Loaded()) return;
  Reset();
  SetLoaded(true);
  Form_Load();
}

void KestProgress::Show() {
  Load();
  SetVisible(true);
}

void KestProgress::Form_Load() {
  program_.queue.BatchStartTime = program_.ports.clock->Now();
}

void KestProgress::Form_Unload(std::int16_t /*cancel*/) {
  if (!Loaded()) return;
  ProgressTimer.SetEnabled(false);
  SetVisible(false);
  SetLoaded(false);
}

void KestProgress::ProgressTimer_Timer() {
  // A tick that arrives after the model's timer was switched off changes nothing.
  if (!ProgressTimer.Enabled()) return;
  program_.ports.ui->PumpEvents();
  const std::int64_t seconds =
      program_.ports.clock->Now().ToSeconds() - program_.queue.BatchStartTime.ToSeconds();
  LabelElapsedTime.SetCaption(FormatElapsed(seconds));
  program_.ports.ui->PumpEvents();
}

void KestProgress::Button_Exit_Click() {
  auto& run = program_.run;
  if (!run.TaskRunning || run.CancelRequested) return;
  program_.KestSync.LabelStatus.SetForeColor(Rgb(0, 0, 192));
  // The flags change before the message box opens, so a second Cancel arriving while it is up
  // returns at the check above.
  run.TaskRunning = false;
  run.CancelRequested = true;
  ShowMessageBox(program_, "Task Canceled", mb::kInformation, program_.core.MessageTitle);
  Form_Unload(0);
}

std::string KestProgress::FormatElapsed(std::int64_t seconds) {
  // A clock set back during a batch shows zero rather than a negative time.
  if (seconds < 0) seconds = 0;
  // For 3725 seconds: 3725 / 3600 is 1, 62 % 60 is 2 and 3725 % 60 is 5, giving 01:02:05.
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}

}  // namespace kest::ui
