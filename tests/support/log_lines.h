#pragma once
// Reading the program's log files back in tests. The lines as a test compares them: without line
// ends, and without the time stamp that follows "Error:" and "Warning:".

#include <filesystem>
#include <string>
#include <vector>

namespace kest::testing {

// The whole file, "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// The lines of a log text, without their CR LF ends.
std::vector<std::string> LogLinesOf(const std::string& text);
// "" stays "" ; a line without such a stamp is returned unchanged.
std::string UnstampedLogLine(const std::string& line);
// Every line of the file (none when it does not exist), unstamped.
std::vector<std::string> ReadUnstampedLog(const std::filesystem::path& file);

}  // namespace kest::testing
