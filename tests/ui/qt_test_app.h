#pragma once
// The application object the widget tests share, and a way to answer a modal window that a
// call under test opens.

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>

namespace kest::testing {

QApplication& TestApp();

// Once a modal window is up, runs `act` on it (once). Call before the call that opens it.
void WhenModal(std::function<void(QWidget*)> act);

// Lets the event loop run until `done` holds or `max_rounds` rounds of 10 ms have passed.
bool SpinUntil(const std::function<bool()>& done, int max_rounds = 500);

// Counts the times a window is shown and hidden, from its construction on.
class ShowHideCounter : public QObject {
 public:
  explicit ShowHideCounter(QWidget* window);
  int shows = 0;
  int hides = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Where the screenshot tests write their pictures: $KESTSYNC_SCREENSHOT_DIR, else the docs
// folder of the source tree, so every test run keeps the README's pictures current.
QString ScreenshotPath(const QString& file_name);

}  // namespace kest::testing
