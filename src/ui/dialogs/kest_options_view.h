#pragma once
// The DM settings viewer on Qt Widgets: the library and property lists, the value, Close and a
// status bar of the user's primary library, user name and primary group, mirroring the
// KestOptions form model.

#include <QWidget>

#include "ui/qt/view_support.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestOptionsView : public QWidget {
  Q_OBJECT

 public:
  explicit KestOptionsView(Program& program, QWidget* parent = nullptr);
  ~KestOptionsView() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Program& program_;
  qt::Bindings bindings_;
  qt::ModalRunner modal_;
};

}  // namespace kest::ui
