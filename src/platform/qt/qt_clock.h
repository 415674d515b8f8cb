#pragma once
// The system clock for a program with windows: its one-second wait serves the window meanwhile,
// so that a pause or the wait between passes never leaves the window unpainted.

#include "platform/clock.h"

namespace kest::platform {

class QtClock : public SystemClock {
 public:
  // Runs the event loop for one second; returns early only when the application is quitting.
  void SleepOneSecond() override;
};

}  // namespace kest::platform
