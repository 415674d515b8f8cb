#pragma once
// The module-wide state of the core services: the log, the DM objects, the current library.

namespace kest {

struct CoreState {};

}  // namespace kest
