#pragma once
// The module-wide state of the source-library setup.

#include <string>

namespace kest {

struct SetupState {
  // What the setup window is opened for: "Setup" or "Initialize" (any other value counts as
  // "Setup"). The main window's Setup Source and Initialize commands set it.
  std::string SetupMode;
};

}  // namespace kest
