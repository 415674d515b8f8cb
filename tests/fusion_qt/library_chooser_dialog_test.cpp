// The DM library chooser dialog: lists the libraries, starts on the current one, answers the
// choice or a cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "fusion/sqlite/qt/library_chooser_dialog.h"

namespace kest::fusion::sqlite {
namespace {

// Drives the chooser both as a bare dialog and through its blocking Choose call. Both tests share
// the one QApplication made here on first use, so each calls App() before it touches a widget. Its
// argc and argv are static because Qt requires them to live as long as the application.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(LibraryChooserDialog, ListsLibrariesWithTheCurrentOneSelected) {
  App();
  LibraryChooserDialog dialog;
  dialog.SetLibraries({"LONDON", "NEWYORK", "SYDNEY"}, "newyork");
  ASSERT_EQ(dialog.list()->count(), 3);
  EXPECT_EQ(dialog.list()->item(2)->text(), "SYDNEY");
  EXPECT_EQ(dialog.Selected(), "NEWYORK");
  EXPECT_TRUE(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
  // PARIS is not in the new list, so nothing is selected and OK goes grey.
  dialog.SetLibraries({"LONDON"}, "PARIS");
  EXPECT_EQ(dialog.Selected(), std::nullopt);
  EXPECT_FALSE(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled());
}

// Presses a button of the chooser once it is up.
void PressWhenShown(QDialogButtonBox::StandardButton which, const char* pick = nullptr) {
  // Queued before Choose is called, the press runs from the event loop that Choose enters; pressed
  // directly, it would find no visible dialog.
  QTimer::singleShot(0, [which, pick] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<LibraryChooserDialog*>(w); d && d->isVisible()) {
        if (pick) {
          const auto found = d->list()->findItems(pick, Qt::MatchExactly);
          if (!found.isEmpty()) d->list()->setCurrentItem(found.first());
        }
        d->buttons()->button(which)->click();
      }
    }
  });
}

TEST(QtLibraryChooser, AnswersTheChoiceOrNothingOnCancel) {
  App();
  QtLibraryChooser chooser;
  PressWhenShown(QDialogButtonBox::Ok, "SYDNEY");
  EXPECT_EQ(chooser.Choose({"LONDON", "NEWYORK", "SYDNEY"}, "LONDON"), "SYDNEY");
  PressWhenShown(QDialogButtonBox::Cancel);
  EXPECT_EQ(chooser.Choose({"LONDON", "NEWYORK", "SYDNEY"}, "LONDON"), std::nullopt);
}

}  // namespace
}  // namespace kest::fusion::sqlite
