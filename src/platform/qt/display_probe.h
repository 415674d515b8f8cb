#pragma once
// Whether the windows can be shown at all: a scheduler's job runs without a display, and Qt
// ends a process that asks for windows there at once.

#include <string>
#include <vector>

namespace kest::platform {

// The platform Qt is told to use (a "-platform" argument, else QT_QPA_PLATFORM, else its own
// choice, the X display or a Wayland session's) and, where that platform needs a display
// server, whether one answers. False, with the reason in `why`, where none does. A platform
// that needs no display server (offscreen, minimal, vnc, a frame buffer) is taken as it is.
bool DisplayAvailable(const std::vector<std::string>& arguments, std::string& why);

}  // namespace kest::platform
