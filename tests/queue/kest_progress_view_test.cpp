// The progress window on screen mirrors its form model, runs the clock while the model's timer
// is enabled and forwards Cancel and Esc.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/program.h"
#include "support/fakes.h"
#include "ui/dialogs/kest_progress_view.h"

namespace kest::testing {
namespace {

// One application for the whole test program, kept to its end: Qt must not be torn down by the
// exit handlers.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_queue";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Constructed before the fixture's widgets.
struct WithApp {
  WithApp() { App(); }
};

class KestProgressViewTest : public ::testing::Test, private WithApp {
 protected:
  QString Shown(const char* label) const {
    auto* widget = view.findChild<QLabel*>(label);
    return widget ? widget->text() : QString("<missing %1>").arg(label);
  }

  TestRig rig;
  Program& p = *rig.program;
  ui::KestProgress& w = p.KestProgress;
  ui::KestProgressView view{w};
};

TEST_F(KestProgressViewTest, ShowsABatchsCountersAndElapsedTime) {
  EXPECT_FALSE(view.isVisible());

  // What a batch owner does when it shows the window.
  w.Load();
  w.LabelTableName.SetCaption("GROUPS");
  w.LabelSourceName.SetCaption("LONDON");
  w.LabelTargetName.SetCaption("NEWYORK");
  w.LabelTotalRows.SetCaption("3");
  w.LabelRemainingRows.SetCaption("3");
  w.LabelElapsedTime.SetCaption("");
  w.ProgressTimer.SetEnabled(true);
  w.BarProgress.SetValue(0);
  w.BarProgress.SetMax(3);
  p.queue.BatchStartTime = rig.clock.now;
  w.Show();

  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.windowTitle(), "Synchronization Status:");
  EXPECT_EQ(Shown("LabelTableName"), "GROUPS");
  EXPECT_EQ(Shown("LabelSourceName"), "LONDON");
  EXPECT_EQ(Shown("LabelTargetName"), "NEWYORK");
  EXPECT_EQ(Shown("LabelTotalRows"), "3");
  EXPECT_EQ(Shown("LabelInsertPrompt"), "Inserts:");
  auto* timer = view.findChild<QTimer*>("ProgressTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 500);

  // One row copied, one updated, one failed; the clock ticks.
  ui::KestProgress::RaiseCounter(w.LabelInserts, 1);
  ui::KestProgress::RaiseCounter(w.LabelUpdates, 1);
  w.LabelErrorRows.SetCaption("1");
  w.LabelRemainingRows.SetCaption("0");
  w.BarProgress.SetValue(3);
  rig.clock.Advance(3725);
  w.ProgressTimer_Timer();
  EXPECT_EQ(Shown("LabelInserts"), "1");
  EXPECT_EQ(Shown("LabelUpdates"), "1");
  EXPECT_EQ(Shown("LabelErrorRows"), "1");
  EXPECT_EQ(Shown("LabelRemainingRows"), "0");
  EXPECT_EQ(Shown("LabelElapsedTime"), "01:02:05");
  auto* bar = view.findChild<QProgressBar*>("BarProgress");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->maximum(), 3);
  EXPECT_EQ(bar->value(), 3);

  // The end of the batch stops the clock and hides the window.
  w.ProgressTimer.SetEnabled(false);
  w.SetVisible(false);
  EXPECT_FALSE(timer->isActive());
  EXPECT_FALSE(view.isVisible());
}

TEST_F(KestProgressViewTest, CancelButtonAndEscCancelTheRunningTask) {
  for (int how = 0; how < 2; ++how) {
    p.run.TaskRunning = true;
    p.run.CancelRequested = false;
    w.Show();
    ASSERT_TRUE(view.isVisible());
    if (how == 0) {
      auto* button = view.findChild<QPushButton*>("Button_Exit");
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->text(), "&Cancel");
      button->click();
    } else {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&view, &esc);
    }
    EXPECT_TRUE(p.run.CancelRequested) << how;
    EXPECT_FALSE(p.run.TaskRunning) << how;
    EXPECT_FALSE(view.isVisible()) << how;
  }
}

}  // namespace
}  // namespace kest::testing
