#include "ui/qt/view_support.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kest::ui::qt {

namespace {

// Runs handlers when the widget gets or loses the input focus within the application (not
// when a menu pops up or another application is activated).
class FocusFilter : public QObject {
 public:
  FocusFilter(QObject* parent, std::function<void()> got, std::function<void()> lost)
      : QObject(parent), got_(std::move(got)), lost_(std::move(lost)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const auto& handler = event->type() == QEvent::FocusIn ? got_ : lost_;
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && handler) {
        handler();
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> got_;
  std::function<void()> lost_;
};

void ApplyCommon(const Control& model, QWidget* widget) {
  widget->setEnabled(model.Enabled());
  widget->setToolTip(ToQString(model.ToolTipText()));
  const Control::Rect& g = model.Geometry();
  if (g.width > 0 && g.height > 0) widget->setGeometry(ToPixels(g));
  widget->setVisible(model.Visible());
}

// Reports mouse buttons released over a list's rows, in twips within the list.
class MouseUpFilter : public QObject {
 public:
  MouseUpFilter(QObject* parent, Bindings::MouseUp on_mouse_up)
      : QObject(parent), on_mouse_up_(std::move(on_mouse_up)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      std::int16_t button = 0;
      if (mouse->button() == Qt::LeftButton) button = 1;
      if (mouse->button() == Qt::RightButton) button = 2;
      if (mouse->button() == Qt::MiddleButton) button = 4;
      std::int16_t shift = 0;
      if (mouse->modifiers() & Qt::ShiftModifier) shift |= 1;
      if (mouse->modifiers() & Qt::ControlModifier) shift |= 2;
      if (mouse->modifiers() & Qt::AltModifier) shift |= 4;
      on_mouse_up_(button, shift, float(PixelsToTwips(int(mouse->position().x()))),
                   float(PixelsToTwips(int(mouse->position().y()))));
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  Bindings::MouseUp on_mouse_up_;
};

// Gives a widget the focus each time its control asks for it.
class FocusFollower {
 public:
  explicit FocusFollower(const Control& model) : model_(&model), seen_(model.FocusRequests()) {}
  void Apply(QWidget* widget) {
    if (model_->FocusRequests() == seen_) return;
    seen_ = model_->FocusRequests();
    widget->setFocus(Qt::OtherFocusReason);
  }

 private:
  const Control* model_;
  int seen_;
};

void SetColours(QWidget* widget, const ui::Label& model, bool opaque) {
  const QPalette& current = widget->palette();
  QPalette palette = current;
  SetTextColour(palette, ToQColor(model.ForeColor()));
  if (opaque) palette.setColor(QPalette::Window, ToQColor(model.BackColor()));
  widget->setAutoFillBackground(opaque);
  // A caption changes far more often than its colours, and setting even the same palette again
  // takes a pass through the window's style.
  if (palette != current || palette.resolveMask() != current.resolveMask()) {
    widget->setPalette(palette);
  }
}

QLabel* NewLabel(const ui::Label& model, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  // Labels taller than one line wrap and start at the top, as the status line does.
  const bool multi_line = model.Geometry().height > 2 * 255;
  label->setWordWrap(multi_line);
  label->setAlignment(multi_line ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

void DrawLabel(const ui::Label& model, QLabel* label, bool opaque) {
  label->setText(ToQString(model.Caption()));
  SetColours(label, model, opaque);
  ApplyCommon(model, label);
}

Qt::CheckState CheckStateOf(int value) {
  if (value == 1) return Qt::Checked;
  if (value == 2) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

// Fills a list widget from the model's entries, rebuilding only what changed; whether anything
// did. Rows come and go in one piece each way, so that a list of thousands of rows is filled
// in one pass of the widget, not laid out again for every row.
template <typename Entry, typename TextOf>
bool FillItems(QTreeWidget* tree, int count, Entry entry_at, TextOf columns_of,
               bool checkable = true) {
  bool changed = false;
  const int current = tree->topLevelItemCount();
  if (count == 0 && current > 0) {
    tree->clear();
    return true;
  }
  if (current > count) {
    QList<QTreeWidgetItem*> kept = tree->invisibleRootItem()->takeChildren();
    for (qsizetype i = count; i < kept.size(); ++i) delete kept[i];
    kept.resize(count);
    tree->addTopLevelItems(kept);
    changed = true;
  }
  const auto fill = [&](QTreeWidgetItem* item, int i) {
    const auto& e = entry_at(i + 1);
    const std::vector<std::string> columns = columns_of(e);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const QString text = ToQString(columns[c]);
      if (item->text(int(c)) != text) {
        item->setText(int(c), text);
        changed = true;
      }
    }
    if (!checkable) return;
    const Qt::CheckState state = e.checked ? Qt::Checked : Qt::Unchecked;
    if (item->checkState(0) != state || item->data(0, Qt::CheckStateRole).isNull()) {
      item->setCheckState(0, state);
    }
  };
  const int kept = std::min(count, tree->topLevelItemCount());
  for (int i = 0; i < kept; ++i) fill(tree->topLevelItem(i), i);
  if (kept < count) {
    QList<QTreeWidgetItem*> added;
    added.reserve(count - kept);
    for (int i = kept; i < count; ++i) {
      auto* item = new QTreeWidgetItem;
      if (checkable) item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      fill(item, i);
      added.append(item);
    }
    tree->addTopLevelItems(added);
    changed = true;
  }
  return changed;
}

// The rows the widget shows selected, one flag per row.
std::vector<bool> ShownSelection(const QTreeWidget* tree) {
  std::vector<bool> selected(static_cast<std::size_t>(tree->topLevelItemCount()), false);
  for (const QModelIndex& index : tree->selectionModel()->selectedRows()) {
    if (index.row() >= 0 && std::size_t(index.row()) < selected.size()) {
      selected[std::size_t(index.row())] = true;
    }
  }
  return selected;
}

// Selects in the widget what the model has selected, in one change of the widget's selection.
void ShowSelection(QTreeWidget* tree, const ui::ListView& model) {
  const std::vector<bool> shown = ShownSelection(tree);
  bool same = true;
  for (std::size_t i = 0; same && i < shown.size(); ++i) {
    same = shown[i] == (int(i) < model.Count() && model.At(int(i) + 1).selected);
  }
  if (same) return;
  QItemSelection selection;
  const int rows = std::min(model.Count(), tree->topLevelItemCount());
  const int last_column = std::max(0, tree->columnCount() - 1);
  for (int first = 0; first < rows; ++first) {
    if (!model.At(first + 1).selected) continue;
    int last = first;
    while (last + 1 < rows && model.At(last + 2).selected) ++last;
    selection.select(tree->model()->index(first, 0), tree->model()->index(last, last_column));
    first = last;
  }
  tree->selectionModel()->select(selection,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// A flat list with a check box per item; the operator's ticks go into the model.
template <typename Model>
QTreeWidget* MakeCheckList(Model& model, QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  QObject::connect(tree, &QTreeWidget::itemChanged, tree,
                   [&model, tree](QTreeWidgetItem* item, int column) {
                     const int index = tree->indexOfTopLevelItem(item) + 1;
                     if (column != 0 || index < 1 || index > model.Count()) return;
                     model.SetChecked(index, item->checkState(0) == Qt::Checked);
                   });
  return tree;
}

}  // namespace

int TwipsToPixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

int PixelsToTwips(int pixels) {
  return pixels * kTwipsPerPixel;
}

QRect ToPixels(const Control::Rect& twips) {
  return QRect(TwipsToPixels(twips.left), TwipsToPixels(twips.top), TwipsToPixels(twips.width),
               TwipsToPixels(twips.height));
}

namespace {

// The part of the screen windows may take (the panels excepted), on the screen of `near`.
QRect AvailableArea(const QWidget* near) {
  QScreen* screen = near != nullptr ? near->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The window with its frame; before it is first shown the frame is not known yet and is
// reckoned as the system's.
QRect FrameOf(const QWidget* window) {
  QRect frame = window->frameGeometry();
  if (!window->isVisible() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
      frame == window->geometry()) {
    frame.setSize(frame.size() + kWindowFrame);
  }
  return frame;
}

// The top left that puts `frame` wholly inside `area`, moved as little as needed; a window
// larger than the area keeps its top left corner on it.
QPoint Inside(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame.topLeft();
  const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
  return {x, y};
}

}  // namespace

void PlaceOver(QWidget* window, const QWidget* anchor) {
  if (anchor != nullptr && !anchor->isVisible()) anchor = nullptr;
  QRect frame = FrameOf(window);
  const QRect area = AvailableArea(anchor != nullptr ? anchor : window);
  frame.moveCenter(anchor != nullptr ? anchor->frameGeometry().center() : area.center());
  window->move(Inside(frame, area));
}

bool ShowsWindows() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void KeepFramedOnScreen(QWidget* window) {
  const QRect inside = window->geometry();
  QRect frame = window->frameGeometry();
  if (frame == inside) {
    const int border = kWindowFrame.width() / 2;
    frame = inside.adjusted(-border, border - kWindowFrame.height(), border, border);
  }
  const QPoint to = Inside(frame, AvailableArea(window));
  if (to != frame.topLeft()) window->setGeometry(inside.translated(to - frame.topLeft()));
}

void BringToFront(QWidget* window) {
  if (!ShowsWindows()) return;
  window->raise();
  window->activateWindow();
}

void KeepOnScreen(QWidget* window) {
  const QRect frame = FrameOf(window);
  const QPoint inside = Inside(frame, AvailableArea(window));
  if (inside != frame.topLeft()) window->move(inside);
}

void FollowTimer(QTimer* timer, int interval, bool running) {
  if (timer->interval() != interval) timer->setInterval(interval);
  if (running && !timer->isActive()) timer->start();
  if (!running) timer->stop();
}

RedrawPace::RedrawPace() : timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(true);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { DrawWaiting(); });
  clock_.start();
}

RedrawPace::~RedrawPace() = default;

RedrawPace::Drawn& RedrawPace::StateOf(const void* key, qint64 now) {
  // A control's first change is drawn at once.
  return drawn_.try_emplace(key, Drawn{now - kIntervalMs, now - kIntervalMs, kChanges})
      .first->second;
}

bool RedrawPace::Due(const Drawn& state, qint64 now, bool quiet) {
  const qint64 since = now - state.drawn_at;
  return since >= kIntervalMs && (quiet || state.changes >= kChanges || since >= kLongestWaitMs);
}

void RedrawPace::Request(const void* key, const std::function<void()>& draw) {
  const qint64 now = clock_.elapsed();
  Drawn& state = StateOf(key, now);
  const bool quiet = now - state.changed_at >= kIntervalMs;
  state.changed_at = now;
  ++state.changes;
  if (state.waits) return;
  if (Due(state, now, quiet)) {
    state.drawn_at = now;
    state.changes = 0;
    draw();
    return;
  }
  state.waits = true;
  waiting_.emplace_back(key, draw);
  const qint64 since = now - state.drawn_at;
  if (!timer_->isActive())
    timer_->start(int(since < kIntervalMs ? kIntervalMs - since : kIntervalMs));
}

void RedrawPace::Forget(const void* key) {
  const auto is_key = [key](const auto& entry) { return entry.first == key; };
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), is_key), waiting_.end());
  drawn_.erase(key);
}

void RedrawPace::DrawWaiting() {
  auto waiting = std::move(waiting_);
  waiting_.clear();
  const qint64 now = clock_.elapsed();
  std::vector<std::function<void()>> due;
  for (auto& [key, draw] : waiting) {
    Drawn& state = StateOf(key, now);
    // Still changing, and not changed often enough yet: it waits for the next paced redraw.
    if (!Due(state, now, now - state.changed_at >= kIntervalMs)) {
      waiting_.emplace_back(key, std::move(draw));
      continue;
    }
    state.drawn_at = now;
    state.changes = 0;
    state.waits = false;
    due.push_back(std::move(draw));
  }
  if (!waiting_.empty()) timer_->start(kIntervalMs);
  // A draw may ask for another (or drop one): the list is settled before any of them runs.
  for (const auto& draw : due) draw();
}

void SetTextColour(QPalette& palette, const QColor& colour) {
  // Only for the enabled states: a disabled control keeps the style's greyed text, so that a
  // locked or busy window does not look editable.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(group, role, colour);
    }
  }
}

QColor ToQColor(std::uint32_t value) {
  return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString ToQString(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // The system breaks lines with CR LF.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

std::string ToStdString(const QString& text) {
  return text.toStdString();
}

// The windows are designed narrow, for a small, narrow dialog font; where none of these is
// installed the platform's own takes its place. (A style sheet sets the font of every widget
// it styles, so the font goes in the sheet.) Frames draw their border half a line down, where
// their caption sits, as the system's do; the main window's General tab's two frames overlap
// by that much.
QString WindowStyleSheet() {
  QString family;
  const QStringList installed = QFontDatabase::families();
  for (const char* candidate : {"Tahoma", "Microsoft Sans Serif", "DejaVu Sans Condensed",
                                "Liberation Sans Narrow", "Arial Narrow"}) {
    if (installed.contains(QString::fromLatin1(candidate))) {
      family = QStringLiteral("font-family: \"%1\"; ").arg(QString::fromLatin1(candidate));
      break;
    }
  }
  return QStringLiteral(
             "QWidget { %1font-size: 8pt; }"
             "QGroupBox { border: 1px solid palette(mid); border-radius: 0px;"
             " margin-top: 7px; }"
             "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
             " left: 6px; padding: 0px 2px; }"
             "QTabBar::tab { border: 1px solid palette(mid); border-bottom: none;"
             " border-top-left-radius: 2px; border-top-right-radius: 2px;"
             " background: palette(button); padding: 2px 4px; margin-top: 2px;"
             " margin-right: -1px; }"
             "QTabBar::tab:selected { background: palette(window); margin-top: 0px;"
             " padding-bottom: 4px; }")
      .arg(family);
}

ModalRunner::~ModalRunner() {
  if (loop_ != nullptr) loop_->quit();
}

void ModalRunner::Run(QWidget* window, Form& model) {
  if (loop_ != nullptr) return;
  // The modality takes effect when the window is mapped, so it is set while the window is still
  // hidden and the window is shown once. Hiding a window just shown and showing it again races
  // the window manager, which may leave it unmapped: nothing on screen, everything blocked.
  if (window->isVisible()) window->hide();
  window->setWindowModality(Qt::ApplicationModal);
  if (model.Visible()) {
    window->show();
  } else {
    model.SetVisible(true);
  }
  BringToFront(window);
  if (window->focusWidget() == nullptr && window->focusPolicy() != Qt::NoFocus) {
    window->setFocus();
  }
  QEventLoop loop;
  loop_ = &loop;
  if (model.Visible()) loop.exec();
  loop_ = nullptr;
  window->setWindowModality(Qt::NonModal);
}

void ModalRunner::Follow(const Form& model) {
  if (!model.Visible() && loop_ != nullptr) loop_->quit();
}

Bindings::~Bindings() {
  for (Control* c : observed_) c->OnChanged(nullptr);
  for (ui::ListView* l : lists_) l->OnHitTest(nullptr);
  for (ui::MenuArray* a : arrays_) {
    for (int i = 0; i < a->Count(); ++i) a->Item(i).OnChanged(nullptr);
  }
  for (Form* f : forms_) {
    f->OnPopupMenu(nullptr);
    f->OnShowModal(nullptr);
  }
}

void Bindings::Observe(Control& model, std::function<void()> refresh) {
  refresh();
  model.OnChanged(std::move(refresh));
  observed_.push_back(&model);
}

void Bindings::ObservePaced(Control& model, const void* key, std::function<void()> draw) {
  draw();
  model.OnChanged([this, key, draw = std::move(draw)] { pace_.Request(key, draw); });
  observed_.push_back(&model);
}

void Bindings::ObserveForm(Form& model, std::function<void()> refresh) {
  Observe(model, std::move(refresh));
  forms_.push_back(&model);
}

QLabel* Bindings::Label(ui::Label& model, QWidget* parent, bool opaque) {
  auto* label = NewLabel(model, parent);
  Observe(model, [&model, label, opaque] { DrawLabel(model, label, opaque); });
  return label;
}

QLabel* Bindings::PacedLabel(ui::Label& model, QWidget* parent) {
  auto* label = NewLabel(model, parent);
  ObservePaced(model, &model, [&model, label] { DrawLabel(model, label, false); });
  return label;
}

QString TipNamingWhole(const QString& tip, const QString& whole) {
  if (tip.isEmpty()) return whole;
  if (tip.contains(whole)) return tip;
  return tip + QStringLiteral(": ") + whole;
}

void SetElidedCheckBoxText(QCheckBox* box, const QString& whole, const QString& tip) {
  QStyleOptionButton option;
  option.initFrom(box);
  const int room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
  const QString shown = box->fontMetrics().elidedText(whole, Qt::ElideMiddle, room);
  box->setText(shown);
  box->setToolTip(shown == whole ? tip : TipNamingWhole(tip, whole));
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // The label's size hint would follow the whole text; the layout gives it its share instead.
  setMinimumWidth(1);
  setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void ElidingLabel::SetWholeText(const QString& whole, const QString& tip) {
  whole_ = whole;
  tip_ = tip;
  Draw();
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Draw();
}

void ElidingLabel::Draw() {
  const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, contentsRect().width());
  setText(shown);
  setToolTip(shown == whole_ ? tip_ : TipNamingWhole(tip_, whole_));
}

QLabel* Bindings::ElidedLabel(ui::Label& model, QWidget* parent, bool paced) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto draw = [&model, label] {
    SetColours(label, model, false);
    ApplyCommon(model, label);
    const QString whole = ToQString(model.Caption());
    const QString shown =
        label->fontMetrics().elidedText(whole, Qt::ElideRight, label->contentsRect().width());
    label->setText(shown);
    if (shown == whole) return;
    // The tooltip names what the label is and what it holds.
    label->setToolTip(TipNamingWhole(label->toolTip(), whole));
  };
  if (paced) {
    ObservePaced(model, &model, std::move(draw));
  } else {
    Observe(model, std::move(draw));
  }
  return label;
}

QPushButton* Bindings::Button(CommandButton& model, QWidget* parent,
                              std::function<void()> on_click) {
  auto* button = new QPushButton(parent);
  button->setAutoDefault(false);
  if (on_click) QObject::connect(button, &QPushButton::clicked, button, [on_click] { on_click(); });
  Observe(model, [&model, button, focus = FocusFollower(model)]() mutable {
    button->setText(ToQString(model.Caption()));
    ApplyCommon(model, button);
    focus.Apply(button);
  });
  return button;
}

QCheckBox* Bindings::CheckBox(ui::CheckBox& model, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  QObject::connect(box, &QCheckBox::clicked, box, [&model, box](bool checked) {
    box->setTristate(false);
    model.SetValue(checked ? 1 : 0);
  });
  Observe(model, [&model, box] {
    const QSignalBlocker block(box);
    box->setText(ToQString(model.Caption()));
    box->setCheckState(CheckStateOf(model.Value()));
    SetColours(box, model, false);
    ApplyCommon(model, box);
  });
  return box;
}

QLineEdit* Bindings::TextBox(ui::TextBox& model, QWidget* parent,
                             std::function<void()> on_lost_focus,
                             std::function<void()> on_got_focus) {
  auto* edit = new QLineEdit(parent);
  QObject::connect(edit, &QLineEdit::textEdited, edit,
                   [&model](const QString& text) { model.SetText(ToStdString(text)); });
  if (on_lost_focus || on_got_focus) {
    edit->installEventFilter(
        new FocusFilter(edit, std::move(on_got_focus), std::move(on_lost_focus)));
  }
  Observe(model, [&model, edit] {
    const QSignalBlocker block(edit);
    edit->setMaxLength(model.MaxLength() > 0 ? model.MaxLength() : 32767);
    const QString text = ToQString(model.Text());
    if (edit->text() != text) edit->setText(text);
    ApplyCommon(model, edit);
  });
  return edit;
}

QComboBox* Bindings::ComboBox(ui::ComboBox& model, QWidget* parent,
                              std::function<void()> on_got_focus) {
  auto* combo = new QComboBox(parent);
  if (on_got_focus) combo->installEventFilter(new FocusFilter(combo, std::move(on_got_focus), {}));
  QObject::connect(combo, &QComboBox::activated, combo,
                   [&model](int index) { model.SetListIndex(index); });
  Observe(model, [&model, combo, focus = FocusFollower(model)]() mutable {
    const QSignalBlocker block(combo);
    bool same = combo->count() == model.Count();
    for (int i = 0; same && i < model.Count(); ++i) {
      same = combo->itemText(i) == ToQString(model.Entry(i));
    }
    if (!same) {
      combo->clear();
      for (int i = 0; i < model.Count(); ++i) combo->addItem(ToQString(model.Entry(i)));
    }
    combo->setCurrentIndex(model.ListIndex());
    ApplyCommon(model, combo);
    focus.Apply(combo);
  });
  return combo;
}

int WantedColumnWidth(const QTreeWidget* tree, const ui::ListView& model, int column) {
  const auto& headers = model.ColumnHeaders();
  const int designed =
      column < int(headers.size()) ? TwipsToPixels(headers[std::size_t(column)].width) : 0;
  const int contents = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(column);
  const int header = tree->header()->sectionSizeHint(column);
  return std::max(designed, std::max(contents, header) + kColumnPadding);
}

QTreeWidget* Bindings::ListView(ui::ListView& model, QWidget* parent,
                                std::function<void(int)> on_column_click, MouseUp on_mouse_up,
                                std::function<void()> on_refilled) {
  QTreeWidget* tree = MakeCheckList(model, parent);
  // The model takes the widget's whole selection in one change: a click that replaces the
  // selection is one change, not a deselection the widget would hear of before the selection.
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree,
                   [&model, tree] { model.SetSelection(ShownSelection(tree)); });
  if (on_column_click) {
    tree->header()->setSectionsClickable(true);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree,
                     [on_column_click](int section) { on_column_click(section + 1); });
  }
  if (on_mouse_up) tree->viewport()->installEventFilter(new MouseUpFilter(tree, on_mouse_up));
  model.OnHitTest([tree](float x, float y) {
    QTreeWidgetItem* item = tree->itemAt(QPoint(TwipsToPixels(int(x)), TwipsToPixels(int(y))));
    return item == nullptr ? 0 : tree->indexOfTopLevelItem(item) + 1;
  });
  lists_.push_back(&model);
  Observe(model, [&model, tree, on_refilled] {
    const QSignalBlocker block(tree);
    tree->setSelectionMode(model.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                               : QAbstractItemView::SingleSelection);
    const auto& headers = model.ColumnHeaders();
    tree->setHeaderHidden(headers.empty());
    const int columns = headers.empty() ? 1 : int(headers.size());
    bool changed = tree->columnCount() != columns;
    if (changed) tree->setColumnCount(columns);
    if (!headers.empty()) {
      QStringList labels;
      for (const auto& h : headers) labels << ToQString(h.text);
      QStringList shown;
      for (int c = 0; c < tree->columnCount(); ++c) shown << tree->headerItem()->text(c);
      if (shown != labels) {
        tree->setHeaderLabels(labels);
        changed = true;
      }
    }
    tree->header()->setSortIndicatorShown(model.Sorted());
    if (model.Sorted()) {
      tree->header()->setSortIndicator(
          model.SortKey(), model.SortOrder() == ui::ListView::kDescending ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder);
    }
    changed = FillItems(
                  tree, model.Count(),
                  [&model](int i) -> const ui::ListView::Item& { return model.At(i); },
                  [](const ui::ListView::Item& e) {
                    std::vector<std::string> columns{e.text};
                    columns.insert(columns.end(), e.sub_items.begin(), e.sub_items.end());
                    return columns;
                  },
                  model.CheckBoxes()) ||
              changed;
    // A column is at least as wide as designed, and wide enough for what it shows: a table
    // name such as DOCSADM.DOCUMENTTYPES is not cut. Measured again only when the texts
    // changed, not for a tick or a selection.
    if (changed) {
      for (int c = 0; c < int(headers.size()); ++c) {
        const int wanted = WantedColumnWidth(tree, model, c);
        if (tree->columnWidth(c) != wanted) tree->setColumnWidth(c, wanted);
      }
    }
    ShowSelection(tree, model);
    // A list refilled while it has the focus has no current row, and then End, Home and the
    // arrows all go to the first row: the first row becomes current, unselected, as focusing
    // the list makes it.
    if (tree->topLevelItemCount() > 0 && !tree->currentIndex().isValid()) {
      tree->selectionModel()->setCurrentIndex(tree->model()->index(0, 0),
                                              QItemSelectionModel::NoUpdate);
    }
    ApplyCommon(model, tree);
    if (changed && on_refilled) on_refilled();
  });
  return tree;
}

QTreeWidget* Bindings::TreeView(ui::TreeView& model, QWidget* parent) {
  QTreeWidget* tree = MakeCheckList(model, parent);
  Observe(model, [&model, tree] {
    const QSignalBlocker block(tree);
    FillItems(
        tree, model.Count(), [&model](int i) -> const ui::TreeView::Node& { return model.At(i); },
        [](const ui::TreeView::Node& n) { return std::vector<std::string>{n.text}; });
    ApplyCommon(model, tree);
  });
  return tree;
}

QGroupBox* Bindings::Frame(ui::Frame& model, QWidget* parent) {
  auto* frame = new QGroupBox(parent);
  Observe(model, [&model, frame] {
    frame->setTitle(ToQString(model.Caption()));
    ApplyCommon(model, frame);
  });
  return frame;
}

QTabBar* Bindings::TabStrip(ui::TabStrip& model, QWidget* parent, std::function<void()> on_click) {
  // The strip is its tabs over a page; the frames of the tabs lie on the page as siblings.
  auto* area = new QWidget(parent);
  area->setObjectName(QStringLiteral("TabStripArea"));
  auto* page = new QFrame(area);
  page->setFrameShape(QFrame::StyledPanel);
  page->setFrameShadow(QFrame::Raised);
  auto* bar = new QTabBar(area);
  bar->setDrawBase(false);
  bar->setExpanding(false);
  bar->setUsesScrollButtons(false);
  // A click on any tab, the shown one included, is a click of the strip.
  QObject::connect(bar, &QTabBar::tabBarClicked, bar, [&model, on_click](int index) {
    if (index < 0) return;
    model.SetSelectedIndex(index + 1);
    if (on_click) on_click();
  });
  QObject::connect(bar, &QTabBar::currentChanged, bar, [&model, on_click](int index) {
    if (index < 0 || index + 1 == model.SelectedIndex()) return;
    model.SetSelectedIndex(index + 1);
    if (on_click) on_click();
  });
  Observe(model, [&model, area, page, bar] {
    const QSignalBlocker block(bar);
    while (bar->count() > model.Count()) bar->removeTab(bar->count() - 1);
    for (int i = 1; i <= model.Count(); ++i) {
      if (bar->count() < i) bar->addTab(QString());
      bar->setTabText(i - 1, ToQString(model.Caption(i)));
      bar->setTabToolTip(i - 1, ToQString(model.TabToolTip(i)));
    }
    bar->setCurrentIndex(model.SelectedIndex() - 1);
    ApplyCommon(model, area);
    area->setToolTip(QString());
    const int tab_height = bar->sizeHint().height();
    bar->setGeometry(2, 0, area->width() - 4, tab_height);
    page->setGeometry(0, tab_height - 1, area->width(), area->height() - tab_height + 1);
    bar->raise();
  });
  return bar;
}

namespace {

void ApplyMenuItem(const ui::MenuItem& model, QAction* action) {
  const bool separator = model.Caption() == "-";
  action->setSeparator(separator);
  if (!separator) action->setText(ToQString(model.Caption()));
  action->setShortcut(QKeySequence(ToQString(model.Shortcut())));
  // Only a checked item shows its mark.
  action->setCheckable(model.Checked());
  action->setChecked(model.Checked());
  action->setEnabled(model.Enabled());
  action->setVisible(model.Visible());
}

}  // namespace

QAction* Bindings::MenuItem(ui::MenuItem& model, QMenu* menu, std::function<void()> on_click) {
  auto* action = new QAction(menu);
  menu->addAction(action);
  if (on_click) QObject::connect(action, &QAction::triggered, action, [on_click] { on_click(); });
  Observe(model, [&model, action] { ApplyMenuItem(model, action); });
  return action;
}

QMenu* Bindings::Submenu(ui::MenuItem& model, QMenu* parent_menu) {
  auto* menu = new QMenu(parent_menu);
  if (parent_menu != nullptr) parent_menu->addMenu(menu);
  Observe(model, [&model, menu] {
    menu->setTitle(ToQString(model.Caption()));
    // The menu widget itself is disabled too: a menu takes its action's state from its own, and
    // a widget only implicitly disabled comes back enabled with its window (when a modal
    // dialog or a run has disabled the main window and Qt enables it again).
    menu->setEnabled(model.Enabled());
    menu->menuAction()->setEnabled(model.Enabled());
    menu->menuAction()->setVisible(model.Visible());
  });
  return menu;
}

void Bindings::MenuArray(ui::MenuArray& model, QMenu* menu, std::function<void(int)> on_click) {
  auto actions = std::make_shared<std::vector<QAction*>>();
  auto entries = std::make_shared<std::vector<const ui::MenuItem*>>();
  arrays_.push_back(&model);
  Observe(model, [this, &model, menu, actions, entries, on_click] {
    // The entries are new ones: whatever waits for the old ones would touch what is gone.
    for (const ui::MenuItem* entry : *entries) pace_.Forget(entry);
    entries->clear();
    for (QAction* a : *actions) delete a;
    actions->clear();
    for (int i = 0; i < model.Count(); ++i) {
      ui::MenuItem& entry = model.Item(i);
      auto* action = new QAction(menu);
      menu->addAction(action);
      if (on_click) {
        QObject::connect(action, &QAction::triggered, action, [on_click, i] { on_click(i); });
      }
      ApplyMenuItem(entry, action);
      // A list of libraries marks the current one, which a run switches for every row it copies.
      entry.OnChanged([this, &entry, action] {
        pace_.Request(&entry, [&entry, action] { ApplyMenuItem(entry, action); });
      });
      actions->push_back(action);
      entries->push_back(&entry);
    }
  });
}

QTimer* Bindings::Timer(ui::Timer& model, QWidget* owner, std::function<void()> on_tick) {
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [on_tick] {
    if (on_tick) on_tick();
  });
  Observe(model, [&model, timer] { FollowTimer(timer, model.Interval(), model.Enabled()); });
  return timer;
}

FormDialog::FormDialog(Form& model, QWidget* parent, QSize frame,
                       std::function<void()> on_close_box)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      model_(model),
      frame_(frame),
      on_close_box_(std::move(on_close_box)) {}

void FormDialog::BindForm() {
  bindings_.ObserveForm(model_, [this] {
    setWindowTitle(ToQString(model_.Caption()));
    setFixedSize(TwipsToPixels(model_.Geometry().width) - frame_.width(),
                 TwipsToPixels(model_.Geometry().height) - frame_.height());
    if (model_.Visible() && !isVisible()) PlaceOver(this, parentWidget());
    setVisible(model_.Visible());
    modal_.Follow(model_);
  });
  model_.OnShowModal([this] { modal_.Run(this, model_); });
}

void FormDialog::SetKeys(std::function<void()> on_enter, std::function<void()> on_escape) {
  on_enter_ = std::move(on_enter);
  on_escape_ = std::move(on_escape);
}

void FormDialog::closeEvent(QCloseEvent* event) {
  event->accept();
  if (model_.Visible() && on_close_box_) on_close_box_();
}

void FormDialog::keyPressEvent(QKeyEvent* event) {
  // Keys the focused control leaves alone arrive here.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button != nullptr && button->isEnabled()) {
      button->click();
      return;
    }
    if (on_enter_) {
      on_enter_();
      return;
    }
  }
  if (plain && event->key() == Qt::Key_Escape && on_escape_) {
    on_escape_();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kest::ui::qt
