#pragma once
// kestsync-dm run as the operator runs it, from a shell.

#include <string>
#include <vector>

namespace kest::testing {

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool could not be run
  std::string out;  // what it printed, errors included
};

// What it prints on standard output and error together, or (`with_errors` false) on standard
// output alone.
ToolRun RunDmTool(const std::vector<std::string>& args, bool with_errors = true);

}  // namespace kest::testing
