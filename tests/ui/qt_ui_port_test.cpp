// The window system's port on Qt: message boxes, pointer, save dialog, arguments and the end.

#include "ui/qt/qt_ui_port.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "qt_test_app.h"

namespace kest::ui::qt {
namespace {

using kest::testing::TestApp;
using kest::testing::WhenModal;

// Checks the Qt port in two ways. The pure conversions of styles, button codes and file filters
// are called directly with tables of cases, while boxes, dialogs, the pointer and the event loop
// run on one shared application. MessageBox and SaveFileDialog block until they are answered, so a
// test first hands its reaction to WhenModal and then makes the call. The reaction stores what it
// sees in captured locals, which are checked once the call has returned. The override cursor and
// the event queue belong to the application rather than to a port, so a test has to leave them as
// it found them.
TEST(QtMessageBoxLook, StylesGiveThePlatformsButtonsIconsAndDefaults) {
  using B = QMessageBox::StandardButton;
  struct Case {
    std::int32_t style;
    int buttons;
    int icon;
    int default_button;
    int escape_button;
  };
  // A style is a sum of independent parts. In 4 + 32 + 256, the 4 gives Yes and No, the 32 the
  // question icon, and the 256 moves the default to the second button, No. An escape button of 0
  // means that Esc has no button, as in the Yes/No styles, which lack a Cancel.
  const Case cases[] = {
      {0, B::Ok, QMessageBox::NoIcon, B::Ok, B::Ok},
      {3, B::Yes | B::No | B::Cancel, QMessageBox::NoIcon, B::Yes, B::Cancel},
      {4, B::Yes | B::No, QMessageBox::NoIcon, B::Yes, 0},
      {5, B::Retry | B::Cancel, QMessageBox::NoIcon, B::Retry, B::Cancel},
      {16, B::Ok, QMessageBox::Critical, B::Ok, B::Ok},
      {36, B::Yes | B::No, QMessageBox::Question, B::Yes, 0},
      {48, B::Ok, QMessageBox::Warning, B::Ok, B::Ok},
      {64, B::Ok, QMessageBox::Information, B::Ok, B::Ok},
      {4 + 32 + 256, B::Yes | B::No, QMessageBox::Question, B::No, 0},
      {3 + 512, B::Yes | B::No | B::Cancel, QMessageBox::NoIcon, B::Cancel, B::Cancel},
  };
  for (const Case& c : cases) {
    const MessageBoxLook look = LookOfStyle(c.style);
    EXPECT_EQ(look.buttons, c.buttons) << c.style;
    EXPECT_EQ(look.icon, c.icon) << c.style;
    EXPECT_EQ(look.default_button, c.default_button) << c.style;
    EXPECT_EQ(look.escape_button, c.escape_button) << c.style;
  }
  EXPECT_EQ(AnswerOfButton(B::Ok), 1);
  EXPECT_EQ(AnswerOfButton(B::Cancel), 2);
  EXPECT_EQ(AnswerOfButton(B::Retry), 4);
  EXPECT_EQ(AnswerOfButton(B::Yes), 6);
  EXPECT_EQ(AnswerOfButton(B::No), 7);
  // No button at all has the code 0, which none of the real answers above uses.
  EXPECT_EQ(AnswerOfButton(B::NoButton), 0);
}

TEST(QtUiPort, TheOperatorsAnswerComesBackAsItsCode) {
  TestApp();
  QtUiPort port;
  struct Case {
    std::int32_t style;
    QMessageBox::StandardButton click;
    std::int32_t answer;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {0, QMessageBox::Ok, 1, QMessageBox::NoIcon},
      {36, QMessageBox::No, 7, QMessageBox::Question},
      {4, QMessageBox::Yes, 6, QMessageBox::NoIcon},
      {3, QMessageBox::Cancel, 2, QMessageBox::NoIcon},
      {5, QMessageBox::Retry, 4, QMessageBox::NoIcon},
      {48, QMessageBox::Ok, 1, QMessageBox::Warning},
      {16, QMessageBox::Ok, 1, QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The captures by reference hold because MessageBox does not return before the box is closed.
    // A fatal assertion in here leaves just the lambda, not the test.
    WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      // The click comes last because it ends the box. The button must be one that the style
      // offers: style 36 has Yes and No, so its row clicks No and expects 7.
      box->button(c.click)->click();
    });
    // The prompt mixes a CR LF pair with <, & and quotes: the box must hold a single line feed and
    // the other characters unchanged, not as markup or escapes.
    const std::int32_t answer =
        port.MessageBox("Line one\r\nRows < 5 & \"quoted\"", c.style, "KestSync Title");
    EXPECT_EQ(answer, c.answer) << c.style;
    EXPECT_EQ(icon, c.icon) << c.style;
    EXPECT_EQ(text, QStringLiteral("Line one\nRows < 5 & \"quoted\""));
    EXPECT_EQ(title, QStringLiteral("KestSync Title"));
  }
}

// A short prompt under a long title: the box is as wide as the title, which the window manager
// would otherwise cut.
TEST(QtUiPort, TheBoxIsAsWideAsItsTitle) {
  TestApp();
  QtUiPort port;
  int width = 0, needed = 0;
  WhenModal([&](QWidget* w) {
    width = w->width();
    needed = TitleWidth(*w);
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  port.MessageBox("Done", mb::kInformation, "KestSync\u2122 for OpenText eDOCS - a long title");
  // Rules out a needed width of 0 or near it, with which the comparison below would hold for any
  // box.
  EXPECT_GT(needed, 200);
  EXPECT_GE(width, needed);
}

// Esc cancels where there is a Cancel button; Enter takes the default button, which is No in a
// question whose Yes destroys.
TEST(QtUiPort, EscCancelsAndEnterTakesTheDefaultButton) {
  TestApp();
  QtUiPort port;
  struct Case {
    std::int32_t style;
    int key;
    std::int32_t answer;
  } cases[] = {
      {5, Qt::Key_Escape, 2},       {36, Qt::Key_Return, 6},     {36 + 256, Qt::Key_Return, 7},
      {3 + 256, Qt::Key_Return, 7}, {4 + 256, Qt::Key_Enter, 7},
  };
  // Style 36 + 256 differs from 36 only in its default button, so the same Enter gives 7 (No)
  // instead of 6 (Yes).
  for (const Case& c : cases) {
    WhenModal([&c](QWidget* w) {
      QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(w, &key);
    });
    EXPECT_EQ(port.MessageBox("Sure?", c.style, "T"), c.answer) << c.style;
  }
}

TEST(QtUiPort, TheHourglassIsSetOnceAndLeftForTheOperatorsAnswer) {
  TestApp();
  QtUiPort port;
  port.SetBusyPointer(true);
  // Qt keeps override cursors on a stack. Had the second call pushed another one, the single
  // SetBusyPointer(false) below would still leave an hourglass.
  port.SetBusyPointer(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(port.BusyPointer());
  // A non-null marker that is never dereferenced: finding nullptr afterwards proves both that the
  // reaction ran and that the pointer was released while the box was up.
  const QCursor* during_box = reinterpret_cast<const QCursor*>(1);
  WhenModal([&](QWidget* w) {
    during_box = QApplication::overrideCursor();
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  port.MessageBox("Busy", 0, "T");
  EXPECT_EQ(during_box, nullptr);
  // The hourglass is back once the box has been answered.
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  port.SetBusyPointer(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(port.BusyPointer());
}

TEST(QtUiPort, SaveDialogGivesTheChosenPathOrNothing) {
  TestApp();
  QtUiPort port;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("my logs")));
  const QString initial = dir.filePath(QStringLiteral("my logs/KestSync.LOG"));
  QString filter, title, directory;
  WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    filter = dialog->nameFilters().join(QStringLiteral(";;"));
    title = dialog->windowTitle();
    directory = dialog->directory().absolutePath();
    // A name typed without an extension gets the default one.
    dialog->selectFile(dir.filePath(QStringLiteral("my logs/sync")));
    // QFileDialog declares accept() protected, so it is called through QDialog, where it is
    // public. The call is virtual and still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();
  });
  // The label that already shows its pattern is kept, while "All files" gets "(*.*)" added. The
  // default extension is appended in the case given, so "sync" becomes "sync.LOG".
  EXPECT_EQ(port.SaveFileDialog("Select location for log file:", initial.toStdString(),
                                "Log files (*.log)|*.log|All files|*.*", "LOG"),
            dir.filePath(QStringLiteral("my logs/sync.LOG")).toStdString());
  EXPECT_EQ(filter, QStringLiteral("Log files (*.log);;All files (*.*)"));
  EXPECT_EQ(title, QStringLiteral("Select location for log file:"));
  EXPECT_EQ(directory, dir.filePath(QStringLiteral("my logs")));

  // A cancelled dialog gives an empty path, even though an initial file was proposed.
  WhenModal([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
  EXPECT_EQ(port.SaveFileDialog("Log file", initial.toStdString(), "", ""), "");
}

TEST(QtUiPort, FileFiltersTakeTheSystemsForm) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  // Labels and patterns alternate between the bars. Several patterns are split by ";" on the way
  // in and by blanks on the way out, and a label without a pattern part stands alone.
  const Case cases[] = {
      {"Text (*.txt)|*.txt", "Text (*.txt)"},
      {"Text|*.txt;*.log|All|*.*", "Text (*.txt *.log);;All (*.*)"},
      {"", ""},
      {"Logs (*.log)", "Logs (*.log)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QtFileFilter(c.filter), QString::fromUtf8(c.qt)) << c.filter;
}

TEST(QtUiPort, ArgumentsAreTheProcesssOwnWithoutItsPath) {
  TestApp();
  EXPECT_TRUE(QtUiPort().ProcessArguments().empty());  // test_ui runs without arguments
  QtUiPort given({QStringLiteral("/G"), QStringLiteral("/S=LONDON")});
  EXPECT_EQ(given.ProcessArguments(), (std::vector<std::string>{"/G", "/S=LONDON"}));
}

TEST(QtUiPort, EndingBeforeTheLoopMakesExecReturnAtOnce) {
  TestApp();
  QtUiPort port;
  port.EndProcess(3);
  // Exec below must return 3: neither this later code nor the late start of the loop may change
  // it.
  port.EndProcess(0);  // the first end's code stands
  EXPECT_TRUE(port.EndRequested());
  EXPECT_EQ(port.Exec(), 3);
}

TEST(QtUiPort, EndingInsideTheLoopQuitsItEvenFromAModalBox) {
  TestApp();
  QtUiPort port;
  bool pumped_after_end = false;
  // The zero timer fires only once Exec runs the loop, so the box opens in a loop nested inside it
  // and both have to end.
  QTimer::singleShot(0, [&] {
    // A handler inside the loop opens a box; the program ends while the box is up.
    WhenModal([&](QWidget*) {
      port.EndProcess(2);
      QTimer::singleShot(0, [&] { pumped_after_end = true; });
      port.PumpEvents();  // no handler runs once the end is requested
    });
    port.MessageBox("Still here?", 0, "T");
  });
  EXPECT_EQ(port.Exec(), 2);
  EXPECT_FALSE(pumped_after_end);
  // The inner zero timer may still be waiting. It writes to a local of this test, so it is run
  // here while that local exists.
  QApplication::processEvents();
}

TEST(QtUiPort, TheMainWindowsHandleGoesToTheDmObjects) {
  TestApp();
  QtUiPort port;
  // Without a main window the handle is 0, so callers can tell that there is none.
  EXPECT_EQ(port.MainWindowHandle(), 0);
  QWidget window;
  port.SetMainWindow(&window);
  EXPECT_NE(port.MainWindowHandle(), 0);
}

}  // namespace
}  // namespace kest::ui::qt
