// A target that lacks a group for good, as SYDNEY of the sample lacks LITIGATION: changes of the
// rows that refer to it still arrive there, revocations first of all, and no access stays wider
// than LONDON's. What the tables' rules leave out as normal work (a membership, a trustee, a
// form user of an application the target lacks) is told in the log and fails nothing; a wall
// copied without a trustee is a failure the run names. A row that refers to one still queued
// for the target waits for it instead, and leaves the target as it was.

#include <gtest/gtest.h>

#include "base/text.h"
#include "road/road_fixture.h"
#include "setup/queue_triggers.h"
#include "support/log_lines.h"

namespace kest {
namespace {

using testing::EmbeddedProgram;

class LackingTarget : public ::testing::Test {
 protected:
  LackingTarget() {
    // The wall add-on in LONDON (registered, with its queue trigger) and in SYDNEY.
    for (const char* library : {"LONDON", "SYDNEY"}) {
      Exec(library,
           "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT NULL, PERSONORGROUP INT NULL, "
           "ACCESSRIGHTS INT NULL, TABLE_NAME VARCHAR(32) NULL, ORG_THING INT NULL, ORG_LIBRARY "
           "INT NULL)");
    }
    Exec("LONDON",
         "INSERT INTO DOCSADM.DOCSTABLE (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION) VALUES (99000, "
         "'VOZARODE_ZODA', 'Wall trustees')");
    Exec("LONDON", ReplaceAll(setup::FixedTriggerText("VOZARODE_ZODA"), "[OWNER]", "DOCSADM"));
    // Both libraries in step: JSMITH (also in LITIGATION in LONDON) is a supervisor; C001's
    // lookup entry and wall let DOCS_USERS in, and LITIGATION in LONDON; JSMITH uses DEF_PROF
    // with MS WORD, and in LONDON DEF_QBE with MS EXCEL, which SYDNEY lacks too.
    for (const char* library : {"LONDON", "SYDNEY"}) {
      Exec(library,
           "INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" +
               Id(library, "PEOPLE", "USER_ID", "JSMITH") + ", " +
               Id(library, "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS") + ")");
      for (const char* group : {"DOCS_USERS", "LITIGATION"}) {
        if (library == std::string("SYDNEY") && group == std::string("LITIGATION")) continue;
        const std::string trustee = Id(library, "GROUPS", "GROUP_ID", group);
        Exec(library,
             "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
             "VALUES (" +
                 Id(library, "CLIENT", "CLIENT_ID", "C001") + ", " + trustee + ", " +
                 Id(library, "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 1)");
        Exec(library,
             "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS, TABLE_NAME) "
             "VALUES (" +
                 Id(library, "CLIENT", "CLIENT_ID", "C001") + ", " + trustee +
                 ", 1, '[OWNER].CLIENT')");
      }
      Exec(library,
           "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
           "VALUES (" +
               Id(library, "CLIENT", "CLIENT_ID", "C001") + ", " +
               Id(library, "PEOPLE", "USER_ID", "ADMIN") + ", " +
               Id(library, "DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 2)");
      Exec(library,
           "INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS, TABLE_NAME) "
           "VALUES (" +
               Id(library, "CLIENT", "CLIENT_ID", "C001") + ", " +
               Id(library, "PEOPLE", "USER_ID", "JSMITH") + ", 63, '[OWNER].CLIENT')");
      FormUser(library, "MS WORD", "DEF_PROF");
    }
    FormUser("LONDON", "MS EXCEL", "DEF_QBE");
    Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
  }

  void Exec(const std::string& library, const std::string& sql) {
    ASSERT_GE(r.inst.Exec(library, sql), 0) << sql << ": " << r.inst.last_error();
  }
  std::string Id(const std::string& library, const std::string& table, const std::string& column,
                 const std::string& value) {
    return r.inst.Id(library, table, column, value);
  }
  void FormUser(const std::string& library, const std::string& app, const std::string& form) {
    Exec(library,
         "INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP, ACL_DEFAULTS, "
         "PROFILE_DEFAULTS) SELECT MAX(SYSTEM_ID) + 1, " +
             Id(library, "PEOPLE", "USER_ID", "JSMITH") + ", " +
             Id(library, "FORMS", "FORM_NAME", form) + ", " +
             Id(library, "APPS", "APPLICATION", app) + ", 'Y', 'N' FROM DOCSADM.FORM_USER");
  }

  // What SYDNEY holds of JSMITH and C001, by natural keys.
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : r.inst.Rows("SYDNEY", sql)) values.push_back(row[0]);
    return values;
  }
  std::vector<std::string> Memberships() {
    return Column(
        "SELECT G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = "
        "M.PEOPLE_SYSTEM_ID JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = M.GROUPS_SYSTEM_ID WHERE "
        "P.USER_ID = 'JSMITH' ORDER BY 1");
  }
  std::vector<std::string> Trustees(const std::string& table, const std::string& trustee,
                                    const std::string& item) {
    return Column("SELECT COALESCE(P.USER_ID, G.GROUP_ID) FROM DOCSADM." + table +
                  " T LEFT JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = T." + trustee +
                  " LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = T." + trustee + " WHERE T." + item +
                  " = " + Id("SYDNEY", "CLIENT", "CLIENT_ID", "C001") + " ORDER BY 1");
  }
  std::vector<std::string> FormUsers() {
    return Column(
        "SELECT A.APPLICATION || ' ' || F.FORM_NAME FROM DOCSADM.FORM_USER U JOIN DOCSADM.APPS "
        "A ON A.SYSTEM_ID = U.APP JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = U.FORM WHERE "
        "U.PERSONORGROUP = " +
        Id("SYDNEY", "PEOPLE", "USER_ID", "JSMITH") + " ORDER BY 1");
  }
  std::string SydneysQueue() {
    return r.inst.Value("LONDON",
                        "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = "
                        "'SYDNEY'");
  }
  // The lines of the log's Results that count an error.
  std::vector<std::string> ResultsWithErrors() const {
    std::vector<std::string> lines;
    for (const auto& line : testing::LogLinesOf(log)) {
      if (StartsWith(line, "Results: ") && Contains(line, " row(s) processed and ") &&
          !EndsWith(line, " and 0 error(s).")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Whether the log warns that SYDNEY took `row` without `referenced`, which it lacks for good.
  bool WarnedOfLeftOut(const std::string& row, const std::string& referenced) const {
    const std::string line =
        testing::LineWith(log, row + " refers to " + referenced +
                                   ", which library SYDNEY does not have and nothing queued "
                                   "will bring - the row is copied without it");
    return StartsWith(line, "Warning: ");
  }
  // One unattended run to SYDNEY, everything logged; its exit status.
  int Run(std::vector<std::string> switches = {}) {
    runs_.push_back(
        std::make_unique<EmbeddedProgram>(r.inst, "RUN" + std::to_string(runs_.size())));
    EmbeddedProgram& run = *runs_.back();
    run.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    switches.insert(switches.begin(), {"/S=LONDON", "/T=SYDNEY", "/G", "/X"});
    run.Start(switches);
    log = run.Log();
    return run.ui.ended_with.value_or(-1);
  }

  EmbeddedProgram r;
  std::string log;
  std::vector<std::unique_ptr<EmbeddedProgram>> runs_;
};

TEST_F(LackingTarget, RevocationsArriveAndOnlyTheWallCopiedInPartFailsTheRun) {
  const std::string jsmith = Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string c001 = Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string docs_users = Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  // LONDON takes JSMITH out of the supervisors, DOCS_USERS (everyone) off C001's lookup entry
  // and wall, and the form DEF_PROF from JSMITH.
  Exec("LONDON",
       "DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + jsmith +
           " AND GROUPS_SYSTEM_ID = " + Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS"));
  Exec("LONDON", "DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE LOOKUP_ID = " + c001 +
                     " AND PEOPLE_LINK = " + docs_users);
  Exec("LONDON", "DELETE FROM DOCSADM.VOZARODE_ZODA WHERE THING = " + c001 +
                     " AND PERSONORGROUP = " + docs_users);
  Exec("LONDON", "DELETE FROM DOCSADM.FORM_USER WHERE PERSONORGROUP = " + jsmith +
                     " AND FORM = " + Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF"));

  EXPECT_EQ(Run(), 2) << log;
  EXPECT_EQ(Memberships(), std::vector<std::string>{"DOCS_USERS"});
  EXPECT_EQ(Trustees("LOOKUP_SECURITY", "PEOPLE_LINK", "LOOKUP_ID"),
            std::vector<std::string>{"ADMIN"});
  EXPECT_EQ(Trustees("VOZARODE_ZODA", "PERSONORGROUP", "THING"),
            std::vector<std::string>{"JSMITH"});
  EXPECT_TRUE(FormUsers().empty());
  // What the rules of memberships, trustees and form users leave out: told, and done.
  const std::string litigation = "the GROUPS row with GROUP_ID = 'LITIGATION'";
  EXPECT_TRUE(WarnedOfLeftOut("PEOPLEGROUPS row " + jsmith, litigation));
  EXPECT_TRUE(WarnedOfLeftOut("LOOKUP_SECURITY row " + c001, litigation));
  EXPECT_NE(testing::LineWith(log, "Unable to identify the target application MS EXCEL"), "");
  // A wall's trustee the target lacks fails the wall's row: it is copied in part, and only it
  // is named at the end.
  EXPECT_NE(testing::LineWith(log,
                              "could not identify the target GROUPS for this VozaRode_Zoda "
                              "row where GROUP_ID = 'LITIGATION'"),
            "");
  EXPECT_EQ(SydneysQueue(), "0");
  EXPECT_EQ(testing::EndReasonIn(log), "VOZARODE_ZODA row " + c001 +
                                           " was copied to library SYDNEY without the GROUPS "
                                           "row with GROUP_ID = 'LITIGATION', which it lacks");
  EXPECT_EQ(ResultsWithErrors().size(), 1u) << log;

  // Nothing is retried: the next run has nothing to do.
  EXPECT_EQ(Run(), 0) << log;
}

// What the rules leave out does not fail a run, whichever way the row comes: JSMITH's edited
// name brings his memberships (without LITIGATION) and his form users (without MS EXCEL) along
// with /IPG; an edit of DOCS_USERS brings its form users while one of them names MS EXCEL. The
// same run with a real failure beside it (C001's entry left to LITIGATION alone, which would
// open it to everyone in SYDNEY) still ends with 2, naming that failure alone.
TEST_F(LackingTarget, WhatTheRulesLeaveOutFailsNoRunAndARealFailureStillStandsOut) {
  const std::string jsmith = Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string docs_users = Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  const std::string c001 = Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string litigation = Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::vector<std::string> changes;
    bool real_failure;
    bool memberships_left_out;      // the warning of JSMITH's memberships without LITIGATION
    std::vector<std::string> told;  // what else the log must hold
  } cases[] = {
      {"JSMITH's edited name with /IPG",
       {"/IPG"},
       {"UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'John Smith (London)' WHERE SYSTEM_ID = " + jsmith},
       false,
       true,
       {"Unable to identify the target application MS EXCEL"}},
      {"an edit of DOCS_USERS while its form users name MS EXCEL",
       {},
       {"INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP, ACL_DEFAULTS, "
        "PROFILE_DEFAULTS) SELECT MAX(SYSTEM_ID) + 1, " +
            docs_users + ", " + Id("LONDON", "FORMS", "FORM_NAME", "DEF_QBE") + ", " +
            Id("LONDON", "APPS", "APPLICATION", "MS EXCEL") + ", 'Y', 'N' FROM DOCSADM.FORM_USER",
        "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'All users' WHERE SYSTEM_ID = " + docs_users},
       false,
       false,
       {"Unable to identify the target application MS EXCEL"}},
      {"the same with an entry SYDNEY cannot grant",
       {},
       {"UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Everyone' WHERE SYSTEM_ID = " + docs_users,
        "DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE LOOKUP_ID = " + c001 + " AND PEOPLE_LINK <> " +
            litigation},
       true,
       false,
       {"Unable to identify the target application MS EXCEL",
        "Library SYDNEY has none of the trustees of CLIENT target item"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& sql : c.changes) Exec("LONDON", sql);
    EXPECT_EQ(Run(c.switches), c.real_failure ? 2 : 0) << log;
    for (const auto& text : c.told) EXPECT_NE(testing::LineWith(log, text), "") << text;
    EXPECT_EQ(WarnedOfLeftOut("PEOPLEGROUPS row " + jsmith,
                              "the GROUPS row with GROUP_ID = 'LITIGATION'"),
              c.memberships_left_out);
    if (c.real_failure) {
      EXPECT_EQ(testing::EndReasonIn(log), "1 row(s) of LOOKUP_SECURITY failed for library SYDNEY");
      EXPECT_EQ(ResultsWithErrors().size(), 1u) << log;
      // The failed entry keeps its retries; nothing else waits.
      EXPECT_EQ(SydneysQueue(), "1");
      Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    } else {
      EXPECT_EQ(testing::EndReasonIn(log), "");
      EXPECT_TRUE(ResultsWithErrors().empty()) << log;
      EXPECT_EQ(SydneysQueue(), "0");
    }
  }
  // JSMITH's memberships and form users there follow LONDON's, but what SYDNEY lacks.
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"DOCS_SUPERVISORS", "DOCS_USERS"}));
  EXPECT_EQ(FormUsers(), std::vector<std::string>{"MS WORD DEF_PROF"});
}

TEST_F(LackingTarget, AnEntryWithoutATrusteeTheTargetHasKeepsItsOwn) {
  // C001's entry and wall are left to LITIGATION alone: without a trustee they would be open to
  // everyone in SYDNEY, so they keep theirs and the rows fail, naming the item and what SYDNEY
  // lacks.
  const std::string c001 = Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string litigation = Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  for (const char* table : {"LOOKUP_SECURITY", "VOZARODE_ZODA"}) {
    const bool lookup = table == std::string("LOOKUP_SECURITY");
    Exec("LONDON", std::string("DELETE FROM DOCSADM.") + table + " WHERE " +
                       (lookup ? "LOOKUP_ID = " : "THING = ") + c001 + " AND " +
                       (lookup ? "PEOPLE_LINK" : "PERSONORGROUP") + " <> " + litigation);
  }
  const auto entry = Trustees("LOOKUP_SECURITY", "PEOPLE_LINK", "LOOKUP_ID");
  const auto wall = Trustees("VOZARODE_ZODA", "PERSONORGROUP", "THING");
  EXPECT_EQ(Run(), 2) << log;
  EXPECT_EQ(Trustees("LOOKUP_SECURITY", "PEOPLE_LINK", "LOOKUP_ID"), entry);
  EXPECT_EQ(Trustees("VOZARODE_ZODA", "PERSONORGROUP", "THING"), wall);
  const std::string c001_sydney = Id("SYDNEY", "CLIENT", "CLIENT_ID", "C001");
  for (const char* row : {"LOOKUP_SECURITY row ", "VOZARODE_ZODA row "}) {
    EXPECT_NE(testing::LineWith(log,
                                "Library SYDNEY has none of the trustees of CLIENT "
                                "target item " +
                                    c001_sydney + " (" + row + c001 +
                                    "): it lacks the GROUPS row with GROUP_ID = "
                                    "'LITIGATION' - the item keeps its trustees there"),
              "")
        << row;
  }
  EXPECT_EQ(testing::EndReasonIn(log),
            "1 row(s) of LOOKUP_SECURITY failed for library SYDNEY; 1 row(s) of VOZARODE_ZODA "
            "failed for library SYDNEY");
}

TEST_F(LackingTarget, ARowThatWaitsForAQueuedRowLeavesTheTargetAsItWas) {
  // JSMITH leaves the supervisors for a new group; a run of the memberships alone finds the
  // group queued for SYDNEY, not there: the memberships wait for it, their retries kept.
  Exec("LONDON",
       "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (9901, "
       "'RECORDS', 'Records', 'N')");
  const std::string jsmith = Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  Exec(
      "LONDON",
      "UPDATE DOCSADM.PEOPLEGROUPS SET GROUPS_SYSTEM_ID = 9901 WHERE PEOPLE_SYSTEM_ID = " + jsmith +
          " AND GROUPS_SYSTEM_ID = " + Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS"));
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Run({"/A=PEOPLEGROUPS"}), 2) << log;
    EXPECT_EQ(Memberships(), (std::vector<std::string>{"DOCS_SUPERVISORS", "DOCS_USERS"}));
    EXPECT_NE(testing::LineWith(log, "PEOPLEGROUPS row " + jsmith +
                                         " refers to the GROUPS row with GROUP_ID = 'RECORDS', "
                                         "which library SYDNEY does not have yet and which is "
                                         "queued for it - the row waits until it has arrived"),
              "");
    EXPECT_EQ(testing::EndReasonIn(log),
              "1 row(s) of PEOPLEGROUPS wait for rows queued for "
              "library SYDNEY");
    EXPECT_EQ(r.inst.Value("LONDON",
                           "SELECT RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING WHERE TABLE_NAME = "
                           "'DOCSADM.PEOPLEGROUPS' AND TARGET_LIBRARY = 'SYDNEY'"),
              "0");
  }
  // With the groups in the run the group arrives first, then the memberships: only
  // LITIGATION, which SYDNEY never has, is left out, as the memberships' rules have it.
  EXPECT_EQ(Run(), 0) << log;
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"DOCS_USERS", "RECORDS"}));
  EXPECT_EQ(testing::EndReasonIn(log), "");
  EXPECT_TRUE(
      WarnedOfLeftOut("PEOPLEGROUPS row " + jsmith, "the GROUPS row with GROUP_ID = 'LITIGATION'"));
  EXPECT_EQ(SydneysQueue(), "0");
}

}  // namespace
}  // namespace kest
