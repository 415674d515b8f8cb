#include "platform/system_calls.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace kest::platform {

std::string GetLocalComputerName(SystemCalls& calls) {
  std::string buffer(255, ' ');
  if (!calls.GetComputerName(buffer)) return "";
  const auto nul = buffer.find('\0');
  if (nul == std::string::npos) return "";
  return buffer.substr(0, nul);
}

bool PosixSystemCalls::GetComputerName(std::string& buffer) {
  if (buffer.empty()) return false;
  std::vector<char> name(buffer.size() + 1, '\0');
  if (gethostname(name.data(), name.size() - 1) != 0) return false;
  std::string host(name.data());
  if (host.size() >= buffer.size()) return false;  // the name and its NUL must fit
  // Like the Windows call, the name comes back upper-cased and without a domain.
  if (auto dot = host.find('.'); dot != std::string::npos) host.resize(dot);
  for (auto& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  buffer.replace(0, host.size(), host);
  buffer[host.size()] = '\0';
  return true;
}

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  return true;
}

namespace {
// Runs a command and waits for it; true when it exited with status 0.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

bool PosixSystemCalls::LockWorkStation() {
  // Desktop sessions differ; try the common lockers in turn.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
  return RunAndWait("loginctl", {"lock-session"}) || RunAndWait("xdg-screensaver", {"lock"});
}

bool PosixSystemCalls::OpenInViewer(const std::string& path) {
  return SpawnDetached("xdg-open", {path});
}

}  // namespace kest::platform
