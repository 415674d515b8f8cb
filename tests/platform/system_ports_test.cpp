#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/clock.h"
#include "platform/qt/display_probe.h"
#include "platform/qt/qt_termination_notifier.h"
#include "platform/system_calls.h"
#include "platform/termination_signals.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kest::platform {
namespace {

// An environment variable a test sets (nullptr: unsets), put back as it was afterwards.
struct Env {
  const char* name;
  std::optional<std::string> kept;
  explicit Env(const char* n) : name(n) {
    if (const char* v = std::getenv(n)) kept = v;
  }
  void Set(const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Env() { Set(kept ? kept->c_str() : nullptr); }
};

TEST(GetLocalComputerName, GivesTheNameBeforeTheNulOrNothing) {
  testing::FakeSystemCalls calls;
  calls.computer_name = "ACCOUNTS-PC0015";  // 15 characters
  EXPECT_EQ(GetLocalComputerName(calls), "ACCOUNTS-PC0015");
  calls.computer_name = std::string(254, 'N');
  EXPECT_EQ(GetLocalComputerName(calls).size(), 254u);
  calls.computer_name = std::string(255, 'N');  // no room for the NUL: the call fails
  EXPECT_EQ(GetLocalComputerName(calls), "");
  calls.computer_name.reset();
  EXPECT_EQ(GetLocalComputerName(calls), "");
}

TEST(GetLocalComputerName, ABufferWithoutNulGivesNothing) {
  struct NoNul : SystemCalls {
    bool GetComputerName(std::string& buffer) override {
      buffer.assign(buffer.size(), 'X');
      return true;
    }
    bool LockWorkStation() override { return false; }
    int StartViewer(const std::string&, std::string&) override { return 0; }
  } calls;
  EXPECT_EQ(GetLocalComputerName(calls), "");
}

TEST(GetLocalComputerName, TheRealCallNamesThisMachine) {
  PosixSystemCalls calls;
  const std::string name = GetLocalComputerName(calls);
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.find('\0'), std::string::npos);
}

// Asks after a started viewer until it has ended (bounded: this is no timing test).
SystemCalls::ViewerState EndOf(SystemCalls& calls, int viewer, std::string& reason) {
  auto state = SystemCalls::ViewerState::kRunning;
  for (int i = 0; i < 500 && state == SystemCalls::ViewerState::kRunning; ++i) {
    state = calls.CheckViewer(viewer, reason);
    if (state == SystemCalls::ViewerState::kRunning) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return state;
}

// The viewer gets the path as one argument, however odd the path; a viewer that cannot be
// started is reported as such, and one that gives up says why in its own words.
TEST(PosixSystemCalls, TheViewerGetsThePathAsOneArgument) {
  testing::TempDir temp("kest_viewer");
  ASSERT_FALSE(temp.path().empty());
  const auto& dir = temp.path();
  const auto viewer = dir / "viewer";
  const auto seen = dir / "seen.txt";
  {
    std::ofstream script(viewer);
    script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.string() << ".part'\n"
           << "mv '" << seen.string() << ".part' '" << seen.string() << "'\n";
  }
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);

  const std::string odd_path = (dir / "Kest Sync's log; $HOME `x` *.LOG").string();
  PosixSystemCalls calls(viewer.string());
  std::string reason;
  const int started = calls.StartViewer(odd_path, reason);
  ASSERT_NE(started, 0) << reason;
  EXPECT_EQ(EndOf(calls, started, reason), SystemCalls::ViewerState::kDone) << reason;
  std::ifstream in(seen);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "1|" + odd_path);
  // An ended viewer is told once; after that it is done with.
  EXPECT_EQ(calls.CheckViewer(started, reason), SystemCalls::ViewerState::kDone);

  PosixSystemCalls missing((dir / "no-such-viewer").string());
  EXPECT_EQ(missing.StartViewer(odd_path, reason), 0);
  EXPECT_EQ(reason,
            (dir / "no-such-viewer").string() + " cannot be started: No such file or directory");

  // A viewer that gives up, as the desktop's opener does when it knows no program for the
  // file: its last words are the reason, else how it ended.
  const auto giving_up = dir / "giving-up";
  const auto silent = dir / "silent";
  std::ofstream(giving_up)
      << "#!/bin/sh\necho 'looking for a program' >&2\n"
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  std::ofstream(silent) << "#!/bin/sh\nexit 4\n";
  for (const auto& script : {giving_up, silent}) {
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  PosixSystemCalls giving_up_calls(giving_up.string());
  const int gave_up = giving_up_calls.StartViewer(odd_path, reason);
  ASSERT_NE(gave_up, 0) << reason;
  EXPECT_EQ(EndOf(giving_up_calls, gave_up, reason), SystemCalls::ViewerState::kFailed);
  EXPECT_EQ(reason, "xdg-open: no method available for opening '" + odd_path + "'");
  PosixSystemCalls silent_calls(silent.string());
  const int quiet = silent_calls.StartViewer(odd_path, reason);
  ASSERT_NE(quiet, 0) << reason;
  EXPECT_EQ(EndOf(silent_calls, quiet, reason), SystemCalls::ViewerState::kFailed);
  EXPECT_EQ(reason, silent.string() + " ended with status 4");
}

// Starting the viewer does not wait for it, and its failure is told however late it comes (the
// desktop's opener took seconds to find "x-terminal-emulator: not found"). Here the viewer
// fails once the test lets it.
TEST(PosixSystemCalls, AViewerThatFailsLateIsToldWhenItFails) {
  testing::TempDir temp("kest_late_viewer");
  const auto& dir = temp.path();
  const auto viewer = dir / "late-viewer";
  const auto go = dir / "go";
  std::ofstream(viewer) << "#!/bin/sh\nwhile [ ! -e '" << go.string()
                        << "' ]; do sleep 0.02; done\n"
                           "echo 'x-terminal-emulator: not found' >&2\nexit 3\n";
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  PosixSystemCalls calls(viewer.string());
  std::string reason;
  const int started = calls.StartViewer((dir / "today.LOG").string(), reason);
  ASSERT_NE(started, 0) << reason;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(calls.CheckViewer(started, reason), SystemCalls::ViewerState::kRunning);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ofstream(go) << "";
  EXPECT_EQ(EndOf(calls, started, reason), SystemCalls::ViewerState::kFailed);
  EXPECT_EQ(reason, "x-terminal-emulator: not found");
}

// Where the program may write, and the user's own data folder by the desktop's rules.
TEST(PosixSystemCalls, WritableFoldersAndTheUsersDataFolder) {
  testing::TempDir temp("kest_folders");
  const auto& dir = temp.path();
  PosixSystemCalls calls;
  EXPECT_TRUE(calls.CanWriteFolder(dir.string()));
  const auto file = dir / "a-file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(calls.CanWriteFolder(file.string()));            // not a folder
  EXPECT_FALSE(calls.CanWriteFolder((file / "sub").string()));  // cannot even be made
  EXPECT_FALSE(calls.CanWriteFolder((dir / "missing").string()));
  EXPECT_FALSE(calls.CanWriteFolder(""));
  // The super-user may write into any folder; everybody else is refused a read-only one.
  const auto read_only = dir / "read-only";
  std::filesystem::create_directory(read_only);
  std::filesystem::permissions(
      read_only, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_EQ(calls.CanWriteFolder(read_only.string()), geteuid() == 0);
  std::filesystem::permissions(read_only, std::filesystem::perms::owner_all);

  Env home("HOME"), data("XDG_DATA_HOME");
  struct Case {
    const char* home;
    const char* data;
    const char* folder;
  } cases[] = {
      {"/home/ann", nullptr, "/home/ann/.local/share/KestSync"},
      {"/home/ann", "", "/home/ann/.local/share/KestSync"},
      {"/home/ann", "/srv/data", "/srv/data/KestSync"},
      {"/home/ann", "relative/data", "/home/ann/.local/share/KestSync"},  // to be ignored
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    home.Set(c.home);
    data.Set(c.data);
    EXPECT_EQ(calls.UserDataFolder(), c.folder) << (c.data ? c.data : "(no XDG_DATA_HOME)");
  }
}

// Whether the windows can be shown: the platform Qt is told to use decides what must answer.
TEST(DisplayAvailable, ThePlatformQtIsToldDecidesWhatMustAnswer) {
  Env platform("QT_QPA_PLATFORM"), display("DISPLAY"), wayland("WAYLAND_DISPLAY"),
      session("XDG_SESSION_TYPE");
  struct Case {
    const char* name;
    const char* platform;
    const char* display;
    std::vector<std::string> arguments;
    const char* why;  // nullptr: windows can be shown
  } cases[] = {
      {"offscreen", "offscreen", nullptr, {}, nullptr},
      {"a platform argument", nullptr, nullptr, {"/G", "-platform", "minimal"}, nullptr},
      {"no display", nullptr, nullptr, {"/G", "/X"}, "DISPLAY is not set"},
      {"X named, no display", "xcb", nullptr, {}, "DISPLAY is not set"},
      {"the argument wins", "offscreen", nullptr, {"-platform", "xcb"}, "DISPLAY is not set"},
      {"a display that does not answer",
       nullptr,
       ":4711",
       {},
       "the X display :4711 does not answer"},
      {"Wayland without its socket",
       "wayland",
       nullptr,
       {},
       "no Wayland display answers at /nowhere/wayland-9"},
  };
  wayland.Set("/nowhere/wayland-9");
  session.Set(nullptr);
  for (const auto& c : cases) {
    platform.Set(c.platform);
    display.Set(c.display);
    std::string why;
    EXPECT_EQ(DisplayAvailable(c.arguments, why), c.why == nullptr) << c.name;
    if (c.why != nullptr) {
      EXPECT_EQ(why, c.why) << c.name;
    }
  }
}

// The lock a run holds on its computer: one holder at a time, whichever process asks, until the
// holder lets go or its process ends, however it ends.
TEST(PosixSystemCalls, ALockHasOneHolderUntilItLetsGoOrItsProcessEnds) {
  testing::TempDir folder{"kest_locks"};
  const std::string scope = "/dm/home";
  platform::PosixSystemCalls calls("xdg-open", scope, folder.path().string());
  auto held = calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON");
  ASSERT_TRUE(held);
  EXPECT_FALSE(calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON"));
  // Another name, or another scope, is another lock.
  EXPECT_TRUE(calls.HoldLock("KestSync run of WORKSTATION1 on library PARIS"));
  EXPECT_TRUE(platform::PosixSystemCalls("xdg-open", scope + " elsewhere", folder.path().string())
                  .HoldLock("KestSync run of WORKSTATION1 on library LONDON"));
  held.reset();
  EXPECT_TRUE(calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON"));

  // A child process takes it and is killed while it holds it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto child_lock = calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON");
    const char taken = child_lock ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  EXPECT_FALSE(calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON"));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(calls.HoldLock("KestSync run of WORKSTATION1 on library LONDON"));
  close(ready[0]);
  close(ready[1]);
}

// The first signal only reaches the pipe, where the program takes it at the next turn of its
// event loop; one process has one set of handlers.
TEST(TerminationSignals, TheFirstSignalWaitsInThePipe) {
  TerminationSignals signals_in_pipe;
  ASSERT_TRUE(signals_in_pipe.Install());
  TerminationSignals other;
  EXPECT_FALSE(other.Install());
  EXPECT_EQ(other.ReadFd(), -1);
  EXPECT_TRUE(signals_in_pipe.TakeSignals().empty());
  raise(SIGHUP);
  EXPECT_EQ(signals_in_pipe.TakeSignals(), std::vector<int>{SIGHUP});
  EXPECT_TRUE(signals_in_pipe.TakeSignals().empty());
  EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
  EXPECT_EQ(SignalName(SIGINT), "SIGINT");
  EXPECT_EQ(SignalName(SIGHUP), "SIGHUP");
  EXPECT_EQ(SignalName(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

// In a child process of its own, as a second signal ends the process.
int StatusOfChild(const std::function<int()>& child) {
  const pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(TerminationSignals, ASecondSignalEndsTheProcessAtOnce) {
  const int status = StatusOfChild([] {
    TerminationSignals t;
    if (!t.Install()) return 10;
    raise(SIGTERM);
    if (t.TakeSignals() != std::vector<int>{SIGTERM}) return 11;
    raise(SIGINT);
    return 12;  // not reached: the second signal took its default action
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

// Under nohup SIGHUP is ignored, and so it stays.
TEST(TerminationSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  const int status = StatusOfChild([] {
    signal(SIGHUP, SIG_IGN);
    TerminationSignals t;
    if (!t.Install()) return 10;
    raise(SIGHUP);
    return t.TakeSignals().empty() ? 0 : 11;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(QtTerminationNotifier, HandsTheSignalOverAtTheLoopsNextTurn) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  TerminationSignals t;
  ASSERT_TRUE(t.Install());
  std::vector<int> handed;
  QtTerminationNotifier notifier(t, [&](int s) { handed.push_back(s); });
  raise(SIGTERM);
  EXPECT_TRUE(handed.empty());  // never inside the signal handler
  for (int i = 0; i < 500 && handed.empty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(handed, std::vector<int>{SIGTERM});
}

TEST(DateTime, SerialsWeekdaysAndSecondsAgree) {
  struct Case {
    DateTime t;
    int weekday;
    double serial;
  } cases[] = {
      {{1899, 12, 30, 0, 0, 0}, 6, 0.0},
      {{1970, 1, 1, 0, 0, 0}, 4, 25569.0},
      {{2026, 12, 13, 12, 0, 0}, 0, 46369.5},
      {{2000, 2, 29, 18, 0, 0}, 2, 36585.75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.Weekday(), c.weekday) << c.t.ToIso();
    EXPECT_DOUBLE_EQ(c.t.ToSerial(), c.serial) << c.t.ToIso();
    EXPECT_EQ(DateTime::FromSerial(c.serial), c.t);
    EXPECT_EQ(DateTime::FromSeconds(c.t.ToSeconds()), c.t);
  }
  EXPECT_EQ((DateTime{2026, 1, 2, 3, 4, 5}.ToIso()), "2026-01-02 03:04:05");
}

TEST(FakeClock, SleepingAdvancesAcrossMidnight) {
  testing::FakeClock clock;
  clock.now = {2026, 12, 31, 23, 59, 59};
  clock.SleepOneSecond();
  EXPECT_EQ(clock.Now(), (DateTime{2027, 1, 1, 0, 0, 0}));
  EXPECT_EQ(clock.sleeps, 1);
}

}  // namespace
}  // namespace kest::platform
