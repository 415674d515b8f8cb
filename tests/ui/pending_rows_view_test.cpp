// The pending-rows window on a long queue under the offscreen platform: the list is filled and
// refreshed in one piece, the operator's clicks select as a list does (a click one row, Ctrl and
// Shift more), every row can be scrolled into sight, and Delete asks about exactly the rows
// shown selected.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "embedded_windows.h"
#include "qt_test_app.h"
#include "ui/dialogs/kest_sync_summary_view.h"
#include "ui/main/kest_sync_view.h"

namespace kest::ui {
namespace {

using testing::WhenModal;

constexpr int kQueued = 10000;

class PendingRowsView : public testing::EmbeddedWindows {
 protected:
  PendingRowsView() {
    testing::TestApp();
    main_view = std::make_unique<KestSyncView>(p);
    summary = std::make_unique<KestSync_SummaryView>(p, main_view.get());
    p.KestSync.SetVisible(true);
    QApplication::processEvents();
  }
  ~PendingRowsView() override {
    summary.reset();
    main_view.reset();
    QApplication::processEvents();
  }

  // `rows` queue rows for NEWYORK, SIDs from 1 on, in one statement.
  void QueueMany(int rows) {
    ASSERT_EQ(e.inst.Exec("LONDON",
                          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                          "STATUS, RETRY_COUNT) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                          "i + 1 FROM n WHERE i < " +
                              std::to_string(rows) +
                              ") SELECT 'DOCSADM.DEPARTMENT', i, 'NEWYORK', 0, 0 FROM n"),
              rows)
        << e.inst.last_error();
  }

  static void Click(QTreeWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    list->scrollToItem(list->topLevelItem(row));
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        modifiers);
      QApplication::sendEvent(list->viewport(), &event);
    }
  }
  static void Key(QObject* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
  }
  // The rows the widget shows selected.
  static int ShownSelected(QTreeWidget* list) {
    return static_cast<int>(list->selectedItems().size());
  }
  // Opens the row-by-row list of `rows` queued rows and runs `check` on the window and its
  // list, then closes the window.
  void WithDetailList(int rows,
                      const std::function<void(QWidget* modal, QTreeWidget* list)>& check) {
    QueueMany(rows);
    e.ui.answers.push_back(mb::kAnswerYes);  // the detail list
    bool checked = false;
    WhenModal([&](QWidget* modal) {
      checked = true;
      auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("ListResults"));
      ASSERT_NE(list, nullptr);
      check(modal, list);
      modal->close();
    });
    p.KestSync_Summary.Show();
    EXPECT_TRUE(checked);
  }

  std::unique_ptr<KestSyncView> main_view;
  std::unique_ptr<KestSync_SummaryView> summary;
};

// The widget gets the rows of a refresh in one insertion, and a refresh (F5, or after Delete) in
// one more, not one layout per row: a queue of thousands of rows once took minutes to show.
TEST_F(PendingRowsView, ALongQueueIsShownAndShownAgainInOnePiece) {
  WithDetailList(kQueued, [&](QWidget* modal, QTreeWidget* list) {
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Pending rows (total: 10000)"));
    EXPECT_EQ(list->topLevelItemCount(), kQueued);
    EXPECT_EQ(list->topLevelItem(kQueued - 1)->text(2), QStringLiteral("10000"));

    int insertions = 0;
    int inserted = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [&](const QModelIndex&, int first, int last) {
                       ++insertions;
                       inserted += last - first + 1;
                     });
    QueueMany(5);  // SIDs 1 to 5 again: 10,005 rows
    Key(modal->windowHandle(), Qt::Key_F5);
    EXPECT_EQ(list->topLevelItemCount(), kQueued + 5);
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(inserted, kQueued + 5);

    // Select All and a removal go the same way.
    p.KestSync_Summary.MNSelectAll_Click();
    EXPECT_EQ(ShownSelected(list), kQueued + 5);
    p.KestSync_Summary.MNDeselectAll_Click();
    Click(list, 0);
    e.ui.answers.push_back(mb::kAnswerYes);
    insertions = inserted = 0;
    Key(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItemCount(), kQueued + 3);  // the two rows of SID 1 went
    EXPECT_EQ(insertions, 1);
  });
}

TEST_F(PendingRowsView, AClickSelectsOneRowCtrlAndShiftAddAndDeleteCountsWhatIsShown) {
  WithDetailList(60, [&](QWidget* modal, QTreeWidget* list) {
    KestSync_Summary& m = p.KestSync_Summary;

    struct Step {
      const char* what;
      int row;
      Qt::KeyboardModifiers modifiers;
      int selected;  // afterwards, in the widget and in the model alike
    } steps[] = {
        {"a click", 10, Qt::NoModifier, 1},
        {"a click above it", 3, Qt::NoModifier, 1},
        {"a click below it", 20, Qt::NoModifier, 1},
        {"Ctrl+click", 25, Qt::ControlModifier, 2},
        {"Ctrl+click on a selected row", 25, Qt::ControlModifier, 1},
        {"Shift+click", 23, Qt::ShiftModifier, 4},  // 20 to 23
        {"a click on a selected row", 21, Qt::NoModifier, 1},
    };
    for (const Step& s : steps) {
      Click(list, s.row, s.modifiers);
      EXPECT_EQ(ShownSelected(list), s.selected) << s.what;
      EXPECT_EQ(m.ListResults.SelectedCount(), s.selected) << s.what;
      EXPECT_TRUE(list->topLevelItem(s.row)->isSelected() || s.modifiers == Qt::ControlModifier)
          << s.what;
    }

    // End goes to the last row and shows it whole, above the scroll bar.
    list->setFocus();
    Key(list, Qt::Key_End);
    EXPECT_EQ(ShownSelected(list), 1);
    EXPECT_TRUE(list->topLevelItem(59)->isSelected());
    const QRect last = list->visualItemRect(list->topLevelItem(59));
    EXPECT_TRUE(last.top() >= 0 && last.bottom() < list->viewport()->height())
        << last.bottom() << " below " << list->viewport()->height();

    // The list, its scroll bar included, lies within the window.
    const QRect in_window(list->mapTo(modal, QPoint(0, 0)), list->size());
    EXPECT_TRUE(modal->rect().contains(in_window))
        << in_window.bottom() << " below " << modal->height();

    Click(list, 57, Qt::ShiftModifier);
    e.ui.answers.push_back(mb::kAnswerNo);
    Key(list, Qt::Key_Delete);
    ASSERT_FALSE(e.ui.boxes.empty());
    EXPECT_EQ(e.ui.boxes.back().prompt,
              "Are you sure you want to remove 3 selected item(s) from NEEDS_UPDATING?");
  });
}

// After a refresh (F5, Remove, Reset Lock) End goes to the last row, as it does before one, and
// Delete asks about that row: the operator removes no row he never chose.
TEST_F(PendingRowsView, EndGoesToTheLastRowAfterEveryRefresh) {
  WithDetailList(30, [&](QWidget* modal, QTreeWidget* list) {
    KestSync_Summary& m = p.KestSync_Summary;
    list->setFocus();
    struct Refresh {
      const char* name;
      std::function<void()> run;
      int rows_after;
    } refreshes[] = {
        {"F5", [&] { Key(modal->windowHandle(), Qt::Key_F5); }, 30},
        {"Remove",
         [&] {
           Click(list, 5);
           e.ui.answers.push_back(mb::kAnswerYes);
           Key(list, Qt::Key_Delete);
         },
         29},
        {"Reset Lock",
         [&] {
           Click(list, 5);
           e.ui.answers.push_back(mb::kAnswerYes);
           m.MNReset_Click();
         },
         29},
    };
    for (const auto& r : refreshes) {
      r.run();
      ASSERT_EQ(list->topLevelItemCount(), r.rows_after) << r.name;
      Key(list, Qt::Key_End);
      EXPECT_EQ(ShownSelected(list), 1) << r.name;
      EXPECT_TRUE(list->topLevelItem(r.rows_after - 1)->isSelected()) << r.name;
      EXPECT_EQ(m.ListResults.SelectedCount(), 1) << r.name;
      EXPECT_TRUE(m.ListResults.At(r.rows_after).selected) << r.name;
    }
    // Delete now asks about the last row alone, with No as the answer Enter gives.
    e.ui.boxes.clear();
    e.ui.answers.push_back(mb::kAnswerNo);
    Key(list, Qt::Key_Delete);
    ASSERT_EQ(e.ui.boxes.size(), 1u);
    EXPECT_EQ(e.ui.boxes[0].prompt,
              "Are you sure you want to remove 1 selected item(s) from NEEDS_UPDATING?");
    EXPECT_EQ(e.ui.boxes[0].style, mb::kYesNo + mb::kQuestion + mb::kDefaultButton2);
  });
}

}  // namespace
}  // namespace kest::ui
