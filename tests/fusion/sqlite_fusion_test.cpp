// The embedded installation's DM objects: application, libraries, SQL object, faults.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "base/text.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "platform/machine_registry.h"
#include "sample/sample_installation.h"
#include "support/temp_installation.h"

namespace kest::testing {
namespace {

using fusion::CallError;

// Runs the SQLite-backed DM objects against a temporary installation, from creation and library
// activation to statements, keys and injected faults. Open makes an application and an SQL object
// and hands the second the token and the library it needs before a statement can run. Tests alter
// the installation through SQL, Configure or the fault settings, then look at the result through
// the same objects, through the installation's own readers or through a plain sqlite3 connection.
// Creating an application reads the installation again, which the tests that change its
// configuration rely on. Several tests put a second SQL object, factory or process on the same
// files to see what is shared.
struct Objects {
  std::shared_ptr<fusion::FusionApplication> app;
  std::shared_ptr<fusion::PCDSQL> sql;
};

// The application is made first because the SQL object's token comes from it. No expectation is
// checked here: a creation that failed shows as a null pointer in the result.
Objects Open(TempInstallation& dm, const std::string& library = "LONDON") {
  CallError error;
  Objects o;
  o.app = dm.factory().CreateApplication(fusion::kApplicationProgId, error);
  o.sql = dm.factory().CreateSql(fusion::kSqlProgId, error);
  if (o.sql) {
    o.sql->SetDST(o.app->DST());
    o.sql->SetLibrary(library);
  }
  return o;
}

TEST(SqliteApplication, ListsTheSampleLibrariesWithTheirUsersAfterActivation) {
  TempInstallation dm;
  auto o = Open(dm);
  ASSERT_TRUE(o.app);
  auto libs = o.app->GetLibraries();
  ASSERT_TRUE(libs);
  ASSERT_EQ(libs->Count(), 3);
  EXPECT_EQ(libs->Item(1)->Name(), "LONDON");
  EXPECT_EQ(libs->Item(2)->Name(), "NEWYORK");
  EXPECT_EQ(libs->Item(3)->Name(), "SYDNEY");
  EXPECT_EQ(libs->Item(4), nullptr);
  EXPECT_EQ(libs->Item(0), nullptr);
  auto lib = libs->Item(2);
  // Another object of the same library, asked before and after the activation.
  auto same = o.app->GetLibraries()->Item(2);
  EXPECT_EQ(lib->UserName(), "");
  EXPECT_EQ(same->UserName(), "");
  EXPECT_EQ(same->PrimaryGroup(), "");
  EXPECT_TRUE(lib->Activate());
  EXPECT_EQ(lib->UserName(), "ADMIN");
  EXPECT_EQ(lib->PrimaryGroup(), "DOCS_SUPERVISORS");
  // Activation belongs to the library and not to the object it was called on: same never called
  // Activate, yet now answers with the user and group.
  EXPECT_EQ(same->UserName(), "ADMIN");
  EXPECT_EQ(same->PrimaryGroup(), "DOCS_SUPERVISORS");
  // Activating NEWYORK does not move the current library, which stays LONDON.
  EXPECT_EQ(o.app->CurrentLibrary()->Name(), "LONDON");
  EXPECT_EQ(o.app->PrimaryLibrary()->Name(), "LONDON");
  EXPECT_EQ(o.app->DST(), sample::kSampleToken);
  auto props = lib->Properties();
  ASSERT_GT(props->Count(), 0);
  EXPECT_EQ(props->Item("database_name")->Value(), "DM_NEWYORK");
  // A missing property gives null rather than an empty value, so a caller must test the pointer
  // before asking for Value.
  EXPECT_EQ(props->Item("NO_SUCH_PROPERTY"), nullptr);
}

TEST(SqliteApplication, ChooserAnswersOrCancels) {
  TempInstallation dm;
  auto o = Open(dm);
  // The answer is matched to a library without regard to case, so "sydney" gives the library named
  // SYDNEY.
  dm.chooser.answer = "sydney";
  auto chosen = o.app->ChooseLibrary();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->Name(), "SYDNEY");
  // The chooser is offered the names in the order of the installation, with the current library
  // given separately.
  EXPECT_EQ(dm.chooser.offered, (std::vector<std::string>{"LONDON", "NEWYORK", "SYDNEY"}));
  EXPECT_EQ(dm.chooser.offered_current, "LONDON");
  // With no answer set the chooser counts as cancelled, and the caller gets null.
  dm.chooser.answer.reset();
  EXPECT_EQ(o.app->ChooseLibrary(), nullptr);
}

TEST(SqliteApplication, MachineRegistryHoldsTheDmClientVersion) {
  TempInstallation dm;
  // Reads the installation's own registry file and not the computer's registry, so the outcome
  // does not depend on where the test runs.
  platform::IniRegistry registry(dm.MachineRegistryPath());
  EXPECT_EQ(platform::ReadRegistryValue(
                registry, "HKEY_LOCAL_MACHINE\\Software\\Hummingbird\\PowerDOCS\\CurrentVersion"),
            sample::kSampleDmVersion);
  EXPECT_EQ(platform::ReadRegistryValue(
                registry, "HKEY_LOCAL_MACHINE\\Software\\Hummingbird\\PowerDOCS\\PatchLevel"),
            sample::kSampleDmPatchLevel);
}

TEST(SqliteFactory, FolderWithoutInstallationFailsEveryCreationWithTheReason) {
  // Construction itself reports nothing about the missing folder; the failure comes out of each
  // creation call, with the file it looked for in the description.
  fusion::sqlite::SqliteFusionFactory factory("/nonexistent/kestsync-dm-home");
  CallError error;
  EXPECT_EQ(factory.CreateApplication(fusion::kApplicationProgId, error), nullptr);
  EXPECT_TRUE(error.Failed());
  EXPECT_NE(error.description.find("installation.ini"), std::string::npos);
  EXPECT_EQ(factory.CreateSql(fusion::kSqlProgId, error), nullptr);
  EXPECT_EQ(factory.CreateSql("Other.Thing", error), nullptr);
}

TEST(SqliteSql, QueryIsMaterialisedWithFirstRowCurrent) {
  TempInstallation dm;
  auto o = Open(dm);
  // The ORDER BY fixes which user stands in which row, as the checks below go by position: ADMIN
  // first, JSMITH second, MOREILLY fourth.
  ASSERT_EQ(o.sql->Execute("SELECT USER_ID, FULL_NAME, LAST_LOGIN_DATE, PHONE FROM DOCSADM.PEOPLE "
                           "ORDER BY USER_ID"),
            0);
  EXPECT_EQ(o.sql->RowCount(), 4);
  EXPECT_EQ(o.sql->ColumnCount(), 4);
  EXPECT_EQ(o.sql->RowsAffected(), 0);
  EXPECT_EQ(o.sql->ColumnName(1), "USER_ID");
  EXPECT_EQ(o.sql->ColumnValue(1), "ADMIN");
  EXPECT_EQ(o.sql->ColumnValue(3), "2026-12-11 17:42:05");
  EXPECT_EQ(o.sql->ColumnValue(4), "");  // NULL
  EXPECT_EQ(o.sql->ColumnValue(5), "");  // no such column
  EXPECT_NE(o.sql->NextRow(), 0);
  EXPECT_EQ(o.sql->ColumnValue(1), "JSMITH");
  EXPECT_NE(o.sql->NextRow(), 0);
  EXPECT_NE(o.sql->NextRow(), 0);
  EXPECT_EQ(o.sql->ColumnValue(1), "MOREILLY");
  // Three moves led from row 1 to row 4, the last one. The fourth move finds no row and returns 0,
  // and values then read as empty until SetRow picks a row again.
  EXPECT_EQ(o.sql->NextRow(), 0);
  EXPECT_EQ(o.sql->ColumnValue(1), "");
  EXPECT_NE(o.sql->SetRow(2), 0);
  EXPECT_EQ(o.sql->ColumnValue(1), "JSMITH");
  // Rows count from 1 to RowCount, so 5 is just past the end of four rows.
  EXPECT_EQ(o.sql->SetRow(5), 0);
  o.sql->ReleaseResults();
  EXPECT_EQ(o.sql->RowCount(), 0);
  // Released results must not leave their last value readable.
  EXPECT_EQ(o.sql->ColumnValue(1), "");
}

TEST(SqliteSql, EmptyResultHasNoColumnsAndWritesCountExactly) {
  TempInstallation dm;
  auto o = Open(dm);
  ASSERT_EQ(o.sql->Execute("SELECT USER_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'NOBODY'"), 0);
  EXPECT_EQ(o.sql->RowCount(), 0);
  // A query that finds no row reports no columns either, although its SELECT names one. A caller
  // cannot take the shape of a table from an empty result.
  EXPECT_EQ(o.sql->ColumnCount(), 0);
  EXPECT_EQ(o.sql->ColumnValue(1), "");
  ASSERT_EQ(o.sql->Execute("UPDATE DOCSADM.PEOPLE SET PHONE = '1' WHERE DISABLED = 'n'"), 0);
  EXPECT_EQ(o.sql->RowsAffected(), 4);
  EXPECT_EQ(o.sql->RowCount(), 0);
  ASSERT_EQ(o.sql->Execute("UPDATE DOCSADM.PEOPLE SET PHONE = '1' WHERE USER_ID = 'NOBODY'"), 0);
  EXPECT_EQ(o.sql->RowsAffected(), 0);
  // The plus sign adds numbers and joins texts in the same statement: SYSTEM_ID grows by 100000
  // while DEPT_ID gets an X in front. That gives the copies keys of their own, and the two
  // departments make two new rows.
  ASSERT_EQ(o.sql->Execute("INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) "
                           "SELECT SYSTEM_ID + 100000, 'X' + DEPT_ID, DEPT_NAME FROM "
                           "DOCSADM.DEPARTMENT"),
            0);
  EXPECT_EQ(o.sql->RowsAffected(), 2);
  ASSERT_EQ(o.sql->Execute("CREATE TABLE DOCSADM.KS_T (A Varchar(10) NULL)"), 0);
  // SQLite keeps the change count of the last write when a table is created, so the 2 of the
  // INSERT must not show through here.
  EXPECT_EQ(o.sql->RowsAffected(), 0);
  // The small x finds the copies made with a capital X, so LIKE ignores case. The 2 shows that the
  // original departments stay.
  ASSERT_EQ(o.sql->Execute("DELETE FROM DOCSADM.DEPARTMENT WHERE DEPT_ID LIKE 'x%'"), 0);
  EXPECT_EQ(o.sql->RowsAffected(), 2);
}

// One SQL object runs statement after statement, each result in the room of the last: a result
// holds its own columns and values only, whatever the statements before it gave (longer texts,
// more rows or columns, values where it has NULLs).
TEST(SqliteSql, EachResultHoldsItsOwnColumnsAndValuesOnly) {
  // Columns and rows are what the result should hold, with NULL written as an empty text. A
  // statement that is no query has both lists empty.
  struct Case {
    const char* sql;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
  };
  // Neighbouring cases differ in shape so that leftovers would show: three columns are followed by
  // two, and D is NULL where the row before held 'x'. The last case takes both ends of the 64-bit
  // range; the lowest is written as a subtraction because its digits alone, without the sign, do
  // not fit.
  const Case cases[] = {
      {"SELECT 'a text longer than the room of a short one' AS A_COLUMN_NAME_LONGER_THAN_SHORT, "
       "NULL AS B, 12 AS C UNION ALL SELECT 'x', 'y', -5",
       {"A_COLUMN_NAME_LONGER_THAN_SHORT", "B", "C"},
       {{"a text longer than the room of a short one", "", "12"}, {"x", "y", "-5"}}},
      {"SELECT NULL AS D, 'z' AS E", {"D", "E"}, {{"", "z"}}},
      {"UPDATE DOCSADM.PEOPLE SET PHONE = PHONE WHERE USER_ID = 'NOBODY'", {}, {}},
      {"SELECT 1234567890123 AS F, 0 AS G, 2.5 AS H, N'w' AS I", {"F", "G", "H", "I"},
       {{"1234567890123", "0", "2.5", "w"}}},
      {"SELECT USER_ID, PHONE FROM DOCSADM.PEOPLE WHERE USER_ID IN ('ADMIN', 'JSMITH') ORDER BY "
       "USER_ID",
       {"USER_ID", "PHONE"},
       {{"ADMIN", ""}, {"JSMITH", "+44 20 7946 0001"}}},
      {"SELECT -9223372036854775807 - 1 AS J, 9223372036854775807 AS K", {"J", "K"},
       {{"-9223372036854775808", "9223372036854775807"}}},
  };
  TempInstallation dm;
  auto o = Open(dm);
  // Twice over, so that every result also follows the last of the list.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sql);
      ASSERT_EQ(o.sql->Execute(c.sql), 0) << o.sql->ErrorDescription();
      ASSERT_EQ(o.sql->RowCount(), static_cast<std::int32_t>(c.rows.size()));
      EXPECT_EQ(o.sql->ColumnCount(), c.rows.empty() ? 0 : static_cast<std::int32_t>(c.columns.size()));
      std::vector<std::string> columns;
      // A name past the last column is empty, which ends the loop. Collecting names this way,
      // without ColumnCount, also finds names left over from a wider result.
      for (std::int32_t k = 1; !o.sql->ColumnName(k).empty(); ++k) columns.push_back(o.sql->ColumnName(k));
      EXPECT_EQ(columns, c.columns);
      for (std::size_t r = 0; r < c.rows.size(); ++r) {
        // Expected rows count from 0 and SetRow counts from 1, hence the r + 1.
        ASSERT_NE(o.sql->SetRow(static_cast<std::int32_t>(r + 1)), 0);
        std::vector<std::string> values;
        for (std::size_t k = 1; k <= c.columns.size(); ++k) {
          values.push_back(o.sql->ColumnValue(static_cast<std::int32_t>(k)));
        }
        EXPECT_EQ(values, c.rows[r]) << "row " << r + 1;
      }
    }
  }
}

// A statement prepared afresh for a changed table names its columns anew; a result read before
// keeps the names it was given, also while another SQL object runs the statement again.
TEST(SqliteSql, AResultKeepsItsColumnsWhenItsStatementIsPreparedAfresh) {
  TempInstallation dm;
  // The first object holds a result while the second changes the table and repeats the query, so
  // the two must not share column names.
  auto first = Open(dm);
  auto second = Open(dm);
  for (const char* sql :
       {"CREATE TABLE DOCSADM.KEST_SHAPES (A_NAME_LONGER_THAN_A_SHORT_ONE INT, B INT)",
        "INSERT INTO DOCSADM.KEST_SHAPES (A_NAME_LONGER_THAN_A_SHORT_ONE, B) VALUES (1, 2)"}) {
    ASSERT_EQ(first.sql->Execute(sql), 0) << first.sql->ErrorDescription();
  }
  // Collects names until the first empty one, so it needs no column count and would show a column
  // too many.
  auto columns = [](fusion::PCDSQL& sql) {
    std::vector<std::string> names;
    for (std::int32_t k = 1; !sql.ColumnName(k).empty(); ++k) names.push_back(sql.ColumnName(k));
    return names;
  };
  // Both objects use the same text, since the point is the same statement run again after the
  // table has changed.
  const std::string query = "SELECT * FROM DOCSADM.KEST_SHAPES";
  ASSERT_EQ(first.sql->Execute(query), 0) << first.sql->ErrorDescription();
  ASSERT_EQ(second.sql->Execute("ALTER TABLE DOCSADM.KEST_SHAPES ADD C INT"), 0)
      << second.sql->ErrorDescription();
  // Already the run that meets the change, in which SQLite prepares the statement afresh.
  ASSERT_EQ(second.sql->Execute(query), 0) << second.sql->ErrorDescription();
  EXPECT_EQ(columns(*second.sql),
            (std::vector<std::string>{"A_NAME_LONGER_THAN_A_SHORT_ONE", "B", "C"}));
  // The row was inserted before column C existed, so its value there is NULL and reads as empty.
  EXPECT_EQ(second.sql->ColumnValue(3), "");
  EXPECT_EQ(columns(*first.sql), (std::vector<std::string>{"A_NAME_LONGER_THAN_A_SHORT_ONE", "B"}));
  // The older result keeps its values as well as its names. It has no third column, and asking for
  // one gives an empty text.
  EXPECT_EQ(first.sql->ColumnValue(2), "2");
  EXPECT_EQ(first.sql->ColumnValue(3), "");
}

TEST(SqliteSql, FailingStatementReportsCodesAndTheCause) {
  TempInstallation dm;
  auto o = Open(dm);
  // Leaves a result with rows in place, so that the RowCount of 0 after the failure shows the old
  // rows were dropped.
  ASSERT_EQ(o.sql->Execute("SELECT USER_ID FROM DOCSADM.PEOPLE"), 0);
  const auto status = o.sql->Execute("SELECT X FROM DOCSADM.NO_SUCH_TABLE WHERE A = 'it''s'");
  EXPECT_NE(status, 0);
  EXPECT_EQ(o.sql->SqlErrorCode(), 12);
  EXPECT_NE(o.sql->ErrorNumber(), 0);
  EXPECT_NE(o.sql->ErrorNumber(), 9);
  // The description carries both the cause and the statement. The cause names the table without
  // its DOCSADM prefix, while the statement is quoted as it was sent.
  EXPECT_NE(o.sql->ErrorDescription().find("Invalid object name 'NO_SUCH_TABLE'."), std::string::npos);
  EXPECT_NE(o.sql->ErrorDescription().find("SELECT X FROM DOCSADM.NO_SUCH_TABLE"),
            std::string::npos);
  EXPECT_EQ(o.sql->RowCount(), 0);
  // A duplicate candidate key is rejected data.
  EXPECT_NE(o.sql->Execute("INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (999999, "
                           "'docs_users')"),
            0);
  // Rejected data has a code of its own, 13 against the 12 of an unknown table, so a caller can
  // tell the two apart.
  EXPECT_EQ(o.sql->SqlErrorCode(), 13);
  EXPECT_EQ(o.sql->RowsAffected(), 0);
  // The next statement that runs clears the error.
  ASSERT_EQ(o.sql->Execute("SELECT 1"), 0);
  EXPECT_EQ(o.sql->SqlErrorCode(), 0);
  EXPECT_EQ(o.sql->ErrorNumber(), 0);
  EXPECT_EQ(o.sql->ErrorDescription(), "");
}

TEST(SqliteSql, AStatementNeedsTheTokenAndALibrary) {
  TempInstallation dm;
  auto o = Open(dm);
  // Takes away the token that Open set. The refusal still quotes the statement, as a failure of
  // the database would.
  o.sql->SetDST("");
  EXPECT_NE(o.sql->Execute("SELECT 1"), 0);
  EXPECT_NE(o.sql->SqlErrorCode(), 0);
  EXPECT_NE(o.sql->ErrorDescription().find("security token"), std::string::npos);
  EXPECT_NE(o.sql->ErrorDescription().find("in statement: SELECT 1"), std::string::npos);
  o.sql->SetDST(o.app->DST());
  // SetLibrary has no result to report an unknown name with; it shows in the engine code of 0 and
  // in the next statement, which fails.
  o.sql->SetLibrary("NOWHERE");
  EXPECT_EQ(o.sql->EngineCode(), 0);
  EXPECT_NE(o.sql->Execute("SELECT 1"), 0);
  // Blanks around the name and the case of its letters do not matter: " newyork " reaches NEWYORK
  // and its engine code 10.
  o.sql->SetLibrary(" newyork ");
  EXPECT_EQ(o.sql->EngineCode(), 10);
  EXPECT_EQ(o.sql->Execute("SELECT 1"), 0);
}

// A SQL object that switches back and forth between libraries, as a pass does for every row,
// sends each statement to the library it set last, by whichever spelling; once the installation
// has been read again with a library moved to another file, the next switch to it reaches that
// file.
TEST(SqliteSql, SwitchingBetweenLibrariesReachesTheLibrarySetLast) {
  TempInstallation dm;
  auto o = Open(dm);
  // Counted up before each insert, so the first row gets 990101 and no two rows share a SYSTEM_ID
  // or DEPT_ID, whichever library they go to.
  int key = 990100;
  // Sets the library directly before the statement, so each call is one switch followed by one
  // write.
  auto add = [&](const std::string& library) {
    o.sql->SetLibrary(library);
    const std::string id = std::to_string(++key);
    return o.sql->Execute(
        "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME, DISABLED) VALUES (" + id +
        ", 'KEST" + id + "', 'Switched', 'N')");
  };
  const std::string added = "SELECT COUNT(*) FROM DOCSADM.DEPARTMENT WHERE DEPT_NAME = 'Switched'";
  // The list holds LONDON twice, NEWYORK three times, once in small letters with blanks, and
  // SYDNEY once. The counts read below must come out as 2, 3 and 1.
  for (const char* library : {"LONDON", "NEWYORK", "LONDON", " newyork ", "SYDNEY", "NEWYORK"}) {
    SCOPED_TRACE(library);
    ASSERT_EQ(add(library), 0) << o.sql->ErrorDescription();
  }
  // An unknown library must not leave the object on the one it had before: the count has to fail
  // and not be answered by NEWYORK.
  o.sql->SetLibrary("NOWHERE");
  EXPECT_NE(o.sql->Execute(added), 0);
  EXPECT_EQ(dm.Value("LONDON", added), "2");
  EXPECT_EQ(dm.Value("NEWYORK", added), "3");
  EXPECT_EQ(dm.Value("SYDNEY", added), "1");

  o.sql->SetLibrary("NEWYORK");
  EXPECT_EQ(o.sql->EngineCode(), 10);
  // Points NEWYORK at Sydney's file and changes its engine from 10 to 6, so that both the new file
  // and the new engine can be seen to take effect.
  ASSERT_TRUE(dm.Configure([](fusion::sqlite::InstallationConfig& config) {
    for (auto& library : config.libraries) {
      if (library.name == "NEWYORK") {
        library.database = "sydney.sqlite";
        library.engine = 6;
      }
    }
  })) << dm.last_error();
  CallError error;
  ASSERT_TRUE(dm.factory().CreateApplication(fusion::kApplicationProgId, error));  // reads it again
  // The engine the installation now gives the library set, before it is set again.
  EXPECT_EQ(o.sql->EngineCode(), 6);
  ASSERT_EQ(add("NEWYORK"), 0) << o.sql->ErrorDescription();
  EXPECT_EQ(o.sql->EngineCode(), 6);
  ASSERT_EQ(add("LONDON"), 0) << o.sql->ErrorDescription();
  // The row added for NEWYORK landed in Sydney's file and makes its 1 a 2; LONDON goes from 2 to 3
  // in its own file.
  EXPECT_EQ(dm.Value("SYDNEY", added), "2");
  EXPECT_EQ(dm.Value("LONDON", added), "3");
  // NEWYORK now leads to another file, so its old one can be read only directly. It must still
  // hold the 3 rows from before the move. The table goes without its DOCSADM prefix, as a plain
  // connection has no schema of that name.
  sqlite3* newyork = nullptr;
  const std::string file = (std::filesystem::path(dm.path()) / "newyork.sqlite").string();
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &newyork, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(newyork,
                               "SELECT COUNT(*) FROM DEPARTMENT WHERE DEPT_NAME = 'Switched'", -1,
                               &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 3);
  // The statement must be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(count);
  sqlite3_close(newyork);
}

TEST(SqliteSql, NextKeyIsPerLibraryAndNeverReused) {
  TempInstallation dm;
  auto a = Open(dm, "LONDON");
  auto b = Open(dm, "LONDON");
  // The draws alternate between two SQL objects. Results of k1, k1 + 1 and k1 + 2 show one counter
  // for the library and not one for each object.
  const auto k1 = a.sql->GetNextKey("SYSTEMKEY");
  const auto k2 = b.sql->GetNextKey("SYSTEMKEY");
  const auto k3 = a.sql->GetNextKey("SYSTEMKEY");
  EXPECT_GT(k1, 0);
  EXPECT_EQ(k2, k1 + 1);
  EXPECT_EQ(k3, k1 + 2);
  // Above every key already used in the library.
  EXPECT_GT(k1, std::stoi(dm.Value("LONDON", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.DOCSCOLUMN")));
  auto n = Open(dm, "NEWYORK");
  // NEWYORK counts by itself, so its next key does not carry on from LONDON's k3.
  EXPECT_NE(n.sql->GetNextKey("SYSTEMKEY"), k3 + 1);
  // An unknown counter gives 0, so a caller must take 0 as a failure and not as a key.
  EXPECT_EQ(n.sql->GetNextKey("NO_SUCH_COUNTER"), 0);
  // A second factory over the same folder (another computer) continues the same counter.
  fusion::sqlite::SqliteFusionFactory other(dm.path());
  CallError error;
  auto app = other.CreateApplication(fusion::kApplicationProgId, error);
  auto sql = other.CreateSql(fusion::kSqlProgId, error);
  sql->SetDST(app->DST());
  sql->SetLibrary("LONDON");
  EXPECT_EQ(sql->GetNextKey("SYSTEMKEY"), k3 + 1);
}

// Another computer draws keys from the same library file at the same time: every key is drawn
// once.
TEST(SqliteSql, NextKeyIsAtomicAcrossConnections) {
  TempInstallation dm;
  constexpr int kDrawers = 4, kKeys = 100;
  // Sized before the threads start and not resized afterwards. Each thread appends to its own
  // inner list, so the lists need no lock.
  std::vector<std::vector<std::int32_t>> drawn(kDrawers);
  std::vector<std::thread> drawers;
  for (int d = 0; d < kDrawers; ++d) {
    // The drawer's number is captured by value because the loop goes on changing d. The rest is
    // captured by reference and outlives the threads, which are joined below.
    drawers.emplace_back([&, d] {
      // A factory for each thread keeps the drawers from sharing one in memory, so the order among
      // them has to come from the library file.
      fusion::sqlite::SqliteFusionFactory factory(dm.path());
      CallError error;
      auto app = factory.CreateApplication(fusion::kApplicationProgId, error);
      auto sql = factory.CreateSql(fusion::kSqlProgId, error);
      sql->SetDST(app->DST());
      sql->SetLibrary("NEWYORK");
      for (int k = 0; k < kKeys; ++k) drawn[d].push_back(sql->GetNextKey("SYSTEMKEY"));
    });
  }
  for (auto& t : drawers) t.join();
  // A set drops duplicates, so it reaches 4 * 100 = 400 entries only if no key was drawn twice. A
  // failed draw would show as a 0 in the loop below.
  std::set<std::int32_t> keys;
  for (const auto& list : drawn) {
    for (auto key : list) {
      EXPECT_GT(key, 0);
      keys.insert(key);
    }
  }
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kDrawers * kKeys));
  // The keys must also lie without a gap: if the lowest were 501, the highest would have to be
  // 900, as 900 - 501 + 1 = 400.
  EXPECT_EQ(*keys.rbegin() - *keys.begin() + 1, kDrawers * kKeys);
}

TEST(SqliteFaults, InjectedFaultsFailWhatTheySay) {
  TempInstallation dm;
  auto o = Open(dm);
  auto& f = dm.faults();
  // Statement numbers count on from those already run, so the target is set relative to the
  // counter. With 7 run so far the target is 9: SELECT 1 is the eighth and passes, SELECT 2 is the
  // ninth and fails.
  f.fail_statement = f.statements + 2;
  EXPECT_EQ(o.sql->Execute("SELECT 1"), 0);
  EXPECT_NE(o.sql->Execute("SELECT 2"), 0);
  EXPECT_EQ(o.sql->SqlErrorCode(), 3);
  EXPECT_NE(o.sql->ErrorDescription().find("in statement: SELECT 2"), std::string::npos);
  EXPECT_EQ(o.sql->Execute("SELECT 1"), 0);

  // The text is matched without regard to case and for one statement only. The WHERE 1 = 0 lets
  // the second run succeed without removing a row.
  f.fail_matching = "delete from";
  f.fail_matching_times = 1;
  EXPECT_NE(o.sql->Execute("DELETE FROM DOCSADM.DEPARTMENT WHERE 1 = 0"), 0);
  EXPECT_EQ(o.sql->Execute("DELETE FROM DOCSADM.DEPARTMENT WHERE 1 = 0"), 0);

  // From this number on statements keep failing until the setting is put back to 0, unlike
  // fail_statement above, which failed a single one.
  f.fail_from_statement = f.statements + 1;
  EXPECT_NE(o.sql->Execute("SELECT 1"), 0);
  EXPECT_NE(o.sql->Execute("SELECT 2"), 0);
  f.fail_from_statement = 0;

  // One request gives 0, and the next draws a proper key again.
  f.zero_keys = 1;
  EXPECT_EQ(o.sql->GetNextKey("SYSTEMKEY"), 0);
  EXPECT_GT(o.sql->GetNextKey("SYSTEMKEY"), 0);

  f.server_interface_down = true;
  // The same code comes back from Execute and from SqlErrorCode, so a caller can recognise this
  // failure by either.
  EXPECT_EQ(o.sql->Execute("SELECT 1"), fusion::sqlite::kServerInterfaceError);
  EXPECT_EQ(o.sql->SqlErrorCode(), fusion::sqlite::kServerInterfaceError);
  f.server_interface_down = false;

  std::vector<std::string> seen;
  // The hook gets the library and the text of each statement and whether it ran. It stays set to
  // the end of the test, but no statement follows the one checked here.
  f.after_statement = [&](std::int64_t, const std::string& lib, const std::string& sql, bool ran) {
    seen.push_back(lib + ":" + sql + (ran ? ":ran" : ":failed"));
  };
  o.sql->Execute("SELECT 1");
  EXPECT_EQ(seen, (std::vector<std::string>{"LONDON:SELECT 1:ran"}));

  f.empty_token = true;
  EXPECT_EQ(o.app->DST(), "");
  // Activation fails for the named library alone, matched without regard to case: NEWYORK is
  // refused while SYDNEY still activates.
  f.fail_activate = {"newyork"};
  auto newyork = o.app->GetLibraries()->Item(2);
  EXPECT_FALSE(newyork->Activate());
  EXPECT_TRUE(newyork->LastError().Failed());
  EXPECT_TRUE(o.app->GetLibraries()->Item(3)->Activate());
  f.fail_libraries = true;
  EXPECT_EQ(o.app->GetLibraries(), nullptr);

  f.fail_create["sql"] = 1;
  CallError error;
  EXPECT_EQ(dm.factory().CreateSql(fusion::kSqlProgId, error), nullptr);
  EXPECT_TRUE(error.Failed());
  EXPECT_NE(dm.factory().CreateSql(fusion::kSqlProgId, error), nullptr);
  // A positive count is used up, as with the SQL object above. With -1 the creation goes on
  // failing, shown here by two refusals in a row.
  f.fail_create["application"] = -1;
  EXPECT_EQ(dm.factory().CreateApplication(fusion::kApplicationProgId, error), nullptr);
  EXPECT_EQ(dm.factory().CreateApplication(fusion::kApplicationProgId, error), nullptr);
}

// Its rules live on the library's connection: a stock sqlite3, without the library's functions
// and collation, opens a library the SQL object wrote and reads every row of it.
TEST(SqliteSql, AStockSqliteReadsTheRowsTheLibraryWrote) {
  TempInstallation dm;
  auto o = Open(dm);
  // The changes bring in what a plain SQLite might read differently: letters beyond ASCII, text
  // joined with a plus sign, a key ending in a blank and a date written month first.
  for (const char* change :
       {"UPDATE DOCSADM.CLIENT SET CLIENT_ID = N'Ö3', CLIENT_NAME = N'Nordström & Ørsted' WHERE CLIENT_ID = 'C003'",
        "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME + ' (old)' WHERE GROUP_ID LIKE '[F]%'",
        "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, LAST_UPDATE) VALUES (990001, 'AUDIT ', 'Audit', '12/20/2026')"}) {
    ASSERT_EQ(o.sql->Execute(change), 0) << o.sql->ErrorDescription();
  }
  // Both queries leave out the DOCSADM prefix, so the same text runs through the library and on
  // the plain connection.
  const std::string clients = "SELECT CLIENT_ID, CLIENT_NAME FROM CLIENT ORDER BY SYSTEM_ID";
  const std::string groups = "SELECT GROUP_ID, GROUP_NAME, LAST_UPDATE FROM GROUPS ORDER BY SYSTEM_ID";
  const auto engine_clients = dm.Rows("LONDON", clients);
  const auto engine_groups = dm.Rows("LONDON", groups);
  ASSERT_EQ(engine_groups.size(), 5u);
  // SYSTEM_ID 990001 sorts the new group last. Its key keeps the trailing blank, and '12/20/2026'
  // is stored as year, month and day with a midnight time.
  EXPECT_EQ(engine_groups.back(), (std::vector<std::string>{"AUDIT ", "Audit", "2026-12-20 00:00:00"}));

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((std::filesystem::path(dm.path()) / "london.sqlite").c_str(), &db,
                            SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  // If the statement cannot be prepared, stmt stays null: the loop is skipped, finalizing null
  // does nothing, and the comparison sees an empty list.
  auto rows = [&](const std::string& sql) {
    std::vector<std::vector<std::string>> read;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      auto& row = read.emplace_back();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        // SQLite gives a null pointer for NULL, which becomes an empty text here. The string
        // copies the bytes at once, as the pointer does not survive the next step.
        row.emplace_back(text ? text : "");
      }
    }
    sqlite3_finalize(stmt);
    return read;
  };
  EXPECT_EQ(rows(clients), engine_clients);
  EXPECT_EQ(rows(groups), engine_groups);
  // Its own NOCASE knows ASCII's letters only and counts trailing blanks; its index of ASCII
  // keys is in order for it.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM GROUPS WHERE GROUP_ID = 'finance'"), (std::vector<std::vector<std::string>>{{"1"}}));
  // The stored key is 'AUDIT ' with a blank at its end, which the plain collation counts as a
  // difference, hence 0 rows.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM GROUPS WHERE GROUP_ID = 'AUDIT'"), (std::vector<std::vector<std::string>>{{"0"}}));
  // The stored name has a small ö where the query has a capital one. The plain collation folds
  // ASCII letters alone, so the two differ.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM CLIENT WHERE CLIENT_NAME = 'NORDSTRÖM & ØRSTED'"), (std::vector<std::vector<std::string>>{{"0"}}));
  EXPECT_EQ(rows("PRAGMA integrity_check(GROUPS)"), (std::vector<std::vector<std::string>>{{"ok"}}));
  sqlite3_close_v2(db);
}

// A library file that was read-only when the SQL object opened it is written as soon as the file
// allows it again, by that SQL object and by the next one. The super-user may write any file,
// so the check runs as nobody.
TEST(SqliteSql, AFileWritableAgainIsWrittenAgain) {
  TempInstallation dm;
  constexpr uid_t kNobody = 65534;
  const bool root = geteuid() == 0;
  const std::string file = (std::filesystem::path(dm.path()) / "london.sqlite").string();
  // The child will run as nobody and must own the files to change their mode. The folder is handed
  // over as well, since SQLite makes its journal beside the library file.
  if (root) {
    ASSERT_EQ(chown(dm.path().c_str(), kNobody, kNobody), 0);
    for (const auto& f : std::filesystem::directory_iterator(dm.path())) {
      ASSERT_EQ(chown(f.path().c_str(), kNobody, kNobody), 0);
    }
  }
  const std::string update = "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Money' WHERE GROUP_ID = 'FINANCE'";
  // What each step does; the child's exit status is the number of the first step that went
  // otherwise (0: none), its description on standard error.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must change first, because after setuid the process no longer has the right to
    // change it. The status 100 lies outside the step numbers 1 to 4.
    if (root && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(100);
    // Expectations checked in the child would not reach the parent's test result, so a step
    // reports through the exit status. _exit leaves at once, without running the destructors and
    // exit handlers copied from the parent.
    auto step = [](int number, bool done, const fusion::PCDSQL& sql) {
      if (done) return;
      fprintf(stderr, "step %d: %s\n", number, sql.ErrorDescription().c_str());
      _exit(number);
    };
    // Comes before Open, so the SQL object meets a read-only file from the start.
    chmod(file.c_str(), 0444);
    auto o = Open(dm);
    step(1, o.sql->Execute("SELECT COUNT(*) FROM DOCSADM.GROUPS") == 0, *o.sql);
    // The write must fail and also be put down to the library, which is what LibraryFailed
    // reports, and not to the statement.
    step(2, o.sql->Execute(update) != 0 && o.sql->LibraryFailed(), *o.sql);
    chmod(file.c_str(), 0644);
    // Uses the same SQL object without setting its library again, so it has to find out for itself
    // that the file can be written.
    step(3, o.sql->Execute(update) == 0 && o.sql->RowsAffected() == 1, *o.sql);
    auto next = Open(dm);
    step(4, next.sql->Execute(update) == 0 && next.sql->RowsAffected() == 1, *next.sql);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read, so this is settled before the step
  // number is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that went otherwise (see its standard error)";
  // Read by the parent, which shows that the child's update reached the file and not just its own
  // connection.
  EXPECT_EQ(dm.Value("LONDON", "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = 'FINANCE'"), "Money");
}

TEST(SqliteLibrary, MissingLibraryFileCannotBeActivated) {
  TempInstallation dm;
  // Removed before Open, so the file is already gone when the application and SQL object are made.
  // SYDNEY is still listed third; only its use fails.
  std::filesystem::remove(std::filesystem::path(dm.path()) / "sydney.sqlite");
  auto o = Open(dm);
  auto lib = o.app->GetLibraries()->Item(3);
  EXPECT_FALSE(lib->Activate());
  EXPECT_NE(lib->LastError().description.find("SYDNEY"), std::string::npos);
  EXPECT_EQ(lib->UserName(), "");
  o.sql->SetLibrary("SYDNEY");
  EXPECT_NE(o.sql->Execute("SELECT 1"), 0);

  // A library activated before is activated again from its open file, until the installation
  // is read again with the library's file gone.
  auto london = o.app->GetLibraries()->Item(1);
  ASSERT_EQ(london->Name(), "LONDON");
  EXPECT_TRUE(london->Activate());
  EXPECT_TRUE(london->Activate());
  // Changes the configuration but not yet what the factory has read; the application created below
  // makes it take effect.
  ASSERT_TRUE(dm.Configure([](fusion::sqlite::InstallationConfig& config) {
    for (auto& library : config.libraries) {
      if (library.name == "LONDON") library.database = "gone.sqlite";
    }
  })) << dm.last_error();
  CallError error;
  ASSERT_TRUE(dm.factory().CreateApplication(fusion::kApplicationProgId, error));  // reads it again
  // The library object made before the change follows the installation as read anew: it looks for
  // gone.sqlite and no longer answers from the file it had open.
  EXPECT_FALSE(london->Activate());
  EXPECT_NE(london->LastError().description.find("gone.sqlite"), std::string::npos)
      << london->LastError().description;
}

}  // namespace
}  // namespace kest::testing
