// The progress window on screen mirrors its form model, runs the clock while the model's timer
// is enabled and forwards Cancel and Esc.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <map>
#include <string>

#include "base/text.h"
#include "core/program.h"
#include "queue/process_table.h"
#include "queue_fixture.h"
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
  TestRig rig;
  Program& p = *rig.program;
  ui::KestProgress& w = p.KestProgress;
  QWidget main_window;
  ui::KestProgressView view{w, &main_window};
};

// A batch of the queue processor on the sample installation, with the window on screen.
class KestProgressBatchViewTest : public QueueTest, private WithApp {
 protected:
  QString Shown(const char* label) const {
    auto* widget = view.findChild<QLabel*>(label);
    return widget ? widget->text() : QString("<missing %1>").arg(label);
  }
  // Lets Qt run until the window's own timer has shown `elapsed`, or a few seconds have passed.
  bool ClockShows(const QString& elapsed) {
    QElapsedTimer waited;
    waited.start();
    while (Shown("LabelElapsedTime") != elapsed && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return Shown("LabelElapsedTime") == elapsed;
  }

  ui::KestProgressView view{p.KestProgress};
};

TEST_F(KestProgressBatchViewTest, ShowsABatchsCountersAndElapsedTime) {
  StartEmbedded();
  ScriptRowCopier();
  for (int sid : {11, 12, 13}) Queue("DEPARTMENT", sid);
  failing_sids = {"12"};
  std::map<QString, QString> during_last_row;
  bool visible_during_batch = false;
  during_call = [&](const std::string& call) {
    if (call.rfind("SyncTableRow", 0) != 0) return;
    visible_during_batch = view.isVisible();
    // The row copier counts what it wrote: an insert for the first row, an update for the last.
    if (Contains(call, ",11,")) p.KestProgress.LabelInserts.Raise(1);
    if (!Contains(call, ",13,")) return;
    p.KestProgress.LabelUpdates.Raise(1);
    rig.clock.Advance(3725);
    EXPECT_TRUE(ClockShows("01:02:05")) << Shown("LabelElapsedTime").toStdString();
    for (const char* label :
         {"LabelTableName", "LabelSourceName", "LabelTargetName", "LabelTotalRows", "LabelInserts",
          "LabelUpdates", "LabelErrorRows", "LabelRemainingRows"}) {
      during_last_row[label] = Shown(label);
    }
    auto* bar = view.findChild<QProgressBar*>("BarProgress");
    ASSERT_NE(bar, nullptr);
    during_last_row["bar"] = QString("%1/%2").arg(bar->value()).arg(bar->maximum());
  };

  EXPECT_FALSE(view.isVisible());
  ProcessTable(p, "LONDON", "NEWYORK", "DEPARTMENT");

  EXPECT_TRUE(visible_during_batch);
  EXPECT_EQ(view.windowTitle(), "Synchronization Status:");
  const std::map<QString, QString> expected = {{"LabelTableName", "DEPARTMENT"},
                                               {"LabelSourceName", "LONDON"},
                                               {"LabelTargetName", "NEWYORK"},
                                               {"LabelTotalRows", "3"},
                                               {"LabelInserts", "1"},
                                               {"LabelUpdates", "1"},
                                               {"LabelErrorRows", "1"},
                                               {"LabelRemainingRows", "1"},
                                               {"bar", "2/3"}};
  EXPECT_EQ(during_last_row, expected);

  // The end of the batch stops the clock and hides the window; the counts stay for a look.
  auto* timer = view.findChild<QTimer*>("ProgressTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(Shown("LabelRemainingRows"), "0");
  EXPECT_EQ(Shown("LabelErrorRows"), "1");
}

// Rows that come faster than the clock's half second must not hold it back: every row changes
// the window, and the clock keeps its own time through them.
TEST_F(KestProgressBatchViewTest, TheClockTicksThroughABatchOfQuickRows) {
  StartEmbedded();
  ScriptRowCopier();
  for (int sid = 11; sid <= 26; ++sid) Queue("DEPARTMENT", sid);
  QStringList shown;
  during_call = [&](const std::string& call) {
    if (call.rfind("SyncTableRow", 0) != 0) return;
    rig.clock.Advance(1);
    QElapsedTimer row;
    row.start();
    while (row.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    shown << Shown("LabelElapsedTime");
  };
  ProcessTable(p, "LONDON", "NEWYORK", "DEPARTMENT");
  ASSERT_EQ(shown.size(), 16);
  EXPECT_TRUE(shown.front().isEmpty());  // blank until the first tick
  EXPECT_FALSE(shown.back().isEmpty()) << shown.join(",").toStdString();
}

// Every row changes the batch's figures: the window draws them a few times a second, not for
// every row, and what it shows in the end are the last of them.
TEST_F(KestProgressViewTest, TheFiguresAreDrawnAtAPaceAndEndOnTheLast) {
  w.Show();
  auto* remaining = view.findChild<QLabel*>("LabelRemainingRows");
  auto* bar = view.findChild<QProgressBar*>("BarProgress");
  ASSERT_NE(remaining, nullptr);
  ASSERT_NE(bar, nullptr);
  constexpr int kRows = 500;
  w.BarProgress.SetMax(kRows);
  QStringList drawn;
  QElapsedTimer batch;
  batch.start();
  for (int done = 1; done <= kRows; ++done) {
    w.LabelRemainingRows.SetCount(kRows - done);
    w.BarProgress.SetValue(done);
    QCoreApplication::processEvents();
    if (drawn.isEmpty() || drawn.back() != remaining->text()) drawn << remaining->text();
  }
  EXPECT_LE(drawn.size(), batch.elapsed() / ui::qt::RedrawPace::kIntervalMs + 2)
      << drawn.join(',').toStdString();
  QElapsedTimer waited;
  waited.start();
  while ((remaining->text() != "0" || bar->value() != kRows) && waited.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(remaining->text(), QStringLiteral("0"));
  EXPECT_EQ(bar->value(), kRows);
}

// Cancel, Esc and the close box all cancel the running task; the window belongs to the main
// window, so the window manager keeps it above, but is no Qt child of it, so that disabling
// the main window for the batch leaves Cancel working.
TEST_F(KestProgressViewTest, CancelEscAndTheCloseBoxCancelTheRunningTask) {
  main_window.show();
  for (const char* how : {"Cancel", "Esc", "close box"}) {
    p.run.TaskRunning = true;
    p.run.CancelRequested = false;
    w.Show();
    main_window.setEnabled(false);
    ASSERT_TRUE(view.isVisible());
    // A dialog: the kind of window the window manager keeps above the window that owns it.
    EXPECT_EQ(view.windowType(), Qt::Dialog);
    EXPECT_EQ(view.windowHandle()->transientParent(), main_window.windowHandle());
    EXPECT_EQ(view.parentWidget(), nullptr);
    auto* button = view.findChild<QPushButton*>("Button_Exit");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled()) << how;
    if (how == std::string("Cancel")) {
      EXPECT_EQ(button->text(), "&Cancel");
      button->click();
    } else if (how == std::string("Esc")) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&view, &esc);
    } else {
      view.close();
    }
    EXPECT_TRUE(p.run.CancelRequested) << how;
    EXPECT_FALSE(p.run.TaskRunning) << how;
    EXPECT_FALSE(view.isVisible()) << how;
    main_window.setEnabled(true);
  }
  // With no task running the close box does nothing: the window is the batch's to close.
  p.run.CancelRequested = false;
  w.Show();
  view.close();
  EXPECT_TRUE(view.isVisible());
  EXPECT_FALSE(p.run.CancelRequested);
}

}  // namespace
}  // namespace kest::testing
