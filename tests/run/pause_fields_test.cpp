// What the operator types into the pause times, brought into "HH:MM".

#include <gtest/gtest.h>

#include "run/pause_fields.h"

namespace kest {
namespace {

TEST(PauseFields, LeavingAFieldCutsToFiveAndReadsDigitsAsHoursAndMinutes) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"9:30", "09:30"},     {"17:05", "17:05"}, {"", "00:00"},
      {"12:45:00", "12:45"}, {"930", "09:30"},   {"1730", "17:30"},
      {"0005", "00:05"},     {"abcde", "ab:de"}, {"25:00", "25:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalisePauseFieldOnLeave(c.typed), c.shown) << c.typed;
}

TEST(PauseFields, ThePauseCheckPadsToFourOnly) {
  struct Case {
    const char* field;
    const char* used;
  } cases[] = {
      {"930", "09:30"},
      {"1730", "17:30"},
      {"17:30", "17:30"},
      {"", "00:00"},
      // A time of day stays that time (the padding alone would make "9::30" of it).
      {"9:30", "09:30"},
      {"0:00", "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalisePauseFieldForCheck(c.field), c.used) << c.field;
}

TEST(PauseFields, TimesAreShownInTheTwelveHourForm) {
  EXPECT_EQ(FormatTimeAmPm("17:00"), "05:00 PM");
  EXPECT_EQ(FormatTimeAmPm("00:30"), "12:30 AM");
  EXPECT_EQ(FormatTimeAmPm("12:00"), "12:00 PM");
  EXPECT_EQ(FormatTimeAmPm("x"), "x");
  EXPECT_EQ(FormatTimeHhMm("9:05"), "09:05");
}

}  // namespace
}  // namespace kest
