#pragma once
// Reading the program's log files back in tests.

#include <filesystem>
#include <string>
#include <vector>

namespace kest::testing {

// The whole file, "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// The lines of a log text, without their CR LF ends.
std::vector<std::string> LogLinesOf(const std::string& text);
// `line` without the stamp the log puts after an "Error:" or "Warning:" prefix, so that tests
// need not know the time of day.
std::string Unstamped(const std::string& line);
// The lines of a log file, each Unstamped.
std::vector<std::string> UnstampedLines(const std::filesystem::path& file);

}  // namespace kest::testing
