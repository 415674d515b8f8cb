#pragma once
// kestsync-dm run as the operator runs it, from a shell.

#include <string>
#include <vector>

namespace kest::testing {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool could not be run
  std::string out;  // what it printed, errors included
};

ToolRun RunDmTool(const std::vector<std::string>& args);

}  // namespace kest::testing
