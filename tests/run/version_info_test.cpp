// The version texts of start-up and the date and time forms of the log lines.

#include "run/version_info.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(VersionTexts, ReleaseDateAndBuildNumberComeFromTheVersionNumbers) {
  EXPECT_EQ(FormReleaseDate(2022, 5, 4), "May 4, 2022");
  // The build number is a count of days: May 4, 2022 is 44685 days after December 30, 1899, so a
  // later release date always gives a higher number.
  EXPECT_EQ(FormBuildNumber(2022, 5, 4), "44685");
  EXPECT_EQ(FormReleaseDate(2020, 12, 31), "Dec 31, 2020");
  // The three escaped bytes are the trademark sign in UTF-8.
  EXPECT_EQ(FormMessageTitle(), "KestSync\xE2\x84\xA2 for OpenText eDOCS");
}

// A " (Release)" ending is cut from the version. With both values empty there is no text at all,
// not even the line break.
TEST(VersionTexts, TheSplashNamesTheDmVersionAndItsBuild) {
  struct Case {
    const char* version;
    const char* patch;
    const char* text;
  } cases[] = {
      {"", "", ""},
      {"5.3", "", "\r\n(eDOCS 5.3)"},
      {"5.3", "7", "\r\n(eDOCS 5.3 build 7)"},
      {"5.4 (Release)", "", "\r\n(eDOCS 5.4)"},
      {"5.4 (Release)", "12", "\r\n(eDOCS 5.4build 12)"},
      {"", "12", "\r\n(eDOCS  build 12)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormSplashDmText(c.version, c.patch), c.text) << c.version << "/" << c.patch;
  }
}

TEST(VersionTexts, TheWaitDateIsWrittenYearMonthDay) {
  // The time of day is set but must leave no trace in the text.
  const platform::DateTime t{2026, 12, 14, 21, 5, 7};
  EXPECT_EQ(DateYyyyMmDd(t), "2026-12-14");
}

}  // namespace
}  // namespace kest
