#pragma once
// Fakes of the ports: a clock tests move by hand, a scripted window system, scripted
// operating-system calls, and a Program wired to all of them.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/ui_port.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/memory_settings.h"
#include "platform/system_calls.h"
#include "support/scripted_fusion.h"
#include "support/temp_dir.h"

namespace kest::testing {

class FakeClock : public platform::Clock {
 public:
  FakeClock() { now = {2026, 12, 14, 9, 0, 0}; }  // a Monday morning
  platform::DateTime Now() override { return now; }
  // The fake computer keeps its local time in UTC.
  platform::DateTime UtcNow() override { return now; }
  double Timer() override { return now.SecondsOfDay() + fraction; }
  void SleepOneSecond() override {
    ++sleeps;
    Advance(1);
    if (on_sleep) on_sleep();
  }
  void Advance(std::int64_t seconds) {
    now = platform::DateTime::FromSeconds(now.ToSeconds() + seconds);
  }
  platform::DateTime now;
  double fraction = 0;  // of the present second, for the log stamp's hundredths
  int sleeps = 0;
  // Runs at the end of each sleep, as the window system serves clicks and keys while the
  // program sleeps.
  std::function<void()> on_sleep;
};

class ScriptedUi : public UiPort {
 public:
  struct Box {
    std::string prompt;
    std::int32_t style;
    std::string title;
  };
  // Answers given to boxes in order; when none is left, `default_answer`.
  std::deque<std::int32_t> answers;
  std::int32_t default_answer = mb::kAnswerOk;
  std::vector<Box> boxes;
  int pumps = 0;
  std::vector<bool> pointer_changes;
  bool busy = false;
  std::deque<std::string> save_paths;
  std::vector<std::string> arguments;
  std::optional<int> ended_with;
  // Runs on each pump, e.g. to press Cancel in the middle of a run.
  std::function<void()> on_pump;
  // The screen's width and height in twips; 0 by 0: unknown.
  std::pair<int, int> screen_twips{0, 0};
  // The status line as it stood at each pump (every status line is shown with one), a line
  // equal to the one before counted once. Filled once WatchStatus has named the program.
  std::vector<std::string> status_lines;
  void WatchStatus(Program& program);

  void PumpEvents() override {
    ++pumps;
    if (status_caption_) {
      std::string line = status_caption_();
      if (!line.empty() && (status_lines.empty() || status_lines.back() != line)) {
        status_lines.push_back(std::move(line));
      }
    }
    if (on_pump) on_pump();
  }
  std::int32_t MessageBox(const std::string& prompt, std::int32_t style,
                          const std::string& title) override {
    boxes.push_back({prompt, style, title});
    if (answers.empty()) return default_answer;
    const auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetBusyPointer(bool b) override {
    busy = b;
    pointer_changes.push_back(b);
  }
  std::string SaveFileDialog(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    if (save_paths.empty()) return "";
    auto p = save_paths.front();
    save_paths.pop_front();
    return p;
  }
  std::vector<std::string> ProcessArguments() override { return arguments; }
  void EndProcess(int exit_code) override { ended_with = exit_code; }
  bool BusyPointer() override { return busy; }
  std::pair<int, int> ScreenSizeTwips() override { return screen_twips; }
  bool Offscreen() override { return offscreen; }
  bool offscreen = false;

 private:
  std::function<std::string()> status_caption_;
};

class FakeSystemCalls : public platform::SystemCalls {
 public:
  // Nothing: the name query fails.
  std::optional<std::string> computer_name = std::string("WORKSTATION1");
  bool lock_available = true;
  int locks = 0;
  // The file each viewer started shows; a viewer's number is its place here, from 1.
  std::vector<std::string> viewed;
  // Runs as the viewer starts, e.g. to look at the status line then.
  std::function<void()> on_view;
  // Viewers that have ended, by number: "" when done, else why they failed. A started viewer
  // not named here runs on.
  std::map<int, std::string> viewer_ends;

  bool GetComputerName(std::string& buffer) override {
    if (!computer_name || computer_name->size() >= buffer.size()) return false;
    buffer.replace(0, computer_name->size(), *computer_name);
    buffer[computer_name->size()] = '\0';
    return true;
  }
  bool LockWorkStation() override {
    if (!lock_available) return false;
    ++locks;
    return true;
  }
  int StartViewer(const std::string& path, std::string& reason) override {
    viewed.push_back(path);
    if (on_view) on_view();
    reason = viewer_failure;
    return viewer_failure.empty() ? static_cast<int>(viewed.size()) : 0;
  }
  ViewerState CheckViewer(int viewer, std::string& reason) override {
    const auto it = viewer_ends.find(viewer);
    if (it == viewer_ends.end()) return ViewerState::kRunning;
    reason = it->second;
    viewer_ends.erase(it);
    return reason.empty() ? ViewerState::kDone : ViewerState::kFailed;
  }
  // Why the viewer cannot be started; empty: it starts.
  std::string viewer_failure;
  // Folders this process may not write to, as a system-wide installation's folder is.
  std::set<std::string> read_only_folders;
  // The user's data folder; "" for none.
  std::string user_data_folder;
  bool CanWriteFolder(const std::string& folder) override {
    return !folder.empty() && read_only_folders.count(folder) == 0;
  }
  std::string UserDataFolder() override { return user_data_folder; }
  // The locks held on the computer, by name: programs that share the set are on one computer.
  std::shared_ptr<std::set<std::string>> held_locks = std::make_shared<std::set<std::string>>();
  std::unique_ptr<platform::HeldLock> HoldLock(const std::string& name) override;
};

// A registry held in memory: key paths (upper-cased) to values.
class FakeRegistry : public platform::RegistryKeyFactory {
 public:
  void Set(const std::string& key_path, const std::string& name, const std::string& value);
  std::unique_ptr<platform::RegistryKey> NewKey() override;
  int keys_created = 0;
  std::map<std::string, std::map<std::string, std::string>> values;
};

// A Program wired to fakes; tests reach the fakes through the members.
struct TestRig {
  TestRig();
  // Where the program's log goes unless a test names another file: never the working folder.
  TempDir log_dir{"kest_log"};
  FakeClock clock;
  ScriptedUi ui;
  FakeSystemCalls system;
  FakeRegistry registry;
  platform::MemorySettings settings;
  ScriptedInstallation dm;
  std::unique_ptr<Program> program;

  Ports MakePorts();
};

}  // namespace kest::testing
