/*
 * Gives the window tests one shared QApplication, made on first use and deleted by a gtest
 * environment after the last test. The helpers work through its event loop, so they can act while
 * a modal window blocks the test.
 */
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace kest::testing {

namespace {

QApplication* app = nullptr;

// The application goes before the program's exit, while Qt's own globals still exist.
class AppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete app;
    app = nullptr;
  }
};

// Registered during static initialization, before the tests run; gtest owns the environment and
// deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

QApplication& TestApp() {
  // Static because QApplication keeps referring to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  if (app == nullptr) {
    app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
  }
  return *app;
}

// Call this before opening the window, since a modal call does not return until it closes.
void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(&TestApp());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before act, which may run a nested event loop and would otherwise be entered again.
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

ShowHideCounter::ShowHideCounter(QWidget* window) : QObject(window) {
  window->installEventFilter(this);
}

bool ShowHideCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) ++shows;
  if (event->type() == QEvent::Hide) ++hides;
  return QObject::eventFilter(watched, event);
}

bool SpinUntil(const std::function<bool()>& done, int max_rounds) {
  // Each round lasts about 10 ms, so 100 rounds wait roughly a second.
  for (int round = 0; round < max_rounds && !done(); ++round) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}

QString ScreenshotPath(const QString& file_name) {
  const char* dir = std::getenv("KESTSYNC_SCREENSHOT_DIR");
  const QString folder = dir != nullptr && *dir != '\0'
                             ? QString::fromLocal8Bit(dir)
                             : QStringLiteral(KESTSYNC_SOURCE_DIR "/docs");
  QDir().mkpath(folder);
  return QDir(folder).filePath(file_name);
}

}  // namespace kest::testing
