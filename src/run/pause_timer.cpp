#include "run/pause_fields.h"

#include <cstdio>

#include "base/text.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"

namespace kest {

namespace {

const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

std::string NowHhMm(Program& p) {
  const auto now = p.ports.clock->Now();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", now.hour, now.minute);
  return buf;
}

// Leaving a pause field: the time typed, as "HH:MM". What is no time of day (25:00, 12:60, a
// letter) is refused with a word to the operator, and the field shows again what it held when
// the operator entered it.
void LeavePauseField(Program& p, ui::TextBox& field, std::string& on_entry, const char* which) {
  const std::string typed = field.Text();
  const std::string time = NormalisePauseFieldOnLeave(typed);
  if (IsTimeOfDay(time)) {
    field.SetText(time);
  } else {
    field.SetText(on_entry);
    ShowMessageBox(p,
                   std::string("The pause ") + which + " time \"" + typed +
                       "\" is no time of day - enter it as HH:MM on the 24-hour clock, 00:00 to "
                       "23:59.",
                   mb::kExclamation, p.core.MessageTitle);
  }
  on_entry = field.Text();
}

}  // namespace

void ui::KestSync::TextPauseStart_GotFocus() {
  PauseStartOnEntry = TextPauseStart.Text();
}

void ui::KestSync::TextPauseEnd_GotFocus() {
  PauseEndOnEntry = TextPauseEnd.Text();
}

void ui::KestSync::TextPauseStart_LostFocus() {
  LeavePauseField(program(), TextPauseStart, PauseStartOnEntry, "start");
}

void ui::KestSync::TextPauseEnd_LostFocus() {
  LeavePauseField(program(), TextPauseEnd, PauseEndOnEntry, "end");
}

void ui::KestSync::CheckForPause() {
  Program& p = program();
  if (CheckPauseTime.Value() != 1) return;
  // An empty field is told before the fields are normalised, which would make "00:00" of it
  // and pause until midnight instead of warning.
  const bool one_empty = TextPauseStart.Text().empty() != TextPauseEnd.Text().empty();
  TextPauseEnd.SetText(NormalisePauseFieldForCheck(TextPauseEnd.Text()));
  TextPauseStart.SetText(NormalisePauseFieldForCheck(TextPauseStart.Text()));
  // Times that are no times of day (stored so, or typed before they were refused) would pause by
  // the order of their letters.
  if (one_empty || TextPauseStart.Text() == TextPauseEnd.Text() ||
      !IsTimeOfDay(TextPauseStart.Text()) || !IsTimeOfDay(TextPauseEnd.Text())) {
    WriteLog(p,
             "Warning: You have enabled the pause timer, "
             "but the start and/or end times are not entered properly. The pause timer will be "
             "disabled");
    WriteLog(p, LogSeparator);
    CheckPauseTime.SetValue(0);
    return;
  }

  const std::string kept_status = LabelStatus.Caption();
  const std::string kept_tool_tip = Button_Exit.ToolTipText();
  const std::string kept_caption = Button_Exit.Caption();
  const bool kept_busy = p.ports.ui->BusyPointer();

  // The day is told by its number, not by a weekday name in the system's language.
  const std::string today = kDayNames[p.ports.clock->Now().Weekday()];
  bool pause_day = true;
  for (int i = 1; i <= TVPause.Count(); ++i) {
    if (EqualsNoCase(TVPause.At(i).text, today) && !TVPause.At(i).checked) pause_day = false;
  }

  while (pause_day && !p.core.Ended) {
    const std::string now = NowHhMm(p);
    const std::string start = TextPauseStart.Text(), end = TextPauseEnd.Text();
    bool outside;
    if (start < end) {
      outside = now < start || now >= end;
    } else if (start > end) {
      outside = now >= end && now < start;
    } else {
      outside = true;  // the operator made start and end equal: there is no window left
    }
    if (outside) {
      IsPausing = false;
      break;
    }
    p.ports.ui->SetBusyPointer(false);
    LabelStatus.SetCaption("Paused until " + FormatTimeAmPm(end) +
                           " - Press Cancel or Esc to exit pausing");
    Button_Exit.SetCaption("Cancel");
    Button_Exit.SetToolTipText("Exit pausing");
    IsPausing = true;

    p.ports.clock->SleepOneSecond();
    p.ports.ui->PumpEvents();
    if (p.run.CancelRequested) {
      WriteLogWithSeparator(p, "Pausing canceled at " + FormatTimeAmPm(NowHhMm(p)));
      CheckPauseTime.SetValue(0);
      IsPausing = false;
      break;
    }
    if (CheckPauseTime.Value() != 1) {
      IsPausing = false;
      break;
    }
  }

  if (p.ports.ui->BusyPointer() != kept_busy) p.ports.ui->SetBusyPointer(kept_busy);
  LabelStatus.SetCaption(kept_status);
  Button_Exit.SetToolTipText(kept_tool_tip);
  if (!kept_caption.empty()) Button_Exit.SetCaption(kept_caption);
}

}  // namespace kest
