// The one-second wait of a program with windows: the window is served while it lasts.

#include "platform/qt/qt_clock.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "qt_test_app.h"

namespace kest::platform {
namespace {

TEST(QtClock, TheWindowIsServedDuringTheOneSecondWait) {
  kest::testing::TestApp();
  int served = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++served; });
  timer.start(50);
  QtClock clock;
  clock.SleepOneSecond();
  EXPECT_GT(served, 1);
}

}  // namespace
}  // namespace kest::platform
