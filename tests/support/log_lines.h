#pragma once
// The lines of a log file as a test compares them: without line ends, and without the time
// stamp that follows "Error:" and "Warning:".

#include <string>
#include <vector>

namespace kest::testing {

// "" stays "" ; a line without such a stamp is returned unchanged.
std::string UnstampedLogLine(const std::string& line);
// Every line of the file (none when it does not exist), unstamped.
std::vector<std::string> ReadUnstampedLog(const std::string& path);

}  // namespace kest::testing
