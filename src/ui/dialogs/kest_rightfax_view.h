#pragma once
// The RightFax export settings dialog on Qt Widgets, mirroring the KestRightFax form model; the
// close box closes it without saving or asking.

#include <QWidget>

#include "ui/qt/view_support.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestRightFaxView : public QWidget {
  Q_OBJECT

 public:
  explicit KestRightFaxView(Program& program, QWidget* parent = nullptr);
  ~KestRightFaxView() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Program& program_;
  qt::Bindings bindings_;
  qt::ModalRunner modal_;
};

}  // namespace kest::ui
