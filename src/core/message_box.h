#pragma once
// The system's message box and the log-file commands.

#include <cstdint>
#include <string>
#include <vector>

namespace kest {

class Program;

// True when the process was started with both "/G" and "/X" (decided anew on every call).
bool UnattendedRun(Program& p);
// The same test on arguments as the process received them (before there is a program).
bool UnattendedArguments(const std::vector<std::string>& arguments);
std::int32_t ShowMessageBox(Program& p, const std::string& prompt, std::int32_t style,
                            const std::string& title);
// Shows a box on the run's path: only while Loop Continuously is unticked and the command
// line is empty.
void ShowRunPathMessage(Program& p, const std::string& text, std::int32_t style);
void PurgeLogFile(Program& p, const std::string& path);
void ViewLogFile(Program& p, const std::string& path);
// Looks after the viewers ViewLogFile started: one that has failed is reported (log and box).
// The main window's ViewerTimer calls it while any is left.
void WatchLogViewers(Program& p);

}  // namespace kest
