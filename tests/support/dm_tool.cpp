/*
 * Runs the tool through the shell with popen, every argument quoted so that the shell passes it on
 * unchanged, and collects output and exit status.
 */
#include "support/dm_tool.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace kest::testing {

namespace {

// A quote inside the argument ends the quoted text, adds an escaped quote and starts quoting
// again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

ToolRun RunDmTool(const std::vector<std::string>& args, bool with_errors) {
  std::string command = KESTSYNC_TOOL_DM;
  for (const auto& a : args) command += " " + Quote(a);
  command += with_errors ? " 2>&1" : " 2>/dev/null";
  ToolRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) r.out += buffer.data();
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

}  // namespace kest::testing
