#pragma once
// The pause timer's time fields: bringing what the operator typed into "HH:MM".

#include <string>

namespace kest {

// When the operator leaves a field: at most 5 characters, then as inside the pause check
// ("930" becomes "09:30", "1730" becomes "17:30", "12:45:00" becomes "12:45").
std::string NormalisePauseFieldOnLeave(const std::string& text);
// Inside the pause check: padded with "0" to 4, not cut ("930" becomes "09:30").
std::string NormalisePauseFieldForCheck(const std::string& text);
// Whether the text is a time of day, "H:M" with hours 0 to 23 and minutes 0 to 59.
bool IsTimeOfDay(const std::string& text);
// A valid "H:M" time as "HH:MM" on the 24-hour clock; anything else unchanged.
std::string FormatTimeHhMm(const std::string& text);
// A valid "H:M" time as "HH:MM AM" on the 12-hour clock; anything else unchanged.
std::string FormatTimeAmPm(const std::string& text);

}  // namespace kest
