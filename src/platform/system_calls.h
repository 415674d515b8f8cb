#pragma once
// The operating system calls the program makes: the computer name, the workstation lock,
// starting the log viewer and where files may be written. Tests substitute their own.

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace kest::platform {

// A lock held until the object goes (see SystemCalls::HoldLock).
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  // Fills `buffer` with the computer name followed by a NUL and returns true, or returns
  // false leaving the buffer as it was. `buffer` arrives with its full size (255 characters).
  virtual bool GetComputerName(std::string& buffer) = 0;
  // Locks the workstation; false where the desktop offers no lock.
  virtual bool LockWorkStation() = 0;
  // Starts the platform's viewer on the text file, the path passed as one argument, and
  // returns at once: a number to ask after the viewer by (CheckViewer), or 0, with what went
  // wrong in `reason`, when it could not be started.
  virtual int StartViewer(const std::string& path, std::string& reason) = 0;
  enum class ViewerState { kRunning, kDone, kFailed };
  // How a started viewer stands: still running, done (it ended having shown the file or handed
  // it on), or failed, with its own words in `reason`. Done and failed are told once.
  virtual ViewerState CheckViewer(int viewer, std::string& reason) { return ViewerState::kDone; }
  // Whether this process may create files in the folder (false when it does not exist).
  virtual bool CanWriteFolder(const std::string& folder) { return !folder.empty(); }
  // The program's folder among the user's own data ("~/.local/share/KestSync"); "" when the
  // platform has none. It need not exist yet.
  virtual std::string UserDataFolder() { return ""; }
  // Holds the computer-wide lock `name` for as long as the returned object lives; nothing when
  // another holder, of this process or another, has it. A process that ends, killed or not,
  // gives up what it held. Where the platform offers no such locks every call holds one.
  virtual std::unique_ptr<HeldLock> HoldLock(const std::string& name);
};

// The computer name, at most 255 characters; empty when the platform gives none.
std::string GetLocalComputerName(SystemCalls& calls);

// The real calls on a POSIX desktop.
class PosixSystemCalls : public SystemCalls {
 public:
  // `viewer` is the program that opens a text file; the desktop's own opener by default.
  // `lock_scope` tells apart the locks of programs that work on different things under the same
  // names (the DM installation they work on); the lock files are kept in `lock_folder`, the
  // system's temporary folder by default.
  explicit PosixSystemCalls(std::string viewer = "xdg-open", std::string lock_scope = "",
                            std::string lock_folder = "")
      : viewer_(std::move(viewer)),
        lock_scope_(std::move(lock_scope)),
        lock_folder_(std::move(lock_folder)) {}
  ~PosixSystemCalls() override;
  PosixSystemCalls(const PosixSystemCalls&) = delete;
  PosixSystemCalls& operator=(const PosixSystemCalls&) = delete;
  bool GetComputerName(std::string& buffer) override;
  // Asks the session manager, then the screensaver; false where neither answers.
  bool LockWorkStation() override;
  // A viewer that fails, however late (the desktop's opener may take seconds to find that it
  // knows no program for the file), says why on its standard error: its last line is the
  // reason.
  int StartViewer(const std::string& path, std::string& reason) override;
  ViewerState CheckViewer(int viewer, std::string& reason) override;
  bool CanWriteFolder(const std::string& folder) override;
  // $XDG_DATA_HOME/KestSync, else $HOME/.local/share/KestSync.
  std::string UserDataFolder() override;
  // An advisory lock on a file of the lock folder, named after the scope and the lock's name;
  // one that cannot be made is held without it, so that nothing waits for it.
  std::unique_ptr<HeldLock> HoldLock(const std::string& name) override;

 private:
  struct Viewer {
    pid_t pid;
    int errors;  // the file its standard error goes to, -1 for none
  };
  std::string viewer_;
  std::string lock_scope_;
  std::string lock_folder_;
  std::map<int, Viewer> viewers_;
  int last_viewer_ = 0;
};

}  // namespace kest::platform
