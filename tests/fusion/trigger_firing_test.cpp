// The library's Transact-SQL triggers at work: fired once per statement with that statement's
// rows, in their firing order; their values, conditions, loops and jumps worked out as a SQL
// Server library works them out; a failing trigger takes its statement back; a text the library
// cannot run is refused when it is created.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/sqlite_objects.h"
#include "support/temp_dir.h"

namespace kest::testing {
namespace {

using fusion::sqlite::LibraryConfig;
using fusion::sqlite::LibraryDatabase;
using fusion::sqlite::QueryResult;
using fusion::sqlite::SqlFailure;

// A library of two tables: T, with three rows, whose triggers the tests make, and LOG, which
// the triggers write.
class TriggerLab : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = Open();
    ASSERT_TRUE(db_);
    // LOG numbers its rows in the order they come: made in SQLite's own form.
    std::string error;
    ASSERT_TRUE(db_->Exec("CREATE TABLE LOG (SEQ INTEGER PRIMARY KEY, EVENT VARCHAR(40) COLLATE "
                          "NOCASE NULL, INS INT NULL, DEL INT NULL)",
                          error))
        << error;
    for (const char* sql :
         {"CREATE TABLE DOCSADM.T (ID INT NOT NULL, NAME VARCHAR(20) NULL, N INT NULL)",
          "INSERT INTO DOCSADM.T (ID, NAME, N) VALUES (1, 'one', 10), (2, 'two', 20), (3, "
          "'three', 30)"}) {
      ASSERT_EQ(Run(sql), "") << sql;
    }
  }

  std::unique_ptr<LibraryDatabase> Open() {
    LibraryConfig config;
    config.name = "LAB";
    std::string error;
    auto db = LibraryDatabase::Open(dir_.File("lab.sqlite"), config, false, true, error);
    EXPECT_TRUE(db) << error;
    return db;
  }

  // "" when the statement ran, else the failure's description.
  std::string Run(const std::string& sql, LibraryDatabase* db = nullptr) {
    QueryResult result;
    SqlFailure failure;
    if ((db ? db : db_.get())->Execute(sql, result, failure)) {
      affected_ = result.rows_affected;
      return "";
    }
    return failure.description.empty() ? "failed" : failure.description;
  }
  std::vector<std::string> Rows(const std::string& sql) {
    QueryResult result;
    SqlFailure failure;
    EXPECT_TRUE(db_->Execute(sql, result, failure)) << failure.description;
    std::vector<std::string> rows;
    for (const auto& row : result.rows) {
      std::string line;
      for (const auto& value : row) line += (line.empty() ? "" : " ") + value;
      rows.push_back(Trim(line));
    }
    return rows;
  }
  // What the triggers wrote, in order, and a fresh start.
  std::vector<std::string> TakeLog() {
    auto log = Rows("SELECT EVENT, INS, DEL FROM DOCSADM.LOG ORDER BY SEQ");
    EXPECT_EQ(Run("DELETE FROM DOCSADM.LOG"), "");
    return log;
  }
  // A trigger on T: its header, then the lines of its body.
  static std::string Trigger(const std::string& name, const std::string& events,
                             const std::vector<std::string>& body) {
    std::string text = "CREATE TRIGGER DOCSADM." + name + " ON DOCSADM.T\r\nFOR " + events +
                       " AS \r\nSET NOCOUNT ON \r\n";
    for (const auto& line : body) text += line + "\r\n";
    return text;
  }

  TempDir dir_{"kest-triggers"};
  std::unique_ptr<LibraryDatabase> db_;
  int affected_ = -1;
};

TEST_F(TriggerLab, FiresOncePerStatementWithThatStatementsRows) {
  ASSERT_EQ(
      Run(Trigger("T_SEEN", "INSERT, UPDATE, DELETE",
                  {"INSERT INTO DOCSADM.LOG (EVENT, INS, DEL) SELECT 'fired', (SELECT "
                   "COUNT(*) FROM INSERTED), (SELECT COUNT(*) FROM DELETED)",
                   "INSERT INTO DOCSADM.LOG (EVENT, INS, DEL) SELECT I.NAME, I.N, D.N",
                   "FROM INSERTED I LEFT OUTER JOIN DELETED D ON D.ID = I.ID ORDER BY I.ID"})),
      "");
  struct Case {
    std::string statement;
    int affected;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"INSERT INTO DOCSADM.T (ID, NAME, N) VALUES (4, 'four', 40), (5, 'five', 50)",
       2,
       {"fired 2 0", "four 40", "five 50"}},
      {"UPDATE DOCSADM.T SET N = N + 1 WHERE ID <= 2", 2, {"fired 2 2", "one 11 10", "two 21 20"}},
      // A statement that changes nothing still fires its triggers.
      {"UPDATE DOCSADM.T SET N = 0 WHERE ID = 99", 0, {"fired 0 0"}},
      {"DELETE FROM DOCSADM.T WHERE ID = 3", 1, {"fired 0 1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.statement), "") << c.statement;
    // The statement's own count, not the trigger's.
    EXPECT_EQ(affected_, c.affected) << c.statement;
    EXPECT_EQ(TakeLog(), c.log) << c.statement;
  }
}

// A change written after common tables is a change like any other; a statement that would
// change rows behind the triggers' back is refused.
TEST_F(TriggerLab, EveryChangeOfTheTableFiresItsTriggersOrIsRefused) {
  ASSERT_EQ(Run(Trigger("T_SEEN", "INSERT, UPDATE, DELETE",
                        {"INSERT INTO DOCSADM.LOG (EVENT, INS, DEL) SELECT 'fired', (SELECT "
                         "COUNT(*) FROM INSERTED), (SELECT COUNT(*) FROM DELETED)"})),
            "");
  struct Case {
    std::string statement;
    std::string failure;  // "" when it runs
    int affected;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      // The table's name in any case, the first change of it as well as a later one.
      {"update docsadm.t set N = 11 where ID = 1", "", 1, {"fired 1 1"}},
      {"WITH X AS (SELECT ID FROM DOCSADM.T WHERE NAME = 'one') UPDATE DOCSADM.T SET NAME = "
       "'uno' WHERE ID IN (SELECT ID FROM X)",
       "",
       1,
       {"fired 1 1"}},
      {"WITH N (I) AS (SELECT 1 UNION ALL SELECT 2) INSERT INTO DOCSADM.T (ID) SELECT 100 + I "
       "FROM N",
       "",
       2,
       {"fired 2 0"}},
      {"WITH X (ID) AS (SELECT 101) DELETE FROM DOCSADM.T WHERE ID IN (SELECT ID FROM X)",
       "",
       1,
       {"fired 0 1"}},
      // Blanks around the point of a qualified name leave it the table's name.
      {"UPDATE DOCSADM . T SET N = 21 WHERE ID = 2", "", 1, {"fired 1 1"}},
      {"DELETE FROM DocsAdm.t WHERE ID = 99", "", 0, {"fired 0 0"}},
      // SQLite's forms that change rows are refused by name.
      {"REPLACE INTO DOCSADM.T (ID, NAME) VALUES (102, 'x')", "REPLACE INTO is not among", 0, {}},
      {"WITH X AS (SELECT 1 AS A) REPLACE INTO DOCSADM.T (ID, NAME) SELECT 102, 'x' FROM X",
       "REPLACE (other than the function REPLACE(...)) is not among",
       0,
       {}},
      {"INSERT OR REPLACE INTO DOCSADM.T (ID, NAME) VALUES (1, 'x')", "INSERT OR REPLACE is not among",
       0,
       {}},
  };
  for (const auto& c : cases) {
    affected_ = 0;
    const std::string failure = Run(c.statement);
    EXPECT_TRUE(c.failure.empty() ? failure.empty() : Contains(failure, c.failure))
        << c.statement << "\n"
        << failure;
    EXPECT_EQ(affected_, c.affected) << c.statement;
    EXPECT_EQ(TakeLog(), c.log) << c.statement;
  }
  EXPECT_EQ(Rows("SELECT ID, NAME FROM DOCSADM.T ORDER BY ID"),
            (std::vector<std::string>{"1 uno", "2 two", "3 three", "102"}));
  // A query after common tables is a query.
  EXPECT_EQ(Rows("WITH X AS (SELECT 7 AS A) SELECT A FROM X"), std::vector<std::string>{"7"});
}

TEST_F(TriggerLab, TriggersFireInTheirOrderAndOnlyForTheirEvents) {
  for (const char* name : {"T_A", "T_B", "T_C"}) {
    ASSERT_EQ(
        Run(Trigger(name, "INSERT, UPDATE",
                    {std::string("INSERT INTO DOCSADM.LOG (EVENT) VALUES ('") + name + "')"})),
        "");
  }
  ASSERT_EQ(Run(Trigger("T_D", "DELETE", {"INSERT INTO DOCSADM.LOG (EVENT) VALUES ('T_D')"})), "");
  ASSERT_EQ(Run("exec sp_settriggerorder @triggername = 'DOCSADM.T_A', @order = 'Last', "
                "@stmttype = 'INSERT'"),
            "");
  ASSERT_EQ(Run("exec sp_settriggerorder @triggername = 'DOCSADM.T_C', @order = 'First', "
                "@stmttype = 'INSERT'"),
            "");
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID) VALUES (9)"), "");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"T_C", "T_B", "T_A"}));
  EXPECT_EQ(Run("DELETE FROM DOCSADM.T WHERE ID = 9"), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"T_D"});
}

TEST_F(TriggerLab, AFailingTriggerTakesItsStatementBackAndNamesItsLine) {
  ASSERT_EQ(Run(Trigger("T_CHECK", "INSERT",
                        {"DECLARE @N INT", "INSERT INTO DOCSADM.LOG (EVENT) VALUES ('before')",
                         "SET @N = (SELECT NAME FROM INSERTED)"})),
            "");
  const std::string failure = Run("INSERT INTO DOCSADM.T (ID, NAME) VALUES (4, 'four')");
  EXPECT_TRUE(Contains(failure,
                       "The trigger T_CHECK failed at line 6: Conversion failed when converting "
                       "the varchar value 'four' to data type int."))
      << failure;
  EXPECT_TRUE(Contains(failure, "in statement: INSERT INTO DOCSADM.T")) << failure;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DOCSADM.T"), std::vector<std::string>{"3"});
  EXPECT_TRUE(TakeLog().empty());

  // Within a transaction of the caller's only the failed statement is taken back.
  std::string error;
  ASSERT_TRUE(db_->Exec("BEGIN", error)) << error;
  EXPECT_EQ(Run("INSERT INTO DOCSADM.LOG (EVENT) VALUES ('outer')"), "");
  EXPECT_NE(Run("INSERT INTO DOCSADM.T (ID, NAME) VALUES (4, 'four')"), "");
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID, NAME) VALUES (5, '5')"), "");
  ASSERT_TRUE(db_->Exec("COMMIT", error)) << error;
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"outer", "before"}));
  EXPECT_EQ(Rows("SELECT ID FROM DOCSADM.T WHERE ID > 3"), std::vector<std::string>{"5"});
}

// Each body sets @R (VARCHAR(40)), which the trigger writes to the log; the row inserted is
// (7, 'seven', NULL).
TEST_F(TriggerLab, ValuesAndConditionsComeOutAsOnAServer) {
  struct Case {
    const char* what;
    std::vector<std::string> body;
    std::string result;  // @R, or the failure's message
  };
  const std::vector<Case> cases = {
      {"VARCHAR(n) keeps n characters",
       {"DECLARE @S VARCHAR(3)", "SET @S = 'Ångström'", "SET @R = @S"},
       "Ång"},
      {"an INT from text, and arithmetic",
       {"DECLARE @I INT", "SET @I = ' 42 '", "SET @R = @I + 1"},
       "43"},
      {"NULL makes a comparison unknown",
       {"DECLARE @A INT", "IF @A = @A SET @R = 'equal' ELSE SET @R = 'unknown'"},
       "unknown"},
      {"NOT of unknown is unknown",
       {"DECLARE @A INT", "IF NOT (@A = 1) SET @R = 'true' ELSE SET @R = 'not true'"},
       "not true"},
      {"IS [NOT] NULL",
       {"DECLARE @A INT", "IF @A IS NULL AND NOT @A IS NOT NULL SET @R = 'null'"},
       "null"},
      {"texts compare without case or trailing blanks",
       {"IF 'abc ' = 'ABC' SET @R = 'same'"},
       "same"},
      {"a text meets a number as a number", {"IF '10' > 9 SET @R = 'numeric'"}, "numeric"},
      {"LIKE with %, _ and sets",
       {"IF 'ZZINT_LEGAL' LIKE 'zzint%' AND 'a_c' LIKE 'a[_]c' AND 'abc' NOT LIKE 'a[^b]c'",
        "SET @R = 'like'"},
       "like"},
      {"AND binds before OR", {"IF 1 = 0 AND 1 = 0 OR 1 = 1 SET @R = 'and first'"}, "and first"},
      {"brackets group",
       {"IF 1 = 0 AND (1 = 0 OR 1 = 1) SET @R = 'x' ELSE SET @R = 'grouped'"},
       "grouped"},
      {"a scalar sub-select over INSERTED", {"SET @R = (SELECT NAME FROM INSERTED)"}, "seven"},
      {"a sub-select without a row is NULL",
       {"IF (SELECT NAME FROM DOCSADM.T WHERE ID = 99) IS NULL SET @R = 'no row'"},
       "no row"},
      {"EXISTS", {"IF EXISTS (SELECT * FROM INSERTED WHERE ID = 7) SET @R = 'exists'"}, "exists"},
      {"UPDATE(column) is true for every column of an insert",
       {"IF UPDATE(N) AND UPDATE(NAME) SET @R = 'all set'"},
       "all set"},
      {"WHILE",
       {"DECLARE @I INT", "SET @I = 0", "SET @R = ''", "WHILE @I < 3", "BEGIN", "SET @I = @I + 1",
        "SET @R = @R + 'x'", "END"},
       "xxx"},
      {"GOTO", {"SET @R = 'before'", "GOTO DONE", "SET @R = 'skipped'", "DONE:"}, "before"},
      {"a cursor, its FETCH over two lines",
       {"DECLARE @N VARCHAR(20)", "DECLARE C CURSOR LOCAL FORWARD_ONLY STATIC FOR",
        "SELECT NAME FROM DOCSADM.T ORDER BY ID", "OPEN C", "FETCH NEXT FROM C", "INTO @N",
        "SET @R = ''", "WHILE @@FETCH_STATUS = 0", "BEGIN", "SET @R = @R + @N + ','",
        "FETCH NEXT FROM C INTO @N", "END", "CLOSE C", "DEALLOCATE C"},
       "one,two,three,seven,"},
      {"a sub-select of more than one row fails",
       {"SET @R = (SELECT NAME FROM DOCSADM.T)"},
       "Subquery returned more than 1 value."},
      {"an INT from a word fails",
       {"DECLARE @I INT", "SET @I = 'seven'"},
       "Conversion failed when converting the varchar value 'seven' to data type int."},
      {"division by zero fails", {"DECLARE @I INT", "SET @I = 1 / 0"}, "Divide by zero"},
      {"a cursor that was never declared", {"OPEN NOWHERE"}, "'NOWHERE' does not exist"},
      {"a FETCH into too few variables",
       {"DECLARE @N INT", "DECLARE C CURSOR LOCAL FORWARD_ONLY STATIC FOR",
        "SELECT ID, NAME FROM INSERTED", "OPEN C", "FETCH NEXT FROM C INTO @N"},
       "The number of variables declared in the INTO list must match"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> body = {"DECLARE @R VARCHAR(40)"};
    body.insert(body.end(), c.body.begin(), c.body.end());
    body.push_back("INSERT INTO DOCSADM.LOG (EVENT) VALUES (@R)");
    ASSERT_EQ(Run(Trigger("T_CALC", "INSERT", body)), "") << c.what;
    const std::string failure = Run("INSERT INTO DOCSADM.T (ID, NAME) VALUES (7, 'seven')");
    if (failure.empty()) {
      EXPECT_EQ(TakeLog(), std::vector<std::string>{c.result}) << c.what;
      EXPECT_EQ(Run("DELETE FROM DOCSADM.T WHERE ID = 7"), "");
    } else {
      EXPECT_TRUE(Contains(failure, "The trigger T_CALC failed at line ")) << failure;
      EXPECT_TRUE(Contains(failure, c.result)) << c.what << ": " << failure;
    }
    ASSERT_EQ(Run("DROP TRIGGER DOCSADM.T_CALC"), "");
  }
}

TEST_F(TriggerLab, UpdateOfAColumnIsTrueForTheColumnsTheStatementSets) {
  ASSERT_EQ(Run(Trigger("T_COLUMNS", "UPDATE",
                        {"IF UPDATE(N) INSERT INTO DOCSADM.LOG (EVENT) VALUES ('N')",
                         "IF UPDATE(NAME) INSERT INTO DOCSADM.LOG (EVENT) VALUES ('NAME')"})),
            "");
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = 5 WHERE ID = 1"), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"N"});
  // Set to the value it has, and its name in brackets: still set.
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET [NAME] = 'one', N = N WHERE ID = 1"), "");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"N", "NAME"}));
}

// A trigger that fails because the library file refuses the work (here: it may grow no more)
// fails as the library, as the SQL object reports it, where one whose statement is refused is a
// failing row; both name the trigger and its line.
TEST_F(TriggerLab, ATriggerTheLibraryRefusesIsTheLibrarysFailure) {
  fusion::sqlite::InstallationConfig config;
  config.token = "lab-token";
  config.libraries.push_back({});
  config.libraries.back().name = "LAB";
  config.libraries.back().database = "lab.sqlite";
  std::string error;
  ASSERT_TRUE(fusion::sqlite::WriteInstallation(dir_.path().string(), config, error)) << error;
  auto installation = std::make_shared<fusion::sqlite::Installation>(dir_.path().string(), nullptr);
  fusion::sqlite::SqliteSql sql(installation);
  sql.SetDST("lab-token");
  sql.SetLibrary("LAB");
  ASSERT_EQ(sql.Execute("SELECT COUNT(*) FROM DOCSADM.T"), 0) << sql.ErrorDescription();
  fusion::sqlite::LibraryDatabase* db = installation->Database("LAB", error);
  ASSERT_NE(db, nullptr) << error;

  // A value wider than any page, in a column of no width.
  ASSERT_EQ(Run("CREATE TABLE DOCSADM.BIG (CONTENT VARCHAR(MAX) NULL)"), "");
  struct Case {
    const char* what;
    const char* limit;  // of the SQL object's connection
    std::vector<std::string> body;
    std::string failure;
    bool library_failed;
  };
  const std::vector<Case> cases = {
      {"the file may grow no more",
       "PRAGMA max_page_count = 1",  // as far as it holds now
       {"INSERT INTO DOCSADM.BIG (CONTENT) VALUES ('" + std::string(20000, 'x') + "')"},
       "The trigger T_FAILS failed at line 4: database or disk is full",
       true},
      {"a key the table holds already",
       "PRAGMA max_page_count = 2147483646",
       {"INSERT INTO DOCSADM.LOG (SEQ) VALUES (1)", "INSERT INTO DOCSADM.LOG (SEQ) VALUES (1)"},
       "The trigger T_FAILS failed at line 5: UNIQUE constraint failed",
       false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(Trigger("T_FAILS", "INSERT", c.body)), "") << c.what;
    ASSERT_TRUE(db->Exec(c.limit, error)) << error;
    EXPECT_NE(sql.Execute("INSERT INTO DOCSADM.T (ID) VALUES (11)"), 0) << c.what;
    EXPECT_EQ(sql.LibraryFailed(), c.library_failed)
        << c.what << ": " << sql.ErrorNumber() << " " << sql.ErrorDescription();
    EXPECT_TRUE(Contains(sql.ErrorDescription(), c.failure))
        << c.what << ": " << sql.ErrorDescription();
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM DOCSADM.T"), std::vector<std::string>{"3"}) << c.what;
    ASSERT_EQ(Run("DROP TRIGGER DOCSADM.T_FAILS"), "");
  }
}

TEST_F(TriggerLab, TriggersFireOtherTriggersButNeverThemselvesAgain) {
  ASSERT_EQ(Run("CREATE TABLE DOCSADM.U (ID INT NULL)"), "");
  ASSERT_EQ(Run(Trigger("T_ON_T", "INSERT, UPDATE",
                        {"INSERT INTO DOCSADM.LOG (EVENT, INS) SELECT 'T', COUNT(*) FROM INSERTED",
                         "UPDATE DOCSADM.T SET N = 0 WHERE ID IN (SELECT ID FROM INSERTED)",
                         "INSERT INTO DOCSADM.U (ID) SELECT ID FROM INSERTED"})),
            "");
  ASSERT_EQ(Run("CREATE TRIGGER DOCSADM.T_ON_U ON DOCSADM.U FOR INSERT AS \r\nINSERT INTO "
                "DOCSADM.LOG (EVENT, INS, DEL) SELECT 'U', COUNT(*), MAX(ID) FROM INSERTED"),
            "");
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID, N) VALUES (8, 80), (9, 90)"), "");
  // U's trigger sees U's rows; T's own UPDATE did not fire T's trigger a second time.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"T 2", "U 2 9"}));
  EXPECT_EQ(Rows("SELECT N FROM DOCSADM.T WHERE ID >= 8"), (std::vector<std::string>{"0", "0"}));
}

// A chain of tables, each trigger writing the next table: the 33rd trigger is one too deep.
TEST_F(TriggerLab, AChainTooDeepIsToldOnceByTheTriggerThatBeganIt) {
  constexpr int kTables = 34;
  for (int k = 0; k < kTables; ++k) {
    const std::string table = "DOCSADM.C" + std::to_string(k);
    ASSERT_EQ(Run("CREATE TABLE " + table + " (ID INT NULL)"), "");
    if (k + 1 == kTables) break;
    ASSERT_EQ(Run("CREATE TRIGGER DOCSADM.C" + std::to_string(k) + "_NEXT ON " + table +
                  " FOR INSERT AS \r\nSET NOCOUNT ON \r\nINSERT INTO DOCSADM.C" +
                  std::to_string(k + 1) + " (ID) SELECT ID FROM INSERTED"),
              "");
  }
  const std::string failure = Run("INSERT INTO DOCSADM.C0 (ID) VALUES (1)");
  EXPECT_TRUE(Contains(failure,
                       "The trigger C0_NEXT failed at line 3: Maximum stored procedure, function, "
                       "trigger, or view nesting level exceeded (limit 32). in statement: INSERT "
                       "INTO DOCSADM.C0"))
      << failure;
  EXPECT_EQ(failure.find("The trigger "), failure.rfind("The trigger ")) << failure;
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DOCSADM.C1"), std::vector<std::string>{"0"});
}

// A trigger whose statements fill a table makes the library take SQLite's statistics of it (the
// file's schema changes as the first are written), and goes on with the rows it walks: also
// when its own change of T fires T's triggers again, in the middle of it.
TEST_F(TriggerLab, ATriggerThatFillsATableKeepsItsRowsWhileTheStatisticsAreTaken) {
  ASSERT_EQ(Run("CREATE TABLE DOCSADM.BIG (ID INT NULL)"), "");
  ASSERT_EQ(Run("CREATE TABLE DOCSADM.SRC (ID INT NULL)"), "");
  ASSERT_EQ(Run("WITH N (K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < 600) INSERT "
                "INTO DOCSADM.SRC (ID) SELECT K FROM N"),
            "");
  ASSERT_EQ(Run(Trigger("T_FILL", "INSERT, UPDATE",
                        {"INSERT INTO DOCSADM.LOG (EVENT, INS, DEL) SELECT 'before', (SELECT "
                         "COUNT(*) FROM INSERTED), (SELECT COUNT(*) FROM DELETED)",
                         "INSERT INTO DOCSADM.BIG (ID) SELECT ID FROM DOCSADM.SRC",
                         "INSERT INTO DOCSADM.T (ID, NAME) SELECT ID + 100, 'copy' FROM INSERTED",
                         "INSERT INTO DOCSADM.LOG (EVENT, INS, DEL) SELECT 'after', (SELECT "
                         "COUNT(*) FROM INSERTED), (SELECT COUNT(*) FROM DELETED)"})),
            "");
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = N + 1"), "");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"before 3 3", "after 3 3"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM DOCSADM.T WHERE NAME = 'copy'"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(Rows("SELECT stat FROM sqlite_stat1 WHERE tbl = 'BIG'"),
            std::vector<std::string>{"600"});
}

TEST_F(TriggerLab, ATriggerMadeOrDroppedElsewhereCountsAtTheNextStatement) {
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = 1"), "");  // the triggers (none) are known here now
  auto other = Open();
  ASSERT_TRUE(other);
  ASSERT_EQ(Run(Trigger("T_OTHER", "UPDATE", {"INSERT INTO DOCSADM.LOG (EVENT) VALUES ('other')"}),
                other.get()),
            "");
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = 2 WHERE ID = 1"), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"other"});
  // Made again under the same name with another text: the new text runs.
  ASSERT_EQ(Run("DROP TRIGGER DOCSADM.T_OTHER", other.get()), "");
  ASSERT_EQ(Run(Trigger("T_OTHER", "UPDATE", {"INSERT INTO DOCSADM.LOG (EVENT) VALUES ('again')"}),
                other.get()),
            "");
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = 2 WHERE ID = 1"), "");
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"again"});
  ASSERT_EQ(Run("DROP TRIGGER DOCSADM.T_OTHER", other.get()), "");
  EXPECT_EQ(Run("UPDATE DOCSADM.T SET N = 3 WHERE ID = 1"), "");
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TriggerLab, APlSqlTriggerIsRecordedAndNeverRun) {
  ASSERT_EQ(Run("CREATE OR REPLACE TRIGGER DOCSADM.T_ORA AFTER INSERT ON DOCSADM.T FOR EACH ROW "
                "BEGIN INSERT INTO DOCSADM.LOG (EVENT) VALUES ('oracle'); END; "),
            "");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM sysobjects WHERE type = 'TR'"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID) VALUES (10)"), "");
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TriggerLab, ATextOutsideTheFormsThisLibraryRunsIsRefusedWithItsConstruct) {
  struct Case {
    std::vector<std::string> body;  // from line 4 on
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {{"PRINT 'changed'"}, "PRINT is not among the Transact-SQL forms this library runs (line 4)"},
      {{"SELECT ID FROM INSERTED"},
       "A SELECT that returns rows is not among the Transact-SQL forms this library runs (line 4)"},
      {{"DECLARE @I INT", "SELECT @I = ID FROM INSERTED"},
       "A SELECT that sets a variable (SELECT @I = ...) is not among the Transact-SQL forms this "
       "library runs (line 5)"},
      {{"BEGIN TRANSACTION"}, "BEGIN TRANSACTION is not among"},
      {{"EXEC sp_who"}, "EXECUTE is not among"},
      {{"DECLARE @D DATETIME"}, "A variable of type DATETIME is not among"},
      {{"DECLARE C CURSOR FOR SELECT ID FROM INSERTED"}, "A cursor that is not STATIC"},
      {{"DECLARE @I INT", "SET @I = LEN('x')"}, "The function LEN() is not among"},
      {{"DECLARE @I INT", "IF @I IN (1, 2) SET @I = 0"}, "IN is not among"},
      {{"DECLARE @I INT", "SET @I = @@ROWCOUNT"}, "@@ROWCOUNT is not among"},
      {{"SET ANSI_NULLS OFF"}, "SET ANSI_NULLS is not among"},
      {{"SET @X = 1"}, "Must declare the scalar variable \"@X\" (line 4)"},
      {{"GOTO NOWHERE"}, "the label 'NOWHERE' but the label has not been declared (line 4)"},
      {{"DECLARE @I INT", "IF UPDATE(NO_SUCH_COLUMN) SET @I = 1"},
       "Invalid column name 'NO_SUCH_COLUMN' (line 5)"},
      // Every statement is prepared against the table and INSERTED and DELETED: a column they
      // lack would fail every change of the table.
      {{"INSERT INTO DOCSADM.LOG (EVENT) SELECT NAME", "FROM INSERTED WHERE NOPE = 1"},
       "Invalid column name 'NOPE' (line 4)"},
      {{"DECLARE @I INT", "SET @I = (SELECT D.NOPE FROM DELETED D)"},
       "Invalid column name 'NOPE' (line 5)"},
      {{"DECLARE C CURSOR LOCAL FORWARD_ONLY STATIC FOR SELECT ID, NOPE FROM INSERTED"},
       "Invalid column name 'NOPE' (line 4)"},
      {{"IF EXISTS (SELECT * FROM DOCSADM.T WHERE NOPE = 1)", "DELETE FROM DOCSADM.LOG"},
       "Invalid column name 'NOPE' (line 4)"},
      {{"UPDATE DOCSADM.LOG SET NOPE = 1"}, "Invalid column name 'NOPE' (line 4)"},
      {{"IF 1 = 1", "BEGIN", "SET NOCOUNT ON"}, "Incorrect syntax near the end of the text"},
      // A statement of the body is read as any other statement is.
      {{"INSERT INTO DOCSADM.LOG (EVENT) SELECT NAME FROM INSERTED ORDER BY NAME LIMIT 1"},
       "LIMIT is not among the forms this library runs. (line 4)"},
      {{"UPDATE DOCSADM.LOG SET EVENT = EVENT || 'x'"},
       "The operator || is not among the forms this library runs. (line 4)"},
  };
  for (const auto& c : cases) {
    const std::string failure = Run(Trigger("T_REFUSED", "INSERT", c.body));
    EXPECT_TRUE(Contains(failure, "The trigger T_REFUSED is not created: ")) << failure;
    EXPECT_TRUE(Contains(failure, c.refusal)) << c.refusal << "\n" << failure;
  }
  EXPECT_TRUE(Contains(
      Run("CREATE TRIGGER DOCSADM.T_INSTEAD ON DOCSADM.T INSTEAD OF INSERT AS SET NOCOUNT ON"),
      "INSTEAD OF is not among"));
  // Nothing was recorded: the setup's verification counts none of them, and T takes changes.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM sysobjects WHERE type = 'TR'"),
            std::vector<std::string>{"0"});
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID) VALUES (4)"), "");
}

TEST_F(TriggerLab, ATableMissingAtCreationIsLookedForWhenTheTriggerRuns) {
  ASSERT_EQ(
      Run(Trigger("T_LATER", "INSERT", {"INSERT INTO DOCSADM.LATER (ID) SELECT ID FROM INSERTED"})),
      "");
  EXPECT_TRUE(Contains(Run("INSERT INTO DOCSADM.T (ID) VALUES (4)"), "Invalid object name"));
  ASSERT_EQ(Run("CREATE TABLE DOCSADM.LATER (ID INT NULL)"), "");
  EXPECT_EQ(Run("INSERT INTO DOCSADM.T (ID) VALUES (4)"), "");
  EXPECT_EQ(Rows("SELECT ID FROM DOCSADM.LATER"), std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace kest::testing
