// The main road under faults: a run that dies part-way, a target that cannot be reached, a row
// that always fails, two computers draining one queue, and a run cancelled between rows. In
// every case nothing queued is lost and nothing arrives twice.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/text.h"
#include "queue/process_table.h"
#include "road/road_fixture.h"
#include "ui/key_codes.h"

namespace kest {
namespace {

using testing::ChangedRow;
using testing::EmbeddedProgram;
using testing::kUnattendedRun;
using testing::LineWith;
using testing::RoadProgram;
using testing::StartAndDie;

// The target writes a program sends, per target library and table.
class WriteCounter {
 public:
  void Watch(EmbeddedProgram& program) {
    auto previous = program.faults().after_statement;
    program.faults().after_statement = [this, previous](std::int64_t n, const std::string& lib,
                                                        const std::string& sql, bool ran) {
      if (ran && lib != "LONDON" &&
          (StartsWith(sql, "INSERT INTO DOCSADM.") || StartsWith(sql, "UPDATE DOCSADM."))) {
        const auto table = sql.substr(sql.find("DOCSADM.") + 8);
        ++writes[lib + " " + table.substr(0, table.find_first_of(" ("))];
      }
      if (previous) previous(n, lib, sql, ran);
    };
  }
  std::map<std::string, int> writes;
};

// Every change is in the target or still queued for it.
std::string NothingLost(RoadProgram& r, const std::vector<ChangedRow>& changes,
                        const std::string& target) {
  std::string lost;
  for (const auto& c : changes) {
    const bool arrived = r.road.Arrived({c}, target).empty();
    const bool queued =
        r.inst.Value("LONDON",
                     "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY "
                     "= '" +
                         target + "' AND SID = " + c.sid) != "0";
    if (!arrived && !queued) lost += target + " " + c.table + " " + c.sid + "\n";
  }
  return lost;
}

TEST(RoadFaults, ARunThatDiesAfterAnyStatementLosesNothingAndTheNextRunDeliversOnce) {
  struct Case {
    const char* name;
    const char* library;
    const char* statement;
    int occurrence;
  } cases[] = {
      {"between a target write and its queue delete", "NEWYORK", "INSERT INTO DOCSADM.PEOPLE", 1},
      {"after the renamed group is changed", "NEWYORK", "UPDATE DOCSADM.GROUPS", 1},
      {"after the last write of the pass", "SYDNEY", "INSERT INTO DOCSADM.MATTER", 1},
      {"after the rows aimed at the source are deleted", "LONDON",
       "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'LONDON'", 1},
      {"after a batch is locked", "LONDON", "SET STATUS = 1", 3},
      {"after a done row leaves the queue", "LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING", 3},
      {"after a batch is released", "LONDON", "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 0", 2},
      {"while a new row's key is looked up", "SYDNEY", "SELECT SYSTEM_ID FROM DOCSADM.CLIENT", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoadProgram first;
    const auto changes = first.road.Queued();
    ASSERT_TRUE(StartAndDie(first, kUnattendedRun, c.library, c.statement, c.occurrence));
    for (const char* target : {"NEWYORK", "SYDNEY"}) {
      EXPECT_EQ(NothingLost(first, changes, target), "");
    }

    EmbeddedProgram again(first.inst, "WORKSTATION1");
    again.Start(kUnattendedRun);
    for (const char* target : {"NEWYORK", "SYDNEY"}) {
      EXPECT_EQ(first.road.Arrived(changes, target), "") << target;
    }
    EXPECT_TRUE(first.road.QueueLeft().empty());
    EXPECT_FALSE(Contains(again.Log(), "Error:")) << again.Log();
  }
}

// A run that loops, with the given settings; `after_table` runs after each table's batch and
// may end the run by asking to cancel.
void LoopingRun(
    EmbeddedProgram& r, const std::map<std::string, std::string>& general,
    std::function<void(const std::string& target, const std::string& table)> after_table) {
  for (const auto& [key, value] : general)
    r.settings.SaveSetting(kProductName, "General", key, value);
  r.program->run.queue_work.process_table = [after_table](Program& p, const std::string& source,
                                                          const std::string& target,
                                                          const std::string& table) {
    ProcessTable(p, source, target, table);
    after_table(target, table);
  };
  r.Start({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/L", "/V"});
}

// A target that cannot be reached, or that connects but refuses every write (a read-only file,
// a full disk), is a failure of the library, not of its rows: they wait untried, with their
// retries untouched, the DM connection is restarted after the pass, whichever target of the pass
// failed, and the next pass delivers them.
TEST(RoadFaults, ATargetThatCannotBeServedKeepsItsRowsAndTheNextPassRestartsTheDmConnection) {
  struct Case {
    const char* what;
    const char* target;
    bool refuses_writes;  // else it cannot be reached
    const char* logged;
  } cases[] = {
      {"the last target unreachable", "SYDNEY", false, "Unable to connect to library SYDNEY"},
      {"the first target unreachable", "NEWYORK", false, "Unable to connect to library NEWYORK"},
      {"a target refusing writes", "SYDNEY", true, "Library SYDNEY refuses the work ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RoadProgram r;
    const auto changes = r.road.Queued();
    auto broken = [&](bool on) {
      r.faults().fail_activate.clear();
      r.faults().read_only.clear();
      if (on) (c.refuses_writes ? r.faults().read_only : r.faults().fail_activate) = {c.target};
    };
    broken(true);
    std::vector<std::vector<std::string>> queue_at_restart;
    bool restarted = false;
    r.ui.on_pump = [&] {
      if (!restarted && r.program->KestSync.LabelStatus.Caption() ==
                            "Fusion Restart successful - commencing next loop") {
        restarted = true;
        queue_at_restart = r.road.QueueLeft();
        broken(false);  // the target is back
      }
    };
    int tables = 0;
    // With a retry limit of 1 a row charged for the library's failure would be gone by now.
    LoopingRun(r, {{"Loop_Delay", "1"}, {"Retry_Count", "1"}},
               [&](const std::string&, const std::string&) {
                 if ((restarted && r.road.QueueLeft().empty()) || ++tables > 100) {
                   r.program->run.CancelRequested = true;
                 }
               });

    ASSERT_TRUE(restarted);
    // The first pass served the other target and left every row of this one waiting.
    ASSERT_EQ(queue_at_restart.size(), changes.size());
    for (const auto& row : queue_at_restart) {
      EXPECT_EQ(row[0], c.target);
      EXPECT_EQ(row[3], "0");
      EXPECT_EQ(row[4], "");
      EXPECT_EQ(row[5], "0");
    }
    EXPECT_LE(tables, 100);
    for (const char* target : {"NEWYORK", "SYDNEY"}) {
      EXPECT_EQ(r.road.Arrived(changes, target), "") << target;
    }
    EXPECT_TRUE(r.road.QueueLeft().empty());
    EXPECT_TRUE(StartsWith(LineWith(r.Log(), c.logged), "Error:")) << r.Log();
  }
}

// A new person whose primary group is new too, both queued in one pass: the person does not
// reach a target without the group. The run that met the missing group says so and ends with
// work left undone; the next one delivers the person with the group.
TEST(RoadFaults, ChangesMadeTogetherArriveInOnePassWhateverTheOrderOfTheTableList) {
  EmbeddedProgram r;
  testing::Road road(r.inst);
  // The table list shows people before groups, and form users before forms: each change below
  // refers to a row that another change of the same set adds or renames.
  for (const char* sql : {
           "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (9501, "
           "'ARBITRATION', 'Arbitration Team', 'N')",
           "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED, PRIMARY_GROUP) "
           "VALUES (9502, 'TBERG', 'Tove Berg', 'N', 9501)",
           "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'LIT_TEAM' WHERE GROUP_ID = 'LITIGATION'",
           "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'Mary O''Reilly-Byrne' WHERE USER_ID = "
           "'MOREILLY'",
           "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_TYPE, DISABLED) "
           "VALUES (9503, 'ARB_PROF', 'Arbitration Profile', 'P', 'N')",
           "INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP, ACL_DEFAULTS, "
           "PROFILE_DEFAULTS) VALUES (9504, 9501, 9503, (SELECT SYSTEM_ID FROM DOCSADM.APPS WHERE "
           "APPLICATION = 'MS WORD'), 'Y', 'N')",
       }) {
    ASSERT_EQ(r.inst.Exec("LONDON", sql), 1) << sql << ": " << r.inst.last_error();
  }
  const std::string moreilly = r.inst.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY");
  const std::string lit_team = r.inst.Id("LONDON", "GROUPS", "GROUP_ID", "LIT_TEAM");
  const std::vector<ChangedRow> changes = {{"GROUPS", "9501"},
                                           {"PEOPLE", "9502"},
                                           {"GROUPS", lit_team},
                                           {"PEOPLE", moreilly},
                                           {"FORMS", "9503"}};

  r.Start(kUnattendedRun);
  const std::string log = r.Log();
  EXPECT_EQ(*r.ui.ended_with, 0) << log;
  EXPECT_FALSE(Contains(log, "Error:")) << log;
  EXPECT_TRUE(road.QueueLeft().empty());
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(road.Arrived(changes, target), "") << target;
    EXPECT_EQ(r.inst.Value(target,
                           "SELECT G.GROUP_ID || ' ' || F.FORM_NAME || ' ' || A.APPLICATION FROM "
                           "DOCSADM.FORM_USER U JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
                           "U.PERSONORGROUP JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = U.FORM JOIN "
                           "DOCSADM.APPS A ON A.SYSTEM_ID = U.APP WHERE G.GROUP_ID = "
                           "'ARBITRATION'"),
              "ARBITRATION ARB_PROF MS WORD")
        << target;
  }
  // The renamed group was found under its old key where it was known.
  EXPECT_EQ(r.inst.Value("NEWYORK",
                         "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID IN "
                         "('LITIGATION', 'LIT_TEAM')"),
            "1");
  // The operator's list keeps its order.
  const auto& list = r.program->KestSync.TableBox;
  ASSERT_GE(list.Count(), 2);
  EXPECT_EQ(list.At(1).text, "PEOPLE");
  EXPECT_EQ(list.At(2).text, "GROUPS");
}

TEST(RoadFaults, RenamesThatReuseAKeyArriveInOnePassAndOverwriteNoOtherRowsCopy) {
  EmbeddedProgram r;
  auto exec = [&](const std::string& sql) {
    ASSERT_EQ(r.inst.Exec("LONDON", sql), 1) << sql << ": " << r.inst.last_error();
  };
  auto departments = [&](const std::string& library) {
    return r.inst.Rows(library,
                       "SELECT DEPT_ID, DEPT_NAME FROM DOCSADM.DEPARTMENT ORDER BY DEPT_ID");
  };
  exec(
      "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (9701, 'ARB', "
      "'Arbitration')");
  r.Start(kUnattendedRun);
  ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();
  // Each target's copies of ARB and LEGAL, by their SYSTEM_IDs there.
  std::vector<std::string> copies;
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    copies.push_back(r.inst.Id(target, "DEPARTMENT", "DEPT_ID", "ARB"));
    copies.push_back(r.inst.Id(target, "DEPARTMENT", "DEPT_ID", "LEGAL"));
  }

  // A new department added and renamed, then LEGAL renamed to the key it gave up; and ARB,
  // which the targets have, renamed, then FIN renamed to ARB. All before the next run.
  exec(
      "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (9702, 'TAX', "
      "'Tax')");
  exec("UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'TAXES' WHERE DEPT_ID = 'TAX'");
  exec("UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'TAX' WHERE DEPT_ID = 'LEGAL'");
  exec("UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'ARB2' WHERE DEPT_ID = 'ARB'");
  exec("UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'ARB' WHERE DEPT_ID = 'FIN'");

  EmbeddedProgram again(r.inst, "WORKSTATION1");
  again.Start(kUnattendedRun);
  EXPECT_EQ(*again.ui.ended_with, 0) << again.Log();
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  int t = 0;
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(departments(target), departments("LONDON")) << target;
    // Each copy followed its own row: no row took over another's.
    EXPECT_EQ(r.inst.Id(target, "DEPARTMENT", "DEPT_ID", "ARB2"), copies[t++]) << target;
    EXPECT_EQ(r.inst.Id(target, "DEPARTMENT", "DEPT_ID", "TAX"), copies[t++]) << target;
  }
}

TEST(RoadFaults, RowsThatMoveOrAreRenamedWithTheirParentArriveInOnePass) {
  EmbeddedProgram r;
  auto exec = [&](const std::string& sql) {
    ASSERT_GE(r.inst.Exec("LONDON", sql), 1) << sql << ": " << r.inst.last_error();
  };
  const std::string c001 = r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string c002 = r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  const std::string c003 = r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003");
  const std::string word = r.inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  // Every client, matter and launch method in both targets first.
  exec("UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME");
  exec("UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME");
  r.Start(kUnattendedRun);
  ASSERT_EQ(*r.ui.ended_with, 0) << r.Log();
  auto matters = [&](const std::string& library) {
    return r.inst.Rows(library,
                       "SELECT M.MATTER_ID, C.CLIENT_ID, M.MATTER_NAME FROM DOCSADM.MATTER M JOIN "
                       "DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID ORDER BY 1, 2");
  };
  auto methods = [&](const std::string& library) {
    return r.inst.Rows(library,
                       "SELECT A.APPLICATION, L.DESCRIPTION, L.EXECUTABLE FROM "
                       "DOCSADM.LAUNCH_METHODS L JOIN DOCSADM.APPS A ON A.SYSTEM_ID = L.APP_ID "
                       "ORDER BY 1, 2");
  };

  // M001 of C002 moves to C003 and C002 is renamed: its old client is known by a key that is
  // gone. M001 of C001 then takes the key M001 of C002 gave up.
  exec("UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c003 + " WHERE MATTER_ID = 'M001' AND " +
       "CLIENT_ID = " + c002);
  exec("UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C002-OLD' WHERE SYSTEM_ID = " + c002);
  exec("UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c002 + " WHERE MATTER_ID = 'M001' AND " +
       "CLIENT_ID = " + c001);
  // Word Launch renamed, a new method given its old name, and MS WORD changed with them: the
  // application brings its methods along before their own rows come, the renamed one first.
  exec(
      "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Writer' WHERE DESCRIPTION = "
      "'Word Launch'");
  exec(
      "INSERT INTO DOCSADM.LAUNCH_METHODS (SYSTEM_ID, APP_ID, DESCRIPTION, LOCATION, "
      "EXECUTABLE, DISABLED) VALUES (9801, " +
      word + ", 'Word Launch', 'LOCAL', 'WINWORD365.EXE', 'N')");
  exec("UPDATE DOCSADM.APPS SET DESCRIPTION = 'Microsoft Word 365' WHERE SYSTEM_ID = " + word);

  EmbeddedProgram again(r.inst, "WORKSTATION1");
  again.Start(kUnattendedRun);
  // MS WORD's pair with MS EXCEL, which neither target has, is left out and said so, which
  // fails nothing.
  EXPECT_EQ(*again.ui.ended_with, 0) << again.Log();
  EXPECT_EQ(testing::EndReasonIn(again.Log()), "");
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(matters(target), matters("LONDON")) << target;
    EXPECT_EQ(methods(target), methods("LONDON")) << target;
  }

  // C003 renamed C004, C001 then takes C003, and M002 moves from C001 (known as C003 when it
  // moved) to C004: the old key C003 means the client that holds it now.
  exec("UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C004' WHERE SYSTEM_ID = " + c003);
  exec("UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C003' WHERE SYSTEM_ID = " + c001);
  exec("UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c003 + " WHERE MATTER_ID = 'M002'");
  EmbeddedProgram third(r.inst, "WORKSTATION2");
  third.Start(kUnattendedRun);
  EXPECT_EQ(*third.ui.ended_with, 0) << third.Log();
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(matters(target), matters("LONDON")) << target;
  }
}

TEST(RoadFaults, ARowThatAlwaysFailsIsRetriedToTheLimitThenDroppedWithAnError) {
  RoadProgram r;
  const auto changes = r.road.Queued();
  const std::string brief =
      r.inst.Value("LONDON", "SELECT SYSTEM_ID FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'BRIEF'");
  r.faults().fail_matching = "INSERT INTO DOCSADM.DOCUMENTTYPES";
  r.faults().fail_matching_library = "SYDNEY";
  std::vector<std::string> retries;
  int passes = 0;
  LoopingRun(
      r, {{"Loop_Delay", "1"}, {"Retry_Count", "2"}},
      [&](const std::string& target, const std::string& table) {
        if (target != "SYDNEY" || table != "MATTER") return;
        retries.push_back(r.inst.Value(
            "LONDON", "SELECT RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING WHERE SID = " + brief));
        // An empty queue ends a pass before any table: the run ends here.
        if (retries.back().empty() || ++passes == 5) r.program->run.CancelRequested = true;
      });

  // Tried three times: twice given back with its count raised, then dropped.
  EXPECT_EQ(retries, (std::vector<std::string>{"1", "2", ""}));
  EXPECT_TRUE(r.road.QueueLeft().empty());
  std::vector<ChangedRow> others;
  for (const auto& c : changes) {
    if (c.sid != brief) others.push_back(c);
  }
  EXPECT_EQ(r.road.Arrived(changes, "NEWYORK"), "");
  EXPECT_EQ(r.road.Arrived(others, "SYDNEY"), "");
  EXPECT_EQ(r.inst.Value("SYDNEY",
                         "SELECT COUNT(*) FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = "
                         "'BRIEF'"),
            "0");
  const std::string log = r.Log();
  EXPECT_TRUE(StartsWith(LineWith(log, "Unable to process DOCUMENTTYPES row " + brief), "Error:"));
  EXPECT_TRUE(StartsWith(LineWith(log, "DOCUMENTTYPES row " + brief +
                                           " failed 3 times for library SYDNEY and is removed "
                                           "from NEEDS_UPDATING"),
                         "Error:"))
      << log;
  // The run counts each of the three tries among its failures, and the rest as copied; it was
  // ended as a looping run is, by a cancel.
  EXPECT_EQ(r.program->KestSync.LabelStatus.Caption(),
            "Run canceled: " + std::to_string(2 * changes.size() - 1) +
                " row(s) processed and 3 error(s).");
}

TEST(RoadFaults, TwoComputersDrainingOneQueueDeliverEveryChangeExactlyOnce) {
  RoadProgram first;
  const auto changes = first.road.Queued();
  WriteCounter by_first, by_second;
  by_first.Watch(first);
  // The second computer runs a whole pass of its own while the first is in the middle of a
  // batch: after the first has fetched its locked rows of the table with two changes.
  auto previous = first.faults().after_statement;
  int second_runs = 0;
  first.faults().after_statement = [&](std::int64_t n, const std::string& library,
                                       const std::string& sql, bool ran) {
    previous(n, library, sql, ran);
    const bool fetched = library == "LONDON" && StartsWith(sql, "SELECT DISTINCT SID") &&
                         Contains(sql, "'DOCUMENTTYPES'");
    if (!ran || !fetched) return;
    ++second_runs;
    EmbeddedProgram second(first.inst, "WORKSTATION2");
    second.settings.SaveSetting(kProductName, "General", "BatchSize", "1");
    by_second.Watch(second);
    second.Start(kUnattendedRun);
    EXPECT_FALSE(Contains(second.Log(), "Error:")) << second.Log();
  };
  int passes = 0;
  LoopingRun(first, {{"Loop_Delay", "1"}, {"BatchSize", "1"}},
             [&](const std::string&, const std::string&) {
               if (first.road.QueueLeft().empty() || ++passes > 60) {
                 first.program->run.CancelRequested = true;
               }
             });

  EXPECT_GE(second_runs, 2);
  EXPECT_FALSE(by_second.writes.empty());
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(first.road.Arrived(changes, target), "") << target;
  }
  EXPECT_TRUE(first.road.QueueLeft().empty());
  EXPECT_FALSE(Contains(first.Log(), "Error:")) << first.Log();
  // Each change written once into each target, by one computer or the other.
  std::map<std::string, int> expected, written = by_first.writes;
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    for (const auto& c : changes) ++expected[std::string(target) + " " + c.table];
    // The renamed group's one form user follows the group.
    ++expected[std::string(target) + " FORM_USER"];
  }
  for (const auto& [key, n] : by_second.writes) written[key] += n;
  EXPECT_EQ(written, expected);
}

TEST(RoadFaults, ACancelBetweenRowsLeavesNothingHalfWrittenAndReleasesTheRowsLeft) {
  RoadProgram r;
  const auto changes = r.road.Queued();
  const auto memo_before = r.road.Natural(
      "NEWYORK", "DOCUMENTTYPES",
      r.inst.Value("NEWYORK",
                   "SELECT SYSTEM_ID FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'MEMO'"));
  // Esc as soon as the first document type has been written into NEWYORK.
  bool written = false, cancelled = false;
  r.faults().after_statement = [&](std::int64_t, const std::string& library, const std::string& sql,
                                   bool ran) {
    written = written || (ran && library == "NEWYORK" &&
                          (StartsWith(sql, "UPDATE DOCSADM.DOCUMENTTYPES") ||
                           StartsWith(sql, "INSERT INTO DOCSADM.DOCUMENTTYPES")));
  };
  r.ui.on_pump = [&] {
    if (written && !cancelled) {
      cancelled = true;
      r.program->KestSync.Form_KeyDown(ui::keys::kEscape, 0);
    }
  };
  r.Start(kUnattendedRun);

  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*r.ui.ended_with, 0);
  // One document type arrived whole; the other is as it was or not there at all.
  int arrived = 0;
  for (const auto& c : changes) {
    if (c.table != "DOCUMENTTYPES") continue;
    if (r.road.Arrived({c}, "NEWYORK").empty()) {
      ++arrived;
      continue;
    }
    const auto row = r.road.Natural("LONDON", c.table, c.sid);
    const auto ids = r.road.Matching("NEWYORK", c.table, row);
    if (!ids.empty()) {
      EXPECT_EQ(r.road.Natural("NEWYORK", c.table, ids[0]), memo_before);
    }
  }
  EXPECT_EQ(arrived, 1);
  // Whatever is left waits, free for any computer, its retries untouched.
  const auto left = r.road.QueueLeft();
  EXPECT_FALSE(left.empty());
  for (const auto& row : left) {
    EXPECT_EQ(row[3], "0") << row[0] << " " << row[1] << " " << row[2];
    EXPECT_EQ(row[4], "") << row[0] << " " << row[1] << " " << row[2];
    EXPECT_EQ(row[5], "0");
  }
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(NothingLost(r, changes, target), "");
  }
}

}  // namespace
}  // namespace kest
