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

// The log a fixture's program writes, read afresh at every call, for a fixture to derive from.
// The fixture names the file (LogPath); the comparisons never look at the stamps.
class LogReader {
 public:
  virtual ~LogReader() = default;

  // Every line, unstamped unless the fixture keeps the stamps.
  std::vector<std::string> LogLines() const;
  // The whole file, as written.
  std::string LogText() const;
  // The whole log unstamped, lines joined by CR LF.
  std::string UnstampedLog() const;
  bool Logged(const std::string& line) const;
  int CountLogged(const std::string& line) const;
  // The unstamped lines from the last that equals `from`; none when no line does.
  std::vector<std::string> LogFrom(const std::string& from) const;
  // Whether the log holds `lines` one after the other (from the last line equal to the first).
  bool LoggedInOrder(const std::vector<std::string>& lines) const;

  virtual std::filesystem::path LogPath() const = 0;

 protected:
  explicit LogReader(bool keep_stamps = false) : keep_stamps_(keep_stamps) {}

 private:
  std::vector<std::string> Unstamped() const { return ReadUnstampedLog(LogPath()); }

  bool keep_stamps_;
};

}  // namespace kest::testing
