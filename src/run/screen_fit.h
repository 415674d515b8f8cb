#pragma once
// Keeping a window on the screen.

#include <utility>

namespace kest {

class UiPort;

// The left and top nearest to those given at which a window of the size lies wholly on the
// screen (0 where it is larger than the screen). Along a direction whose size the platform does
// not give, the position stays as it is.
std::pair<int, int> KeptOnScreen(UiPort& ui, int left, int top, int width, int height);

}  // namespace kest
