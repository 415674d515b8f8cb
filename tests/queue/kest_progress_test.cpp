// The progress window's form model: created on first use, its clock, its counters and Cancel.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/program.h"
#include "queue/queue_support.h"
#include "support/fakes.h"
#include "ui/dialogs/kest_progress.h"

namespace kest::testing {
namespace {

class KestProgressTest : public ::testing::Test {
 protected:
  TestRig rig;
  Program& p = *rig.program;
  ui::KestProgress& w = p.KestProgress;
};

TEST_F(KestProgressTest, StartsUnloadedWithItsDesignedCaptions) {
  EXPECT_FALSE(w.Loaded());
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.Caption(), "Synchronization Status:");
  EXPECT_EQ(w.LabelElapsedTime.Caption(), "00:00:00");
  EXPECT_EQ(w.FrameProgress.Caption(), "Total Progress:");
  EXPECT_EQ(w.Button_Exit.Caption(), "&Cancel");
  EXPECT_EQ(w.Button_Exit.ToolTipText(), "Exit and Close this form");
  EXPECT_EQ(w.ProgressTimer.Interval(), 500);
  EXPECT_FALSE(w.ProgressTimer.Enabled());
  EXPECT_EQ(w.BarProgress.Max(), 100);
}

TEST_F(KestProgressTest, FirstUseLoadsItHiddenAndStartsTheClock) {
  rig.clock.Advance(42);
  w.Load();
  EXPECT_TRUE(w.Loaded());
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(p.queue.BatchStartTime, rig.clock.now);

  // A second use does not load it again.
  rig.clock.Advance(5);
  w.Load();
  EXPECT_NE(p.queue.BatchStartTime, rig.clock.now);
}

TEST_F(KestProgressTest, UnloadPutsTheDesignedWindowBackForItsNextUse) {
  w.Show();
  w.LabelTableName.SetCaption("GROUPS");
  w.LabelElapsedTime.SetCaption("");
  w.ProgressTimer.SetEnabled(true);
  w.Form_Unload(0);
  EXPECT_FALSE(w.Loaded());
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.ProgressTimer.Enabled());
  w.Load();
  EXPECT_EQ(w.LabelTableName.Caption(), "");
  EXPECT_EQ(w.LabelElapsedTime.Caption(), "00:00:00");
  // Unloading a window that is not open does nothing.
  w.Form_Unload(0);
  w.Form_Unload(0);
  EXPECT_FALSE(w.Loaded());
}

TEST_F(KestProgressTest, ClockShowsHoursMinutesAndSecondsSinceTheBatchStart) {
  struct Case {
    std::int64_t seconds;
    const char* shown;
  } cases[] = {{0, "00:00:00"},     {59, "00:00:59"},      {3725, "01:02:05"},
               {86399, "23:59:59"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
  w.Load();
  w.ProgressTimer.SetEnabled(true);
  for (const auto& c : cases) {
    p.queue.BatchStartTime = rig.clock.now;
    rig.clock.Advance(c.seconds);
    const int pumps = rig.ui.pumps;
    w.ProgressTimer_Timer();
    EXPECT_EQ(w.LabelElapsedTime.Caption(), c.shown) << c.seconds;
    EXPECT_EQ(rig.ui.pumps, pumps + 2);
  }
  // A disabled timer does not tick.
  w.ProgressTimer.SetEnabled(false);
  rig.clock.Advance(10);
  w.ProgressTimer_Timer();
  EXPECT_EQ(w.LabelElapsedTime.Caption(), "00:00:00");
}

// The counters follow every row; the window handles its events (Cancel, redraws) at a batch's
// first row and then every few milliseconds, not once a row.
TEST_F(KestProgressTest,
       RowProgressCountsEveryRowAndLetsTheWindowHandleEventsEveryFewMilliseconds) {
  constexpr int kRows = 2000;
  int pumps = rig.ui.pumps;
  queue_support::ShowRowProgress(p, kRows, 0);
  EXPECT_EQ(rig.ui.pumps, pumps + 1);  // the first row always
  pumps = rig.ui.pumps;
  for (int done = 1; done < kRows; ++done) queue_support::ShowRowProgress(p, kRows, done);
  EXPECT_EQ(w.BarProgress.Value(), kRows - 1);
  EXPECT_EQ(w.LabelRemainingRows.Count(), 1);
  EXPECT_LT(rig.ui.pumps - pumps, kRows / 10);
  // After a quiet spell the next row lets the window in at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  pumps = rig.ui.pumps;
  queue_support::ShowRowProgress(p, kRows, kRows);
  EXPECT_EQ(rig.ui.pumps, pumps + 1);
  EXPECT_EQ(p.KestSync.LabelRemaining.Caption(), "0");
}

// Rows of a few milliseconds each (a slow server, a run under a profiler) are not each followed
// by a pump: one every sixteen rows or so, and one at least every tenth of a second.
TEST_F(KestProgressTest, SlowRowsLetTheWindowHandleEventsEveryFewRowsNotEveryRow) {
  constexpr int kRows = 64;
  queue_support::ShowRowProgress(p, kRows, 0);
  const int pumps = rig.ui.pumps;
  const auto start = std::chrono::steady_clock::now();
  for (int done = 1; done < kRows; ++done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    queue_support::ShowRowProgress(p, kRows, done);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  // The rows after the first make three runs of sixteen; a slow machine may stretch the tenth of a
  // second by a row.
  EXPECT_GE(rig.ui.pumps - pumps, std::min<long long>((kRows - 1) / 16, took / 110));
  // A machine so loaded that each sleep lasts a quiet spell pumps every row, as it should.
  if (took < kRows * 8) {
    EXPECT_LE(rig.ui.pumps - pumps, kRows / 8) << took << " ms";
  }
  EXPECT_EQ(w.LabelRemainingRows.Count(), 1);
}

TEST_F(KestProgressTest, CountersHoldNumbersAndShowThemOnceSet) {
  auto& inserts = w.LabelInserts;
  // Blank until the first count: a batch that inserts nothing shows nothing rather than "0".
  EXPECT_TRUE(inserts.Blank());
  EXPECT_EQ(inserts.Count(), 0);
  EXPECT_EQ(inserts.Caption(), "");

  struct Case {
    std::int64_t add;
    std::int64_t count;
    const char* shown;
  } cases[] = {
      {0, 0, "0"}, {3, 3, "3"}, {2, 5, "5"}, {-1, 4, "4"}, {3000000000, 3000000004, "3000000004"}};
  for (const auto& c : cases) {
    ui::KestProgress::RaiseCounter(inserts, c.add);
    EXPECT_FALSE(inserts.Blank());
    EXPECT_EQ(inserts.Count(), c.count) << c.add;
    EXPECT_EQ(inserts.Caption(), c.shown) << c.add;
  }
  inserts.Clear();
  EXPECT_TRUE(inserts.Blank());
  EXPECT_EQ(inserts.Caption(), "");

  // The window comes back from an unload with every counter blank.
  w.Load();
  inserts.SetCount(12);
  EXPECT_EQ(inserts.Caption(), "12");
  w.Form_Unload(0);
  w.Load();
  EXPECT_TRUE(inserts.Blank());
  EXPECT_EQ(inserts.Caption(), "");
}

TEST_F(KestProgressTest, CancelStopsARunningTaskOnce) {
  p.core.MessageTitle = "KestSync";
  w.Show();
  p.run.TaskRunning = true;
  w.Button_Exit_Click();
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_FALSE(p.run.TaskRunning);
  EXPECT_EQ(p.KestSync.LabelStatus.ForeColor(), ui::Rgb(0, 0, 192));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Task Canceled");
  EXPECT_EQ(rig.ui.boxes[0].title, "KestSync");
  EXPECT_FALSE(w.Loaded());
}

TEST_F(KestProgressTest, CancelDoesNothingWithoutARunningTaskOrWhenAlreadyCancelled) {
  struct Case {
    bool running;
    bool cancelled;
  } cases[] = {{false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    w.Show();
    p.run.TaskRunning = c.running;
    p.run.CancelRequested = c.cancelled;
    w.Button_Exit_Click();
    EXPECT_EQ(p.run.TaskRunning, c.running);
    EXPECT_EQ(p.run.CancelRequested, c.cancelled);
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(p.KestSync.LabelStatus.ForeColor(), ui::Rgb(0, 0, 0));
  }
}

}  // namespace
}  // namespace kest::testing
