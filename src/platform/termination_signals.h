#pragma once
// SIGTERM, SIGINT and SIGHUP (a scheduler's stop, Ctrl+C, a closed terminal) as a request to
// end in order. The first signal is only written into a pipe, whose reading end the event loop
// watches, so the program reacts at its next turn of the loop and not inside the handler. A
// second signal ends the process at once, by the signal's default action.

#include <string>
#include <vector>

namespace kest::platform {

class TerminationSignals {
 public:
  TerminationSignals() = default;
  // Puts back the handlers found at Install and closes the pipe.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Opens the pipe and installs the handlers; false when that fails or another instance is
  // installed (a signal handler can serve only one). A signal ignored when the process started
  // (SIGHUP under nohup) stays ignored.
  bool Install();
  // The pipe's reading end, readable once a signal has come; -1 before Install.
  int ReadFd() const { return read_fd_; }
  // The signals that have come since the last call, in their order; empty when none.
  std::vector<int> TakeSignals();

 private:
  bool installed_ = false;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

// "SIGTERM", "SIGINT", "SIGHUP", else "signal " + the number.
std::string SignalName(int signal_number);

}  // namespace kest::platform
