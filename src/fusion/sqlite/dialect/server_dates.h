#pragma once
// Dates as a SQL Server library reads and writes them: "YYYY-MM-DD HH:MM:SS".

#include <optional>
#include <string>
#include <string_view>

namespace kest::fusion::sqlite {

// The date and time a text stands for, as "YYYY-MM-DD HH:MM:SS"; nothing when the text is no
// date. Read as a server of the us_english language reads one: y-m-d with a year of four digits
// first, else m/d/y (with -, / or . between, a year of two digits being of 1950 to 2049),
// yyyymmdd and yymmdd, the month by its name (Jan 1 2025, 1 January 2025, January 1, 2025), a
// "T" before the time; a time of hh:mm[:ss[.fff]] with AM or PM or without, or hh AM; a time
// alone is of 1900-01-01, and "" is 1900-01-01 00:00:00.
// Fractions of a second (three digits at most) are rounded to the server's 1/300 s: .999 is the
// next second, .001 none. `fraction` says whether one is left, which this form does not hold.
std::optional<std::string> NormaliseDateTime(std::string_view text);
std::optional<std::string> NormaliseDateTime(std::string_view text, bool& fraction);
// The day a text names, as a CAST of it to DATE reads it: "YYYY-MM-DD 00:00:00". Its time (a
// fraction of a second of up to seven digits) is read and dropped, never rounded: '... 23:59:59.999'
// is that day. Nothing when the text is no date.
std::optional<std::string> DayOfText(std::string_view text);
// The refusal of a date whose fraction of a second is no whole second.
inline constexpr const char* kFractionRefused =
    "A time with a fraction of a second is not among the forms this library runs: the library "
    "keeps dates to the second; write a whole second.";

// The date `days` days after 1900-01-01, at midnight (SQL Server's number-to-date cast).
std::string DateFromDayNumber(long long days);

// A date as the server counts it in arithmetic: days since 1900-01-01, the time a fraction of
// a day; nothing for a text that is no date.
std::optional<double> DaysOfDate(std::string_view text);
// The date `days` days (with their fraction) after 1900-01-01, to the nearest second; nothing
// beyond the years 1753 to 9999.
std::optional<std::string> DateOfDays(double days);

}  // namespace kest::fusion::sqlite
