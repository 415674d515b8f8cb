#include "fusion/sqlite/dialect/server_dates.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

// Reads exactly `digits` digits at `pos`.
bool Digits(std::string_view s, std::size_t& pos, int digits, int& value) {
  if (pos + static_cast<std::size_t>(digits) > s.size()) return false;
  value = 0;
  for (int k = 0; k < digits; ++k) {
    const char c = s[pos + static_cast<std::size_t>(k)];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  pos += static_cast<std::size_t>(digits);
  return true;
}

// One or two digits (for M/D/YYYY forms).
bool ShortNumber(std::string_view s, std::size_t& pos, int& value) {
  if (Digits(s, pos, 2, value)) return true;
  return Digits(s, pos, 1, value);
}

bool ValidDate(int y, int m, int d) {
  using namespace std::chrono;
  return y >= 1753 && y <= 9999 &&
         year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}
             .ok();
}

std::string Format(int y, int mo, int d, int h, int mi, int s) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buffer;
}

// "HH:MM[:SS[.fff]]" at `pos` up to the end.
bool Time(std::string_view s, std::size_t pos, int& h, int& mi, int& sec) {
  h = mi = sec = 0;
  if (pos >= s.size()) return true;
  if (!ShortNumber(s, pos, h) || pos >= s.size() || s[pos++] != ':' || !Digits(s, pos, 2, mi)) {
    return false;
  }
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!Digits(s, pos, 2, sec)) return false;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
    }
  }
  if (pos < s.size()) {
    const std::string rest = UCase(Trim(s.substr(pos)));
    if (rest == "PM" && h < 12)
      h += 12;
    else if (rest == "AM" && h == 12)
      h = 0;
    else if (!rest.empty() && rest != "AM" && rest != "PM")
      return false;
  }
  return h < 24 && mi < 60 && sec < 60;
}

}  // namespace

std::optional<std::string> NormaliseDateTime(std::string_view text) {
  const std::string s = Trim(text);
  if (s.empty()) return std::string("1900-01-01 00:00:00");
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  std::size_t pos = 0;
  std::size_t time_at = std::string::npos;
  if (s.size() >= 10 && s[4] == '-') {
    if (!Digits(s, pos, 4, y) || s[pos++] != '-' || !Digits(s, pos, 2, mo) || s[pos++] != '-' ||
        !Digits(s, pos, 2, d)) {
      return std::nullopt;
    }
  } else if (s.size() >= 8 && s.find('/') != std::string::npos) {
    if (!ShortNumber(s, pos, mo) || s[pos++] != '/' || !ShortNumber(s, pos, d) || pos >= s.size() ||
        s[pos++] != '/' || !Digits(s, pos, 4, y)) {
      return std::nullopt;
    }
  } else if (s.size() >= 8 && Digits(s, pos, 4, y) && Digits(s, pos, 2, mo) &&
             Digits(s, pos, 2, d)) {
  } else {
    return std::nullopt;
  }
  if (pos < s.size()) {
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    time_at = pos + 1;
    while (time_at < s.size() && s[time_at] == ' ') ++time_at;
  }
  if (!ValidDate(y, mo, d)) return std::nullopt;
  if (time_at != std::string::npos && !Time(s, time_at, h, mi, sec)) return std::nullopt;
  return Format(y, mo, d, h, mi, sec);
}

std::string DateFromDayNumber(long long days) {
  using namespace std::chrono;
  const sys_days base = sys_days{year{1900} / January / 1} + std::chrono::days{days};
  const year_month_day ymd{base};
  return Format(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())), 0, 0, 0);
}

std::optional<double> DaysOfDate(std::string_view text) {
  const auto date = NormaliseDateTime(text);
  if (!date) return std::nullopt;
  using namespace std::chrono;
  const auto digits = [&](std::size_t at, std::size_t n) { return std::stoi(date->substr(at, n)); };
  const sys_days day = year{digits(0, 4)} / digits(5, 2) / digits(8, 2);
  const long long whole = (day - sys_days{year{1900} / January / 1}).count();
  const int seconds = digits(11, 2) * 3600 + digits(14, 2) * 60 + digits(17, 2);
  return static_cast<double>(whole) + seconds / 86400.0;
}

std::optional<std::string> DateOfDays(double days) {
  const double seconds = std::round(days * 86400.0);
  // 1753-01-01 and the end of 9999-12-31, counted from 1900-01-01.
  if (!(seconds >= -53690.0 * 86400 && seconds < 2958464.0 * 86400)) return std::nullopt;
  const auto whole = static_cast<long long>(std::floor(seconds / 86400.0));
  const auto rest = static_cast<int>(seconds - static_cast<double>(whole) * 86400.0);
  std::string date = DateFromDayNumber(whole);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", rest / 3600, rest / 60 % 60, rest % 60);
  return date.substr(0, 11) + time;
}

}  // namespace kest::fusion::sqlite
