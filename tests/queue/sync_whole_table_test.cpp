// The whole-table copy of PD_ tables: on the sample installation, a small table with a column of
// each kind; on a scripted Oracle installation, the Oracle forms of dates.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "queue/sync_whole_table.h"
#include "queue_fixture.h"

namespace kest::testing {
namespace {

class SyncWholeTableTest : public QueueTest {
 protected:
  void SetUp() override {
    StartEmbedded();
    Arrange();
  }

  void Arrange() {
    for (const char* library : {"LONDON", "NEWYORK"}) {
      dm_home->Exec(library, "DROP TABLE IF EXISTS PD_SHELVES");
      Exec(library,
           "CREATE TABLE DOCSADM.PD_SHELVES (SYSTEM_ID INT, CODE VARCHAR(20), CAPACITY INT, "
           "OPENED DATETIME, NOTE VARCHAR(20), DOC INT)");
    }
    // Number, text, number, date, date kept as text (type 2), number linked to the profile.
    dm_home->Exec("LONDON", "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'PD_SHELVES'");
    Exec("LONDON",
         "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSTYPE, FTBNAME, FCOLNAME) "
         "VALUES (90001, 'PD_SHELVES', 'SYSTEM_ID', 4, '', ''), (90002, 'PD_SHELVES', 'CODE', 0, "
         "'', ''), (90003, 'PD_SHELVES', 'CAPACITY', 4, '', ''), (90004, 'PD_SHELVES', 'OPENED', "
         "1, '', ''), (90005, 'PD_SHELVES', 'NOTE', 2, '', ''), (90006, 'PD_SHELVES', 'DOC', 4, "
         "'PROFILE', 'DOCNUMBER')");
    Exec("LONDON",
         "INSERT INTO DOCSADM.PD_SHELVES VALUES (1, 'O''Brien', 10, '2024-01-02 03:04:05', "
         "'2024-01-02', 101), (2, '', NULL, NULL, '', NULL), (3, 'X', 12, NULL, 'n', 0)");
    Exec("NEWYORK", "INSERT INTO DOCSADM.PD_SHELVES VALUES (7, 'OLD', 1, NULL, '', NULL)");
    p.KestSync.LabelStatus.SetCaption("Waiting for user input");
  }

  void Exec(const std::string& library, const std::string& sql) {
    ASSERT_GE(dm_home->Exec(library, sql), 0) << sql << ": " << dm_home->last_error();
  }

  // Every row, NULL told apart from ''.
  std::vector<std::vector<std::string>> Shelves(const std::string& library) {
    return dm_home->Rows(library,
                         "SELECT SYSTEM_ID, CODE, IFNULL(CAPACITY, 'null'), IFNULL(OPENED, "
                         "'null'), IFNULL(NOTE, 'null'), IFNULL(DOC, 'null') FROM "
                         "DOCSADM.PD_SHELVES ORDER BY SYSTEM_ID, CODE");
  }
};

TEST_F(SyncWholeTableTest, TheTargetBecomesAnImageOfTheSource) {
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  const auto source = Shelves("LONDON");
  ASSERT_EQ(source.size(), 3u);
  // Apostrophes arrive doubled and back again, empty text stays '', empty numbers and dates
  // become NULL.
  EXPECT_EQ(source[1], (std::vector<std::string>{"2", "", "null", "null", "", "null"}));
  EXPECT_EQ(Shelves("NEWYORK"), source);
  EXPECT_TRUE(
      Logged("A link to the profile table (DOCNUMBER) has been found for table name "
             "PD_SHELVES"));
  EXPECT_TRUE(Logged("Processing 3 row(s) in PD_SHELVES from LONDON to NEWYORK"));

  const auto& w = p.KestProgress;
  EXPECT_EQ(w.LabelTableName.Caption(), "PD_SHELVES");
  EXPECT_EQ(w.LabelTotalRows.Caption(), "3");
  EXPECT_EQ(w.LabelRemainingRows.Caption(), "0");
  // A whole-table copy counts only failures.
  EXPECT_TRUE(w.LabelInserts.Blank());
  EXPECT_TRUE(w.LabelUpdates.Blank());
  EXPECT_TRUE(w.LabelErrorRows.Blank());
  EXPECT_EQ(w.BarProgress.Value(), 3);
  EXPECT_EQ(w.BarProgress.Max(), 3);
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.ProgressTimer.Enabled());
  EXPECT_TRUE(p.KestSync.Enabled());
  EXPECT_EQ(p.KestSync.LabelRemaining.Caption(), "0");
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");

  // Again with an unchanged source: the same rows.
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  EXPECT_EQ(Shelves("NEWYORK"), source);
}

// An excluded column is neither read from the source nor written over the target's own value:
// a row keeps its value of the column (the row of the same key, or of the same copied values
// where the table has no key), and a row the target did not have gets none.
TEST_F(SyncWholeTableTest, AnExcludedColumnKeepsTheTargetsOwnValue) {
  Exec("LONDON",
       "CREATE TABLE DOCSADM.KESTSYNC_EXCLUSION (TBNAME VARCHAR(32) NULL, COLNAME VARCHAR(32) "
       "NULL)");
  Exec("LONDON", "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION VALUES ('PD_SHELVES', 'NOTE')");
  Exec("NEWYORK", "INSERT INTO DOCSADM.PD_SHELVES VALUES (3, 'X', 12, NULL, 'mine', 0)");
  for (const bool keyed : {false, true}) {
    SCOPED_TRACE(keyed ? "by CODE" : "by the copied values");
    if (keyed) {
      Exec("LONDON",
           "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = 'PD_SHELVES' AND "
           "COLNAME = 'CODE'");
      Exec("LONDON",
           "UPDATE DOCSADM.PD_SHELVES SET CAPACITY = 13, NOTE = 'theirs' WHERE CODE = "
           "'X'");
    }
    std::vector<std::string> source_reads;
    dm_home->faults().after_statement = [&](std::int64_t, const std::string& library,
                                            const std::string& sql, bool) {
      if (library == "LONDON" && StartsWith(sql, "SELECT SYSTEM_ID")) source_reads.push_back(sql);
    };
    SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
    dm_home->faults().after_statement = nullptr;
    EXPECT_EQ(Shelves("NEWYORK"), (std::vector<std::vector<std::string>>{
                                      {"1", "O'Brien", "10", "2024-01-02 03:04:05", "null", "101"},
                                      {"2", "", "null", "null", "null", "null"},
                                      {"3", "X", keyed ? "13" : "12", "null", "mine", "0"}}));
    ASSERT_EQ(source_reads.size(), 1u);
    EXPECT_FALSE(Contains(source_reads[0], "NOTE")) << source_reads[0];
  }
}

// The target's copy of the row went with the DELETE: the failure is an error of the run, which
// then ends with work left undone, and the next pass copies the table again.
TEST_F(SyncWholeTableTest, AnInsertThatFailsIsAnErrorOfTheRunAndTheCopyGoesOn) {
  Exec("NEWYORK", "CREATE UNIQUE INDEX PD_SHELVES_PK ON PD_SHELVES (SYSTEM_ID)");
  Exec("LONDON", "INSERT INTO DOCSADM.PD_SHELVES (SYSTEM_ID, CODE) VALUES (1, 'AGAIN')");
  p.KestSync.CheckLogMethod.SetValue(0);  // errors reach the log all the same
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  EXPECT_EQ(p.KestProgress.LabelErrorRows.Caption(), "1");
  EXPECT_EQ(Shelves("NEWYORK").size(), 3u);
  EXPECT_TRUE(p.run.SyncHadErrors);
  EXPECT_EQ(CountLogged("Error: Row 4 of table PD_SHELVES (SYSTEM_ID 1) could not be inserted "
                        "into library NEWYORK"),
            1);
  EXPECT_FALSE(p.run.TargetConnectFailed);
}

// A number column's value stands bare in the INSERT: one that is not a plain number would run as
// SQL ("7-2" would arrive as 5). Its row fails with an error; the others arrive.
TEST_F(SyncWholeTableTest, ANumberColumnsOddValueFailsItsRow) {
  Exec("LONDON",
       "INSERT INTO DOCSADM.PD_SHELVES VALUES (4, 'MINUS', '7-2', NULL, '', NULL), (5, 'DASH', "
       "'--', NULL, '', NULL), (6, 'SQL', '1) --', NULL, '', NULL), (7, 'SIGNED', ' -3.5e2 ', "
       "NULL, '', NULL)");
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  std::vector<std::string> codes;
  for (const auto& row : Shelves("NEWYORK")) codes.push_back(row[1] + "=" + row[2]);
  EXPECT_EQ(codes, (std::vector<std::string>{"O'Brien=10", "=null", "X=12", "SIGNED=-350"}));
  EXPECT_TRUE(p.run.SyncHadErrors);
  EXPECT_EQ(p.KestProgress.LabelErrorRows.Caption(), "3");
  EXPECT_EQ(CountLogged("Error: Row 4 of table PD_SHELVES (SYSTEM_ID 4) holds '7-2' in its number "
                        "column CAPACITY, which is not a number - it is not inserted into library "
                        "NEWYORK"),
            1);
}

TEST_F(SyncWholeTableTest, NothingIsDeletedUnlessTheWholeSourceWasRead) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* target;
    const char* logged;
    // What the run's end names; "" for a run that ends well.
    const char* end_reason;
  };
  const char* unread = "table PD_SHELVES could not be read in library LONDON: it was not copied";
  const char* not_whole = "table PD_SHELVES was not copied whole to library NEWYORK";
  const std::vector<Case> cases = {
      {"empty source", [&] { Exec("LONDON", "DELETE FROM DOCSADM.PD_SHELVES"); }, "NEWYORK",
       "Nothing to synchronize for table PD_SHELVES", ""},
      {"no dictionary rows",
       [&] { Exec("LONDON", "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'PD_SHELVES'"); },
       "NEWYORK", "Error: No columns found for table PD_SHELVES", unread},
      {"source unreadable",
       [&] {
         auto& f = dm_home->faults();
         f.fail_matching = "SELECT SYSTEM_ID, CODE";
         f.fail_matching_times = 1;
       },
       "NEWYORK", "Error: Unable to read table PD_SHELVES in library LONDON", unread},
      // The run's end names the library, and the walk over targets counts it out of reach.
      {"target unreachable", [] {}, "NOWHERE", "Error: Unable to connect to library NOWHERE",
       "library NOWHERE could not be reached: table PD_SHELVES was not copied"},
      {"target without the table", [&] { Exec("NEWYORK", "DROP TABLE PD_SHELVES"); }, "NEWYORK",
       "Error: PD_SHELVES table does not exist in library NEWYORK",
       "table PD_SHELVES does not exist in library NEWYORK"},
      // Inserting on top of rows that are still there would double them.
      {"target not emptied",
       [&] {
         auto& f = dm_home->faults();
         f.fail_matching = "DELETE FROM";
         f.fail_matching_library = "NEWYORK";
         f.fail_matching_times = 1;
       },
       "NEWYORK",
       "Error: Unable to empty table PD_SHELVES in library NEWYORK; the table was left as it "
       "was",
       not_whole},
  };
  for (const auto& c : cases) {
    Arrange();
    p.run.TargetConnectFailed = false;
    p.run.RunHadFailures = false;
    p.core.end_reasons_.clear();
    ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
    c.arrange();
    const auto before = Shelves("NEWYORK");
    SyncWholeTable(p, "LONDON", c.target, "PD_SHELVES");
    EXPECT_TRUE(Logged(c.logged)) << c.what;
    EXPECT_EQ(Shelves("NEWYORK"), before) << c.what;
    EXPECT_EQ(EndReason(p), c.end_reason) << c.what;
    EXPECT_EQ(p.run.RunHadFailures, *c.end_reason != '\0') << c.what;
    EXPECT_EQ(p.run.TargetConnectFailed, std::string(c.target) == "NOWHERE") << c.what;
    EXPECT_TRUE(p.KestSync.Enabled()) << c.what;
    EXPECT_FALSE(p.KestProgress.Visible()) << c.what;
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY") << c.what;
    dm_home->faults() = {};
  }
}

TEST_F(SyncWholeTableTest, RowsTheTargetCannotTakeLeaveItsOwnInPlace) {
  struct Case {
    const char* what;
    std::string target_table;  // NEWYORK's PD_SHELVES
    std::vector<std::string> logged;
    std::vector<std::vector<std::string>> after;  // NEWYORK's rows; empty: as before
  };
  const std::string columns =
      "SYSTEM_ID INT, CODE VARCHAR(20), CAPACITY INT, OPENED DATETIME, NOTE VARCHAR(20)";
  const std::vector<Case> cases = {
      // Deleting first would have left the table empty on every pass.
      {"a column the source has and the target lacks",
       "CREATE TABLE DOCSADM.PD_SHELVES (" + columns + ")",
       {"Error: Table PD_SHELVES in library NEWYORK cannot take the rows of library LONDON; the "
        "table was left as it was"},
       {}},
      // Row 3 (X, 12) does not fit: NEWYORK's own X goes back in its place, the others arrive.
      {"a row the target refuses",
       "CREATE TABLE DOCSADM.PD_SHELVES (" + columns + ", DOC INT, CHECK (CAPACITY <= 10))",
       {"Error: Row 3 of table PD_SHELVES (SYSTEM_ID 3) could not be inserted into library "
        "NEWYORK",
        "Warning: The row (SYSTEM_ID 8) that library NEWYORK held in its place is put back"},
       {{"1", "O'Brien", "10", "2024-01-02 03:04:05", "2024-01-02", "101"},
        {"2", "", "null", "null", "", "null"},
        {"8", "X", "5", "null", "mine", "null"}}},
  };
  // The shelves are known by their code.
  Exec("LONDON", "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'C' WHERE SYSTEM_ID = 90002");
  for (const auto& c : cases) {
    p.run.SyncHadErrors = false;
    p.core.end_reasons_.clear();
    dm_home->Exec("NEWYORK", "DROP TABLE PD_SHELVES");
    Exec("NEWYORK", c.target_table);
    Exec("NEWYORK",
         "INSERT INTO DOCSADM.PD_SHELVES (SYSTEM_ID, CODE, CAPACITY, NOTE) VALUES (7, 'OLD', 1, "
         "''), (8, 'X', 5, 'mine')");
    const auto before = dm_home->Rows("NEWYORK", "SELECT * FROM DOCSADM.PD_SHELVES ORDER BY 1");
    SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
    for (const auto& line : c.logged) EXPECT_EQ(CountLogged(line), 1) << c.what << ": " << line;
    if (c.after.empty()) {
      EXPECT_EQ(dm_home->Rows("NEWYORK", "SELECT * FROM DOCSADM.PD_SHELVES ORDER BY 1"), before)
          << c.what;
    } else {
      EXPECT_EQ(Shelves("NEWYORK"), c.after) << c.what;
    }
    EXPECT_TRUE(p.run.SyncHadErrors) << c.what;
    EXPECT_EQ(EndReason(p), "table PD_SHELVES was not copied whole to library NEWYORK") << c.what;
  }
}

TEST_F(SyncWholeTableTest, NullTextArrivesAsNullAndEmptyTextAsEmpty) {
  Exec("LONDON", "INSERT INTO DOCSADM.PD_SHELVES VALUES (4, NULL, 1, NULL, NULL, NULL)");
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  const std::string text_of =
      "SELECT IFNULL(CODE, 'null') || '|' || IFNULL(NOTE, 'null') FROM DOCSADM.PD_SHELVES WHERE "
      "SYSTEM_ID = ";
  EXPECT_EQ(dm_home->Value("NEWYORK", text_of + "4"), "null|null");
  EXPECT_EQ(dm_home->Value("NEWYORK", text_of + "2"), "|");
}

TEST_F(SyncWholeTableTest, ACompleteCopyAnswersForTheRowsQueuedBeforeIt) {
  // A computer that is not this one (WORKSTATION1) holds one row; SYDNEY's rows are not this
  // copy's; a row queued while the source is read waits for the next copy.
  Queue("PD_SHELVES", 1);
  Queue("PD_SHELVES", 3, "NEWYORK", "0", "", 2);
  Queue("PD_SHELVES", 5, "NEWYORK", "1", "OTHERPC");
  Queue("PD_SHELVES", 1, "SYDNEY");
  dm_home->faults().after_statement = [&](std::int64_t, const std::string& library,
                                          const std::string& sql, bool) {
    if (library == "LONDON" && StartsWith(sql, "SELECT SYSTEM_ID, CODE")) {
      dm_home->faults().after_statement = nullptr;
      Queue("PD_SHELVES", 9);
    }
  };
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  EXPECT_EQ(QueueRows(), (std::vector<std::string>{"DOCSADM.PD_SHELVES 5 NEWYORK 1 OTHERPC 0",
                                                   "DOCSADM.PD_SHELVES 9 NEWYORK 0 - 0",
                                                   "DOCSADM.PD_SHELVES 1 SYDNEY 0 - 0"}));

  // A copy that is not complete leaves them waiting, their retries untouched.
  Exec("NEWYORK", "CREATE UNIQUE INDEX PD_SHELVES_PK ON PD_SHELVES (SYSTEM_ID)");
  Exec("LONDON", "INSERT INTO DOCSADM.PD_SHELVES (SYSTEM_ID, CODE) VALUES (1, 'AGAIN')");
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  EXPECT_EQ(QueueRows(), (std::vector<std::string>{"DOCSADM.PD_SHELVES 5 NEWYORK 1 OTHERPC 0",
                                                   "DOCSADM.PD_SHELVES 9 NEWYORK 0 - 0",
                                                   "DOCSADM.PD_SHELVES 1 SYDNEY 0 - 0"}));
}

TEST_F(SyncWholeTableTest, AMissingArgumentEndsTheCallAtOnce) {
  const auto lines = LogLines();
  SyncWholeTable(p, "LONDON", "NEWYORK", "");
  SyncWholeTable(p, "", "NEWYORK", "PD_SHELVES");
  SyncWholeTable(p, "LONDON", "", "PD_SHELVES");
  EXPECT_EQ(LogLines(), lines);
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Waiting for user input");
  EXPECT_FALSE(p.KestProgress.Loaded());
  EXPECT_EQ(Shelves("NEWYORK").size(), 1u);
}

class SyncWholeTableOracleTest : public QueueTest {};

TEST_F(SyncWholeTableOracleTest, DatesTravelInTheMasksForm) {
  StartScripted(2);
  auto& sql = *rig.dm.sql;
  sql.On("FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'PD_SHELVES'",
         SqlAnswer::Rows({"COLNAME", "CMSTYPE", "FCOLNAME", "FTBNAME", "SYSTEM_ID"},
                         {{"SYSTEM_ID", "4", "", "", "1"},
                          {"CODE", "0", "", "", "2"},
                          {"OPENED", "1", "", "", "3"}}));
  // The last column tells whether the text column CODE is NULL.
  sql.On("FROM DOCSADM.PD_SHELVES",
         SqlAnswer::Rows({"SYSTEM_ID", "CODE", "OPENED", "CODE_IS_NULL"},
                         {{"1", "O'Brien", "2024-01-02 03:04:05", "0"}}));
  sql.On("DELETE FROM DOCSADM.PD_SHELVES", SqlAnswer::Affected(1));
  sql.On("INSERT INTO DOCSADM.PD_SHELVES", SqlAnswer::Affected(1));
  SyncWholeTable(p, "LONDON", "NEWYORK", "PD_SHELVES");
  const auto statements = Statements();
  auto sent = [&](const std::string& text) {
    return std::find(statements.begin(), statements.end(), text) != statements.end();
  };
  EXPECT_TRUE(
      sent("SELECT SYSTEM_ID, CODE, TO_CHAR(OPENED, 'YYYY-MM-DD HH24:MI:SS') OPENED, CASE WHEN "
           "CODE IS NULL THEN 1 ELSE 0 END FROM DOCSADM.PD_SHELVES"));
  EXPECT_TRUE(
      sent("INSERT INTO DOCSADM.PD_SHELVES (SYSTEM_ID, CODE, OPENED) VALUES(1, "
           "'O''Brien', TO_DATE('2024-01-02 03:04:05', 'RRRR-MM-DD HH24:MI:SS'))"));
}

}  // namespace
}  // namespace kest::testing
