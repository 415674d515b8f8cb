#pragma once
// A Program on fakes for the run's tests, with a log file of its own in a temporary folder.

#include <filesystem>
#include <string>

#include "core/log.h"
#include "support/fakes.h"
#include "support/log_lines.h"

namespace kest::testing {

class RunRig {
 public:
  RunRig() { p.core.LogFileName = rig.log_dir.File("KestSync.LOG"); }

  // Everything written to today's log file.
  std::string Log() const { return ReadFile(TodaysLogFile(p)); }
  const std::filesystem::path& dir() const { return rig.log_dir.path(); }

  TestRig rig;
  Program& p = *rig.program;
};

}  // namespace kest::testing
