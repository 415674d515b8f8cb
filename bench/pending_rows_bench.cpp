// The pending-rows window's detail list on a long queue, under the offscreen platform, against a
// bare list widget filled with the same rows read as a prepared SQLite statement, in the same
// process. The sample installation's LONDON gets ROWS queue rows; each round fills the list
// afresh (as opening the window does) and then reads the queue again into the filled list (as
// F5 or a removal does), and the bare widget does the same work each time.
//
//   pending_rows_bench [ROWS] [--rounds N]    ROWS 10000 and N 5 by default
//
// Prints the medians of both sides and the ratios. A ratio that grows with ROWS shows a list that
// is laid out again for every row.

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "ui/dialogs/kest_sync_summary_view.h"

#include "bench_figures.h"
#include "bench_program.h"
#include "bench_sqlite.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::IsWholeNumber;
using bench::Median;
using bench::Seconds;
namespace dm = kest::fusion::sqlite;

constexpr int kDefaultRows = 10000;
const char* const kDetail =
    "SELECT UPPER(TABLE_NAME), UPPER(TARGET_LIBRARY), SID, RETRY_COUNT, LOCKED_BY, "
    "OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM NEEDS_UPDATING ORDER BY TABLE_NAME, TARGET_LIBRARY, "
    "LOCKED_BY";
const char* const kHeaders[] = {"TABLE",          "TARGET LIB", "SID",
                                "RETRY COUNT",    "LOCKED BY",  "OLD CANDIDATE KEY",
                                "OLD FOREIGN KEY"};

// The sample installation with `rows` queue rows in LONDON, half of them for each target.
std::string QueuedRows(int rows) {
  const std::string dir = bench::TempDir("pending");
  std::string error;
  if (!kest::sample::CreateSampleInstallation(dir, kest::sample::LondonSetup::kSource, &error)) {
    throw std::runtime_error(error);
  }
  sqlite3* london = bench::OpenLibrary(dir, "london.sqlite");
  bench::Exec(london,
              "INSERT INTO NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY, "
              "RETRY_COUNT, OLD_CANDIDATE_KEY) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
              "i + 1 FROM n WHERE i < " +
                  std::to_string(rows) +
                  ") SELECT 'DOCSADM.DEPARTMENT', 500000 + i, CASE i % 2 WHEN 0 THEN 'NEWYORK' "
                  "ELSE 'SYDNEY' END, 0, '', 0, 'OLD' || i FROM n");
  sqlite3_close(london);
  return dir;
}

// The bare widget: the rows read with a prepared statement and handed to the list in one piece,
// the columns sized to their texts.
void FillDirectly(sqlite3* db, QTreeWidget* list) {
  list->clear();
  bench::Stmt read(db, kDetail);
  QList<QTreeWidgetItem*> items;
  while (read.Step()) {
    QStringList texts;
    for (int c = 0; c < 7; ++c) texts << QString::fromStdString(read.Column(c));
    items.append(new QTreeWidgetItem(texts));
  }
  list->addTopLevelItems(items);
  const QAbstractItemView* view = list;
  for (int c = 0; c < 7; ++c) list->setColumnWidth(c, view->sizeHintForColumn(c) + 12);
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  int rows = kDefaultRows;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (IsWholeNumber(arg)) {
      rows = std::max(1, std::stoi(arg));
    } else {
      std::fprintf(stderr, "usage: pending_rows_bench [ROWS] [--rounds N]\n");
      return 2;
    }
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  try {
    QApplication app(argc, argv);
    const std::string dir = QueuedRows(rows);

    dm::SqliteFusionFactory factory(dir);
    bench::BenchProgram program(dir, "Pending.LOG", factory);
    kest::Program& p = program.program();

    kest::ui::KestSync_SummaryView view(p);
    kest::ui::KestSync_Summary& window = p.KestSync_Summary;
    window.SetLoaded(true);
    window.SummaryMode = false;
    window.SetVisible(true);

    QTreeWidget bare;
    bare.setRootIsDecorated(false);
    bare.setUniformRowHeights(true);
    bare.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers;
    for (const char* h : kHeaders) headers << QString::fromLatin1(h);
    bare.setHeaderLabels(headers);
    bare.resize(900, 300);
    bare.show();
    sqlite3* london = bench::OpenLibrary(dir, "london.sqlite");

    std::vector<double> direct, opening, refresh, open_ratios, refresh_ratios;
    for (int round = 0; round < rounds; ++round) {
      auto start = Clock::now();
      FillDirectly(london, &bare);
      const double d = Seconds(start);

      window.ListResults.Clear();
      QApplication::processEvents();
      start = Clock::now();
      window.RefreshMe();
      QApplication::processEvents();
      const double o = Seconds(start);

      start = Clock::now();
      window.RefreshMe();
      QApplication::processEvents();
      const double r = Seconds(start);

      if (window.ListResults.Count() != rows || bare.topLevelItemCount() != rows) {
        throw std::runtime_error("the lists do not hold every queue row");
      }
      direct.push_back(d);
      opening.push_back(o);
      refresh.push_back(r);
      open_ratios.push_back(o / d);
      refresh_ratios.push_back(r / d);
    }
    sqlite3_close(london);

    std::printf("pending rows: %d queue rows, %d rounds (medians)\n", rows, rounds);
    std::printf("bare list widget from prepared SQLite: %8.3f s\n", Median(direct));
    std::printf("pending-rows window, opening:          %8.3f s\n", Median(opening));
    std::printf("pending-rows window, refresh (F5):     %8.3f s\n", Median(refresh));
    std::printf("ratio (opening / bare): %.2f\n", Median(open_ratios));
    std::printf("ratio (refresh / bare): %.2f\n", Median(refresh_ratios));
    std::filesystem::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pending_rows_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
