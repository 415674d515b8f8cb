#pragma once
// The window system as the logic reaches it: the event pump, the modal message box, the mouse
// pointer, the save-file dialog and ending the process. The Qt side lives in src/ui/qt; tests
// script it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kest {

// Message box styles and answers, with the platform's standard values.
namespace mb {
inline constexpr std::int32_t kOkOnly = 0;
inline constexpr std::int32_t kYesNoCancel = 3;
inline constexpr std::int32_t kYesNo = 4;
inline constexpr std::int32_t kRetryCancel = 5;
inline constexpr std::int32_t kCritical = 16;
inline constexpr std::int32_t kQuestion = 32;
inline constexpr std::int32_t kExclamation = 48;
inline constexpr std::int32_t kInformation = 64;
// The second button is the default one (No in a Yes/No box): for questions whose Yes destroys,
// so that Enter alone never does.
inline constexpr std::int32_t kDefaultButton2 = 256;

inline constexpr std::int32_t kAnswerNone = 0;
inline constexpr std::int32_t kAnswerOk = 1;
inline constexpr std::int32_t kAnswerCancel = 2;
inline constexpr std::int32_t kAnswerRetry = 4;
inline constexpr std::int32_t kAnswerYes = 6;
inline constexpr std::int32_t kAnswerNo = 7;
}  // namespace mb

class UiPort {
 public:
  virtual ~UiPort() = default;
  // Hands control to the event loop once, so clicks, keys and timers are served.
  virtual void PumpEvents() = 0;
  // Shows a modal box; returns the answer code, 0 when it could not be shown.
  virtual std::int32_t MessageBox(const std::string& prompt, std::int32_t style,
                                  const std::string& title) = 0;
  // The hourglass while busy, the default pointer otherwise.
  virtual void SetBusyPointer(bool busy) = 0;
  // A save-file dialog; the chosen path, or "" on cancel. `filter` is in the system's form
  // ("Log files (*.log)|*.log"); `default_extension` (without the dot, may be empty) is added
  // to a typed name that has none.
  virtual std::string SaveFileDialog(const std::string& title, const std::string& initial_path,
                                     const std::string& filter,
                                     const std::string& default_extension) = 0;
  // The process's arguments as the platform gives them (without the program's own path).
  virtual std::vector<std::string> ProcessArguments() = 0;
  // Ends the process with the exit code once control returns to the event loop.
  virtual void EndProcess(int exit_code) = 0;
  // Whether the hourglass is showing, so a step can put back the pointer it found.
  virtual bool BusyPointer() { return false; }
  // The main window's native handle, handed to the DM application object as its parent.
  virtual std::intptr_t MainWindowHandle() { return 0; }
  // The screen's width and height in twips; 0 by 0 when the platform does not say.
  virtual std::pair<int, int> ScreenSizeTwips() { return {0, 0}; }
  // Whether the windows are drawn for nobody (the offscreen platform an unattended start runs
  // under): where a window stands then means nothing.
  virtual bool Offscreen() { return false; }
};

}  // namespace kest
