#pragma once
// The progress window: which table is copied from which library to which, the batch's counters,
// a progress bar, the elapsed time and the Cancel button. The batch owners fill it; its own code
// keeps the clock and serves Cancel.

#include <cstdint>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestProgress : public Form {
 public:
  explicit KestProgress(Program& program);

  Label LabelTablePrompt;
  Label LabelTableName;
  Label LabelSourcePrompt;
  Label LabelSourceName;
  Label LabelTargetPrompt;
  Label LabelTargetName;
  Label LabelElapsedPrompt;
  Label LabelElapsedTime;
  Frame FrameInfo;
  Label LabelTotalPrompt;
  Label LabelTotalRows;
  Label LabelInsertPrompt;
  Label LabelInserts;
  Label LabelUpdatePrompt;
  Label LabelUpdates;
  Label LabelErrorsPrompt;
  Label LabelErrorRows;
  Label LabelRemainingPrompt;
  Label LabelRemainingRows;
  Frame FrameProgress;
  ProgressBar BarProgress;
  Timer ProgressTimer;
  CommandButton Button_Exit;
  Frame FrameBorder;

  // Creates the window (hidden) when it is not loaded; every batch owner calls this before it
  // touches a control, as the window is created on first use.
  void Load();
  // Makes the window visible, modeless and without an owner.
  void Show();

  void Form_Load();
  // Unloads the window; an unload is never refused. Unloading a window that is not open does
  // nothing.
  void Form_Unload(std::int16_t cancel);
  void Unload() { Form_Unload(0); }
  void ProgressTimer_Timer();
  void Button_Exit_Click();

  // Counters hold their number as text: read it (not a number counts as 0), add, write back.
  static void RaiseCounter(Label& counter, double amount);
  // Whole seconds as HH:MM:SS; hours of 100 or more show all their digits.
  static std::string FormatElapsed(std::int64_t seconds);

 private:
  // The controls as the window was designed.
  void Reset();

  Program& program_;
};

}  // namespace kest::ui
