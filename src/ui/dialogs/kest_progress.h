#pragma once
// The progress window: which table is copied from which library to which, the batch's counters,
// a progress bar, the elapsed time and the Cancel button. The batch owners fill it; its own code
// keeps the clock and serves Cancel.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/form_controls.h"

namespace kest {
class Program;
}

namespace kest::ui {

// A label that shows a count. The count is a number held here; the caption is empty until the
// batch owner sets or raises the count, and then shows it written "#0".
class CountLabel : public Label {
 public:
  bool Blank() const { return !count_.has_value(); }
  // The number shown; 0 while the label is blank.
  std::int64_t Count() const { return count_.value_or(0); }
  void SetCount(std::int64_t count);
  void Raise(std::int64_t amount) { SetCount(Count() + amount); }
  void Clear();

 private:
  // The caption follows the count; nothing else writes it.
  using Label::SetCaption;
  std::optional<std::int64_t> count_;
};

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
  CountLabel LabelTotalRows;
  Label LabelInsertPrompt;
  CountLabel LabelInserts;
  Label LabelUpdatePrompt;
  CountLabel LabelUpdates;
  Label LabelErrorsPrompt;
  CountLabel LabelErrorRows;
  Label LabelRemainingPrompt;
  CountLabel LabelRemainingRows;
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

  // Adds to a counter; a blank counter counts as 0.
  static void RaiseCounter(CountLabel& counter, std::int64_t amount) { counter.Raise(amount); }
  // Whole seconds as HH:MM:SS; hours of 100 or more show all their digits.
  static std::string FormatElapsed(std::int64_t seconds);

 private:
  // The controls as the window was designed.
  void Reset();

  Program& program_;
};

}  // namespace kest::ui
