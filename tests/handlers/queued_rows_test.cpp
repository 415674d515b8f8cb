// The handlers as the program uses them: queued rows of their tables taken by the queue
// processor, the follow-ups of a copied person, and whole unattended runs with the options that
// choose between replacing and appending.

#include "base/text.h"
#include "core/library_connection.h"
#include "handler_fixture.h"
#include "queue/process_table.h"
#include "setup/queue_triggers.h"
#include "support/embedded_program.h"

namespace kest::testing {
namespace {

void Queue(TempInstallation& inst, const std::string& table, const std::string& sid,
           const std::string& target = "NEWYORK") {
  ASSERT_EQ(inst.Exec("LONDON",
                      "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                      "STATUS, LOCKED_BY, RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) VALUES "
                      "('DOCSADM." +
                          table + "', " + sid + ", '" + target +
                          "', 0, '', 0, '', '2026-12-14 08:00:00')"),
            1)
      << inst.last_error();
}

std::vector<std::string> Column(TempInstallation& inst, const std::string& library,
                                const std::string& sql) {
  std::vector<std::string> values;
  for (const auto& row : inst.Rows(library, sql)) values.push_back(row[0]);
  return values;
}

std::string IdIn(TempInstallation& inst, const std::string& library, const std::string& table,
                 const std::string& column, const std::string& value) {
  return inst.Value(library, "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + column +
                                 " = '" + value + "'");
}

std::vector<std::string> GroupsOf(TempInstallation& inst, const std::string& user) {
  return Column(inst, "NEWYORK",
                "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS PG, DOCSADM.PEOPLE P, DOCSADM.GROUPS "
                "G WHERE P.SYSTEM_ID = PG.PEOPLE_SYSTEM_ID AND G.SYSTEM_ID = PG.GROUPS_SYSTEM_ID "
                "AND P.USER_ID = '" +
                    user + "' ORDER BY 1");
}

std::vector<std::string> AliasesOf(TempInstallation& inst, const std::string& user) {
  return Column(inst, "NEWYORK",
                "SELECT A.NETWORK_ID FROM DOCSADM.NETWORK_ALIASES A, DOCSADM.PEOPLE P WHERE "
                "P.SYSTEM_ID = A.PERSONORGROUP AND P.USER_ID = '" +
                    user + "' ORDER BY 1");
}

class QueuedRowsTest : public HandlerTest {
 protected:
  QueuedRowsTest() { p.run.LockOwner = "WORKSTATION1"; }
  std::vector<std::string> QueueLeft() {
    return Table("LONDON",
                 "SELECT TABLE_NAME, SID, TARGET_LIBRARY, RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING "
                 "ORDER BY 1, 2");
  }
};

TEST_F(QueuedRowsTest, ACopiedPersonBringsTheirMembershipsAndAliasesAlong) {
  const std::string jsmith = IdIn(dm, "LONDON", "PEOPLE", "USER_ID", "JSMITH");
  Exec("LONDON",
       "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, "
       "NETWORK_TYPE, PARENT_ORG) VALUES (99001, " +
           jsmith + ", 'CORP\\js2', 8, 0)");
  Queue(dm, "PEOPLE", jsmith);
  Queue(dm, "PEOPLEGROUPS", jsmith);
  Queue(dm, "NETWORK_ALIASES", jsmith);
  Queue(dm, "NETWORK_ALIASES", jsmith, "SYDNEY");
  p.KestSync.CheckIncludePGs.SetValue(1);
  ProcessTable(p, "LONDON", "NEWYORK", "PEOPLE");
  EXPECT_EQ(GroupsOf(dm, "JSMITH"), (std::vector<std::string>{"DOCS_USERS", "LITIGATION"}));
  EXPECT_EQ(AliasesOf(dm, "JSMITH"), (std::vector<std::string>{"CORP\\js2", "CORP\\jsmith"}));
  // The follow-ups did the work of the queued rows for NEWYORK; SYDNEY's wait.
  EXPECT_EQ(QueueLeft(),
            (std::vector<std::string>{"DOCSADM.NETWORK_ALIASES|" + jsmith + "|SYDNEY|0"}));
  EXPECT_FALSE(
      Logged("Warning: No handler is available for PEOPLEGROUPS; the PEOPLEGROUPS rows "
             "of PEOPLE are not synchronized."));
  EXPECT_FALSE(
      Logged("Warning: No handler is available for NETWORK_ALIASES; the NETWORK_ALIASES "
             "rows of PEOPLE are not synchronized."));
}

TEST_F(QueuedRowsTest, QueuedRowsOfTheHandlersTablesAreTakenAndTheirOutcomeCounts) {
  const std::string jsmith = IdIn(dm, "LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string klee = IdIn(dm, "LONDON", "PEOPLE", "USER_ID", "KLEE");
  Queue(dm, "PEOPLEGROUPS", jsmith);
  // KLEE and FINANCE exist in LONDON only and nothing queued brings them: nothing can be
  // written, and his person row is queued so that he arrives; his memberships wait for him from
  // then on, their retries kept.
  Queue(dm, "PEOPLEGROUPS", klee);
  ProcessTable(p, "LONDON", "NEWYORK", "PEOPLEGROUPS");
  EXPECT_EQ(GroupsOf(dm, "JSMITH"), (std::vector<std::string>{"DOCS_USERS", "LITIGATION"}));
  EXPECT_TRUE(Logged("Error: Unable to process PEOPLEGROUPS row " + klee));
  EXPECT_TRUE(Logged("Warning: PEOPLEGROUPS row " + klee +
                     " refers to the PEOPLE row with USER_ID = 'KLEE', which library NEWYORK does "
                     "not have yet and which is queued for it - the row waits until it has "
                     "arrived"));
  EXPECT_EQ(QueueLeft(), (std::vector<std::string>{"DOCSADM.PEOPLE|" + klee + "|NEWYORK|0",
                                                   "DOCSADM.PEOPLEGROUPS|" + klee + "|NEWYORK|0"}));
  EXPECT_TRUE(Logged("Results: 1 row(s) processed and 1 error(s)."));
  for (int pass = 0; pass < 2; ++pass) ProcessTable(p, "LONDON", "NEWYORK", "PEOPLEGROUPS");
  EXPECT_EQ(QueueLeft(), (std::vector<std::string>{"DOCSADM.PEOPLE|" + klee + "|NEWYORK|0",
                                                   "DOCSADM.PEOPLEGROUPS|" + klee + "|NEWYORK|0"}));

  // Three queued rows of the exclusion table: one copy of the whole table.
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library,
         "CREATE TABLE DOCSADM.POMVANE_EXCLUSION (DOMAIN_NAME VARCHAR(64) NULL, TABLE_NAME "
         "VARCHAR(32) NULL, DOMAIN_ITEM VARCHAR(64) NULL, DOMAIN_SID INT NULL, PATTERN "
         "VARCHAR(64) NULL, INCLUDE VARCHAR(1) NULL)");
  }
  Exec("LONDON",
       "INSERT INTO DOCSADM.POMVANE_EXCLUSION VALUES ('CORP', 'CLIENT', 'C001', 1, "
       "'%', 'Y')");
  for (const char* sid : {"1", "2", "3"}) Queue(dm, "POMVANE_EXCLUSION", sid);
  ProcessTable(p, "LONDON", "NEWYORK", "POMVANE_EXCLUSION");
  EXPECT_EQ(CountLogged("Synchronizing 1 row(s) for POMVANE_EXCLUSION"), 1);
  EXPECT_EQ(Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.POMVANE_EXCLUSION"), "1");
}

// A whole unattended run over the handlers' tables, as the administrator schedules it, with
// and without the switches that make the handlers append.
TEST(HandlerRuns, TheReplaceOptionsDecideWhatTheTargetKeeps) {
  struct Case {
    std::vector<std::string> switches;
    bool append;
  };
  const std::vector<Case> cases = {
      {{"/S=LONDON", "/T=NEWYORK", "/G", "/X"}, false},
      {{"/S=LONDON", "/T=NEWYORK", "/G", "/X", "/RPG", "/RNA", "/RWW"}, true},
  };
  for (const auto& c : cases) {
    EmbeddedProgram r;
    auto& inst = r.inst;
    r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    auto exec = [&](const std::string& library, const std::string& sql) {
      ASSERT_GE(inst.Exec(library, sql), 0) << sql << ": " << inst.last_error();
    };
    for (const char* library : {"LONDON", "NEWYORK"}) {
      exec(library,
           "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT NULL, PERSONORGROUP INT NULL, "
           "ACCESSRIGHTS INT NULL, TABLE_NAME VARCHAR(32) NULL, ORG_THING INT NULL, ORG_LIBRARY "
           "INT NULL)");
    }
    // The wall add-on registers its table in the data dictionary.
    exec("LONDON",
         "INSERT INTO DOCSADM.DOCSTABLE (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION) VALUES "
         "(99000, 'VOZARODE_ZODA', 'Wall trustees')");
    // LONDON is a source library; the wall add-on's table gets its queue trigger too.
    exec("LONDON", ReplaceAll(setup::FixedTriggerText("VOZARODE_ZODA"), "[OWNER]", "DOCSADM"));
    const std::string jsmith = IdIn(inst, "LONDON", "PEOPLE", "USER_ID", "JSMITH");
    const std::string ny_jsmith = IdIn(inst, "NEWYORK", "PEOPLE", "USER_ID", "JSMITH");
    const std::string c001 = IdIn(inst, "LONDON", "CLIENT", "CLIENT_ID", "C001");
    const std::string ny_c001 = IdIn(inst, "NEWYORK", "CLIENT", "CLIENT_ID", "C001");
    // What NEWYORK has that LONDON has not: a membership, an alias and a trustee.
    exec("NEWYORK",
         "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" +
             ny_jsmith + ", " + IdIn(inst, "NEWYORK", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS") +
             ")");
    exec("NEWYORK",
         "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, "
         "NETWORK_TYPE, PARENT_ORG) VALUES (98001, " +
             ny_jsmith + ", 'OLD\\js', 8, 0)");
    exec("NEWYORK",
         "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS, "
         "TABLE_NAME) VALUES (" +
             ny_c001 + ", " + IdIn(inst, "NEWYORK", "PEOPLE", "USER_ID", "ADMIN") +
             ", 5, '[OWNER].CLIENT')");
    // What changed in LONDON: a new alias of JSMITH and a wall around C001.
    exec("LONDON",
         "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, "
         "NETWORK_TYPE, PARENT_ORG) VALUES (99001, " +
             jsmith + ", 'CORP\\js2', 8, 0)");
    exec("LONDON",
         "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS, "
         "TABLE_NAME) VALUES (" +
             c001 + ", " + jsmith + ", 63, '[OWNER].CLIENT')");
    // The triggers queued the alias and the wall; the membership NEWYORK has on its own is
    // queued by hand.
    Queue(inst, "PEOPLEGROUPS", jsmith);

    r.Start(c.switches);

    ASSERT_TRUE(r.ui.ended_with.has_value());
    EXPECT_EQ(*r.ui.ended_with, 0) << c.append;
    EXPECT_EQ(inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE "
                         "TARGET_LIBRARY = 'NEWYORK'"),
              "0")
        << c.append;
    EXPECT_FALSE(Contains(r.Log(), "Error:")) << r.Log();
    using V = std::vector<std::string>;
    const V groups = c.append ? V{"DOCS_SUPERVISORS", "DOCS_USERS", "LITIGATION"}
                              : V{"DOCS_USERS", "LITIGATION"};
    const V aliases =
        c.append ? V{"CORP\\js2", "CORP\\jsmith", "OLD\\js"} : V{"CORP\\js2", "CORP\\jsmith"};
    const V trustees = c.append ? V{"ADMIN 5", "JSMITH 63"} : V{"JSMITH 63"};
    EXPECT_EQ(GroupsOf(inst, "JSMITH"), groups);
    EXPECT_EQ(AliasesOf(inst, "JSMITH"), aliases);
    EXPECT_EQ(Column(inst, "NEWYORK",
                     "SELECT COALESCE(P.USER_ID, '?') || ' ' || V.ACCESSRIGHTS FROM "
                     "DOCSADM.VOZARODE_ZODA V LEFT OUTER JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
                     "V.PERSONORGROUP WHERE V.THING = " +
                         ny_c001 + " ORDER BY 1"),
              trustees);
  }
}

}  // namespace
}  // namespace kest::testing
