// The compatibility pairs of one application replaced in the target by the applications'
// names, each pair keeping its direction.

#include "handlers/compat_apps.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

class SyncCompatAppsTest : public HandlerTest {
 protected:
  SyncCompatAppsTest() {
    // BOB'S VIEWER is compatible with MS WORD, which is compatible with ACROBAT; NEWYORK and
    // LONDON both know it.
    for (const char* library : {"LONDON", "NEWYORK"}) {
      Exec(library, "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION, DESCRIPTION) VALUES (" +
                        std::string(library[0] == 'L' ? "7001" : "27001") +
                        ", 'BOB''S VIEWER', 'Viewer')");
    }
    AddPair("LONDON", "BOB'S VIEWER", "MS WORD");
    AddPair("LONDON", "MS WORD", "ACROBAT");
    // NEWYORK holds a pair the source no longer has, and one that does not name MS WORD.
    AddPair("NEWYORK", "ACROBAT", "MS WORD");
    AddPair("NEWYORK", "BOB'S VIEWER", "ACROBAT");
  }
  void AddPair(const std::string& library, const std::string& compat, const std::string& main) {
    Exec(library, "INSERT INTO DOCSADM.COMPAT_APPS (COMPAT_APP, MAIN_APP) VALUES (" +
                      dm.Id(library, "APPS", "APPLICATION", compat) + ", " +
                      dm.Id(library, "APPS", "APPLICATION", main) + ")");
  }
  std::vector<std::string> Pairs(const std::string& library) {
    return Table(library,
                 "SELECT A.APPLICATION, B.APPLICATION FROM DOCSADM.COMPAT_APPS C, DOCSADM.APPS A, "
                 "DOCSADM.APPS B WHERE A.SYSTEM_ID = C.COMPAT_APP AND B.SYSTEM_ID = C.MAIN_APP "
                 "ORDER BY 1, 2");
  }
};

TEST_F(SyncCompatAppsTest, ThePairsOfTheApplicationAreReplacedOnBothSides) {
  p.KestSync.LabelStatus.SetCaption("Before");
  const std::string word = dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  // MS EXCEL, compatible with MS WORD in LONDON, is missing in NEWYORK and nothing queued
  // brings it: that pair is left out with its message, the others are written, and the call
  // succeeds, as the table's rules have it.
  EXPECT_TRUE(SyncCompatApps(p, "LONDON", "NEWYORK", word));
  EXPECT_EQ(Pairs("NEWYORK"),
            (std::vector<std::string>{"BOB'S VIEWER|ACROBAT", "BOB'S VIEWER|MS WORD",
                                      "MS WORD|ACROBAT"}));
  EXPECT_TRUE(Logged("Error: one or both of the applications are not found"));
  ASSERT_EQ(p.rowcopy.LackedReferences.size(), 1u);
  EXPECT_EQ(LeftOut(),
            "COMPAT_APPS row " + word +
                " was copied to library NEWYORK without the APPS row with APPLICATION = 'MS "
                "EXCEL', which it lacks");
  EXPECT_FALSE(p.rowcopy.MissingReference);
  EXPECT_TRUE(Logged("Removing Existing Compat_Apps Rows for Application MS WORD"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");

  // Queued for NEWYORK, MS EXCEL will arrive and its own copy brings the pair: it is left out
  // without an error, and the other pairs need not wait for it.
  QueueFor("NEWYORK", "APPS", "APPLICATION", "MS EXCEL");
  const int errors = CountLogged("Error: one or both of the applications are not found");
  EXPECT_TRUE(SyncCompatApps(p, "LONDON", "NEWYORK", word));
  EXPECT_EQ(CountLogged("Error: one or both of the applications are not found"), errors);
  EXPECT_TRUE(p.rowcopy.LackedReferences.empty());
  EXPECT_FALSE(p.rowcopy.MissingReference);
  EXPECT_EQ(Pairs("NEWYORK"),
            (std::vector<std::string>{"BOB'S VIEWER|ACROBAT", "BOB'S VIEWER|MS WORD",
                                      "MS WORD|ACROBAT"}));

  // An application name with an apostrophe is matched like any other.
  EXPECT_TRUE(SyncCompatApps(p, "LONDON", "NEWYORK", "7001"));
  EXPECT_EQ(Pairs("NEWYORK"),
            (std::vector<std::string>{"BOB'S VIEWER|MS WORD", "MS WORD|ACROBAT"}));
}

TEST_F(SyncCompatAppsTest, AnApplicationWithoutPairsOrAnUnreachableTargetChangesNothing) {
  const auto before = Pairs("NEWYORK");
  const std::string dept = dm.Id("LONDON", "DEPARTMENT", "DEPT_ID", "LEGAL");
  EXPECT_TRUE(SyncCompatApps(p, "LONDON", "NEWYORK", dept));
  EXPECT_TRUE(LoggedInOrder({"No Compat_Apps rows for System_ID " + dept, LogSeparator}));

  dm.faults().fail_activate = {"NEWYORK"};
  EXPECT_FALSE(
      SyncCompatApps(p, "LONDON", "NEWYORK", dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD")));
  ClearFaults();
  EXPECT_TRUE(Logged("Error: Unable to connect to library NEWYORK"));
  EXPECT_EQ(Pairs("NEWYORK"), before);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

// The target's pairs become the source's, also when the source has none left; the application
// is named as the library holds it, so that a library that tells case apart finds it.
TEST_F(SyncCompatAppsTest, AnApplicationWhoseLastPairWentHasNoneInTheTarget) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library,
         "UPDATE DOCSADM.APPS SET APPLICATION = 'Bob''s Viewer' WHERE APPLICATION = "
         "'BOB''S VIEWER'");
  }
  Exec("LONDON", "DELETE FROM DOCSADM.COMPAT_APPS WHERE COMPAT_APP = 7001");
  ForgetStatements();
  EXPECT_TRUE(SyncCompatApps(p, "LONDON", "NEWYORK", "7001"));
  EXPECT_EQ(Pairs("NEWYORK"), (std::vector<std::string>{"ACROBAT|MS WORD"}));
  EXPECT_TRUE(LoggedInOrder({"No Compat_Apps rows for System_ID 7001", LogSeparator}));
  EXPECT_TRUE(Logged("Removing Existing Compat_Apps Rows for Application Bob's Viewer"));
  const auto deletes = StatementsOn("NEWYORK", "DELETE");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_TRUE(Contains(deletes[0], "APPLICATION = 'Bob''s Viewer'")) << deletes[0];
  EXPECT_TRUE(StatementsOn("NEWYORK", "INSERT").empty());
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(SyncCompatAppsTest, ALookUpThatFailsStopsBeforeThePairsGo) {
  const auto before = Pairs("NEWYORK");
  dm.faults().fail_matching = "SELECT APPLICATION, SYSTEM_ID FROM";
  dm.faults().fail_matching_library = "NEWYORK";
  EXPECT_FALSE(
      SyncCompatApps(p, "LONDON", "NEWYORK", dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD")));
  ClearFaults();
  EXPECT_EQ(ErrorReports("SyncCompatApps"), 1);
  EXPECT_EQ(Pairs("NEWYORK"), before);
}

}  // namespace
}  // namespace kest::testing
