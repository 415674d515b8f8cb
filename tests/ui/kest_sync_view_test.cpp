// The main window's Qt view under the offscreen platform: every control in its place with its
// caption, the operator's input reaching the model, the model's changes reaching the widgets,
// keys, closing, and the screenshot for the documentation.

#include "ui/main/kest_sync_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <functional>

#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "qt_test_app.h"
#include "support/fakes.h"
#include "ui/qt/view_support.h"

namespace kest::ui {
namespace {

using kest::testing::TestApp;
using kest::testing::TestRig;

// What the window holds once start-up has filled it on a three-library installation.
void FillAsAfterStartUp(Program& p) {
  KestSync& w = p.KestSync;
  p.core.MessageTitle = "KestSync\u2122 for OpenText eDOCS";
  w.SetCaption(p.core.MessageTitle);
  for (const char* lib : {"LONDON", "NEWYORK", "SYDNEY"}) w.SourceLibraryCombo.AddItem(lib);
  w.SourceLibraryCombo.SetListIndex(0);
  w.LibBox.AddColumnHeader("Target libraries", 4185);
  w.LibBox.Add({"LONDON", {}, false, false});
  w.LibBox.Add({"NewYork", {}, true, false});
  w.LibBox.Add({"Sydney", {}, true, false});
  w.TableBox.AddColumnHeader("Tables", 4185);
  for (const char* t : {"PEOPLE", "GROUPS", "PEOPLEGROUPS", "NETWORK_ALIASES", "APPS", "FORMS",
                        "MATTER", "CLIENT"}) {
    w.TableBox.Add({t, {}, true, false});
  }
  for (const char* d :
       {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}) {
    w.TVPause.Add(d, std::string(d) == "Saturday" || std::string(d) == "Sunday");
  }
  for (const char* t : {"PEOPLE", "GROUPS", "MATTER"}) w.ComboExcTable.AddItem(t);
  w.CheckLogMethod.SetValue(1);
  w.CheckIncludePGs.SetValue(1);
  w.LabelKestStatus.SetCaption("KestSync Installed");
  w.LabelLibraryName.SetCaption("LONDON");
  w.LabelPrimaryGroup.SetCaption("DOCS_SUPERVISORS");
  w.LabelUserName.SetCaption("ADMIN");
  w.LabelStatus.SetCaption("Waiting for user input");
  w.SetVisible(true);
}

class KestSyncViewTest : public ::testing::Test {
 protected:
  KestSyncViewTest() : p(*rig.program), w(p.KestSync) {
    TestApp();
    view = std::make_unique<KestSyncView>(p);
  }
  ~KestSyncViewTest() override {
    view.reset();
    QApplication::processEvents();
  }

  template <typename T = QWidget>
  T* Find(const char* name) {
    T* widget = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Show() {
    w.SetVisible(true);
    QApplication::setActiveWindow(view.get());
    QApplication::processEvents();
  }
  void ClickTab(int index) {
    auto* bar = Find<QTabBar>("TabStrip");
    const QPoint at = bar->tabRect(index - 1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
  }
  // A key pressed while `target` has the focus, arriving as the window system delivers it.
  void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view->windowHandle(), &event);
  }

  TestRig rig;
  Program& p;
  KestSync& w;
  std::unique_ptr<KestSyncView> view;
};

// Lets Qt run until `done` holds or two seconds have passed; whether it holds.
bool Eventually(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < 2000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(widget)) return frame->title();
  return QString();
}

TEST_F(KestSyncViewTest, EveryControlIsInItsFrameWithItsCaptionAndTooltip) {
  struct Case {
    const char* name;
    const char* frame;
    const char* caption;
    const char* tool_tip;
  };
  const Case cases[] = {
      {"SourceLibraryLabel", "FrameSourceLibrary", "&Source library:", ""},
      {"SourceLibraryCombo", "FrameSourceLibrary", "",
       "Select the library which will be your validation data source (the other libraries will "
       "be the targets)"},
      {"CheckLoop", "FrameOptions", "&Loop Continuously", "To loop continuously"},
      {"LabelLoopDelay", "FrameOptions", "&Delay Time (in seconds):", ""},
      {"TextLoopDelay", "FrameOptions", "", "Enter the amount of time to wait before looping"},
      {"LabelBatchSize", "FrameOptions",
       "&Batch Size:", "Enter the size of each batch of archiving rows to process"},
      {"TextBatchSize", "FrameOptions", "",
       "Enter the size of each batch of archiving rows to process"},
      {"LabelRetryCount", "FrameOptions", "Retry Count:", ""},
      {"TextRetryCount", "FrameOptions", "", "Enter the number of times to retry an operation"},
      {"CheckLogMethod", "FrameOptions", "&Verbose Logging", "To log each operation"},
      {"ButtonLogDir", "FrameOptions", "..", "Designate location for logfile"},
      {"CheckLockComputer", "FrameOptions", "Lock on Go!", ""},
      {"CheckKeepLibs", "FrameOptions", "Keep Libraries Enabled",
       "Check this option if you do not want KestSync to disable access to libraries when they "
       "are not available"},
      {"CheckUseAlternateDateFormat", "FrameOptions", "Use alternate date format",
       "Check this option if want the date format to be DD.MM.RR instead of DD-MON-RRRR"},
      {"CheckKestWallLinkReplace", "FrameCustomOptions",
       "Append Missing &VozaRode_Zoda trustees to Target items",
       "To append missing Trustees for an item in the Target library (otherwise, KestTools will "
       "replace them)"},
      {"CheckRMMethod", "FrameCustomOptions", "Copy RM Tables using Alternate Method",
       "Copies rows in RM tables rather than matching on keys"},
      {"CheckPeopleGroupsReplace", "FrameCustomOptions", "Append Missing &PeopleGroups to Target",
       ""},
      {"CheckForceTargetDocsrvr", "FrameCustomOptions",
       "Set People &Target Docsrvr to Default DocServer",
       "Forces a user's target_docsrvr to be the primary docsrvr of the target library"},
      {"CheckIncludePGs", "FrameCustomOptions",
       "&Include PeopleGroups when synching People && Groups",
       "To automatically attempt to synchronize PeopleGroups whenever you synchronize People "
       "and/or Groups"},
      {"CheckForcePrimaryLib", "FrameCustomOptions",
       "Set People &Primary Library to Target Library",
       "Forces a user's primary library to be the target library"},
      {"CheckNetworkAliasReplace", "FrameCustomOptions",
       "Append Missing &Network Aliases to Target",
       "To append missing Network Aliases in the Target library (otherwise, KestTools will "
       "replace them)"},
      {"FrameCustomButtons", "FrameCustomOptions", "", ""},
      {"LibBox", "FrameLibrary", "", "Check the target libraries you wish to process"},
      {"FrameLibraryButtons", "FrameLibrary", "", ""},
      {"TableBox", "FrameTables", "", "Check the table(s) you wish to process"},
      {"FrameTableButtons", "FrameTables", "", ""},
      {"FramePauseTime", "FramePause", "", ""},
      {"CheckPauseTime", "FramePauseTime", "Enable Pause Timer",
       "Check this box to enable the pause timer (set the start/end time)"},
      {"TextPauseStart", "FramePauseTime", "", "Enter the pause Start time (24 hour clock)"},
      {"LabelPause", "FramePauseTime", "to", ""},
      {"TextPauseEnd", "FramePauseTime", "", "Enter the pause End time (24 hour clock)"},
      {"TVPause", "FramePause", "", "Check the days on which you wish to pause"},
      {"FramePauseButtons", "FramePause", "", ""},
      {"FrameExcTable", "FrameExclusions", "", ""},
      {"LabelExcTable", "FrameExcTable", "&Exclusion Table:", ""},
      {"ComboExcTable", "FrameExcTable", "", "Select the table to set exclusions"},
      {"ColumnBox", "FrameExclusions", "", "Check the column(s) you wish to exclude"},
      {"FrameExclusionButtons", "FrameExclusions", "", ""},
      {"ButtonLock", "FrameButtons", "Lock", "Lock the tabs and options so you cannot change them"},
      {"Button_Go", "FrameButtons", "&Go!", "Start Synchronization"},
      {"Button_Exit", "FrameButtons", "E&xit", "Exit and Close this form"},
      {"LabelLocked", "FrameButtons", "Locked", ""},
      {"LabelKestStatus", "FrameCounters", "", ""},
      {"LabelTotalText", "FrameCounters", "Total:", ""},
      {"LabelTotal", "FrameCounters", "", ""},
      {"LabelRemainingText", "FrameCounters", "Remaining:", ""},
      {"LabelRemaining", "FrameCounters", "", ""},
      {"LabelStatus", "FrameStatus", "", ""},
      {"LabelLibraryName", "FrameInfo", "", "Current library"},
      {"LabelPrimaryGroup", "FrameInfo", "", "Primary group"},
      {"LabelUserName", "FrameInfo", "", "User ID"},
  };
  for (const Case& c : cases) {
    QWidget* widget = Find(c.name);
    if (widget == nullptr) continue;
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), c.frame) << c.name;
    EXPECT_EQ(TextOf(widget).toStdString(), c.caption) << c.name;
    EXPECT_EQ(widget->toolTip().toStdString(), c.tool_tip) << c.name;
  }
  // The five families of selection buttons.
  for (const char* family : {"Custom", "Lib", "Table", "Pause", "Exc"}) {
    const std::string base = std::string("Button") + family;
    const std::pair<const char*, const char*> buttons[] = {
        {"Select", "Select All"}, {"Deselect", "De-Select All"}, {"Toggle", "Toggle"}};
    for (const auto& [suffix, caption] : buttons) {
      auto* b = Find<QPushButton>((base + suffix).c_str());
      if (b != nullptr) {
        EXPECT_EQ(b->text().toStdString(), caption) << base << suffix;
      }
    }
  }
  EXPECT_EQ(Find<QGroupBox>("FrameStatus")->title(), QStringLiteral("Status:"));
  auto* tabs = Find<QTabBar>("TabStrip");
  ASSERT_EQ(tabs->count(), 6);
  EXPECT_EQ(tabs->tabText(5), QStringLiteral("Exclusions"));
  EXPECT_EQ(tabs->tabToolTip(4), QStringLiteral("Days and times to pause processing"));
  EXPECT_EQ(Find<QLineEdit>("TextLoopDelay")->maxLength(), 6);
  EXPECT_EQ(Find<QLineEdit>("TextPauseEnd")->maxLength(), 5);
}

TEST_F(KestSyncViewTest, ClickingATabShowsItsFrameAtTheTopOfTheTabArea) {
  FillAsAfterStartUp(p);
  Show();
  EXPECT_TRUE(Find("FrameSourceLibrary")->isVisible());
  EXPECT_TRUE(Find("FrameOptions")->isVisible());
  ClickTab(KestSync::kTabTargets);
  EXPECT_EQ(w.CurrentTab, KestSync::kTabTargets);
  EXPECT_TRUE(Find("FrameLibrary")->isVisible());
  EXPECT_FALSE(Find("FrameSourceLibrary")->isVisible());
  EXPECT_FALSE(Find("FrameOptions")->isVisible());
  EXPECT_EQ(Find("FrameLibrary")->geometry().topLeft(), QPoint(2, 26));  // 30 and 390 twips
  ClickTab(KestSync::kTabExclusions);
  EXPECT_FALSE(Find("Button_Go")->isEnabled());
  ClickTab(KestSync::kTabGeneral);
  EXPECT_TRUE(Find("Button_Go")->isEnabled());
  // The options frame lies 120 twips (8 pixels) into the source frame.
  EXPECT_EQ(Find("FrameOptions")->y(), Find("FrameSourceLibrary")->geometry().bottom() + 1 - 8);
}

TEST_F(KestSyncViewTest, ModelChangesReachTheWidgets) {
  FillAsAfterStartUp(p);
  QApplication::processEvents();
  EXPECT_EQ(view->windowTitle(), QString::fromUtf8("KestSync\u2122 for OpenText eDOCS"));
  EXPECT_EQ(Find<QComboBox>("SourceLibraryCombo")->currentText(), QStringLiteral("LONDON"));
  auto* libs = Find<QTreeWidget>("LibBox");
  ASSERT_EQ(libs->topLevelItemCount(), 3);
  EXPECT_EQ(libs->topLevelItem(1)->text(0), QStringLiteral("NewYork"));
  EXPECT_EQ(libs->topLevelItem(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(libs->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(libs->headerItem()->text(0), QStringLiteral("Target libraries"));
  EXPECT_EQ(Find<QTreeWidget>("TVPause")->topLevelItemCount(), 7);

  w.LabelStatus.SetCaption("Processing table PEOPLE");
  w.LabelStatus.SetForeColor(Rgb(192, 0, 0));
  auto* status = Find<QLabel>("LabelStatus");
  EXPECT_EQ(status->text(), QStringLiteral("Processing table PEOPLE"));
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(192, 0, 0));
  w.LibBox.SetChecked(1, true);
  w.LibBox.SetSelected(2, true);
  EXPECT_EQ(libs->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_TRUE(libs->topLevelItem(1)->isSelected());
  w.CheckUseAlternateDateFormat.SetVisible(true);  // an Oracle library became current
  EXPECT_TRUE(Find("CheckUseAlternateDateFormat")->isVisible());
  w.TabStrip.SetEnabled(false);  // as a run does
  EXPECT_FALSE(Find("TabStrip")->isEnabled());
  w.LabelTotal.SetCaption("25");
  EXPECT_EQ(Find<QLabel>("LabelTotal")->text(), QStringLiteral("25"));

  p.run.SettingsLocked = true;
  w.ApplyLockState();
  EXPECT_TRUE(Find("LabelLocked")->isVisible());
  EXPECT_FALSE(Find("CheckLoop")->isEnabled());  // inside a disabled frame
  EXPECT_FALSE(Find("SourceLibraryCombo")->isEnabled());
  EXPECT_TRUE(Find("ButtonLibSelect")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("ButtonLock")->text(), QStringLiteral("Unlock"));

  // The status line follows the window that is the status window: here the main window.
  SetStatus(p, "Connecting to library SYDNEY");
  EXPECT_EQ(status->text(), QStringLiteral("Connecting to library SYDNEY"));

  // A name too long for the information row is cut visibly and shown whole in the tooltip.
  auto* library = Find<QLabel>("LabelLibraryName");
  w.LabelLibraryName.SetCaption("LONDON");
  EXPECT_EQ(library->text(), QStringLiteral("LONDON"));
  EXPECT_EQ(library->toolTip(), QStringLiteral("Current library"));
  w.LabelLibraryName.SetCaption("ASIA_PACIFIC_RESEARCH_AND_DEVELOPMENT");
  // The current library is drawn at the pace of the run's counters.
  EXPECT_TRUE(Eventually([&] { return library->text() != QStringLiteral("LONDON"); }));
  EXPECT_TRUE(library->text().endsWith(QChar(0x2026))) << library->text().toStdString();
  EXPECT_TRUE(QStringLiteral("ASIA_PACIFIC_RESEARCH_AND_DEVELOPMENT")
                  .startsWith(library->text().chopped(1)));
  EXPECT_EQ(library->toolTip(),
            QStringLiteral("Current library: ASIA_PACIFIC_RESEARCH_AND_DEVELOPMENT"));
  EXPECT_LE(library->fontMetrics().horizontalAdvance(library->text()),
            library->contentsRect().width());
}

// A batch counts its rows down faster than anyone can read them, and every row it copies makes
// the target library current and then the source again: those are drawn a few times a second,
// not for every row, and what they show in the end is the last figure.
TEST_F(KestSyncViewTest, ABatchsCountersAndCurrentLibraryAreDrawnAtAPace) {
  FillAsAfterStartUp(p);
  w.MNLibList.Item(0).SetCaption("LONDON");
  w.MNLibList.Add("NEWYORK");
  Show();
  auto* remaining = Find<QLabel>("LabelRemaining");
  auto* library = Find<QLabel>("LabelLibraryName");
  QMenu* libraries = view->MenuOf(w.MNLibMain);
  ASSERT_NE(libraries, nullptr);
  QStringList counted, named;
  QElapsedTimer batch;
  batch.start();
  for (int left = 500; left >= 0; --left) {
    w.LabelRemaining.SetCaption(std::to_string(left));
    for (const char* current : {"NEWYORK", "LONDON"}) {
      w.LabelLibraryName.SetCaption(current);
      MarkLibraryMenu(p, current);
    }
    QApplication::processEvents();
    if (counted.isEmpty() || counted.back() != remaining->text()) counted << remaining->text();
    if (named.isEmpty() || named.back() != library->text()) named << library->text();
  }
  const qint64 draws = batch.elapsed() / qt::RedrawPace::kIntervalMs + 2;
  EXPECT_EQ(counted.front(), QStringLiteral("500"));  // a first change is drawn at once
  EXPECT_LE(counted.size(), draws) << counted.join(',').toStdString();
  EXPECT_LE(named.size(), 2 * draws) << named.join(',').toStdString();
  EXPECT_TRUE(Eventually([&] {
    return remaining->text() == "0" && library->text() == "LONDON" &&
           libraries->actions()[0]->isChecked() && !libraries->actions()[1]->isChecked();
  })) << remaining->text().toStdString()
      << " " << library->text().toStdString();

  // A mark that waits for its draw while its entry leaves the list leaves nothing to draw.
  MarkLibraryMenu(p, "NEWYORK");
  w.MNLibList.RemoveFrom(1);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 2 * qt::RedrawPace::kIntervalMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(libraries->actions().size(), 1);
  EXPECT_FALSE(libraries->actions()[0]->isChecked());
}

TEST_F(KestSyncViewTest, TheOperatorsInputReachesTheModel) {
  FillAsAfterStartUp(p);
  Show();
  Find<QTreeWidget>("LibBox")->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(w.LibBox.At(1).checked);
  Find<QTreeWidget>("TVPause")->topLevelItem(3)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(w.TVPause.At(4).checked);
  Find<QCheckBox>("CheckLoop")->click();
  EXPECT_EQ(w.CheckLoop.Value(), 1);
  Find<QPushButton>("ButtonLock")->click();
  EXPECT_TRUE(p.run.SettingsLocked);
  Find<QPushButton>("ButtonLock")->click();

  // Typing goes into the model at once; leaving the box normalises it.
  auto* batch = Find<QLineEdit>("TextBatchSize");
  batch->setFocus();
  batch->selectAll();
  batch->insert(QStringLiteral("12.6"));
  EXPECT_EQ(w.TextBatchSize.Text(), "12.6");
  Find("TextRetryCount")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(w.TextBatchSize.Text(), "13");
  EXPECT_EQ(batch->text(), QStringLiteral("13"));

  // A pause time that is no time of day is refused on leaving the field, and the time it held
  // when the operator entered it comes back.
  ClickTab(KestSync::kTabPause);
  w.TextPauseStart.SetText("09:00");
  auto* start = Find<QLineEdit>("TextPauseStart");
  start->setFocus();
  QApplication::processEvents();
  start->selectAll();
  start->insert(QStringLiteral("25:00"));
  Find("TextPauseEnd")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(start->text(), QStringLiteral("09:00"));
  ASSERT_FALSE(rig.ui.boxes.empty());
  EXPECT_EQ(rig.ui.boxes.back().prompt,
            "The pause start time \"25:00\" is no time of day - enter it as HH:MM on the 24-hour "
            "clock, 00:00 to 23:59.");

  auto* combo = Find<QComboBox>("SourceLibraryCombo");
  int clicks = 0;
  w.SourceLibraryCombo.OnClick([&] { ++clicks; });
  combo->setCurrentIndex(2);
  emit combo->activated(2);
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "SYDNEY");
  EXPECT_EQ(clicks, 1);
}

TEST_F(KestSyncViewTest, TheWindowPreviewsKeysAndPassesThemOn) {
  FillAsAfterStartUp(p);
  Show();
  // Shift+Insert toggles the lock, and the focused control still gets the key.
  auto* go = Find<QPushButton>("Button_Go");
  int keys_seen = 0;
  struct Counter : QObject {
    int& n;
    explicit Counter(int& n) : n(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress) ++n;
      return false;
    }
  } counter(keys_seen);
  go->installEventFilter(&counter);
  Press(go, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_TRUE(p.run.SettingsLocked);
  EXPECT_EQ(keys_seen, 1);
  Press(go, Qt::Key_Insert, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(p.run.SettingsLocked);
  EXPECT_EQ(keys_seen, 2);
  go->removeEventFilter(&counter);
  Press(go, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_FALSE(p.run.SettingsLocked);

  // F12 on the Targets tab, with the focus in the list.
  ClickTab(KestSync::kTabTargets);
  Press(Find("LibBox"), Qt::Key_F12);
  EXPECT_TRUE(w.LibBox.At(1).checked);
  EXPECT_FALSE(w.LibBox.At(2).checked);

  // Esc during a run, taken once although the event travels up through the parents.
  p.run.TaskRunning = true;
  Press(Find("Button_Exit"), Qt::Key_Escape);
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(w.LabelStatus.ForeColor(), Rgb(0, 0, 192));
}

// The window stays where it is when the model changes for other reasons (the window disabled
// for a run's first batch, enabled again after it), and the place the model keeps is the one it
// puts the window back to: that of its inside, which does not depend on when the window manager
// frames the window.
TEST_F(KestSyncViewTest, TheWindowKeepsItsPlaceThroughARun) {
  FillAsAfterStartUp(p);
  const Control::Rect g = w.Geometry();
  w.SetGeometry(3000, 2400, g.width, g.height);
  Show();
  const QRect placed = view->geometry();
  const QRect framed = view->frameGeometry();
  EXPECT_EQ(placed.topLeft(), QPoint(200, 160));
  for (const bool enabled : {false, true, false, true}) {
    w.SetEnabled(enabled);
    w.LabelStatus.SetCaption(enabled ? "Finished processing" : "Looking for rows");
    QApplication::processEvents();
    EXPECT_EQ(view->geometry(), placed) << enabled;
    EXPECT_EQ(view->frameGeometry(), framed) << enabled;
  }
  // The operator moves the window: the model takes its place, which is where it stays.
  view->move(framed.topLeft() + QPoint(40, 30));
  QApplication::processEvents();
  const QRect moved = view->geometry();
  EXPECT_EQ(moved.topLeft(), placed.topLeft() + QPoint(40, 30));
  EXPECT_EQ(QPoint(qt::TwipsToPixels(w.Geometry().left), qt::TwipsToPixels(w.Geometry().top)),
            moved.topLeft());
  w.SetEnabled(false);
  QApplication::processEvents();
  EXPECT_EQ(view->geometry(), moved);
}

// Placed by its inside at the screen's corner, the window still shows its title bar.
TEST_F(KestSyncViewTest, AWindowPlacedAtTheCornerKeepsItsTitleBarOnTheScreen) {
  FillAsAfterStartUp(p);
  w.SetVisible(false);
  const Control::Rect g = w.Geometry();
  w.SetGeometry(0, 0, g.width, g.height);
  Show();
  const QRect screen = view->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(view->frameGeometry().topLeft()))
      << view->frameGeometry().x() << "," << view->frameGeometry().y();
  EXPECT_GT(view->geometry().top(), screen.top());
  EXPECT_EQ(QPoint(qt::TwipsToPixels(w.Geometry().left), qt::TwipsToPixels(w.Geometry().top)),
            view->geometry().topLeft());
}

TEST_F(KestSyncViewTest, ClosingTheWindowFollowsTheModel) {
  Show();
  p.run.TaskRunning = true;
  EXPECT_FALSE(view->close());
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_FALSE(rig.ui.ended_with.has_value());

  // A second close while the run unwinds waits for it...
  EXPECT_FALSE(view->close());
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(w.ClosePending());
  EXPECT_TRUE(view->findChild<QTimer*>()->isActive());
  // ...and the window closes by itself once the run has reset its flags.
  p.run.CancelRequested = false;
  EXPECT_TRUE(kest::testing::SpinUntil([&] { return rig.ui.ended_with.has_value(); }));
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(p.core.Ended);
}

TEST_F(KestSyncViewTest, ExitButtonAndFileExitCancelARunThenEndTheProgram) {
  Show();
  p.run.TaskRunning = true;
  Find<QPushButton>("Button_Exit")->click();
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_FALSE(p.run.TaskRunning);
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Task Canceled");
  EXPECT_TRUE(view->isVisible());

  p.run.TaskRunning = true;
  p.run.CancelRequested = false;
  Find<QAction>("MNFileExit")->trigger();
  EXPECT_EQ(rig.ui.boxes.size(), 2u);

  p.run.CancelRequested = false;  // the run has stopped
  Find<QPushButton>("Button_Exit")->click();
  EXPECT_EQ(rig.ui.ended_with, 0);
  EXPECT_FALSE(view->isVisible());
}

TEST_F(KestSyncViewTest, GoAndTheMenuCommandsReachTheirHandlers) {
  FillAsAfterStartUp(p);
  Show();
  p.core.LogFileName = "/nonexistent/kestsync.log";
  Find<QAction>("MNFileViewLog")->trigger();
  Find<QAction>("MNFilePurgeLog")->trigger();
  ASSERT_EQ(rig.ui.boxes.size(), 2u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Log file /nonexistent/kestsync.log not found");
  EXPECT_EQ(rig.ui.boxes[1].prompt, "/nonexistent/kestsync.log not found");
  // Go takes the computer's name as the lock owner before it looks at the source library.
  Find<QPushButton>("Button_Go")->click();
  EXPECT_EQ(p.run.LockOwner, "WORKSTATION1");
  // A control's request for the focus reaches its widget.
  w.SourceLibraryCombo.SetFocus();
  EXPECT_EQ(QApplication::focusWidget(), Find("SourceLibraryCombo"));
  w.ButtonLock.SetFocus();
  EXPECT_EQ(QApplication::focusWidget(), Find("ButtonLock"));
  // Help > About fills the splash window as the About box (without its view it returns at once).
  Find<QAction>("MNHelp")->trigger();
  EXPECT_TRUE(p.KestSplash.Visible());
  EXPECT_EQ(p.KestSplash.LabelStatus.Caption(), "Press any key to continue");
}

TEST_F(KestSyncViewTest, ARightClickOnTheLibraryNamePopsUpTheLibrariesMenu) {
  FillAsAfterStartUp(p);
  w.MNLibList.Item(0).SetCaption("LONDON");
  Show();
  QString popped;
  QTimer::singleShot(0, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popped = popup->objectName();
      popup->close();
    }
  });
  auto* label = Find<QLabel>("LabelLibraryName");
  const QPointF at(3, 3);
  QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(label, &release);
  EXPECT_EQ(popped, QStringLiteral("MNLibMain"));
}

TEST_F(KestSyncViewTest, MenusAndPopUpMenusAreBuiltFromTheModel) {
  QStringList bar;
  for (QAction* a : view->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Setup", "&Help"}));
  auto* file = Find<QMenu>("MNMenuMain");
  QStringList items;
  for (QAction* a : file->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items, (QStringList{"&View Log", "&Purge Log", "-", "Save Configuration",
                                "Restore Configuration", "-", "Timestamp Logfile", "-", "E&xit"}));
  EXPECT_EQ(Find<QAction>("MNFileExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
  EXPECT_EQ(Find<QAction>("MNFilePurgeLog")->shortcut(), QKeySequence(QStringLiteral("Shift+Del")));
  EXPECT_EQ(Find<QAction>("MNDisplayPendingRows")->shortcut(), QKeySequence(QStringLiteral("F7")));

  // The check mark of Timestamp Logfile is the model's.
  Find<QAction>("MNTimeStampLogFile")->trigger();
  EXPECT_TRUE(w.MNTimeStampLogFile.Checked());
  EXPECT_TRUE(Find<QAction>("MNTimeStampLogFile")->isChecked());

  // The Libraries menu follows its menu array, check marks included.
  w.MNLibList.Item(0).SetCaption("LONDON");
  w.MNLibList.Add("NEWYORK").SetChecked(true);
  QMenu* libraries = view->MenuOf(w.MNLibMain);
  ASSERT_NE(libraries, nullptr);
  ASSERT_EQ(libraries->actions().size(), 2);
  EXPECT_EQ(libraries->actions()[1]->text(), QStringLiteral("NEWYORK"));
  EXPECT_TRUE(libraries->actions()[1]->isChecked());
  EXPECT_FALSE(libraries->actions()[0]->isChecked());

  // A pop-up asked for by the model appears at the pointer.
  Show();
  QString popped;
  QTimer::singleShot(0, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popped = popup->objectName();
      popup->close();
    }
  });
  w.PopupMenu(w.MNTableList);
  EXPECT_EQ(popped, QStringLiteral("MNTableList"));
}

// A menu the model disables stays disabled when Qt enables the window again (after a modal
// window or a run): a submenu, and a menu of the menu bar.
TEST_F(KestSyncViewTest, DisabledMenusStayDisabledWhenTheWindowIsEnabledAgain) {
  Show();
  struct Case {
    MenuItem& model;
    const char* name;
  } cases[] = {{w.MNExclusionTablesMain, "MNExclusionTablesMain"}, {w.MNSetupMain, "MNSetupMain"}};
  for (const auto& c : cases) {
    c.model.SetEnabled(false);
    QAction* action = Find<QMenu>(c.name)->menuAction();
    ASSERT_FALSE(action->isEnabled()) << c.name;
    w.SetEnabled(false);
    w.SetEnabled(true);
    QApplication::processEvents();
    EXPECT_FALSE(action->isEnabled()) << c.name;
    c.model.SetEnabled(true);
    EXPECT_TRUE(action->isEnabled()) << c.name;
    w.SetEnabled(false);
    w.SetEnabled(true);
    EXPECT_TRUE(action->isEnabled()) << c.name;
  }
}

TEST_F(KestSyncViewTest, EachTabIsDrawnAtTheWindowsDesignedWidth) {
  FillAsAfterStartUp(p);
  Show();
  const struct {
    int tab;
    const char* file;
  } shots[] = {{KestSync::kTabGeneral, "main-window.png"},
               {KestSync::kTabOptions, "main-window-options.png"},
               {KestSync::kTabTargets, "main-window-targets.png"},
               {KestSync::kTabTables, "main-window-tables.png"},
               {KestSync::kTabPause, "main-window-pause.png"},
               {KestSync::kTabExclusions, "main-window-exclusions.png"}};
  for (const auto& shot : shots) {
    ClickTab(shot.tab);
    QApplication::processEvents();
    const QPixmap picture = view->grab();
    EXPECT_EQ(picture.width(), 324 - KestSyncView::kFrameWidthPixels);
    EXPECT_TRUE(picture.save(kest::testing::ScreenshotPath(QString::fromLatin1(shot.file))));
  }
}

}  // namespace
}  // namespace kest::ui
