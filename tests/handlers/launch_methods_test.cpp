// Launch methods copied by the row copier with their own templates: one row, or every row of an
// application, with the statement set of the caller in force again afterwards.

#include "handlers/launch_methods.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Puts recording wrappers round the program's row copier and passes the work on to the real one,
// so that the tests see both the calls made and the rows that result.
class SyncLaunchMethodsTest : public HandlerTest {
 protected:
  // The real copier is copied into the fixture before the hooks of the live one are replaced. The
  // wrappers call that copy, since calling the live one would lead back into themselves.
  SyncLaunchMethodsTest() : real(p.queue.row_copier) {
    // The real builder and copier, watched: what each copy was given and under which set.
    auto& c = p.queue.row_copier;
    c.BuildSQLStmt = [this](Program& p, const std::string& table, const std::string& mode) {
      // An empty statement is how a template that cannot be built is reported.
      return unbuildable.count(mode) ? "" : real.BuildSQLStmt(p, table, mode);
    };
    c.SetStatementSet = [this](Program& p, const StatementSet& set) {
      ++sets;
      real.SetStatementSet(p, set);
    };
    c.SyncTableRow = [this](Program& p, const std::string& s, const std::string& t,
                            const std::string& table, const std::string& sid,
                            const std::string& ock, const std::string& ofk) {
      // Recorded before the failure check, so that rows made to fail count as tried. An entry
      // reads "LAUNCH_METHODS 3001 [old key]", and gets a suffix that spoils every comparison when
      // the select in force is not the one for launch methods.
      copies.push_back(table + " " + sid + " [" + ock + "]" +
                       (StartsWith(p.rowcopy.SelectStatement, "SELECT ") &&
                                Contains(p.rowcopy.SelectStatement, "LAUNCH_METHODS")
                            ? ""
                            : " under another set"));
      if (failing.count(sid)) return false;
      return real.SyncTableRow(p, s, t, table, sid, ock, ofk);
    };
    // Four marker texts stand for the caller's statements, so that CallerSetIsBack can recognise
    // them.
    p.rowcopy.SetCurrentStatements({"S", "U", "I", "K"});
    // Each library gets a method the other lacks: 3001 should be added to NEWYORK, and 19999 shows
    // whether a method unknown to the source survives.
    AddMethod("LONDON", 3001, "Word Read-only", "WINWORD.EXE /r");
    AddMethod("NEWYORK", 19999, "Word Legacy", "WINWORD6.EXE");
    Exec("LONDON",
         "UPDATE DOCSADM.LAUNCH_METHODS SET EXECUTABLE = 'C:\\Office\\WINWORD.EXE' "
         "WHERE DESCRIPTION = 'Word Launch'");
    word = dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
    launch = dm.Id("LONDON", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  }
  void AddMethod(const std::string& library, int id, const std::string& description,
                 const std::string& executable) {
    // The application's key is looked up in the library being written, as it need not be the same
    // in both.
    Exec(library,
         "INSERT INTO DOCSADM.LAUNCH_METHODS (SYSTEM_ID, APP_ID, DESCRIPTION, LOCATION, "
         "EXECUTABLE, DISABLED) VALUES (" +
             std::to_string(id) + ", " + dm.Id(library, "APPS", "APPLICATION", "MS WORD") + ", '" +
             description + "', 'LOCAL', '" + executable + "', 'N')");
  }
  // Joins in the application's name, which can be compared across libraries where the numeric
  // APP_ID might not. The order by description fixes the positions the tests rely on.
  std::vector<std::string> Methods(const std::string& library) {
    return Table(library,
                 "SELECT L.SYSTEM_ID, A.APPLICATION, L.DESCRIPTION, L.EXECUTABLE FROM "
                 "DOCSADM.LAUNCH_METHODS L, DOCSADM.APPS A WHERE A.SYSTEM_ID = L.APP_ID ORDER BY "
                 "L.DESCRIPTION");
  }
  bool CallerSetIsBack() const {
    const StatementSet& s = p.rowcopy.CurrentStatements();
    return s.SelectStatement == "S" && s.UpdateStatement == "U" && s.InsertStatement == "I" &&
           s.SelSidFromKeyStatement == "K";
  }

  RowCopier real;
  std::set<std::string> unbuildable;  // modes whose template cannot be built
  std::set<std::string> failing;      // rows whose copy fails
  std::vector<std::string> copies;
  // Counts the changes of statement set, so that a test can show that none took place.
  int sets = 0;
  std::string word, launch;
};

TEST_F(SyncLaunchMethodsTest, AnApplicationsMethodsAreUpdatedOrAddedAndNoneIsRemoved) {
  const std::string launch_ny = dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  const std::string last_key =
      Value("NEWYORK", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.LAUNCH_METHODS");
  p.KestSync.LabelStatus.SetCaption("Before");

  // The old key given with an application is the application's, not a launch method's.
  EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK", "00" + word + ".0", 0, "MS WORD"));
  // Both entries have empty brackets, so "MS WORD" was not handed on as a method's old key. The
  // key arrived as "00...0" round the number and was still understood.
  EXPECT_EQ(copies, (std::vector<std::string>{"LAUNCH_METHODS " + launch + " []",
                                              "LAUNCH_METHODS 3001 []"}));
  const auto ny = Methods("NEWYORK");
  // The three are Word Launch, updated under its own key, Word Legacy, kept although LONDON lacks
  // it, and Word Read-only, which is new.
  ASSERT_EQ(ny.size(), 3u);
  EXPECT_EQ(ny[0], launch_ny + "|MS WORD|Word Launch|C:\\Office\\WINWORD.EXE");
  EXPECT_EQ(ny[1], "19999|MS WORD|Word Legacy|WINWORD6.EXE");
  EXPECT_TRUE(EndsWith(ny[2], "|MS WORD|Word Read-only|WINWORD.EXE /r")) << ny[2];
  // std::stoll stops at the first bar, so it reads just the SYSTEM_ID at the front of the line.
  EXPECT_GT(std::stoll(ny[2]), std::stoll(last_key));
  EXPECT_TRUE(CallerSetIsBack());
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
}

TEST_F(SyncLaunchMethodsTest, OneRowIsFoundInTheTargetByItsOldKey) {
  const std::string launch_ny = dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  Exec("LONDON",
       "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Standard' WHERE "
       "DESCRIPTION = 'Word Launch'");
  // With 1 as the fifth argument the key names a single launch method, where 0 stands for all
  // methods of an application. The old description finds NEWYORK's row, which takes the new one
  // and keeps its key.
  EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK", launch + ".0", 1, "Word Launch"));
  EXPECT_EQ(copies, (std::vector<std::string>{"LAUNCH_METHODS " + launch + " [Word Launch]"}));
  EXPECT_EQ(dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Standard"), launch_ny);
  EXPECT_EQ(dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch"), "");
  EXPECT_TRUE(CallerSetIsBack());

  // A row gone from the source since it was queued: done, and the target keeps its row.
  copies.clear();
  EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK", "999999", 1, ""));
  // The copier is still asked about the missing row, and its success becomes the result of the
  // call.
  EXPECT_EQ(copies.size(), 1u);
  EXPECT_EQ(Methods("NEWYORK").size(), 2u);
}

// A launch method deleted in the source comes queued by its application, with its description
// as the old key: that method goes from the application in the target, and nothing else.
TEST_F(SyncLaunchMethodsTest, AMethodDeletedInTheSourceGoesFromTheTarget) {
  Exec("LONDON", "DELETE FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = 'Word Launch'");
  // Gives LONDON a Word Legacy of its own, so the request to remove it from NEWYORK must be
  // ignored.
  AddMethod("LONDON", 3002, "Word Legacy", "WINWORD6.EXE");
  const std::string excel = dm.Id("LONDON", "APPS", "APPLICATION", "MS EXCEL");
  struct Case {
    const char* what;
    std::string key;
    std::string old_key;
    std::vector<std::string> newyork;  // descriptions left, in order
    std::size_t copies;
  };
  // The cases run in order on the same libraries. The first takes Word Launch out of NEWYORK, and
  // the others must leave the one method that remains. Only the last reaches the copier, because
  // its key belongs to no application and is treated as a launch method's.
  const std::vector<Case> cases = {
      {"the deleted method goes", word, "Word Launch", {"Word Legacy"}, 0},
      {"one the source application has again stays", word, "Word Legacy", {"Word Legacy"}, 0},
      {"an application the target lacks", excel, "Excel Launch", {"Word Legacy"}, 0},
      {"a key that names neither is a row gone from the source",
       "999999",
       "Word Legacy",
       {"Word Legacy"},
       1},
  };
  for (const auto& c : cases) {
    copies.clear();
    p.KestSync.LabelStatus.SetCaption("Before");
    EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK", c.key, 1, c.old_key)) << c.what;
    std::vector<std::string> left;
    // Rows read SYSTEM_ID|APPLICATION|DESCRIPTION|EXECUTABLE, so element 2 is the description.
    for (const auto& row : Methods("NEWYORK")) left.push_back(Split(row, '|')[2]);
    EXPECT_EQ(left, c.newyork) << c.what;
    EXPECT_EQ(copies.size(), c.copies) << c.what;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.what;
    EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before") << c.what;
    EXPECT_TRUE(CallerSetIsBack()) << c.what;
  }
  EXPECT_TRUE(
      Logged("Removing launch method Word Launch of application MS WORD from library "
             "NEWYORK"));
}

TEST_F(SyncLaunchMethodsTest, AnApplicationsRenamedMethodIsFoundAsItsQueuedRowWouldFindIt) {
  // Word Launch renamed in LONDON, its rename queued for NEWYORK, and MS WORD changed too: the
  // application's methods follow it before the queued rename comes.
  const std::string launch_ny = dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  Exec("LONDON",
       "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Standard' WHERE "
       "DESCRIPTION = 'Word Launch'");
  // Two renames are queued for the same method. The one for SYDNEY carries "Other" as its old key
  // and must not be used for NEWYORK.
  Exec("LONDON",
       "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY, "
       "RETRY_COUNT, OLD_CANDIDATE_KEY) VALUES ('DOCSADM.LAUNCH_METHODS', " +
           launch + ", 'NEWYORK', 0, '', 0, 'Word Launch'), ('DOCSADM.LAUNCH_METHODS', " + launch +
           ", 'SYDNEY', 0, '', 0, 'Other')");
  const auto before = Methods("NEWYORK").size();
  EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK", word, 0, ""));
  // Sorted as text, so that the check does not depend on the order in which the methods are
  // copied.
  std::sort(copies.begin(), copies.end());
  // The call passed no old key, so [Word Launch] can only have come from the queued row. Without
  // it the renamed method would be added to NEWYORK a second time.
  EXPECT_EQ(copies, (std::vector<std::string>{"LAUNCH_METHODS " + launch + " [Word Launch]",
                                              "LAUNCH_METHODS 3001 []"}));
  EXPECT_EQ(dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Standard"), launch_ny);
  EXPECT_EQ(dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch"), "");
  EXPECT_EQ(Methods("NEWYORK").size(), before + 1);  // Word Read-only is new
  EXPECT_TRUE(CallerSetIsBack());
}

TEST_F(SyncLaunchMethodsTest, AnApplicationWithoutMethodsCostsOneCountAndTouchesNothing) {
  EXPECT_TRUE(SyncLaunchMethods(p, "LONDON", "NEWYORK",
                                dm.Id("LONDON", "APPS", "APPLICATION", "ACROBAT"), 0, ""));
  // The whole cost is one recorded statement: with a count of zero the call ends before it builds
  // templates or switches the statement set.
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_TRUE(
      StartsWith(statements[0].sql, "SELECT COUNT(*) FROM DOCSADM.LAUNCH_METHODS WHERE APP_ID = "));
  EXPECT_EQ(sets, 0);
  EXPECT_TRUE(copies.empty());
}

TEST_F(SyncLaunchMethodsTest, FailuresAreTheCallsWhileTheOtherRowsAreStillCopied) {
  const auto before = Methods("NEWYORK");
  // A template that cannot be built: no row is copied.
  unbuildable = {"SELSIDFROMKEY"};
  EXPECT_FALSE(SyncLaunchMethods(p, "LONDON", "NEWYORK", word, 0, ""));
  EXPECT_TRUE(Logged("Error: SQL Statements NOT created to process the current row"));
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(CallerSetIsBack());
  EXPECT_EQ(Methods("NEWYORK"), before);
  unbuildable.clear();

  // A row that fails does not stop the others.
  failing = {launch};
  EXPECT_FALSE(SyncLaunchMethods(p, "LONDON", "NEWYORK", word, 0, ""));
  // Both rows were tried although one was made to fail. The error is logged once, and Word
  // Read-only reached NEWYORK all the same.
  EXPECT_EQ(copies.size(), 2u);
  EXPECT_EQ(CountLogged("Error: Unable to synchronize Launch_Methods"), 1);
  EXPECT_NE(dm.Id("NEWYORK", "LAUNCH_METHODS", "DESCRIPTION", "Word Read-only"), "");
  EXPECT_TRUE(CallerSetIsBack());

  // A source that cannot be reached.
  copies.clear();
  EXPECT_FALSE(SyncLaunchMethods(p, "NOWHERE", "NEWYORK", word, 0, ""));
  EXPECT_TRUE(Logged("Error: unable to connect to library NOWHERE"));
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

}  // namespace
}  // namespace kest::testing
