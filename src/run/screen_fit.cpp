/*
 * Clamps each axis separately; taking the maximum with 0 last gives an oversized window 0: width
 * 1200 on 1000 yields 0, not -200.
 */
#include "run/screen_fit.h"

#include <algorithm>

#include "core/ui_port.h"

namespace kest {

std::pair<int, int> KeptOnScreen(UiPort& ui, int left, int top, int width, int height) {
  const auto [screen_width, screen_height] = ui.ScreenSizeTwips();
  if (screen_width > 0) left = std::max(0, std::min(left, screen_width - width));
  if (screen_height > 0) top = std::max(0, std::min(top, screen_height - height));
  return {left, top};
}

}  // namespace kest
