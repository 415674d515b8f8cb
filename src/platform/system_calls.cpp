#include "platform/system_calls.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
// quotes and all. `errors`, where not -1, becomes its standard error. 0 when it cannot be
// started, with the reason (an errno value) in `failure`.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int errors = -1,
            int* failure = nullptr) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) return pid;
  if (failure != nullptr) *failure = spawned;
  return 0;
}

// Runs a command and waits for it; true when it exited with status 0.
bool RunAndWait(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = Spawn(program, args);
  if (pid == 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Collects the child's exit in the background so that it does not linger as a zombie.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}
}  // namespace

bool PosixSystemCalls::LockWorkStation() {
  // Desktop sessions differ; try the common lockers in turn.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
  return RunAndWait("loginctl", {"lock-session"}) || RunAndWait("xdg-screensaver", {"lock"});
}

int PosixSystemCalls::StartViewer(const std::string& path, std::string& reason) {
  // The viewer's standard error goes to a file of its own, read only when it fails: a pipe
  // would break a viewer that writes there after we stopped listening.
  std::string errors_path =
      (std::filesystem::temp_directory_path() / "kestsync-viewer-XXXXXX").string();
  const int errors = mkstemp(errors_path.data());
  if (errors >= 0) unlink(errors_path.c_str());
  int failure = 0;
  const pid_t pid = Spawn(viewer_, {path}, errors, &failure);
  if (pid == 0) {
    if (errors >= 0) close(errors);
    reason = viewer_ + " cannot be started: " + std::strerror(failure);
    return 0;
  }
  viewers_[++last_viewer_] = {pid, errors};
  return last_viewer_;
}

SystemCalls::ViewerState PosixSystemCalls::CheckViewer(int viewer, std::string& reason) {
  const auto it = viewers_.find(viewer);
  if (it == viewers_.end()) return ViewerState::kDone;
  const auto [pid, errors] = it->second;
  int status = 0;
  const pid_t ended = waitpid(pid, &status, WNOHANG);
  if (ended == 0) return ViewerState::kRunning;
  viewers_.erase(it);
  const bool done = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!done) {
    std::string said;
    if (errors >= 0 && lseek(errors, 0, SEEK_SET) == 0) {
      char buffer[4096];
      const ssize_t n = read(errors, buffer, sizeof buffer);
      if (n > 0) said.assign(buffer, static_cast<std::size_t>(n));
    }
    // The last line it wrote says why; without one, how it ended.
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
    if (const auto line = said.find_last_of('\n'); line != std::string::npos) {
      said.erase(0, line + 1);
    }
    if (said.empty()) {
      said = ended == pid && WIFEXITED(status)
                 ? viewer_ + " ended with status " + std::to_string(WEXITSTATUS(status))
                 : viewer_ + " did not end normally";
    }
    reason = said;
  }
  if (errors >= 0) close(errors);
  return done ? ViewerState::kDone : ViewerState::kFailed;
}

PosixSystemCalls::~PosixSystemCalls() {
  // Viewers still showing the file go on by themselves; their ends are collected meanwhile.
  for (const auto& [id, viewer] : viewers_) {
    if (viewer.errors >= 0) close(viewer.errors);
    ReapInBackground(viewer.pid);
  }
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

std::unique_ptr<HeldLock> SystemCalls::HoldLock(const std::string&) {
  return std::make_unique<HeldLock>();
}

namespace {

// A lock on an open file, given up with the file.
class FileLock : public HeldLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {}
  ~FileLock() override {
    if (fd_ >= 0) close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

// FNV-1a: the same name on every build, so that two versions of the program share a lock.
std::uint64_t StableHash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::unique_ptr<HeldLock> PosixSystemCalls::HoldLock(const std::string& name) {
  std::error_code ignored;
  std::filesystem::path folder = lock_folder_;
  if (folder.empty()) folder = std::filesystem::temp_directory_path(ignored);
  if (folder.empty()) folder = "/tmp";
  char file[64];
  std::snprintf(file, sizeof file, "kestsync-%016llx.lock",
                static_cast<unsigned long long>(StableHash(lock_scope_ + "\n" + name)));
  const std::string path = (folder / file).string();
  // Readable by every user, so that a run of another account on the computer finds it too.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::make_unique<HeldLock>();
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool taken = errno == EWOULDBLOCK;
    close(fd);
    if (taken) return nullptr;
    return std::make_unique<HeldLock>();
  }
  return std::make_unique<FileLock>(fd);
}

}  // namespace kest::platform
