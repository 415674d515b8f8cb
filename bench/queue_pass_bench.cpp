// One pass of the queue processor over a validation table for two target libraries, against the
// same copy written directly as prepared SQLite statements, in the same process. Each side runs
// on its own copy of the sample installation with the same queue: kRows departments queued for
// NEWYORK and for SYDNEY, every other one already in the target under another key. Prints rows
// per second for both, the ratio, and where the processor's time goes: statements and commits
// per row, by library.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/memory_settings.h"
#include "platform/system_calls.h"
#include "queue/process_table.h"
#include "support/fakes.h"

#include "bench_sqlite.h"

namespace {

using bench::Check;
using bench::LibraryFile;
using bench::OpenLibrary;
using bench::QueuedDepartments;
using bench::Stmt;
using Clock = std::chrono::steady_clock;
namespace dm = kest::fusion::sqlite;

constexpr int kRows = 10000;
const char* const kTargets[] = {"NEWYORK", "SYDNEY"};

// What both sides leave behind, to show they did the same work.
struct Outcome {
  double seconds = 0;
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

Outcome ThroughQueueProcessor(const std::string& dir,
                              std::map<std::string, StatementCount>& counts) {
  dm::SqliteFusionFactory factory(dir);
  factory.faults().after_statement = [&](std::int64_t, const std::string& library,
                                         const std::string& sql, bool) {
    auto& c = counts[library];
    ++c.statements;
    const std::string head = sql.substr(0, 6);
    if (head == "INSERT" || head == "UPDATE" || head == "DELETE") ++c.writes;
  };
  // The window system of an unattended run: nothing to pump, no box to show.
  kest::testing::ScriptedUi ui;
  kest::platform::SystemClock clock;
  kest::platform::MemorySettings settings;
  kest::platform::PosixSystemCalls system;
  kest::platform::IniRegistry registry(dm::MachineRegistryPath(dir));
  kest::Ports ports;
  ports.ui = &ui;
  ports.clock = &clock;
  ports.settings = &settings;
  ports.system = &system;
  ports.machine_registry = &registry;
  ports.fusion_factory = &factory;
  kest::Program p(ports);
  p.core.LogFileName = dir + "/Sync.LOG";
  p.KestSync.CheckLogMethod.SetValue(0);
  p.KestSync.TextBatchSize.SetText("0");
  p.run.LockOwner = "BENCH";
  if (!kest::StartFusion(p) || !kest::ConnectLibrary(p, "LONDON")) {
    throw std::runtime_error("the DM connection did not start");
  }
  counts.clear();
  Outcome out;
  const auto start = Clock::now();
  for (const char* target : kTargets) kest::ProcessTable(p, "LONDON", target, "DEPARTMENT");
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return out;
}

// The same copy with nothing between the program and SQLite: lock, fetch, and per row read the
// source, look the key up in the target, update or insert with a new key, delete the queue row.
Outcome Direct(const std::string& dir) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  Outcome out;
  const auto start = Clock::now();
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
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sqlite3_close(london);
  return out;
}

}  // namespace

int main() {
  try {
    const std::vector<std::string> targets(std::begin(kTargets), std::end(kTargets));
    const std::string a = QueuedDepartments("processor", kRows, targets);
    const std::string b = QueuedDepartments("direct", kRows, targets);
    Outcome direct = Direct(b);
    std::map<std::string, StatementCount> counts;
    Outcome processor = ThroughQueueProcessor(a, counts);
    Inspect(a, processor);
    Inspect(b, direct);

    const double rows = 2.0 * kRows;
    std::printf(
        "queue pass: %d rows of DEPARTMENT for %zu targets (%.0f queue rows), half of "
        "them new in each target\n",
        kRows, std::size(kTargets), rows);
    std::printf("direct prepared SQLite: %8.3f s  %9.0f rows/s\n", direct.seconds,
                rows / direct.seconds);
    std::printf("queue processor:        %8.3f s  %9.0f rows/s\n", processor.seconds,
                rows / processor.seconds);
    std::printf("ratio (processor time / direct time): %.1f\n", processor.seconds / direct.seconds);
    // The source sees every queue row; each target sees the rows queued for it.
    for (const auto& [library, c] : counts) {
      const bool source = library == "LONDON";
      const double per = source ? rows : static_cast<double>(kRows);
      std::printf("  %-8s %5.2f statements, %5.2f commits per %s\n", library.c_str(),
                  c.statements / per, c.writes / per,
                  source ? "queue row (source)" : "row copied into it");
    }
    std::printf(
        "  (a new row also draws a key: one more commit in the target; direct: 2 "
        "statements and 1 commit per row in the source and in the target alike)\n");
    const bool same =
        processor.target_rows == direct.target_rows && processor.queue_left == direct.queue_left;
    for (const char* target : kTargets) {
      std::printf("  %s: %s rows copied by the processor, %s directly\n", target,
                  processor.target_rows[target].c_str(), direct.target_rows[target].c_str());
    }
    std::printf("  queue rows left: %s and %s\n", processor.queue_left.c_str(),
                direct.queue_left.c_str());
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    return same ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "queue_pass_bench: %s\n", e.what());
    return 1;
  }
}
