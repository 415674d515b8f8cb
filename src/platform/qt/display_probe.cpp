#include "platform/qt/display_probe.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace kest::platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The first platform Qt would try, without its options ("xcb", "offscreen"; "" for its own
// choice).
std::string RequestedPlatform(const std::vector<std::string>& arguments) {
  std::string platform = Environment("QT_QPA_PLATFORM");
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-platform" || arguments[i] == "--platform") platform = arguments[i + 1];
  }
  return platform.substr(0, platform.find_first_of(";:"));
}

// Connects to the X display as Qt's X platform does first.
bool XDisplayAnswers(std::string& why) {
  const std::string display = Environment("DISPLAY");
  if (display.empty()) {
    why = "DISPLAY is not set";
    return false;
  }
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!answers) why = "the X display " + display + " does not answer";
  return answers;
}

// A Wayland compositor listens on its socket in the user's runtime folder.
bool WaylandDisplayAnswers(std::string& why) {
  std::string name = Environment("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  const std::string socket =
      name.front() == '/' ? name : Environment("XDG_RUNTIME_DIR") + "/" + name;
  struct stat info {};
  if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return true;
  why = "no Wayland display answers at " + socket;
  return false;
}

}  // namespace

bool DisplayAvailable(const std::vector<std::string>& arguments, std::string& why) {
  const std::string platform = RequestedPlatform(arguments);
  if (platform.rfind("wayland", 0) == 0) return WaylandDisplayAnswers(why);
  if (!platform.empty() && platform != "xcb") return true;
  if (XDisplayAnswers(why)) return true;
  // Left to itself Qt takes a Wayland session's display.
  std::string wayland_why;
  return platform.empty() && Environment("XDG_SESSION_TYPE") == "wayland" &&
         WaylandDisplayAnswers(wayland_why);
}

}  // namespace kest::platform
