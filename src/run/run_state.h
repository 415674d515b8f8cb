#pragma once
// The module-wide state of start-up, configuration and the Go run.

#include <string>

namespace kest {

struct RunState {
  // The computer name (else the library user name) under which queue rows are locked.
  std::string LockOwner;
  bool CancelRequested = false;
  bool TaskRunning = false;
  bool TargetConnectFailed = false;
  // A queued row failed during the run (set by the queue processor).
  bool SyncHadErrors = false;
  bool SettingsLocked = false;
};

}  // namespace kest
