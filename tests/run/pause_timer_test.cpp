// The pause timer: when a run waits, for how long, and what ends the wait.

#include <gtest/gtest.h>

#include "base/text.h"
#include "run/run_rig.h"

namespace kest {
namespace {

using testing::RunRig;

class PauseTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* day :
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
      w.TVPause.Add(day, true);
    }
    w.CheckPauseTime.SetValue(1);
    w.CheckLogMethod.SetValue(1);
    w.Button_Exit.SetCaption("E&xit");
    w.Button_Exit.SetToolTipText("Exit and Close this form");
    w.LabelStatus.SetCaption("Working");
  }
  // The clock at hh:mm on Monday 14 December 2026.
  void At(int hour, int minute) { r.rig.clock.now = {2026, 12, 14, hour, minute, 0}; }
  void Window(const char* start, const char* end) {
    w.TextPauseStart.SetText(start);
    w.TextPauseEnd.SetText(end);
  }

  RunRig r;
  Program& p = r.p;
  ui::KestSync& w = p.KestSync;
};

TEST_F(PauseTimerTest, PausesInsideTheWindowUntilItsEnd) {
  struct Case {
    const char* start;
    const char* end;
    int hour, minute;
    int paused_seconds;  // how long the call waits
  } cases[] = {
      {"09:00", "17:00", 8, 59, 0},
      {"09:00", "17:00", 9, 0, 8 * 3600},
      {"09:00", "17:00", 16, 59, 60},
      {"09:00", "17:00", 17, 0, 0},
      {"22:00", "06:00", 22, 0, 8 * 3600},  // overnight, on past midnight
      {"22:00", "06:00", 5, 59, 60},
      {"22:00", "06:00", 6, 0, 0},
      {"22:00", "06:00", 12, 0, 0},
      {"900", "1700", 12, 0, 5 * 3600},  // fields are brought into HH:MM first
  };
  for (const auto& c : cases) {
    Window(c.start, c.end);
    At(c.hour, c.minute);
    r.rig.clock.sleeps = 0;
    w.CheckForPause();
    EXPECT_EQ(r.rig.clock.sleeps, c.paused_seconds)
        << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
    EXPECT_FALSE(w.IsPausing);
    EXPECT_EQ(w.CheckPauseTime.Value(), 1);
    EXPECT_EQ(w.LabelStatus.Caption(), "Working");
    EXPECT_EQ(w.Button_Exit.Caption(), "E&xit");
    EXPECT_EQ(w.Button_Exit.ToolTipText(), "Exit and Close this form");
  }
  EXPECT_EQ(w.TextPauseStart.Text(), "09:00");
  EXPECT_EQ(w.TextPauseEnd.Text(), "17:00");
}

TEST_F(PauseTimerTest, ShowsThePauseWhileItLasts) {
  Window("09:00", "17:30");
  At(17, 29);
  std::string status, caption, tool_tip;
  bool pausing = false, busy_while_paused = true;
  r.rig.ui.busy = true;  // the run's hourglass
  r.rig.ui.on_pump = [&] {
    status = w.LabelStatus.Caption();
    caption = w.Button_Exit.Caption();
    tool_tip = w.Button_Exit.ToolTipText();
    pausing = w.IsPausing;
    busy_while_paused = r.rig.ui.busy;
  };
  w.CheckForPause();
  EXPECT_EQ(status, "Paused until 05:30 PM - Press Cancel or Esc to exit pausing");
  EXPECT_EQ(caption, "Cancel");
  EXPECT_EQ(tool_tip, "Exit pausing");
  EXPECT_TRUE(pausing);
  EXPECT_FALSE(busy_while_paused);
  // Afterwards everything is as the pause found it.
  EXPECT_FALSE(w.IsPausing);
  EXPECT_TRUE(r.rig.ui.busy);
  EXPECT_EQ(w.LabelStatus.Caption(), "Working");
  EXPECT_EQ(w.Button_Exit.Caption(), "E&xit");

  // A pause check outside any run leaves the default pointer as it was.
  r.rig.ui.busy = false;
  At(17, 29);
  w.CheckForPause();
  EXPECT_FALSE(r.rig.ui.busy);
}

TEST_F(PauseTimerTest, OnlyTickedDaysPause) {
  Window("09:00", "17:00");
  At(12, 0);  // a Monday
  w.TVPause.SetChecked(2, false);
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 0);

  // A pause that began on a ticked day runs on past midnight into an unticked one.
  w.TVPause.SetChecked(2, true);
  w.TVPause.SetChecked(3, false);  // Tuesday
  Window("23:00", "06:00");
  At(23, 30);
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 390 * 60);
  EXPECT_EQ(r.rig.clock.now.day, 15);
}

TEST_F(PauseTimerTest, DaysAreToldByTheirNumberNotTheirName) {
  // Whatever the system calls its weekdays, the node for today is the one that counts: with
  // today's node unticked there is no pause.
  Window("09:00", "17:00");
  At(12, 0);
  w.TVPause.SetChecked(2, false);
  for (int day = 0; day < 7; ++day) {
    r.rig.clock.now = {2026, 12, 13 + day, 12, 0, 0};  // Sunday ... Saturday
    for (int i = 1; i <= 7; ++i) w.TVPause.SetChecked(i, i != day + 1);
    r.rig.clock.sleeps = 0;
    w.CheckForPause();
    EXPECT_EQ(r.rig.clock.sleeps, 0) << "day " << day;
  }
}

TEST_F(PauseTimerTest, BadTimesSwitchTheTimerOff) {
  struct Case {
    const char* start;
    const char* end;
  } cases[] = {{"10:00", "10:00"}, {"10:00", ""},      {"", "10:00"},
               {"", ""},           {"25:00", "10:00"}, {"10:00", "0a:bc"}};
  for (const auto& c : cases) {
    Window(c.start, c.end);
    At(10, 0);
    w.CheckPauseTime.SetValue(1);
    w.CheckForPause();
    EXPECT_EQ(w.CheckPauseTime.Value(), 0) << c.start << "-" << c.end;
  }
  EXPECT_EQ(r.rig.clock.sleeps, 0);
  EXPECT_TRUE(Contains(r.Log(),
                       "You have enabled the pause timer, but the start and/or end "
                       "times are not entered properly. The pause timer will be "
                       "disabled"));
}

TEST_F(PauseTimerTest, WhatEndsAPauseEarly) {
  Window("09:00", "17:00");
  At(10, 0);
  int pumps = 0;
  // A cancel: the pause ends, the timer is off for the rest of the run.
  r.rig.ui.on_pump = [&] {
    if (++pumps == 5) p.run.CancelRequested = true;
  };
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 5);
  EXPECT_EQ(w.CheckPauseTime.Value(), 0);
  EXPECT_FALSE(w.IsPausing);
  EXPECT_EQ(w.Button_Exit.Caption(), "E&xit");
  EXPECT_EQ(w.LabelStatus.Caption(), "Working");
  EXPECT_TRUE(Contains(r.Log(), "Pausing canceled at 10:00 AM"));

  // Unticking the timer.
  p.run.CancelRequested = false;
  w.CheckPauseTime.SetValue(1);
  pumps = 0;
  r.rig.clock.sleeps = 0;
  r.rig.ui.on_pump = [&] {
    if (++pumps == 3) w.CheckPauseTime.SetValue(0);
  };
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 3);

  // Moving the end to now: used from the next poll.
  w.CheckPauseTime.SetValue(1);
  pumps = 0;
  r.rig.clock.sleeps = 0;
  r.rig.ui.on_pump = [&] {
    if (++pumps == 2) w.TextPauseEnd.SetText("10:00");
  };
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 2);

  // Making start and end equal leaves no window: the pause ends rather than lasting for ever.
  w.CheckPauseTime.SetValue(1);
  w.TextPauseEnd.SetText("17:00");
  pumps = 0;
  r.rig.clock.sleeps = 0;
  r.rig.ui.on_pump = [&] {
    if (++pumps == 2) w.TextPauseEnd.SetText("09:00");
  };
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 2);
}

TEST_F(PauseTimerTest, OffMeansNoCheckAtAll) {
  Window("930", "1700");
  w.CheckPauseTime.SetValue(0);
  At(12, 0);
  w.CheckForPause();
  EXPECT_EQ(r.rig.clock.sleeps, 0);
  EXPECT_EQ(w.TextPauseStart.Text(), "930");  // not even normalised
}

TEST_F(PauseTimerTest, LeavingAPauseFieldNormalisesItToTheTimeTyped) {
  // Four digits without a colon are hours and minutes: 1730 is half past five, not 01:30.
  w.TextPauseStart.SetText("1730");
  w.TextPauseStart_LostFocus();
  EXPECT_EQ(w.TextPauseStart.Text(), "17:30");
  w.TextPauseEnd.SetText("930");
  w.TextPauseEnd_LostFocus();
  EXPECT_EQ(w.TextPauseEnd.Text(), "09:30");
  // A time that is no time of day is refused with a word, and the field gets back what it held
  // when the operator entered it.
  for (const char* typed : {"25:00", "12:60", "0a:bc", "2460", "x"}) {
    r.rig.ui.boxes.clear();
    w.TextPauseEnd_GotFocus();
    w.TextPauseEnd.SetText(typed);
    w.TextPauseEnd_LostFocus();
    EXPECT_EQ(w.TextPauseEnd.Text(), "09:30") << typed;
    ASSERT_EQ(r.rig.ui.boxes.size(), 1u) << typed;
    EXPECT_EQ(r.rig.ui.boxes[0].prompt, std::string("The pause end time \"") + typed +
                                            "\" is no time of day - enter it as HH:MM on the "
                                            "24-hour clock, 00:00 to 23:59.");
    EXPECT_EQ(r.rig.ui.boxes[0].style, mb::kExclamation);
  }
  // What the field shows is what the pause check then uses.
  w.CheckPauseTime.SetValue(1);
  At(12, 0);
  w.CheckForPause();
  EXPECT_EQ(w.TextPauseStart.Text(), "17:30");
  EXPECT_EQ(w.TextPauseEnd.Text(), "09:30");
}

}  // namespace
}  // namespace kest
