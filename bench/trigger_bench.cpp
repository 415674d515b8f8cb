// What a queue trigger costs the administrator's statements in a source library: the same
// UPDATE of DEPARTMENT through the DM SQL object, first with the table's queue trigger (as the
// setup installs it in the sample's LONDON) and then without it, once for a single row and once
// for 1,000 rows at a time. Prints the time per statement of each and the ratios.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "fusion/fusion.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "sample/sample_installation.h"

#include "bench_sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace dm = kest::fusion::sqlite;

constexpr int kSingleRowStatements = 2000;
constexpr int kManyRows = 1000;
constexpr int kManyRowStatements = 5;

// Seconds per statement of `count` runs of `make(i)`; every one must run.
template <typename Make>
double PerStatement(kest::fusion::PCDSQL& sql, int count, Make make) {
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (sql.Execute(make(i)) != 0) throw std::runtime_error(sql.ErrorDescription());
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / count;
}

struct Costs {
  double single = 0;
  double many = 0;
};

Costs Measure(kest::fusion::PCDSQL& sql) {
  Costs c;
  // A few to warm the statement caches first.
  auto single = [](int i) {
    return "UPDATE DOCSADM.DEPARTMENT SET DEPT_NAME = 'Legal " + std::to_string(i % 7) +
           "' WHERE DEPT_ID = 'LEGAL'";
  };
  auto many = [](int i) {
    return "UPDATE DOCSADM.DEPARTMENT SET DISABLED = '" + std::string(i % 2 ? "Y" : "N") +
           "' WHERE DEPT_ID LIKE 'B%'";
  };
  PerStatement(sql, 10, single);
  c.single = PerStatement(sql, kSingleRowStatements, single);
  PerStatement(sql, 1, many);
  c.many = PerStatement(sql, kManyRowStatements, many);
  return c;
}

}  // namespace

int main() {
  try {
    const std::string dir = bench::TempDir("triggers");
    std::string error;
    if (!kest::sample::CreateSampleInstallation(dir, kest::sample::LondonSetup::kSource, &error)) {
      throw std::runtime_error(error);
    }
    {
      sqlite3* london = bench::OpenLibrary(dir, "london.sqlite");
      bench::Exec(london, "BEGIN");
      for (int i = 1; i <= kManyRows; ++i) {
        bench::Exec(london,
                    "INSERT INTO DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED) "
                    "VALUES (" +
                        std::to_string(600000 + i) + ", 'B" + std::to_string(i) + "', 'Branch " +
                        std::to_string(i) + "', 'N')");
      }
      bench::Exec(london, "COMMIT");
      sqlite3_close(london);
    }

    dm::SqliteFusionFactory factory(dir);
    kest::fusion::CallError call;
    auto app = factory.CreateApplication(kest::fusion::kApplicationProgId, call);
    auto sql = app ? factory.CreateSql(kest::fusion::kSqlProgId, call) : nullptr;
    if (!sql) throw std::runtime_error(call.description);
    sql->SetDST(app->DST());
    sql->SetLibrary("LONDON");

    const Costs with = Measure(*sql);
    if (sql->Execute("DROP TRIGGER DOCSADM.DEPARTMENT_NEEDS_UPDATING") != 0) {
      throw std::runtime_error(sql->ErrorDescription());
    }
    const Costs without = Measure(*sql);
    sql->Execute("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING");
    const std::string queued = sql->ColumnValue(1);

    std::printf("UPDATE of DEPARTMENT in the source library, through the DM SQL object\n");
    std::printf("  one row:      %8.1f us with its queue trigger, %8.1f us without: ratio %.1f\n",
                with.single * 1e6, without.single * 1e6, with.single / without.single);
    std::printf("  %d rows:   %8.1f ms with its queue trigger, %8.1f ms without: ratio %.1f\n",
                kManyRows, with.many * 1e3, without.many * 1e3, with.many / without.many);
    std::printf("  (the trigger keeps one waiting queue row per changed row and library: %s)\n",
                queued.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trigger_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
