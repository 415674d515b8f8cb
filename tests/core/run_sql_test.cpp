/*
 * Checks how RunSQL rewrites a statement for the current library, sends it, and turns the answer
 * into a number and log lines. A test queues a SqlAnswer on the scripted sql object before the
 * call that is to receive it, calls RunSQL, then compares the result, the text recorded in
 * sql.executed, the log and the message boxes. The cases of a table share one fixture, so
 * settings, log lines and stored flags carry over from one call to the next, and several tests
 * depend on that.
 */
#include "core/run_sql.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core_fixture.h"

namespace kest::testing {
namespace {

// Brings the program up with its libraries before each test and turns verbose logging on last,
// because many tests look for the statement and outcome lines that RunSQL logs only in that mode.
// Tests of the quiet mode switch it off again themselves.
class RunSqlTest : public CoreTest {
 protected:
  void SetUp() override {
    ThreeLibraries();
    Start();
    Verbose(true);
  }
  // The statements sent since the start.
  std::string Last() const { return sql.executed.back().sql; }
};

TEST_F(RunSqlTest, EmptyStatementSendsNothing) {
  // The counts are taken after SetUp and compared afterwards, so the test does not depend on what
  // starting the program has already sent, released or logged.
  const auto sent = sql.executed.size();
  const auto released = sql.release_count;
  const auto lines = LogLines().size();
  EXPECT_EQ(RunSQL(p, ""), 0);
  EXPECT_EQ(sql.executed.size(), sent);
  EXPECT_EQ(sql.release_count, released);
  EXPECT_EQ(LogLines().size(), lines);
}

// The result depends on the shape of the answer. Five rows of two columns give the row count 5,
// while a single row with a single column gives its value: "42" gives 42, text such as "JSMITH"
// gives 0, and "2.5" gives 3, so a fraction is neither cut off nor rounded to the even number. An
// UPDATE that touches nothing gives -1, which callers can tell from the 0 of a statement such as
// CREATE TABLE.
TEST_F(RunSqlTest, RunSqlGivesTheRowsItChangedOrReturnedAndLogsThem) {
  struct Case {
    const char* name;
    const char* statement;
    SqlAnswer answer;
    std::int32_t result;
    const char* logged;
  } cases[] = {
      {"rows changed", "DELETE FROM [OWNER].T WHERE A = 1", SqlAnswer::Affected(3), 3,
       "SQL Instruction Executed Successfully on library London with 3 row(s) processed."},
      {"rows returned", "SELECT A, B FROM T",
       SqlAnswer::Rows({"A", "B"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}, {"4", "w"}, {"5", "v"}}), 5,
       "SQL Instruction Executed Successfully on library London with 5 row(s) returned."},
      {"update of nothing", "UPDATE [OWNER].T SET A = 1 WHERE 1 = 0", SqlAnswer{}, -1,
       "SQL Instruction Executed with nothing added or changed in library London"},
      {"other statement", "CREATE TABLE X (A INT)", SqlAnswer{}, 0,
       "SQL Instruction Executed Successfully on library London"},
      {"count", "SELECT COUNT(*) FROM T", SqlAnswer::Value("C", "42"), 42, "Results: 42"},
      {"count of nothing", "SELECT COUNT(*) FROM T", SqlAnswer::Value("C", "0"), 0, "Results: 0"},
      {"one number", "SELECT MAX(A) FROM T", SqlAnswer::Value("A", "17"), 17, "Results: 17"},
      {"one text", "SELECT USER_ID FROM T", SqlAnswer::Value("U", "JSMITH"), 0, "Results: JSMITH"},
      {"one decimal", "SELECT AVG(A) FROM T", SqlAnswer::Value("A", "2.5"), 3, "Results: 2.5"},
  };
  for (auto& c : cases) {
    sql.Queue(c.answer);
    EXPECT_EQ(RunSQL(p, c.statement), c.result) << c.name;
    EXPECT_TRUE(Logged(c.logged)) << c.name;
  }
  // After a query the first row is current and the result set stays open.
  sql.Queue(SqlAnswer::Rows({"A", "B"}, {{"1", "x"}, {"2", "y"}}));
  RunSQL(p, "SELECT A, B FROM T");
  // Columns are counted from 1, so column 2 of the first row is "x". NextRow answers nonzero when
  // it has moved to a row, after which column 1 reads "2".
  EXPECT_EQ(sql.ColumnValue(2), "x");
  EXPECT_NE(sql.NextRow(), 0);
  EXPECT_EQ(sql.ColumnValue(1), "2");
}

// Without Verbose Logging the lines of a statement and its outcome are not even built; nothing
// reaches the log and the results are those of table A all the same.
TEST_F(RunSqlTest, WithoutVerboseLoggingStatementsLogNothing) {
  Verbose(false);
  p.core.LastLogLine.clear();
  const auto lines = LogLines().size();
  // The lower-case statements show that the kind of statement is recognised whatever its case:
  // "update" with no rows still gives -1. INSERTED_ROWS merely begins with the letters of INSERT
  // and gives 0, so the keyword has to match as a whole word.
  struct Case {
    const char* statement;
    SqlAnswer answer;
    std::int32_t result;
  } cases[] = {
      {"DELETE FROM [OWNER].T WHERE A = 1", SqlAnswer::Affected(3), 3},
      {"SELECT A, B FROM T", SqlAnswer::Rows({"A", "B"}, {{"1", "x"}, {"2", "y"}}), 2},
      {"update [OWNER].T SET A = 1 WHERE 1 = 0", SqlAnswer{}, -1},
      {"INSERTED_ROWS", SqlAnswer{}, 0},
      {"select count(*) FROM T", SqlAnswer::Value("C", "42"), 42},
      {"SELECT MAX(A) FROM T", SqlAnswer::Value("A", "17"), 17},
  };
  for (auto& c : cases) {
    sql.Queue(c.answer);
    EXPECT_EQ(RunSQL(p, c.statement), c.result) << c.statement;
  }
  EXPECT_EQ(LogLines().size(), lines);
}

// A value copied from another library goes into the statement protected: the owner
// placeholder is replaced around it, never inside it, and the value is sent and logged as it was.
TEST_F(RunSqlTest, CopiedValuesReachTheLibraryAsTheyWere) {
  // The value mixes spellings of the owner placeholder with a control character, so any
  // replacement or clean-up that reached inside it would change the text compared below.
  const std::string value = "[OWNER].T {owner} [Owner] #REF:1# \x1b";
  sql.Queue(SqlAnswer::Affected(1));
  RunSQL(p, "UPDATE [OWNER].T SET A = '" + ProtectValue(value) + "' WHERE B = '{OWNER}'",
         CopiedValues::kProtected);
  // Outside the value, [OWNER] becomes DOCSADM, while the braced {OWNER} is sent as the literal
  // text [OWNER]. That gives a statement a way to send the placeholder itself.
  const std::string sent = "UPDATE DOCSADM.T SET A = '" + value + "' WHERE B = '[OWNER]'";
  EXPECT_EQ(Last(), sent);
  EXPECT_TRUE(Logged(sent));
  // Without them, the placeholder is the owner wherever it stands.
  sql.Queue(SqlAnswer::Affected(1));
  RunSQL(p, "UPDATE [OWNER].T SET A = '[OWNER]'");
  EXPECT_EQ(Last(), "UPDATE DOCSADM.T SET A = 'DOCSADM'");
}

TEST_F(RunSqlTest, LogsTheRewrittenStatementAndReleasesFirst) {
  const auto released = sql.release_count;
  sql.Queue(SqlAnswer{});
  // The statement ends in a single opening apostrophe. RunSQL closes it, so B = ' is sent as B =
  // '', and the log must show this completed text rather than the one passed in.
  RunSQL(p, "SELECT A FROM [OWNER].T WHERE B = '");
  EXPECT_EQ(Last(), "SELECT A FROM DOCSADM.T WHERE B = ''");
  EXPECT_EQ(sql.release_count, released + 1);
  const auto lines = LogLines();
  const auto at =
      std::find(lines.begin(), lines.end(), "Executing MSSQL SQL Instruction on London");
  // Stops the test when the heading is not found, because reading the line after it would then run
  // past the end of the list.
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at + 1), "SELECT A FROM DOCSADM.T WHERE B = ''");
  EXPECT_EQ(lines.back(), LogSeparator);
}

// Each statement is rewritten for the library's values as they are when it runs: a change of
// any of them between two statements, and a change back, reaches the next statement.
TEST_F(RunSqlTest, EachStatementIsRewrittenForTheLibrarysValuesWhenItRuns) {
  // The defaults describe one library, and a case names only what differs from it. Designated
  // initializers must follow the order of declaration, so a new field has to be placed with that
  // in mind.
  struct Case {
    const char* name;
    std::string owner = "DOCSADM";
    std::int32_t engine = 1;
    std::string version = "13.0.5026.0";
    std::string level = "130";
    std::string dm = "16.7";
    int alternate = 0;
    std::string sql;
    std::string sent;
  };
  // One statement covers three rewrites. For engine 1, SYSDATE becomes GETUTCDATE(), and TRY_CAST
  // becomes CAST if either the server version or the compatibility level is old; one of them is
  // enough. For engine 2 both stay and <> becomes !=.
  const std::string cast = "UPDATE [OWNER].T SET D = TRY_CAST(SYSDATE AS DATETIME) WHERE E <> 1";
  // With alternate dates on, the literal and its format mask must change together: 2021-05-04
  // becomes 2021.05.04 and RRRR-MM-DD becomes YYYY.MM.DD. Changing one alone would leave a mask
  // that no longer describes its literal.
  const std::string date =
      "UPDATE [OWNER].T SET D = TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')";
  // For version 5.3 the column B.ITEM_TYPE is replaced by the constant 'X', so the query still
  // returns two columns and reading by position keeps working.
  const std::string item = "SELECT A.NAME, B.ITEM_TYPE FROM [OWNER].T A, [OWNER].U B";
  const std::vector<Case> cases = {
      {.name = "SQL Server", .sql = cast,
       .sent = "UPDATE DOCSADM.T SET D = TRY_CAST(GETUTCDATE() AS DATETIME) WHERE E <> 1"},
      {.name = "another owner", .owner = "ADM2", .sql = cast,
       .sent = "UPDATE ADM2.T SET D = TRY_CAST(GETUTCDATE() AS DATETIME) WHERE E <> 1"},
      {.name = "an older server", .version = "10.50.6000.34", .sql = cast,
       .sent = "UPDATE DOCSADM.T SET D = CAST(GETUTCDATE() AS DATETIME) WHERE E <> 1"},
      {.name = "an older level", .level = "100", .sql = cast,
       .sent = "UPDATE DOCSADM.T SET D = CAST(GETUTCDATE() AS DATETIME) WHERE E <> 1"},
      {.name = "Oracle", .engine = 2, .sql = cast,
       .sent = "UPDATE DOCSADM.T SET D = TRY_CAST(SYSDATE AS DATETIME) WHERE E != 1"},
      {.name = "Oracle, alternate dates", .engine = 2, .alternate = 1, .sql = date,
       .sent = "UPDATE DOCSADM.T SET D = TO_DATE('2021.05.04 13:45:12', 'YYYY.MM.DD HH24:MI:SS')"},
      {.name = "Oracle, plain dates", .engine = 2, .sql = date,
       .sent = "UPDATE DOCSADM.T SET D = TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')"},
      {.name = "an old DM client", .dm = "5.3", .sql = item,
       .sent = "SELECT A.NAME, 'X' FROM DOCSADM.T A, DOCSADM.U B"},
      {.name = "a new DM client", .sql = item,
       .sent = "SELECT A.NAME, B.ITEM_TYPE FROM DOCSADM.T A, DOCSADM.U B"},
  };
  // In order and back again, so that every case follows a context that differs from its own.
  std::vector<const Case*> order;
  for (const auto& c : cases) order.push_back(&c);
  // The list holds pointers into cases, which is const and so cannot move its elements.
  // Dereferencing the reverse iterator and taking the address gives the same kind of plain
  // pointer.
  for (auto c = cases.rbegin(); c != cases.rend(); ++c) order.push_back(&*c);
  for (const Case* c : order) {
    // All six values are set on every pass, including those a case leaves at the default, so
    // nothing from the previous case remains.
    p.core.LibraryOwner = c->owner;
    p.core.DatabaseEngine = c->engine;
    p.core.DatabaseVersion = c->version;
    p.core.CompatibilityLevel = c->level;
    p.core.DmVersion = c->dm;
    p.KestSync.CheckUseAlternateDateFormat.SetValue(c->alternate);
    sql.Queue(SqlAnswer::Affected(1));
    RunSQL(p, c->sql);
    EXPECT_EQ(Last(), c->sent) << c->name;
  }
}

// Every failure here gives 0, and only the log tells them apart. Leading bracketed parts are cut
// from the description, so "[Microsoft][ODBC] Invalid column name 'B'." keeps just its last part.
// The cutting stops at an apostrophe, which leaves the bracket in 'x]' alone, and an empty
// description drops the parentheses as well.
TEST_F(RunSqlTest, AFailedStatementIsLoggedWithItsNumberAndDescription) {
  struct Case {
    const char* name;
    const char* statement;
    SqlAnswer answer;
    const char* logged;
  } cases[] = {
      {"write with code 9", "INSERT INTO T VALUES (1)", SqlAnswer::Error(-1, "", 9),
       "SQL Instruction Executed on library London with nothing added or changed and API code -1 "
       "returned"},
      {"query with code 0", "SELECT A FROM T", SqlAnswer::Error(-5, "", 0),
       "SQL Instruction Executed Successfully on library London."},
      {"rejected", "SELECT B FROM T",
       SqlAnswer::Error(-1, "  [Microsoft][ODBC] Invalid column name 'B'.", 207),
       "Error: SQL Error #207 (Invalid column name 'B'.) encountered in library London"},
      {"bracket after apostrophe", "SELECT C FROM T",
       SqlAnswer::Error(-1, "[Src] Bad 'x]' here", 102),
       "Error: SQL Error #102 (Bad 'x]' here) encountered in library London"},
      {"no description", "SELECT D FROM T", SqlAnswer::Error(-1, "", 5),
       "Error: SQL Error #5 encountered in library London"},
  };
  for (auto& c : cases) {
    sql.Queue(c.answer);
    EXPECT_EQ(RunSQL(p, c.statement), 0) << c.name;
    EXPECT_TRUE(Logged(c.logged)) << c.name << "\n" << LogText();
  }
  EXPECT_TRUE(rig.ui.boxes.empty());
  // The rows of the previous statement can no longer be read.
  sql.Queue(SqlAnswer::Rows({"A"}, {{"1"}, {"2"}}));
  RunSQL(p, "SELECT A FROM T");
  sql.Queue(SqlAnswer::Error(-1, "bad", 1));
  RunSQL(p, "SELECT nonsense");
  EXPECT_EQ(sql.RowCount(), 0);
  EXPECT_EQ(sql.ColumnValue(1), "");
}

// Without Verbose Logging the statement was not logged before it ran: the error names it.
TEST_F(RunSqlTest, ARejectedStatementReachesTheLogWithoutVerboseLogging) {
  Verbose(false);
  // Removing the log after start-up lets the whole file be compared below. That exact match also
  // proves that the successful second query adds nothing, and that the failed statement is logged
  // with its owner already filled in.
  std::filesystem::remove(LogPath());
  sql.Queue(SqlAnswer::Error(-1, "[ODBC] Invalid column name 'B'.", 207));
  EXPECT_EQ(RunSQL(p, "SELECT B FROM [OWNER].T"), 0);
  sql.Queue(SqlAnswer::Rows({"A"}, {{"1"}, {"2"}}));
  RunSQL(p, "SELECT A FROM [OWNER].T");
  EXPECT_EQ(UnstampedLog(),
            "Error: SQL Error #207 (Invalid column name 'B'.) encountered in library London\r\n"
            "SELECT B FROM DOCSADM.T\r\n");
}

TEST_F(RunSqlTest, ServerInterfaceMessageShownOncePerUser) {
  // The value is above the largest signed 32-bit number, so the cast turns it into the negative
  // -2147417851, the form in which the answers carry it.
  const std::int32_t code = static_cast<std::int32_t>(0x80010105u);
  const std::string m_start =
      "Error: Cannot load the DOCSFusion Server Interface on library London.";
  auto count_m = [&] {
    int n = 0;
    for (const auto& l : LogLines())
      n += Contains(l, "Cannot load the DOCSFusion Server Interface");
    return n;
  };
  sql.Queue(SqlAnswer::Error(-1, "RPC", code));
  EXPECT_EQ(RunSQL(p, "SELECT 1"), 0);
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_TRUE(StartsWith(rig.ui.boxes[0].prompt, m_start));
  EXPECT_EQ(rig.ui.boxes[0].style, 48);
  EXPECT_EQ(rig.settings.GetSetting(kProductName, "Warning", "RegisterAPI", "0"), "-1");
  EXPECT_EQ(count_m(), 1);
  // The stored RegisterAPI setting suppresses a second box but not the log line: the boxes stay at
  // 1 while the count of lines rises to 2.
  sql.Queue(SqlAnswer::Error(code, "RPC", 1));  // the status may carry it too
  RunSQL(p, "SELECT 2");
  EXPECT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(count_m(), 2);
}

TEST_F(RunSqlTest, ServerInterfaceMessageWhileLoopingStoresWithoutABox) {
  p.KestSync.CheckLoop.SetValue(1);
  sql.Queue(SqlAnswer::Error(-1, "RPC", static_cast<std::int32_t>(0x80010105u)));
  RunSQL(p, "SELECT 1");
  // Looping is off for the second failure, yet no box appears, because the first one already
  // stored the setting although it showed nothing.
  p.KestSync.CheckLoop.SetValue(0);
  sql.Queue(SqlAnswer::Error(-1, "RPC", static_cast<std::int32_t>(0x80010105u)));
  RunSQL(p, "SELECT 2");
  EXPECT_TRUE(rig.ui.boxes.empty());
  EXPECT_EQ(rig.settings.GetSetting(kProductName, "Warning", "RegisterAPI", "0"), "-1");
}

TEST_F(RunSqlTest, ALostSqlObjectIsMadeAgainOrEndsTheProgram) {
  // A missing SQL object is re-created, given the token and the current library.
  p.core.pSQL.reset();
  // Both fields are emptied so that the values found after the call can only have been set while
  // the object was being made again.
  sql.library.clear();
  sql.token.clear();
  sql.Queue(SqlAnswer::Value("C", "4"));
  EXPECT_EQ(RunSQL(p, "SELECT COUNT(*) FROM T"), 4);
  EXPECT_EQ(sql.token, "TOKEN");
  EXPECT_EQ(sql.library, "London");
  EXPECT_TRUE(Logged("CheckFusion is Re-Setting PCDClient.PCDSQL Object"));

  // A SQL object that cannot be re-created ends the program.
  p.core.pSQL.reset();
  dm.create_failures["sql"] = -1;
  EXPECT_EQ(RunSQL(p, "SELECT 1"), 0);
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(rig.ui.ended_with, 1);
}

TEST_F(RunSqlTest, FailedCallAfterTheStatementIsReported) {
  // The statement itself succeeds and the failure comes from the SetRow call that follows it. The
  // result therefore stays at the row count of 1 instead of dropping to 0, and the error goes to
  // the log without a box.
  dm.call_failures["PCDSQL.SetRow"] = 1;
  sql.Queue(SqlAnswer::Rows({"A", "B"}, {{"1", "2"}}));
  EXPECT_EQ(RunSQL(p, "SELECT A, B FROM T"), 1);  // the row count already set
  const auto text = LogText();
  EXPECT_TRUE(Contains(text, "RunSQL:"));
  EXPECT_TRUE(Contains(text, "was generated by PCDSQL.SetRow"));
  EXPECT_TRUE(Contains(text, "Unable to execute SQL Instruction \r\nSELECT A, B FROM T"));
  EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST_F(RunSqlTest, EmptyLibraryNameIsRefused) {
  // The name is emptied in the library list and in the current library object alike, so neither
  // can supply one. RunSQL then gives 0 before anything is sent.
  dm.libraries[0].name = "";
  p.core.Lib = std::make_shared<ScriptedLibrary>(dm, "");
  const auto sent = sql.executed.size();
  EXPECT_EQ(RunSQL(p, "SELECT 1"), 0);
  EXPECT_EQ(sql.executed.size(), sent);
  EXPECT_TRUE(Logged("Error: Library Name appears to have been lost"));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  // Not while looping or with a command line.
  p.core.CommandLine = "/V";
  p.core.LastLogLine.clear();
  RunSQL(p, "SELECT 1");
  // The count is still 1, so the second refusal, made with a command line set, added no box.
  EXPECT_EQ(rig.ui.boxes.size(), 1u);
}

}  // namespace
}  // namespace kest::testing
