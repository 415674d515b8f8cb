// Seeding the queue with existing rows: from the setup window in Initialize mode, and from the
// main window's table list; on the embedded installation.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "core/program.h"
#include "setup/setup_fixture.h"

namespace kest::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The helpers work on LONDON's tables directly through inst, past the program, so a test can plant
// queue rows before a command and then read what the command left.
class QueueSeeding : public SetupTest {
 protected:
  // Plants one waiting row, or one held by a run when locked_by is given: STATUS is then 1 instead
  // of 0. The sid goes into the statement unquoted, so it must be a number.
  void Queue(const std::string& table, const std::string& sid, const std::string& target,
             const std::string& locked_by = "") {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(inst.Exec("LONDON",
                        "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                        "STATUS, LOCKED_BY) VALUES ('" +
                            table + "', " + sid + ", '" + target + "', " +
                            (locked_by.empty() ? "0" : "1") + ", '" + locked_by + "')"),
              1)
        << inst.last_error();
  }
  std::string Count(const std::string& sql) { return inst.Value("LONDON", sql); }
  // SIDs queued for a table and target, in order.
  std::vector<std::string> Queued(const std::string& table, const std::string& target) {
    // The table name is matched exactly, so GROUPS and DOCSADM.GROUPS are separate lists.
    // Duplicates are kept, and a SID queued twice makes a comparison with the source keys fail.
    std::vector<std::string> sids;
    for (const auto& row :
         inst.Rows("LONDON", "SELECT SID FROM DOCSADM.NEEDS_UPDATING WHERE TABLE_NAME = '" + table +
                                 "' AND TARGET_LIBRARY = '" + target + "' ORDER BY SID")) {
      sids.push_back(row[0]);
    }
    return sids;
  }
  // Returns the first column of each row. The statement itself must bring the order and the
  // DISTINCT that a comparison with Queued needs.
  std::vector<std::string> Keys(const std::string& sql) {
    std::vector<std::string> keys;
    for (const auto& row : inst.Rows("LONDON", sql)) keys.push_back(row[0]);
    return keys;
  }
  // Takes the 'P' mark from the table's key column in the dictionary, so that seeding cannot tell
  // which column to queue as SID. Exactly one column must have carried the mark.
  void WithoutParentKey(const std::string& table) {
    ASSERT_EQ(inst.Exec("LONDON", "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = '' WHERE TBNAME = '" +
                                      table + "' AND CMSKEY = 'P'"),
              1);
  }
};

// Of the four ticked tables DEPARTMENT cannot be seeded. It must be logged and passed over without
// stopping the other three.
TEST_F(QueueSeeding, TheWindowQueuesEachTickedTableForEachTickedTarget) {
  WithoutParentKey("DEPARTMENT");
  Queue("GROUPS", "3", "NEWYORK");                 // bare name, same target: replaced
  Queue("DOCSADM.GROUPS", "4", "NEWYORK", "PC9");  // locked, same target: replaced
  Queue("DOCSADM.GROUPS", "4", "SYDNEY");          // another target: stays
  Start();
  Open("LONDON", true);
  TickOnly(w.TableBox, {"DEPARTMENT", "GROUPS", "LOOKUP_SECURITY", "PEOPLEGROUPS"});
  TickOnly(w.LibBox, {"NEWYORK"});
  // The option is 0 before the command and must still be 0 afterwards, although the command writes
  // to the log.
  p.KestSync.CheckLogMethod.SetValue(0);
  w.ButtonBuildLib_Click();

  const auto groups = Keys("SELECT SYSTEM_ID FROM DOCSADM.GROUPS ORDER BY SYSTEM_ID");
  // PEOPLEGROUPS and LOOKUP_SECURITY are queued by owner, not by row: a person in three groups
  // gives one queue row here. GROUPS is queued by its own SYSTEM_ID.
  const auto people = Keys("SELECT DISTINCT PEOPLE_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS ORDER BY 1");
  const auto lookups = Keys("SELECT DISTINCT LOOKUP_ID FROM DOCSADM.LOOKUP_SECURITY ORDER BY 1");
  // Without these checks an empty source table would match an empty queue, and the count of 3
  // tables in the closing message would not hold.
  ASSERT_FALSE(groups.empty());
  ASSERT_FALSE(people.empty());
  ASSERT_FALSE(lookups.empty());
  EXPECT_EQ(Queued("DOCSADM.GROUPS", "NEWYORK"), groups);
  EXPECT_EQ(Queued("DOCSADM.PEOPLEGROUPS", "NEWYORK"), people);
  EXPECT_EQ(Queued("DOCSADM.LOOKUP_SECURITY", "NEWYORK"), lookups);
  EXPECT_TRUE(Queued("GROUPS", "NEWYORK").empty());
  EXPECT_EQ(Queued("DOCSADM.GROUPS", "SYDNEY"), std::vector<std::string>{"4"});
  // Only the planted SYDNEY row is there, so the target that was not ticked received nothing from
  // any table.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'SYDNEY'"),
            "1");
  // DISTINCT leaves a single row only if every NEWYORK row has the same values. This covers group
  // 4 too, which PC9 held before: the new row is unlocked and starts its retries at 0. COALESCE
  // tells a NULL old foreign key from an empty one.
  EXPECT_EQ(inst.Rows("LONDON",
                      "SELECT DISTINCT STATUS, LOCKED_BY, RETRY_COUNT, OLD_CANDIDATE_KEY, "
                      "COALESCE(OLD_FOREIGN_KEY, 'NULL'), LAST_UPDATE IS NOT NULL FROM "
                      "DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'"),
            (Rows{{"0", "", "0", "", "NULL", "1"}}));

  // One target is ticked, so the total is the plain sum of the three key lists. DEPARTMENT appears
  // in the question but not in the count of tables.
  const std::string rows = std::to_string(groups.size() + people.size() + lookups.size());
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "This procedure will initialize the selected tables for selected target "
                "libraries into NEEDS_UPDATING in Source Library LONDON:\r\n\r\nTables: "
                "DEPARTMENT, GROUPS, LOOKUP_SECURITY, PEOPLEGROUPS\r\n\r\nTarget Libraries: "
                "NEWYORK\r\n\r\nAre you sure you want to continue?",
                "Initialization complete with " + rows + " row(s) added to 3 table(s)."}));
  EXPECT_TRUE(Contains(Log(), "Unable to identify Parent key for table DEPARTMENT"));
  // The window closes itself after the command, so the second seeding has to open it again.
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 0);

  // Seeding again replaces the earlier rows: one set per table and target.
  Open("LONDON", true);
  TickOnly(w.TableBox, {"GROUPS"});
  TickOnly(w.LibBox, {"NEWYORK"});
  w.ButtonBuildLib_Click();
  EXPECT_EQ(Queued("DOCSADM.GROUPS", "NEWYORK"), groups);
}

// A rename waits in the queue with its old key when the table is seeded: both commands keep
// that row and add no row beside it for the same key and library, where the run would add the
// renamed row a second time.
TEST_F(QueueSeeding, BothCommandsKeepTheOldKeyOfAWaitingRename) {
  // The group keeps the name LITIGATION in the source. The queue row planted in the loop, with the
  // old key DISPUTES, is what makes it a waiting rename; FINANCE, with an empty old key, is the
  // row to compare it with.
  const std::string renamed = inst.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  const std::string finance = inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  Start();
  // Gives lines of library, SID and old key. An empty old key leaves a trailing space and a NULL
  // would read as NULL, so the two cannot be confused. TABLE_NAME is not filtered, so a row added
  // under the bare name would show as well.
  auto rows = [&] {
    std::vector<std::string> lines;
    for (const auto& r : inst.Rows("LONDON",
                                   "SELECT TARGET_LIBRARY, SID, COALESCE(OLD_CANDIDATE_KEY, "
                                   "'NULL') FROM DOCSADM.NEEDS_UPDATING WHERE SID IN (" +
                                       renamed + ", " + finance + ")")) {
      lines.push_back(r[0] + " " + r[1] + " " + r[2]);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  // The position in this list decides what is expected below: 0 is the window with NEWYORK ticked,
  // 1 is the table list, which takes no choice of targets.
  const std::vector<std::function<void()>> seedings = {
      [&] {
        Open("LONDON", true);
        TickOnly(w.TableBox, {"GROUPS"});
        TickOnly(w.LibBox, {"NEWYORK"});
        w.ButtonBuildLib_Click();
      },
      [&] {
        p.KestSync.PopupTableName = "GROUPS";
        p.KestSync.MNTableInitialize_Click();
      },
  };
  for (std::size_t k = 0; k < seedings.size(); ++k) {
    // Zero deleted rows is fine, as on the first pass the queue may be empty; only a failed
    // statement gives a negative result.
    ASSERT_GE(inst.Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING"), 0);
    ASSERT_EQ(inst.Exec("LONDON",
                        "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                        "STATUS, LOCKED_BY, OLD_CANDIDATE_KEY) VALUES ('DOCSADM.GROUPS', " +
                            renamed + ", 'NEWYORK', 0, '', 'DISPUTES'), ('DOCSADM.GROUPS', " +
                            finance + ", 'NEWYORK', 0, '', '')"),
              2);
    seedings[k]();
    std::vector<std::string> expected = {"NEWYORK " + finance + " ",
                                         "NEWYORK " + renamed + " DISPUTES"};
    // The table list makes six lines in all: the two for NEWYORK and two each for LONDON and
    // SYDNEY. The renamed group's old key stays with NEWYORK's row and is not copied to the other
    // libraries.
    if (k == 1) {
      // Every remote library: LONDON and SYDNEY had no waiting row.
      for (const char* library : {"LONDON ", "SYDNEY "}) {
        expected.push_back(library + finance + " ");
        expected.push_back(library + renamed + " ");
      }
    }
    // Both sides are sorted as text, since the order depends on the SYSTEM_IDs of the sample.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows(), expected) << k;
  }
}

// A rename that has failed up to the retry limit waits when the table is seeded: it keeps its old
// key, and the seeding gives it a fresh start as it gives every other key of the table. At its
// next failure it is not dropped, and its change arrives when the target takes it.
class SeedingOfAStuckRename : public SetupTest {
 protected:
  // With the kSource setup the queue triggers are at work in LONDON, so a plain UPDATE of GROUPS
  // is enough to queue the rename.
  SeedingOfAStuckRename() : SetupTest(sample::LondonSetup::kSource) {}
};

TEST_F(SeedingOfAStuckRename, TheRenameKeepsItsOldKeyAndStartsItsRetriesAgain) {
  ASSERT_EQ(inst.Exec("LONDON",
                      "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES' WHERE GROUP_ID = "
                      "'LITIGATION'"),
            1);
  // The trigger wrote one row for each of the three libraries. A count of 3 equals the Retry_Count
  // set for the failing run below.
  ASSERT_EQ(inst.Exec("LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET RETRY_COUNT = 3"), 3);
  // The target still has the old name. Its SYSTEM_ID is kept to show at the end that this same row
  // was renamed, not a new one added.
  const std::string copy = inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION");
  Start();
  p.KestSync.PopupTableName = "GROUPS";
  p.KestSync.MNTableInitialize_Click();
  // A single distinct row means that all three libraries kept the old key and went back to 0
  // retries.
  EXPECT_EQ(inst.Rows("LONDON",
                      "SELECT DISTINCT OLD_CANDIDATE_KEY, RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING "
                      "WHERE SID = (SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                      "'DISPUTES')"),
            (Rows{{"LITIGATION", "0"}}));

  const std::vector<std::string> run = {"/S=LONDON", "/T=NEWYORK", "/G", "/X"};
  EmbeddedProgram failing(inst, "WORKSTATION1");
  // With a limit of 3, a row still at 3 would be given up at this failure. Started again from 0 it
  // only goes to 1.
  failing.settings.SaveSetting(kProductName, "General", "Retry_Count", "3");
  failing.faults().fail_matching = "UPDATE DOCSADM.GROUPS";
  // The fault is confined to the target, so statements on LONDON's own GROUPS are not meant to
  // fail.
  failing.faults().fail_matching_library = "NEWYORK";
  failing.Start(run);
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = "
                       "'NEWYORK' AND OLD_CANDIDATE_KEY = 'LITIGATION'"),
            "1");

  // A new program without the fault, run with the same arguments, finds the row that the failed
  // run left in the queue.
  EmbeddedProgram next(inst, "WORKSTATION1");
  next.Start(run);
  EXPECT_EQ(inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "DISPUTES"), copy);
  EXPECT_EQ(inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION"), "");
}

TEST_F(QueueSeeding, TheWindowRefusesWithoutChoicesOrQueue) {
  Start();
  Open("LONDON", true);
  TickOnly(w.TableBox, {"GROUPS"});
  TickOnly(w.LibBox, {});
  w.ButtonBuildLib_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "You have not selected any tables or target libraries to be initialized"});
  // The window closes after a refusal too, so each attempt here opens it anew.
  EXPECT_FALSE(w.Loaded());

  Open("NEWYORK", true);
  TickOnly(w.TableBox, {"GROUPS"});
  w.ButtonBuildLib_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Error: NEEDS_UPDATING table does not exist in library NEWYORK"});
  // Count reads LONDON's queue: neither refusal may have left a row there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
}

// Unlike the window, the table list leaves rows under the bare table name alone, and it queues one
// row per membership, so a person in two groups is queued twice for each library.
TEST_F(QueueSeeding, TheTableListQueuesOneTableForEveryRemoteLibrary) {
  Queue("PEOPLEGROUPS", "3", "NEWYORK");         // bare: stays
  Queue("DOCSADM.PEOPLEGROUPS", "4", "SYDNEY");  // replaced
  Start();
  // Kept to check that the command puts back the status text it found.
  const std::string status = p.KestSync.LabelStatus.Caption();
  p.KestSync.PopupTableName = "PEOPLEGROUPS";
  p.KestSync.MNTableInitialize_Click();

  // One row per membership and library listed with a SYSTEM_ID other than 0.
  const int memberships = std::stoi(Count("SELECT COUNT(*) FROM DOCSADM.PEOPLEGROUPS"));
  const int libraries =
      std::stoi(Count("SELECT COUNT(*) FROM DOCSADM.REMOTE_LIBRARIES WHERE SYSTEM_ID <> 0"));
  // With a single membership the product below would equal the number of libraries, and a command
  // that queued only once per library would pass.
  ASSERT_GT(memberships, 1);
  // The planted SYDNEY row must be gone, not added to: 5 memberships and 3 libraries would give 15
  // rows, not 16. The bare row does not match this name and is not counted.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TABLE_NAME = "
                  "'DOCSADM.PEOPLEGROUPS'"),
            std::to_string(memberships * libraries));
  EXPECT_EQ(Queued("PEOPLEGROUPS", "NEWYORK"), std::vector<std::string>{"3"});
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::to_string(memberships * libraries) +
                                              " row(s) added to NEEDS_UPDATING for table "
                                              "PEOPLEGROUPS"});
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), status);
}

TEST_F(QueueSeeding, TheTableListRefusesWhatItCannotSeed) {
  WithoutParentKey("DEPARTMENT");
  Start();
  // Nothing under the pointer: nothing at all.
  const auto statements = e.faults().statements;
  // The number of changes is compared, not the pointer's shape, so a pointer changed and then
  // restored would be noticed too.
  const auto pointer_changes = ui.pointer_changes.size();
  p.KestSync.PopupTableName = "";
  p.KestSync.MNTableInitialize_Click();
  EXPECT_EQ(e.faults().statements, statements);
  EXPECT_EQ(ui.pointer_changes.size(), pointer_changes);

  p.KestSync.PopupTableName = "DEPARTMENT";
  p.KestSync.MNTableInitialize_Click();
  // The window logs such a table and goes on to the next; here it is the only table, so the user
  // is told in a box and nothing is queued.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error: Unable to identify the parent key "
                                              "(System_ID) column for table DEPARTMENT."});
  EXPECT_TRUE(Contains(Log(), "Retrieving DOCSCOLUMN info for DEPARTMENT"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
}

}  // namespace
}  // namespace kest::testing
