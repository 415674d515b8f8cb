#pragma once
// The daily log file, error reports and the status line.

#include <cstdint>
#include <string>
#include <string_view>

namespace kest {

class Program;
namespace ui {
class Form;
class Label;
}  // namespace ui

// A text of 70 "-".
extern const std::string LogSeparator;

// Appends the trimmed text to the day's log file when LogWrites says so; a repeat of the last
// written line is dropped. Never fails.
void WriteLog(Program& p, const std::string& text);
// Whether WriteLog writes a text: an error or warning text always, any other only with Verbose
// Logging on. Only the text's beginning counts, so a caller on a busy path can ask with the
// fixed beginning of a line (one that shows whether it is an error or warning text) and leave
// the rest unbuilt when the answer is no.
bool LogWrites(Program& p, std::string_view text);
// WriteLog of the text, then of LogSeparator.
void WriteLogWithSeparator(Program& p, const std::string& text);
// WriteLog of LogSeparator.
void Separator(Program& p);
void ReportError(Program& p, std::int32_t number, const std::string& source,
                 const std::string& description);
// Shows the text on the status window's status line, serves pending events once and logs it.
void SetStatus(Program& p, const std::string& text);
// Hands control to the window system once.
void EventLoop(Program& p);

// The path of one day's log file formed from the configured name and "YYYYMMDD".
std::string DailyLogFile(const std::string& log_file_name, const std::string& yyyymmdd);
// The day's log file for the clock's present date: the file WriteLog writes to now.
std::string TodaysLogFile(Program& p);
// The 23-character stamp "YYYY-MM-DD HH:MM:SS.hh " for the clock's present time.
std::string LogStamp(Program& p);

// The status line of the status window (the main window while none is set); null when the
// status window has no usable status label.
ui::Label* StatusFormLabel(Program& p);
// Makes `form` the status window and `label` its status line.
void SetStatusForm(Program& p, ui::Form& form, ui::Label& label);

}  // namespace kest
