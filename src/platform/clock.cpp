/*
 * Converts between calendar fields, seconds since 1970 and serial day numbers, and reads the
 * system's time. Both directions rest on a pair of inverse civil-date helpers: ToSerial builds on
 * ToSeconds, and FromSerial rounds to whole seconds and goes through FromSeconds. Fields are
 * neither checked nor shifted between time zones, so a local DateTime yields local seconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace kest::platform {

namespace {
// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; 1970-01-01 becomes year 1969, day
  // 306, and ends as 719468 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil; mp counts months from March = 0, so January and February (10 and 11)
// move into the next year.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

constexpr std::int64_t kSerialEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01
}  // namespace

int DateTime::Weekday() const {
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The remainder can be negative before 1970, hence the + 7: day -1 gives (-1 + 7 + 4) % 7 = 3, a
  // Wednesday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
}

std::int64_t DateTime::ToSeconds() const {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
         SecondsOfDay();
}

DateTime DateTime::FromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates toward zero: -1 second gives day 0, rest -1, corrected here to day -1, rest
  // 86399, or 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

double DateTime::ToSerial() const {
  return static_cast<double>(ToSeconds()) / 86400.0 - static_cast<double>(kSerialEpochDays);
}

DateTime DateTime::FromSerial(double serial) {
  const double seconds = (serial + static_cast<double>(kSerialEpochDays)) * 86400.0;
  // Most seconds are not exact binary fractions of a day, so truncating instead of rounding could
  // land one second early.
  return FromSeconds(static_cast<std::int64_t>(std::llround(seconds)));
}

std::string DateTime::ToIso() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

namespace {
DateTime FromTm(const std::tm& tm) {
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  return t;
}
}  // namespace

DateTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FromTm(local);
}

DateTime SystemClock::UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return FromTm(utc);
}

double SystemClock::Timer() {
  const auto now = std::chrono::system_clock::now();
  // Whole seconds and fraction come from one clock reading; two readings could straddle a second
  // and disagree.
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(secs)).count();
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + fraction;
}

void SystemClock::SleepOneSecond() {
  std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace kest::platform
