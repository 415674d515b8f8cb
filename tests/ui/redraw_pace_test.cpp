#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "qt_test_app.h"
#include "ui/qt/view_support.h"

namespace kest::ui::qt {
namespace {

using kest::testing::SpinUntil;
using kest::testing::TestApp;

// A control whose model changes as the test says and whose view records every draw.
struct PacedControl {
  int value = 0;
  std::vector<int> drawn;
  void Change(RedrawPace& pace, int to) {
    value = to;
    pace.Request(this, [this] { drawn.push_back(value); });
  }
};

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class RedrawPaceTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
  RedrawPace pace;
  PacedControl control;
};

// A change after a quiet spell is drawn at once, as the operator's own work wants; so is the
// first change a control ever has.
TEST_F(RedrawPaceTest, AChangeAfterAQuietSpellIsDrawnAtOnce) {
  control.Change(pace, 1);
  EXPECT_EQ(control.drawn, std::vector<int>({1}));
  Spin(RedrawPace::kIntervalMs + 100);
  control.Change(pace, 2);
  EXPECT_EQ(control.drawn, std::vector<int>({1, 2}));
}

// Rows that come steadily but slowly (a busy machine, a profiler) are drawn by the work done,
// not four times a second: a control changing every 60 ms, never quiet for an interval and
// never changing its many times, is drawn when it starts and then at the longest wait, and its
// last value is drawn once the changes stop.
TEST_F(RedrawPaceTest, SlowSteadyChangesAreDrawnByTheWorkAndTheLastOneInTheEnd) {
  QElapsedTimer run;
  run.start();
  int value = 0;
  while (run.elapsed() < RedrawPace::kLongestWaitMs + 500) {
    control.Change(pace, ++value);
    Spin(60);
  }
  ASSERT_LT(value, RedrawPace::kChanges);
  const std::vector<int> during = control.drawn;
  // The clock alone would have drawn it about ten times.
  EXPECT_GE(during.size(), 2u);
  EXPECT_LE(during.size(), 3u);
  EXPECT_EQ(during.front(), 1);
  EXPECT_TRUE(SpinUntil([&] { return control.drawn.back() == value; }, 100));
}

// Changes as fast as a batch's rows come: drawn a few times a second, each draw showing what
// the model holds then, the last one drawn in the end; a control forgotten while it waits is
// not drawn.
TEST_F(RedrawPaceTest, QuickChangesAreDrawnAtThePaceOfTheClockAndAForgottenOneNotAtAll) {
  QElapsedTimer run;
  run.start();
  int value = 0;
  while (run.elapsed() < 1000) {
    control.Change(pace, ++value);
    QCoreApplication::processEvents();
  }
  ASSERT_GT(value, 4 * RedrawPace::kChanges);
  EXPECT_LE(control.drawn.size(), std::size_t(run.elapsed() / RedrawPace::kIntervalMs + 2));
  EXPECT_TRUE(SpinUntil([&] { return control.drawn.back() == value; }, 100));

  PacedControl gone;
  gone.Change(pace, 1);
  gone.Change(pace, 2);
  pace.Forget(&gone);
  Spin(2 * RedrawPace::kIntervalMs);
  EXPECT_EQ(gone.drawn, std::vector<int>({1}));
}

}  // namespace
}  // namespace kest::ui::qt
