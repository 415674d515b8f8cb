#pragma once
// Local and UTC date and time, and the one-second wait, as ports so that tests control time.

#include <cstdint>
#include <string>

namespace kest::platform {

// A local date and time to the second.
struct DateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // 0 = Sunday ... 6 = Saturday.
  int Weekday() const;
  // Days since 1899-12-30 with the time as the fraction, the usual serial date.
  double ToSerial() const;
  static DateTime FromSerial(double serial);
  // Whole seconds since 1970-01-01 as if the date were UTC (for differences only).
  std::int64_t ToSeconds() const;
  static DateTime FromSeconds(std::int64_t seconds);
  // Seconds since midnight.
  int SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
  // "YYYY-MM-DD HH:MM:SS".
  std::string ToIso() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // The same moment in UTC: what several computers can compare.
  virtual DateTime UtcNow() = 0;
  // Seconds since midnight with their fraction (the log stamp's hundredths come from it).
  virtual double Timer() { return Now().SecondsOfDay(); }
  // Blocks for one second (the fake clock advances instead).
  virtual void SleepOneSecond() = 0;
};

class SystemClock : public Clock {
 public:
  DateTime Now() override;
  DateTime UtcNow() override;
  double Timer() override;
  void SleepOneSecond() override;
};

}  // namespace kest::platform
