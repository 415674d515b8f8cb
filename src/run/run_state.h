#pragma once
// The module-wide state of start-up, configuration and the Go run.

namespace kest {

struct RunState {};

}  // namespace kest
