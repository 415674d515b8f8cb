#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.h"
#include "platform/system_calls.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace kest::platform {
namespace {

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
    bool OpenInViewer(const std::string&) override { return false; }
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

// The viewer gets the path as one argument, however odd the path; a viewer that cannot be
// started is reported as such.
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
  ASSERT_TRUE(calls.OpenInViewer(odd_path));
  // The viewer runs on its own; wait for what it wrote (bounded, this is no timing test).
  for (int i = 0; i < 500 && !std::filesystem::exists(seen); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(seen);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "1|" + odd_path);

  PosixSystemCalls missing((dir / "no-such-viewer").string());
  EXPECT_FALSE(missing.OpenInViewer(odd_path));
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
