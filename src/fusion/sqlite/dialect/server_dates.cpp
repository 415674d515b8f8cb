#include "fusion/sqlite/dialect/server_dates.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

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
// `most_digits`: how many digits a fraction of a second may have (a DATETIME's three, seven
// where only the day is kept).
bool Time(std::string_view s, std::size_t pos, int& h, int& mi, int& sec, int& ticks,
          int most_digits = 3) {
  h = mi = sec = ticks = 0;
  if (pos >= s.size()) return true;
  if (!ShortNumber(s, pos, h)) return false;
  const bool minutes = pos < s.size() && s[pos] == ':';
  if (minutes) {
    ++pos;
    if (!Digits(s, pos, 2, mi)) return false;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!Digits(s, pos, 2, sec)) return false;
      // Its thousandths, after a point or a colon.
      if (pos < s.size() && (s[pos] == '.' || s[pos] == ':')) {
        ++pos;
        // At most three digits, rounded to the server's 1/300 s (.999 is the next second).
        int thousandths = 0, digits = 0;
        for (; pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])); ++pos) {
          if (++digits > most_digits) return false;
          if (digits <= 3) thousandths = thousandths * 10 + (s[pos] - '0');
        }
        digits = std::min(digits, 3);
        for (int k = digits; k < 3; ++k) thousandths *= 10;
        ticks = (thousandths * 3 + 5) / 10;
      }
    }
  }
  // 2PM, 2:30 PM: AM and PM count the hours from 12.
  const std::string rest = UCase(Trim(s.substr(pos)));
  if (rest == "AM" || rest == "PM") {
    if (h > 12) return false;
    h = h % 12 + (rest == "PM" ? 12 : 0);
  } else if (!rest.empty() || !minutes) {
    return false;
  }
  return h < 24 && mi < 60 && sec < 60;
}

}  // namespace

namespace {

// The month a word names, in full or by its first three letters (1 January); 0 for none.
int MonthOf(std::string_view word) {
  static constexpr std::string_view kMonths[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                 "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                 "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
  for (int m = 0; m < 12; ++m) {
    if (EqualsNoCase(word, kMonths[m]) ||
        (word.size() == 3 && EqualsNoCase(word, kMonths[m].substr(0, 3)))) {
      return m + 1;
    }
  }
  return 0;
}

// A year of two digits is of 1950 to 2049, as the server reads it.
int FullYear(int year, std::size_t digits) {
  if (digits > 2) return year;
  return year < 50 ? 2000 + year : 1900 + year;
}

// The parts of a date text: its numbers (with how many digits each has and the mark that
// follows it) and month words, up to where its time starts.
struct DatePart {
  enum class Kind { kNumber, kMonth } kind;
  int value;
  std::size_t digits;
  char after;  // '-', '/', '.', or ' ' for blanks, a comma or the end
};

// Reads the date of `s` up to `time_at` (the start of its time, or its end): the server's
// numeric forms (y-m-d with a year of four digits first, else m/d/y, with - / or . between;
// yyyymmdd, yymmdd, a year alone) and its alphabetic ones (Jan 1 2025, 1 January, 2025,
// January 1, 2025, 2025 Jan 1, ...).
bool ReadDate(const std::vector<DatePart>& parts, int& y, int& mo, int& d) {
  std::vector<const DatePart*> numbers;
  int month = 0;
  std::size_t month_at = 0;
  for (const auto& p : parts) {
    if (p.kind == DatePart::Kind::kMonth) {
      if (month != 0) return false;
      month = p.value;
      month_at = numbers.size();
    } else {
      numbers.push_back(&p);
    }
  }
  if (month != 0) {
    // The number of four digits is the year, the other the day; of two numbers of two digits
    // or less the one after the month and before the other is the day.
    mo = month;
    d = 1;
    if (numbers.empty() || numbers.size() > 2) return false;
    const DatePart* year = nullptr;
    const DatePart* day = nullptr;
    for (const DatePart* n : numbers) {
      if (n->digits == 4 && year == nullptr) {
        year = n;
      } else if (day == nullptr) {
        day = n;
      } else {
        year = n;
      }
    }
    if (year == nullptr) {
      if (numbers.size() != 2) return false;
      // d Mon yy, Mon d yy
      day = numbers[0];
      year = numbers[1];
    }
    (void)month_at;
    y = FullYear(year->value, year->digits);
    if (day != nullptr) d = day->value;
    return day == nullptr || day->digits <= 2;
  }
  if (numbers.size() == 1) {
    const DatePart& n = *numbers[0];
    if (n.digits == 8 || n.digits == 6) {  // yyyymmdd, yymmdd
      const int year_digits = n.digits == 8 ? 4 : 2;
      int divisor = 10000;
      y = FullYear(n.value / divisor, static_cast<std::size_t>(year_digits));
      mo = n.value / 100 % 100;
      d = n.value % 100;
      return true;
    }
    if (n.digits == 4) {  // a year alone
      y = n.value;
      mo = d = 1;
      return true;
    }
    return false;
  }
  if (numbers.size() != 3) return false;
  const char mark = numbers[0]->after;
  if (mark == ' ' || numbers[1]->after != mark) return false;
  if (numbers[0]->digits == 4) {  // y-m-d
    y = numbers[0]->value;
    mo = numbers[1]->value;
    d = numbers[2]->value;
    return numbers[1]->digits <= 2 && numbers[2]->digits <= 2;
  }
  mo = numbers[0]->value;  // m/d/y
  d = numbers[1]->value;
  y = FullYear(numbers[2]->value, numbers[2]->digits);
  return numbers[0]->digits <= 2 && numbers[1]->digits <= 2 &&
         (numbers[2]->digits == 2 || numbers[2]->digits == 4);
}

// The date and time of a text (NormaliseDateTime), or with `day_only` the day it names.
std::optional<std::string> ReadDateTime(std::string_view text, bool& fraction, bool day_only) {
  fraction = false;
  const std::string_view s = TrimView(text);
  if (s.empty()) return std::string("1900-01-01 00:00:00");
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // The form the library keeps its dates in, read at once: every row of a date column is.
  if (s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' &&
      s[16] == ':') {
    std::size_t pos = 0;
    const bool digits = Digits(s, pos, 4, y) && ++pos && Digits(s, pos, 2, mo) && ++pos &&
                        Digits(s, pos, 2, d) && ++pos && Digits(s, pos, 2, h) && ++pos &&
                        Digits(s, pos, 2, mi) && ++pos && Digits(s, pos, 2, sec);
    if (digits && ValidDate(y, mo, d) && h < 24 && mi < 60 && sec < 60) {
      return day_only ? Format(y, mo, d, 0, 0, 0) : std::string(s);
    }
    if (digits) return std::nullopt;
  }
  // The date's parts, up to where its time starts: a number followed by ':', or by AM or PM.
  std::vector<DatePart> parts;
  std::size_t pos = 0;
  std::size_t time_at = s.size();
  while (pos < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    if (std::isdigit(c)) {
      std::size_t end = pos;
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      std::size_t next = end;
      while (next < s.size() && s[next] == ' ') ++next;
      const bool time = (end < s.size() && s[end] == ':') ||
                        (next + 1 < s.size() && (EqualsNoCase(s.substr(next, 2), "AM") ||
                                                 EqualsNoCase(s.substr(next, 2), "PM")));
      if (time || end - pos > 9) {
        time_at = pos;
        break;
      }
      DatePart part{DatePart::Kind::kNumber, 0, end - pos, ' '};
      std::from_chars(s.data() + pos, s.data() + end, part.value);
      if (end < s.size() && (s[end] == '-' || s[end] == '/' || s[end] == '.')) {
        part.after = s[end];
        ++end;
      }
      parts.push_back(part);
      pos = end;
    } else if (std::isalpha(c)) {
      std::size_t end = pos;
      while (end < s.size() && std::isalpha(static_cast<unsigned char>(s[end]))) ++end;
      const std::string_view word = s.substr(pos, end - pos);
      // The T of 2025-03-02T09:30:00 stands where a blank may.
      if (EqualsNoCase(word, "T") && !parts.empty() && end < s.size() &&
          std::isdigit(static_cast<unsigned char>(s[end]))) {
        pos = end;
        continue;
      }
      const int month = MonthOf(word);
      if (month == 0) return std::nullopt;
      parts.push_back({DatePart::Kind::kMonth, month, 0, ' '});
      pos = end;
    } else if (c == ' ' || c == ',') {
      ++pos;
    } else {
      return std::nullopt;
    }
  }
  if (parts.empty()) {
    y = 1900;  // a time alone is of 1900-01-01
    mo = d = 1;
  } else if (!ReadDate(parts, y, mo, d)) {
    return std::nullopt;
  }
  if (!ValidDate(y, mo, d)) return std::nullopt;
  int ticks = 0;
  if (time_at < s.size() && !Time(std::string(s), time_at, h, mi, sec, ticks, day_only ? 7 : 3)) {
    return std::nullopt;
  }
  // A DATE takes the day the text names: its time, fraction and all, is read and dropped.
  if (day_only) return Format(y, mo, d, 0, 0, 0);
  fraction = ticks > 0 && ticks < 300;
  std::string date = Format(y, mo, d, h, mi, sec);
  if (ticks == 300) {
    // Rounded up to the next second, which may be the next day's.
    const auto days = DaysOfDate(date);
    if (const auto next = days ? DateOfDays(*days + 1.0 / 86400) : std::nullopt) return next;
    return std::nullopt;
  }
  return date;
}

}  // namespace

std::optional<std::string> NormaliseDateTime(std::string_view text) {
  bool fraction = false;
  return NormaliseDateTime(text, fraction);
}

std::optional<std::string> NormaliseDateTime(std::string_view text, bool& fraction) {
  return ReadDateTime(text, fraction, false);
}

std::optional<std::string> DayOfText(std::string_view text) {
  bool fraction = false;
  return ReadDateTime(text, fraction, true);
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
