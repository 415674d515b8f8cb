// A target that lacks a group for good, as SYDNEY of the sample lacks LITIGATION: changes of the
// rows that refer to it still arrive there, revocations first of all, no access stays wider than
// LONDON's, and the run says which rows were copied in part. A row that refers to one still
// queued for the target waits for it instead, and leaves the target as it was.

#include <gtest/gtest.h>

#include "base/text.h"
#include "road/road_fixture.h"
#include "setup/queue_triggers.h"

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

TEST_F(LackingTarget, RevocationsArriveAndTheRunNamesWhatWasLeftOut) {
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
  // The handlers' own messages for what they left out.
  EXPECT_NE(testing::LineWith(log, "Unable to identify the target application MS EXCEL"), "");
  EXPECT_NE(testing::LineWith(log,
                              "could not identify the target GROUPS for this VozaRode_Zoda "
                              "row where GROUP_ID = 'LITIGATION'"),
            "");
  // Each row is done and named at the end, with what SYDNEY lacks.
  EXPECT_EQ(SydneysQueue(), "0");
  const std::string lacks = " was copied to library SYDNEY without the ";
  const std::string litigation = "GROUPS row with GROUP_ID = 'LITIGATION', which it lacks";
  EXPECT_EQ(testing::EndReasonIn(log),
            "PEOPLEGROUPS row " + jsmith + lacks + litigation + "; FORM_USER row " + jsmith +
                lacks +
                "APPS row with APPLICATION = 'MS EXCEL', which it lacks; LOOKUP_SECURITY row " +
                c001 + lacks + litigation + "; VOZARODE_ZODA row " + c001 + lacks + litigation);

  // Nothing is retried: the next run has nothing to do.
  EXPECT_EQ(Run(), 0) << log;
}

TEST_F(LackingTarget, MembershipsThatFollowTheirPersonSayTheyWereCopiedInPart) {
  // With /IPG the person's copy brings the memberships along: the same copy in part, the same
  // end reason, and nothing left queued.
  const std::string jsmith = Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  Exec("LONDON",
       "DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + jsmith +
           " AND GROUPS_SYSTEM_ID = " + Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS"));
  Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
  Exec("LONDON",
       "UPDATE DOCSADM.PEOPLE SET PHONE = '+44 20 7946 0002' WHERE SYSTEM_ID = " + jsmith);
  EXPECT_EQ(Run({"/IPG"}), 2) << log;
  EXPECT_EQ(Memberships(), std::vector<std::string>{"DOCS_USERS"});
  // His form users follow him too, without MS EXCEL.
  EXPECT_EQ(testing::EndReasonIn(log),
            "PEOPLEGROUPS row " + jsmith +
                " was copied to library SYDNEY without the GROUPS row with GROUP_ID = "
                "'LITIGATION', which it lacks; FORM_USER row " +
                jsmith +
                " was copied to library SYDNEY without the APPS row with APPLICATION = 'MS "
                "EXCEL', which it lacks");
  EXPECT_EQ(SydneysQueue(), "0");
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
  // LITIGATION, which SYDNEY never has, is left out.
  EXPECT_EQ(Run(), 2) << log;
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"DOCS_USERS", "RECORDS"}));
  EXPECT_EQ(testing::EndReasonIn(log), "PEOPLEGROUPS row " + jsmith +
                                           " was copied to library SYDNEY without the GROUPS row "
                                           "with GROUP_ID = 'LITIGATION', which it lacks");
  EXPECT_EQ(SydneysQueue(), "0");
}

}  // namespace
}  // namespace kest
