// The setup window's Qt view over the embedded installation: what it shows as the lists grow,
// and how the operator's ticks, keys and closing reach the form model; and the screenshot for
// the documentation.

#include "ui/dialogs/kest_lib_setup_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "core/program.h"
#include "qt_test_app.h"
#include "support/embedded_program.h"
#include "ui/qt/view_support.h"

namespace kest::ui {
namespace {

using kest::testing::EmbeddedProgram;
using kest::testing::TestApp;

class KestLibSetupViewTest : public ::testing::Test {
 protected:
  KestLibSetupViewTest() : p(*e.program), m(p.KestLibSetup) {
    TestApp();
    view = std::make_unique<KestLibSetupView>(p);
    e.Start({});
    e.ui.default_answer = mb::kAnswerNo;
  }
  ~KestLibSetupViewTest() override {
    view.reset();
    QApplication::processEvents();
  }
  void Open(bool initialize = false) {
    e.inst.chooser.answer = "LONDON";
    if (initialize) {
      p.KestSync.MNInitialize_Click();
    } else {
      p.KestSync.MNSetup_Click();
    }
    QApplication::processEvents();
  }
  template <typename W>
  W* Find(const QString& name) {
    return view->findChild<W*>(name);
  }
  QCheckBox* Entry(const char* list, int index) {
    return Find<QCheckBox>(QStringLiteral("%1(%2)").arg(QString::fromLatin1(list)).arg(index));
  }
  void Key(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view->windowHandle(), &event);
    QApplication::processEvents();
  }

  // LONDON holds the queue table and no trigger yet: the window opens with no table ticked.
  EmbeddedProgram e{sample::LondonSetup::kQueueTable};
  Program& p;
  KestLibSetup& m;
  std::unique_ptr<KestLibSetupView> view;
};

TEST_F(KestLibSetupViewTest, ShowsTheListsAsTheyGrow) {
  Open();
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(view->windowTitle(), QStringLiteral("Source Library Setup"));
  // 19 tables in seven rows: six rows of 17 pixels more than the design.
  EXPECT_EQ(view->size(), QSize(417, 220 + 102));
  EXPECT_EQ(Find<QComboBox>(QStringLiteral("SourceLibraryCombo"))->currentText(),
            QStringLiteral("LONDON"));
  EXPECT_EQ(Find<QGroupBox>(QStringLiteral("FrameLib"))->title(),
            QStringLiteral("Select Target Libraries"));
  ASSERT_NE(Entry("LibBox", 1), nullptr);
  EXPECT_EQ(Entry("LibBox", 1)->text(), QStringLiteral("SYDNEY"));
  EXPECT_TRUE(Entry("LibBox", 1)->isChecked());
  EXPECT_EQ(Entry("LibBox", 2), nullptr);
  ASSERT_NE(Entry("TableBox", 18), nullptr);
  EXPECT_EQ(Entry("TableBox", 4)->geometry().topLeft(), QPoint(147, 33));
  EXPECT_FALSE(Entry("TableBox", 4)->isChecked());
  EXPECT_EQ(Entry("TableBox", 4)->palette().color(QPalette::WindowText), QColor(0, 0, 128));

  auto* build = Find<QPushButton>(QStringLiteral("ButtonBuildLib"));
  auto* triggers = Find<QPushButton>(QStringLiteral("ButtonBuildTriggers"));
  EXPECT_FALSE(build->isEnabled());  // LONDON has the queue table
  EXPECT_TRUE(triggers->isEnabled());
  EXPECT_TRUE(triggers->isDefault());
  EXPECT_EQ(build->palette().color(QPalette::Button), QColor(128, 255, 128));
  EXPECT_EQ(Find<QLabel>(QStringLiteral("LabelStatus"))->text(),
            QStringLiteral("Waiting for user input"));
  EXPECT_FALSE(p.KestSync.Enabled());
}

// Two targets whose names differ only past what an entry can show are told apart: each name
// is cut in its middle, so that its end shows, and shows whole in its tooltip; a name that fits
// is shown as it is.
TEST_F(KestLibSetupViewTest, LongNamesAreCutInTheMiddleAndShowWholeInTheTooltip) {
  for (const bool initialize : {false, true}) {
    Open(initialize);
    ASSERT_TRUE(view->isVisible()) << initialize;
    const QString names[] = {QStringLiteral("ASIA_PACIFIC_RESEARCH_LIBRARY_ONE"),
                             QStringLiteral("ASIA_PACIFIC_RESEARCH_LIBRARY_TWO")};
    for (int i = 0; i < 2; ++i) m.LibBox.Item(i).SetCaption(qt::ToStdString(names[i]));
    for (int i = 0; i < 2; ++i) {
      QCheckBox* box = Entry("LibBox", i);
      ASSERT_NE(box, nullptr);
      const QStringList ends = box->text().split(QChar(0x2026));
      ASSERT_EQ(ends.size(), 2) << box->text().toStdString();
      EXPECT_FALSE(ends[0].isEmpty()) << box->text().toStdString();
      EXPECT_TRUE(names[i].startsWith(ends[0])) << box->text().toStdString();
      EXPECT_TRUE(names[i].endsWith(ends[1])) << box->text().toStdString();
      EXPECT_TRUE(ends[1].endsWith(i == 0 ? QStringLiteral("ONE") : QStringLiteral("TWO")))
          << box->text().toStdString();
      EXPECT_EQ(box->toolTip(), names[i]);
    }
    EXPECT_EQ(Entry("TableBox", 0)->text(), QString::fromStdString(m.TableBox.Item(0).Caption()));
    EXPECT_TRUE(Entry("TableBox", 0)->toolTip().isEmpty());
    m.Unload();
    QApplication::processEvents();
  }
}

TEST_F(KestLibSetupViewTest, TicksAndKeysReachTheModel) {
  Open();
  Entry("TableBox", 2)->click();
  EXPECT_EQ(m.TableBox.Item(2).Value(), 1);
  Key(Qt::Key_F11);
  EXPECT_EQ(m.TableBox.Item(2).Value(), 0);
  EXPECT_TRUE(Entry("TableBox", 0)->isChecked());
  Key(Qt::Key_F12);
  EXPECT_FALSE(Entry("LibBox", 0)->isChecked());

  // Enter presses "&Make Triggers": its confirmation comes up (and is answered No).
  Key(Qt::Key_Return);
  ASSERT_FALSE(e.ui.boxes.empty());
  EXPECT_EQ(e.ui.boxes.back().prompt.substr(0, 46),
            "This procedure will re-install the KestSync Tr");
  // Esc closes the window and gives the main window back.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(m.Loaded());
  EXPECT_TRUE(p.KestSync.Enabled());
}

TEST_F(KestLibSetupViewTest, EnterDoesNothingWhileMakeTriggersCannotBePressed) {
  Open(true);
  EXPECT_FALSE(Find<QPushButton>(QStringLiteral("ButtonBuildTriggers"))->isVisible());
  const auto boxes = e.ui.boxes.size();
  Key(Qt::Key_Enter);
  EXPECT_EQ(e.ui.boxes.size(), boxes);
  // The title bar's close box runs the closing steps.
  view->close();
  QApplication::processEvents();
  EXPECT_FALSE(view->isVisible());
  EXPECT_FALSE(m.Loaded());
  EXPECT_EQ(p.core.StatusForm, &p.KestSync);
}

// Where the operator moves the window, it stays: a change of the window's model (its status
// line, its enabling during an operation) does not put it back where it opened.
TEST_F(KestLibSetupViewTest, AMovedWindowStaysWhereTheOperatorPutIt) {
  Open();
  ASSERT_TRUE(view->isVisible());
  const QPoint opened = view->pos();
  const QPoint moved = opened + QPoint(40, 30);
  view->move(moved);
  QApplication::processEvents();
  m.SetEnabled(false);
  m.LabelStatus.SetCaption("Dropping existing trigger for GROUPS");
  m.SetEnabled(true);
  QApplication::processEvents();
  EXPECT_EQ(view->pos(), moved);
  EXPECT_EQ(m.Geometry().left, qt::PixelsToTwips(moved.x()));
  EXPECT_EQ(m.Geometry().top, qt::PixelsToTwips(moved.y()));
  // A position the model gives still moves it.
  m.SetGeometry(0, 0, m.Geometry().width, m.Geometry().height);
  EXPECT_EQ(view->pos(), QPoint(0, 0));
}

TEST_F(KestLibSetupViewTest, TheSetupWindowIsDrawnAtItsDesignedWidth) {
  Open();
  for (const char* table : {"GROUPS", "PEOPLE", "PEOPLEGROUPS", "MATTER"}) {
    for (int i = 0; i < m.TableBox.Count(); ++i) {
      if (m.TableBox.Item(i).Caption() == table) m.TableBox.Item(i).SetValue(1);
    }
  }
  QApplication::processEvents();
  const QPixmap picture = view->grab();
  EXPECT_EQ(picture.width(), 417);
  EXPECT_TRUE(picture.save(kest::testing::ScreenshotPath(QStringLiteral("setup-window.png"))));
}

}  // namespace
}  // namespace kest::ui
