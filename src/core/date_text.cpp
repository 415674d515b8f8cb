/*
 * Writes a DateTime as fixed English texts, with its own day and month names and AM/PM marks, so
 * the result does not follow the locale. The functions work independently of one another; the two
 * 12-hour forms share the helpers for hour and designator.
 */
#include "core/date_text.h"

#include <cstdio>

namespace kest {

namespace {
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Hours 0 and 12 are both written as 12, so only the designator tells them apart: 0 is 12 AM, 12
// is 12 PM, 13 is 1 PM.
int Hour12(int hour) {
  return hour % 12 == 0 ? 12 : hour % 12;
}
const char* Designator(int hour) {
  return hour < 12 ? "AM" : "PM";
}
}  // namespace

std::string DateDigits(const platform::DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
  return buf;
}

std::string TimeOfDay(const platform::DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string LongDate(const platform::DateTime& t) {
  // A month outside 1 to 12 is written as January instead of reading past the table.
  const int month = t.month >= 1 && t.month <= 12 ? t.month : 1;
  return std::string(kDayNames[t.Weekday()]) + ", " + kMonthNames[month - 1] + " " +
         std::to_string(t.day) + ", " + std::to_string(t.year);
}

std::string LongTime(const platform::DateTime& t) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", Hour12(t.hour), t.minute, t.second,
                Designator(t.hour));
  return buf;
}

std::string Time12(const platform::DateTime& t) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s", Hour12(t.hour), t.minute, t.second,
                Designator(t.hour));
  return buf;
}

}  // namespace kest
