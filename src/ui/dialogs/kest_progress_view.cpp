#include "ui/dialogs/kest_progress_view.h"

#include <algorithm>
#include <iterator>

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kest::ui {

namespace {
QString Text(const std::string& s) {
  return QString::fromStdString(s);
}
}  // namespace

KestProgressView::KestProgressView(KestProgress& model, QWidget* main_window)
    // A dialog, modeless: the window manager keeps a dialog above the window that owns it.
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(model),
      main_window_(main_window) {
  setObjectName("KestProgress");

  auto* border = new QFrame(this);
  border->setObjectName("FrameBorder");
  border->setFrameShape(QFrame::StyledPanel);
  auto* inside = new QVBoxLayout(border);

  // Current table, source, target and elapsed time: prompts in one column, values beside them.
  auto* names = new QGridLayout;
  const std::pair<Label*, Label*> name_rows[] = {
      {&model_.LabelTablePrompt, &model_.LabelTableName},
      {&model_.LabelSourcePrompt, &model_.LabelSourceName},
      {&model_.LabelTargetPrompt, &model_.LabelTargetName},
      {&model_.LabelElapsedPrompt, &model_.LabelElapsedTime}};
  const char* name_ids[][2] = {{"LabelTablePrompt", "LabelTableName"},
                               {"LabelSourcePrompt", "LabelSourceName"},
                               {"LabelTargetPrompt", "LabelTargetName"},
                               {"LabelElapsedPrompt", "LabelElapsedTime"}};
  for (int row = 0; row < 4; ++row) {
    names->addWidget(AddLabel(*name_rows[row].first, name_ids[row][0]), row, 0);
    auto* value = AddLabel(*name_rows[row].second, name_ids[row][1]);
    value->setMinimumWidth(220);
    names->addWidget(value, row, 1);
  }
  inside->addLayout(names);

  // The five counters, each a prompt above its value.
  frame_info_ = new QGroupBox(border);
  frame_info_->setObjectName("FrameInfo");
  auto* counters = new QGridLayout(frame_info_);
  const std::pair<Label*, Label*> counter_columns[] = {
      {&model_.LabelTotalPrompt, &model_.LabelTotalRows},
      {&model_.LabelInsertPrompt, &model_.LabelInserts},
      {&model_.LabelUpdatePrompt, &model_.LabelUpdates},
      {&model_.LabelErrorsPrompt, &model_.LabelErrorRows},
      {&model_.LabelRemainingPrompt, &model_.LabelRemainingRows}};
  const char* counter_ids[][2] = {{"LabelTotalPrompt", "LabelTotalRows"},
                                  {"LabelInsertPrompt", "LabelInserts"},
                                  {"LabelUpdatePrompt", "LabelUpdates"},
                                  {"LabelErrorsPrompt", "LabelErrorRows"},
                                  {"LabelRemainingPrompt", "LabelRemainingRows"}};
  for (int column = 0; column < 5; ++column) {
    auto* prompt = AddLabel(*counter_columns[column].first, counter_ids[column][0]);
    auto* value = AddLabel(*counter_columns[column].second, counter_ids[column][1]);
    prompt->setAlignment(Qt::AlignCenter);
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(60);
    counters->addWidget(prompt, 0, column);
    counters->addWidget(value, 1, column);
  }
  inside->addWidget(frame_info_);

  frame_progress_ = new QGroupBox(border);
  frame_progress_->setObjectName("FrameProgress");
  auto* progress = new QVBoxLayout(frame_progress_);
  bar_ = new QProgressBar(frame_progress_);
  bar_->setObjectName("BarProgress");
  bar_->setTextVisible(false);
  progress->addWidget(bar_);
  inside->addWidget(frame_progress_);

  button_exit_ = new QPushButton(this);
  button_exit_->setObjectName("Button_Exit");
  connect(button_exit_, &QPushButton::clicked, this, [this] { model_.Button_Exit_Click(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(border);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button_exit_);
  buttons->addStretch();
  layout->addLayout(buttons);
  // Fixed in size where windows are shown at all.
  layout->setSizeConstraint(qt::ShowsWindows() ? QLayout::SetFixedSize : QLayout::SetNoConstraint);

  timer_ = new QTimer(this);
  timer_->setObjectName("ProgressTimer");
  connect(timer_, &QTimer::timeout, this, &KestProgressView::Tick);

  // Every widget exists now: a change of any part of the model refreshes them all. The batch's
  // figures change with every row: a change of them refreshes the window at a pace, the last
  // figures drawn at most a moment late, and a change of anything else at once.
  const auto refresh = [this] { Refresh(); };
  Control* const parts[] = {&model_, &model_.FrameInfo, &model_.FrameProgress,
                            &model_.ProgressTimer, &model_.Button_Exit};
  for (Control* part : parts) bindings_.Observe(*part, refresh);
  bindings_.ObservePaced(model_.BarProgress, this, refresh);
  const Label* const figures[] = {&model_.LabelTotalRows, &model_.LabelInserts,
                                  &model_.LabelUpdates, &model_.LabelErrorRows,
                                  &model_.LabelRemainingRows};
  for (auto& [label, widget] : labels_) {
    if (std::find(std::begin(figures), std::end(figures), label) != std::end(figures)) {
      bindings_.ObservePaced(*label, this, refresh);
    } else {
      bindings_.Observe(*label, refresh);
    }
  }
}

QLabel* KestProgressView::AddLabel(Label& model, const char* name) {
  auto* widget = new QLabel(this);
  widget->setObjectName(name);
  widget->setTextFormat(Qt::PlainText);
  labels_.emplace_back(&model, widget);
  return widget;
}

void KestProgressView::Refresh() {
  setWindowTitle(Text(model_.Caption()));
  for (auto& [label, widget] : labels_) {
    widget->setText(Text(label->Caption()));
    widget->setVisible(label->Visible());
  }
  frame_info_->setTitle(Text(model_.FrameInfo.Caption()));
  frame_progress_->setTitle(Text(model_.FrameProgress.Caption()));
  const auto& bar = model_.BarProgress;
  bar_->setRange(bar.Min(), std::max(bar.Min(), bar.Max()));
  bar_->setValue(std::clamp(bar.Value(), bar.Min(), std::max(bar.Min(), bar.Max())));
  button_exit_->setText(Text(model_.Button_Exit.Caption()));
  button_exit_->setToolTip(Text(model_.Button_Exit.ToolTipText()));
  button_exit_->setEnabled(model_.Button_Exit.Enabled());

  // Every counter of every row lands here, faster than the clock ticks.
  qt::FollowTimer(timer_, model_.ProgressTimer.Interval(),
                  model_.Loaded() && model_.ProgressTimer.Enabled());

  const bool shown = model_.Loaded() && model_.Visible();
  if (shown != isVisible()) {
    // The main window owns it for the window manager, so it never falls behind it. It is no Qt
    // child of the main window: that is disabled while a batch runs, and Cancel must not be.
    if (shown && main_window_ != nullptr) {
      create();
      windowHandle()->setTransientParent(main_window_->window()->windowHandle());
    }
    if (shown && !placed_) {
      adjustSize();
      qt::PlaceOver(this, main_window_.data());
      placed_ = true;
    }
    setVisible(shown);
    if (shown) qt::KeepOnScreen(this);
  }
  if (focus_requests_ != model_.FocusRequests()) {
    focus_requests_ = model_.FocusRequests();
    if (shown) qt::BringToFront(this);
  }
}

void KestProgressView::Tick() {
  // The tick hands control to the event loop itself; a tick that comes due meanwhile waits.
  if (ticking_) return;
  ticking_ = true;
  model_.ProgressTimer_Timer();
  ticking_ = false;
}

void KestProgressView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    model_.Button_Exit_Click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void KestProgressView::closeEvent(QCloseEvent* event) {
  // The close box cancels the run as the Cancel button and Esc do; the model closes the window.
  event->ignore();
  model_.Button_Exit_Click();
}

}  // namespace kest::ui
