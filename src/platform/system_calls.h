#pragma once
// The operating system calls the program makes: the computer name, the workstation lock,
// starting the log viewer and where files may be written. Tests substitute their own.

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
  // Opens the text file in the platform's viewer; the path is passed as one argument. False,
  // with what went wrong in `reason`, when the viewer could not be started or gave up at once.
  virtual bool OpenInViewer(const std::string& path, std::string& reason) = 0;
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
  bool GetComputerName(std::string& buffer) override;
  // Asks the session manager, then the screensaver; false where neither answers.
  bool LockWorkStation() override;
  // The viewer is given a moment to fail (the desktop's opener gives up at once when it knows
  // no program for the file); its own words on standard error are the reason.
  bool OpenInViewer(const std::string& path, std::string& reason) override;
  bool CanWriteFolder(const std::string& folder) override;
  // $XDG_DATA_HOME/KestSync, else $HOME/.local/share/KestSync.
  std::string UserDataFolder() override;
  // An advisory lock on a file of the lock folder, named after the scope and the lock's name;
  // one that cannot be made is held without it, so that nothing waits for it.
  std::unique_ptr<HeldLock> HoldLock(const std::string& name) override;

 private:
  std::string viewer_;
  std::string lock_scope_;
  std::string lock_folder_;
};

}  // namespace kest::platform
