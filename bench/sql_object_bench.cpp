// The embedded SQL object against direct SQLite: the same queue drain (lock a batch, fetch it,
// read each source row by key, look the key up in the target, update or insert there, delete
// the queue row) once through the DM SQL object as the system sends it, once as prepared SQLite
// statements, each on its own copy of the sample installation. Prints both times and the ratio.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fusion/fusion.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"

#include "bench_sqlite.h"

namespace {

using bench::OpenLibrary;
using bench::QueuedDepartments;
using bench::Stmt;
using Clock = std::chrono::steady_clock;
namespace dm = kest::fusion::sqlite;

// With 4000 queued rows, a batch of 100 gives 40 passes that lock rows and a 41st whose lock
// changes none, which ends either loop.
constexpr int kRows = 4000;
constexpr int kBatch = 100;

// The time covers the drain alone. The two counts add up the rows each target statement reports as
// changed, and main compares them to tell whether both sides did equal work.
struct Outcome {
  double seconds = 0;
  int inserted = 0, updated = 0;
};

// Sends each statement as full text with its values written in. One object serves both libraries,
// so SetLibrary has to name the right one before each group of statements.
Outcome ThroughSqlObject(const std::string& dir) {
  dm::SqliteFusionFactory factory(dir);
  kest::fusion::CallError error;
  auto app = factory.CreateApplication(kest::fusion::kApplicationProgId, error);
  auto sql = factory.CreateSql(kest::fusion::kSqlProgId, error);
  if (!sql) throw std::runtime_error(error.description);
  sql->SetDST(app->DST());
  Outcome out;
  // The factory, application and SQL object already exist here, so creating them is not timed.
  const auto start = Clock::now();
  for (;;) {
    sql->SetLibrary("LONDON");
    // The outer conditions repeat the inner ones because the join to NA is on SID alone: without
    // them, a row with the same SID queued for another library or table would be locked too.
    sql->Execute(
        "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'BENCH' FROM (SELECT TOP " +
        std::to_string(kBatch) +
        " * FROM DOCSADM.NEEDS_UPDATING WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' "
        "OR "
        "LOCKED_BY IS NULL) AND TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('DEPARTMENT', "
        "'DOCSADM.DEPARTMENT') ORDER BY SID) AS NA WHERE NEEDS_UPDATING.SID = NA.SID AND "
        "(NEEDS_UPDATING.STATUS = 0 OR NEEDS_UPDATING.STATUS IS NULL) AND "
        "(NEEDS_UPDATING.LOCKED_BY = "
        "'' OR NEEDS_UPDATING.LOCKED_BY IS NULL) AND NEEDS_UPDATING.TARGET_LIBRARY = 'NEWYORK' AND "
        "NEEDS_UPDATING.TABLE_NAME IN ('DEPARTMENT', 'DOCSADM.DEPARTMENT')");
    // A locked row has STATUS 1 and no longer matches, so the count falls to zero once no free row
    // is left.
    if (sql->RowsAffected() == 0) break;
    sql->Execute(
        "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM DOCSADM.NEEDS_UPDATING "
        "WHERE TABLE_NAME IN ('DEPARTMENT', 'DOCSADM.DEPARTMENT') AND TARGET_LIBRARY = "
        "'NEWYORK' AND STATUS = 1 AND LOCKED_BY = 'BENCH' ORDER BY SID");
    // The keys are copied out first because the loop below runs other statements on this same
    // object, which holds the batch's result. Rows and columns count from 1 here, while Direct
    // reads its columns from 0.
    std::vector<std::string> sids;
    for (int r = 1; r <= sql->RowCount(); ++r) {
      sql->SetRow(r);
      sids.push_back(sql->ColumnValue(1));
    }
    sql->ReleaseResults();
    for (const auto& sid : sids) {
      sql->SetLibrary("LONDON");
      sql->Execute(
          "SELECT DOCSADM.DEPARTMENT.DEPT_ID, DOCSADM.DEPARTMENT.DEPT_NAME, "
          "DOCSADM.DEPARTMENT.SYSTEM_ID, DOCSADM.DEPARTMENT.DISABLED FROM DOCSADM.DEPARTMENT "
          "WHERE DOCSADM.DEPARTMENT.SYSTEM_ID = " +
          sid);
      // Column 3, the source SYSTEM_ID, is skipped: the target row keeps its own or gets a new
      // one.
      const std::string dept = sql->ColumnValue(1), name = sql->ColumnValue(2),
                        disabled = sql->ColumnValue(4);
      sql->SetLibrary("NEWYORK");
      sql->Execute("SELECT SYSTEM_ID FROM DOCSADM.DEPARTMENT WHERE DEPT_ID = '" + dept + "'");
      // An empty string stands for "not in the target" and selects the insert below. The lookup
      // goes by DEPT_ID, since that is the key the two libraries share.
      const std::string target = sql->RowCount() ? sql->ColumnValue(1) : "";
      if (!target.empty()) {
        sql->Execute("UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = '" + dept + "', DEPT_NAME = '" +
                     name + "', DISABLED = '" + disabled +
                     "' WHERE DOCSADM.DEPARTMENT.SYSTEM_ID = " + target);
        out.updated += sql->RowsAffected();
      } else {
        // NEWYORK is still the library set at this point, and the new row belongs there.
        const int key = sql->GetNextKey("SYSTEMKEY");
        sql->Execute(
            "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED) VALUES(" +
            std::to_string(key) + ", '" + dept + "', '" + name + "', '" + disabled + "')");
        out.inserted += sql->RowsAffected();
      }
      // The queue is in the source library, so the object must switch back before the delete. The
      // filter on target and table leaves entries with the same SID for other libraries in place.
      sql->SetLibrary("LONDON");
      sql->Execute(
          "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN "
          "('DEPARTMENT', 'DOCSADM.DEPARTMENT')  AND SID = " +
          sid);
    }
  }
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return out;
}

// Runs the same steps on two open connections, so no library is switched. Each statement is
// prepared once, then bound, stepped and reset for each use; TOP becomes LIMIT and the DOCSADM
// prefix is dropped from the table names.
Outcome Direct(const std::string& dir) {
  sqlite3* london = OpenLibrary(dir, "london.sqlite");
  sqlite3* newyork = OpenLibrary(dir, "newyork.sqlite");
  Outcome out;
  {
    Stmt lock(
        london,
        "UPDATE NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = ?1 FROM (SELECT * FROM NEEDS_UPDATING "
        "WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND "
        "TARGET_LIBRARY = ?2 AND TABLE_NAME IN (?3, ?4) ORDER BY SID LIMIT ?5) AS NA WHERE "
        "NEEDS_UPDATING.SID = NA.SID AND (NEEDS_UPDATING.STATUS = 0 OR NEEDS_UPDATING.STATUS IS "
        "NULL) AND (NEEDS_UPDATING.LOCKED_BY = '' OR NEEDS_UPDATING.LOCKED_BY IS NULL) AND "
        "NEEDS_UPDATING.TARGET_LIBRARY = ?2 AND NEEDS_UPDATING.TABLE_NAME IN (?3, ?4)");
    Stmt fetch(london,
               "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM NEEDS_UPDATING WHERE "
               "TABLE_NAME IN (?1, ?2) AND TARGET_LIBRARY = ?3 AND STATUS = 1 AND LOCKED_BY = ?4 "
               "ORDER BY SID");
    Stmt read(
        london,
        "SELECT DEPT_ID, DEPT_NAME, SYSTEM_ID, DISABLED FROM DEPARTMENT WHERE SYSTEM_ID = ?1");
    Stmt find(newyork, "SELECT SYSTEM_ID FROM DEPARTMENT WHERE DEPT_ID = ?1");
    Stmt update(
        newyork,
        "UPDATE DEPARTMENT SET DEPT_ID = ?1, DEPT_NAME = ?2, DISABLED = ?3 WHERE SYSTEM_ID = ?4");
    // Raises the counter and reads it in one statement: a stored value of 500 becomes 501, and 501
    // is returned as the new key.
    Stmt key(newyork,
             "UPDATE _dm_keys SET value = value + 1 WHERE name = 'SYSTEMKEY' RETURNING value");
    Stmt insert(
        newyork,
        "INSERT INTO DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED) VALUES (?1, ?2, ?3, ?4)");
    Stmt done(london,
              "DELETE FROM NEEDS_UPDATING WHERE TARGET_LIBRARY = ?1 AND TABLE_NAME IN (?2, ?3) AND "
              "SID = ?4");
    // Preparation is finished before the clock starts, so the loop pays only for binding and
    // running.
    const auto start = Clock::now();
    for (;;) {
      lock.Text(1, "BENCH")
          .Text(2, "NEWYORK")
          .Text(3, "DEPARTMENT")
          .Text(4, "DOCSADM.DEPARTMENT")
          .Int(5, kBatch);
      lock.Step();
      lock.Reset();
      // sqlite3_changes reports the latest completed write on the connection, so it must be read
      // before anything else writes to london.
      if (sqlite3_changes(london) == 0) break;
      std::vector<long long> sids;
      fetch.Text(1, "DEPARTMENT").Text(2, "DOCSADM.DEPARTMENT").Text(3, "NEWYORK").Text(4, "BENCH");
      while (fetch.Step()) sids.push_back(std::stoll(fetch.Column(0)));
      fetch.Reset();
      for (long long sid : sids) {
        read.Int(1, sid);
        read.Step();
        // Copied into strings before the reset, which ends the row they are read from.
        const std::string dept = read.Column(0), name = read.Column(1), disabled = read.Column(3);
        read.Reset();
        find.Text(1, dept);
        // The result of the step is kept because it must outlast the reset and choose between
        // update and insert.
        const bool found = find.Step();
        const std::string target = found ? find.Column(0) : "";
        find.Reset();
        if (found) {
          update.Text(1, dept).Text(2, name).Text(3, disabled).Int(4, std::stoll(target));
          update.Step();
          update.Reset();
          out.updated += sqlite3_changes(newyork);
        } else {
          // The first step yields the row with the new value, which is copied into k; the second
          // runs the statement to its end before the reset.
          key.Step();
          const long long k = std::stoll(key.Column(0));
          key.Step();
          key.Reset();
          insert.Int(1, k).Text(2, dept).Text(3, name).Text(4, disabled);
          insert.Step();
          insert.Reset();
          // Taking the key also changed a row on this connection, so the count is right only when
          // read after the insert.
          out.inserted += sqlite3_changes(newyork);
        }
        done.Text(1, "NEWYORK").Text(2, "DEPARTMENT").Text(3, "DOCSADM.DEPARTMENT").Int(4, sid);
        done.Step();
        done.Reset();
      }
    }
    // Read inside the block, before the statements go out of scope, so their clean-up is not
    // timed.
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  // The block above has ended the statements' lifetime by now; sqlite3_close refuses a connection
  // that still has unfinalized statements.
  sqlite3_close(london);
  sqlite3_close(newyork);
  return out;
}

}  // namespace

int main() {
  try {
    // Each side needs its own copy because a drain empties the queue and changes the target: a
    // second run on the same copy would find nothing to lock.
    const std::string a = QueuedDepartments("object", kRows, {"NEWYORK"});
    const std::string b = QueuedDepartments("direct", kRows, {"NEWYORK"});
    const Outcome direct = Direct(b);
    const Outcome object = ThroughSqlObject(a);
    std::printf("queue drain of %d rows (%d inserted, %d updated), batches of %d\n", kRows,
                object.inserted, object.updated, kBatch);
    std::printf("direct prepared SQLite: %8.3f s\n", direct.seconds);
    std::printf("DM SQL object:          %8.3f s\n", object.seconds);
    // Above 1 the SQL object is slower: 3 s against 1.5 s prints 2.00.
    std::printf("ratio (SQL object / direct): %.2f\n", object.seconds / direct.seconds);
    // Compares the counts only, not the contents of the tables. It is worked out before the copies
    // are removed, and a mismatch makes the program exit with 1, since the ratio would then
    // compare unequal work.
    const bool same = object.inserted == direct.inserted && object.updated == direct.updated;
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    if (!same) {
      std::printf("the two runs did not do the same work (direct: %d inserted, %d updated)\n",
                  direct.inserted, direct.updated);
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sql_object_bench: %s\n", e.what());
    return 1;
  }
}
