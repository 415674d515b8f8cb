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
// as the times do. A cost per row that grows with ROWS shows a step whose cost grows with the
// queue's length.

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

#include "bench_figures.h"
#include "bench_program.h"
#include "bench_sqlite.h"

namespace {

using bench::Check;
using bench::IsWholeNumber;
using bench::LibraryFile;
using bench::Median;
using bench::OpenLibrary;
using bench::QueuedDepartments;
using bench::Seconds;
using bench::Stmt;
using Clock = std::chrono::steady_clock;
namespace dm = kest::fusion::sqlite;

constexpr int kDefaultRows = 10000;
const char* const kTargets[] = {"NEWYORK", "SYDNEY"};

// The stretch each side measures: its own work, without the copy of the installation and the
// start of the DM connection. Under callgrind (started with --collect-atstart=no) only this
// stretch is counted.
class Stretch {
 public:
  void Start() {
    // What the set-up and the other side wrote is on disk first: its write-back would slow
    // this side down instead.
    sync();
    CALLGRIND_TOGGLE_COLLECT;
    cpu_start_ = CpuSeconds();
    start_ = Clock::now();
  }
  // The wall and processor seconds since Start.
  std::pair<double, double> Stop() {
    const double wall = Seconds(start_);
    const double cpu = CpuSeconds() - cpu_start_;
    CALLGRIND_TOGGLE_COLLECT;
    return {wall, cpu};
  }

 private:
  static double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  Clock::time_point start_;
  double cpu_start_ = 0;
};

// What both sides leave behind, to show they did the same work.
struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;                          // user and system time of the process
  std::map<std::string, std::string> target_rows;  // target -> departments named "Department %"
  std::string queue_left;
};

void Inspect(const std::string& dir, Outcome& out) {
  auto value = [](sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    std::string v;
    if (sqlite3_step(s) == SQLITE_ROW) v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return v;
  };
  for (const char* target : kTargets) {
    sqlite3* db = OpenLibrary(dir, LibraryFile(target));
    out.target_rows[target] =
        value(db, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEPT_NAME LIKE 'Department %'");
    sqlite3_close(db);
  }
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  out.queue_left = value(london, "SELECT COUNT(*) FROM NEEDS_UPDATING");
  sqlite3_close(london);
}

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
  for (const char* target : kTargets) kest::ProcessTable(p, "LONDON", target, "DEPARTMENT");
  std::tie(out.seconds, out.cpu_seconds) = stretch.Stop();
  return out;
}

// The same copy with nothing between the program and SQLite: lock, fetch, and per row read the
// source, look the key up in the target, update or insert with a new key, delete the queue row.
Outcome Direct(const std::string& dir) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  Outcome out;
  Stretch stretch;
  stretch.Start();
  for (const char* target_name : kTargets) {
    sqlite3* target = OpenLibrary(dir, LibraryFile(target_name));
    {
      Stmt lock(london,
                "UPDATE NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = ?1 WHERE (STATUS = 0 OR STATUS "
                "IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = ?2 AND "
                "TABLE_NAME IN (?3, ?4)");
      Stmt fetch(london,
                 "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM NEEDS_UPDATING "
                 "WHERE TABLE_NAME IN (?1, ?2) AND TARGET_LIBRARY = ?3 AND STATUS = 1 AND "
                 "LOCKED_BY = ?4 ORDER BY SID");
      Stmt read(london,
                "SELECT DEPT_ID, DEPT_NAME, DISABLED, LAST_UPDATE FROM DEPARTMENT WHERE "
                "SYSTEM_ID = ?1");
      Stmt find(target, "SELECT SYSTEM_ID FROM DEPARTMENT WHERE DEPT_ID = ?1");
      Stmt update(target,
                  "UPDATE DEPARTMENT SET DEPT_ID = ?1, DEPT_NAME = ?2, DISABLED = ?3, "
                  "LAST_UPDATE = ?4 WHERE SYSTEM_ID = ?5");
      Stmt key(target,
               "UPDATE _dm_keys SET value = value + 1 WHERE name = 'SYSTEMKEY' RETURNING value");
      Stmt insert(target,
                  "INSERT INTO DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED, LAST_UPDATE) "
                  "VALUES (?1, ?2, ?3, ?4, ?5)");
      Stmt done(london,
                "DELETE FROM NEEDS_UPDATING WHERE TARGET_LIBRARY = ?1 AND TABLE_NAME IN (?2, ?3) "
                "AND SID = ?4 AND STATUS = 1 AND LOCKED_BY = ?5");
      lock.Text(1, "BENCH")
          .Text(2, target_name)
          .Text(3, "DEPARTMENT")
          .Text(4, "DOCSADM.DEPARTMENT");
      lock.Step();
      lock.Reset();
      std::vector<long long> sids;
      fetch.Text(1, "DEPARTMENT")
          .Text(2, "DOCSADM.DEPARTMENT")
          .Text(3, target_name)
          .Text(4, "BENCH");
      while (fetch.Step()) sids.push_back(std::stoll(fetch.Column(0)));
      fetch.Reset();
      for (long long sid : sids) {
        read.Int(1, sid);
        read.Step();
        const std::string dept = read.Column(0), name = read.Column(1), disabled = read.Column(2),
                          updated = read.Column(3);
        read.Reset();
        find.Text(1, dept);
        const bool found = find.Step();
        const long long existing = found ? std::stoll(find.Column(0)) : 0;
        find.Reset();
        if (found) {
          update.Text(1, dept).Text(2, name).Text(3, disabled).Text(4, updated).Int(5, existing);
          update.Step();
          update.Reset();
        } else {
          key.Step();
          const long long k = std::stoll(key.Column(0));
          key.Step();
          key.Reset();
          insert.Int(1, k).Text(2, dept).Text(3, name).Text(4, disabled).Text(5, updated);
          insert.Step();
          insert.Reset();
        }
        done.Text(1, target_name)
            .Text(2, "DEPARTMENT")
            .Text(3, "DOCSADM.DEPARTMENT")
            .Int(4, sid)
            .Text(5, "BENCH");
        done.Step();
        done.Reset();
      }
    }
    sqlite3_close(target);
  }
  std::tie(out.seconds, out.cpu_seconds) = stretch.Stop();
  sqlite3_close(london);
  return out;
}

// The instructions of one side as callgrind counts them in a run of this program with --side;
// 0 when valgrind cannot be run.
long long Instructions(const std::string& side, int rows) {
  return bench::CallgrindInstructions({std::to_string(rows), "--side", side});
}

// One side alone, for callgrind to count.
int RunSide(const std::string& side, int rows) {
  const std::vector<std::string> targets(std::begin(kTargets), std::end(kTargets));
  const std::string dir = QueuedDepartments(side, rows, targets);
  Outcome outcome;
  if (side == "direct") {
    outcome = Direct(dir);
  } else {
    outcome = ThroughQueueProcessor(dir, nullptr);
  }
  Inspect(dir, outcome);
  std::filesystem::remove_all(dir);
  return outcome.queue_left == "0" ? 0 : 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: queue_pass_bench [ROWS] [--rounds N] [--no-instructions]\n"
               "       queue_pass_bench ROWS --side direct|processor\n");
}

std::string Figures(const std::vector<double>& values) {
  std::string text;
  char buffer[32];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, " %.2f", v);
    text += buffer;
  }
  return text;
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
    const std::vector<std::string> targets(std::begin(kTargets), std::end(kTargets));
    // Each round on fresh copies, the two sides in turn, the one that goes first alternating:
    // the machine's load moves between rounds, so the medians are quoted.
    std::vector<double> direct_wall, processor_wall, wall_ratios, cpu_ratios;
    std::map<std::string, StatementCount> counts;
    Outcome direct, processor;
    bool same = true;
    for (int round = 0; round < rounds; ++round) {
      const std::string a = QueuedDepartments("processor", rows, targets);
      const std::string b = QueuedDepartments("direct", rows, targets);
      // Statements are counted in the first round only.
      auto* const count = round == 0 ? &counts : nullptr;
      if (round % 2 == 0) {
        direct = Direct(b);
        processor = ThroughQueueProcessor(a, count);
      } else {
        processor = ThroughQueueProcessor(a, count);
        direct = Direct(b);
      }
      Inspect(a, processor);
      Inspect(b, direct);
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
        rows, std::size(kTargets), queue_rows, rounds);
    const double d = Median(direct_wall), q = Median(processor_wall);
    std::printf("direct prepared SQLite: %8.3f s  %9.0f rows/s  %7.1f us per queue row\n", d,
                queue_rows / d, 1e6 * d / queue_rows);
    std::printf("queue processor:        %8.3f s  %9.0f rows/s  %7.1f us per queue row\n", q,
                queue_rows / q, 1e6 * q / queue_rows);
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
    for (const char* target : kTargets) {
      std::printf("  %s: %s rows copied by the processor, %s directly\n", target,
                  processor.target_rows[target].c_str(), direct.target_rows[target].c_str());
    }
    std::printf("  queue rows left: %s and %s\n", processor.queue_left.c_str(),
                direct.queue_left.c_str());
    if (instructions) {
      std::fflush(stdout);
      const long long direct_ir = Instructions("direct", rows);
      const long long processor_ir = direct_ir > 0 ? Instructions("processor", rows) : 0;
      if (direct_ir > 0 && processor_ir > 0) {
        std::printf("instructions (callgrind): direct %.0f, processor %.0f per queue row\n",
                    direct_ir / queue_rows, processor_ir / queue_rows);
        std::printf("ratio (processor instructions / direct instructions): %.2f\n",
                    static_cast<double>(processor_ir) / static_cast<double>(direct_ir));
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
