#pragma once
// The main window on Qt Widgets: mirrors the KestSync form model and forwards the operator's
// clicks, keys and closing to its handlers. Every widget's object name is the system name of
// its control, so tests find them with findChild.

#include <QMainWindow>
#include <map>

#include "ui/qt/view_support.h"

class QMenu;

namespace kest {
class Program;
}

namespace kest::ui {

class KestSyncView : public QMainWindow {
  Q_OBJECT

 public:
  // The window frame that the designed size includes but Qt's geometry does not.
  static constexpr int kFrameWidthPixels = 8;
  static constexpr int kFrameHeightPixels = 31;

  explicit KestSyncView(Program& program, QWidget* parent = nullptr);
  ~KestSyncView() override;

  // The menu of a menu model (the pop-up menus included), for tests.
  QMenu* MenuOf(const MenuItem& model) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTabs(QWidget* central);
  void BuildLowerRows(QWidget* central);
  void BuildMenus();
  void BindForm();

  Program& program_;
  qt::Bindings bindings_;
  std::map<const MenuItem*, QMenu*> menus_;
  int focus_requests_seen_ = 0;
  int window_state_applied_ = 0;
  bool applying_geometry_ = false;
  // The place of the window's inside as last applied from the model or taken from the window.
  QPoint placed_at_{-1, -1};
};

}  // namespace kest::ui
