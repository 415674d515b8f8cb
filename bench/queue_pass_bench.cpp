// One pass of the queue processor over a validation table for two target libraries, against the
// same copy written directly as prepared SQLite statements, in the same process. Each side runs
// on its own copy of the sample installation with the same queue: ROWS departments queued for
// NEWYORK and for SYDNEY, every other one already in the target under another key.
//
//   queue_pass_bench [ROWS] [--rounds N] [--no-instructions]    ROWS 10000 and N 3 by default
//
// Prints for both sides the time and the cost per queue row, the ratio of the times and of the
// processor time spent, each the median of N rounds on fresh copies, and where the processor's
// time goes: statements and commits per row, by library. When valgrind is installed it also
// counts the instructions of each side (the bench runs itself once per side under callgrind,
// the set-up left out) and prints their ratio, which does not move with the load of the machine
// as the times do, and where they go: reading and rewriting statements, binding their values,
// SQLite, the collation, the log and the rest (bench_profile.h). A cost per row that grows with
// ROWS shows a step whose cost grows with the queue's length.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "queue/process_table.h"

#include "bench_direct.h"
#include "bench_figures.h"
#include "bench_profile.h"
#include "bench_program.h"
#include "bench_sqlite.h"

namespace {

using bench::Direct;
using bench::Figures;
using bench::Inspect;
using bench::IsWholeNumber;
using bench::Median;
using bench::Outcome;
using bench::QueuedDepartments;
using bench::Stretch;
namespace dm = kest::fusion::sqlite;

constexpr int kDefaultRows = 10000;
const std::vector<std::string> kTargets = {"NEWYORK", "SYDNEY"};

struct StatementCount {
  long long statements = 0;
  long long writes = 0;  // each one its own commit: no statement of a run spans a transaction
};

// `counts` null: the statements are not counted, which costs the processor's side time.
Outcome ThroughQueueProcessor(const std::string& dir,
                              std::map<std::string, StatementCount>* counts) {
  dm::SqliteFusionFactory factory(dir);
  if (counts != nullptr) {
    factory.faults().after_statement = [counts](std::int64_t, const std::string& library,
                                                const std::string& sql, bool) {
      auto& c = (*counts)[library];
      ++c.statements;
      const std::string head = sql.substr(0, 6);
      if (head == "INSERT" || head == "UPDATE" || head == "DELETE") ++c.writes;
    };
  }
  bench::BenchProgram program(dir, "Sync.LOG", factory);
  kest::Program& p = program.program();
  p.KestSync.CheckLogMethod.SetValue(0);
  p.KestSync.TextBatchSize.SetText("0");
  p.run.LockOwner = "BENCH";
  if (counts != nullptr) counts->clear();
  Outcome out;
  Stretch stretch;
  stretch.Start();
  for (const auto& target : kTargets) kest::ProcessTable(p, "LONDON", target, "DEPARTMENT");
  std::tie(out.seconds, out.cpu_seconds) = stretch.Stop();
  return out;
}

// The instructions of one side as callgrind counts them in a run of this program with --side;
// not counted when valgrind cannot be run.
bench::Profile Instructions(const std::string& side, int rows) {
  return bench::CallgrindSideProfile({std::to_string(rows), "--side", side});
}

// One side alone, for callgrind to count.
int RunSide(const std::string& side, int rows) {
  const std::string dir = QueuedDepartments(side, rows, kTargets);
  Outcome outcome;
  if (side == "direct") {
    outcome = Direct(dir, kTargets);
  } else {
    outcome = ThroughQueueProcessor(dir, nullptr);
  }
  Inspect(dir, kTargets, outcome);
  std::filesystem::remove_all(dir);
  return outcome.queue_left == "0" ? 0 : 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: queue_pass_bench [ROWS] [--rounds N] [--no-instructions]\n"
               "       queue_pass_bench ROWS --side direct|processor\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rows = kDefaultRows;
  int rounds = 3;
  bool instructions = true;
  std::string side;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-instructions") {
      instructions = false;
    } else if (arg == "--side" && i + 1 < argc) {
      side = argv[++i];
    } else if (arg == "--rounds" && i + 1 < argc && IsWholeNumber(argv[i + 1])) {
      rounds = std::atoi(argv[++i]);
    } else if (IsWholeNumber(arg)) {
      rows = std::atoi(arg.c_str());
    } else {
      Usage();
      return 2;
    }
  }
  if (rows < 2 || rounds < 1 || (!side.empty() && side != "direct" && side != "processor")) {
    Usage();
    return 2;
  }
  try {
    if (!side.empty()) return RunSide(side, rows);
    // Each round on fresh copies, the two sides in turn, the one that goes first alternating:
    // the machine's load moves between rounds, so the medians are quoted.
    std::vector<double> direct_wall, processor_wall, wall_ratios, cpu_ratios;
    std::map<std::string, StatementCount> counts;
    Outcome direct, processor;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
      const std::string a = QueuedDepartments("processor", rows, kTargets);
      const std::string b = QueuedDepartments("direct", rows, kTargets);
      // Statements are counted in the first round only.
      auto* const count = round == 0 ? &counts : nullptr;
      if (round % 2 == 0) {
        direct = Direct(b, kTargets);
        processor = ThroughQueueProcessor(a, count);
      } else {
        processor = ThroughQueueProcessor(a, count);
        direct = Direct(b, kTargets);
      }
      Inspect(a, kTargets, processor);
      Inspect(b, kTargets, direct);
      same = same && processor.target_rows == direct.target_rows &&
             processor.queue_left == direct.queue_left;
      direct_wall.push_back(direct.seconds);
      processor_wall.push_back(processor.seconds);
      wall_ratios.push_back(processor.seconds / direct.seconds);
      cpu_ratios.push_back(processor.cpu_seconds / direct.cpu_seconds);
      std::filesystem::remove_all(a);
      std::filesystem::remove_all(b);
    }

    const double queue_rows = 2.0 * rows;
    std::printf(
        "queue pass: %d rows of DEPARTMENT for %zu targets (%.0f queue rows), half of "
        "them new in each target; %d round(s), medians\n",
        rows, kTargets.size(), queue_rows, rounds);
    const double d = Median(direct_wall), q = Median(processor_wall);
    std::printf(
        "direct prepared SQLite: %8.3f s  %9.0f rows/s  %7.1f us per queue row   (rounds, s:%s)\n",
        d, queue_rows / d, 1e6 * d / queue_rows, Figures(direct_wall).c_str());
    std::printf(
        "queue processor:        %8.3f s  %9.0f rows/s  %7.1f us per queue row   (rounds, s:%s)\n",
        q, queue_rows / q, 1e6 * q / queue_rows, Figures(processor_wall).c_str());
    std::printf("ratio (processor time / direct time): %.2f   (rounds:%s)\n", Median(wall_ratios),
                Figures(wall_ratios).c_str());
    std::printf("ratio of processor (user + system) time: %.2f   (rounds:%s)\n", Median(cpu_ratios),
                Figures(cpu_ratios).c_str());
    // The source sees every queue row; each target sees the rows queued for it.
    for (const auto& [library, c] : counts) {
      const bool source = library == "LONDON";
      const double per = source ? queue_rows : static_cast<double>(rows);
      std::printf("  %-8s %5.2f statements, %5.2f commits per %s\n", library.c_str(),
                  c.statements / per, c.writes / per,
                  source ? "queue row (source)" : "row copied into it");
    }
    std::printf(
        "  (a new row also draws a key: one more commit in the target; direct: 2 "
        "statements and 1 commit per row in the source and in the target alike)\n");
    for (const auto& target : kTargets) {
      std::printf("  %s: %s rows copied by the processor, %s directly\n", target.c_str(),
                  processor.target_rows[target].c_str(), direct.target_rows[target].c_str());
    }
    std::printf("  queue rows left: %s and %s\n", processor.queue_left.c_str(),
                direct.queue_left.c_str());
    if (instructions) {
      std::fflush(stdout);
      const bench::Profile direct_ir = Instructions("direct", rows);
      const bench::Profile processor_ir =
          direct_ir.Counted() ? Instructions("processor", rows) : bench::Profile{};
      if (direct_ir.Counted() && processor_ir.Counted()) {
        std::printf("instructions (callgrind): direct %.0f, processor %.0f per queue row\n",
                    direct_ir.total / queue_rows, processor_ir.total / queue_rows);
        std::printf("ratio (processor instructions / direct instructions): %.2f\n",
                    static_cast<double>(processor_ir.total) / static_cast<double>(direct_ir.total));
        bench::PrintProfiles(direct_ir, processor_ir, "processor", queue_rows);
      } else {
        std::printf("instructions: not counted (valgrind could not be run)\n");
      }
    }
    return same ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "queue_pass_bench: %s\n", e.what());
    return 1;
  }
}
