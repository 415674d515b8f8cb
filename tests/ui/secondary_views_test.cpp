// The secondary windows' Qt views and the main window's list and menu wiring under the offscreen
// platform: the widgets mirror the form models, the operator's clicks and keys reach the
// handlers, the windows are modal while open, and the screenshots for the documentation.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "embedded_windows.h"
#include "qt_test_app.h"
#include "ui/dialogs/kest_exclude_view.h"
#include "ui/dialogs/kest_options_view.h"
#include "ui/dialogs/kest_rightfax_view.h"
#include "ui/dialogs/kest_sync_summary_view.h"
#include "ui/main/kest_sync_view.h"
#include "ui/qt/view_support.h"

namespace kest::ui {
namespace {

using testing::SpinUntil;
using testing::TestApp;
using testing::WhenModal;

// Drives the real widgets over the form models in p and checks both sides. The fixture builds the
// main view and the secondary views on the same p, and shows the main window. For a modal window,
// a test prepares rows, settings and scripted answers, registers its reaction with WhenModal, and
// then opens the window, which blocks until the reaction closes it. Inside, the reaction plays the
// operator with clicks, keys and signals. A flag such as `checked` proves afterwards that it ran,
// and what was saved is read back through e.inst and e.Setting.
class SecondaryViews : public testing::EmbeddedWindows {
 protected:
  // The application comes first because no widget can be built without it. The main view precedes
  // the others, which take a pointer to it, and the window is made visible only when all the views
  // exist.
  SecondaryViews() {
    TestApp();
    main_view = std::make_unique<KestSyncView>(p);
    summary = std::make_unique<KestSync_SummaryView>(p, main_view.get());
    exclude = std::make_unique<KestExcludeView>(p, main_view.get());
    options = std::make_unique<KestOptionsView>(p, main_view.get());
    rightfax = std::make_unique<KestRightFaxView>(p, main_view.get());
    p.KestSync.SetVisible(true);
    QApplication::processEvents();
  }
  // The views go in the reverse order of their construction, so none outlives the main view it was
  // given. Doing it here, and not leaving it to the members' own destruction, lets the remaining
  // events run while the base class's e and p still exist.
  ~SecondaryViews() override {
    rightfax.reset();
    options.reset();
    exclude.reset();
    summary.reset();
    main_view.reset();
    QApplication::processEvents();
  }

  template <typename T = QWidget>
  static T* Find(QWidget* view, const char* name) {
    // Searches the whole widget tree below the view by object name. A miss is reported with the
    // name and null is returned, but callers use the result unchecked, so the name and the type
    // must both match a control of that view.
    T* widget = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // `at` is in viewport coordinates, because a tree receives its mouse events on its viewport.
  // Only the release is sent, with no button still held, so the pop-up must open on the release.
  static void RightClick(QTreeWidget* tree, QPoint at) {
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
  }
  // The object name of the pop-up menu that the next call opens (closed again at once).
  static void CatchPopup(QString& popped) {
    // An open pop-up blocks its caller in a loop of its own, so this has to be called before the
    // click: the zero timer then fires inside that loop. If no pop-up is open by then, `popped`
    // keeps its old value, which is why it is cleared between uses.
    QTimer::singleShot(0, [&popped] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        popped = popup->objectName();
        popup->close();
      }
    });
  }
  // Adds an unlocked row with status 0 and no retries to LONDON's queue, whatever the target. The
  // values are pasted into the statement, so they must not contain quotes.
  void Queue(const std::string& table, int sid, const std::string& target) {
    e.inst.Exec("LONDON",
                "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
                "RETRY_COUNT) VALUES ('" +
                    table + "', " + std::to_string(sid) + ", '" + target + "', 0, 0)");
  }
  static void Shoot(QWidget* window, const char* file) {
    // Runs the pending layout and paint work first, so the picture shows the window's current
    // state. A picture that cannot be written fails the test.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(testing::ScreenshotPath(QString::fromLatin1(file))));
  }

  std::unique_ptr<KestSyncView> main_view;
  std::unique_ptr<KestSync_SummaryView> summary;
  std::unique_ptr<KestExcludeView> exclude;
  std::unique_ptr<KestOptionsView> options;
  std::unique_ptr<KestRightFaxView> rightfax;
};

TEST_F(SecondaryViews, TheMainWindowsListButtonsHeadersAndPopUpsReachTheModel) {
  KestSync& w = p.KestSync;
  w.LibBox.AddColumnHeader("Target libraries", 4185);
  for (const char* lib : {"NEWYORK", "LONDON", "SYDNEY"}) w.LibBox.Add({lib, {}, false, false});
  w.TableBox.AddColumnHeader("Tables", 4185);
  for (const char* t : {"PEOPLE", "GROUPS"}) w.TableBox.Add({t, {}, false, false});
  // The selected index is set in the model and the click handler is then called by hand. The
  // events that follow let the widgets settle before the test uses them.
  w.TabStrip.SetSelectedIndex(KestSync::kTabTargets);
  w.TabStrip_Click();
  QApplication::processEvents();

  Find<QPushButton>(main_view.get(), "ButtonLibSelect")->click();
  // The model's rows count from 1 and the widget's from 0, so At(1) and topLevelItem(0) are the
  // same row.
  EXPECT_TRUE(w.LibBox.At(1).checked && w.LibBox.At(2).checked && w.LibBox.At(3).checked);
  Find<QPushButton>(main_view.get(), "ButtonLibToggle")->click();
  // Select has just checked every row, so Toggle must uncheck them, and the widget has to follow
  // the model.
  EXPECT_FALSE(w.LibBox.At(1).checked);
  auto* libs = Find<QTreeWidget>(main_view.get(), "LibBox");
  EXPECT_EQ(libs->topLevelItem(0)->checkState(0), Qt::Unchecked);

  // The header sorts descending first, and the widget shows the model's order.
  emit libs->header()->sectionClicked(0);
  // The rows were added as NEWYORK, LONDON, SYDNEY. Descending order makes them SYDNEY, NEWYORK,
  // LONDON, which differs from both the order of adding and the ascending one.
  EXPECT_EQ(libs->topLevelItem(0)->text(0), QStringLiteral("SYDNEY"));
  EXPECT_EQ(libs->topLevelItem(2)->text(0), QStringLiteral("LONDON"));
  EXPECT_EQ(libs->header()->sortIndicatorOrder(), Qt::DescendingOrder);

  QString popped;
  CatchPopup(popped);
  RightClick(libs, QPoint(5, 5));
  EXPECT_EQ(popped, QStringLiteral("MNLibraryList"));

  w.TabStrip.SetSelectedIndex(KestSync::kTabTables);
  w.TabStrip_Click();
  QApplication::processEvents();
  auto* tables = Find<QTreeWidget>(main_view.get(), "TableBox");
  // The row's place is read from the widget, so it holds for any font or row height. It needs the
  // tab to be shown and laid out, hence the event run above.
  const QRect second = tables->visualItemRect(tables->topLevelItem(1));
  popped.clear();
  CatchPopup(popped);
  RightClick(tables, second.center());
  EXPECT_EQ(popped, QStringLiteral("MNTableList"));
  EXPECT_EQ(w.PopupTableName, "GROUPS");
  EXPECT_TRUE(w.MNTableInitialize.Enabled());
  CatchPopup(popped);
  // Three pixels above the lower edge lies below the two rows, so the click hits no table. The
  // name left by the click on GROUPS must be cleared and the command for a single table disabled.
  RightClick(tables, QPoint(5, tables->viewport()->height() - 3));
  EXPECT_EQ(w.PopupTableName, "");
  EXPECT_FALSE(w.MNTableInitialize.Enabled());

  // Triggers the menu's action without opening the menu, which tests the wiring from action to
  // model alone.
  Find<QAction>(main_view.get(), "MNTableSelectAll")->trigger();
  EXPECT_TRUE(w.TableBox.At(1).checked && w.TableBox.At(2).checked);
}

TEST_F(SecondaryViews, PendingRowsOpenModallyFromTheMenuAndFollowTheirModel) {
  Queue("DOCSADM.PEOPLE", 1, "NEWYORK");
  Queue("DOCSADM.GROUPS", 2, "NEWYORK");
  Queue("DOCSADM.GROUPS", 3, "SYDNEY");
  e.inst.chooser.answer = "LONDON";
  // The answer is queued before the menu action because the question comes while the window is
  // opening. Yes lists each row, so the three queued rows give three items; No would give the
  // grouped summary.
  e.ui.answers.push_back(mb::kAnswerYes);  // the detail list
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    checked = true;
    EXPECT_EQ(modal, summary.get());
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Pending rows (total: 3)"));
    auto* list = Find<QTreeWidget>(modal, "ListResults");
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("SID"));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // No check state at all, as opposed to an unchecked one, means that the rows carry no check
    // boxes: this list works by selection.
    EXPECT_TRUE(list->topLevelItem(0)->data(0, Qt::CheckStateRole).isNull());

    // Selecting in the widget selects in the model; Delete there asks to remove.
    list->topLevelItem(0)->setSelected(true);
    EXPECT_EQ(p.KestSync_Summary.ListResults.SelectedCount(), 1);
    // No keeps the row, so the three rows are still there when F5 reads the queue again further
    // down.
    e.ui.answers.push_back(mb::kAnswerNo);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    // Stops the reaction if no question was asked, since back() on an empty list is undefined.
    ASSERT_FALSE(e.ui.boxes.empty());
    EXPECT_EQ(e.ui.boxes.back().prompt,
              "Are you sure you want to remove 1 selected item(s) from NEEDS_UPDATING?");

    QString popped;
    CatchPopup(popped);
    RightClick(list, QPoint(5, 5));
    EXPECT_EQ(popped, QStringLiteral("MNMain"));

    // F5 reaches the window before its controls: a new row shows.
    Queue("DOCSADM.CLIENT", 4, "SYDNEY");
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // Sent to the native window and not to the list, so the key takes the window's own route. The
    // Delete above went straight to the list, which handles it itself.
    QApplication::sendEvent(modal->windowHandle(), &f5);
    // The three rows from before, none of them removed, and the one just queued.
    EXPECT_EQ(list->topLevelItemCount(), 4);

    // A header click sorts the rows by that column.
    emit list->header()->sectionClicked(1);
    // The targets are NEWYORK twice and SYDNEY twice. SYDNEY in the last row shows an ascending
    // sort; a descending one would end in NEWYORK.
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("SYDNEY"));

    // Closing the window lets the menu action below return.
    modal->close();
  });
  Find<QAction>(main_view.get(), "MNDisplayPendingRows")->trigger();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(summary->isVisible());
  // Closing must unload the form as well as hide its window.
  EXPECT_FALSE(p.KestSync_Summary.Loaded());
}

TEST_F(SecondaryViews, TheExclusionDialogShowsTheLaidOutBoxesAndSavesOnOk) {
  // Starts without exclusions for this table, so the row read at the end can only come from this
  // dialog.
  e.inst.Exec("LONDON", "DELETE FROM DOCSADM.KESTSYNC_EXCLUSION WHERE TBNAME = 'DOCUMENTTYPES'");
  KestSync& w = p.KestSync;
  w.SourceLibraryCombo.AddItem("LONDON");
  w.SourceLibraryCombo.SetText("LONDON");
  // The menu entry's caption names the table that the dialog opens for, as the window title below
  // shows.
  w.MNExclusionTables.Item(0).SetCaption("DOCUMENTTYPES");
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    checked = true;
    EXPECT_EQ(modal, exclude.get());
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("DOCUMENTTYPES Column Exclusion Setup"));
    EXPECT_EQ(modal->height(), qt::TwipsToPixels(KestExclude::kDesignHeight + 250));
    auto* box = Find<QCheckBox>(modal, "ColCheck3");
    EXPECT_EQ(box->text(), QStringLiteral("RETENTION_DAYS"));
    // With 15 twips to a pixel and whole-number division, 120 and 500 twips give the point (8,
    // 33).
    EXPECT_EQ(box->geometry().topLeft(), QPoint(120 / 15, 500 / 15));
    Shoot(modal, "exclusions-dialog.png");
    // The picture is taken before this click, so it shows the box as the dialog loaded it.
    box->click();
    Find<QPushButton>(modal, "ButtonOK")->click();
  });
  // The submenu is looked up through its model item. Its single entry is the table captioned
  // above.
  QMenu* submenu = main_view->MenuOf(w.MNExclusionTablesMain);
  ASSERT_NE(submenu, nullptr);
  ASSERT_EQ(submenu->actions().size(), 1);
  submenu->actions()[0]->trigger();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(exclude->isVisible());
  EXPECT_EQ(e.inst.Value("LONDON",
                         "SELECT COLNAME FROM DOCSADM.KESTSYNC_EXCLUSION WHERE TBNAME = "
                         "'DOCUMENTTYPES'"),
            "RETENTION_DAYS");
}

TEST_F(SecondaryViews, TheDmSettingsViewerFollowsTheChosenLibrary) {
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    checked = true;
    EXPECT_EQ(modal, options.get());
    auto* libraries = Find<QComboBox>(modal, "ComboLibList");
    EXPECT_EQ(libraries->count(), 3);
    EXPECT_EQ(libraries->currentText(), QStringLiteral("LONDON"));
    EXPECT_EQ(Find<QLabel>(modal, "Panel1")->text(), QStringLiteral("LONDON"));
    EXPECT_EQ(Find<QLabel>(modal, "Panel3")->toolTip(), QStringLiteral("Your primary group"));
    auto* property = Find<QComboBox>(modal, "ComboPropertyItem");
    // `activated` is the signal of a choice made by the operator; Qt does not emit it when code
    // changes the index, so the test emits it itself.
    emit property->activated(4);  // SERVER
    EXPECT_EQ(Find<QLabel>(modal, "LabelPropertyResult")->text(), QStringLiteral("sql-london-01"));
    // The property is not chosen again: changing the library alone must refresh the value shown,
    // from London's server to Sydney's.
    emit libraries->activated(2);
    EXPECT_EQ(Find<QLabel>(modal, "LabelPropertyResult")->text(), QStringLiteral("sql-sydney-01"));
    // Browsing really switches the current library while the window is open, which is why LONDON
    // has to be back after it closes.
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
    Shoot(modal, "dm-settings.png");
    modal->close();  // the close box puts the library back, like Close
  });
  Find<QAction>(main_view.get(), "MNKestOptions")->trigger();
  EXPECT_TRUE(checked);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_FALSE(options->isVisible());
}

// The DM settings window cannot be resized: a long user or group name, or a long value, ends
// in an ellipsis where it is cut and shows whole in the tooltip, after what the field holds.
TEST_F(SecondaryViews, LongNamesInTheDmSettingsEndInAnEllipsisAndShowWholeInTheTooltip) {
  const QString user = QStringLiteral("ADMINISTRATOR_OF_THE_REGISTRY_OF_DEEDS_AND_TITLES");
  const QString value = QStringLiteral("//records-server-with-a-long-name.example.com/share/dm");
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    checked = true;
    KestOptions& m = p.KestOptions;
    // Panel 2 of the model's status bar is the label named Panel2 in the view.
    m.StatusBarInfo.SetText(2, qt::ToStdString(user));
    m.LabelPropertyResult.SetCaption(qt::ToStdString(value));
    QApplication::processEvents();
    // `whole` is the full text and `tip` the expected tooltip. They differ for the panel, whose
    // tooltip puts its own description before the name, and are equal for the property value,
    // which has none.
    struct Shown {
      QLabel* label;
      QString whole;
      QString tip;
    } shown[] = {
        {Find<QLabel>(modal, "Panel2"), user, QStringLiteral("Your User ID: ") + user},
        {Find<QLabel>(modal, "LabelPropertyResult"), value, value},
    };
    for (const auto& s : shown) {
      EXPECT_TRUE(s.label->text().endsWith(QChar(0x2026))) << s.label->text().toStdString();
      // Without its last character, the ellipsis, the shown text must be a beginning of the full
      // one: the cut is at the end, and nothing is left out in the middle.
      EXPECT_TRUE(s.whole.startsWith(s.label->text().chopped(1))) << s.label->text().toStdString();
      // The shortened text, ellipsis included, must fit inside the label's contents, or the label
      // would cut it a second time.
      EXPECT_LE(s.label->fontMetrics().horizontalAdvance(s.label->text()),
                s.label->contentsRect().width());
      EXPECT_EQ(s.label->toolTip(), s.tip);
    }
    // A short name again is shown as it is, under the panel's own tooltip.
    m.StatusBarInfo.SetText(2, "JSMITH");
    EXPECT_EQ(Find<QLabel>(modal, "Panel2")->text(), QStringLiteral("JSMITH"));
    EXPECT_EQ(Find<QLabel>(modal, "Panel2")->toolTip(), QStringLiteral("Your User ID"));
    modal->close();
  });
  Find<QAction>(main_view.get(), "MNKestOptions")->trigger();
  EXPECT_TRUE(checked);
}

TEST_F(SecondaryViews, TheRightFaxDialogMirrorsItsModelAndSavesOnOk) {
  // Stored before the menu action, because the dialog fills its controls from the settings as it
  // opens.
  e.settings.SaveSetting(kProductName, "Rightfax", "ExportDirectory", "/exports/codechg.csv");
  bool checked = false;
  WhenModal([&](QWidget* modal) {
    checked = true;
    EXPECT_EQ(modal, rightfax.get());
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Configure RightFax Export"));
    EXPECT_EQ(Find<QLabel>(modal, "LabelExportDirectory")->text(),
              QStringLiteral("/exports/codechg.csv"));
    EXPECT_EQ(Find<QComboBox>(modal, "ComboExportTable")->currentText(), QStringLiteral("MATTER"));
    Find<QCheckBox>(modal, "CheckEnableRightFax")->click();
    // Here the picture comes after the click, so it shows the export switched.
    Shoot(modal, "rightfax.png");
    Find<QPushButton>(modal, "ButtonOK")->click();
  });
  Find<QAction>(main_view.get(), "MNSetupRightFax")->trigger();
  EXPECT_TRUE(checked);
  // Both settings are read from the store and not from the dialog's model, so they prove that OK
  // saved them.
  EXPECT_EQ(e.Setting("Rightfax", "EnableRightFax"), "1");
  EXPECT_EQ(e.Setting("Rightfax", "ExportTable"), "MATTER");
  EXPECT_FALSE(rightfax->isVisible());
}

// A modal window is made modal before it is first shown and is shown once: hidden and shown
// again at once, it raced the window manager and could stay unmapped, with the main window
// blocked behind nothing. It opens over the main window, wholly on the screen.
TEST_F(SecondaryViews, ModalWindowsAreShownOnceOverTheMainWindow) {
  Queue("DOCSADM.GROUPS", 5, "NEWYORK");
  e.inst.chooser.answer = "LONDON";  // the pending rows' library
  // Puts the main window far to the right, where a window merely centred over it could reach past
  // the edge of the screen.
  p.KestSync.SetGeometry(1500, 300, p.KestSync.Geometry().width, p.KestSync.Geometry().height);
  QApplication::processEvents();
  struct Case {
    const char* name;
    QWidget* window;
    const char* menu_item;
  } cases[] = {
      {"RightFax", rightfax.get(), "MNSetupRightFax"},
      {"DM settings", options.get(), "MNKestOptions"},
      {"pending rows", summary.get(), "MNDisplayPendingRows"},
  };
  for (const auto& c : cases) {
    // The second opening shows that closing left nothing behind that makes the window show twice
    // or lose its modality.
    for (int opening = 1; opening <= 2; ++opening) {
      // A new counter for each opening starts from zero, so the one show expected below belongs to
      // this opening alone.
      testing::ShowHideCounter counter(c.window);
      // Replaces the whole list: the RightFax and DM settings passes may leave the answer unused,
      // and it must not add up for the pending rows.
      e.ui.answers = {mb::kAnswerNo};  // the pending rows: grouped
      bool checked = false;
      WhenModal([&](QWidget* modal) {
        checked = true;
        EXPECT_EQ(modal, c.window) << c.name;
        EXPECT_TRUE(modal->isVisible()) << c.name;
        EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal) << c.name;
        EXPECT_EQ(counter.shows, 1) << c.name << " opening " << opening;
        EXPECT_EQ(counter.hides, 0) << c.name << " opening " << opening;
        const QRect main = main_view->frameGeometry();
        // Only the centre has to lie over the main window, since the window may have been shifted
        // to stay on the screen.
        EXPECT_TRUE(main.contains(modal->frameGeometry().center())) << c.name;
        const QRect screen = modal->screen()->availableGeometry();
        const QRect frame = modal->frameGeometry();
        EXPECT_TRUE(screen.contains(frame))
            << c.name << " " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " on " << screen.width() << "x" << screen.height();
        modal->close();
      });
      Find<QAction>(main_view.get(), c.menu_item)->trigger();
      EXPECT_TRUE(checked) << c.name;
      EXPECT_FALSE(c.window->isVisible()) << c.name;
      c.window->removeEventFilter(&counter);
    }
  }
}

// Enter confirms and Esc cancels in the dialogs, as the operator expects of any dialog; a key
// reaches the dialog when the control that has the focus leaves it alone.
TEST_F(SecondaryViews, EnterConfirmsAndEscClosesTheDialogs) {
  Queue("DOCSADM.GROUPS", 5, "NEWYORK");
  e.inst.chooser.answer = "LONDON";
  e.inst.Exec("LONDON", "DELETE FROM DOCSADM.KESTSYNC_EXCLUSION WHERE TBNAME = 'DOCUMENTTYPES'");
  KestSync& w = p.KestSync;
  w.SourceLibraryCombo.AddItem("LONDON");
  w.SourceLibraryCombo.SetText("LONDON");
  w.MNExclusionTables.Item(0).SetCaption("DOCUMENTTYPES");
  QMenu* exclusion_tables = main_view->MenuOf(w.MNExclusionTablesMain);
  ASSERT_NE(exclusion_tables, nullptr);
  // Counts the saved exclusions of the table afresh on each call; the count comes back as text.
  const auto excluded = [&] {
    return e.inst.Value("LONDON",
                        "SELECT COUNT(*) FROM DOCSADM.KESTSYNC_EXCLUSION WHERE TBNAME = "
                        "'DOCUMENTTYPES'");
  };
  // One dialog, the way to open it and the key to try. The cases run in order on the same data:
  // Enter saves one exclusion, and Esc after ticking a second box must leave the count at 1, where
  // a save would make it 2. A null `before` or `check` is skipped.
  struct Case {
    const char* name;
    QWidget* window;
    std::function<void()> open;
    std::function<void(QWidget*)> before;  // what the operator does first
    int key;
    std::vector<std::int32_t> answers;
    std::function<void()> check;
  } cases[] = {
      {"exclusions, Enter",
       exclude.get(),
       [&] { exclusion_tables->actions()[0]->trigger(); },
       [](QWidget* d) { Find<QCheckBox>(d, "ColCheck0")->click(); },
       Qt::Key_Return,
       {},
       [&] { EXPECT_EQ(excluded(), "1"); }},
      {"exclusions, Esc",
       exclude.get(),
       [&] { exclusion_tables->actions()[0]->trigger(); },
       [](QWidget* d) { Find<QCheckBox>(d, "ColCheck1")->click(); },
       Qt::Key_Escape,
       {},
       [&] { EXPECT_EQ(excluded(), "1"); }},
      {"DM settings, Esc",
       options.get(),
       [&] { Find<QAction>(main_view.get(), "MNKestOptions")->trigger(); },
       nullptr,
       Qt::Key_Escape,
       {},
       nullptr},
      {"DM settings, Enter",
       options.get(),
       [&] { Find<QAction>(main_view.get(), "MNKestOptions")->trigger(); },
       nullptr,
       Qt::Key_Enter,
       {},
       nullptr},
      {"RightFax, Enter",
       rightfax.get(),
       [&] { Find<QAction>(main_view.get(), "MNSetupRightFax")->trigger(); },
       nullptr,
       Qt::Key_Return,
       {},
       [&] { EXPECT_EQ(e.Setting("Rightfax", "ExportTable"), "MATTER"); }},
      // ".." keeps the focus its click gave it only until a file is chosen: Enter then saves.
      {"RightFax, Enter after ..",
       rightfax.get(),
       [&] { Find<QAction>(main_view.get(), "MNSetupRightFax")->trigger(); },
       [&](QWidget* d) {
         // The path is queued before the click, because the click asks for the file at once.
         e.ui.save_paths.push_back("/exports/chosen.csv");
         auto* pick = Find<QPushButton>(d, "ButtonExportDirectory");
         pick->setFocus();  // as the mouse's press gives it
         pick->click();
         // Lets a pending change of focus take place before the key is sent, since the key goes to
         // whichever control has the focus then.
         QApplication::processEvents();
       },
       Qt::Key_Return,
       {},
       [&] { EXPECT_EQ(e.Setting("Rightfax", "ExportDirectory"), "/exports/chosen.csv"); }},
      {"RightFax, Esc",
       rightfax.get(),
       [&] { Find<QAction>(main_view.get(), "MNSetupRightFax")->trigger(); },
       nullptr,
       Qt::Key_Escape,
       {mb::kAnswerYes},
       [&] {
         // Esc does not close this dialog outright: it asks first, and the scripted Yes lets it
         // close.
         EXPECT_EQ(e.ui.boxes.back().prompt, "Are you sure you want to exit without saving?");
       }},
      {"pending rows, Esc",
       summary.get(),
       [&] { Find<QAction>(main_view.get(), "MNDisplayPendingRows")->trigger(); },
       nullptr,
       Qt::Key_Escape,
       {mb::kAnswerNo},
       nullptr},
  };
  for (const auto& c : cases) {
    // Drops any answer the previous case left over, so each case starts with exactly its own.
    e.ui.answers.assign(c.answers.begin(), c.answers.end());
    bool shown = false;
    bool closed_by_the_key = false;
    WhenModal([&](QWidget* modal) {
      shown = true;
      EXPECT_EQ(modal, c.window) << c.name;
      if (c.before) c.before(modal);
      // As the window system delivers a key: to the window, which hands it to its focus.
      QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(modal->windowHandle(), &key);
      QApplication::processEvents();
      // Recorded before the fallback close below, which would otherwise hide a key that did
      // nothing. This flag, and not the window's final state, decides the case.
      closed_by_the_key = !modal->isVisible();
      if (modal->isVisible()) modal->close();  // not to leave the test hanging
    });
    c.open();
    EXPECT_TRUE(shown) << c.name;
    EXPECT_TRUE(closed_by_the_key) << c.name;
    EXPECT_FALSE(c.window->isVisible()) << c.name;
    // Runs after the opening action has returned, when whatever the dialog saves has been stored.
    if (c.check) c.check();
  }
}

// Locked, the main window shows it: the lock restored by File > Restore Configuration is the one on
// screen, and locked controls look disabled, their texts greyed as the style greys them.
TEST_F(SecondaryViews, TheMainWindowShowsTheLockAsItIs) {
  KestSync& w = p.KestSync;
  // The lock is written to the store behind the window's back, so only the restore can bring it to
  // the screen. A stored "-1" reads as locked.
  e.settings.SaveSetting(kProductName, "General", "Locked", "-1");
  Find<QAction>(main_view.get(), "MNFileRestoreConfig")->trigger();
  EXPECT_TRUE(p.run.SettingsLocked);
  // Restoring a locked configuration must not end the program.
  EXPECT_FALSE(p.core.Ended);
  EXPECT_EQ(Find<QPushButton>(main_view.get(), "ButtonLock")->text(), QStringLiteral("Unlock"));
  EXPECT_TRUE(Find(main_view.get(), "LabelLocked")->isVisible());

  const QColor greyed = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
  // If the style drew enabled and disabled text in the same colour, the comparisons below would
  // prove nothing, so the test stops here.
  ASSERT_NE(greyed, QApplication::palette().color(QPalette::Active, QPalette::WindowText));
  // A mix of labels and check boxes. Both text roles are compared for each, because which of them
  // a widget draws with depends on its kind.
  for (const char* name : {"SourceLibraryLabel", "LabelLoopDelay", "CheckLoop", "CheckLogMethod",
                           "CheckPauseTime", "CheckIncludePGs", "LabelExcTable"}) {
    QWidget* widget = Find(main_view.get(), name);
    EXPECT_FALSE(widget->isEnabled()) << name;
    EXPECT_EQ(widget->palette().color(QPalette::Disabled, QPalette::WindowText), greyed) << name;
    EXPECT_EQ(widget->palette().color(QPalette::Disabled, QPalette::ButtonText),
              QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText))
        << name;
  }
  // The status line keeps its run colour while it is enabled.
  w.LabelStatus.SetForeColor(Rgb(192, 0, 0));
  EXPECT_EQ(
      Find(main_view.get(), "LabelStatus")->palette().color(QPalette::Active, QPalette::WindowText),
      QColor(192, 0, 0));

  // The first click unlocks.
  Find<QPushButton>(main_view.get(), "ButtonLock")->click();
  // One click must clear the lock in the run state, turn the button's caption back and enable the
  // controls again.
  EXPECT_FALSE(p.run.SettingsLocked);
  EXPECT_EQ(Find<QPushButton>(main_view.get(), "ButtonLock")->text(), QStringLiteral("Lock"));
  EXPECT_TRUE(Find(main_view.get(), "CheckLoop")->isEnabled());
}

TEST_F(SecondaryViews, ThePendingRowsListShowsEveryCellWhole) {
  // Seven rows in all: four PEOPLE and one GROUPS for NEWYORK, one GROUPS and one DOCUMENTTYPES
  // for SYDNEY. The title counts these rows, not the groups the summary lists.
  for (int sid = 1; sid <= 4; ++sid) Queue("DOCSADM.PEOPLE", sid, "NEWYORK");
  Queue("DOCSADM.GROUPS", 5, "NEWYORK");
  Queue("DOCSADM.GROUPS", 6, "SYDNEY");
  Queue("DOCSADM.DOCUMENTTYPES", 7, "SYDNEY");
  // Gives one row another status and the name of a workstation, so the list also has such a row to
  // show.
  e.inst.Exec("LONDON",
              "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION2' WHERE SID "
              "= 6");
  e.ui.answers.push_back(mb::kAnswerNo);  // the summary
  bool shot = false;
  WhenModal([&](QWidget* modal) {
    shot = true;
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Summary of pending rows (total: 7)"));
    // Every cell's text fits its column: the longest table name is not cut.
    auto* list = Find<QTreeWidget>(modal, "ListResults");
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      for (int column = 0; column < list->columnCount(); ++column) {
        const QString text = list->topLevelItem(row)->text(column);
        // Measured in the list's own font and checked for each cell, so a table name that outgrows
        // its column is reported with its text.
        EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
      }
    }
    EXPECT_EQ(list->columnWidth(1), qt::TwipsToPixels(1900));  // a short column keeps its width
    // The window is as wide as its columns: none hides behind a horizontal scroll bar.
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // Wider than the design width less the window frame, so the window has grown to hold its
    // columns.
    EXPECT_GT(modal->width(),
              qt::TwipsToPixels(KestSync_Summary::kSummaryWidth) - qt::kWindowFrame.width());
    Shoot(modal, "pending-rows.png");
    modal->close();
  });
  // Opened through the model and not through the menu. Show blocks until the reaction closes the
  // window, so `shot` is settled on the next line.
  p.KestSync_Summary.Show();
  EXPECT_TRUE(shot);
}

}  // namespace
}  // namespace kest::ui
