#pragma once
// The direct side of the queue pass benchmarks: a queue of departments (QueuedDepartments)
// copied into its targets as prepared SQLite statements with nothing between, the stretch a side
// measures, and what a side leaves behind to show that both did the same work.

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench_figures.h"
#include "bench_sqlite.h"

namespace bench {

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
    start_ = std::chrono::steady_clock::now();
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
  std::chrono::steady_clock::time_point start_;
  double cpu_start_ = 0;
};

// What both sides leave behind, to show they did the same work.
struct Outcome {
  double seconds = 0;
  double cpu_seconds = 0;                          // user and system time of the process
  std::map<std::string, std::string> target_rows;  // target -> departments named "Department %"
  std::string queue_left;
};

inline void Inspect(const std::string& dir, const std::vector<std::string>& targets, Outcome& out) {
  auto value = [](sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db, sql);
    std::string v;
    if (sqlite3_step(s) == SQLITE_ROW) v = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return v;
  };
  for (const std::string& target : targets) {
    sqlite3* db = OpenLibrary(dir, LibraryFile(target));
    out.target_rows[target] =
        value(db, "SELECT COUNT(*) FROM DEPARTMENT WHERE DEPT_NAME LIKE 'Department %'");
    sqlite3_close(db);
  }
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  out.queue_left = value(london, "SELECT COUNT(*) FROM NEEDS_UPDATING");
  sqlite3_close(london);
}

// The same copy with nothing between the program and SQLite: lock, fetch, and per row read the
// source, look the key up in the target, update or insert with a new key, delete the queue row.
inline Outcome Direct(const std::string& dir, const std::vector<std::string>& targets) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  Outcome out;
  Stretch stretch;
  stretch.Start();
  for (const std::string& target_name : targets) {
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

}  // namespace bench
