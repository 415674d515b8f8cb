// The convergence check of the tests (tests/support/convergence.h) over many seeds: each seed a
// new sample installation, rounds of random administrator changes in LONDON, one unattended
// pass of the program after each, and both targets compared with LONDON by natural key.
//
//   convergence_soak SEEDS [--from FIRST] [--rounds R] [--changes C] [--jobs J] [--shapes]
//
// Runs the seeds FIRST (1 by default) to FIRST + SEEDS - 1 in J processes (1 by default), prints
// every failing seed with what differed, and exits with the number of failing seeds (at most
// 255), 0 when every seed converged. With --shapes it only lists what each seed makes of the
// installation (memberships, Batch Size, an excluded column, a target lacking a table or column,
// looping runs, targets away). With KEST_SOAK_LOGS set to a folder, each pass writes its log
// there, with Verbose Logging.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/convergence.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: convergence_soak SEEDS [--from FIRST] [--rounds R] [--changes C] "
               "[--jobs J] [--shapes]\n");
  return 255;
}

// Runs every `jobs`-th seed from `first + job`; the number that failed.
int RunShare(long first, long seeds, long job, long jobs,
             const kest::testing::convergence::Options& options) {
  int failed = 0;
  for (long s = first + job; s < first + seeds; s += jobs) {
    const std::string report =
        kest::testing::convergence::RunSeed(static_cast<std::uint32_t>(s), options);
    if (!report.empty()) {
      ++failed;
      std::printf("%s\n", report.c_str());
      std::fflush(stdout);
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const long seeds = std::atol(argv[1]);
  long first = 1, jobs = 1;
  bool shapes = false;
  kest::testing::convergence::Options options;
  for (int i = 2; i < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--shapes") {
      shapes = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const long value = std::atol(argv[i + 1]);
    if (flag == "--from") {
      first = value;
    } else if (flag == "--rounds") {
      options.rounds = static_cast<int>(value);
    } else if (flag == "--changes") {
      options.changes_per_round = static_cast<int>(value);
    } else if (flag == "--jobs") {
      jobs = value;
    } else {
      return Usage();
    }
  }
  if (seeds <= 0 || jobs <= 0) return Usage();
  if (shapes) {
    for (long s = first; s < first + seeds; ++s) {
      std::printf("seed %ld: %s\n", s,
                  kest::testing::convergence::DescribeSeed(static_cast<std::uint32_t>(s)).c_str());
    }
    return 0;
  }

  int failed = 0;
  if (jobs == 1) {
    failed = RunShare(first, seeds, 0, 1, options);
  } else {
    std::vector<pid_t> children;
    for (long job = 0; job < jobs; ++job) {
      const pid_t pid = fork();
      if (pid == 0) _exit(std::min(RunShare(first, seeds, job, jobs, options), 255));
      if (pid > 0) children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      failed += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
  }
  std::printf("%ld seed(s) from %ld, %d round(s) of %d change(s): %d failed\n", seeds, first,
              options.rounds, options.changes_per_round, failed);
  return std::min(failed, 255);
}
