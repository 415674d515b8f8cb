// The program itself as a scheduler runs it, against the same copy written directly as prepared
// SQLite statements, in the same run. For each size ROWS the sample installation gets ROWS queue
// rows (ROWS / 2 departments queued for NEWYORK and for SYDNEY, every other one already in the
// target under another key), and
//
//   kestsync /S=LONDON /T=NEWYORK /T=SYDNEY /A=DEPARTMENT /G /X
//
// runs under the offscreen platform with Batch Size 0 (the whole queue in one pass), its
// settings and log in the installation's folder. Its start, the same run on the same installation
// with the queue empty (twice before the pass and once after it), is taken off: what is left is
// the pass's cost for its rows.
//
//   program_pass_bench [ROWS...] [--rounds N] [--instructions] [--program PATH]
//
// ROWS 1000 10000 100000 by default, N 3; the program is the kestsync beside the bench's folder
// unless PATH names one. Prints per size the time per queue row of both sides and the ratio,
// the medians of N rounds on fresh copies, and the ratio of the processor time spent. With
// --instructions it also counts under callgrind the instructions of both sides at the first size
// (the program's start on an empty queue taken off the same way), which does not move with the
// load of the machine as the times do, and where they go: reading and rewriting statements,
// binding their values, SQLite, the collation, the event pump, the log and the rest
// (bench_profile.h).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "platform/qt/qsettings_store.h"

#include "bench_direct.h"
#include "bench_figures.h"
#include "bench_process.h"
#include "bench_profile.h"
#include "bench_sqlite.h"

namespace {

using bench::Figures;
using bench::IsWholeNumber;
using bench::Median;
using bench::Outcome;

const std::vector<std::string> kTargets = {"NEWYORK", "SYDNEY"};
const std::vector<std::string> kSwitches = {"/S=LONDON",     "/T=NEWYORK", "/T=SYDNEY",
                                            "/A=DEPARTMENT", "/G",         "/X"};

// The program on one installation: its DM installation, settings and log in that folder.
class ProgramRuns {
 public:
  ProgramRuns(std::string program, std::string dir) : program_(std::move(program)), dir_(dir) {
    kest::platform::QSettingsStore store(dir_ + "/config/KestSync");
    store.SaveSetting(kest::kProductName, "General", "LogFile", dir_ + "/KestSync.LOG");
    store.SaveSetting(kest::kProductName, "General", "BatchSize", "0");
  }

  // One run to its end; throws when it did not end with status 0.
  bench::ChildRun Run() {
    sync();
    std::vector<std::string> command = {program_};
    command.insert(command.end(), kSwitches.begin(), kSwitches.end());
    const bench::ChildRun run = bench::RunChild(command, Environment(), dir_, Output());
    if (run.status != 0) Failed(run.status);
    return run;
  }

  // The instructions of one run under callgrind; not counted when they could not be.
  bench::Profile Instructions() {
    std::vector<std::string> command = {program_};
    command.insert(command.end(), kSwitches.begin(), kSwitches.end());
    return bench::CallgrindProfile(command, /*collect_at_start=*/true, Environment(), dir_);
  }

 private:
  std::vector<std::string> Environment() const {
    return {"DM_HOME=" + dir_, "XDG_CONFIG_HOME=" + dir_ + "/config", "QT_QPA_PLATFORM=offscreen"};
  }
  std::string Output() const { return dir_ + "/kestsync.out"; }
  [[noreturn]] void Failed(int status) const {
    throw std::runtime_error(program_ + " ended with status " + std::to_string(status) + " on " +
                             dir_ + " (its output: " + Output() + ")");
  }

  std::string program_;
  std::string dir_;
};

// One round of one size: the program's runs on an empty queue and on the queued rows, and the
// direct side, each with what it left behind.
struct Round {
  std::vector<bench::ChildRun> empty;
  bench::ChildRun full;
  Outcome program;
  Outcome direct;
};

Round RunRound(const std::string& program, int queue_rows, bool program_first) {
  Round round;
  const std::string a = bench::SampleSource("program");
  const std::string b = bench::QueuedDepartments("direct", queue_rows / 2, kTargets);
  // The program's start varies more from run to run than 1,000 rows take, and with the load of
  // the machine: it runs on the empty queue twice before the pass and once after (the pass
  // leaves the queue empty), and the middle one of the three is taken off.
  auto program_side = [&] {
    ProgramRuns runs(program, a);
    for (int i = 0; i < 2; ++i) round.empty.push_back(runs.Run());
    bench::QueueDepartments(a, queue_rows / 2, kTargets);
    round.full = runs.Run();
    round.empty.push_back(runs.Run());
  };
  if (program_first) {
    program_side();
    round.direct = bench::Direct(b, kTargets);
  } else {
    round.direct = bench::Direct(b, kTargets);
    program_side();
  }
  bench::Inspect(a, kTargets, round.program);
  bench::Inspect(b, kTargets, round.direct);
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
  return round;
}

struct SizeFigures {
  int queue_rows = 0;
  double direct_us = 0;
  double program_us = 0;
  double ratio = 0;
};

// All rounds of one size, printed; false when the two sides did not leave the same rows. A
// round's cost of the program for its rows is its run on the queue less the middle one of its
// runs on the empty queue; the figures are the medians of the rounds.
bool RunSize(const std::string& program, int queue_rows, int rounds, SizeFigures& figures) {
  std::vector<double> direct_wall, pass_wall, start_wall, ratios, cpu_ratios;
  bool same = true;
  Round last;
  for (int r = 0; r < rounds; ++r) {
    // The side that goes first alternates: the machine's load moves between rounds.
    last = RunRound(program, queue_rows, r % 2 == 1);
    same = same && last.program.target_rows == last.direct.target_rows &&
           last.program.queue_left == "0" && last.direct.queue_left == "0";
    std::vector<double> empty_wall, empty_cpu;
    for (const auto& run : last.empty) {
      empty_wall.push_back(run.seconds);
      empty_cpu.push_back(run.cpu_seconds);
    }
    const double pass = last.full.seconds - Median(empty_wall);
    direct_wall.push_back(last.direct.seconds);
    pass_wall.push_back(pass);
    start_wall.push_back(Median(empty_wall));
    ratios.push_back(pass / last.direct.seconds);
    cpu_ratios.push_back((last.full.cpu_seconds - Median(empty_cpu)) / last.direct.cpu_seconds);
  }
  const double per_row = 1e6 / queue_rows;
  figures = {queue_rows, Median(direct_wall) * per_row, Median(pass_wall) * per_row,
             Median(ratios)};
  std::printf(
      "%d queue rows (%d departments for %zu targets, half of them new in each); %d "
      "round(s), medians\n",
      queue_rows, queue_rows / 2, kTargets.size(), rounds);
  std::printf("  direct prepared SQLite: %8.3f s  %7.1f us per queue row   (rounds:%s)\n",
              Median(direct_wall), figures.direct_us, Figures(direct_wall).c_str());
  std::printf("  kestsync pass:          %8.3f s  %7.1f us per queue row   (rounds:%s)\n",
              Median(pass_wall), figures.program_us, Figures(pass_wall).c_str());
  std::printf("    its start on an empty queue, taken off: %.3f s   (rounds:%s)\n",
              Median(start_wall), Figures(start_wall).c_str());
  std::printf("  ratio (program / direct) per queue row: %.2f   (rounds:%s)\n", figures.ratio,
              Figures(ratios).c_str());
  std::printf("  ratio of processor (user + system) time: %.2f   (rounds:%s)\n", Median(cpu_ratios),
              Figures(cpu_ratios).c_str());
  for (const auto& target : kTargets) {
    std::printf("  %s: %s rows copied by the program, %s directly\n", target.c_str(),
                last.program.target_rows[target].c_str(), last.direct.target_rows[target].c_str());
  }
  std::fflush(stdout);
  return same;
}

// The direct side alone, for callgrind to count between its marks.
int RunDirectSide(int queue_rows) {
  const std::string dir = bench::QueuedDepartments("direct", queue_rows / 2, kTargets);
  Outcome outcome = bench::Direct(dir, kTargets);
  bench::Inspect(dir, kTargets, outcome);
  std::filesystem::remove_all(dir);
  return outcome.queue_left == "0" ? 0 : 1;
}

// `pass_seconds`: the pass's time in the rounds, against which the same pass under callgrind is
// set.
void CountInstructions(const std::string& program, int queue_rows, double pass_seconds) {
  const std::string dir = bench::SampleSource("program");
  ProgramRuns runs(program, dir);
  const bench::Profile empty = runs.Instructions();
  bench::QueueDepartments(dir, queue_rows / 2, kTargets);
  const bench::Profile full = empty.Counted() ? runs.Instructions() : bench::Profile{};
  std::filesystem::remove_all(dir);
  const bench::Profile direct =
      full.Counted() ? bench::CallgrindSideProfile({std::to_string(queue_rows), "--direct-side"})
                     : bench::Profile{};
  if (!direct.Counted()) {
    std::printf("instructions: not counted (valgrind could not be run)\n");
    return;
  }
  const double rows = queue_rows;
  const bench::Profile pass = full.Less(empty);
  std::printf(
      "instructions (callgrind) at %d queue rows: direct %.0f, program %.0f per queue row "
      "(its start on an empty queue, %.0f, taken off)\n",
      queue_rows, direct.total / rows, pass.total / rows, static_cast<double>(empty.total));
  std::printf("ratio (program instructions / direct instructions): %.2f\n",
              static_cast<double>(pass.total) / static_cast<double>(direct.total));
  bench::PrintProfiles(direct, pass, "program", rows);
  // The windows are redrawn by the clock, a few times a second: under callgrind, which runs the
  // program many times slower, many times more redraws fall on a row than in a real run.
  const long long pump = pass.parts[bench::kEventPumpPart];
  std::printf(
      "  under callgrind the pass took %.0f times as long as in the rounds (%.1f s), with the "
      "redraws that fall in that time;\n  the ratio without the event pump: %.2f\n",
      pass_seconds > 0 ? pass.seconds / pass_seconds : 0.0, pass.seconds,
      static_cast<double>(pass.total - pump) / static_cast<double>(direct.total));
}

int Usage() {
  std::fprintf(stderr,
               "usage: program_pass_bench [ROWS...] [--rounds N] [--instructions] "
               "[--program PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int rounds = 3;
  bool instructions = false;
  bool direct_side = false;
  std::string program =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "kestsync")
          .string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--instructions") {
      instructions = true;
    } else if (arg == "--direct-side") {
      direct_side = true;
    } else if (arg == "--rounds" && i + 1 < argc && IsWholeNumber(argv[i + 1])) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--program" && i + 1 < argc) {
      program = argv[++i];
    } else if (IsWholeNumber(arg) && arg.size() < 9) {
      sizes.push_back(std::atoi(arg.c_str()));
    } else {
      return Usage();
    }
  }
  if (sizes.empty()) sizes = {1000, 10000, 100000};
  if (rounds < 1 || std::any_of(sizes.begin(), sizes.end(), [](int n) { return n < 2; })) {
    return Usage();
  }
  try {
    if (direct_side) return RunDirectSide(sizes.front());
    if (!std::filesystem::exists(program)) {
      std::fprintf(stderr, "program_pass_bench: no program %s (--program PATH names one)\n",
                   program.c_str());
      return 2;
    }
    std::printf("program: %s %s\n", program.c_str(),
                [] {
                  std::string s;
                  for (const auto& w : kSwitches) s += (s.empty() ? "" : " ") + w;
                  return s;
                }()
                    .c_str());
    bool same = true;
    std::vector<SizeFigures> all;
    for (int rows : sizes) {
      SizeFigures figures;
      same = RunSize(program, rows, rounds, figures) && same;
      all.push_back(figures);
    }
    std::printf("per queue row:  rows     direct us  program us  ratio\n");
    for (const auto& f : all) {
      std::printf("            %8d  %10.1f  %10.1f  %5.2f\n", f.queue_rows, f.direct_us,
                  f.program_us, f.ratio);
    }
    if (instructions) {
      CountInstructions(program, sizes.front(), all.front().program_us * sizes.front() / 1e6);
    }
    if (!same) std::printf("the two sides did not leave the same rows, or left queue rows\n");
    return same ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "program_pass_bench: %s\n", e.what());
    return 1;
  }
}
