// Counting, locking and releasing queue rows, on the sample installation's queue.

#include <gtest/gtest.h>

#include "core/library_connection.h"
#include "queue/queue_rows.h"
#include "queue_fixture.h"

namespace kest::testing {
namespace {

class QueueRowsTest : public QueueTest {
 protected:
  void SetUp() override { StartEmbedded(); }
  // The SIDs of the rows of GROUPS for NEWYORK that WORKSTATION1 holds.
  std::string LockedSids() {
    std::string sids;
    for (const auto& r : dm_home->Rows("LONDON",
                                       "SELECT SID FROM DOCSADM.NEEDS_UPDATING WHERE STATUS = 1 "
                                       "AND LOCKED_BY = 'WORKSTATION1' ORDER BY SID")) {
      sids += (sids.empty() ? "" : ",") + r[0];
    }
    return sids;
  }
};

TEST_F(QueueRowsTest, CountMatchesTableTargetAndStatus) {
  Queue("GROUPS", 3);
  Queue("GROUPS", 4, "NEWYORK", "NULL");
  Queue("GROUPS", 5, "NEWYORK", "1", "OTHERPC");
  Queue("GROUPS", 6);
  dm_home->Exec("LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET TABLE_NAME = 'GROUPS' WHERE SID = 6");
  Queue("OTHERADM.GROUPS", 7);
  Queue("GROUPS", 8, "SYDNEY");
  Queue("PEOPLE", 9);

  struct Case {
    const char* table;
    const char* target;
    int status;
    int expected;
  } cases[] = {
      {"", "", -1, 7},
      // A waiting row's STATUS may be NULL; the bare and the owner's name match, another
      // owner's does not.
      {"GROUPS", "NEWYORK", 0, 3},
      {"GROUPS", "NEWYORK", 1, 1},
      {"GROUPS", "NEWYORK", -1, 4},
      {"GROUPS", "", -1, 5},
      {"", "SYDNEY", -1, 1},
      {"PEOPLE", "NEWYORK", 0, 1},
      {"PEOPLE", "SYDNEY", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Count_Needs_Updating(p, c.table, c.target, c.status), c.expected)
        << c.table << "/" << c.target << "/" << c.status;
  }
}

TEST_F(QueueRowsTest, LockTakesTheFirstWaitingRowsOfTheTableAndTargetInSidOrder) {
  struct Case {
    const char* batch_size;
    const char* locked;
    int result;
  } cases[] = {
      // A row whose STATUS and LOCKED_BY are NULL waits too; both rows of SID 7 go with the
      // batch that takes SID 7.
      {"1", "2", 1},        {"2", "2,3", 2},        {"3", "2,3,7,7", 4},     {"0", "2,3,7,7,9", 5},
      {"", "2,3,7,7,9", 5}, {"-5", "2,3,7,7,9", 5}, {"abc", "2,3,7,7,9", 5},
  };
  for (const auto& c : cases) {
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    Queue("GROUPS", 7);
    Queue("GROUPS", 9);
    Queue("GROUPS", 7, "NEWYORK", "0", "", 0, "OLDKEY");
    Queue("GROUPS", 3);
    Queue("GROUPS", 2, "NEWYORK", "NULL", "NULL");
    Queue("GROUPS", 2, "SYDNEY");
    Queue("PEOPLE", 3);
    Queue("GROUPS", 1, "NEWYORK", "1", "OTHERPC");
    p.KestSync.TextBatchSize.SetText(c.batch_size);
    EXPECT_EQ(LockNeedsUpdatingRows(p, "GROUPS", "NEWYORK", "WORKSTATION1"), c.result)
        << c.batch_size;
    EXPECT_EQ(LockedSids(), c.locked) << c.batch_size;
    // Another computer's lock is left alone.
    EXPECT_EQ(
        dm_home->Value("LONDON", "SELECT LOCKED_BY FROM DOCSADM.NEEDS_UPDATING WHERE SID = 1"),
        "OTHERPC");
  }
}

TEST_F(QueueRowsTest, LockKeepsVerboseLoggingAndAnnouncesItself) {
  Queue("GROUPS", 3);
  p.KestSync.CheckLogMethod.SetValue(1);
  LockNeedsUpdatingRows(p, "GROUPS", "NEWYORK", "WORKSTATION1");
  EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 1);
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(),
            "Locking Needs_Updating rows for table GROUPS on Target Library NEWYORK");
  EXPECT_TRUE(Logged("Locking Needs_Updating rows for table GROUPS on Target Library NEWYORK"));
}

TEST_F(QueueRowsTest, RetryRuleRaisesTheCountAndDropsTheRowAtTheLimit) {
  struct Case {
    const char* limit;
    int failures;
    std::vector<std::string> after;  // RETRY_COUNT after each failure; "gone" once deleted
  } cases[] = {
      {"3", 4, {"1", "2", "3", "gone"}},
      {"1", 2, {"1", "gone"}},
      // Without a limit a failing row is never dropped, and its count stays 1.
      {"0", 3, {"1", "1", "1"}},
      {"", 2, {"1", "1"}},
  };
  for (const auto& c : cases) {
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    p.KestSync.TextRetryCount.SetText(c.limit);
    Queue("GROUPS", 42);
    // A row given up says so in the log, whatever the logging option.
    const std::string given_up = "Error: GROUPS row 42 failed " + std::to_string(c.failures) +
                                 " times for library NEWYORK and is removed from NEEDS_UPDATING";
    const int given_up_before = CountLogged(given_up);
    for (int i = 0; i < c.failures; ++i) {
      LockNeedsUpdatingRows(p, "GROUPS", "NEWYORK", "WORKSTATION1");
      ReleaseNeedsUpdatingRows(p, "LONDON", "GROUPS", "NEWYORK", 42, "WORKSTATION1", 0);
      const auto rows = QueueRows();
      const std::string now = rows.empty() ? "gone" : rows[0];
      const std::string expected =
          c.after[static_cast<std::size_t>(i)] == "gone"
              ? "gone"
              : "DOCSADM.GROUPS 42 NEWYORK 0 - " + c.after[static_cast<std::size_t>(i)];
      EXPECT_EQ(now, expected) << "limit " << c.limit << ", failure " << i + 1;
    }
    EXPECT_EQ(CountLogged(given_up) - given_up_before, c.after.back() == "gone" ? 1 : 0)
        << "limit " << c.limit;
  }
}

TEST_F(QueueRowsTest, ReleasesActOnTheirOwnRowsOnly) {
  p.KestSync.TextRetryCount.SetText("3");
  Queue("GROUPS", 5, "NEWYORK", "1", "WORKSTATION1", 2);
  Queue("GROUPS", 6, "NEWYORK", "1", "WORKSTATION1");
  Queue("GROUPS", 7, "NEWYORK", "1", "OTHERPC", 1);
  Queue("GROUPS", 5, "SYDNEY", "1", "WORKSTATION1");

  // This computer's leftovers of the table and target wait again, their counts unchanged.
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "LONDON", "GROUPS", "NEWYORK", -1, "WORKSTATION1", 0), 2);
  EXPECT_EQ(QueueRows(), (std::vector<std::string>{
                             "DOCSADM.GROUPS 5 NEWYORK 0 - 2",
                             "DOCSADM.GROUPS 6 NEWYORK 0 - 0",
                             "DOCSADM.GROUPS 7 NEWYORK 1 OTHERPC 1",
                             "DOCSADM.GROUPS 5 SYDNEY 1 WORKSTATION1 0",
                         }));
  // The end of a batch frees every lock of the table and target, whoever holds it.
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "LONDON", "GROUPS", "NEWYORK", -1, "", 0), 3);
  EXPECT_EQ(QueueRows()[2], "DOCSADM.GROUPS 7 NEWYORK 0 - 1");
  // Delete takes every row of the key, whatever its count.
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "LONDON", "GROUPS", "NEWYORK", 5, "", 1), 1);
  EXPECT_EQ(QueueRows().size(), 3u);
  // A release without any condition changes nothing.
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "LONDON", "", "", -1, "", 1), 0);
  EXPECT_EQ(QueueRows().size(), 3u);
}

TEST_F(QueueRowsTest, DeletingTheCopiedRowKeepsAChangeQueuedMeanwhile) {
  Queue("GROUPS", 42, "NEWYORK", "1", "WORKSTATION1");
  // The trigger queued the record again while its copy ran.
  Queue("GROUPS", 42);
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "LONDON", "GROUPS", "NEWYORK", 42, "WORKSTATION1", 1), 1);
  EXPECT_EQ(QueueRows(), std::vector<std::string>{"DOCSADM.GROUPS 42 NEWYORK 0 - 0"});
}

TEST_F(QueueRowsTest, ReleaseInALibraryWithoutTheQueueChangesNothing) {
  Queue("GROUPS", 42, "NEWYORK", "1", "WORKSTATION1");
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "NEWYORK", "GROUPS", "NEWYORK", 42, "", 1), 0);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(ReleaseNeedsUpdatingRows(p, "NOWHERE", "GROUPS", "NEWYORK", 42, "", 1), 0);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(QueueRows().size(), 1u);
}

// The lock in each engine's form, as the library receives it, stamped with the time (UTC) so that
// other computers can tell a batch being worked from one left behind.
struct LockForm {
  std::int32_t engine;
  const char* batch_size;
  const char* sent;
  friend void PrintTo(const LockForm& f, std::ostream* os) {
    *os << "engine " << f.engine << ", batch size " << f.batch_size;
  }
};

class LockStatementTest : public QueueTest, public ::testing::WithParamInterface<LockForm> {};

TEST_P(LockStatementTest, EachEngineGetsItsFormOfTheBatchLimit) {
  StartScripted(GetParam().engine);
  p.KestSync.TextBatchSize.SetText(GetParam().batch_size);
  LockNeedsUpdatingRows(p, "GROUPS", "NEWYORK", "WORKSTATION1");
  EXPECT_EQ(Statements(), std::vector<std::string>{GetParam().sent});
}

INSTANTIATE_TEST_SUITE_P(
    Engines, LockStatementTest,
    ::testing::Values(
        LockForm{2, "25",
                 "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION1', "
                 "LOCK_TIME = TO_DATE('2026-12-14 09:00:00', 'YYYY-MM-DD HH24:MI:SS') WHERE "
                 "(STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND "
                 "TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', 'DOCSADM.GROUPS') AND "
                 "ROWNUM <= 25"},
        LockForm{1, "25",
                 "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION1', "
                 "LOCK_TIME = CAST('2026-12-14T09:00:00' AS DATETIME) FROM (SELECT TOP 25 * FROM "
                 "DOCSADM.NEEDS_UPDATING WHERE (STATUS = 0 OR STATUS IS "
                 "NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = 'NEWYORK' "
                 "AND TABLE_NAME IN ('GROUPS', 'DOCSADM.GROUPS') ORDER BY SID) AS NA WHERE "
                 "NEEDS_UPDATING.SID = NA.SID AND (NEEDS_UPDATING.STATUS = 0 OR "
                 "NEEDS_UPDATING.STATUS IS NULL) AND (NEEDS_UPDATING.LOCKED_BY = '' OR "
                 "NEEDS_UPDATING.LOCKED_BY IS NULL) AND NEEDS_UPDATING.TARGET_LIBRARY = 'NEWYORK' "
                 "AND NEEDS_UPDATING.TABLE_NAME IN ('GROUPS', 'DOCSADM.GROUPS')"},
        // Without a limit every engine takes the whole queue of the table and target.
        LockForm{5, "0",
                 "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION1', "
                 "LOCK_TIME = TO_DATE('2026-12-14 09:00:00', 'YYYY-MM-DD HH24:MI:SS') WHERE "
                 "(STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND "
                 "TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', 'DOCSADM.GROUPS')"}),
    [](const auto& info) { return "Engine" + std::to_string(info.param.engine); });

}  // namespace
}  // namespace kest::testing
