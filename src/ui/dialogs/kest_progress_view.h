#pragma once
// The progress window on screen: mirrors the KestProgress form model, drives its clock while the
// model's timer is enabled and forwards Cancel (the button or Esc).

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

#include "ui/dialogs/kest_progress.h"
#include "ui/qt/view_support.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QGroupBox;

namespace kest::ui {

class KestProgressView : public QWidget {
  Q_OBJECT

 public:
  // The window stays above `main_window` and first shows over it.
  explicit KestProgressView(KestProgress& model, QWidget* main_window = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Closing it from its title bar is Cancel.
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* AddLabel(Label& model, const char* name);
  void Refresh();
  void Tick();

  KestProgress& model_;
  QPointer<QWidget> main_window_;
  bool placed_ = false;  // the operator's own placement stands from the second batch on
  std::vector<std::pair<Label*, QLabel*>> labels_;
  QGroupBox* frame_info_ = nullptr;
  QGroupBox* frame_progress_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* button_exit_ = nullptr;
  QTimer* timer_ = nullptr;
  bool ticking_ = false;
  int focus_requests_ = 0;
  qt::Bindings bindings_;  // detaches the model's observers before the widgets go
};

}  // namespace kest::ui
