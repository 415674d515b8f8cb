/*
 * Ties the pending-rows form model to Qt widgets in both directions. Changes in the model reach
 * the widgets through the bindings and the form observer; clicks, keys and sizing by the operator
 * go to the model's handlers. Both directions meet in the window size, where applying_geometry_
 * marks a resize that comes from the model so that it is not written back. The event filter sits
 * on the native window as well as on the list, which is why the constructor creates that window
 * before it is shown.
 */
#include "ui/dialogs/kest_sync_summary_view.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>

#include "core/program.h"
#include "ui/qt/key_map.h"

namespace kest::ui {

KestSync_SummaryView::KestSync_SummaryView(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      program_(program) {
  setObjectName(QStringLiteral("KestSync_Summary"));
  KestSync_Summary& m = program_.KestSync_Summary;
  qt::Bindings& b = bindings_;

  QGroupBox* frame = b.Frame(m.FrameListResults, this);
  frame->setObjectName(QStringLiteral("FrameListResults"));
  list_ = b.ListView(
      m.ListResults, frame, [&m](int index) { m.ListResults_ColumnClick(index); },
      [&m](std::int16_t button, std::int16_t shift, float x, float y) {
        m.ListResults_MouseUp(button, shift, x, y);
      },
      [this] { FitColumns(); });
  list_->setObjectName(QStringLiteral("ListResults"));
  list_->installEventFilter(this);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("MNMain"));
  b.MenuItem(m.MNRemove, menu_, [&m] { m.MNRemove_Click(); })->setObjectName("MNRemove");
  b.MenuItem(m.MNReset, menu_, [&m] { m.MNReset_Click(); })->setObjectName("MNReset");
  b.MenuItem(m.MNLine01, menu_, nullptr)->setObjectName("MNLine01");
  b.MenuItem(m.MNSelectAll, menu_, [&m] { m.MNSelectAll_Click(); })->setObjectName("MNSelectAll");
  b.MenuItem(m.MNDeselectAll, menu_, [&m] {
     m.MNDeselectAll_Click();
   })->setObjectName("MNDeselectAll");

  // The model holds the outer size in twips and Qt's resize() takes the inner size in pixels, so
  // the window frame is subtracted here and added again in resizeEvent.
  b.ObserveForm(m, [this, &m] {
    setWindowTitle(qt::ToQString(m.Caption()));
    const Control::Rect& g = m.Geometry();
    applying_geometry_ = true;
    resize(qt::TwipsToPixels(g.width) - qt::kWindowFrame.width(),
           qt::TwipsToPixels(g.height) - qt::kWindowFrame.height());
    applying_geometry_ = false;
    // Placed only on the change from hidden to shown: other model changes, such as a new caption,
    // must not move an open window.
    if (m.Visible() && !isVisible()) qt::PlaceOver(this, parentWidget());
    setVisible(m.Visible());
    modal_.Follow(m);
  });
  m.OnPopupMenu([this](MenuItem&) { menu_->exec(QCursor::pos()); });
  m.OnShowModal([this, &m] { modal_.Run(this, m); });
  // windowHandle() is null until the native window exists, so create() has to come before the
  // filter is installed.
  create();
  windowHandle()->installEventFilter(this);
}

KestSync_SummaryView::~KestSync_SummaryView() = default;

// Widens the window and never narrows it. With columns and frame taking 562 pixels in a list 500
// wide, short_by is 62, and that much, in twips, is added to the form.
void KestSync_SummaryView::FitColumns() {
  KestSync_Summary& m = program_.KestSync_Summary;
  if (list_->topLevelItemCount() == 0) return;
  // What the columns take, with the list's frame and, for more rows than it shows, its
  // vertical scroll bar: the window is made that much wider, so that no column hides behind a
  // horizontal scroll bar, as far as the screen allows.
  int needed = 2 * list_->frameWidth();
  for (int c = 0; c < list_->columnCount(); ++c) {
    needed += qt::WantedColumnWidth(list_, m.ListResults, c);
  }
  // At least 1, because the size hint can be -1 and the next line divides by it. A list 320 high
  // with a header of 20 and rows of 15 shows 20 rows; a 21st brings the scroll bar.
  const int row_height = std::max(1, list_->sizeHintForRow(0));
  const int rows_shown = (list_->height() - list_->header()->sizeHint().height()) / row_height;
  if (list_->topLevelItemCount() > rows_shown) {
    needed += list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  }
  const int short_by = needed - list_->width();
  if (short_by <= 0) return;
  const Control::Rect g = m.Geometry();
  int width = g.width + qt::PixelsToTwips(short_by);
  if (const QScreen* s = screen()) {
    width = std::min(width, qt::PixelsToTwips(s->availableGeometry().width()));
  }
  // For a window already wider than the screen the limit above would be a smaller width, so it is
  // left alone.
  if (width <= g.width) return;
  m.SetGeometry(g.left, g.top, width, g.height);
  // The observer resizes with applying_geometry_ set, so resizeEvent returns early and the
  // controls have to be fitted from here.
  m.Form_Resize();
  if (isVisible()) qt::KeepOnScreen(this);
}

// The close box and Esc both arrive here; hiding the window through setVisible(false) does not.
void KestSync_SummaryView::closeEvent(QCloseEvent* event) {
  event->accept();
  program_.KestSync_Summary.Unload();
}

void KestSync_SummaryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (applying_geometry_) return;
  // The operator sized the window: the model takes the size and fits its controls.
  KestSync_Summary& m = program_.KestSync_Summary;
  const Control::Rect g = m.Geometry();
  applying_geometry_ = true;
  m.SetGeometry(g.left, g.top, qt::PixelsToTwips(width() + qt::kWindowFrame.width()),
                qt::PixelsToTwips(height() + qt::kWindowFrame.height()));
  m.Form_Resize();
  applying_geometry_ = false;
}

bool KestSync_SummaryView::eventFilter(QObject* watched, QEvent* event) {
  KestSync_Summary& m = program_.KestSync_Summary;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::int16_t code = qt::KeyCodeOf(key->key());
    const std::int16_t shift = qt::ShiftMaskOf(key->modifiers());
    // The native window sees a key before the focused control. The event is not consumed here, so
    // the control still gets it afterwards.
    if (watched == windowHandle() && m.KeyPreview && code != 0) m.Form_KeyDown(code, shift);
    // Esc closes the window as its close box does.
    if (watched == windowHandle() && key->key() == Qt::Key_Escape && m.Visible()) {
      // Visible() is tested after Form_KeyDown, so a window hidden by that handler is not closed
      // again. Returning true keeps Esc from the controls.
      close();
      return true;
    }
    if (watched == list_ && code != 0) m.ListResults_KeyDown(code, shift);
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kest::ui
