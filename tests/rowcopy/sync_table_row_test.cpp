// The row copier on the sample installation: rows copied from LONDON into NEWYORK.

#include "rowcopy/row_copier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/text.h"
#include "core/core_state.h"
#include "core/library_connection.h"
#include "rowcopy/statement_builder.h"
#include "rowcopy_fixture.h"
#include "support/log_lines.h"

namespace kest::testing {
namespace {

class SyncTableRowTest : public RowCopyTest {
 protected:
  void SetUp() override { StartEmbedded(inst); }

  // The table's templates built in the source, as the queue processor sets them.
  void UseTemplates(const std::string& table) {
    ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
    StatementSet set;
    set.SelectStatement = BuildSQLStmt(p, table, "SELECT");
    set.UpdateStatement = BuildSQLStmt(p, table, "UPDATE");
    set.InsertStatement = BuildSQLStmt(p, table, "INSERT");
    set.SelSidFromKeyStatement = BuildSQLStmt(p, table, "SELSIDFROMKEY");
    p.rowcopy.SetCurrentStatements(set);
  }
  bool Copy(const std::string& table, const std::string& sid, const std::string& old_key = "",
            const std::string& old_foreign_key = "") {
    UseTemplates(table);
    return SyncTableRow(p, "LONDON", "NEWYORK", table, sid, old_key, old_foreign_key);
  }
  std::string London(const std::string& sql) { return inst.Value("LONDON", sql); }
  std::string NewYork(const std::string& sql) { return inst.Value("NEWYORK", sql); }
  std::string Sid(const std::string& library, const std::string& table, const std::string& where) {
    return inst.Value(library, "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + where);
  }
  std::string Count(const std::string& library, const std::string& table) {
    return inst.Value(library, "SELECT COUNT(*) FROM DOCSADM." + table);
  }
  void EnableExport(const std::string& table, const std::string& path) {
    rig.settings.SaveSetting(kProductName, "Rightfax", "ExportTable", table);
    rig.settings.SaveSetting(kProductName, "Rightfax", "EnableRightFax", "1");
    rig.settings.SaveSetting(kProductName, "Rightfax", "ExportDirectory", path);
  }

  TempInstallation inst;
};

TEST_F(SyncTableRowTest, InsertsAMatterWithItsClientTranslated) {
  // LONDON's M001 of client C002 has no counterpart in NEWYORK, where C002 has another key.
  const std::string sid = Sid("LONDON", "MATTER", "MATTER_NAME = 'Employment dispute'");
  const std::string matters = Count("NEWYORK", "MATTER");
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(ValInt(Count("NEWYORK", "MATTER")), ValInt(matters) + 1);
  const auto row = inst.Rows("NEWYORK",
                             "SELECT M.SYSTEM_ID, M.MATTER_ID, C.CLIENT_ID, M.OPEN_DATE FROM "
                             "DOCSADM.MATTER M JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID "
                             "WHERE M.MATTER_NAME = 'Employment dispute'");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][1], "M001");
  EXPECT_EQ(row[0][2], "C002");
  EXPECT_EQ(row[0][3], "2026-06-30 00:00:00");
  EXPECT_TRUE(Logged("Row not found - it will be added"));
  EXPECT_TRUE(Logged("Adding new row with System_ID " + row[0][0]));
  EXPECT_EQ(p.KestProgress.LabelInserts.Caption(), "1");
  EXPECT_EQ(p.KestProgress.LabelUpdates.Caption(), "");
  // Copied again, the same row is found and updated rather than added twice.
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(ValInt(Count("NEWYORK", "MATTER")), ValInt(matters) + 1);
  EXPECT_TRUE(Logged("Row found with System_ID " + row[0][0] + " - it will be updated"));
  EXPECT_EQ(p.KestProgress.LabelInserts.Caption(), "1");
  EXPECT_EQ(p.KestProgress.LabelUpdates.Caption(), "1");
}

// A key that runs through two tables: a note's matter is known by its MATTER_ID together with
// its client's CLIENT_ID, and NEWYORK holds a matter M001 for two clients.
TEST_F(SyncTableRowTest, KeyThroughAChainOfTablesFindsTheRightParent) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    ASSERT_EQ(inst.Exec(library,
                        "CREATE TABLE DOCSADM.MATTER_NOTE (SYSTEM_ID INT, NOTE_ID VARCHAR(10), "
                        "MATTER INT, NOTE_TEXT VARCHAR(64))"),
              0)
        << inst.last_error();
    Describe(inst, library,
             {{"MATTER_NOTE", "SYSTEM_ID", "P", "4"},
              {"MATTER_NOTE", "NOTE_ID", "C", "0"},
              {"MATTER_NOTE", "MATTER", "X", "4", "SYSTEM_ID", "MATTER"},
              {"MATTER_NOTE", "NOTE_TEXT", "", "0"}});
  }
  const std::string matter = Sid("LONDON", "MATTER", "MATTER_NAME = 'Employment dispute'");
  ASSERT_TRUE(Copy("MATTER", matter));
  const std::string target_matter = Sid("NEWYORK", "MATTER", "MATTER_NAME = 'Employment dispute'");
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.MATTER_NOTE VALUES (7101, 'N1', " + matter + ", 'First hearing')");
  ASSERT_TRUE(Copy("MATTER_NOTE", "7101"));
  EXPECT_EQ(NewYork("SELECT MATTER FROM DOCSADM.MATTER_NOTE WHERE NOTE_ID = 'N1'"), target_matter);
  // Found again by the whole key: updated, not added.
  inst.Exec("LONDON", "UPDATE DOCSADM.MATTER_NOTE SET NOTE_TEXT = 'Adjourned'");
  ASSERT_TRUE(Copy("MATTER_NOTE", "7101"));
  EXPECT_EQ(Count("NEWYORK", "MATTER_NOTE"), "1");
  EXPECT_EQ(NewYork("SELECT NOTE_TEXT FROM DOCSADM.MATTER_NOTE"), "Adjourned");
}

TEST_F(SyncTableRowTest, FormDefinitionArrivesWhole) {
  std::string definition = "<form name='LIT_PROF'>";
  while (definition.size() < 6000) definition += "<field>MATTER</field>";
  definition += "</form>";
  inst.Exec("LONDON", "UPDATE DOCSADM.FORMS SET FORM_DEFINITION = '" +
                          ReplaceAll(definition, "'", "''") + "' WHERE FORM_NAME = 'LIT_PROF'");
  ASSERT_TRUE(Copy("FORMS", Sid("LONDON", "FORMS", "FORM_NAME = 'LIT_PROF'")));
  EXPECT_EQ(NewYork("SELECT FORM_DEFINITION FROM DOCSADM.FORMS WHERE FORM_NAME = 'LIT_PROF'"),
            definition);
}

TEST_F(SyncTableRowTest, ARowIsFoundByItsCurrentKeyOrUnderItsOldOne) {
  const std::string london = Sid("LONDON", "MATTER", "MATTER_ID = 'M002'");
  const std::string newyork = Sid("NEWYORK", "MATTER", "MATTER_ID = 'M002'");
  // A changed name: found by its current key.
  inst.Exec("LONDON",
            "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Beta''s acquisition' WHERE "
            "SYSTEM_ID = " +
                london);
  ASSERT_TRUE(Copy("MATTER", london));
  EXPECT_EQ(NewYork("SELECT MATTER_NAME FROM DOCSADM.MATTER WHERE SYSTEM_ID = " + newyork),
            "Beta's acquisition");
  // A changed candidate key: found under the old one, so the row is renamed, not added.
  inst.Exec("LONDON", "UPDATE DOCSADM.MATTER SET MATTER_ID = 'M002-B' WHERE SYSTEM_ID = " + london);
  const std::string matters = Count("NEWYORK", "MATTER");
  ASSERT_TRUE(Copy("MATTER", london, "M002"));
  EXPECT_TRUE(Logged("Row with Old Candidate Key found - it will be updated"));
  EXPECT_EQ(NewYork("SELECT MATTER_ID FROM DOCSADM.MATTER WHERE SYSTEM_ID = " + newyork), "M002-B");
  EXPECT_EQ(Count("NEWYORK", "MATTER"), matters);
  // An old key that no longer exists: the current key decides.
  ASSERT_TRUE(Copy("MATTER", london, "NO-SUCH-KEY"));
  EXPECT_TRUE(Logged("Old Candidate Key not found"));
  EXPECT_EQ(Count("NEWYORK", "MATTER"), matters);
}

TEST_F(SyncTableRowTest, AnOldKeyAnotherRowHoldsNowIsFoundOnlyWhereThatRowIsNotThere) {
  // In LONDON a new department TAX was renamed TAXES, and then LEGAL was renamed TAX. NEWYORK
  // has LEGAL's rename already (its queue row is gone): the row there with TAX is LEGAL's copy.
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (7001, 'TAXES', "
            "'Tax')");
  inst.Exec("LONDON", "UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'TAX' WHERE DEPT_ID = 'LEGAL'");
  const std::string legal = Sid("LONDON", "DEPARTMENT", "DEPT_ID = 'TAX'");
  inst.Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE SID = " + legal);
  inst.Exec("NEWYORK", "UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'TAX' WHERE DEPT_ID = 'LEGAL'");
  const std::string legal_ny = Sid("NEWYORK", "DEPARTMENT", "DEPT_ID = 'TAX'");
  ASSERT_TRUE(Copy("DEPARTMENT", "7001", "TAX"));
  EXPECT_TRUE(Logged("The row with the Old Candidate Key is the copy of row " + legal +
                     " of library LONDON, which holds that key now - it is not updated"));
  EXPECT_EQ(NewYork("SELECT DEPT_ID || ' ' || DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE SYSTEM_ID "
                    "= " +
                    legal_ny),
            "TAX Legal");
  EXPECT_EQ(NewYork("SELECT DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE DEPT_ID = 'TAXES'"), "Tax");

  // FIN took the key ARB that 7002 gave up, but FIN's rename has not reached NEWYORK yet: the
  // row there with ARB is 7002's own earlier copy, and is renamed.
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (7002, 'ARB2', "
            "'Arbitration')");
  inst.Exec("NEWYORK",
            "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (27002, 'ARB', "
            "'Arbitration')");
  inst.Exec("LONDON", "UPDATE DOCSADM.DEPARTMENT SET DEPT_ID = 'ARB' WHERE DEPT_ID = 'FIN'");
  const std::string departments = Count("NEWYORK", "DEPARTMENT");
  ASSERT_TRUE(Copy("DEPARTMENT", "7002", "ARB"));
  EXPECT_EQ(NewYork("SELECT DEPT_ID FROM DOCSADM.DEPARTMENT WHERE SYSTEM_ID = 27002"), "ARB2");
  EXPECT_EQ(Count("NEWYORK", "DEPARTMENT"), departments);
}

TEST_F(SyncTableRowTest, OldForeignKeyFindsTheRowOfARenamedParent) {
  // LONDON renamed client C001 to C001X; NEWYORK holds both names, its matters still under C001.
  inst.Exec("LONDON", "UPDATE DOCSADM.CLIENT SET CLIENT_ID = 'C001X' WHERE CLIENT_ID = 'C001'");
  inst.Exec("NEWYORK",
            "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES "
            "(9001, 'C001X', 'Acme Holdings')");
  const std::string london = Sid("LONDON", "MATTER", "MATTER_ID = 'M002'");
  const std::string newyork = Sid("NEWYORK", "MATTER", "MATTER_ID = 'M002'");
  const std::string matters = Count("NEWYORK", "MATTER");
  ASSERT_TRUE(Copy("MATTER", london, "", "C001"));
  EXPECT_TRUE(Logged("Setting CLIENT_ID to old foreign key C001"));
  EXPECT_EQ(Count("NEWYORK", "MATTER"), matters);
  EXPECT_EQ(NewYork("SELECT CLIENT_ID FROM DOCSADM.MATTER WHERE SYSTEM_ID = " + newyork), "9001");
}

TEST_F(SyncTableRowTest, PeopleTakeTheirGroupByNameAndDocsUsersWhenNone) {
  // MOREILLY exists in both: updated, her apostrophe intact.
  const std::string mary = Sid("LONDON", "PEOPLE", "USER_ID = 'MOREILLY'");
  inst.Exec("LONDON",
            "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'Mary O''Reilly-Byrne', "
            "LAST_LOGIN_TIME = '09:00' WHERE SYSTEM_ID = " +
                mary);
  ASSERT_TRUE(Copy("PEOPLE", mary));
  const auto row =
      inst.Rows("NEWYORK",
                "SELECT P.FULL_NAME, G.GROUP_ID, P.LAST_LOGIN_TIME FROM DOCSADM.PEOPLE P "
                "LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP WHERE "
                "P.USER_ID = 'MOREILLY'");
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][0], "Mary O'Reilly-Byrne");
  EXPECT_EQ(row[0][1], "LITIGATION");
  EXPECT_EQ(row[0][2], "");  // the login columns are never copied

  // KLEE is new to NEWYORK; without a primary group she is given DOCS_USERS.
  const std::string kim = Sid("LONDON", "PEOPLE", "USER_ID = 'KLEE'");
  inst.Exec("LONDON", "UPDATE DOCSADM.PEOPLE SET PRIMARY_GROUP = NULL WHERE SYSTEM_ID = " + kim);
  ASSERT_TRUE(Copy("PEOPLE", kim));
  EXPECT_TRUE(Logged("Forcing Primary Group to DOCS_USERS"));
  EXPECT_EQ(NewYork("SELECT G.GROUP_ID FROM DOCSADM.PEOPLE P JOIN DOCSADM.GROUPS G ON "
                    "G.SYSTEM_ID = P.PRIMARY_GROUP WHERE P.USER_ID = 'KLEE'"),
            "DOCS_USERS");
}

TEST_F(SyncTableRowTest, PeopleOptionsForceTheTargetsLibraryAndDocumentServer) {
  const std::string john = Sid("LONDON", "PEOPLE", "USER_ID = 'JSMITH'");
  const std::string person =
      "SELECT P.PRIMARY_LIB, D.LOCATION FROM DOCSADM.PEOPLE P LEFT JOIN DOCSADM.DOCSERVERS D ON "
      "D.SYSTEM_ID = P.TARGET_DOCSRVR WHERE P.USER_ID = 'JSMITH'";
  inst.Exec("NEWYORK",
            "UPDATE DOCSADM.DOCSPARMS SET PRIMARY_DOCSRVR = (SELECT SYSTEM_ID FROM "
            "DOCSADM.DOCSERVERS WHERE LOCATION = 'NEWYORK_DS1')");
  ASSERT_TRUE(Copy("PEOPLE", john));
  EXPECT_EQ(inst.Rows("NEWYORK", person),
            (std::vector<std::vector<std::string>>{{"LONDON", "LONDON_DS1"}}));

  p.KestSync.CheckForcePrimaryLib.SetValue(1);
  p.KestSync.CheckForceTargetDocsrvr.SetValue(1);
  ASSERT_TRUE(Copy("PEOPLE", john));
  EXPECT_EQ(inst.Rows("NEWYORK", person),
            (std::vector<std::vector<std::string>>{{"NEWYORK", "NEWYORK_DS1"}}));
  EXPECT_TRUE(Logged("Forcing Primary Library to NEWYORK"));
  EXPECT_TRUE(Logged("Forcing Default Docsrvr to NEWYORK_DS1"));
}

TEST_F(SyncTableRowTest, ARowGoneFromTheSourceLeavesTheTargetAlone) {
  const std::string matters = Count("NEWYORK", "MATTER");
  EXPECT_TRUE(Copy("MATTER", "987654"));
  EXPECT_TRUE(
      Logged("Warning: Unable to retrieve information on row 987654 from table MATTER in "
             "library LONDON - will remove from NEEDS_UPDATING"));
  EXPECT_EQ(Count("NEWYORK", "MATTER"), matters);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  // Without a SELECT template nothing is done at all.
  p.rowcopy.SelectStatement.clear();
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_FALSE(SyncTableRow(p, "LONDON", "NEWYORK", "MATTER", "1", "", ""));
  EXPECT_EQ(CurrentLibraryName(p), "NEWYORK");
}

TEST_F(SyncTableRowTest, ARowWithoutANaturalKeyIsNeitherCopiedNorMergedWithAnother) {
  // Three document types without a type id: found by an empty key, each would be written onto
  // the first one's copy.
  for (const char* values :
       {"7001, NULL, 'Unassigned'", "7002, NULL, 'Scanned'", "7003, '', 'Imported'"}) {
    ASSERT_EQ(inst.Exec("LONDON", std::string("INSERT INTO DOCSADM.DOCUMENTTYPES (SYSTEM_ID, "
                                              "TYPE_ID, DESCRIPTION) VALUES (") +
                                      values + ")"),
              1);
  }
  const std::string types = Count("NEWYORK", "DOCUMENTTYPES");
  for (const char* sid : {"7001", "7002", "7003", "7001"}) {
    EXPECT_FALSE(Copy("DOCUMENTTYPES", sid)) << sid;
    EXPECT_TRUE(Logged(std::string("Error: DOCUMENTTYPES row ") + sid +
                       " holds no value in its candidate key (TYPE_ID) - it cannot be told from "
                       "the other rows of the table and is not copied"))
        << sid;
  }
  EXPECT_EQ(Count("NEWYORK", "DOCUMENTTYPES"), types);
  // A key with a value is copied as before.
  inst.Exec("LONDON",
            "UPDATE DOCSADM.DOCUMENTTYPES SET TYPE_ID = 'UNASSIGNED' WHERE SYSTEM_ID = 7001");
  EXPECT_TRUE(Copy("DOCUMENTTYPES", "7001"));
  EXPECT_EQ(NewYork("SELECT DESCRIPTION FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'UNASSIGNED'"),
            "Unassigned");
}

TEST_F(SyncTableRowTest, FolderRowsAreReadThroughTheirAlias) {
  const std::string folder = Sid("LONDON", "FOLDER", "DOCNUMBER = 101");
  ASSERT_TRUE(Copy("FOLDER", folder));
  EXPECT_EQ(NewYork("SELECT PATH FROM DOCSADM.FOLDER WHERE DOCNUMBER = 101"),
            "\\\\lon-dms-01\\docs\\101.docx");
}

// A reference to a row the target does not have fails the row, naming what is missing, rather
// than writing NULL: the reference would be lost for good, and a matter written without its
// client would be added a second time when its client arrives. Once the target has the row, the
// copy goes through. A reference the source row does not hold is written as NULL.
TEST_F(SyncTableRowTest, AReferenceTheTargetLacksFailsTheRowUntilItArrives) {
  const std::string kim = Sid("LONDON", "PEOPLE", "USER_ID = 'KLEE'");
  const std::string people = Count("NEWYORK", "PEOPLE");
  EXPECT_FALSE(Copy("PEOPLE", kim));
  EXPECT_EQ(Count("NEWYORK", "PEOPLE"), people);
  EXPECT_TRUE(Logged("Error: PEOPLE row " + kim +
                     " refers to the GROUPS row with GROUP_ID = 'FINANCE', which library NEWYORK "
                     "does not have - the row is not copied until it has"));

  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES (7001, 'C777', "
            "'Seven')");
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID) VALUES "
            "(7002, 'M777', 'Lucky', 7001)");
  const std::string matters = Count("NEWYORK", "MATTER");
  EXPECT_FALSE(Copy("MATTER", "7002"));
  EXPECT_EQ(Count("NEWYORK", "MATTER"), matters);
  ASSERT_TRUE(Copy("CLIENT", "7001"));
  ASSERT_TRUE(Copy("MATTER", "7002"));
  inst.Exec("LONDON", "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Luckier' WHERE SYSTEM_ID = 7002");
  ASSERT_TRUE(Copy("MATTER", "7002"));
  EXPECT_EQ(inst.Rows("NEWYORK",
                      "SELECT M.MATTER_NAME, C.CLIENT_ID FROM DOCSADM.MATTER M JOIN "
                      "DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID WHERE M.MATTER_ID = 'M777'"),
            (std::vector<std::vector<std::string>>{{"Luckier", "C777"}}));

  // Without a document server in the source there is nothing to look up: NULL it is.
  inst.Exec("NEWYORK", "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (9100, 'FINANCE')");
  ASSERT_TRUE(Copy("PEOPLE", kim));
  EXPECT_EQ(NewYork("SELECT COALESCE(P.TARGET_DOCSRVR, 'null') || ' ' || G.GROUP_ID FROM "
                    "DOCSADM.PEOPLE P JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP "
                    "WHERE P.USER_ID = 'KLEE'"),
            "null FINANCE");
}

// A number column's value stands bare in the statements: one that is not a plain number would run
// as SQL in the target (this one would rewrite every document type there). The row fails.
TEST_F(SyncTableRowTest, ANumberColumnThatHoldsTextFailsTheRow) {
  const std::string memo = Sid("LONDON", "DOCUMENTTYPES", "TYPE_ID = 'MEMO'");
  const auto before = inst.Rows("NEWYORK", "SELECT * FROM DOCSADM.DOCUMENTTYPES ORDER BY 1");
  for (const char* value : {"1, TYPE_ID = TYPE_ID --", "7-2"}) {
    inst.Exec("LONDON", "UPDATE DOCSADM.DOCUMENTTYPES SET RETENTION_DAYS = '" +
                            ReplaceAll(value, "'", "''") + "' WHERE SYSTEM_ID = " + memo);
    EXPECT_FALSE(Copy("DOCUMENTTYPES", memo)) << value;
    EXPECT_EQ(inst.Rows("NEWYORK", "SELECT * FROM DOCSADM.DOCUMENTTYPES ORDER BY 1"), before)
        << value;
    EXPECT_TRUE(Logged("Error: DOCUMENTTYPES row " + memo + " holds '" + value +
                       "' in its number column RETENTION_DAYS, which is not a number - the row is "
                       "not copied"))
        << value;
  }
  // A number with a fraction is kept as the INT column keeps it.
  inst.Exec("LONDON",
            "UPDATE DOCSADM.DOCUMENTTYPES SET RETENTION_DAYS = -2.5 WHERE SYSTEM_ID = " + memo);
  ASSERT_TRUE(Copy("DOCUMENTTYPES", memo));
  EXPECT_EQ(NewYork("SELECT RETENTION_DAYS FROM DOCSADM.DOCUMENTTYPES WHERE TYPE_ID = 'MEMO'"),
            "-2");
}

// Every failure leaves the target as it was and the row in the queue (result false).
TEST_F(SyncTableRowTest, FailuresWriteNothing) {
  // KLEE is new to NEWYORK; her primary group FINANCE is looked up there.
  const std::string kim = Sid("LONDON", "PEOPLE", "USER_ID = 'KLEE'");
  inst.Exec("NEWYORK", "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (9100, 'FINANCE')");
  auto& faults = inst.faults();
  struct Case {
    const char* name;
    std::function<void()> inject;
    const char* logged;
  } cases[] = {
      {"the row query fails", [&] { faults.fail_matching = "WHERE DOCSADM.PEOPLE.SYSTEM_ID"; },
       "Error: Unable to read row "},
      {"the current-key look-up fails",
       [&] { faults.fail_matching = "SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE"; },
       "Error: SQL problem attempting to retrieve a matching row - cannot continue"},
      {"a reference look-up fails",
       [&] { faults.fail_matching = "FROM DOCSADM.GROUPS WHERE GROUP_ID"; },
       "Error: SQL problem attempting to retrieve the above column value - cannot continue"},
      {"no new key", [&] { faults.zero_keys = 1; },
       "Error: Unable to retrieve System_ID for inserting new row - cannot continue."},
      {"the insert fails", [&] { faults.fail_matching = "INSERT INTO DOCSADM.PEOPLE"; },
       "Error: Row not inserted (Error code:1)"},
  };
  const std::string people = Count("NEWYORK", "PEOPLE");
  for (const auto& c : cases) {
    faults.fail_matching.clear();
    faults.fail_matching_times = 1;
    c.inject();
    EXPECT_FALSE(Copy("PEOPLE", kim)) << c.name;
    EXPECT_EQ(Count("NEWYORK", "PEOPLE"), people) << c.name;
    const auto lines = LogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return StartsWith(l, c.logged);
    })) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.name;
  }
  // A reference look-up that finds two rows stops the row too.
  ASSERT_EQ(inst.Exec("NEWYORK", "DROP INDEX GROUPS_CK"), 0) << inst.last_error();
  inst.Exec("NEWYORK", "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (9101, 'FINANCE')");
  inst.Exec("NEWYORK", "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID) VALUES (9102, 'FINANCE')");
  EXPECT_FALSE(Copy("PEOPLE", kim));
  EXPECT_TRUE(
      Logged("Error: more than one value returned attempting to retrieve the above "
             "column value - cannot continue"));
  EXPECT_EQ(Count("NEWYORK", "PEOPLE"), people);
}

TEST_F(SyncTableRowTest, AnAddedOrChangedMatterWritesItsExportLineOnce) {
  const auto file = dir / "codechg.csv";
  EnableExport("MATTER", file.string());
  const std::string sid = Sid("LONDON", "MATTER", "MATTER_NAME = 'Employment dispute'");
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(ReadFile(file), "A,C002,M001,O'Brien & Sons (Employment dispute)\r\n");
  // The same values again, now as a change: not written twice.
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(ReadFile(file), "A,C002,M001,O'Brien & Sons (Employment dispute)\r\n");
  // A changed name gives a "C," line.
  inst.Exec("LONDON",
            "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Dispute, settled' WHERE "
            "SYSTEM_ID = " +
                sid);
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(ReadFile(file),
            "A,C002,M001,O'Brien & Sons (Employment dispute)\r\n"
            "C,C002,M001,O'Brien & Sons (Dispute, settled)\r\n");
  const std::string two_lines = ReadFile(file);
  // Another table exports nothing.
  ASSERT_TRUE(Copy("CLIENT", Sid("LONDON", "CLIENT", "CLIENT_ID = 'C003'")));
  EXPECT_EQ(ReadFile(file), two_lines);
  // Nor does a disabled export.
  rig.settings.SaveSetting(kProductName, "Rightfax", "EnableRightFax", "0");
  inst.Exec("LONDON", "UPDATE DOCSADM.MATTER SET MATTER_NAME = 'Closed' WHERE SYSTEM_ID = " + sid);
  ASSERT_TRUE(Copy("MATTER", sid));
  EXPECT_EQ(ReadFile(file), two_lines);
  // A path that cannot be written fails the row although it was written.
  EnableExport("MATTER", (dir / "no-such-folder" / "x.csv").string());
  EXPECT_FALSE(Copy("MATTER", sid));
  EXPECT_TRUE(Logged("Error: #75 was generated by ExportRightFaxLine"));
  EXPECT_EQ(NewYork("SELECT COUNT(*) FROM DOCSADM.MATTER WHERE MATTER_NAME = 'Closed'"), "1");
}

// The export settings are read at the first export of a statement set, not for every copied
// row: a change made meanwhile counts from the next batch on.
TEST_F(SyncTableRowTest, ExportSettingsAreReadOncePerStatementSet) {
  const auto file = dir / "codechg.csv";
  EnableExport("MATTER", file.string());
  const std::string sid = Sid("LONDON", "MATTER", "MATTER_NAME = 'Employment dispute'");
  auto rename_and_copy = [&](const std::string& name) {
    inst.Exec("LONDON",
              "UPDATE DOCSADM.MATTER SET MATTER_NAME = '" + name + "' WHERE SYSTEM_ID = " + sid);
    return SyncTableRow(p, "LONDON", "NEWYORK", "MATTER", sid, "", "");
  };
  UseTemplates("MATTER");
  ASSERT_TRUE(rename_and_copy("Hearing set"));
  rig.settings.SaveSetting(kProductName, "Rightfax", "EnableRightFax", "0");
  ASSERT_TRUE(rename_and_copy("Adjourned"));
  const std::string both =
      "A,C002,M001,O'Brien & Sons (Hearing set)\r\n"
      "C,C002,M001,O'Brien & Sons (Adjourned)\r\n";
  EXPECT_EQ(ReadFile(file), both);
  UseTemplates("MATTER");
  ASSERT_TRUE(rename_and_copy("Closed"));
  EXPECT_EQ(ReadFile(file), both);
}

}  // namespace
}  // namespace kest::testing
