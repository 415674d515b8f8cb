/*
 * Waits one second in a nested event loop, or by a blocking sleep where no QCoreApplication
 * exists.
 */
#include "platform/qt/qt_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kest::platform {

void QtClock::SleepOneSecond() {
  if (QCoreApplication::instance() == nullptr) {
    SystemClock::SleepOneSecond();
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace kest::platform
