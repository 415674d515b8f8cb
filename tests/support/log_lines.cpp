/*
 * Reads log files back and compares them line by line. A file is read whole, split at CR LF and
 * stripped of its stamps; the LogReader queries build on that and read the file again at each
 * call, so they see what was written since.
 */
#include "support/log_lines.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/text.h"

namespace kest::testing {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A CR LF at the very end adds no empty line after it, while a last line without its end is still
// returned. A lone LF does not split.
std::vector<std::string> LogLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string UnstampedLogLine(const std::string& line) {
  // "Error: " / "Warning: " + the 23-character stamp + " ".
  for (std::size_t prefix : {6u, 8u}) {
    // For "Error:" the prefix is 6: a blank at 6, a dash at 11, two blanks at 29 and 30, and the
    // message from 31 on. A line that misses one of these marks keeps its text.
    if (line.size() > prefix + 25 && line[prefix] == ' ' && line[prefix + 5] == '-' &&
        line.compare(prefix + 23, 2, "  ") == 0 &&
        (StartsWithNoCase(line, "ERROR:") || StartsWithNoCase(line, "WARNING:"))) {
      return line.substr(0, prefix) + " " + line.substr(prefix + 25);
    }
  }
  return line;
}

std::vector<std::string> ReadUnstampedLog(const std::filesystem::path& file) {
  auto lines = LogLinesOf(ReadFile(file));
  for (auto& line : lines) line = UnstampedLogLine(line);
  return lines;
}

std::vector<std::string> LogReader::LogLines() const {
  return keep_stamps_ ? LogLinesOf(LogText()) : Unstamped();
}

std::string LogReader::LogText() const {
  return ReadFile(LogPath());
}

std::string LogReader::UnstampedLog() const {
  std::string out;
  for (const auto& line : Unstamped()) out += line + "\r\n";
  return out;
}

bool LogReader::Logged(const std::string& line) const {
  return CountLogged(line) > 0;
}

int LogReader::CountLogged(const std::string& line) const {
  const auto lines = Unstamped();
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> LogReader::LogFrom(const std::string& from) const {
  const auto lines = Unstamped();
  auto it = std::find(lines.rbegin(), lines.rend(), from);
  if (it == lines.rend()) return {};
  // The base of a reverse iterator stands one past the line it names, hence the step back to
  // include that line.
  return {std::prev(it.base()), lines.end()};
}

// Tries only the last place where the first line stands: in a log of A, B, A, C the lines A, C are
// found and A, B are not.
bool LogReader::LoggedInOrder(const std::vector<std::string>& lines) const {
  if (lines.empty()) return true;
  auto tail = LogFrom(lines.front());
  if (tail.size() < lines.size()) return false;
  tail.resize(lines.size());
  return tail == lines;
}

}  // namespace kest::testing
