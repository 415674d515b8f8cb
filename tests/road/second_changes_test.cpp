// Rows changed twice before a run, moved to another owner, renamed while a run holds their queued
// change, or changed while a follow-up copies them, end to end on the embedded installation:
// LONDON's own triggers queue the changes, a run of the whole program copies them, and the rows
// of both targets are compared with LONDON's afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;
using testing::kUnattendedRun;
using testing::TempInstallation;

using Rows = std::vector<std::vector<std::string>>;

const char* const kTargets[] = {"NEWYORK", "SYDNEY"};

Rows Matters(TempInstallation& inst, const std::string& library) {
  return inst.Rows(library,
                   "SELECT M.MATTER_ID, C.CLIENT_ID, M.MATTER_NAME FROM DOCSADM.MATTER M LEFT "
                   "JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID ORDER BY 1, 2, 3");
}

Rows Methods(TempInstallation& inst, const std::string& library) {
  return inst.Rows(library,
                   "SELECT A.APPLICATION, L.DESCRIPTION, L.EXECUTABLE FROM "
                   "DOCSADM.LAUNCH_METHODS L LEFT JOIN DOCSADM.APPS A ON A.SYSTEM_ID = L.APP_ID "
                   "ORDER BY 1, 2, 3");
}

void Exec(TempInstallation& inst, const std::string& sql) {
  ASSERT_GE(inst.Exec("LONDON", sql), 0) << sql << ": " << inst.last_error();
}

// Every client, matter, application and launch method of LONDON in both targets, by a run.
void BringInStep(EmbeddedProgram& r) {
  for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                          "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                          "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION",
                          "UPDATE DOCSADM.LAUNCH_METHODS SET EXECUTABLE = EXECUTABLE"}) {
    Exec(r.inst, sql);
  }
  r.Start(kUnattendedRun);
  ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();
  for (const char* target : kTargets) {
    ASSERT_EQ(Matters(r.inst, target), Matters(r.inst, "LONDON")) << target;
    ASSERT_EQ(Methods(r.inst, target), Methods(r.inst, "LONDON")) << target;
  }
}

// A run that follows, as a scheduler starts the next: it ends with success and the queue empty.
void NextRunSettles(TempInstallation& inst,
                    const std::vector<std::string>& switches = kUnattendedRun) {
  EmbeddedProgram next(inst, "WORKSTATION1");
  next.Start(switches);
  EXPECT_EQ(*next.ui.ended_with, 0) << next.Log();
  EXPECT_TRUE(testing::Road(inst).QueueLeft().empty());
}

// The target's copies of a row, by SYSTEM_ID: one and the same row before and after.
std::string CopyOf(TempInstallation& inst, const std::string& library, const std::string& table,
                   const std::string& where) {
  return inst.Value(library, "SELECT MIN(SYSTEM_ID) || '/' || COUNT(*) FROM DOCSADM." + table +
                                 " WHERE " + where);
}

// Two or three changes of one row before a run, each of them altering a key the targets know it by.
struct ChangesOfOneRow {
  const char* name;
  const char* table;
  std::vector<std::string> changes;  // %OWNER% is the new owner's SYSTEM_ID
  const char* copy_before;           // the row in the targets before, by natural key
  const char* copy_after;
};

// The changes arrive as one row in both targets: the one the targets had, changed.
void ArrivesAsOneRow(const ChangesOfOneRow& c) {
  SCOPED_TRACE(c.name);
  EmbeddedProgram r;
  BringInStep(r);
  const std::string table = c.table;
  const std::string owner = table == "MATTER"
                                ? r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C002")
                                : r.inst.Id("LONDON", "APPS", "APPLICATION", "ACROBAT");
  std::vector<std::string> copies;
  for (const char* target : kTargets)
    copies.push_back(CopyOf(r.inst, target, table, c.copy_before));
  for (const auto& change : c.changes) Exec(r.inst, ReplaceAll(change, "%OWNER%", owner));

  NextRunSettles(r.inst);
  int t = 0;
  for (const char* target : kTargets) {
    EXPECT_EQ(Matters(r.inst, target), Matters(r.inst, "LONDON")) << target;
    EXPECT_EQ(Methods(r.inst, target), Methods(r.inst, "LONDON")) << target;
    // The row the target had is the row that moved.
    EXPECT_EQ(CopyOf(r.inst, target, table, c.copy_after), copies[t++]) << target;
  }
}

TEST(SecondChanges, AMatterMovedAndRenamedBeforeARunArrivesAsOneRowInEitherOrder) {
  const ChangesOfOneRow cases[] = {
      {"a matter moved, then renamed",
       "MATTER",
       {"UPDATE DOCSADM.MATTER SET CLIENT_ID = %OWNER% WHERE MATTER_ID = 'M002'",
        "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M009' WHERE MATTER_ID = 'M002'"},
       "MATTER_ID = 'M002'",
       "MATTER_ID = 'M009'"},
      {"a matter renamed, then moved",
       "MATTER",
       {"UPDATE DOCSADM.MATTER SET MATTER_ID = 'M009' WHERE MATTER_ID = 'M002'",
        "UPDATE DOCSADM.MATTER SET CLIENT_ID = %OWNER% WHERE MATTER_ID = 'M009'"},
       "MATTER_ID = 'M002'",
       "MATTER_ID = 'M009'"},
      {"a matter renamed twice, then moved",
       "MATTER",
       {"UPDATE DOCSADM.MATTER SET MATTER_ID = 'M008' WHERE MATTER_ID = 'M002'",
        "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M009' WHERE MATTER_ID = 'M008'",
        "UPDATE DOCSADM.MATTER SET CLIENT_ID = %OWNER% WHERE MATTER_ID = 'M009'"},
       "MATTER_ID = 'M002'",
       "MATTER_ID = 'M009'"},
  };
  for (const auto& c : cases) ArrivesAsOneRow(c);
}

TEST(SecondChanges, ALaunchMethodMovedAndRenamedBeforeARunArrivesAsOneRowInEitherOrder) {
  const ChangesOfOneRow cases[] = {
      {"a launch method moved, then renamed",
       "LAUNCH_METHODS",
       {"UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = %OWNER% WHERE DESCRIPTION = 'Word Launch'",
        "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Reader Launch' WHERE DESCRIPTION = "
        "'Word Launch'"},
       "DESCRIPTION = 'Word Launch'",
       "DESCRIPTION = 'Reader Launch'"},
      {"a launch method renamed, then moved",
       "LAUNCH_METHODS",
       {"UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Reader Launch' WHERE DESCRIPTION = "
        "'Word Launch'",
        "UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = %OWNER% WHERE DESCRIPTION = 'Reader Launch'"},
       "DESCRIPTION = 'Word Launch'",
       "DESCRIPTION = 'Reader Launch'"},
  };
  for (const auto& c : cases) ArrivesAsOneRow(c);
}

TEST(SecondChanges, ALaunchMethodMovedToAnotherApplicationArrivesAsAMove) {
  EmbeddedProgram r;
  BringInStep(r);
  const std::string acrobat = r.inst.Id("LONDON", "APPS", "APPLICATION", "ACROBAT");
  const std::string method = r.inst.Id("LONDON", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  std::vector<std::string> copies;
  for (const char* target : kTargets) {
    copies.push_back(CopyOf(r.inst, target, "LAUNCH_METHODS", "DESCRIPTION = 'Word Launch'"));
  }
  Exec(r.inst,
       "UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = " + acrobat + " WHERE SYSTEM_ID = " + method);

  NextRunSettles(r.inst);
  int t = 0;
  for (const char* target : kTargets) {
    EXPECT_EQ(Methods(r.inst, target), Methods(r.inst, "LONDON")) << target;
    EXPECT_EQ(CopyOf(r.inst, target, "LAUNCH_METHODS", "DESCRIPTION = 'Word Launch'"), copies[t++])
        << target;
  }
}

// What a later run needs to find a target's row is in the libraries, not in the memory of the
// process that renamed the row's parent there.
TEST(SecondChanges, AMoveThatWaitsForItsNewOwnerFindsItsRowAfterItsOldOwnerWasRenamed) {
  EmbeddedProgram r;
  BringInStep(r);
  // SYDNEY's C003 is gone: the matter that moves to it waits there.
  ASSERT_EQ(r.inst.Exec("SYDNEY", "DELETE FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C003'"), 1);
  const std::string c001 = r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string c003 = r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003");
  const std::string copy = CopyOf(r.inst, "SYDNEY", "MATTER", "MATTER_NAME = 'General advice'");
  Exec(r.inst,
       "UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c003 + " WHERE MATTER_NAME = 'General advice'");
  Exec(r.inst, "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C100' WHERE SYSTEM_ID = " + c001);

  EmbeddedProgram first(r.inst, "WORKSTATION1");
  first.Start(kUnattendedRun);
  EXPECT_EQ(*first.ui.ended_with, 2) << first.Log();
  EXPECT_EQ(r.inst.Value("SYDNEY", "SELECT COUNT(*) FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C100'"),
            "1");
  // C003 comes back to SYDNEY with an edit; a new process runs.
  Exec(r.inst, "UPDATE DOCSADM.CLIENT SET CLIENT_NAME = 'Zurich Re AG' WHERE SYSTEM_ID = " + c003);
  NextRunSettles(r.inst);
  for (const char* target : kTargets) {
    EXPECT_EQ(Matters(r.inst, target), Matters(r.inst, "LONDON")) << target;
  }
  EXPECT_EQ(CopyOf(r.inst, "SYDNEY", "MATTER", "MATTER_NAME = 'General advice'"), copy);
}

// A run fetched a row's queued edit; the row's key is renamed before the run copies it.
TEST(SecondChanges, AKeyRenamedWhileARunHoldsTheRowsQueuedEditArrivesOnce) {
  EmbeddedProgram r;
  Exec(r.inst, "UPDATE DOCSADM.DEPARTMENT SET DEPT_NAME = DEPT_NAME");
  r.Start(kUnattendedRun);
  ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();
  auto departments = [&](const std::string& library) {
    return r.inst.Rows(library,
                       "SELECT DEPT_ID, DEPT_NAME FROM DOCSADM.DEPARTMENT ORDER BY DEPT_ID");
  };
  Exec(r.inst, "UPDATE DOCSADM.DEPARTMENT SET DEPT_NAME = DEPT_NAME + ' (edited)'");

  EmbeddedProgram run(r.inst, "WORKSTATION1");
  bool renamed = false;
  run.faults().after_statement = [&](std::int64_t, const std::string& library,
                                     const std::string& sql, bool ran) {
    if (renamed || !ran || library != "LONDON" || !StartsWith(sql, "SELECT DISTINCT SID") ||
        !Contains(sql, "'DEPARTMENT'")) {
      return;
    }
    renamed = true;
    Exec(r.inst, "UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = DEPT_ID + '2'");
  };
  run.Start(kUnattendedRun);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*run.ui.ended_with, 0) << run.Log();
  // Whatever the pass left for the rename, the next one settles.
  NextRunSettles(r.inst);
  for (const char* target : kTargets) {
    EXPECT_EQ(departments(target), departments("LONDON")) << target;
  }
}

// A follow-up copies an owner's rows with the owner; a change of those rows made while it writes
// them was not read by it and must arrive still.
TEST(SecondChanges, AChangeMadeWhileAFollowUpWritesItsTableArrivesAfterIt) {
  struct Case {
    const char* name;
    const char* owner_change;  // queues the owner
    const char* table;         // the follow-up's table: its first write in NEWYORK is the moment
    const char* change;        // made in LONDON then
    const char* view;          // what must agree afterwards
    bool memberships;          // /IPG
  } cases[] = {
      {"an alias added while the person's aliases are written",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John Smith Jr' WHERE USER_ID = 'JSMITH'",
       "NETWORK_ALIASES",
       "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, NETWORK_TYPE, "
       "PARENT_ORG) SELECT 9901, SYSTEM_ID, 'CORP\\jsmith2', 8, 0 FROM DOCSADM.PEOPLE WHERE "
       "USER_ID = 'JSMITH'",
       "SELECT A.NETWORK_ID FROM DOCSADM.NETWORK_ALIASES A JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID "
       "= A.PERSONORGROUP WHERE P.USER_ID = 'JSMITH' ORDER BY 1",
       false},
      {"a membership added while the person's memberships are written",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John Smith Jr' WHERE USER_ID = 'JSMITH'",
       "PEOPLEGROUPS",
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, "
       "G.SYSTEM_ID FROM DOCSADM.PEOPLE P, DOCSADM.GROUPS G WHERE P.USER_ID = 'JSMITH' AND "
       "G.GROUP_ID = 'DOCS_SUPERVISORS'",
       "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
       "M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID WHERE "
       "P.USER_ID = 'JSMITH' ORDER BY 1",
       true},
      {"a copied launch method changed while its application's methods are written",
       "UPDATE DOCSADM.APPS SET DESCRIPTION = 'Word 365' WHERE APPLICATION = 'MS WORD'",
       "LAUNCH_METHODS",
       "UPDATE DOCSADM.LAUNCH_METHODS SET EXECUTABLE = 'WINWORD365.EXE' WHERE DESCRIPTION = "
       "'Word Launch'",
       "SELECT A.APPLICATION, L.DESCRIPTION, L.EXECUTABLE FROM DOCSADM.LAUNCH_METHODS L JOIN "
       "DOCSADM.APPS A ON A.SYSTEM_ID = L.APP_ID ORDER BY 1, 2, 3",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    std::vector<std::string> run = kUnattendedRun;
    if (c.memberships) run.push_back("/IPG");
    // Groups, people and applications in both targets first, with their memberships, aliases
    // and pairs.
    Exec(r.inst, "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME");
    Exec(r.inst, "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME");
    Exec(r.inst, "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION");
    r.Start(run);
    ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();

    Exec(r.inst, c.owner_change);
    EmbeddedProgram during(r.inst, "WORKSTATION1");
    bool changed = false;
    during.faults().after_statement = [&](std::int64_t, const std::string& library,
                                          const std::string& sql, bool ran) {
      if (changed || !ran || library != "NEWYORK") return;
      for (const char* write :
           {"INSERT INTO DOCSADM.", "UPDATE DOCSADM.", "DELETE FROM DOCSADM."}) {
        if (StartsWith(sql, std::string(write) + c.table)) changed = true;
      }
      if (changed) Exec(r.inst, c.change);
    };
    during.Start(run);
    ASSERT_TRUE(changed);
    EXPECT_EQ(*during.ui.ended_with, 0) << during.Log();
    NextRunSettles(r.inst, run);
    EXPECT_EQ(r.inst.Rows("NEWYORK", c.view), r.inst.Rows("LONDON", c.view));
  }
}

// A scheduler starts the next run while the last one still copies: both are runs of one
// computer, whose rows carry the same owner.
TEST(SecondChanges, ARunDoesNotStartBesideALiveRunOfTheSameComputer) {
  EmbeddedProgram r;
  Exec(r.inst, "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME");
  Exec(r.inst, "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME");
  r.Start(kUnattendedRun);
  ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();
  const std::string memberships =
      "SELECT P.USER_ID, G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON "
      "P.SYSTEM_ID = M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
      "M.GROUPS_SYSTEM_ID WHERE P.USER_ID = 'JSMITH' ORDER BY 1, 2";
  Exec(r.inst,
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, "
       "G.SYSTEM_ID FROM DOCSADM.PEOPLE P, DOCSADM.GROUPS G WHERE P.USER_ID = 'JSMITH' AND "
       "G.GROUP_ID = 'DOCS_SUPERVISORS'");

  EmbeddedProgram first(r.inst, "WORKSTATION1");
  std::unique_ptr<EmbeddedProgram> second;
  int second_writes = 0;
  first.faults().after_statement = [&](std::int64_t, const std::string& library,
                                       const std::string& sql, bool ran) {
    if (second || !ran || library != "LONDON" || !StartsWith(sql, "SELECT DISTINCT SID") ||
        !Contains(sql, "'PEOPLEGROUPS'")) {
      return;
    }
    second = std::make_unique<EmbeddedProgram>(r.inst, "WORKSTATION1");
    second->faults().after_statement = [&](std::int64_t, const std::string& lib,
                                           const std::string& statement, bool done) {
      if (done && lib != "LONDON" && !StartsWith(statement, "SELECT")) ++second_writes;
    };
    second->Start(kUnattendedRun);
  };
  first.Start(kUnattendedRun);
  ASSERT_TRUE(second);
  EXPECT_EQ(*first.ui.ended_with, 0) << first.Log();
  // The second run took none of the first's rows: it says why it does not start, and its status
  // says it did nothing.
  EXPECT_EQ(second_writes, 0);
  EXPECT_EQ(*second->ui.ended_with, 2);
  EXPECT_TRUE(StartsWith(testing::LineWith(second->Log(),
                                           "Another run of computer WORKSTATION1 is already "
                                           "working on library LONDON - this run does not start"),
                         "Error:"))
      << second->Log();
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  for (const char* target : kTargets) {
    EXPECT_EQ(r.inst.Rows(target, memberships), r.inst.Rows("LONDON", memberships)) << target;
  }
  // Once the first has ended, a run of the computer starts again.
  EmbeddedProgram third(r.inst, "WORKSTATION1");
  third.Start(kUnattendedRun);
  EXPECT_EQ(*third.ui.ended_with, 0) << third.Log();
}

}  // namespace
}  // namespace kest
