/*
 * Keeps a fixed-size window in step with the KestLibSetup form model in both directions. Observers
 * registered in the constructor copy captions, colours, geometry and enabling from the model to
 * the widgets; clicks, window moves, closing and a few keys go back as calls on the model. Each
 * check box list is rebuilt whole when its array model reports a change, and each box then follows
 * its own entry. placed_ and applying_geometry_ keep a position from echoing between model and
 * window.
 */
#include "ui/dialogs/kest_lib_setup_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "core/program.h"
#include "ui/key_codes.h"
#include "ui/qt/key_map.h"

namespace kest::ui {

namespace {

template <typename W>
W* Named(W* widget, const QString& name) {
  widget->setObjectName(name);
  return widget;
}

// Window and Button get the same colour so that one call suits the form, the frames, the push
// buttons and the check boxes. Qt does not fill a child widget's background from its palette
// unless auto fill is on.
void Paint(QWidget* widget, std::uint32_t back, std::uint32_t fore) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, qt::ToQColor(back));
  palette.setColor(QPalette::Button, qt::ToQColor(back));
  qt::SetTextColour(palette, qt::ToQColor(fore));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void Place(const Control& model, QWidget* widget) {
  widget->setGeometry(qt::ToPixels(model.Geometry()));
  widget->setEnabled(model.Enabled());
  widget->setVisible(model.Visible());
  widget->setToolTip(qt::ToQString(model.ToolTipText()));
}

}  // namespace

KestLibSetupView::KestLibSetupView(Program& program, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), program_(program) {
  setObjectName(QStringLiteral("KestLibSetup"));
  setStyleSheet(qt::WindowStyleSheet());
  KestLibSetup& m = program_.KestLibSetup;
  qt::Bindings& b = bindings_;

  QGroupBox* source = AddFrame(m.FrameCheckBox, this, "FrameCheckBox");
  QLabel* source_label =
      Named(b.Label(m.SourceLibraryLabel, source), QStringLiteral("SourceLibraryLabel"));
  // The buddy lets a mnemonic in the label's caption move the focus to the combo box.
  source_label->setBuddy(
      Named(b.ComboBox(m.SourceLibraryCombo, source), QStringLiteral("SourceLibraryCombo")));

  // Rebuild reads the model, frame and name from the List, so both lists are filled in before
  // their observers are registered.
  lib_box_ = {&m.LibBox, AddFrame(m.FrameLib, this, "FrameLib"), "LibBox", {}};
  table_box_ = {&m.TableBox, AddFrame(m.FrameTable, this, "FrameTable"), "TableBox", {}};
  b.Observe(m.LibBox, [this] { Rebuild(lib_box_); });
  b.Observe(m.TableBox, [this] { Rebuild(table_box_); });

  QGroupBox* buttons = AddFrame(m.FrameButtons, this, "FrameButtons");
  const struct {
    CommandButton& model;
    const char* name;
    void (KestLibSetup::*click)();
  } kButtons[] = {
      {m.ButtonBuildLib, "ButtonBuildLib", &KestLibSetup::ButtonBuildLib_Click},
      {m.ButtonBuildTriggers, "ButtonBuildTriggers", &KestLibSetup::ButtonBuildTriggers_Click},
      {m.ButtonCancel, "ButtonCancel", &KestLibSetup::ButtonCancel_Click},
  };
  for (const auto& button : kButtons) {
    auto* widget = Named(new QPushButton(buttons), QString::fromLatin1(button.name));
    widget->setAutoDefault(false);
    // The handlers outlive the local kButtons table, so the member pointer is copied here and the
    // reference below binds to the model's own button, not to the table entry.
    connect(widget, &QPushButton::clicked, this, [&m, click = button.click] { (m.*click)(); });
    CommandButton& model = button.model;
    const bool default_button = &model == &m.ButtonBuildTriggers;
    b.Observe(model, [&model, widget, default_button] {
      widget->setText(qt::ToQString(model.Caption()));
      Paint(widget, model.BackColor(), model.ForeColor());
      Place(model, widget);
      // The default button shows as one only while Enter can press it.
      widget->setDefault(default_button && model.Visible() && model.Enabled());
    });
  }

  QGroupBox* status = AddFrame(m.FrameStatus, this, "FrameStatus");
  QLabel* label = Named(b.Label(m.LabelStatus, status), QStringLiteral("LabelStatus"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);

  b.ObserveForm(m, [this, &m] {
    setWindowTitle(qt::ToQString(m.Caption()));
    Paint(this, m.BackColor(), m.ForeColor());
    const Control::Rect& g = m.Geometry();
    // Sizing, moving and showing can deliver move events straight away. While this flag is set
    // moveEvent ignores them, so the model's geometry is not overwritten by the effect of applying
    // it.
    applying_geometry_ = true;
    setFixedSize(qt::TwipsToPixels(g.width), qt::TwipsToPixels(g.height));
    // Every change of the window's model passes here (its status line, its enabling): only a
    // new position of the model moves the window, not the one the operator dragged it from.
    const QPoint position(qt::TwipsToPixels(g.left), qt::TwipsToPixels(g.top));
    if (position != placed_) {
      placed_ = position;
      move(position);
    }
    // Read before setVisible, so that the window is pulled back on screen only when it goes from
    // hidden to shown, not on each later change of the model.
    const bool showing = m.Visible() && !isVisible();
    setVisible(m.Visible());
    if (showing) qt::KeepOnScreen(this);
    applying_geometry_ = false;
    setEnabled(m.Enabled());
    // FocusRequests is compared as a running count. The seen value is updated even while the
    // window is hidden, so a request made then is dropped instead of raising the window at some
    // later change.
    if (m.FocusRequests() != focus_requests_seen_) {
      focus_requests_seen_ = m.FocusRequests();
      if (isVisible()) qt::BringToFront(this);
    }
  });
  // F11, F12, Enter and Esc reach the window whichever control has the focus.
  create();
  // windowHandle() is null until the native window exists, so create() has to come first.
  windowHandle()->installEventFilter(this);
}

KestLibSetupView::~KestLibSetupView() {
  Detach(lib_box_);
  Detach(table_box_);
}

QGroupBox* KestLibSetupView::AddFrame(Frame& model, QWidget* parent, const char* name) {
  auto* frame = Named(new QGroupBox(parent), QString::fromLatin1(name));
  bindings_.Observe(model, [&model, frame] {
    frame->setTitle(qt::ToQString(model.Caption()));
    Paint(frame, model.BackColor(), model.ForeColor());
    Place(model, frame);
  });
  return frame;
}

// Clears the callbacks that Rebuild put on the entries. They capture raw check box pointers, and
// the boxes go with the window while the entries belong to the model.
void KestLibSetupView::Detach(List& list) {
  for (int i = 0; i < list.model->Count(); ++i) list.model->Item(i).OnChanged(nullptr);
}

void KestLibSetupView::Rebuild(List& list) {
  for (QCheckBox* box : list.boxes) delete box;
  list.boxes.clear();
  for (int i = 0; i < list.model->Count(); ++i) {
    CheckBox& entry = list.model->Item(i);
    auto* box = Named(new QCheckBox(list.frame),
                      QStringLiteral("%1(%2)").arg(QString::fromLatin1(list.name)).arg(i));
    // The signal is clicked, not toggled: setChecked in refresh does not emit it, so a value
    // coming from the model is not written back to the entry.
    connect(box, &QCheckBox::clicked, box,
            [&entry](bool checked) { entry.SetValue(checked ? 1 : 0); });
    const auto refresh = [&entry, box] {
      box->setChecked(entry.Value() != 0);
      Paint(box, entry.BackColor(), entry.ForeColor());
      Place(entry, box);
      // Two libraries or tables whose names differ only past what fits are told apart by the
      // ellipsis and the tooltip.
      qt::SetElidedCheckBoxText(box, qt::ToQString(entry.Caption()),
                                qt::ToQString(entry.ToolTipText()));
    };
    refresh();
    entry.OnChanged(refresh);
    list.boxes.push_back(box);
  }
}

void KestLibSetupView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (applying_geometry_ || !isVisible()) return;
  KestLibSetup& m = program_.KestLibSetup;
  const Control::Rect g = m.Geometry();
  // Stored before the model is told, because the model's change can run the form observer, which
  // moves the window whenever the position differs from placed_.
  placed_ = pos();
  m.SetGeometry(qt::PixelsToTwips(x()), qt::PixelsToTwips(y()), g.width, g.height);
}

void KestLibSetupView::closeEvent(QCloseEvent* event) {
  // The closing steps hide the window; the window itself is kept for the next opening.
  event->ignore();
  program_.KestLibSetup.Unload();
}

// Filtering on the native window catches a key press before Qt passes it to the focused widget.
// Returning true swallows it, so Enter on a focused Cancel button, for instance, does not press
// Cancel.
bool KestLibSetupView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::KeyPress) {
    KestLibSetup& m = program_.KestLibSetup;
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::int16_t code = qt::KeyCodeOf(key->key());
    if (code == keys::kF11 || code == keys::kF12) {
      m.Form_KeyDown(code, qt::ShiftMaskOf(key->modifiers()));
      return true;
    }
    if (code == keys::kReturn) {
      if (m.ButtonBuildTriggers.Visible() && m.ButtonBuildTriggers.Enabled()) {
        m.ButtonBuildTriggers_Click();
      }
      // Enter is consumed even when the button cannot be pressed, so it does not fall through to
      // the focused control.
      return true;
    }
    if (code == keys::kEscape) {
      m.ButtonCancel_Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kest::ui
