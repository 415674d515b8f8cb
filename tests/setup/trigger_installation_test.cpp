// "&Make Triggers": the queue table brought up to date, the keys worked out from the data
// dictionary, the triggers created, verified and ordered in each engine, and the summary; on
// the embedded installation, and for Oracle on a scripted one.

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "setup/setup_fixture.h"

namespace kest::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs the trigger installation end to end and judges it by what it leaves behind: the triggers
// and columns in the library, the message boxes and the log. A test first bends the library, its
// dictionary or the fault settings, then starts the program and ticks tables through MakeTriggers,
// since what the program learns on connecting must already be in place. The trigger text is read
// back from the library and searched for telling fragments. OracleInstallation has no real
// library: it scripts the SQL answers and checks the statements sent instead. Boxes are read by
// position, so one more or one fewer question shifts the indices.
class TriggerInstallation : public SetupTest {
 protected:
  // A queue table of an older version in NEWYORK: no OLD_FOREIGN_KEY, no LAST_UPDATE.
  void OlderQueue(const std::string& library) {
    // The eight columns here are the base for the counts further down: 8 means untouched, 9 means
    // one column was added. A failed ASSERT leaves just this helper, so the calling test would
    // still run on.
    ASSERT_EQ(inst.Exec(library,
                        "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME Varchar(32) NULL, "
                        "LOCKED_BY Varchar(32) NULL, SID Int NULL, RETRY_COUNT Int NULL, STATUS "
                        "Int NULL, OLD_CANDIDATE_KEY Varchar(64) NULL, TARGET_LIBRARY Varchar(32) "
                        "NULL, LOCK_TIME DateTime NULL)"),
              0)
        << inst.last_error();
  }
  // Gives each dictionary row of the queue table as name, space and length, for example
  // "OLD_FOREIGN_KEY 128". Ordering by SYSTEM_ID puts the columns in the order of their keys, so
  // tests can compare the whole list.
  std::vector<std::string> Registered(const std::string& library) {
    std::vector<std::string> columns;
    for (const auto& row : inst.Rows(library,
                                     "SELECT COLNAME, COL_LENGTH FROM DOCSADM.DOCSCOLUMN WHERE "
                                     "TBNAME = 'NEEDS_UPDATING' ORDER BY SYSTEM_ID")) {
      columns.push_back(row[0] + " " + row[1]);
    }
    return columns;
  }
};

TEST_F(TriggerInstallation, AnOlderQueueIsBroughtUpToDateBeforeTheTriggers) {
  OlderQueue("NEWYORK");
  Start();
  MakeTriggers("NEWYORK", {"MATTER"});
  // Being last shows that LAST_UPDATE was added after OLD_FOREIGN_KEY, an order the missing-key
  // test relies on too.
  EXPECT_EQ(Columns("NEWYORK", "NEEDS_UPDATING").back(), "LAST_UPDATE");
  EXPECT_EQ(Registered("NEWYORK"),
            (std::vector<std::string>{"OLD_FOREIGN_KEY 128", "LAST_UPDATE 0"}));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Adding OLD_FOREIGN_KEY column to NEEDS_UPDATING"));
  EXPECT_TRUE(Contains(log, "Adding LAST_UPDATE column to NEEDS_UPDATING"));
  // The column was not registered when the installation began: no foreign candidate key yet.
  EXPECT_FALSE(Contains(TriggerText("NEWYORK", "MATTER_NEEDS_UPDATING"), "@FOREIGN_KEY"));

  // The second installation finds both columns registered: it must add no duplicate dictionary
  // rows, and it can now build the foreign key part that the first one had to leave out.
  MakeTriggers("NEWYORK", {"MATTER"});
  EXPECT_EQ(Registered("NEWYORK").size(), 2u);
  const std::string matter = TriggerText("NEWYORK", "MATTER_NEEDS_UPDATING");
  EXPECT_TRUE(Contains(matter, "DECLARE @FOREIGN_KEY VARCHAR(8000) ")) << matter;
  EXPECT_TRUE(
      Contains(Log(), "Foreign Candidate Key CLIENT_ID found with link to CLIENT.SYSTEM_ID"));
}

TEST_F(TriggerInstallation, OnlyTheOwnerMayAddAMissingColumn) {
  OlderQueue("NEWYORK");
  // LONDON gets the same user as NEWYORK, so the two differ in their queue tables and not in their
  // rights. That makes LONDON the counterexample at the end of the test.
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Configure(library, [](auto& l) { l.session_user = "JSMITH"; });
  }
  // The installation drops the triggers of unticked tables too, as the Oracle test shows. This one
  // on GROUPS would therefore vanish if the table loop ran, although just PEOPLE is ticked.
  ASSERT_EQ(inst.Exec("NEWYORK",
                      "CREATE TRIGGER GROUPS_NEEDS_UPDATING ON DOCSADM.GROUPS FOR "
                      "INSERT AS SET NOCOUNT ON"),
            0);
  Start();
  MakeTriggers("NEWYORK", {"PEOPLE"});
  const auto boxes = Boxes();
  // Fatal on purpose, because the next checks index into the list.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1],
            "Warning! KestSync needs to add a new OLD_FOREIGN_KEY column to the NEEDS_UPDATING "
            "table in library NEWYORK but cannot because you are not logged in as the SQL "
            "databsae owner. You cannot continue to use this version of KestSync until this "
            "column is added.");
  EXPECT_EQ(boxes[2],
            "Error: Unable to complete the setup of KestSync in library NEWYORK - "
            "trigger creation unsuccessful");
  // Nothing of the table loop ran.
  EXPECT_EQ(Triggers("NEWYORK"), (Rows{{"GROUPS_NEEDS_UPDATING", "GROUPS", ""}}));
  // Still the eight columns OlderQueue made, so neither missing column was added.
  EXPECT_EQ(Columns("NEWYORK", "NEEDS_UPDATING").size(), 8u);
  w.ButtonCancel_Click();

  // With both columns present another user installs as the owner does.
  MakeTriggers("LONDON", {"PEOPLE"});
  EXPECT_EQ(Triggers("LONDON").size(), 1u);
}

TEST_F(TriggerInstallation, AMissingKeyLeavesTheAddedColumnForTheNextTime) {
  OlderQueue("NEWYORK");
  Start();
  // One key request comes back as zero. The fault is used up by the first installation: the second
  // gets its keys without a reset here.
  e.faults().zero_keys = 1;
  MakeTriggers("NEWYORK", {"GROUPS"});
  // Eight columns plus OLD_FOREIGN_KEY. The column is added before its dictionary key is fetched,
  // so it stays when the key fails, and the run stops before LAST_UPDATE.
  EXPECT_EQ(Columns("NEWYORK", "NEEDS_UPDATING").size(), 9u);
  EXPECT_TRUE(Registered("NEWYORK").empty());
  EXPECT_TRUE(Triggers("NEWYORK").empty());
  EXPECT_TRUE(Contains(Log(),
                       "Error: Unable to retrieve System_ID for inserting new row into "
                       "library NEWYORK.\r\n(Note: This is a known OpenText issue "
                       "described in SD017875)"));

  // The next time the ALTER fails, is reported, and the column is registered.
  MakeTriggers("NEWYORK", {"GROUPS"});
  // OLD_FOREIGN_KEY is registered although its ALTER failed this time. If registration depended on
  // the ALTER succeeding, a column left half done would never get its dictionary row.
  EXPECT_EQ(Registered("NEWYORK"),
            (std::vector<std::string>{"OLD_FOREIGN_KEY 128", "LAST_UPDATE 0"}));
  EXPECT_EQ(Triggers("NEWYORK").size(), 1u);
}

TEST_F(TriggerInstallation, TheTriggersTakeTheKeysTheDictionaryGives) {
  // DEPARTMENT loses its parent key; DOCUMENTTYPES gets a second candidate key.
  ASSERT_EQ(inst.Exec("LONDON",
                      "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = '' WHERE TBNAME = "
                      "'DEPARTMENT' AND CMSKEY = 'P'"),
            1);
  // The result of 1 proves that the dictionary had this row to change; with 0 the table would keep
  // a single candidate key and the test would check nothing.
  ASSERT_EQ(inst.Exec("LONDON",
                      "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = "
                      "'DOCUMENTTYPES' AND COLNAME = 'DESCRIPTION'"),
            1);
  Start();
  Open("LONDON");
  // A target whose name holds an apostrophe is quoted as a literal.
  w.LibBox.Item(0).SetCaption("O'BRIEN");
  // Unticking one target forces the trigger to list the libraries it queues for. With every target
  // ticked no list is written, and the quoting of the apostrophe could not be seen.
  w.LibBox.Item(1).SetValue(0);
  MakeTriggers("LONDON", {"DEPARTMENT", "DOCUMENTTYPES", "ZR_OFFICES", "NETWORK_ALIASES"});

  // Four tables are ticked and DEPARTMENT gets no trigger, which leaves 3. Its missing parent key
  // goes to the log but is not counted among the errors.
  EXPECT_EQ(Boxes().back(), "3 trigger(s) created with 0 error(s).");
  const std::string log = Log();
  EXPECT_TRUE(Contains(log,
                       "Error: Cannot create trigger - DEPARTMENT has no Parent Key (ie, "
                       "SYSTEM_ID)"));
  EXPECT_TRUE(Contains(log,
                       "More than one key was found for DOCUMENTTYPES - cannot use the "
                       "Old_Candidate_Key feature for this table"));
  EXPECT_TRUE(Contains(log, "Parent Key for ZR_OFFICES is SYSTEM_ID"));
  const std::string types = TriggerText("LONDON", "DOCUMENTTYPES_NEEDS_UPDATING");
  // With two candidate keys there is no single old key to compare, so the header names INSERT
  // alone and the text never selects @OLDCKEY.
  EXPECT_TRUE(Contains(types, "\r\nFOR INSERT AS \r\n")) << types;
  EXPECT_FALSE(Contains(types, "@OLDCKEY = (SELECT"));
  EXPECT_TRUE(Contains(types, "\r\n AND RL.LIBRARY_NAME IN ('O''BRIEN')\r\n"));
  // NETWORK_ALIASES: the mapped key, no key discovery.
  const std::string aliases = TriggerText("LONDON", "NETWORK_ALIASES_NEEDS_UPDATING");
  // The value taken from the new row is PERSONORGROUP, the alias's owner, and not the SYSTEM_ID of
  // the alias itself.
  EXPECT_TRUE(Contains(aliases, "SELECT INSERTED.PERSONORGROUP FROM INSERTED \r\n"));
  EXPECT_FALSE(Contains(log, "Identifying Candidate Key for NETWORK_ALIASES"));
  EXPECT_EQ(Triggers("LONDON").size(), 3u);
}

TEST_F(TriggerInstallation, AnArchiveLibraryQueuesForDisabledLibrariesToo) {
  // The mere presence of this table makes the installation ask the archive question; it needs no
  // rows.
  ASSERT_EQ(inst.Exec("LONDON", "CREATE TABLE DOCSADM.NEEDS_ARCHIVING (SID INT)"), 0);
  Start();
  MakeTriggers("LONDON", {"GROUPS", "LOOKUP_SECURITY"});
  EXPECT_EQ(Boxes()[1], "Are you setting up KestSync to process changes to an Archive library?");
  const std::string filter = "AND (RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1'))";
  // Without this filter GROUPS changes are queued for disabled libraries as well. LOOKUP_SECURITY
  // keeps the filter even in an archive library, so the exception does not reach every table.
  EXPECT_FALSE(Contains(TriggerText("LONDON", "GROUPS_NEEDS_UPDATING"), filter));
  EXPECT_TRUE(Contains(TriggerText("LONDON", "LOOKUP_SECURITY_NEEDS_UPDATING"), filter));
}

TEST_F(TriggerInstallation, EachEngineVerifiesAndOrdersTheTriggersInItsWay) {
  // One row per engine number, with what the installation must do there. Adding an engine means
  // deciding both its trigger order and whether dropping a missing trigger shows up as an error.
  struct Case {
    std::int32_t engine;
    const char* people_order;  // "" when no order is set
    bool plain_drop;
  };
  // Between them the cases separate the two traits: 6 sets an order and drops plainly, 4 does
  // neither, and 10 sets an order without the failing drop.
  const Case cases[] = {{6, "First", true}, {4, "", false}, {10, "First", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    Configure("LONDON", [&](auto& l) { l.engine = c.engine; });
    // Clears what the previous case created, so that each engine's drop meets a missing trigger.
    // The row count varies from case to case, hence the check for any result that is not negative.
    ASSERT_GE(inst.Exec("LONDON", "DELETE FROM _dm_triggers"), 0);
    // Each engine is learned at the first connection of a program's life.
    EmbeddedProgram other(inst, "PC" + std::to_string(c.engine));
    // Saved before Start, so that the setting is there when this program begins; its log is
    // searched below.
    other.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    other.Start({});
    other.ui.default_answer = mb::kAnswerYes;
    Program& q = *other.program;
    ASSERT_EQ(q.core.DatabaseEngine, c.engine);
    inst.chooser.answer = "LONDON";
    q.KestSync.MNSetup_Click();
    TickOnly(q.KestLibSetup.TableBox, {"PEOPLE", "GROUPS"});
    q.KestLibSetup.ButtonBuildTriggers_Click();
    // The first character of people_order decides what GROUPS expects: "First" gives "Last" for
    // GROUPS, while "" ends at once and gives "" for both tables.
    EXPECT_EQ(Triggers("LONDON"),
              (Rows{{"GROUPS_NEEDS_UPDATING", "GROUPS", *c.people_order ? "Last" : ""},
                    {"PEOPLE_NEEDS_UPDATING", "PEOPLE", c.people_order}}));
    EXPECT_EQ(other.ui.boxes.back().prompt, "2 trigger(s) created with 0 error(s).");
    // A plain drop of a missing trigger fails, is reported, and the installation goes on.
    EXPECT_EQ(Contains(other.Log(),
                       "SQL Instruction on LONDON\r\ndrop trigger "
                       "DOCSADM.PEOPLE_NEEDS_UPDATING\r\nError: "),
              c.plain_drop);
    // A wider check than the one before it: where the drop is not plain, no statement of the whole
    // installation may log an SQL error.
    EXPECT_EQ(Contains(other.Log(), " SQL Error #"), c.plain_drop);
  }
}

TEST_F(TriggerInstallation, ATriggerTheLibraryRejectsIsCountedAsAnError) {
  Start();
  // The fault is chosen by statement text, so it hits the creation for PEOPLE and leaves the one
  // for GROUPS alone.
  e.faults().fail_matching = "CREATE TRIGGER DOCSADM.PEOPLE_NEEDS_UPDATING";
  MakeTriggers("LONDON", {"PEOPLE", "GROUPS"});
  EXPECT_EQ(Triggers("LONDON"), (Rows{{"GROUPS_NEEDS_UPDATING", "GROUPS", "Last"}}));
  const std::string summary = Boxes().back();
  // Just the beginning is compared, because the reason that follows comes from the failing
  // statement.
  EXPECT_TRUE(StartsWith(summary,
                         "1 trigger(s) created with 1 error(s).\r\n\r\nError: Trigger for "
                         "PEOPLE was NOT created: "))
      << summary;
  EXPECT_EQ(ui.boxes.back().style, mb::kExclamation);
  EXPECT_TRUE(Contains(Log(), "Error: Trigger for PEOPLE was NOT created"));
}

// The dictionary names a candidate key that the table does not have: the library refuses the
// trigger when it is created, the summary says why, and the table keeps taking changes.
TEST_F(TriggerInstallation, ATextNamingAColumnTheTableLacksIsRefusedWithItsReason) {
  // Changes the dictionary alone; the table itself still has DEPT_ID. The installation trusts the
  // dictionary, so the mismatch comes to light when the library reads the trigger text.
  ASSERT_EQ(inst.Exec("LONDON",
                      "UPDATE DOCSADM.DOCSCOLUMN SET COLNAME = 'DEPT_CODE' WHERE TBNAME = "
                      "'DEPARTMENT' AND COLNAME = 'DEPT_ID'"),
            1);
  Start();
  MakeTriggers("LONDON", {"DEPARTMENT", "GROUPS"});
  EXPECT_EQ(Triggers("LONDON"), (Rows{{"GROUPS_NEEDS_UPDATING", "GROUPS", "Last"}}));
  const std::string summary = Boxes().back();
  EXPECT_TRUE(StartsWith(summary,
                         "1 trigger(s) created with 1 error(s).\r\n\r\nError: Trigger for "
                         "DEPARTMENT was NOT created: "))
      << summary;
  // The text stops before the line number, which would shift with any change to the trigger's
  // layout.
  EXPECT_TRUE(Contains(summary, "Invalid column name 'DEPT_CODE' (line ")) << summary;
  // Both statements would fail if a broken trigger had been left on DEPARTMENT, so their success
  // shows that the refusal left none behind.
  EXPECT_EQ(inst.Exec("LONDON",
                      "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES "
                      "(7401, 'TAX', 'Tax')"),
            1)
      << inst.last_error();
  // The UPDATE has no WHERE and reaches every row: the one just inserted and the two already
  // there, 3 in all.
  EXPECT_EQ(inst.Exec("LONDON", "UPDATE DOCSADM.DEPARTMENT SET DEPT_NAME = 'Taxes'"), 3)
      << inst.last_error();
}

TEST_F(TriggerInstallation, AnUnexpectedErrorEndsTheInstallationWhereItIs) {
  for (const char* table : {"GROUPS", "PEOPLE"}) {
    // Both tables start with an old trigger whose order is empty. That tells it apart from one the
    // installation made, which would carry "First" or "Last" here.
    ASSERT_EQ(
        inst.Exec("LONDON", std::string("CREATE TRIGGER ") + table + "_NEEDS_UPDATING ON DOCSADM." +
                                table + " FOR INSERT AS SET NOCOUNT ON"),
        0);
  }
  Start();
  Open("LONDON");
  bool thrown = false;
  // Throws while the status line announces the GROUPS trigger, which is after the old one was
  // dropped and before the new one exists. The flag limits it to one throw, so the clean-up that
  // follows can pump undisturbed.
  ui.on_pump = [&] {
    if (!thrown && w.LabelStatus.Caption() == "Creating new trigger for GROUPS") {
      thrown = true;
      throw std::runtime_error("the window system failed");
    }
  };
  MakeTriggers("LONDON", {"GROUPS", "PEOPLE"});
  // The handler holds a reference to the local flag, so it must be gone before this test's scope
  // ends.
  ui.on_pump = nullptr;
  // Had the caption never appeared, the checks below would be judging an ordinary installation.
  ASSERT_TRUE(thrown);
  // GROUPS lost its trigger to the drop; PEOPLE, after it, keeps its old one.
  EXPECT_EQ(Triggers("LONDON"), (Rows{{"PEOPLE_NEEDS_UPDATING", "PEOPLE", ""}}));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Error: Unable to process this item"));
  EXPECT_TRUE(Contains(log, "was generated by KestSync\r\nthe window system failed"));
  EXPECT_EQ(Boxes().back(),
            "Error: Unable to complete the setup of KestSync in library LONDON - "
            "trigger creation unsuccessful");
  // The window must be usable again even though the exception cut the work short.
  EXPECT_TRUE(w.Enabled());
  EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
}

// Validation tables of LONDON with a parent key, as the data dictionary lists them.
void AddValidationTables(TempInstallation& inst, const std::vector<std::string>& tables) {
  // Raised before each dictionary row, so the first table takes 7301 and 7302, the second 7303 and
  // 7304, and the third 7305 and 7306. A braced list is evaluated left to right, which keeps these
  // numbers fixed.
  int key = 7300;
  for (const auto& table : tables) {
    for (const std::string& sql :
         {"CREATE TABLE DOCSADM." + table + " (SYSTEM_ID INT NOT NULL, NAME VARCHAR(20) NULL)",
          "INSERT INTO DOCSADM.DOCSTABLE (SYSTEM_ID, TABLE_NAME, VALIDATION_TABLE) VALUES (" +
              std::to_string(++key) + ", '" + table + "', 'Y')",
          "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY) VALUES (" +
              std::to_string(++key) + ", '" + table + "', 'SYSTEM_ID', 'P')"}) {
      // CREATE TABLE gives 0 and an INSERT gives 1, so one check for a result that is not negative
      // serves all three statements.
      ASSERT_GE(inst.Exec("LONDON", sql), 0) << sql << "\n" << inst.last_error();
    }
  }
}

// The trigger name keeps the first 15 characters of the table name: DEPARTMENT_LOCA1 and
// DEPARTMENT_LOCA2 both become DEPARTMENT_LOCA. STORAGE_LOCATIONS_BY_FLOOR has 26 characters and
// would fit by itself, but "DOCSADM." makes it 34, over the 32 the queue column holds.
TEST_F(TriggerInstallation, ATableWhoseQueueRowsCouldNotNameItIsRefused) {
  // DEPARTMENT_LOCA1 and DEPARTMENT_LOCA2 share their trigger's name; the third table's name
  // with its owner is wider than the queue's TABLE_NAME.
  AddValidationTables(inst, {"DEPARTMENT_LOCA1", "DEPARTMENT_LOCA2", "STORAGE_LOCATIONS_BY_FLOOR"});
  Start();
  MakeTriggers("LONDON", {"DEPARTMENT_LOCA1", "DEPARTMENT_LOCA2", "STORAGE_LOCATIONS_BY_FLOOR"});
  // Unlike a missing parent key, these two refusals count as errors and are repeated in the
  // summary. The first of the colliding tables keeps the name; the later one is refused.
  EXPECT_EQ(Boxes().back(),
            "1 trigger(s) created with 2 error(s).\r\n\r\n"
            "Error: Cannot create trigger - DEPARTMENT_LOCA2 would take over the trigger "
            "DEPARTMENT_LOCA_NEEDS_UPDATING of table DEPARTMENT_LOCA1\r\n"
            "Error: Cannot create trigger - STORAGE_LOCATIONS_BY_FLOOR is queued as "
            "DOCSADM.STORAGE_LOCATIONS_BY_FLOOR, longer than the 32 characters "
            "NEEDS_UPDATING.TABLE_NAME holds");
  const std::string log = Log();
  EXPECT_TRUE(Contains(log,
                       "Error: Cannot create trigger - DEPARTMENT_LOCA2 would take over the "
                       "trigger DEPARTMENT_LOCA_NEEDS_UPDATING of table DEPARTMENT_LOCA1"))
      << log;
  EXPECT_TRUE(Contains(log,
                       "Error: Cannot create trigger - STORAGE_LOCATIONS_BY_FLOOR is queued as "
                       "DOCSADM.STORAGE_LOCATIONS_BY_FLOOR, longer than the 32 characters "
                       "NEEDS_UPDATING.TABLE_NAME holds"))
      << log;
  EXPECT_EQ(Triggers("LONDON"),
            (Rows{{"DEPARTMENT_LOCA_NEEDS_UPDATING", "DEPARTMENT_LOCA1", "Last"}}));

  // Unticked, the other table leaves the trigger alone too; the trigger queues its own table.
  MakeTriggers("LONDON", {"DEPARTMENT_LOCA1"});
  EXPECT_EQ(Boxes().back(), "1 trigger(s) created with 0 error(s).");
  EXPECT_EQ(Triggers("LONDON"),
            (Rows{{"DEPARTMENT_LOCA_NEEDS_UPDATING", "DEPARTMENT_LOCA1", "Last"}}));
  // The two rows get different SYSTEM_IDs, 1 and 2, so the queue shows which table's insert was
  // caught.
  ASSERT_EQ(inst.Exec("LONDON", "INSERT INTO DOCSADM.DEPARTMENT_LOCA2 (SYSTEM_ID) VALUES (1)"), 1);
  ASSERT_EQ(inst.Exec("LONDON", "INSERT INTO DOCSADM.DEPARTMENT_LOCA1 (SYSTEM_ID) VALUES (2)"), 1);
  // One insert can queue a row for each target, and DISTINCT folds those into a single value.
  EXPECT_EQ(
      inst.Value("LONDON", "SELECT DISTINCT TABLE_NAME || ' ' || SID FROM DOCSADM.NEEDS_UPDATING"),
      "DOCSADM.DEPARTMENT_LOCA1 2");
}

// An Oracle library, scripted: the operator confirms the trigger right; the triggers are
// PL/SQL, dropped plainly, counted by what the SQL object reports and never verified.
class OracleInstallation : public ::testing::Test {
 protected:
  // The references point into the rig, so the rig has to be built first. The script must also be
  // in place before SetUp connects.
  OracleInstallation() : p(*rig.program), sql(*rig.dm.sql), w(p.KestLibSetup) {
    p.core.MessageTitle = "KestSync for OpenText eDOCS";
    rig.dm.AddLibrary("LONDON", 2);
    rig.dm.AddLibrary("NEWYORK", 2);
    rig.dm.current_library = "LONDON";
    rig.dm.primary_library = "LONDON";
    // The tests run from top to bottom and the first match answers, so a new, broader pattern
    // belongs below the narrower ones.
    sql.OnMatch([](const std::string& s, const std::string&) -> std::optional<SqlAnswer> {
      if (auto a = AnswerConnectionFacts(s, {"LONDON", "NEWYORK"})) return a;
      if (Contains(s, "FROM ALL_TABLES")) {
        // NEEDS_UPDATING exists and any other table asked for here does not, which also keeps the
        // archive question from being raised.
        return SqlAnswer::Value("C", Contains(s, "'NEEDS_UPDATING'") ? "1" : "0");
      }
      if (Contains(s, "TBNAME = 'NEEDS_UPDATING'")) return SqlAnswer::Value("C", "1");
      // Given in small letters on purpose: the finished trigger is expected to name SYSTEM_ID in
      // capitals.
      if (Contains(s, "CMSKEY = 'P'")) return SqlAnswer::Value("COLNAME", "system_id");
      if (Contains(s, "CMSKEY IN ('C')")) return SqlAnswer::Value("COLNAME", "GROUP_ID");
      if (Contains(s, "CMSKEY IN ('X')"))
        return SqlAnswer::Rows({"FTBNAME", "FCOLNAME", "COLNAME"}, {});
      if (Contains(s, "COLNAME = 'LAST_UPDATE'")) return SqlAnswer::Value("C", "1");
      // The one affected row reported here is what makes the summary count a created trigger.
      if (StartsWith(s, "CREATE OR REPLACE TRIGGER")) return SqlAnswer::Affected(1);
      return std::nullopt;
    });
  }
  void SetUp() override {
    ASSERT_TRUE(StartFusion(p));
    ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
    p.core.SessionUser = "DOCSADM";
    // One ticked and one unticked table, to tell what is done for every listed table from what is
    // done for ticked ones.
    for (const char* table : {"GROUPS", "CLIENT"}) {
      auto& box = w.TableBox.Add();
      box.SetCaption(table);
      box.SetValue(std::string(table) == "GROUPS" ? 1 : 0);
    }
    w.LibBox.Add().SetCaption("NEWYORK");
    w.LibBox.Item(0).SetValue(1);
    // The lists are the source's already: the installation's closing fetch has nothing to do.
    w.LastFetchedSource = "LONDON";
    // Forgets the statements of starting and connecting, so that Sent sees those of the
    // installation alone.
    sql.executed.clear();
  }
  // Keeps the order of sending, which lets a test compare a whole sequence of drops.
  std::vector<std::string> Sent(const std::string& start) {
    std::vector<std::string> sent;
    for (const auto& s : sql.Statements()) {
      if (StartsWith(s, start)) sent.push_back(s);
    }
    return sent;
  }

  // Must stay above the three references: members are initialised in the order they are declared,
  // and all three are taken from the rig.
  TestRig rig;
  Program& p;
  ScriptedSql& sql;
  ui::KestLibSetup& w;
};

TEST_F(OracleInstallation, TheOperatorConfirmsTheTriggerRightFirst) {
  rig.ui.answers = {mb::kAnswerNo};
  EXPECT_FALSE(w.CreateTriggers("LONDON"));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt,
            "In order to setup the Oracle triggers, you will first need to make sure that your "
            "Oracle DBA has given [OWNER] the right to create triggers in the current library. "
            "The syntax for this would be:\r\n\r\nGRANT CREATE TRIGGER TO DOCSADM\r\n\r\nHas "
            "this been done?");
  EXPECT_EQ(rig.ui.boxes[0].title, "KestSync for OpenText eDOCS Oracle setup");
  EXPECT_EQ(rig.ui.boxes[0].style, mb::kYesNo | mb::kQuestion);
  // Answering No has to stop the work before the first drop, or the library would lose triggers it
  // may not be able to create again.
  EXPECT_TRUE(Sent("drop").empty());
}

TEST_F(OracleInstallation, PlSqlTriggersAreCountedByTheRowsReported) {
  // The first answer goes to the question about the right, the second to the summary box.
  rig.ui.answers = {mb::kAnswerYes, mb::kAnswerOk};
  EXPECT_TRUE(w.CreateTriggers("LONDON"));
  // CLIENT is not ticked and its trigger is dropped all the same: unticking a table is how its
  // trigger is removed.
  EXPECT_EQ(Sent("drop"), (std::vector<std::string>{"drop trigger DOCSADM.GROUPS_NEEDS_UPDATING",
                                                    "drop trigger DOCSADM.CLIENT_NEEDS_UPDATING"}));
  const auto created = Sent("CREATE");
  ASSERT_EQ(created.size(), 1u);
  // Sent through the Oracle rewriting; every target is ticked, so no list.
  EXPECT_TRUE(StartsWith(created[0],
                         "CREATE OR REPLACE TRIGGER DOCSADM.GROUPS_NEEDS_UPDATING AFTER INSERT OR "
                         "UPDATE ON DOCSADM.GROUPS FOR EACH ROW WHEN ((NEW.LAST_UPDATE = "
                         "OLD.LAST_UPDATE) OR OLD.LAST_UPDATE IS NULL) "))
      << created[0];
  // GROUP_ID comes from the scripted candidate key, so the comparison of old and new key follows
  // the dictionary here too.
  EXPECT_TRUE(Contains(created[0], ":OLD.GROUP_ID != :NEW.GROUP_ID"));
  EXPECT_TRUE(Contains(created[0], "SID = :NEW.SYSTEM_ID"));
  EXPECT_FALSE(Contains(created[0], "LIBRARY_NAME IN ("));
  EXPECT_TRUE(Sent("Select Count(*) from sysobjects").empty());
  EXPECT_TRUE(Sent("exec sp_settriggerorder").empty());
  EXPECT_EQ(rig.ui.boxes.back().prompt, "1 trigger(s) created with 0 error(s).");
}

}  // namespace
}  // namespace kest::testing
