#pragma once
// The column-exclusion dialog on Qt Widgets: the frame of check boxes that the menu editor lays
// out in the KestExclude form model, OK and Cancel; the close box closes it like Cancel.

#include <vector>

#include "ui/qt/view_support.h"

class QCheckBox;
class QGroupBox;

namespace kest {
class Program;
}

namespace kest::ui {

class KestExcludeView : public qt::FormDialog {
  Q_OBJECT

 public:
  explicit KestExcludeView(Program& program, QWidget* parent = nullptr);
  ~KestExcludeView() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RebuildChecks();

  Program& program_;
  QGroupBox* frame_ = nullptr;
  std::vector<QCheckBox*> checks_;
};

}  // namespace kest::ui
