#pragma once
// The pending-rows window on Qt Widgets: a sizable window whose list mirrors ListResults, with
// the list's context menu, header clicks, F5 (seen by the window before its controls) and
// Delete in the list forwarded to the KestSync_Summary form model.

#include <QWidget>

#include "ui/qt/view_support.h"

class QMenu;
class QTreeWidget;

namespace kest {
class Program;
}

namespace kest::ui {

class KestSync_SummaryView : public QWidget {
  Q_OBJECT

 public:
  explicit KestSync_SummaryView(Program& program, QWidget* parent = nullptr);
  ~KestSync_SummaryView() override;

  QMenu* ContextMenu() const { return menu_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitColumns();

  Program& program_;
  qt::Bindings bindings_;
  qt::ModalRunner modal_;
  QTreeWidget* list_ = nullptr;
  QMenu* menu_ = nullptr;
  bool applying_geometry_ = false;
};

}  // namespace kest::ui
