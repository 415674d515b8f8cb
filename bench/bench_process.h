#pragma once
// What the benchmarks share for running programs: a temporary folder, a child process timed to
// its end, and the instructions callgrind counts in one.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_figures.h"

namespace bench {

inline std::string TempDir(const std::string& tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("kestsync-bench-" + tag + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

struct ChildRun {
  int status = -1;         // the exit status; -1 when the child did not start or end normally
  double seconds = 0;      // from the start to the end
  double cpu_seconds = 0;  // user and system time of the child
};

// Runs `command` (the program found on PATH when it names no folder) in `folder` (the current one
// when empty), with `environment` (NAME=VALUE) put over the bench's own, its standard output
// and error going to `output` (thrown away when empty), and waits for its end.
inline ChildRun RunChild(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment = {},
                         const std::string& folder = "", const std::string& output = "") {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = environment;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = output.empty() ? open("/dev/null", O_WRONLY)
                                   : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) _exit(126);
    for (auto& setting : settings) putenv(setting.data());
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ChildRun run;
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = Seconds(start);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// Runs `command` (with `environment` and `folder` as RunChild takes them) under callgrind, its
// counts written to `out_file`: all of them, or with `collect_at_start` false only those between
// the program's CALLGRIND_TOGGLE_COLLECT marks. False when valgrind cannot be run or the run
// fails.
// `seconds`, when given, gets how long the run took.
inline bool CallgrindRun(const std::vector<std::string>& command, bool collect_at_start,
                         const std::string& out_file,
                         const std::vector<std::string>& environment = {},
                         const std::string& folder = "", double* seconds = nullptr) {
  std::vector<std::string> words = {
      "valgrind", "--tool=callgrind",
      collect_at_start ? "--collect-atstart=yes" : "--collect-atstart=no",
      "--callgrind-out-file=" + out_file};
  words.insert(words.end(), command.begin(), command.end());
  const ChildRun run = RunChild(words, environment, folder);
  if (seconds != nullptr) *seconds = run.seconds;
  return run.status == 0;
}

// The instructions callgrind counts in a run of `command` (CallgrindRun). 0 when valgrind cannot
// be run or the run fails.
inline long long CallgrindCount(const std::vector<std::string>& command, bool collect_at_start,
                                const std::vector<std::string>& environment = {},
                                const std::string& folder = "") {
  const std::string dir = TempDir("callgrind");
  const std::string out_file = dir + "/callgrind.out";
  long long total = 0;
  if (CallgrindRun(command, collect_at_start, out_file, environment, folder)) {
    std::ifstream in(out_file);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("totals:", 0) == 0) total = std::atoll(line.c_str() + 7);
    }
  }
  std::filesystem::remove_all(dir);
  return total;
}

}  // namespace bench
