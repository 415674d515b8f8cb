#pragma once
// The daily log file, error reports and the status line.

#include <cstdint>
#include <string>

namespace kest {

class Program;

// A text of 70 "-".
extern const std::string LogSeparator;

void WriteLog(Program& p, const std::string& text);
void ReportError(Program& p, std::int32_t number, const std::string& source,
                 const std::string& description);
void SetStatus(Program& p, const std::string& text);

// The path of one day's log file formed from the configured name and "YYYYMMDD".
std::string DailyLogFile(const std::string& log_file_name, const std::string& yyyymmdd);

}  // namespace kest
