#include "platform/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kest::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// A signal handler reaches only what is global: the pipe of the one installed instance and
// whether a signal came before.
volatile std::sig_atomic_t g_signal_seen = 0;
volatile std::sig_atomic_t g_write_fd = -1;
struct sigaction g_previous[kSignalCount];

// Async-signal-safe calls only.
void OnSignal(int signal_number) {
  if (g_signal_seen != 0) {
    // The second request: end now, as the signal would have without us. The signal is blocked
    // while this handler runs and is taken, with its default action, as soon as it returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
    return;
  }
  g_signal_seen = 1;
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  if (write(g_write_fd, &byte, 1) < 0) {
    // The pipe is full or gone: nothing more can be done here.
  }
  errno = saved_errno;
}

}  // namespace

bool TerminationSignals::Install() {
  if (installed_ || g_write_fd != -1) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd = write_fd_;
  g_signal_seen = 0;

  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One handler at a time: a SIGINT during the SIGTERM handler waits until it has returned.
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &action, nullptr);
  }
  installed_ = true;
  return true;
}

TerminationSignals::~TerminationSignals() {
  if (installed_) {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_write_fd = -1;
    g_signal_seen = 0;
  }
  if (read_fd_ != -1) close(read_fd_);
  if (write_fd_ != -1) close(write_fd_);
}

std::vector<int> TerminationSignals::TakeSignals() {
  std::vector<int> taken;
  if (read_fd_ == -1) return taken;
  unsigned char buffer[16];
  for (;;) {
    const ssize_t n = read(read_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) taken.push_back(buffer[i]);
  }
  return taken;
}

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal_number);
  }
}

}  // namespace kest::platform
