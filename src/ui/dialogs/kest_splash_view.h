#pragma once
// The splash window and About box on Qt Widgets: a borderless window, blue round a light grey
// panel, that mirrors the KestSplash form model. A key that produces a character, or a click on
// the bare panel, reaches the model's closing handlers.

#include <QPointer>
#include <QWidget>

#include "ui/qt/view_support.h"

namespace kest {
class Program;
}

namespace kest::ui {

class KestSplashView : public QWidget {
  Q_OBJECT

 public:
  // The splash is centred on the screen; the About box over `main_window` when that is shown.
  explicit KestSplashView(Program& program, QWidget* main_window = nullptr);
  ~KestSplashView() override;

  // The product logo, drawn rather than stored.
  static QPixmap Logo(int size);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Program& program_;
  QPointer<QWidget> main_window_;
  qt::Bindings bindings_;
  qt::ModalRunner modal_;
  int focus_requests_seen_ = 0;
};

}  // namespace kest::ui
