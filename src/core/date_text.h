#pragma once
// Dates and times written as the log lines and messages show them.

#include <string>

#include "platform/clock.h"

namespace kest {

// "20220504".
std::string DateDigits(const platform::DateTime& t);
// "13:45:12" (24-hour clock).
std::string TimeOfDay(const platform::DateTime& t);
// The long date form: "Wednesday, May 4, 2022".
std::string LongDate(const platform::DateTime& t);
// The long time form: "1:45:12 PM".
std::string LongTime(const platform::DateTime& t);
// Two-digit hour on the 12-hour clock with the designator: "01:45:12 PM".
std::string Time12(const platform::DateTime& t);

}  // namespace kest
