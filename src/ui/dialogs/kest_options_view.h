#pragma once
// The DM settings viewer on Qt Widgets: the library and property lists, the value, Close and a
// status bar of the user's primary library, user name and primary group, mirroring the
// KestOptions form model. The close box closes it like Close.

#include "ui/qt/view_support.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestOptionsView : public qt::FormDialog {
  Q_OBJECT

 public:
  explicit KestOptionsView(Program& program, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Program& program_;
  QWidget* status_ = nullptr;
};

}  // namespace kest::ui
