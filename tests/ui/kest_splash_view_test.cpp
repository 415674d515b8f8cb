// The splash window's Qt view: what it shows, how it closes, the modal About box, and the
// screenshot for the documentation.

#include "ui/dialogs/kest_splash_view.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "core/log.h"
#include "core/program.h"
#include "qt_test_app.h"
#include "support/fakes.h"

namespace kest::ui {
namespace {

using kest::testing::TestApp;
using kest::testing::TestRig;

// Checks the Qt widgets that show the splash model and the events that close it. Tests change the
// model and read the result from the view's labels, found by object name, or send key and mouse
// events to the widgets and look at the model. ShowAsStartUpDoes takes the non-modal path, where
// the test keeps control; MNHelp_Click takes the modal one and blocks until something closes the
// box. The model outlives the view, which is bound to it.
class KestSplashViewTest : public ::testing::Test {
 protected:
  KestSplashViewTest() : p(*rig.program), s(p.KestSplash) {
    // Qt allows no widget before the application object exists, so this precedes the view.
    TestApp();
    p.core.DmVersion = "16.1 (Release)";
    p.core.DmPatchLevel = "5";
    p.core.ReleaseDate = "2026-12-01";
    p.core.BuildNumber = "412";
    view = std::make_unique<KestSplashView>(p);
  }
  ~KestSplashViewTest() override {
    // The view goes first, so that events still queued from its closing run while the model
    // stands.
    view.reset();
    QApplication::processEvents();
  }
  // As start-up shows it: the status window, filled, then shown.
  void ShowAsStartUpDoes() {
    SetStatusForm(p, s, s.LabelStatus);
    s.AddDmVersionText();
    s.KestVersion.SetCaption("Build " + p.core.BuildNumber + " - " + p.core.ReleaseDate);
    s.Show();
    s.SetFocus();
    s.LabelStatus.SetCaption("One moment...");
    QApplication::processEvents();
  }
  // Gives null when no label has that name, and the callers use the result unchecked.
  QLabel* Label(const char* name) { return view->findChild<QLabel*>(QString::fromLatin1(name)); }
  // Qt carries the character apart from the key code; the empty default is how arrow or function
  // keys arrive. The event is handled before sendEvent returns, so it can live on the stack.
  void Key(Qt::Key key, const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view.get(), &event);
  }
  void ReleaseMouseOver(QWidget* widget) {
    const QPointF at(5, 5);
    // The left button is the one released, and none is held afterwards, hence NoButton for the
    // remaining state.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
  }

  TestRig rig;
  Program& p;
  KestSplash& s;
  std::unique_ptr<KestSplashView> view;
};

TEST_F(KestSplashViewTest, ShowsTheStartUpProgressOnItsStatusLine) {
  ShowAsStartUpDoes();
  EXPECT_TRUE(view->isVisible());
  // The model's "\r\n" shows as a plain "\n" in the label.
  EXPECT_EQ(Label("ProductName")->text(),
            QStringLiteral("KestSync v9 for OpenText eDOCS\n(eDOCS 16.1build 5)"));
  EXPECT_EQ(Label("KestVersion")->text(), QStringLiteral("Build 412 - 2026-12-01"));
  SetStatus(p, "Placing Libraries");
  EXPECT_EQ(Label("LabelStatus")->text(), QStringLiteral("Placing Libraries"));
  EXPECT_EQ(Label("LabelStatus")->palette().color(QPalette::Window), QColor(255, 255, 192));
  EXPECT_EQ(Label("LabelStatus")->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(view->palette().color(QPalette::Window), QColor(0, 0, 255));
  EXPECT_FALSE(Label("LabelNotice")->text().isEmpty());
  EXPECT_EQ(view->size(), QSize(480, 280));
}

TEST_F(KestSplashViewTest, KeysThatMakeACharacterCloseIt) {
  struct Case {
    Qt::Key key;
    QString text;
    bool closes;
  };
  // Backspace comes without text and must still close the window, so text alone cannot decide;
  // Left, F5 and Shift, also without text, must not.
  const Case cases[] = {
      {Qt::Key_Escape, QStringLiteral("\x1b"), true},
      {Qt::Key_Return, QStringLiteral("\r"), true},
      {Qt::Key_A, QStringLiteral("a"), true},
      {Qt::Key_Backspace, QString(), true},
      {Qt::Key_Left, QString(), false},
      {Qt::Key_F5, QString(), false},
      {Qt::Key_Shift, QString(), false},
  };
  for (const Case& c : cases) {
    p.KestSync.SetEnabled(false);
    ShowAsStartUpDoes();
    Key(c.key, c.text);
    EXPECT_EQ(view->isVisible(), !c.closes) << c.key;
    EXPECT_EQ(p.KestSync.Enabled(), c.closes) << c.key;
    // Keys that do not close leave the window up, and the next case needs it freshly opened.
    s.Unload();
  }
}

TEST_F(KestSplashViewTest, AClickOnTheBarePanelClosesItButNotOnALabelOrTheLogo) {
  ShowAsStartUpDoes();
  // Qt passes a mouse release that a widget ignores on to its parent, so a label that let it
  // through could close the window by way of the panel.
  for (const char* name :
       {"ProductName", "KestLogo", "KestVersion", "LabelNotice", "LabelStatus"}) {
    ReleaseMouseOver(view->findChild<QWidget*>(QString::fromLatin1(name)));
    EXPECT_TRUE(view->isVisible()) << name;
  }
  ReleaseMouseOver(view->findChild<QWidget*>(QStringLiteral("KestSplashFrame")));
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(p.KestSync.Enabled());
  // The label follows the model even while hidden: closing has taken the version line off again.
  EXPECT_EQ(Label("ProductName")->text(), QStringLiteral("KestSync v9 for OpenText eDOCS"));
}

// Modal from its first appearance, shown once (never hidden and shown again under the window
// manager's hands), over the main window.
TEST_F(KestSplashViewTest, TheAboutBoxIsModalOverTheMainWindowUntilAKeyClosesIt) {
  QWidget main_window;
  main_window.setGeometry(300, 100, 324, 559);
  main_window.show();
  view.reset();  // its bindings go before the next view binds the same model
  view = std::make_unique<KestSplashView>(p, &main_window);
  testing::ShowHideCounter counter(view.get());
  bool was_modal = false;
  QString status;
  QPoint centre;
  // Queued before the blocking call, this fires in the modal box's own event loop. Without its key
  // press MNHelp_Click would not return. The values are kept in locals and checked afterwards.
  QTimer::singleShot(0, [&] {
    was_modal = QApplication::activeModalWidget() == view.get();
    status = Label("LabelStatus")->text();
    centre = view->frameGeometry().center();
    Key(Qt::Key_Space, QStringLiteral(" "));
  });
  p.KestSync.MNHelp_Click();  // returns once the box has closed
  EXPECT_TRUE(was_modal);
  EXPECT_EQ(counter.shows, 1);
  EXPECT_EQ(counter.hides, 1);  // closed by the key
  EXPECT_EQ(status, QStringLiteral("Press any key to continue"));
  // Centres are whole pixels, and an odd height such as 559 over an even 280 leaves half a pixel
  // to round, so two pixels in x and y together are allowed.
  EXPECT_LE((centre - main_window.frameGeometry().center()).manhattanLength(), 2);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(KestSplashViewTest, TheSplashIsDrawnAtItsDesignedSize) {
  ShowAsStartUpDoes();
  SetStatus(p, "Connecting to OpenText eDOCS 16.1 (Release) patch 5");
  QApplication::processEvents();
  const QPixmap picture = view->grab();
  EXPECT_EQ(picture.size(), QSize(480, 280));
  // Saving reports failure by returning false, for instance when the folder cannot be written.
  EXPECT_TRUE(picture.save(kest::testing::ScreenshotPath(QStringLiteral("splash.png"))));
}

}  // namespace
}  // namespace kest::ui
