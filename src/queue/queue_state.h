#pragma once
// The module-wide state of queue processing.

namespace kest {

struct QueueState {};

}  // namespace kest
