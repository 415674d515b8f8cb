#pragma once
// Text helpers with the system's own rules for case, blanks and numbers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kest {

// Upper and lower case of ASCII letters; other bytes are kept.
std::string UCase(std::string_view text);
std::string LCase(std::string_view text);
// Removes leading and trailing blanks (spaces only), as the system's Trim does.
std::string Trim(std::string_view text);
// The part of `text` that Trim gives, without a copy.
std::string_view TrimView(std::string_view text);
std::string LTrim(std::string_view text);
std::string RTrim(std::string_view text);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWith(std::string_view text, std::string_view prefix);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);
// Position (0-based) of `needle` in `text` from `from`, or npos.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);
bool ContainsNoCase(std::string_view text, std::string_view needle);
bool Contains(std::string_view text, std::string_view needle);

// Every occurrence of `from` replaced by `to`, left to right, without rescanning replacements.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to);
std::vector<std::string> Split(std::string_view text, char separator);

// The numeric value of a text: its leading number (optional sign, digits, a decimal point),
// leading blanks ignored; a text that does not begin with one counts as 0.
double Val(std::string_view text);
// Whether the whole text is a plain decimal number, as SQL takes one bare: an optional sign,
// digits with at most one decimal point, an optional exponent; no blanks, nothing else.
bool IsPlainNumber(std::string_view text);
// Val rounded to a whole number, clamped to 32 bits.
std::int32_t ValInt(std::string_view text);
// A number in the format "#0": whole, rounded half away from zero, no separators.
std::string FormatWhole(double value);

}  // namespace kest
