#include "platform/system_calls.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <thread>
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

namespace {
// Starts the program without a shell; each argument reaches it as one argument, blanks,
// quotes and all. 0 when it cannot be started.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 0;
  return pid;
}

// Runs a command and waits for it; true when it exited with status 0.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = Spawn(program, args);
  if (pid == 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = Spawn(program, args);
  if (pid == 0) return false;
  // Collect the child's exit in the background so that it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool PosixSystemCalls::LockWorkStation() {
  // Desktop sessions differ; try the common lockers in turn.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
  return RunAndWait("loginctl", {"lock-session"}) || RunAndWait("xdg-screensaver", {"lock"});
}

bool PosixSystemCalls::OpenInViewer(const std::string& path) {
  return SpawnDetached(viewer_, {path});
}

bool PosixSystemCalls::CanWriteFolder(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string PosixSystemCalls::UserDataFolder() {
  // The desktop's base directories: a relative XDG_DATA_HOME is to be ignored.
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/KestSync";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/KestSync";
  return "";
}

}  // namespace kest::platform
