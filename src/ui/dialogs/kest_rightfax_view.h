#pragma once
// The RightFax export settings dialog on Qt Widgets, mirroring the KestRightFax form model; the
// close box closes it without saving or asking.

#include "ui/qt/view_support.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestRightFaxView : public qt::FormDialog {
  Q_OBJECT

 public:
  explicit KestRightFaxView(Program& program, QWidget* parent = nullptr);
};

}  // namespace kest::ui
