#pragma once
// A Program on fakes for the run's tests, with a log file of its own in a temporary folder.

#include <filesystem>
#include <string>

#include "core/date_text.h"
#include "core/log.h"
#include "support/fakes.h"
#include "support/log_file.h"

namespace kest::testing {

class RunRig {
 public:
  RunRig() {
    char pattern[] = "/tmp/kestsync-run-XXXXXX";
    dir_ = mkdtemp(pattern);
    p.core.LogFileName = (dir_ / "KestSync.LOG").string();
  }
  ~RunRig() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RunRig(const RunRig&) = delete;
  RunRig& operator=(const RunRig&) = delete;

  // Everything written to today's log file.
  std::string Log() const {
    return ReadFile(DailyLogFile(p.core.LogFileName, DateDigits(rig.clock.now)));
  }
  const std::filesystem::path& dir() const { return dir_; }

  TestRig rig;
  Program& p = *rig.program;

 private:
  std::filesystem::path dir_;
};

}  // namespace kest::testing
