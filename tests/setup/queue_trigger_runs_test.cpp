// The queue triggers the setup installs, at work in a source library: plain statements in
// LONDON, and the queue rows each trigger form writes for them. LONDON is the sample's source
// library; where a test needs other triggers, it makes them with the setup window.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "fusion/fusion.h"
#include "setup/queue_triggers.h"
#include "setup/setup_fixture.h"

namespace kest::testing {
namespace {

using Rows = std::vector<std::string>;
const Rows kEveryLibrary = {"LONDON", "NEWYORK", "SYDNEY"};

class QueueTriggerRuns : public SetupTest {
 protected:
  QueueTriggerRuns() : SetupTest(sample::LondonSetup::kSource) {}

  void Exec(const std::string& sql, const std::string& library = "LONDON") {
    ASSERT_GE(inst.Exec(library, sql), 0) << sql << "\n" << inst.last_error();
  }
  // The queue as "TABLE SID OLD_CANDIDATE_KEY OLD_FOREIGN_KEY TARGET", NULL written so, one
  // line per row, sorted.
  Rows Queue() { return QueueOf(inst); }
  static Rows QueueOf(TempInstallation& installation) {
    Rows rows;
    for (const auto& r : installation.Rows(
             "LONDON",
             "SELECT TABLE_NAME, SID, COALESCE(OLD_CANDIDATE_KEY, 'NULL'), "
             "COALESCE(OLD_FOREIGN_KEY, "
             "'NULL'), COALESCE(TARGET_LIBRARY, 'NULL'), STATUS, COALESCE(LOCKED_BY, 'NULL') FROM "
             "DOCSADM.NEEDS_UPDATING ORDER BY 1, 2, 3, 4, 5, 7")) {
      std::string line;
      for (std::size_t k = 0; k < 5; ++k) line += (k ? " " : "") + (r[k].empty() ? "''" : r[k]);
      if (r[5] == "1") line += " held by " + r[6];
      rows.push_back(line);
    }
    return rows;
  }
  // The queue rows of one change: a row per target library.
  static Rows Queued(const std::string& table, const std::string& sid, const std::string& old_ck,
                     const std::string& old_fk, const Rows& targets = kEveryLibrary) {
    Rows rows;
    for (const auto& t : targets)
      rows.push_back("DOCSADM." + table + " " + sid + " " + old_ck + " " + old_fk + " " + t);
    return rows;
  }
  static Rows Join(std::vector<Rows> parts) {
    Rows all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end());
    return all;
  }
  void ClearQueue() { Exec("DELETE FROM DOCSADM.NEEDS_UPDATING"); }

  // The setup window's "&Make Triggers" for these tables and targets of LONDON, closed again.
  void MakeTriggers(const std::set<std::string>& tables,
                    const std::set<std::string>& targets = {"NEWYORK", "SYDNEY"}) {
    if (!started_) Start();
    started_ = true;
    SetupTest::MakeTriggers("LONDON", tables, targets);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Boxes().back(),
              std::to_string(tables.size()) + " trigger(s) created with 0 error(s).");
    w.ButtonCancel_Click();
  }

 private:
  bool started_ = false;
};

TEST_F(QueueTriggerRuns, TheGenericFormQueuesEachChangedRowWithItsOldKeys) {
  const std::string c001 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string c002 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  struct Case {
    const char* what;
    std::string statement;
    std::function<Rows()> queued;
  };
  const std::vector<Case> cases = {
      {"a new client: no old key yet",
       "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES (7001, 'C009', "
       "'New')",
       [&] { return Queued("CLIENT", "7001", "NULL", "''"); }},
      {"a renamed group: its old key",
       "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES' WHERE GROUP_ID = 'LITIGATION'",
       [&] {
         return Queued("GROUPS", inst.Id("LONDON", "GROUPS", "GROUP_ID", "DISPUTES"), "LITIGATION",
                       "''");
       }},
      {"a group renamed by a statement with common tables",
       "WITH X AS (SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'DOCS_USERS') UPDATE "
       "DOCSADM.GROUPS SET GROUP_ID = 'EVERYONE' WHERE SYSTEM_ID IN (SELECT SYSTEM_ID FROM X)",
       [&] {
         return Queued("GROUPS", inst.Id("LONDON", "GROUPS", "GROUP_ID", "EVERYONE"), "DOCS_USERS",
                       "''");
       }},
      {"a group changed but not renamed",
       "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Money' WHERE GROUP_ID = 'FINANCE'",
       [&] {
         return Queued("GROUPS", inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE"), "''", "''");
       }},
      {"a matter moved to another client: the old client's key",
       "UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c002 + " WHERE MATTER_ID = 'M002'",
       [&] {
         return Queued("MATTER",
                       inst.Value("LONDON",
                                  "SELECT SYSTEM_ID FROM DOCSADM.MATTER WHERE MATTER_ID "
                                  "= 'M002'"),
                       "''", "C001");
       }},
      {"every document type at once: each its own rows",
       "UPDATE DOCSADM.DOCUMENTTYPES SET RETENTION_DAYS = RETENTION_DAYS + 1",
       [&] {
         return Join(
             {Queued("DOCUMENTTYPES", inst.Id("LONDON", "DOCUMENTTYPES", "TYPE_ID", "MEMO"), "''",
                     "''"),
              Queued("DOCUMENTTYPES", inst.Id("LONDON", "DOCUMENTTYPES", "TYPE_ID", "LETTER"), "''",
                     "''"),
              Queued("DOCUMENTTYPES", inst.Id("LONDON", "DOCUMENTTYPES", "TYPE_ID", "CONTRACT"),
                     "''", "''")});
       }},
      {"a deletion the trigger does not fire on",
       "DELETE FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'CONTRACT'", [] { return Rows{}; }},
      {"a row without its parent key is not queued",
       "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID) VALUES (7002, "
       "NULL, 'CORP\\nobody')",
       [] { return Rows{}; }},
  };
  ASSERT_NE(c001, "");
  for (const auto& c : cases) {
    ClearQueue();
    Exec(c.statement);
    EXPECT_EQ(Queue(), c.queued()) << c.what;
  }
}

// A row changed again while its change waits: the waiting row keeps the keys the targets know,
// and takes from the later change only an old key it lacks. An old client is named as each
// target knows it, by the old key of its own rename still queued for that target.
TEST_F(QueueTriggerRuns, AChangeOfARowWhoseChangeWaitsKeepsTheKeysTheTargetsKnow) {
  const std::string c001 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string c002 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  const std::string m002 = inst.Id("LONDON", "MATTER", "MATTER_ID", "M002");
  auto matter_rows = [&] {
    Rows rows;
    for (const auto& row : Queue()) {
      if (StartsWith(row, "DOCSADM.MATTER ")) rows.push_back(row);
    }
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<std::string> statements;
    Rows queued;
  } cases[] = {
      {"moved, then renamed",
       {"UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c002 + " WHERE SYSTEM_ID = " + m002,
        "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M009' WHERE SYSTEM_ID = " + m002},
       Queued("MATTER", m002, "M002", "C001")},
      {"renamed twice, then moved",
       {"UPDATE DOCSADM.MATTER SET MATTER_ID = 'M008' WHERE SYSTEM_ID = " + m002,
        "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M009' WHERE SYSTEM_ID = " + m002,
        "UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c002 + " WHERE SYSTEM_ID = " + m002},
       Queued("MATTER", m002, "M002", "C001")},
      // NEWYORK has had the client's rename; SYDNEY and LONDON still wait for it.
      {"moved from a client whose rename waits",
       {"UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C100' WHERE SYSTEM_ID = " + c001,
        "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'",
        "UPDATE DOCSADM.MATTER SET CLIENT_ID = " + c002 + " WHERE SYSTEM_ID = " + m002},
       Join({Queued("MATTER", m002, "''", "C001", {"LONDON", "SYDNEY"}),
             Queued("MATTER", m002, "''", "C100", {"NEWYORK"})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C001' WHERE SYSTEM_ID = " + c001);
    Exec("UPDATE DOCSADM.MATTER SET MATTER_ID = 'M002', CLIENT_ID = " + c001 +
         " WHERE SYSTEM_ID = " + m002);
    ClearQueue();
    for (const auto& statement : c.statements) Exec(statement);
    EXPECT_EQ(matter_rows(), c.queued);
  }
}

TEST_F(QueueTriggerRuns, AChangeWhileARunHoldsTheRowIsQueuedAgain) {
  const std::string group = inst.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  Exec("UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES' WHERE SYSTEM_ID = " + group);
  // A run takes NEWYORK's row; a row without a target is in the queue too.
  Exec(
      "UPDATE DOCSADM.NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'PC1' WHERE TARGET_LIBRARY = "
      "'NEWYORK'");
  Exec(
      "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, STATUS, OLD_CANDIDATE_KEY) VALUES "
      "('DOCSADM.GROUPS', " +
      group + ", 0, 'OLDNAME')");
  Exec("UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Disputes' WHERE SYSTEM_ID = " + group);
  EXPECT_EQ(Queue(), (Rows{"DOCSADM.GROUPS " + group + " '' '' NEWYORK",
                           "DOCSADM.GROUPS " + group + " LITIGATION '' LONDON",
                           "DOCSADM.GROUPS " + group + " LITIGATION '' NEWYORK held by PC1",
                           "DOCSADM.GROUPS " + group + " LITIGATION '' SYDNEY",
                           "DOCSADM.GROUPS " + group + " OLDNAME NULL NULL"}));
  // The run ends: its row goes, the second change waits for the next run.
  Exec("DELETE FROM DOCSADM.NEEDS_UPDATING WHERE LOCKED_BY = 'PC1'");
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE "
                       "TARGET_LIBRARY = 'NEWYORK' AND STATUS = 0"),
            "1");
}

// A login changes the login columns and nothing the targets receive; the DM stamps
// LAST_UPDATE on every change, a login's and an edit's alike. ADMIN has logged in before, the
// others never; each login below is at a time of its own, so that its columns change.
TEST_F(QueueTriggerRuns, PeopleAreQueuedUnlessTheChangeIsALogin) {
  const std::string admin = inst.Id("LONDON", "PEOPLE", "USER_ID", "ADMIN");
  const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string moreilly = inst.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY");
  const std::string klee = inst.Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  auto login = [](const std::string& time) {
    return "SET LAST_LOGIN_DATE = GETUTCDATE(), LAST_LOGIN_TIME = '" + time +
           "', LAST_UPDATE = GETUTCDATE() ";
  };
  struct Case {
    const char* what;
    std::string statement;
    Rows queued;
  };
  const std::vector<Case> cases = {
      {"a new person, whatever columns it sets",
       "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, LAST_LOGIN_DATE, "
       "LAST_UPDATE) VALUES (7101, 'NEWBIE', 'New Person', GETUTCDATE(), GETUTCDATE())",
       Queued("PEOPLE", "7101", "NULL", "''")},
      {"a login of a person who logged in before",
       "UPDATE DOCSADM.PEOPLE " + login("09:00") + "WHERE USER_ID = 'ADMIN'",
       {}},
      {"a login that leaves LAST_UPDATE alone",
       "UPDATE DOCSADM.PEOPLE SET LAST_LOGIN_TIME = '09:05' WHERE USER_ID = 'ADMIN'",
       {}},
      {"a first login", "UPDATE DOCSADM.PEOPLE " + login("09:10") + "WHERE USER_ID = 'JSMITH'", {}},
      {"an edit stamped with LAST_UPDATE",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'DM Admin', LAST_UPDATE = GETUTCDATE() WHERE "
       "USER_ID = 'ADMIN'",
       Queued("PEOPLE", admin, "''", "''")},
      {"a rename stamped with LAST_UPDATE: its old key",
       "UPDATE DOCSADM.PEOPLE SET USER_ID = 'DMADMIN', LAST_UPDATE = GETUTCDATE() WHERE "
       "USER_ID = 'ADMIN'",
       Queued("PEOPLE", admin, "ADMIN", "''")},
      {"an edit without LAST_UPDATE",
       "UPDATE DOCSADM.PEOPLE SET PHONE = '1' WHERE USER_ID = 'DMADMIN'",
       Queued("PEOPLE", admin, "''", "''")},
      {"a login and an edit in one statement",
       "UPDATE DOCSADM.PEOPLE " + login("09:15") + ", PHONE = '2' WHERE USER_ID = 'DMADMIN'",
       Queued("PEOPLE", admin, "''", "''")},
      // Each row's own old and new values decide.
      {"everybody's logins at once", "UPDATE DOCSADM.PEOPLE " + login("09:20"), {}},
      {"logins at once, one of them with an edit",
       "UPDATE DOCSADM.PEOPLE " + login("09:25") +
           ", PHONE = CASE WHEN USER_ID = 'KLEE' THEN '3' ELSE PHONE END",
       Queued("PEOPLE", klee, "''", "''")},
      {"everybody edited at once, stamped",
       "UPDATE DOCSADM.PEOPLE SET EMAIL_ADDRESS = 'x@example.com', LAST_UPDATE = GETUTCDATE() "
       "WHERE SYSTEM_ID <> 7101",
       Join({Queued("PEOPLE", admin, "''", "''"), Queued("PEOPLE", jsmith, "''", "''"),
             Queued("PEOPLE", moreilly, "''", "''"), Queued("PEOPLE", klee, "''", "''")})},
  };
  for (const auto& c : cases) {
    ClearQueue();
    Exec(c.statement);
    EXPECT_EQ(Queue(), c.queued) << c.what;
  }
}

// A person with a column SQL Server cannot compare (text, ntext, image, xml) that the targets
// receive: a trigger comparing it would not be created, and PEOPLE would go unqueued. It is left
// out of the comparison; a statement that sets it is no login.
TEST_F(QueueTriggerRuns, PeopleWithANotesTextColumnGetTheirTriggerAndLoginsStillPassOver) {
  Exec("ALTER TABLE DOCSADM.PEOPLE ADD NOTES TEXT NULL");
  Exec(
      "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, CMSTYPE) VALUES "
      "(29998, 'PEOPLE', 'NOTES', '', 0)");
  // The server's refusal of a comparison of such a column.
  EXPECT_EQ(inst.Exec("LONDON",
                      "CREATE TRIGGER DOCSADM.PEOPLE_NOTES ON DOCSADM.PEOPLE FOR UPDATE AS IF "
                      "EXISTS (SELECT * FROM INSERTED I, DELETED D WHERE I.NOTES = D.NOTES) "
                      "DELETE FROM DOCSADM.NEEDS_UPDATING"),
            -1);
  EXPECT_TRUE(Contains(inst.last_error(),
                       "The data types text and text are incompatible in the equal to operator."))
      << inst.last_error();
  MakeTriggers({"PEOPLE"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string admin = inst.Id("LONDON", "PEOPLE", "USER_ID", "ADMIN");
  const std::string login =
      "SET LAST_LOGIN_DATE = GETUTCDATE(), LAST_LOGIN_TIME = '09:00', LAST_UPDATE = GETUTCDATE()";
  struct Case {
    const char* what;
    std::string statement;
    Rows queued;
  } cases[] = {
      {"a login", "UPDATE DOCSADM.PEOPLE " + login + " WHERE USER_ID = 'ADMIN'", {}},
      {"a login that sets the notes too",
       "UPDATE DOCSADM.PEOPLE " + login + ", NOTES = 'Back from leave' WHERE USER_ID = 'ADMIN'",
       Queued("PEOPLE", admin, "''", "''")},
      {"the notes alone", "UPDATE DOCSADM.PEOPLE SET NOTES = 'Left' WHERE USER_ID = 'ADMIN'",
       Queued("PEOPLE", admin, "''", "''")},
  };
  for (const auto& c : cases) {
    ClearQueue();
    Exec(c.statement);
    EXPECT_EQ(Queue(), c.queued) << c.what;
  }
}

// A row deleted, or moved to another owner by an UPDATE, is queued by the key the table's
// handler rebuilds the target from: the owner it had, and the one it has.
TEST_F(QueueTriggerRuns, DeletionsAndMovesQueueTheKeysTheHandlerRebuilds) {
  const std::string moreilly = inst.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY");
  const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string klee = inst.Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  const std::string litigation = inst.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  const std::string users = inst.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  const std::string finance = inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  const std::string c003 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003");
  const std::string word = inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  const std::string acrobat = inst.Id("LONDON", "APPS", "APPLICATION", "ACROBAT");
  struct Case {
    std::string statement;
    Rows queued;
  };
  const std::vector<Case> cases = {
      // A person moved to another group: the person's memberships.
      {"UPDATE DOCSADM.PEOPLEGROUPS SET GROUPS_SYSTEM_ID = " + litigation +
           " WHERE PEOPLE_SYSTEM_ID = " + klee + " AND GROUPS_SYSTEM_ID = " + finance,
       Queued("PEOPLEGROUPS", klee, "''", "''")},
      {"UPDATE DOCSADM.APP_FILE_EXTNS SET APPS_LINK = " + acrobat + " WHERE EXTENSION = 'DOC'",
       Join({Queued("APP_FILE_EXTNS", word, "''", "''"),
             Queued("APP_FILE_EXTNS", acrobat, "''", "''")})},
      {"DELETE FROM DOCSADM.APP_FILE_EXTNS WHERE EXTENSION = 'DOC'",
       Queued("APP_FILE_EXTNS", acrobat, "''", "''")},
      {"UPDATE DOCSADM.SEARCH_FORM SET GROUP_ID = " + litigation + " WHERE GROUP_ID = " + users,
       Join({Queued("SEARCH_FORM", users, "''", "''"),
             Queued("SEARCH_FORM", litigation, "''", "''")})},
      {"UPDATE DOCSADM.USER_ENTRY_FORM SET USER_ID = " + klee + " WHERE USER_ID = " + jsmith,
       Join({Queued("USER_ENTRY_FORM", jsmith, "''", "''"),
             Queued("USER_ENTRY_FORM", klee, "''", "''")})},
      {"DELETE FROM DOCSADM.USER_ENTRY_FORM WHERE USER_ID = " + klee,
       Queued("USER_ENTRY_FORM", klee, "''", "''")},
      {"UPDATE DOCSADM.FORM_USER SET PERSONORGROUP = " + users +
           " WHERE PERSONORGROUP = " + litigation,
       Join({Queued("FORM_USER", litigation, "''", "''"), Queued("FORM_USER", users, "''", "''")})},
      {"DELETE FROM DOCSADM.NETWORK_ALIASES WHERE PERSONORGROUP = " + moreilly,
       Queued("NETWORK_ALIASES", moreilly, "''", "''")},
      // An alias given to another person: both people's aliases are rebuilt.
      {"UPDATE DOCSADM.NETWORK_ALIASES SET PERSONORGROUP = " + klee +
           " WHERE PERSONORGROUP = " + jsmith,
       Join({Queued("NETWORK_ALIASES", jsmith, "''", "''"),
             Queued("NETWORK_ALIASES", klee, "''", "''")})},
      {"DELETE FROM DOCSADM.FORM_USER WHERE PERSONORGROUP = " + users,
       Queued("FORM_USER", users, "''", "''")},
      {"DELETE FROM DOCSADM.SEARCH_FORM WHERE GROUP_ID = " + litigation,
       Queued("SEARCH_FORM", litigation, "''", "''")},
      // A launch method gone from the source is queued by its application, with its name.
      {"DELETE FROM DOCSADM.LAUNCH_METHODS WHERE DESCRIPTION = 'Word Launch'",
       Queued("LAUNCH_METHODS", word, "Word Launch", "''")},
      {"DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE LOOKUP_ID = " + c003,
       Queued("LOOKUP_SECURITY", c003, "''", "''")},
      {"DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + klee,
       Queued("PEOPLEGROUPS", klee, "''", "''")},
  };
  for (const auto& c : cases) {
    ClearQueue();
    Exec(c.statement);
    EXPECT_EQ(Queue(), c.queued) << c.statement;
  }
}

// A launch method renamed and then deleted before the rename reached a target is known there by
// its old name: that is the name its deletion is queued with for that target.
TEST_F(QueueTriggerRuns, ADeletedLaunchMethodIsQueuedByTheNameEachTargetKnows) {
  const std::string word = inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  const std::string method = inst.Id("LONDON", "LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
  ClearQueue();
  Exec("UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = 'Word Standard' WHERE SYSTEM_ID = " +
       method);
  // NEWYORK has had the rename; SYDNEY and LONDON still wait for it.
  Exec("DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'");
  Exec("DELETE FROM DOCSADM.LAUNCH_METHODS WHERE SYSTEM_ID = " + method);
  EXPECT_EQ(Queue(),
            Join({Queued("LAUNCH_METHODS", method, "Word Launch", "''", {"LONDON", "SYDNEY"}),
                  Queued("LAUNCH_METHODS", word, "Word Launch", "''", {"LONDON", "SYDNEY"}),
                  Queued("LAUNCH_METHODS", word, "Word Standard", "''", {"NEWYORK"})}));
}

// A library whose launch methods are known by a candidate key of another name: the trigger takes
// the name from the dictionary, is created, and queues a deleted method by it; the run removes the
// method from the targets.
TEST_F(QueueTriggerRuns, ALaunchMethodKeyOfAnotherNameGetsItsTriggerAndItsDeletionsArrive) {
  for (const auto& library : kEveryLibrary) {
    Exec("ALTER TABLE DOCSADM.LAUNCH_METHODS RENAME COLUMN DESCRIPTION TO METHOD_NAME", library);
    Exec(
        "UPDATE DOCSADM.DOCSCOLUMN SET COLNAME = 'METHOD_NAME' WHERE TBNAME = 'LAUNCH_METHODS' "
        "AND COLNAME = 'DESCRIPTION'",
        library);
  }
  MakeTriggers({"LAUNCH_METHODS"});
  ASSERT_FALSE(HasFatalFailure());
  const std::string word = inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  ClearQueue();
  Exec("DELETE FROM DOCSADM.LAUNCH_METHODS WHERE METHOD_NAME = 'Word Launch'");
  EXPECT_EQ(Queue(), Join({Queued("LAUNCH_METHODS", word, "Word Launch", "''")}));

  EmbeddedProgram run(inst, "WORKSTATION1");
  run.Start({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/X"});
  EXPECT_EQ(*run.ui.ended_with, 0) << run.Log();
  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(inst.Value(target, "SELECT COUNT(*) FROM DOCSADM.LAUNCH_METHODS"), "0") << target;
  }
}

// With a candidate key in the dictionary, a table rebuilt by owner still takes a change of
// several rows of one owner, and queues the owner.
TEST_F(QueueTriggerRuns, TablesRebuiltByOwnerTakeAChangeOfSeveralRowsOfOneOwner) {
  const std::string users = inst.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string word = inst.Id("LONDON", "APPS", "APPLICATION", "MS WORD");
  const std::string acrobat = inst.Id("LONDON", "APPS", "APPLICATION", "ACROBAT");
  const std::string lit_prof = inst.Id("LONDON", "FORMS", "FORM_NAME", "LIT_PROF");
  struct Case {
    const char* table;
    const char* candidate_key;
    std::string second_row;  // beside the sample's row of the same owner
    std::string change;      // of both rows
    std::string owner;
  };
  const std::vector<Case> cases = {
      {"FORM_USER", "FORM",
       "INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP) VALUES (7501, " +
           users + ", " + lit_prof + ", " + word + ")",
       "UPDATE DOCSADM.FORM_USER SET ACL_DEFAULTS = 'N' WHERE PERSONORGROUP = " + users, users},
      {"SEARCH_FORM", "FORM_ID",
       "INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" + lit_prof + ", " + users +
           ")",
       "UPDATE DOCSADM.SEARCH_FORM SET FORM_ID = FORM_ID WHERE GROUP_ID = " + users, users},
      {"USER_ENTRY_FORM", "FORM_ID",
       "INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" + acrobat + ", " +
           lit_prof + ", " + jsmith + ")",
       "UPDATE DOCSADM.USER_ENTRY_FORM SET FORM_ID = " + lit_prof + " WHERE USER_ID = " + jsmith,
       jsmith},
      {"APP_FILE_EXTNS", "EXTENSION", "",
       "UPDATE DOCSADM.APP_FILE_EXTNS SET DISABLED = 'N' WHERE APPS_LINK = " + word, word},
  };
  std::set<std::string> tables;
  for (const auto& c : cases) {
    tables.insert(c.table);
    Exec(std::string("UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = '") + c.table +
         "' AND COLNAME = '" + c.candidate_key + "'");
  }
  MakeTriggers(tables);
  for (const auto& c : cases) {
    if (!c.second_row.empty()) Exec(c.second_row);
    ClearQueue();
    EXPECT_EQ(inst.Exec("LONDON", c.change), 2) << c.table << ": " << inst.last_error();
    EXPECT_EQ(Queue(), Queued(c.table, c.owner, "''", "''")) << c.table;
  }
}

// A key as long as its column allows, renamed past its 128th character: the queue row carries
// the whole old key, or (where the queue's column cannot hold it) the rename is refused; it is
// never queued cut short or as no rename.
TEST_F(QueueTriggerRuns, AnOldKeyIsQueuedWholeOrTheRenameIsRefused) {
  const std::string old_code = std::string(150, 'A') + "1";
  const std::string new_code = std::string(150, 'A') + "2";
  for (const std::string& sql : std::vector<std::string>{
           "CREATE TABLE DOCSADM.WIDE_CODES (SYSTEM_ID INT NOT NULL, CODE VARCHAR(255) NULL)",
           "INSERT INTO DOCSADM.DOCSTABLE (SYSTEM_ID, TABLE_NAME, VALIDATION_TABLE) VALUES (7601, "
           "'WIDE_CODES', 'Y')",
           "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY) VALUES (7602, "
           "'WIDE_CODES', 'SYSTEM_ID', 'P'), (7603, 'WIDE_CODES', 'CODE', 'C')",
           "INSERT INTO DOCSADM.WIDE_CODES (SYSTEM_ID, CODE) VALUES (7604, '" + old_code + "')"}) {
    Exec(sql);
  }
  MakeTriggers({"WIDE_CODES"});
  const std::string rename = "UPDATE DOCSADM.WIDE_CODES SET CODE = '" + new_code + "'";
  auto old_keys = [&] {
    Rows keys;
    for (const auto& r : inst.Rows("LONDON",
                                   "SELECT DISTINCT OLD_CANDIDATE_KEY FROM "
                                   "DOCSADM.NEEDS_UPDATING"))
      keys.push_back(r[0]);
    return keys;
  };

  // The queue's own column, 64 wide, cannot hold it: the rename is refused, as the server
  // refuses the queue row, and nothing is half-queued.
  ClearQueue();
  EXPECT_EQ(inst.Exec("LONDON", rename), -1);
  EXPECT_NE(inst.last_error().find("String or binary data would be truncated"), std::string::npos)
      << inst.last_error();
  EXPECT_EQ(inst.Value("LONDON", "SELECT CODE FROM DOCSADM.WIDE_CODES"), old_code);
  EXPECT_TRUE(old_keys().empty());

  // A queue whose column holds the key: queued whole, and back again.
  Exec("UPDATE DOCSADM.WIDE_CODES SET CODE = '" + old_code + "'");
  Exec("DROP TABLE DOCSADM.NEEDS_UPDATING");
  Exec(
      "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME VARCHAR(32) NULL, LOCKED_BY VARCHAR(32) "
      "NULL, SID INT NULL, RETRY_COUNT INT NULL, STATUS INT NULL, OLD_CANDIDATE_KEY VARCHAR(255) "
      "NULL, OLD_FOREIGN_KEY VARCHAR(64) NULL, TARGET_LIBRARY VARCHAR(32) NULL, LOCK_TIME "
      "DATETIME NULL, LAST_UPDATE DATETIME NULL)");
  Exec(rename);
  EXPECT_EQ(old_keys(), Rows{old_code});
  ClearQueue();
  Exec("UPDATE DOCSADM.WIDE_CODES SET CODE = '" + old_code + "'");
  EXPECT_EQ(old_keys(), Rows{new_code});
}

TEST_F(QueueTriggerRuns, TheFixedFormsQueueTheirKeyForEveryLibraryThatIsEnabled) {
  Exec(
      "CREATE TABLE DOCSADM.VOZARODE_ZODA (THING INT NULL, PERSONORGROUP INT NULL, ACCESSRIGHTS "
      "INT NULL, TABLE_NAME VARCHAR(32) NULL)");
  Exec(ReplaceAll(setup::FixedTriggerText("VOZARODE_ZODA"), "[OWNER]", "DOCSADM"));
  Exec("UPDATE DOCSADM.REMOTE_LIBRARIES SET DISABLED = 'Y' WHERE LIBRARY_NAME = 'SYDNEY'");
  const std::string c001 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  ClearQueue();
  Exec("INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, ACCESS_VAL) VALUES (" + c001 +
       ", 1, 1), (NULL, 1, 1)");
  Exec("INSERT INTO DOCSADM.VOZARODE_ZODA (THING, PERSONORGROUP, ACCESSRIGHTS) VALUES (" + c001 +
       ", 1, 63)");
  EXPECT_EQ(Queue(), Join({Queued("LOOKUP_SECURITY", c001, "''", "''", {"LONDON", "NEWYORK"}),
                           Queued("VOZARODE_ZODA", c001, "''", "''", {"LONDON", "NEWYORK"})}));
}

TEST_F(QueueTriggerRuns, TheTargetListAndTheArchiveAnswerChooseTheLibraries) {
  Exec("UPDATE DOCSADM.REMOTE_LIBRARIES SET DISABLED = '1' WHERE LIBRARY_NAME = 'SYDNEY'");
  const std::string finance = inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  const std::string c003 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003");
  auto change = [&] {
    ClearQueue();
    Exec("UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Money' WHERE SYSTEM_ID = " + finance);
    Exec("UPDATE DOCSADM.LOOKUP_SECURITY SET ACCESS_VAL = 2 WHERE LOOKUP_ID = " + c003);
    return Queue();
  };
  // Every target ticked: every library but the disabled one.
  EXPECT_EQ(change(), Join({Queued("GROUPS", finance, "''", "''", {"LONDON", "NEWYORK"}),
                            Queued("LOOKUP_SECURITY", c003, "''", "''", {"LONDON", "NEWYORK"})}));
  // Some targets ticked: those only, in the generic form.
  MakeTriggers({"GROUPS", "LOOKUP_SECURITY"}, {"SYDNEY"});
  EXPECT_EQ(change(), Queued("LOOKUP_SECURITY", c003, "''", "''", {"LONDON", "NEWYORK"}));
  // An archive library queues for the disabled libraries too, in the generic form.
  Exec("CREATE TABLE DOCSADM.NEEDS_ARCHIVING (SID INT NULL)");
  MakeTriggers({"GROUPS", "LOOKUP_SECURITY"});
  EXPECT_EQ(change(), Join({Queued("GROUPS", finance, "''", "''"),
                            Queued("LOOKUP_SECURITY", c003, "''", "''", {"LONDON", "NEWYORK"})}));
}

TEST_F(QueueTriggerRuns, AMembershipChangeIsAuditedAndQueuedOnceForItsPerson) {
  const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  Exec(
      "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (7201, "
      "'ZZINT_WALL1', 'Wall')");
  const std::string finance = inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  const std::string supervisors = inst.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_SUPERVISORS");
  // The sample's trigger was made before there was a wall group or an audit table.
  ClearQueue();
  Exec("INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" + jsmith +
       ", 7201)");
  EXPECT_EQ(Queue(), Queued("PEOPLEGROUPS", jsmith, "''", "''"));
  Exec("DELETE FROM DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 7201");

  Exec(
      "CREATE TABLE DOCSADM.KEST_AUDIT_PG (AUDIT_DATE DATETIME NULL, AUDIT_STATUS INT NULL, "
      "AUDIT_TYPE INT NULL, GROUPS_SYSTEM_ID INT NULL, PEOPLE_SYSTEM_ID INT NULL, "
      "USER_APPLICATION VARCHAR(32) NULL, USER_SYSTEM_ID INT NULL)");
  MakeTriggers({"PEOPLEGROUPS"});
  auto audit = [&] {
    Rows rows;
    for (const auto& r : inst.Rows("LONDON",
                                   "SELECT AUDIT_TYPE, GROUPS_SYSTEM_ID, PEOPLE_SYSTEM_ID, "
                                   "USER_APPLICATION FROM DOCSADM.KEST_AUDIT_PG ORDER BY 1")) {
      rows.push_back(r[0] + " " + r[1] + " " + r[2] + " " + r[3]);
    }
    Exec("DELETE FROM DOCSADM.KEST_AUDIT_PG");
    return rows;
  };
  struct Case {
    std::string statement;
    Rows audited;
    Rows queued;
  };
  const std::vector<Case> cases = {
      {"INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" + jsmith +
           ", " + finance + ")",
       {"1 " + finance + " " + jsmith + " Maintenance"},
       Queued("PEOPLEGROUPS", jsmith, "''", "''")},
      // A membership moved to another group ends one membership and begins another.
      {"UPDATE DOCSADM.PEOPLEGROUPS SET GROUPS_SYSTEM_ID = " + supervisors +
           " WHERE PEOPLE_SYSTEM_ID = " + jsmith + " AND GROUPS_SYSTEM_ID = " + finance,
       {"-1 " + finance + " " + jsmith + " Maintenance",
        "1 " + supervisors + " " + jsmith + " Maintenance"},
       Queued("PEOPLEGROUPS", jsmith, "''", "''")},
      // One left as it was (a stamp of its LAST_UPDATE) is queued but not audited.
      {"UPDATE DOCSADM.PEOPLEGROUPS SET LAST_UPDATE = GETUTCDATE() WHERE PEOPLE_SYSTEM_ID = " +
           jsmith + " AND GROUPS_SYSTEM_ID = " + supervisors,
       {},
       Queued("PEOPLEGROUPS", jsmith, "''", "''")},
      {"DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + jsmith +
           " AND GROUPS_SYSTEM_ID = " + supervisors,
       {"-1 " + supervisors + " " + jsmith + " Maintenance"},
       Queued("PEOPLEGROUPS", jsmith, "''", "''")},
      // A wall group's memberships are passed over entirely.
      {"INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" + jsmith +
           ", 7201)",
       {},
       {}},
  };
  for (const auto& c : cases) {
    ClearQueue();
    Exec(c.statement);
    EXPECT_EQ(audit(), c.audited) << c.statement;
    EXPECT_EQ(Queue(), c.queued) << c.statement;
  }
}

// A statement that changes many rows queues what the same change made a row at a time queues,
// whatever the queue held before: waiting rows without old keys, rows a run holds, rows with an
// old key. Enough rows that the library takes SQLite's statistics of the queue on the way.
TEST_F(QueueTriggerRuns, AStatementOfManyRowsQueuesWhatAStatementPerRowWould) {
  constexpr int kRows = 300;
  TempInstallation per_row;
  fusion::CallError error;
  auto app = per_row.factory().CreateApplication(fusion::kApplicationProgId, error);
  auto sql = per_row.factory().CreateSql(fusion::kSqlProgId, error);
  ASSERT_TRUE(app && sql) << error.description;
  sql->SetDST(app->DST());
  sql->SetLibrary("LONDON");
  auto both = [&](const std::string& statement) {
    Exec(statement);
    ASSERT_GE(per_row.Exec("LONDON", statement), 0) << statement << "\n" << per_row.last_error();
  };
  const std::string numbers = "WITH N (K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM N WHERE K < " +
                              std::to_string(kRows) + ") ";
  const std::string c001 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C001");
  const std::string c002 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C002");
  const std::string c003 = inst.Id("LONDON", "CLIENT", "CLIENT_ID", "C003");
  const std::string jsmith = inst.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  const std::string klee = inst.Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  ASSERT_EQ(per_row.Id("LONDON", "CLIENT", "CLIENT_ID", "C003"), c003);
  both(numbers +
       "INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID) SELECT 800000 + "
       "K, 'B' + CAST(K AS VARCHAR(10)), 'Matter', CASE WHEN K % 2 = 0 THEN " +
       c001 + " ELSE " + c002 + " END FROM N");
  both(numbers +
       "INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME) SELECT 800000 + K, 'P' + "
       "CAST(K AS VARCHAR(10)), 'Person' FROM N");
  both(numbers +
       "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID) SELECT 800000 "
       "+ K, CASE WHEN K % 2 = 0 THEN " +
       jsmith + " ELSE " + klee + " END, 'CORP\\A' + CAST(K AS VARCHAR(10)) FROM N");

  struct Case {
    const char* table;
    const char* sid;          // the column the queue rows carry as SID
    std::string change;       // with {rows} for the rows it changes
    const char* keys_queued;  // by the triggers
  };
  const std::vector<Case> cases = {
      {"MATTER", "SYSTEM_ID",
       "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Reviewed', MATTER_ID = CASE WHEN SYSTEM_ID % 3 "
       "= 0 THEN 'R' + MATTER_ID ELSE MATTER_ID END, CLIENT_ID = CASE WHEN SYSTEM_ID % 4 = 0 "
       "THEN " +
           c003 + " ELSE CLIENT_ID END WHERE {rows}",
       "300"},
      // Logins alone are passed over; the people edited or renamed too are queued.
      {"PEOPLE", "SYSTEM_ID",
       "UPDATE DOCSADM.PEOPLE SET LAST_LOGIN_DATE = GETUTCDATE(), LAST_LOGIN_TIME = '10:00', "
       "PHONE = CASE WHEN SYSTEM_ID % 3 = 0 THEN '555' ELSE PHONE END, USER_ID = CASE WHEN "
       "SYSTEM_ID % 5 = 0 THEN 'R' + USER_ID ELSE USER_ID END WHERE {rows}",
       "140"},
      // The two people the aliases belonged to.
      {"NETWORK_ALIASES", "PERSONORGROUP", "DELETE FROM DOCSADM.NETWORK_ALIASES WHERE {rows}", "2"},
  };
  for (const auto& c : cases) {
    const std::string table = std::string("DOCSADM.") + c.table;
    both("DELETE FROM DOCSADM.NEEDS_UPDATING");
    // Every 7th row waits for NEWYORK, a run holds every 11th for SYDNEY, and every 13th
    // waits for LONDON with an old key.
    for (const auto& [values, every] : {std::pair{"'NEWYORK', 0, '', ''", "7"},
                                        {"'SYDNEY', 1, 'PC1', ''", "11"},
                                        {"'LONDON', 0, '', 'OLD'", "13"}}) {
      both(
          "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
          "LOCKED_BY, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY, RETRY_COUNT) SELECT DISTINCT '" +
          table + "', " + c.sid + ", " + values + ", '', 0 FROM " + table +
          " WHERE SYSTEM_ID > 800000 AND SYSTEM_ID % " + every + " = 0");
    }
    Exec(ReplaceAll(c.change, "{rows}", "SYSTEM_ID > 800000"));
    for (int k = 1; k <= kRows; ++k) {
      const std::string one =
          ReplaceAll(c.change, "{rows}", "SYSTEM_ID = " + std::to_string(800000 + k));
      ASSERT_EQ(sql->Execute(one), 0) << one << "\n" << sql->ErrorDescription();
    }
    EXPECT_EQ(inst.Value("LONDON",
                         "SELECT COUNT(DISTINCT SID) FROM DOCSADM.NEEDS_UPDATING WHERE "
                         "LAST_UPDATE IS NOT NULL"),
              c.keys_queued)
        << c.table;
    EXPECT_EQ(Queue(), QueueOf(per_row)) << c.table;
  }
  // The library took SQLite's statistics of the queue on the way.
  EXPECT_NE(
      inst.Value("LONDON", "SELECT stat FROM sqlite_stat1 WHERE idx = 'NEEDS_UPDATING_INDEX'"), "");
}

TEST_F(QueueTriggerRuns, AFailingTriggerTakesTheAdministratorsChangeBack) {
  // The queue table dropped by hand: every change of a table with a trigger fails.
  ASSERT_EQ(inst.Exec("LONDON", "DROP TABLE DOCSADM.NEEDS_UPDATING"), 0);
  EXPECT_EQ(inst.Exec("LONDON",
                      "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Money' WHERE GROUP_ID = 'FINANCE'"),
            -1);
  EXPECT_TRUE(Contains(inst.last_error(), "The trigger GROUPS_NEEDS_UPDATING failed at line "))
      << inst.last_error();
  EXPECT_TRUE(Contains(inst.last_error(), "Invalid object name 'NEEDS_UPDATING'.")) << inst.last_error();
  EXPECT_EQ(
      inst.Value("LONDON", "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = 'FINANCE'"),
      "Finance & Accounts");
}

}  // namespace
}  // namespace kest::testing
