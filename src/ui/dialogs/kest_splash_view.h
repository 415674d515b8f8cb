#pragma once
// The splash window and About box on Qt Widgets: a borderless window, blue round a light grey
// panel, that mirrors the KestSplash form model. A key that produces a character, or a click on
// the bare panel, reaches the model's closing handlers.

#include <QWidget>

#include "ui/qt/view_support.h"

class QEventLoop;

namespace kest {
class Program;
}

namespace kest::ui {

class KestSplashView : public QWidget {
  Q_OBJECT

 public:
  explicit KestSplashView(Program& program, QWidget* parent = nullptr);
  ~KestSplashView() override;

  // The product logo, drawn rather than stored.
  static QPixmap Logo(int size);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void RunModal();

  Program& program_;
  qt::Bindings bindings_;
  QEventLoop* modal_loop_ = nullptr;
  int focus_requests_seen_ = 0;
};

}  // namespace kest::ui
