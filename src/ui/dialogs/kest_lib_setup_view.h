#pragma once
// The setup window on Qt Widgets: mirrors the KestLibSetup form model (its lists of check boxes
// grow and shrink with the model) and forwards the operator's choices, clicks and keys: F11 and
// F12 wherever the focus is, Enter to the default button "&Make Triggers" while it can be
// pressed, Esc and the title bar's close box to the closing steps. Every widget's object name
// is the system name of its control (list entries: "LibBox(0)", "TableBox(2)", ...).

#include <QWidget>
#include <vector>

#include "ui/qt/view_support.h"

class QCheckBox;
class QGroupBox;

namespace kest {
class Program;
}

namespace kest::ui {

class KestLibSetupView : public QWidget {
  Q_OBJECT

 public:
  explicit KestLibSetupView(Program& program, QWidget* parent = nullptr);
  ~KestLibSetupView() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Where the operator moves the window, the model keeps it.
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct List {
    CheckBoxArray* model;
    QGroupBox* frame;
    const char* name;
    std::vector<QCheckBox*> boxes;
  };
  QGroupBox* AddFrame(Frame& model, QWidget* parent, const char* name);
  void Rebuild(List& list);
  void Detach(List& list);

  Program& program_;
  qt::Bindings bindings_;
  List lib_box_{};
  List table_box_{};
  int focus_requests_seen_ = 0;
  // The model's position last put on screen: the window is moved only when the model moves it.
  QPoint placed_{-1, -1};
  bool applying_geometry_ = false;
};

}  // namespace kest::ui
