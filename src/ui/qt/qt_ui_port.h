#pragma once
// The window system as the logic reaches it, on Qt Widgets: message boxes with the platform's
// style values and answer codes, the event pump, the hourglass, the save-file dialog, the
// process's arguments and ending the process.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "core/ui_port.h"

namespace kest::ui::qt {

// The message box's buttons, icon and default button for a style value (buttons in the low
// bits, the icon in 16..64, the default button in 256 and 512).
struct MessageBoxLook {
  int buttons = 0;         // QMessageBox::StandardButtons
  int icon = 0;            // QMessageBox::Icon
  int default_button = 0;  // QMessageBox::StandardButton, 0 for the platform's choice
  int escape_button = 0;   // QMessageBox::StandardButton, 0 for none
};
MessageBoxLook LookOfStyle(std::int32_t style);
// How wide a window must be for its title bar to show its whole title.
int TitleWidth(const QWidget& window);
// The answer code of a clicked standard button (0 for none).
std::int32_t AnswerOfButton(int standard_button);
// A save-file filter in the system's form ("Text (*.txt)|*.txt|All files|*.*") for Qt's dialog.
QString QtFileFilter(const std::string& filter);

class QtUiPort : public UiPort {
 public:
  // `arguments` stands in for the process's own (tests); by default the application's are used.
  QtUiPort() = default;
  explicit QtUiPort(QStringList arguments);

  void PumpEvents() override;
  std::int32_t MessageBox(const std::string& prompt, std::int32_t style,
                          const std::string& title) override;
  void SetBusyPointer(bool busy) override;
  std::string SaveFileDialog(const std::string& title, const std::string& initial_path,
                             const std::string& filter,
                             const std::string& default_extension) override;
  std::vector<std::string> ProcessArguments() override;
  // Remembers the exit code and quits the event loop when it runs; a call before the loop
  // started makes Exec return at once.
  void EndProcess(int exit_code) override;
  bool BusyPointer() override { return busy_; }
  // The native handle of the window set with SetMainWindow, 0 before.
  std::intptr_t MainWindowHandle() override;
  // The primary screen's size; 0 by 0 without a screen.
  std::pair<int, int> ScreenSizeTwips() override;
  // Under the offscreen platform, or without a window system at all.
  bool Offscreen() override;

  void SetMainWindow(QWidget* window) { main_window_ = window; }

  // Runs the application's event loop unless the process has already been ended; the exit code.
  int Exec();
  bool EndRequested() const { return end_requested_; }
  int ExitCode() const { return exit_code_; }

 private:
  // The window a message box or file dialog belongs to, and is centred over.
  QWidget* DialogParent() const;

  QPointer<QWidget> main_window_;
  bool busy_ = false;
  bool end_requested_ = false;
  int exit_code_ = 0;
  bool has_arguments_ = false;
  QStringList arguments_;
};

}  // namespace kest::ui::qt
