#include "run/pause_fields.h"

#include <cstdio>

#include "base/text.h"

namespace kest {

namespace {

bool IsNumber(std::string_view text) {
  const std::string t = Trim(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  return digits && i == t.size();
}

// A number written with at least `width` digits; a part that is not a number stays as it is.
std::string FormatDigits(const std::string& part, int width) {
  if (!IsNumber(part)) return part;
  std::string n = FormatWhole(Val(part));
  const bool negative = !n.empty() && n[0] == '-';
  if (negative) n.erase(0, 1);
  while (static_cast<int>(n.size()) < width) n.insert(0, "0");
  return negative ? "-" + n : n;
}

// Hours and minutes of an "H:M" text that is a time of day.
bool ParseTimeOfDay(const std::string& text, int& hour, int& minute) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  const std::string h = text.substr(0, colon), m = text.substr(colon + 1);
  for (char c : h + m) {
    if (c < '0' || c > '9') return false;
  }
  if (h.size() > 2 || m.size() > 2) return false;
  hour = std::stoi(h);
  minute = std::stoi(m);
  return hour < 24 && minute < 60;
}

std::string Normalise(std::string text, std::size_t pad_to) {
  // A time of day is taken as it is: padding "9:30" to four characters would split it into
  // "9:" and "30" and make "9::30" of it, which sorts after every real time.
  int hour = 0, minute = 0;
  if (ParseTimeOfDay(text, hour, minute)) return FormatTimeHhMm(text);
  while (text.size() < pad_to) text.insert(0, "0");
  const std::string joined =
      FormatDigits(text.substr(0, 2), 1) + ":" + FormatDigits(text.substr(text.size() - 2), 2);
  return FormatTimeHhMm(joined);
}

}  // namespace

bool IsTimeOfDay(const std::string& text) {
  int hour = 0, minute = 0;
  return ParseTimeOfDay(text, hour, minute);
}

std::string FormatTimeHhMm(const std::string& text) {
  int hour = 0, minute = 0;
  if (!ParseTimeOfDay(text, hour, minute)) return text;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", hour, minute);
  return buf;
}

std::string NormalisePauseFieldOnLeave(const std::string& text) {
  // Padded as the pause check pads: padding to five would read "1730" as "01730", that is
  // 01:30, and turn the operator's half past five into half past one without a word.
  return Normalise(text.size() > 5 ? text.substr(0, 5) : text, 4);
}

std::string NormalisePauseFieldForCheck(const std::string& text) {
  return Normalise(text, 4);
}

std::string FormatTimeAmPm(const std::string& text) {
  int hour = 0, minute = 0;
  if (!ParseTimeOfDay(text, hour, minute)) return text;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute,
                hour < 12 ? "AM" : "PM");
  return buf;
}

}  // namespace kest
