// What a queue trigger costs the administrator's statements in a source library, on MATTER (the
// generic trigger with a candidate key and a foreign candidate key, as the setup installs it in
// the sample's LONDON):
//
//   trigger_bench [--rounds N] [--large ROWS | --no-large] [--instructions]
//                                                                N 3 and ROWS 100000 by default
//
// - one row: an UPDATE of one row through the DM SQL object with the queue trigger and without;
// - many rows: one UPDATE of 1,000 and of 16,000 rows through the SQL object, which runs the
//   Transact-SQL trigger, against the same UPDATE on a plain SQLite connection with a native
//   SQLite row trigger that writes the same queue rows (given the statistics the SQL object's
//   run left, so that it finds the queue's rows by its index from the first row on). Each side
//   runs on a fresh copy; the queues both leave are compared as sets. Prints the time per row of
//   each side, the ratio of the two, and how the cost per row grows from 1,000 to 16,000 rows
//   (medians of N rounds);
// - large: one UPDATE of ROWS rows through the SQL object, its time and the queue rows written;
// - with --instructions, and valgrind installed: the instructions callgrind counts for the many
//   rows' UPDATE on each side (the bench runs itself under callgrind once per side and count of
//   rows, the set-up left out), which do not move with the machine's load as the times do.
//
// The machine's load (from /proc/loadavg) is printed before and after: the times move with it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fusion/fusion.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "sample/sample_installation.h"

#include "bench_figures.h"
#include "bench_sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace dm = kest::fusion::sqlite;
using bench::Exec;
using bench::IsWholeNumber;
using bench::Median;
using bench::OpenLibrary;
using bench::Seconds;
using bench::Stmt;

constexpr int kSingleRowStatements = 2000;
constexpr int kFewRows = 1000;
constexpr int kManyRows = 16000;
constexpr int kDefaultLargeRows = 100000;
constexpr long long kFirstMatter = 900000;

// The statement both sides run: every added matter renamed.
const char* const kUpdate = "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Reviewed' WHERE SYSTEM_ID > ";
const char* const kNativeUpdate = "UPDATE MATTER SET MATTER_NAME = 'Reviewed' WHERE SYSTEM_ID > ";

// What the setup's MATTER trigger queues for each changed row, written as a SQLite row trigger:
// where the row's keys changed, its waiting queue rows with old keys take the old keys they lack;
// its queue rows without old keys go; and every enabled remote library that holds no waiting
// queue row for it gets one with the row's old keys where they changed (else ''), the old client
// named by the key a rename of it waiting for that library carries.
const char* const kNativeTrigger = R"(
CREATE TEMP TRIGGER native_matter_queue AFTER UPDATE ON main.MATTER FOR EACH ROW
WHEN NEW.SYSTEM_ID IS NOT NULL BEGIN
  UPDATE NEEDS_UPDATING SET
      OLD_CANDIDATE_KEY = CASE WHEN OLD_CANDIDATE_KEY IS NULL OR OLD_CANDIDATE_KEY = ''
        THEN (CASE WHEN OLD.MATTER_ID = NEW.MATTER_ID THEN '' ELSE OLD.MATTER_ID END)
        ELSE OLD_CANDIDATE_KEY END,
      OLD_FOREIGN_KEY = CASE WHEN OLD_FOREIGN_KEY IS NULL OR OLD_FOREIGN_KEY = ''
        THEN (CASE WHEN (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = OLD.CLIENT_ID) =
                        (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = NEW.CLIENT_ID) THEN ''
              ELSE COALESCE((SELECT MAX(P.OLD_CANDIDATE_KEY) FROM NEEDS_UPDATING P
                  WHERE P.SID = OLD.CLIENT_ID AND P.TABLE_NAME IN ('DOCSADM.CLIENT', 'CLIENT')
                    AND P.TARGET_LIBRARY = NEEDS_UPDATING.TARGET_LIBRARY
                    AND P.OLD_CANDIDATE_KEY <> ''),
                (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = OLD.CLIENT_ID)) END)
        ELSE OLD_FOREIGN_KEY END
    WHERE (OLD.MATTER_ID IS NOT NEW.MATTER_ID OR OLD.CLIENT_ID IS NOT NEW.CLIENT_ID)
      AND TABLE_NAME = 'DOCSADM.MATTER' AND SID = NEW.SYSTEM_ID AND TARGET_LIBRARY IS NOT NULL
      AND (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL)
      AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '');
  DELETE FROM NEEDS_UPDATING WHERE TABLE_NAME = 'DOCSADM.MATTER' AND SID = NEW.SYSTEM_ID
    AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL)
    AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL);
  INSERT INTO NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY,
      OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE)
    SELECT RL.LIBRARY_NAME, 'DOCSADM.MATTER', NEW.SYSTEM_ID, 0, '',
      CASE WHEN OLD.MATTER_ID = NEW.MATTER_ID THEN '' ELSE OLD.MATTER_ID END,
      CASE WHEN (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = OLD.CLIENT_ID) =
                (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = NEW.CLIENT_ID)
           THEN '' ELSE COALESCE((SELECT MAX(P.OLD_CANDIDATE_KEY) FROM NEEDS_UPDATING P
               WHERE P.SID = OLD.CLIENT_ID AND P.TABLE_NAME IN ('DOCSADM.CLIENT', 'CLIENT')
                 AND P.TARGET_LIBRARY = RL.LIBRARY_NAME AND P.OLD_CANDIDATE_KEY <> ''),
             (SELECT CLIENT_ID FROM CLIENT WHERE SYSTEM_ID = OLD.CLIENT_ID)) END,
      0, strftime('%Y-%m-%d %H:%M:%S', 'now')
    FROM REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0
      AND (RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1'))
      AND RL.LIBRARY_NAME NOT IN (SELECT TARGET_LIBRARY FROM NEEDS_UPDATING
        WHERE SID = NEW.SYSTEM_ID AND TABLE_NAME = 'DOCSADM.MATTER' AND TARGET_LIBRARY IS NOT NULL
          AND (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL));
END;)";

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a.empty() ? "unknown" : a + " " + b + " " + c;
}

// A new sample installation whose LONDON holds `rows` more matters, spread over its clients.
std::string Matters(int rows) {
  const std::string dir = bench::TempDir("triggers");
  std::string error;
  if (!kest::sample::CreateSampleInstallation(dir, kest::sample::LondonSetup::kSource, &error)) {
    throw std::runtime_error(error);
  }
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  Exec(london, "BEGIN");
  {
    Stmt insert(london,
                "INSERT INTO MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID) VALUES (?1, ?2, "
                "?3, (SELECT SYSTEM_ID FROM CLIENT ORDER BY SYSTEM_ID LIMIT 1 OFFSET ?4))");
    for (int i = 1; i <= rows; ++i) {
      char id[16];
      std::snprintf(id, sizeof id, "B%06d", i);
      insert.Int(1, kFirstMatter + i)
          .Text(2, id)
          .Text(3, "Matter " + std::to_string(i))
          .Int(4, i % 3);
      insert.Step();
      insert.Reset();
    }
  }
  Exec(london, "COMMIT");
  sqlite3_close(london);
  return dir;
}

// The SQL object on LONDON of the installation in `dir`.
class DmLondon {
 public:
  explicit DmLondon(const std::string& dir) : factory_(dir) {
    kest::fusion::CallError call;
    app_ = factory_.CreateApplication(kest::fusion::kApplicationProgId, call);
    sql_ = app_ ? factory_.CreateSql(kest::fusion::kSqlProgId, call) : nullptr;
    if (!sql_) throw std::runtime_error(call.description);
    sql_->SetDST(app_->DST());
    sql_->SetLibrary("LONDON");
  }
  void Run(const std::string& statement) {
    if (sql_->Execute(statement) != 0) throw std::runtime_error(sql_->ErrorDescription());
  }
  // Seconds per statement of `count` runs of `make(i)`.
  template <typename Make>
  double PerStatement(int count, Make make) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) Run(make(i));
    return Seconds(start) / count;
  }

 private:
  dm::SqliteFusionFactory factory_;
  std::shared_ptr<kest::fusion::FusionApplication> app_;
  std::shared_ptr<kest::fusion::PCDSQL> sql_;
};

// The queue LONDON holds, row by row, its time of queueing only as present or not.
std::vector<std::string> Queue(const std::string& dir) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  std::vector<std::string> rows;
  {
    Stmt select(london,
                "SELECT TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
                "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE IS NOT NULL FROM NEEDS_UPDATING");
    while (select.Step()) {
      std::string row;
      for (int c = 0; c < 9; ++c) row += select.Column(c) + "|";
      rows.push_back(std::move(row));
    }
  }
  sqlite3_close(london);
  std::sort(rows.begin(), rows.end());
  return rows;
}

using StatRows = std::vector<std::vector<std::string>>;

struct Side {
  double seconds = 0;
  std::vector<std::string> queue;
  StatRows stats;  // what SQLite's statistics say of LONDON's tables afterwards
};

StatRows Statistics(const std::string& dir) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  StatRows stats;
  sqlite3_stmt* probe = nullptr;
  if (sqlite3_prepare_v2(london, "SELECT tbl, idx, stat FROM sqlite_stat1", -1, &probe, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(probe) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < 3; ++c) {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(probe, c));
        row.emplace_back(t ? t : "");
      }
      stats.push_back(std::move(row));
    }
  }
  sqlite3_finalize(probe);
  sqlite3_close(london);
  return stats;
}

// `counted`: callgrind counts the UPDATE.
Side ThroughSqlObject(int rows, bool counted = true) {
  const std::string dir = Matters(rows);
  Side side;
  {
    DmLondon london(dir);
    // The triggers read and the statements prepared first, as in a library in use.
    london.Run(kUpdate + std::to_string(kFirstMatter + rows));
    const auto start = Clock::now();
    if (counted) CALLGRIND_TOGGLE_COLLECT;
    london.Run(kUpdate + std::to_string(kFirstMatter));
    if (counted) CALLGRIND_TOGGLE_COLLECT;
    side.seconds = Seconds(start);
  }
  side.queue = Queue(dir);
  side.stats = Statistics(dir);
  std::filesystem::remove_all(dir);
  return side;
}

Side Native(int rows, const StatRows& stats) {
  const std::string dir = Matters(rows);
  Side side;
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  if (!stats.empty()) {
    Exec(london, "ANALYZE NEEDS_UPDATING");
    Exec(london, "DELETE FROM sqlite_stat1");
    Stmt insert(london, "INSERT INTO sqlite_stat1 (tbl, idx, stat) VALUES (?1, ?2, ?3)");
    for (const auto& row : stats) {
      insert.Text(1, row[0]).Text(2, row[1]).Text(3, row[2]);
      insert.Step();
      insert.Reset();
    }
  }
  sqlite3_close(london);
  london = OpenLibrary(dir, "london.sqlite");  // the statistics are read as the file opens
  Exec(london, kNativeTrigger);
  Exec(london, kNativeUpdate + std::to_string(kFirstMatter + rows));
  const auto start = Clock::now();
  CALLGRIND_TOGGLE_COLLECT;
  Exec(london, kNativeUpdate + std::to_string(kFirstMatter));
  CALLGRIND_TOGGLE_COLLECT;
  side.seconds = Seconds(start);
  sqlite3_close(london);
  side.queue = Queue(dir);
  std::filesystem::remove_all(dir);
  return side;
}

struct ManyRows {
  double per_row_dm = 0;
  double per_row_native = 0;
  double ratio = 0;
  std::size_t queue_rows = 0;
  bool same = true;
};

ManyRows MeasureManyRows(int rows, int rounds) {
  std::vector<double> dm, native, ratios;
  ManyRows m;
  for (int round = 0; round < rounds; ++round) {
    const Side a = ThroughSqlObject(rows);
    // The native trigger finds the queue's rows by its index from the first row on.
    const Side b = Native(rows, a.stats);
    m.same = m.same && a.queue == b.queue;
    m.queue_rows = a.queue.size();
    dm.push_back(a.seconds / rows);
    native.push_back(b.seconds / rows);
    ratios.push_back(a.seconds / b.seconds);
  }
  m.per_row_dm = Median(dm);
  m.per_row_native = Median(native);
  m.ratio = Median(ratios);
  return m;
}

// One side alone, for callgrind to count.
int RunSide(const std::string& side, int rows) {
  if (side == "sql") {
    ThroughSqlObject(rows);
  } else {
    Native(rows, ThroughSqlObject(rows, false).stats);
  }
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: trigger_bench [--rounds N] [--large ROWS | --no-large] [--instructions]\n"
               "       trigger_bench --side sql|native ROWS\n");
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int large = kDefaultLargeRows;
  bool instructions = false;
  std::string side;
  int side_rows = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--side" && i + 2 < argc && IsWholeNumber(argv[i + 2])) {
      side = argv[++i];
      side_rows = std::atoi(argv[++i]);
    } else if (arg == "--instructions") {
      instructions = true;
    } else if (arg == "--no-large") {
      large = 0;
    } else if ((arg == "--rounds" || arg == "--large") && i + 1 < argc &&
               IsWholeNumber(argv[i + 1])) {
      (arg == "--rounds" ? rounds : large) = std::atoi(argv[++i]);
    } else {
      Usage();
      return 2;
    }
  }
  if (rounds < 1 || (!side.empty() && side != "sql" && side != "native") ||
      (!side.empty() && side_rows < 1)) {
    Usage();
    return 2;
  }
  try {
    if (!side.empty()) return RunSide(side, side_rows);
    std::printf("load before: %s\n", Load().c_str());

    // One row, with the trigger and without it.
    double with = 0, without = 0;
    {
      const std::string dir = Matters(kFewRows);
      DmLondon london(dir);
      auto one = [](int i) {
        return "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Renamed " + std::to_string(i % 7) +
               "' WHERE SYSTEM_ID = " + std::to_string(kFirstMatter + 1);
      };
      london.PerStatement(10, one);
      with = london.PerStatement(kSingleRowStatements, one);
      london.Run("DROP TRIGGER DOCSADM.MATTER_NEEDS_UPDATING");
      london.PerStatement(10, one);
      without = london.PerStatement(kSingleRowStatements, one);
      std::filesystem::remove_all(dir);
    }
    std::printf("UPDATE of MATTER in the source library, through the DM SQL object\n");
    std::printf("  one row: %8.1f us with its queue trigger, %8.1f us without: ratio %.1f\n",
                with * 1e6, without * 1e6, with / without);

    const ManyRows few = MeasureManyRows(kFewRows, rounds);
    const ManyRows many = MeasureManyRows(kManyRows, rounds);
    std::printf(
        "one UPDATE of many rows: the SQL object with its Transact-SQL trigger against a native "
        "SQLite row trigger (medians of %d rounds)\n",
        rounds);
    for (const auto* m : {&few, &many}) {
      const int rows = m == &few ? kFewRows : kManyRows;
      std::printf(
          "  %6d rows: %7.1f us per row, native %7.1f us: ratio %.2f  (%zu queue rows, %s)\n", rows,
          m->per_row_dm * 1e6, m->per_row_native * 1e6, m->ratio, m->queue_rows,
          m->same ? "the same on both sides" : "NOT THE SAME on both sides");
    }
    std::printf("  cost per row at %d rows against %d rows: %.2f (native %.2f)\n", kManyRows,
                kFewRows, many.per_row_dm / few.per_row_dm,
                many.per_row_native / few.per_row_native);

    if (large > 0) {
      const std::string dir = Matters(large);
      double seconds = 0;
      {
        DmLondon london(dir);
        london.Run(kUpdate + std::to_string(kFirstMatter + large));
        const auto start = Clock::now();
        london.Run(kUpdate + std::to_string(kFirstMatter));
        seconds = Seconds(start);
      }
      const std::size_t queued = Queue(dir).size();
      std::filesystem::remove_all(dir);
      std::printf("  %d rows: %.2f s (%.1f us per row), %zu queue rows written\n", large, seconds,
                  seconds / large * 1e6, queued);
    }
    if (instructions) {
      // Instructions do not move with the machine's load as times do.
      std::fflush(stdout);
      double per_row[2][2] = {};  // [few, many][sql, native]
      for (int n = 0; n < 2; ++n) {
        const int rows = n == 0 ? kFewRows : kManyRows;
        for (int k = 0; k < 2; ++k) {
          per_row[n][k] = static_cast<double>(bench::CallgrindInstructions(
                              {"--side", k == 0 ? "sql" : "native", std::to_string(rows)})) /
                          rows;
        }
        if (per_row[n][0] == 0 || per_row[n][1] == 0) break;
        std::printf("  %6d rows: %9.0f instructions per row, native %9.0f: ratio %.2f\n", rows,
                    per_row[n][0], per_row[n][1], per_row[n][0] / per_row[n][1]);
      }
      if (per_row[1][0] > 0 && per_row[1][1] > 0) {
        std::printf("  instructions per row at %d rows against %d rows: %.2f (native %.2f)\n",
                    kManyRows, kFewRows, per_row[1][0] / per_row[0][0],
                    per_row[1][1] / per_row[0][1]);
      } else {
        std::printf("  instructions: not counted (valgrind could not be run)\n");
      }
    }
    std::printf("load after: %s\n", Load().c_str());
    if (!few.same || !many.same) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trigger_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
