// A row never lands on another row's copy: keys swapped through a temporary key, a new row taking
// the key of a row whose rename has not arrived, a launch method deleted while another takes its
// name, rows that wait for a rename of their own row, their owner or a reference, and a batch
// that takes in the row giving up its row's key. End to end on the embedded installation:
// LONDON's own triggers queue the changes, runs of the whole program copy them, and the targets
// are compared with LONDON afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "core/core_state.h"
#include "road/road_fixture.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;
using testing::kUnattendedRun;
using testing::TempInstallation;

using Rows = std::vector<std::vector<std::string>>;

const char* const kTargets[] = {"NEWYORK", "SYDNEY"};

void Exec(TempInstallation& inst, const std::string& library, const std::string& sql) {
  ASSERT_GE(inst.Exec(library, sql), 0) << library << ": " << sql << ": " << inst.last_error();
}

using General = std::map<std::string, std::string>;

// A run of its own process, as the scheduler starts it, with these settings of its computer
// (and `prepare` done to it first); its exit status.
int RunOnce(TempInstallation& inst, std::string* log = nullptr,
            const std::vector<std::string>& switches = kUnattendedRun, const General& general = {},
            const std::function<void(EmbeddedProgram&)>& prepare = nullptr) {
  EmbeddedProgram run(inst, "WORKSTATION1");
  if (prepare) prepare(run);
  for (const auto& [key, value] : general)
    run.settings.SaveSetting(kProductName, "General", key, value);
  run.Start(switches);
  if (log != nullptr) *log = run.Log();
  return *run.ui.ended_with;
}

// The preparation of a run whose statements in `library` that hold `match` fail once.
std::function<void(EmbeddedProgram&)> RefusedOnce(const std::string& match,
                                                  const std::string& library = "NEWYORK") {
  return [match, library](EmbeddedProgram& run) {
    run.faults().fail_matching = match;
    run.faults().fail_matching_times = 1;
    run.faults().fail_matching_library = library;
  };
}

// The preparation of a run that does `then` once, right after a statement that ran in `library`,
// begins with `start` and holds `holding`; `done` says whether it came.
std::function<void(EmbeddedProgram&)> OnceAfter(const std::string& library,
                                                const std::string& start,
                                                const std::string& holding, bool& done,
                                                const std::function<void()>& then) {
  return [library, start, holding, &done, then](EmbeddedProgram& run) {
    run.faults().after_statement = [library, start, holding, &done, then](
                                       std::int64_t, const std::string& lib, const std::string& sql,
                                       bool ran) {
      if (done || !ran || lib != library || !StartsWith(sql, start) || !Contains(sql, holding)) {
        return;
      }
      done = true;
      then();
    };
  };
}

using Renames = std::vector<std::pair<std::string, std::string>>;

// LONDON's rows of `table` renamed in `column`, in order, each from its first value to its second.
void Renamed(TempInstallation& inst, const std::string& table, const std::string& column,
             const Renames& renames) {
  for (const auto& [from, to] : renames) {
    Exec(inst, "LONDON",
         "UPDATE DOCSADM." + table + " SET " + column + " = '" + to + "' WHERE " + column + " = '" +
             from + "'");
  }
}

const char* const kClients = "SELECT CLIENT_ID, CLIENT_NAME FROM DOCSADM.CLIENT ORDER BY 1, 2";
const char* const kMatters =
    "SELECT M.MATTER_ID, C.CLIENT_ID, M.MATTER_NAME FROM DOCSADM.MATTER M LEFT JOIN "
    "DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID ORDER BY 1, 2, 3";
const char* const kPairs =
    "SELECT A.APPLICATION, B.APPLICATION FROM DOCSADM.COMPAT_APPS C JOIN DOCSADM.APPS A ON "
    "A.SYSTEM_ID = C.COMPAT_APP JOIN DOCSADM.APPS B ON B.SYSTEM_ID = C.MAIN_APP ORDER BY 1, 2";
const char* const kGroups = "SELECT GROUP_ID, GROUP_NAME FROM DOCSADM.GROUPS ORDER BY 1, 2";
const char* const kMemberships =
    "SELECT P.USER_ID, G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON "
    "P.SYSTEM_ID = M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID "
    "ORDER BY 1, 2";

// Every view agrees in both targets with LONDON.
void InStep(TempInstallation& inst, const std::vector<const char*>& views) {
  for (const char* target : kTargets) {
    for (const char* view : views) {
      EXPECT_EQ(inst.Rows(target, view), inst.Rows("LONDON", view)) << target << ": " << view;
    }
  }
}

// The run's switches with Include PeopleGroups.
const std::vector<std::string> kWithMemberships = [] {
  auto switches = kUnattendedRun;
  switches.push_back("/IPG");
  return switches;
}();

// LONDON's groups and people, with their memberships, copied to both targets first.
void PeopleAndGroupsEverywhere(TempInstallation& inst) {
  Exec(inst, "LONDON", "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME");
  Exec(inst, "LONDON", "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME");
  ASSERT_EQ(RunOnce(inst, nullptr, kWithMemberships), 0);
  InStep(inst, {kGroups, kMemberships});
}

// Two rows swap their keys through a temporary one in LONDON; each target knows the first by the
// key the second takes. The swap arrives, the copies staying the rows they were.
TEST(KeyTakeover, TwoRowsSwappingTheirKeysArriveSwappedOnTheirOwnCopies) {
  struct Case {
    const char* name;
    const char* table;
    const char* column;
    const char* first;  // the keys swapped
    const char* second;
    std::vector<const char*> views;
    std::vector<std::string> switches;
    const char* batch_size;
    const char* before = "";  // made in LONDON before the swap ("" nothing)
  } cases[] = {
      {"two clients",
       "CLIENT",
       "CLIENT_ID",
       "C001",
       "C002",
       {kClients, kMatters},
       kUnattendedRun,
       "0"},
      {"two clients, a row a batch",
       "CLIENT",
       "CLIENT_ID",
       "C001",
       "C002",
       {kClients, kMatters},
       kUnattendedRun,
       "1"},
      // C002's M001 moved to C001 first: the targets find the matter by its old client's key,
      // C002, which the copy of C001 takes while C002's copy is set aside.
      {"two clients, a matter moved from one to the other first",
       "CLIENT",
       "CLIENT_ID",
       "C001",
       "C002",
       {kClients, kMatters},
       kUnattendedRun,
       "0",
       "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M090', CLIENT_ID = (SELECT SYSTEM_ID FROM "
       "DOCSADM.CLIENT WHERE CLIENT_ID = 'C001') WHERE MATTER_ID = 'M001' AND CLIENT_ID = (SELECT "
       "SYSTEM_ID FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C002')"},
      {"two groups with their memberships",
       "GROUPS",
       "GROUP_ID",
       "LITIGATION",
       "DOCS_SUPERVISORS",
       {kGroups, kMemberships},
       kWithMemberships,
       "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    const General general{{"BatchSize", c.batch_size}};
    // Everything in both targets first.
    for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                            "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                            "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME",
                            "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME"}) {
      Exec(r.inst, "LONDON", sql);
    }
    ASSERT_EQ(RunOnce(r.inst, nullptr, c.switches), 0);
    InStep(r.inst, c.views);
    const std::string table = c.table, column = c.column;
    std::vector<std::string> copies;
    for (const char* target : kTargets) {
      copies.push_back(r.inst.Id(target, table, column, c.first));
      copies.push_back(r.inst.Id(target, table, column, c.second));
    }
    auto rename = [&](const std::string& from, const std::string& to) {
      Exec(r.inst, "LONDON",
           "UPDATE DOCSADM." + table + " SET " + column + " = '" + to + "' WHERE " + column +
               " = '" + from + "'");
    };
    if (*c.before != '\0') Exec(r.inst, "LONDON", c.before);
    rename(c.first, "TMP");
    rename(c.second, c.first);
    rename("TMP", c.second);

    // A batch takes in the rows that give up the keys its rows take; runs follow until the
    // queue is empty, each ending with success. The first leaves none of the swap's changes
    // behind: the one whose copy was set aside is done with the rest.
    for (int run = 0; run < 4 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      std::string log;
      EXPECT_EQ(RunOnce(r.inst, &log, c.switches, general), 0) << testing::EndReasonIn(log);
      if (run == 0 && std::string(c.batch_size) == "0") {
        for (const auto& left : testing::Road(r.inst).QueueLeft()) {
          const std::string& name = left.at(1);
          EXPECT_NE(name.substr(name.find('.') + 1), c.table) << left.at(0) << " " << left.at(2);
        }
      }
    }
    InStep(r.inst, c.views);
    // Each copy is the row it was, under the other key.
    int t = 0;
    for (const char* target : kTargets) {
      EXPECT_EQ(r.inst.Id(target, table, column, c.second), copies[t++]) << target;
      EXPECT_EQ(r.inst.Id(target, table, column, c.first), copies[t++]) << target;
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    EXPECT_EQ(RunOnce(r.inst, nullptr, c.switches, general), 0);
    InStep(r.inst, c.views);
  }
}

// C002's M001 renamed M007 and C001's M001 edited before a run: the rename gives M001 up under
// C002 only, and C001's matter does not wait for it.
TEST(KeyTakeover, ARowDoesNotWaitForARenameAwayFromItsKeyUnderAnotherParent) {
  EmbeddedProgram r;
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME");
  ASSERT_EQ(RunOnce(r.inst), 0);
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M007' WHERE MATTER_ID = 'M001' AND CLIENT_ID = "
       "(SELECT SYSTEM_ID FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C002')");
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'General advice, revised' WHERE MATTER_ID = "
       "'M001'");
  std::string log;
  EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  InStep(r.inst, {kClients, kMatters});
}

// C001 and C002 swap their keys through TMP before a run. While the run's batch of clients holds
// the swap, and after it has written one client's new key to NEWYORK, a matter leaves that client
// for C003: its change names the client by the key the batch's own queued change carries, which
// NEWYORK knows the client by no more (the other client took it there). The matter moves on its
// own copy, and no copy of it stays with the client it left.
TEST(KeyTakeover, AChildLeavingARowWhileItsSwapIsWrittenIsFoundUnderThatRowsCopy) {
  struct Case {
    const char* name;
    const char* leaves;  // the key of the client the matter leaves, after the swap
    const char* matter;  // the matter, the only one of that name
  } cases[] = {
      {"the client that took the other's key", "C001", "M007"},
      {"the client that gave its key up and took the other's", "C002", "M002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    // Each client's matter has a name of its own (C001 and C002 both have an M001).
    Exec(r.inst, "LONDON",
         "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M007' WHERE MATTER_ID = 'M001' AND CLIENT_ID = "
         "(SELECT SYSTEM_ID FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C002')");
    Exec(r.inst, "LONDON", "UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME");
    Exec(r.inst, "LONDON", "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME");
    std::string log;
    ASSERT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
    InStep(r.inst, {kClients, kMatters});
    const std::string matter =
        std::string(
            "SELECT M.SYSTEM_ID FROM DOCSADM.MATTER M JOIN DOCSADM.CLIENT C ON "
            "C.SYSTEM_ID = M.CLIENT_ID WHERE M.MATTER_ID = '") +
        c.matter + "'";
    std::vector<std::string> copies;
    for (const char* target : kTargets) copies.push_back(r.inst.Value(target, matter));
    const std::string sid = r.inst.Value("LONDON", matter);

    Renamed(r.inst, "CLIENT", "CLIENT_ID", {{"C001", "TMP"}, {"C002", "C001"}, {"TMP", "C002"}});
    bool moved = false;
    const auto move_after_the_write = OnceAfter(
        "NEWYORK", std::string("UPDATE DOCSADM.CLIENT SET CLIENT_ID = '") + c.leaves + "'", "",
        moved, [&] {
          Exec(r.inst, "LONDON",
               "UPDATE DOCSADM.MATTER SET CLIENT_ID = (SELECT SYSTEM_ID FROM "
               "DOCSADM.CLIENT WHERE CLIENT_ID = 'C003') WHERE SYSTEM_ID = " +
                   sid);
        });
    RunOnce(r.inst, &log, kUnattendedRun, {}, move_after_the_write);
    ASSERT_TRUE(moved);
    for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    InStep(r.inst, {kClients, kMatters});
    int t = 0;
    for (const char* target : kTargets) {
      EXPECT_EQ(r.inst.Value(target, matter + " AND C.CLIENT_ID = 'C003'"), copies[t++]) << target;
    }
  }
}

// A new group NEWG swaps keys with LITIGATION through TMP before any run: LITIGATION's copy takes
// NEWG in NEWYORK, which never had the new group, and its memberships, refused there once, queue
// it again. The new group, given NEWG up, finds that copy under it: it is the other group's,
// written by this run, and the new group arrives as a row of its own.
TEST(KeyTakeover, ANewRowSwappingKeysWithARowQueuedAgainDoesNotTakeItsCopy) {
  EmbeddedProgram r;
  const auto& switches = kWithMemberships;
  PeopleAndGroupsEverywhere(r.inst);
  const std::string copy = r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION");
  for (const char* sql :
       {"INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88400, "
        "'NEWG', 'New Group', 'N')",
        "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'TMP' WHERE GROUP_ID = 'LITIGATION'",
        "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'LITIGATION' WHERE GROUP_ID = 'NEWG'",
        "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'NEWG' WHERE GROUP_ID = 'TMP'"}) {
    Exec(r.inst, "LONDON", sql);
  }
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, switches, {}, RefusedOnce("INSERT INTO DOCSADM.PEOPLEGROUPS")),
            0);
  EXPECT_EQ(r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "NEWG"), copy);
  EXPECT_EQ(
      r.inst.Value("NEWYORK", "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE SYSTEM_ID = " + copy),
      "Litigation Team");
  for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
    EXPECT_EQ(RunOnce(r.inst, &log, switches), 0) << testing::EndReasonIn(log);
  }
  InStep(r.inst, {kGroups, kMemberships});
  EXPECT_EQ(r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "NEWG"), copy);
}

// LITIGATION renamed DISPUTES and a new LITIGATION made in LONDON; the rename fails in NEWYORK.
// The new group never takes the renamed group's copy there (with its members and trustees).
TEST(KeyTakeover, ANewRowDoesNotTakeTheCopyOfARowWhoseRenameHasNotArrived) {
  struct Case {
    const char* name;
    bool for_good;  // NEWYORK has a DISPUTES of its own, else it refuses the rename once
    // The new group renamed again before any run ("" not): its queued change then gives up
    // LITIGATION too, although NEWYORK never held it as the new group's.
    const char* renamed_again = "";
    // A third group made as LITIGATION after that: it waits for the rename as the new one did.
    bool taken_again = false;
    // The new group given LITIGATION back after that: its own change gives the key up too,
    // after the renamed group's did, and it waits for that rename all the same.
    bool given_back = false;
  } cases[] = {
      {"the rename refused once", false},
      {"NEWYORK holding a DISPUTES of its own", true},
      {"the rename refused once, the new group renamed again", false, "LIT_NEW"},
      {"the rename refused once, the new group renamed again, a third group made", false, "LIT_NEW",
       true},
      {"the rename refused once, the new group renamed and given its key back", false, "LIT_NEW",
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    const auto& switches = kWithMemberships;
    PeopleAndGroupsEverywhere(r.inst);
    const std::string copy = r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "LITIGATION");
    const std::string members_of_copy =
        "SELECT P.USER_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
        "M.PEOPLE_SYSTEM_ID WHERE M.GROUPS_SYSTEM_ID = " +
        copy + " ORDER BY 1";
    const auto members = r.inst.Rows("NEWYORK", members_of_copy);
    ASSERT_FALSE(members.empty());
    if (c.for_good) {
      Exec(r.inst, "NEWYORK",
           "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88001, "
           "'DISPUTES', 'Disputes (New York)', 'N')");
    }
    Exec(r.inst, "LONDON",
         "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES', GROUP_NAME = 'Disputes & Litigation' "
         "WHERE GROUP_ID = 'LITIGATION'");
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88002, "
         "'LITIGATION', 'Litigation (new)', 'N')");
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT SYSTEM_ID, "
         "88002 FROM DOCSADM.PEOPLE WHERE USER_ID = 'JSMITH'");
    const std::string renamed_again = c.renamed_again;
    if (!renamed_again.empty()) {
      Exec(r.inst, "LONDON",
           "UPDATE DOCSADM.GROUPS SET GROUP_ID = '" + renamed_again + "' WHERE SYSTEM_ID = 88002");
    }
    if (c.taken_again) {
      Exec(r.inst, "LONDON",
           "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88003, "
           "'LITIGATION', 'Litigation (third)', 'N')");
    }
    if (c.given_back) {
      Exec(r.inst, "LONDON",
           "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'LITIGATION' WHERE SYSTEM_ID = 88002");
    }

    const auto refuse_once = [&](EmbeddedProgram& run) {
      if (c.for_good) return;
      run.faults().fail_matching = "GROUP_ID = 'DISPUTES'";
      run.faults().fail_matching_times = 1;
      run.faults().fail_matching_library = "NEWYORK";
    };
    std::string log;
    EXPECT_NE(RunOnce(r.inst, &log, switches, {}, refuse_once), 0);
    if (c.given_back) {
      // The copy under LITIGATION is the renamed group's, although the new group gave the key
      // up as well: it waits for the rename.
      EXPECT_NE(testing::LineWith(log, "whose change giving up that key was queued first"), "")
          << log;
      EXPECT_NE(testing::LineWith(log,
                                  "GROUPS row 88002 holds the key of the GROUPS row with "
                                  "GROUP_ID = 'LITIGATION', which library NEWYORK holds"),
                "")
          << log;
    } else if (renamed_again.empty()) {
      // The new group waits, and the warning names the target whose copy holds the key.
      EXPECT_TRUE(StartsWith(
          testing::LineWith(log,
                            "GROUPS row 88002 holds the key of the GROUPS row with GROUP_ID = "
                            "'LITIGATION', which library NEWYORK holds as the copy of another "
                            "row until a rename queued for it arrives - the row waits"),
          "Warning: "))
          << log;
    } else {
      // The copy under LITIGATION is the renamed group's: the new group arrives as a row of
      // its own, under its new key.
      EXPECT_NE(testing::LineWith(log, "whose change giving up that key was queued first"), "")
          << log;
      EXPECT_NE(r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", renamed_again), "");
      if (c.taken_again) {
        EXPECT_NE(testing::LineWith(log,
                                    "GROUPS row 88003 holds the key of the GROUPS row with "
                                    "GROUP_ID = 'LITIGATION', which library NEWYORK holds"),
                  "")
            << log;
      }
    }
    // Whatever the pass did, NEWYORK's copy is still the renamed group's, with its members.
    auto copy_untouched = [&] {
      EXPECT_EQ(r.inst.Value("NEWYORK",
                             "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE SYSTEM_ID = " + copy),
                "Litigation Team");
      EXPECT_EQ(r.inst.Rows("NEWYORK", members_of_copy), members);
    };
    if (c.for_good) {
      copy_untouched();
      // The rename cannot arrive: every later run leaves the copy as it is, and says why
      // until the rows are given up.
      for (int run = 0; run < 5; ++run) {
        RunOnce(r.inst, &log, switches);
        copy_untouched();
      }
      EXPECT_EQ(r.inst.Value("NEWYORK",
                             "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_NAME = "
                             "'Litigation (new)'"),
                "0");
    } else {
      copy_untouched();
      EXPECT_EQ(RunOnce(r.inst, &log, switches), 0) << testing::EndReasonIn(log);
      InStep(r.inst, {kGroups, kMemberships});
      EXPECT_EQ(r.inst.Id("NEWYORK", "GROUPS", "GROUP_ID", "DISPUTES"), copy);
    }
  }
}

// The same for a form, which its own handler copies: DEF_PROF renamed DEF_PROFILE and a new
// DEF_PROF made in LONDON, the rename failing in NEWYORK. The new form never takes the renamed
// form's copy there, with the form users that name it.
TEST(KeyTakeover, ANewFormDoesNotTakeTheCopyOfAFormWhoseRenameHasNotArrived) {
  const char* const forms = "SELECT FORM_NAME, FORM_TITLE FROM DOCSADM.FORMS ORDER BY 1, 2";
  const char* const users_of_docs_users =
      "SELECT F.FORM_NAME FROM DOCSADM.FORM_USER U JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = U.FORM "
      "JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = U.PERSONORGROUP WHERE G.GROUP_ID = 'DOCS_USERS' "
      "ORDER BY 1";
  struct Case {
    const char* name;
    bool for_good;  // NEWYORK has a DEF_PROFILE of its own, else it refuses the rename once
    const char* renamed_again = "";  // the new form renamed again before any run ("" not)
    bool given_back = false;         // and given DEF_PROF back after that
  } cases[] = {
      {"the rename refused once", false},
      {"NEWYORK holding a DEF_PROFILE of its own", true},
      {"the rename refused once, the new form renamed again", false, "DEF_PROF_NEW"},
      {"the rename refused once, the new form renamed and given its name back", false,
       "DEF_PROF_NEW", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    InStep(r.inst, {forms, users_of_docs_users});
    const std::string copy = r.inst.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROF");
    const std::string users_of_copy = "SELECT COUNT(*) FROM DOCSADM.FORM_USER WHERE FORM = " + copy;
    ASSERT_EQ(r.inst.Value("NEWYORK", users_of_copy), "1");
    if (c.for_good) {
      Exec(r.inst, "NEWYORK",
           "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_TYPE, "
           "FORM_DEFINITION, DISABLED) VALUES (88011, 'DEF_PROFILE', 'Default (New York)', 'P', "
           "'<form/>', 'N')");
    }
    Exec(r.inst, "LONDON",
         "UPDATE DOCSADM.FORMS SET FORM_NAME = 'DEF_PROFILE', FORM_TITLE = 'Default Profile "
         "(renamed)' WHERE FORM_NAME = 'DEF_PROF'");
    Exec(r.inst, "LONDON",
         "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_TYPE, "
         "FORM_DEFINITION, DISABLED) VALUES (88012, 'DEF_PROF', 'Default Profile (new)', 'P', "
         "'<form/>', 'N')");
    const std::string renamed_again = c.renamed_again;
    if (!renamed_again.empty()) {
      Exec(r.inst, "LONDON",
           "UPDATE DOCSADM.FORMS SET FORM_NAME = '" + renamed_again + "' WHERE SYSTEM_ID = 88012");
    }
    if (c.given_back) {
      Exec(r.inst, "LONDON",
           "UPDATE DOCSADM.FORMS SET FORM_NAME = 'DEF_PROF' WHERE SYSTEM_ID = 88012");
    }

    const auto refuse_once = [&](EmbeddedProgram& run) {
      if (c.for_good) return;
      run.faults().fail_matching = "FORM_NAME = 'DEF_PROFILE'";
      run.faults().fail_matching_times = 1;
      run.faults().fail_matching_library = "NEWYORK";
    };
    std::string log;
    EXPECT_NE(RunOnce(r.inst, &log, kUnattendedRun, {}, refuse_once), 0);
    // Whatever the pass did, NEWYORK's copy is still the renamed form's, with its form user.
    auto copy_untouched = [&] {
      EXPECT_EQ(
          r.inst.Value("NEWYORK", "SELECT FORM_TITLE FROM DOCSADM.FORMS WHERE SYSTEM_ID = " + copy),
          "Default Profile");
      EXPECT_EQ(r.inst.Value("NEWYORK", users_of_copy), "1");
    };
    copy_untouched();
    if (c.for_good) {
      // The rename cannot arrive: every later run leaves the copy as it is, until the rows are
      // given up.
      for (int run = 0; run < 5; ++run) {
        RunOnce(r.inst, &log, kUnattendedRun);
        copy_untouched();
      }
      EXPECT_EQ(r.inst.Value("NEWYORK",
                             "SELECT COUNT(*) FROM DOCSADM.FORMS WHERE FORM_TITLE = 'Default "
                             "Profile (new)'"),
                "0");
    } else {
      EXPECT_EQ(RunOnce(r.inst, &log, kUnattendedRun), 0) << testing::EndReasonIn(log);
      InStep(r.inst, {forms, users_of_docs_users});
      EXPECT_EQ(r.inst.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROFILE"), copy);
    }
  }
}

// Forms edited in LONDON are renamed while a run holds the edits, after NEWYORK took them and
// before SYDNEY reads them: SYDNEY knows each form by the old name its queued rename carries, and
// its copy, with the form users that name it, is the one updated, never a second form added
// beside it nor another form's copy. Two forms that swap their names do not arrive swapped (each
// rename needs the name the other's copy holds until it fails for good), but each copy keeps its
// own form's values: the edits wait for the renames and are given up with them, with errors.
TEST(KeyTakeover, FormsRenamedWhileARunHoldsTheirEditsAreFoundUnderTheirQueuedOldNames) {
  const char* const forms = "SELECT FORM_NAME, FORM_TITLE FROM DOCSADM.FORMS ORDER BY 1, 2";
  struct Case {
    const char* name;
    Renames renames;  // made in LONDON as SYDNEY's batch begins, in order
    Renames copies;   // a form's name before, and its name in LONDON in the end
    bool arrives;     // the renames arrive, else they fail in both targets until given up
  } cases[] = {
      {"a form renamed", {{"LIT_PROF", "LIT_PROFILE"}}, {{"LIT_PROF", "LIT_PROFILE"}}, true},
      {"two forms swapping their names through a temporary one",
       {{"LIT_PROF", "TMP"}, {"DEF_PROF", "LIT_PROF"}, {"TMP", "DEF_PROF"}},
       {{"LIT_PROF", "DEF_PROF"}, {"DEF_PROF", "LIT_PROF"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    InStep(r.inst, {forms});
    // Each form's SYSTEM_ID in LONDON, and its copy's in each target with the form users there.
    struct Copies {
      std::string source;
      std::vector<std::string> ids, users;
    };
    std::vector<Copies> copies;
    for (const auto& [before, after] : c.copies) {
      Copies form{r.inst.Id("LONDON", "FORMS", "FORM_NAME", before), {}, {}};
      for (const char* target : kTargets) {
        form.ids.push_back(r.inst.Id(target, "FORMS", "FORM_NAME", before));
        ASSERT_FALSE(form.ids.back().empty());
        form.users.push_back(r.inst.Value(
            target, "SELECT COUNT(*) FROM DOCSADM.FORM_USER WHERE FORM = " + form.ids.back()));
      }
      copies.push_back(form);
      Exec(r.inst, "LONDON",
           std::string("UPDATE DOCSADM.FORMS SET FORM_TITLE = FORM_TITLE + ' (edited)' WHERE "
                       "FORM_NAME = '") +
               before + "'");
    }
    bool renamed = false;
    const auto rename_as_sydneys_batch_begins = OnceAfter(
        "LONDON",
        "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM DOCSADM.NEEDS_UPDATING "
        "WHERE TABLE_NAME IN ('FORMS'",
        "TARGET_LIBRARY = 'SYDNEY'", renamed,
        [&] { Renamed(r.inst, "FORMS", "FORM_NAME", c.renames); });
    std::string log;
    const int first = RunOnce(r.inst, &log, kUnattendedRun, {}, rename_as_sydneys_batch_begins);
    ASSERT_TRUE(renamed);
    if (c.arrives) {
      EXPECT_EQ(first, 0) << testing::EndReasonIn(log);
    }
    for (int run = 0; run < 5 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      const int status = RunOnce(r.inst, &log);
      if (c.arrives) {
        EXPECT_EQ(status, 0) << testing::EndReasonIn(log);
      }
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    if (c.arrives) {
      InStep(r.inst, {forms});
    } else {
      EXPECT_TRUE(Contains(log, "failed 4 times for library")) << log;
    }
    for (std::size_t f = 0; f < copies.size(); ++f) {
      const Copies& form = copies[f];
      ASSERT_EQ(r.inst.Id("LONDON", "FORMS", "FORM_NAME", c.copies[f].second), form.source);
      const std::string title = r.inst.Value(
          "LONDON", "SELECT FORM_TITLE FROM DOCSADM.FORMS WHERE SYSTEM_ID = " + form.source);
      int t = 0;
      for (const char* target : kTargets) {
        SCOPED_TRACE(target);
        const std::string copy = form.ids[t];
        // Arrived, or left as it was: never the other form's values.
        const std::string now =
            r.inst.Value(target, "SELECT FORM_TITLE FROM DOCSADM.FORMS WHERE SYSTEM_ID = " + copy);
        if (c.arrives) {
          EXPECT_EQ(now, title);
        } else {
          EXPECT_TRUE(now == title || now + " (edited)" == title) << now;
        }
        EXPECT_EQ(r.inst.Value(target, "SELECT COUNT(*) FROM DOCSADM.FORMS WHERE FORM_TITLE = '" +
                                           now + "'"),
                  "1");
        EXPECT_EQ(
            r.inst.Value(target, "SELECT COUNT(*) FROM DOCSADM.FORM_USER WHERE FORM = " + copy),
            form.users[t++]);
      }
    }
  }
}

// LONDON deletes MS WORD's 'Word Launch' and gives its name to another method, renamed or moved
// from another application, before a run: the deletion is carried out, and the other method
// arrives under the name on its own copy.
TEST(KeyTakeover, ADeletedLaunchMethodWhoseNameAnotherMethodTakesIsStillDeleted) {
  const char* const methods =
      "SELECT A.APPLICATION, L.DESCRIPTION, L.EXECUTABLE FROM DOCSADM.LAUNCH_METHODS L LEFT JOIN "
      "DOCSADM.APPS A ON A.SYSTEM_ID = L.APP_ID ORDER BY 1, 2, 3";
  struct Case {
    const char* name;
    const char* owner;  // the application of the method that takes the name
    const char* takes_the_name;
    // Also made before the run ("" nothing): an edit of MS WORD, whose queued row copies the
    // application's methods before the deletion's row is taken.
    const char* also = "";
    // The SYSTEM_ID of the method that takes the name, from its application's.
    const char* sid = "88010";
    const char* batch_size = "";  // "" the default
  } cases[] = {
      {"renamed", "MS WORD",
       "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Launch' WHERE SYSTEM_ID = 88010"},
      // The rename's queue row comes before the deletion's (queued by MS WORD's SYSTEM_ID), and
      // a batch takes one row: the deletion joins the rename's batch and goes first.
      {"renamed, a row a batch", "MS WORD",
       "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Launch' WHERE EXECUTABLE = "
       "'WORDVIEW.EXE'",
       "", "SYSTEM_ID - 1", "1"},
      {"moved", "ACROBAT",
       "UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = (SELECT SYSTEM_ID FROM DOCSADM.APPS WHERE "
       "APPLICATION = 'MS WORD'), DESCRIPTION = 'Word Launch' WHERE SYSTEM_ID = 88010"},
      {"moved, MS WORD edited too", "ACROBAT",
       "UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = (SELECT SYSTEM_ID FROM DOCSADM.APPS WHERE "
       "APPLICATION = 'MS WORD'), DESCRIPTION = 'Word Launch' WHERE SYSTEM_ID = 88010",
       "UPDATE DOCSADM.APPS SET DESCRIPTION = 'Word processing' WHERE APPLICATION = 'MS WORD'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    Exec(r.inst, "LONDON",
         std::string("INSERT INTO DOCSADM.LAUNCH_METHODS (SYSTEM_ID, APP_ID, DESCRIPTION, "
                     "LOCATION, EXECUTABLE, DISABLED) SELECT ") +
             c.sid +
             ", SYSTEM_ID, 'Word Viewer', 'LOCAL', 'WORDVIEW.EXE', 'N' FROM DOCSADM.APPS WHERE "
             "APPLICATION = '" +
             c.owner + "'");
    Exec(r.inst, "LONDON", "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION");
    ASSERT_EQ(RunOnce(r.inst), 0);
    InStep(r.inst, {methods});
    std::vector<std::string> copies;
    for (const char* target : kTargets) {
      copies.push_back(r.inst.Id(target, "LAUNCH_METHODS", "EXECUTABLE", "WORDVIEW.EXE"));
    }
    Exec(r.inst, "LONDON", "DELETE FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = 'Word Launch'");
    Exec(r.inst, "LONDON", c.takes_the_name);
    if (*c.also != '\0') Exec(r.inst, "LONDON", c.also);

    std::string log;
    General general;
    if (*c.batch_size != '\0') general["BatchSize"] = c.batch_size;
    EXPECT_EQ(RunOnce(r.inst, &log, kUnattendedRun, general), 0) << testing::EndReasonIn(log);
    InStep(r.inst, {methods});
    int t = 0;
    for (const char* target : kTargets) {
      EXPECT_EQ(r.inst.Id(target, "LAUNCH_METHODS", "EXECUTABLE", "WORDVIEW.EXE"), copies[t++])
          << target;
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  }
}

// A change whose row the target knows by a key that a rename queued for it gives up, or whose
// row or owner the target knows by its old key, waits while the pass does not copy the rename
// (its table is not ticked): the target is left as it was, the row keeps its retries, and the
// warning names the target. The next pass with every table brings the rename, then the change.
TEST(KeyTakeover, ARowWaitsForARenameThePassDoesNotCopyAndTheWarningNamesTheTarget) {
  const char* const people = "SELECT USER_ID, FULL_NAME FROM DOCSADM.PEOPLE ORDER BY 1, 2";
  const char* const person_trustees =
      "SELECT C.CLIENT_ID, P.USER_ID, L.ACCESS_VAL FROM DOCSADM.LOOKUP_SECURITY L JOIN "
      "DOCSADM.CLIENT C ON C.SYSTEM_ID = L.LOOKUP_ID JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
      "L.PEOPLE_LINK ORDER BY 1, 2, 3";
  const char* const methods =
      "SELECT A.APPLICATION, L.DESCRIPTION FROM DOCSADM.LAUNCH_METHODS L JOIN DOCSADM.APPS A ON "
      "A.SYSTEM_ID = L.APP_ID ORDER BY 1, 2";
  const char* const apps = "SELECT APPLICATION FROM DOCSADM.APPS ORDER BY 1";
  struct Waiter {
    std::string row;         // as the warning names it
    std::string referenced;  // what it waits for
  };
  struct Case {
    const char* name;
    const char* table;  // the only table of the first pass
    std::vector<const char*> views;
    // Makes the changes in LONDON; the row that waits and what it waits for.
    std::function<Waiter(TempInstallation&)> change;
  } cases[] = {
      {"a matter of a new client that takes the key a renamed client gives up",
       "MATTER",
       {kClients, kMatters},
       [](TempInstallation& inst) {
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C009' WHERE CLIENT_ID = 'C001'");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES "
              "(88101, 'C001', 'Newcomer Ltd', 'N')");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID) VALUES "
              "(88102, 'M077', 'First instructions', 88101)");
         return Waiter{"MATTER row 88102", "the CLIENT row with CLIENT_ID = 'C001'"};
       }},
      {"the memberships of a renamed person",
       "PEOPLEGROUPS",
       {people, kMemberships},
       [](TempInstallation& inst) {
         const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.PEOPLE SET USER_ID = 'JSMITH2' WHERE SYSTEM_ID = " + jsmith);
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT " +
                  jsmith + ", SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'DOCS_SUPERVISORS'");
         return Waiter{"PEOPLEGROUPS row " + jsmith, "the PEOPLE row " + jsmith};
       }},
      {"a trustee of a renamed client's lookup entry",
       "LOOKUP_SECURITY",
       {kClients, person_trustees},
       [](TempInstallation& inst) {
         const std::string c001 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C009' WHERE CLIENT_ID = 'C001'");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
              "VALUES (" +
                  c001 + ", " + inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH") + ", " +
                  inst.Id("LONDON", "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 2)");
         return Waiter{"LOOKUP_SECURITY row " + c001, "the CLIENT row " + c001};
       }},
      {"a trustee of a new client that took a renamed client's key",
       "LOOKUP_SECURITY",
       {kClients, person_trustees},
       [](TempInstallation& inst) {
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C009' WHERE CLIENT_ID = 'C001'");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES "
              "(88103, 'C001', 'Newcomer Ltd', 'N')");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
              "VALUES (88103, " +
                  inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH") + ", " +
                  inst.Id("LONDON", "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 2)");
         return Waiter{"LOOKUP_SECURITY row 88103", "the CLIENT row with CLIENT_ID = 'C001'"};
       }},
      {"a launch method deleted from a renamed application",
       "LAUNCH_METHODS",
       {apps, methods},
       [](TempInstallation& inst) {
         const std::string word = inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.APPS SET APPLICATION = 'WORD 365' WHERE SYSTEM_ID = " + word);
         Exec(inst, "LONDON",
              "DELETE FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = 'Word Launch'");
         return Waiter{"LAUNCH_METHODS row " + word, "the APPS row " + word};
       }},
  };
  const std::vector<std::string> to_newyork = {"/S=LONDON", "/T=NEWYORK", "/G", "/X", "/V"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    // NEWYORK in step first.
    for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                            "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                            "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME",
                            "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME",
                            "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION"}) {
      Exec(r.inst, "LONDON", sql);
    }
    auto with_memberships = to_newyork;
    with_memberships.push_back("/IPG");
    ASSERT_EQ(RunOnce(r.inst, nullptr, with_memberships), 0);
    Exec(r.inst, "LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    auto newyork = [&] {
      std::vector<Rows> rows;
      for (const char* view : c.views) rows.push_back(r.inst.Rows("NEWYORK", view));
      return rows;
    };
    const auto before = newyork();
    const Waiter waiter = c.change(r.inst);

    auto only_table = to_newyork;
    only_table.push_back(std::string("/A=") + c.table);
    std::string log;
    EXPECT_EQ(RunOnce(r.inst, &log, only_table), 2) << log;
    EXPECT_TRUE(StartsWith(testing::LineWith(log, waiter.row + " refers to " + waiter.referenced +
                                                      ", which library NEWYORK knows "),
                           "Warning: "))
        << log;
    EXPECT_TRUE(Contains(testing::LineWith(log, waiter.row + " refers to "),
                         "until a rename queued for it arrives - the row waits until it has "
                         "arrived"));
    EXPECT_EQ(testing::EndReasonIn(log),
              std::string("1 row(s) of ") + c.table + " wait for rows queued for library NEWYORK");
    EXPECT_EQ(newyork(), before);
    EXPECT_EQ(r.inst.Value("LONDON",
                           std::string("SELECT MAX(RETRY_COUNT) FROM DOCSADM.NEEDS_UPDATING WHERE "
                                       "TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME = 'DOCSADM.") +
                               c.table + "'"),
              "0");

    EXPECT_EQ(RunOnce(r.inst, &log, to_newyork), 0) << testing::EndReasonIn(log);
    for (const char* view : c.views) {
      EXPECT_EQ(r.inst.Rows("NEWYORK", view), r.inst.Rows("LONDON", view)) << view;
    }
    EXPECT_EQ(r.inst.Value("LONDON",
                           "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = "
                           "'NEWYORK'"),
              "0");
  }
}

// A new row of a lower SYSTEM_ID takes the key another row gave up by a rename; with a row a
// batch, the batch of the new row takes in the renamed row and puts it first, so that both
// arrive in one pass: left to a later batch, the rename would keep the key in the target's copy,
// and the new row would wait for it until the next run.
TEST(KeyTakeover, ABatchTakesInTheRowThatGivesUpTheKeyOfItsRow) {
  struct Case {
    const char* name;
    const char* table;
    const char* column;
    const char* key;
    std::vector<const char*> views;
    const char* new_row;  // SYSTEM_ID 1000, lower than every row of the sample
  } cases[] = {
      {"clients",
       "CLIENT",
       "CLIENT_ID",
       "C001",
       {kClients, kMatters},
       "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES (1000, "
       "'C001', 'Newcomer Ltd', 'N')"},
      {"groups",
       "GROUPS",
       "GROUP_ID",
       "LITIGATION",
       {kGroups},
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (1000, "
       "'LITIGATION', 'Litigation (new)', 'N')"},
  };
  const General a_row_a_batch{{"BatchSize", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                            "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                            "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME"}) {
      Exec(r.inst, "LONDON", sql);
    }
    ASSERT_EQ(RunOnce(r.inst), 0);
    InStep(r.inst, c.views);
    const std::string table = c.table, column = c.column, key = c.key;
    std::vector<std::string> copies;
    for (const char* target : kTargets) copies.push_back(r.inst.Id(target, table, column, key));
    Exec(r.inst, "LONDON",
         "UPDATE DOCSADM." + table + " SET " + column + " = '" + key + "-OLD' WHERE " + column +
             " = '" + key + "'");
    Exec(r.inst, "LONDON", c.new_row);

    std::string log;
    EXPECT_EQ(RunOnce(r.inst, &log, kUnattendedRun, a_row_a_batch), 0) << testing::EndReasonIn(log);
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    InStep(r.inst, c.views);
    // The renamed row kept its copy; the new row has one of its own.
    int t = 0;
    for (const char* target : kTargets) {
      EXPECT_EQ(r.inst.Id(target, table, column, key + "-OLD"), copies[t++]) << target;
    }
  }
}

// Both M001s renamed in LONDON, C001's and C002's, NEWYORK refusing C001's once: the two changes
// give up the same matter key, each under its own client, and each arrives on its own copy.
TEST(KeyTakeover, RowsGivingUpOneKeyUnderTwoParentsArriveOnTheirOwnCopies) {
  EmbeddedProgram r;
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME");
  ASSERT_EQ(RunOnce(r.inst), 0);
  InStep(r.inst, {kClients, kMatters});
  const std::string under_c002 =
      "SELECT M.SYSTEM_ID FROM DOCSADM.MATTER M JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = "
      "M.CLIENT_ID WHERE C.CLIENT_ID = 'C002' AND M.MATTER_ID = ";
  const std::string copy = r.inst.Value("NEWYORK", under_c002 + "'M001'");
  ASSERT_NE(copy, "");
  for (const auto& [client, to] : {std::pair{"C001", "M010"}, std::pair{"C002", "M005"}}) {
    Exec(r.inst, "LONDON",
         std::string("UPDATE DOCSADM.MATTER SET MATTER_ID = '") + to +
             "' WHERE MATTER_ID = 'M001' AND CLIENT_ID = (SELECT SYSTEM_ID FROM DOCSADM.CLIENT "
             "WHERE CLIENT_ID = '" +
             client + "')");
  }
  const auto refuse_once = RefusedOnce("MATTER_ID = 'M010'");
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, kUnattendedRun, {}, refuse_once), 0);
  EXPECT_EQ(r.inst.Value("NEWYORK", under_c002 + "'M005'"), copy);
  EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
  InStep(r.inst, {kClients, kMatters});
  EXPECT_EQ(r.inst.Value("NEWYORK", under_c002 + "'M005'"), copy);
}

// VIEWER added and renamed V2 before a run, its copy refused by NEWYORK once; another VIEWER is
// added with a pair with MS WORD. NEWYORK never had the first under VIEWER: the second arrives
// there as a row of its own, and its pair with it, not left to the first one's rename.
TEST(KeyTakeover, ANewApplicationTakingTheNameOfOneAddedAndRenamedKeepsItsPairs) {
  EmbeddedProgram r;
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION");
  ASSERT_EQ(RunOnce(r.inst), 0);
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION, DESCRIPTION, DEFAULT_EXTENSION, "
       "DISABLED) VALUES (88301, 'VIEWER', 'Viewer', 'PDF', 'N')");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.APPS SET APPLICATION = 'V2' WHERE SYSTEM_ID = 88301");
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION, DESCRIPTION, DEFAULT_EXTENSION, "
       "DISABLED) VALUES (88302, 'VIEWER', 'Viewer 2', 'PDF', 'N')");
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.COMPAT_APPS (COMPAT_APP, MAIN_APP) VALUES (88302, " +
           r.inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD") + ")");
  const auto refuse_once = RefusedOnce("'V2'");
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, kUnattendedRun, {}, refuse_once), 0);
  EXPECT_EQ(r.inst.Rows("NEWYORK", kPairs), r.inst.Rows("LONDON", kPairs));
  EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
  InStep(r.inst, {kPairs, "SELECT APPLICATION, DESCRIPTION FROM DOCSADM.APPS ORDER BY 1, 2"});
}

// ACROBAT renamed ADOBE, which NEWYORK refuses once, and MS EXCEL renamed ACROBAT before a run:
// NEWYORK's ACROBAT is set aside for its rename, and MS EXCEL takes the name there. Its pair with
// MS WORD names it by that name: the pair is copied with it, not left to ACROBAT's rename, which
// brings only pairs of its own.
TEST(KeyTakeover, AnApplicationTakingTheNameOfARefusedRenameKeepsItsPairs) {
  const char* const apps = "SELECT APPLICATION, DESCRIPTION FROM DOCSADM.APPS ORDER BY 1, 2";
  EmbeddedProgram r;
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.APPS SET DESCRIPTION = DESCRIPTION");
  ASSERT_EQ(RunOnce(r.inst), 0);
  InStep(r.inst, {apps, kPairs});
  ASSERT_EQ(r.inst.Rows("NEWYORK", kPairs), (Rows{{"MS EXCEL", "MS WORD"}}));
  const std::string acrobat = r.inst.Id("NEWYORK", "APPS", "APPLICATION", "ACROBAT");
  const std::string excel = r.inst.Id("NEWYORK", "APPS", "APPLICATION", "MS EXCEL");

  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.APPS SET APPLICATION = 'ADOBE' WHERE APPLICATION = 'ACROBAT'");
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.APPS SET APPLICATION = 'ACROBAT' WHERE APPLICATION = 'MS EXCEL'");
  const auto refuse_once = RefusedOnce("APPLICATION = 'ADOBE'");
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, kUnattendedRun, {}, refuse_once), 0);
  EXPECT_EQ(r.inst.Rows("NEWYORK", kPairs), (Rows{{"ACROBAT", "MS WORD"}}));
  EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
  InStep(r.inst, {apps, kPairs});
  // Each copy is the application it was.
  EXPECT_EQ(r.inst.Id("NEWYORK", "APPS", "APPLICATION", "ADOBE"), acrobat);
  EXPECT_EQ(r.inst.Id("NEWYORK", "APPS", "APPLICATION", "ACROBAT"), excel);
  EXPECT_EQ(RunOnce(r.inst), 0);
  InStep(r.inst, {apps, kPairs});
}

// LONDON swaps two keys through a temporary one while a batch of another table is being copied,
// after the batch has read the renames queued for its target: rows looked up after the swap
// was made know of it. A row that names a swapped key waits for the swap rather than take the
// copy the target still holds under that key, and a matter whose old client's key was swapped is
// found under it all the same. Later runs bring everything, each copy staying the row it was.
TEST(KeyTakeover, KeysSwappedWhileABatchWorksAreHonoured) {
  const char* const group_trustees =
      "SELECT C.CLIENT_ID, G.GROUP_ID, L.ACCESS_VAL FROM DOCSADM.LOOKUP_SECURITY L JOIN "
      "DOCSADM.CLIENT C ON C.SYSTEM_ID = L.LOOKUP_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
      "L.PEOPLE_LINK WHERE C.CLIENT_ID IN ('C001', 'C002') ORDER BY 1, 2, 3";
  const char* const group_forms =
      "SELECT G.GROUP_ID, F.FORM_NAME, A.APPLICATION, U.ACL_DEFAULTS, U.PROFILE_DEFAULTS FROM "
      "DOCSADM.FORM_USER U JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = U.PERSONORGROUP JOIN "
      "DOCSADM.FORMS F ON F.SYSTEM_ID = U.FORM JOIN DOCSADM.APPS A ON A.SYSTEM_ID = U.APP ORDER "
      "BY 1, 2, 3";
  struct Case {
    const char* name;
    const char* batch_table;  // the swap is made while a batch of this table works
    bool at_a_write;          // at its first write in a target (else its first statement there)
    const char* table;        // the table whose keys are swapped
    const char* column;
    const char* first;
    const char* second;
    std::vector<const char*> views;
    std::function<void(TempInstallation&)> before;  // the changes the batch copies
    const char* waits = "";  // a wait the run with the swap must tell of ("" none asked)
  } cases[] = {
      {"a client's trustee named by a group's key",
       "LOOKUP_SECURITY",
       true,
       "GROUPS",
       "GROUP_ID",
       "FINANCE",
       "LITIGATION",
       {kGroups, group_trustees},
       [](TempInstallation& inst) {
         // Two entries, so that the second is looked up after the first has been written.
         const std::string table = inst.Id("LONDON", "DOCSTABLE", "TABLE_NAME", "CLIENT");
         for (const char* client : {"C001", "C002"}) {
           const std::string id = inst.Id("LONDON", "CLIENT", "CLIENT_ID", client);
           Exec(inst, "LONDON", "DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE LOOKUP_ID = " + id);
           Exec(inst, "LONDON",
                "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, "
                "ACCESS_VAL) VALUES (" +
                    id + ", " + inst.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION") + ", " +
                    table + ", 2)");
         }
       }},
      {"a matter moved away from a client",
       "MATTER",
       false,
       "CLIENT",
       "CLIENT_ID",
       "C001",
       "C002",
       {kClients, kMatters},
       [](TempInstallation& inst) {
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M010', CLIENT_ID = (SELECT SYSTEM_ID FROM "
              "DOCSADM.CLIENT WHERE CLIENT_ID = 'C003') WHERE MATTER_ID = 'M001' AND CLIENT_ID = "
              "(SELECT SYSTEM_ID FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C001')");
       }},
      // The new group is written under G18 before the swap; what follows it in its own turn
      // goes by LITIGATION, which the target still holds as the other group's copy. That
      // group's forms come back with its own rename, which sets the new group's copy aside.
      {"the forms of a group swapped with a new group",
       "GROUPS",
       true,
       "GROUPS",
       "GROUP_ID",
       "G18",
       "LITIGATION",
       {kGroups, group_forms},
       [](TempInstallation& inst) {
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES "
              "(88201, 'G18', 'Group 18', 'N')");
       }},
      // The swap comes while the batch copies DOCS_SUPERVISORS, before the new group is read:
      // it is read under LITIGATION, whose rename away was queued after the batch began, and
      // waits for it rather than take LITIGATION's copy.
      {"a new group read under the key of a group renamed after the batch began",
       "GROUPS",
       false,
       "GROUPS",
       "GROUP_ID",
       "G18",
       "LITIGATION",
       {kGroups},
       [](TempInstallation& inst) {
         Exec(inst, "LONDON",
              "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Supervisors' WHERE GROUP_ID = "
              "'DOCS_SUPERVISORS'");
         Exec(inst, "LONDON",
              "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES "
              "(88201, 'G18', 'Group 18', 'N')");
       },
       "GROUPS row 88201 holds the key of the GROUPS row with GROUP_ID = 'LITIGATION', which "
       "library NEWYORK holds as the copy of another row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmbeddedProgram r;
    for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                            "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                            "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME",
                            "UPDATE DOCSADM.PEOPLE SET FULL_NAME = FULL_NAME"}) {
      Exec(r.inst, "LONDON", sql);
    }
    ASSERT_EQ(RunOnce(r.inst), 0);
    InStep(r.inst, c.views);
    const std::string table = c.table, column = c.column;
    std::vector<std::string> copies;
    for (const char* target : kTargets) {
      copies.push_back(r.inst.Id(target, table, column, c.first));
      copies.push_back(r.inst.Id(target, table, column, c.second));
    }
    c.before(r.inst);

    bool fetched = false, swapped = false;
    const auto swap_during_batch = [&](EmbeddedProgram& run) {
      run.faults().after_statement = [&](std::int64_t, const std::string& library,
                                         const std::string& sql, bool ran) {
        if (swapped || !ran) return;
        if (library == "LONDON") {
          fetched =
              fetched || (sql.find("OLD_FOREIGN_KEY FROM") != std::string::npos &&
                          sql.find(std::string("'") + c.batch_table + "'") != std::string::npos);
          return;
        }
        if (!fetched) return;
        if (c.at_a_write && !StartsWith(sql, "INSERT") && !StartsWith(sql, "UPDATE") &&
            !StartsWith(sql, "DELETE")) {
          return;
        }
        swapped = true;
        Renamed(r.inst, table, column, {{c.first, "TMP"}, {c.second, c.first}, {"TMP", c.second}});
      };
    };
    std::string swap_log;
    RunOnce(r.inst, &swap_log, kUnattendedRun, {}, swap_during_batch);
    ASSERT_TRUE(swapped);
    if (*c.waits != '\0') {
      EXPECT_NE(swap_log.find(c.waits), std::string::npos) << c.waits;
    }
    for (int run = 0; run < 4 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
      std::string log;
      EXPECT_EQ(RunOnce(r.inst, &log), 0) << testing::EndReasonIn(log);
    }
    EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
    InStep(r.inst, c.views);
    // Each copy is the row it was, under the other key (a row new in this round has none).
    int t = 0;
    for (const char* target : kTargets) {
      for (const char* key : {c.second, c.first}) {
        const std::string& copy = copies[t++];
        if (!copy.empty()) {
          EXPECT_EQ(r.inst.Id(target, table, column, key), copy) << target;
        }
      }
    }
  }
}

// C003 renamed C5, which SYDNEY refuses for a whole run; a new client takes C003 and hands it on
// through TMP8 to C001, whose own client is renamed C003. With a row a batch, each batch of the
// run takes the renames in again: the refused rename keeps its retries for a later run rather
// than spend them all in this one, and no client takes another's copy in SYDNEY.
TEST(KeyTakeover, ARefusedRenameKeepsItsRetriesAndItsCopyThroughTheBatchesOfARun) {
  const char* const client_trustees =
      "SELECT C.CLIENT_ID, G.GROUP_ID, L.ACCESS_VAL FROM DOCSADM.LOOKUP_SECURITY L JOIN "
      "DOCSADM.CLIENT C ON C.SYSTEM_ID = L.LOOKUP_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
      "L.PEOPLE_LINK ORDER BY 1, 2, 3";
  EmbeddedProgram r;
  for (const char* sql : {"UPDATE DOCSADM.CLIENT SET CLIENT_NAME = CLIENT_NAME",
                          "UPDATE DOCSADM.MATTER SET MATTER_NAME = MATTER_NAME",
                          "UPDATE DOCSADM.GROUPS SET GROUP_NAME = GROUP_NAME"}) {
    Exec(r.inst, "LONDON", sql);
  }
  ASSERT_EQ(RunOnce(r.inst), 0);
  // C003's trustee, which must stay with its copy.
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
       "VALUES (" +
           r.inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003") + ", " +
           r.inst.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION") + ", " +
           r.inst.Id("LONDON", "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 2)");
  ASSERT_EQ(RunOnce(r.inst), 0);
  InStep(r.inst, {kClients, kMatters, client_trustees});
  const std::string c003 = r.inst.Id("SYDNEY", "CLIENT", "CLIENT_ID", "C003");
  const std::string c001 = r.inst.Id("SYDNEY", "CLIENT", "CLIENT_ID", "C001");
  ASSERT_NE(c003, "");

  for (const char* sql :
       {"UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C5' WHERE CLIENT_ID = 'C003'",
        "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES (88301, "
        "'C003', 'New Client', 'N')",
        "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'TMP8' WHERE CLIENT_ID = 'C003'",
        "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C003' WHERE CLIENT_ID = 'C001'",
        "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C001' WHERE CLIENT_ID = 'TMP8'"}) {
    Exec(r.inst, "LONDON", sql);
  }
  const auto refuse_c5 = [](EmbeddedProgram& run) {
    run.faults().fail_matching = "CLIENT_ID = 'C5'";
    run.faults().fail_matching_library = "SYDNEY";
  };
  const General one_a_batch{{"BatchSize", "1"}};
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, kUnattendedRun, one_a_batch, refuse_c5), 0);
  EXPECT_EQ(log.find("is removed from NEEDS_UPDATING"), std::string::npos);
  EXPECT_EQ(r.inst.Id("SYDNEY", "CLIENT", "CLIENT_ID", "C003"), c003);
  for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
    EXPECT_EQ(RunOnce(r.inst, &log, kUnattendedRun, one_a_batch), 0) << testing::EndReasonIn(log);
  }
  InStep(r.inst, {kClients, kMatters, client_trustees});
  EXPECT_EQ(r.inst.Id("SYDNEY", "CLIENT", "CLIENT_ID", "C5"), c003);
  EXPECT_EQ(r.inst.Id("SYDNEY", "CLIENT", "CLIENT_ID", "C003"), c001);
}

// A new person added as U14 and renamed U16 before any run, waiting for her new group, and
// MOREILLY renamed U14: the targets never had a U14 of the new person, so once MOREILLY's rename
// arrives the U14 there is her own copy. Her memberships, put right with her (Include
// PeopleGroups), do not wait for the other person's rename: NEWYORK's, removed by hand, are back
// after the run that copies her.
TEST(KeyTakeover, AKeyARowTookAndThatNoTargetHadForAnotherIsItsOwnOnceItArrives) {
  EmbeddedProgram r;
  const auto& switches = kWithMemberships;
  PeopleAndGroupsEverywhere(r.inst);
  const std::string memberships_of_moreilly =
      "SELECT COUNT(*) FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT SYSTEM_ID FROM "
      "DOCSADM.PEOPLE WHERE USER_ID = 'MOREILLY')";
  const std::string memberships = r.inst.Value("LONDON", memberships_of_moreilly);
  ASSERT_NE(memberships, "0");
  Exec(r.inst, "NEWYORK",
       "DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT "
       "SYSTEM_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'MOREILLY')");
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (88300, "
       "'NEWCOMERS', 'Newcomers', 'N')");
  Exec(r.inst, "LONDON",
       "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED, PRIMARY_GROUP) "
       "VALUES (88301, 'U14', 'Una Fourteen', 'N', 88300)");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.PEOPLE SET USER_ID = 'U16' WHERE SYSTEM_ID = 88301");
  Exec(r.inst, "LONDON", "UPDATE DOCSADM.PEOPLE SET USER_ID = 'U14' WHERE USER_ID = 'MOREILLY'");

  // Only PEOPLE: the new person waits for her group, MOREILLY arrives with her memberships.
  auto people_only = switches;
  people_only.push_back("/A=PEOPLE");
  std::string log;
  RunOnce(r.inst, &log, people_only);
  EXPECT_EQ(testing::LineWith(log, "refers to the PEOPLE row with USER_ID = 'U14'"), "") << log;
  EXPECT_EQ(r.inst.Value("NEWYORK",
                         "SELECT COUNT(*) FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = "
                         "(SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'U14')"),
            memberships);
  EXPECT_EQ(RunOnce(r.inst, &log, switches), 0) << testing::EndReasonIn(log);
  InStep(r.inst, {"SELECT USER_ID, FULL_NAME FROM DOCSADM.PEOPLE ORDER BY 1, 2", kMemberships});
}

// JSMITH edited and LITIGATION renamed DISPUTES in LONDON, NEWYORK refusing the rename for a run;
// NEWYORK holds a membership of his that LONDON lacks. His memberships, put right with him
// (Include PeopleGroups), wait for his group's rename, whose copy brings only that group's
// members: they are queued again for NEWYORK, and a later run puts them right.
TEST(KeyTakeover, MembershipsWaitingForARefusedRenameOfTheirGroupArePutRightLater) {
  EmbeddedProgram r;
  const auto& switches = kWithMemberships;
  PeopleAndGroupsEverywhere(r.inst);
  Exec(r.inst, "NEWYORK",
       "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, "
       "G.SYSTEM_ID FROM DOCSADM.PEOPLE P, DOCSADM.GROUPS G WHERE P.USER_ID = 'JSMITH' AND "
       "G.GROUP_ID = 'FINANCE'");
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES' WHERE GROUP_ID = 'LITIGATION'");
  Exec(r.inst, "LONDON",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John A. Smith' WHERE USER_ID = 'JSMITH'");
  std::string log;
  EXPECT_NE(RunOnce(r.inst, &log, switches, {},
                    [](EmbeddedProgram& run) {
                      run.faults().fail_matching = "GROUP_ID = 'DISPUTES'";
                      run.faults().fail_matching_library = "NEWYORK";
                    }),
            0);
  EXPECT_NE(testing::LineWith(log,
                              "refers to the GROUPS row with GROUP_ID = 'DISPUTES', which "
                              "library NEWYORK does not have yet"),
            "")
      << log;
  for (int run = 0; run < 3 && !testing::Road(r.inst).QueueLeft().empty(); ++run) {
    EXPECT_EQ(RunOnce(r.inst, &log, switches), 0) << testing::EndReasonIn(log);
  }
  EXPECT_TRUE(testing::Road(r.inst).QueueLeft().empty());
  InStep(r.inst, {kGroups, kMemberships});
}

}  // namespace
}  // namespace kest
