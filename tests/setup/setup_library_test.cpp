// "Setup Library": the product set up in a library from the setup window, on the embedded
// installation; what the library holds afterwards.

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/program.h"
#include "setup/queue_triggers.h"
#include "setup/setup_fixture.h"

namespace kest::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Runs a whole build in one call. Answers must be scripted before Build, because the click handler
// asks its questions while it runs; once the script is used up, the default Yes set by Start
// applies.
class LibraryBuild : public SetupTest {
 protected:
  // Opens the window for `library` with these tables ticked and builds.
  void Build(const std::string& library, const std::set<std::string>& tables) {
    Open(library);
    ASSERT_TRUE(w.Visible());
    // Only the tables are chosen here; the target libraries keep the ticks the window opened with.
    TickOnly(w.TableBox, tables);
    w.ButtonBuildLib_Click();
  }
  std::vector<std::string> Column(const std::string& library, const std::string& sql) {
    std::vector<std::string> values;
    for (const auto& row : inst.Rows(library, sql)) values.push_back(row[0]);
    return values;
  }
};

TEST_F(LibraryBuild, AFreshLibraryGetsTablesRegistrationExclusionsAndTriggers) {
  // A column that refers to FORMS in PEOPLE is excluded; one in a table that is no validation
  // table (FORM_USER.FORM) is not.
  ASSERT_EQ(
      inst.Exec("NEWYORK",
                "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY, "
                "CMSTYPE, FTBNAME, FCOLNAME) VALUES (29999, 'PEOPLE', 'DEFAULT_FORM', 'F', 4, "
                "'FORMS', 'SYSTEM_ID')"),
      1)
      << inst.last_error();
  Start();
  // One answer for each of the first three boxes: Yes to the setup, OK to the trigger count, No to
  // clearing the other libraries. The closing message takes the default answer.
  ui.answers = {mb::kAnswerYes, mb::kAnswerOk, mb::kAnswerNo};
  Open("NEWYORK");
  TickOnly(w.TableBox,
           {"GROUPS", "PEOPLE", "PEOPLEGROUPS", "MATTER", "LOOKUP_SECURITY", "ZR_OFFICES"});
  TickOnly(w.LibBox, {"SYDNEY"});
  Boxes();
  w.ButtonBuildLib_Click();

  // The offer to take KestSync out of the other libraries defaults to No; the setup itself
  // (which destroys nothing) to Yes.
  const auto& boxes = e.ui.boxes;
  // Has to stop the test when it fails: size() is unsigned, so with fewer than four boxes the
  // index size() - 4 would wrap round to a huge number.
  ASSERT_GE(boxes.size(), 4u);
  // Counted from the end, the build's four boxes are the setup question (4), the trigger count
  // (3), the offer (2) and the closing message (1), so boxes from startup do not shift the
  // indexes.
  EXPECT_EQ(boxes[boxes.size() - 4].style, mb::kYesNo | mb::kQuestion);
  EXPECT_EQ(boxes[boxes.size() - 2].style, mb::kYesNo | mb::kQuestion | mb::kDefaultButton2);
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "This procedure will Setup the KestSync Tables and Triggers for the library "
                "NEWYORK. \r\n\r\nAre you absolutely certain that want to do this?",
                "6 trigger(s) created with 0 error(s).",
                "KestSync for OpenText eDOCS can also check to make sure that the KestSync "
                "Tables and Triggers do not exist in any other libraries. Do you want to do this "
                "now ?",
                "KestSync Setup complete for NEWYORK - Check " + p.core.CurrentLogFile +
                    " for any errors."}));

  // The queue table has the layout of the one the sample installation gives LONDON.
  const std::vector<std::string> queue_columns = {
      "TABLE_NAME",      "LOCKED_BY",      "SID",
      "RETRY_COUNT",     "STATUS",         "OLD_CANDIDATE_KEY",
      "OLD_FOREIGN_KEY", "TARGET_LIBRARY", "LOCK_TIME",
      "LAST_UPDATE"};
  EXPECT_EQ(Columns("NEWYORK", "NEEDS_UPDATING"), queue_columns);
  // Compares types and nullability as well as names with LONDON's table. The column name notnull
  // is quoted because NOTNULL is a keyword in SQLite.
  const std::string layout =
      "SELECT name, type, \"notnull\" FROM pragma_table_info('NEEDS_UPDATING')";
  EXPECT_EQ(inst.Rows("NEWYORK", layout), inst.Rows("LONDON", layout));
  EXPECT_EQ(Columns("NEWYORK", "KESTSYNC_EXCLUSION"),
            (std::vector<std::string>{"TBNAME", "COLNAME"}));
  EXPECT_EQ(Column("NEWYORK",
                   "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name IN "
                   "('NEEDS_UPDATING', 'KESTSYNC_EXCLUSION') ORDER BY name"),
            (std::vector<std::string>{"KESTSYNC_EXCLUSION_INDEX", "NEEDS_UPDATING_INDEX"}));

  EXPECT_EQ(inst.Rows("NEWYORK",
                      "SELECT TABLE_NAME, TBL_DESCRIPTION, USER_MODIFIABLE, VALIDATION_TABLE, "
                      "IMPORT_INTO FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME IN ('NEEDS_UPDATING', "
                      "'KESTSYNC_EXCLUSION') ORDER BY SYSTEM_ID"),
            (Rows{{"NEEDS_UPDATING", "KESTSYNC created 12-14-2026", "Y", "N", "N"},
                  {"KESTSYNC_EXCLUSION", "KESTSYNC created 12-14-2026", "Y", "N", "N"}}));
  // Registered in their own order, with ascending keys.
  EXPECT_EQ(Column("NEWYORK",
                   "SELECT COLNAME FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING' ORDER "
                   "BY SYSTEM_ID"),
            (std::vector<std::string>{"SID", "TABLE_NAME", "STATUS", "LOCKED_BY", "RETRY_COUNT",
                                      "OLD_CANDIDATE_KEY", "OLD_FOREIGN_KEY", "TARGET_LIBRARY",
                                      "LOCK_TIME", "LAST_UPDATE"}));
  EXPECT_EQ(inst.Rows("NEWYORK",
                      "SELECT CREATOR, PROMPT, CMSTYPE, COL_LENGTH, CMSKEY, OBJECTTYPE FROM "
                      "DOCSADM.DOCSCOLUMN WHERE TBNAME = 'KESTSYNC_EXCLUSION' ORDER BY SYSTEM_ID"),
            (Rows{{"DOCSADM", "Table Name", "0", "32", "N", "EDIT"},
                  {"DOCSADM", "Column Name", "0", "32", "N", "EDIT"}}));

  // Every LAST_UPDATE of the dictionary, and the FORMS columns of PEOPLE.
  EXPECT_EQ(Column("NEWYORK",
                   "SELECT TBNAME FROM DOCSADM.KESTSYNC_EXCLUSION WHERE COLNAME = 'LAST_UPDATE' "
                   "ORDER BY TBNAME"),
            Column("NEWYORK",
                   "SELECT DISTINCT TBNAME FROM DOCSADM.DOCSCOLUMN WHERE COLNAME = 'LAST_UPDATE' "
                   "ORDER BY TBNAME"));
  EXPECT_EQ(inst.Rows("NEWYORK",
                      "SELECT TBNAME, COLNAME FROM DOCSADM.KESTSYNC_EXCLUSION WHERE COLNAME <> "
                      "'LAST_UPDATE'"),
            (Rows{{"PEOPLE", "DEFAULT_FORM"}}));

  // PEOPLE is the one table whose trigger fires first. The expected order also needs '_' to sort
  // before 'G', so that PEOPLE_ precedes PEOPLEGROUPS; a plain byte comparison would reverse them
  // (0x5F against 0x47), so the check depends on the collation of the name column.
  EXPECT_EQ(Triggers("NEWYORK"),
            (Rows{{"GROUPS_NEEDS_UPDATING", "GROUPS", "Last"},
                  {"LOOKUP_SECURITY_NEEDS_UPDATING", "LOOKUP_SECURITY", "Last"},
                  {"MATTER_NEEDS_UPDATING", "MATTER", "Last"},
                  {"PEOPLE_NEEDS_UPDATING", "PEOPLE", "First"},
                  {"PEOPLEGROUPS_NEEDS_UPDATING", "PEOPLEGROUPS", "Last"},
                  {"ZR_OFFICES_NEEDS_UPDATING", "ZR_OFFICES", "Last"}}));
  // This table's trigger comes from a fixed text in which only the owner is filled in, so the
  // whole body can be compared.
  EXPECT_EQ(TriggerText("NEWYORK", "LOOKUP_SECURITY_NEEDS_UPDATING"),
            ReplaceAll(setup::FixedTriggerText("LOOKUP_SECURITY"), "[OWNER]", "DOCSADM"));
  // The keys came from the dictionary; only the ticked target is named; ZR_ tables are dbo's.
  const std::string matter = TriggerText("NEWYORK", "MATTER_NEEDS_UPDATING");
  EXPECT_TRUE(Contains(matter,
                       "SELECT INSERTED.SYSTEM_ID, INSERTED.MATTER_ID, CLIENT.CLIENT_ID "
                       "FROM INSERTED \r\nLEFT OUTER JOIN DOCSADM.CLIENT ON"))
      << matter;
  // LONDON was unticked in the library list, so SYDNEY stands alone in the IN clause.
  EXPECT_TRUE(Contains(matter, "\r\n AND RL.LIBRARY_NAME IN ('SYDNEY')\r\n"));
  EXPECT_TRUE(Contains(matter, "/* CREATED WITH VERSION " + p.core.ReleaseDate + " */"));
  EXPECT_TRUE(Contains(TriggerText("NEWYORK", "ZR_OFFICES_NEEDS_UPDATING"),
                       "SET @TBNAME = 'dbo.ZR_OFFICES' "));

  // The window is closed; LONDON keeps its queue, as the offer was declined.
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(p.KestSync.Enabled());
  // The build worked on NEWYORK, yet closing the window leaves the program on the library it had
  // before.
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(Columns("LONDON", "NEEDS_UPDATING").size(), 10u);
  EXPECT_EQ(w.LastFetchedSource, "");
}

TEST_F(LibraryBuild, AnExistingQueueKeepsItsRowsWhenTheOperatorGoesOn) {
  // This single row is the one the pending prompt below counts.
  ASSERT_EQ(inst.Exec("LONDON",
                      "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, "
                      "STATUS) VALUES ('DOCSADM.GROUPS', 5, 'NEWYORK', 0)"),
            1);
  Start();

  // Declined: nothing is changed.
  ui.answers = {mb::kAnswerNo};
  // One answer is enough, because the refusal ends the build before it asks anything else.
  Build("LONDON", {"GROUPS"});
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "There are 1 NEEDS_UPDATING row(s) still pending for update - do you "
                         "want to continue anyway?"});
  EXPECT_TRUE(Contains(Log(), "Skipping library LONDON"));
  // An empty column list means that the exclusion table was not created.
  EXPECT_TRUE(Columns("LONDON", "KESTSYNC_EXCLUSION").empty());
  EXPECT_TRUE(Triggers("LONDON").empty());

  // Accepted: the queue stays as it is; the missing exclusion table is made.
  ui.answers = {mb::kAnswerYes, mb::kAnswerYes, mb::kAnswerOk, mb::kAnswerNo};
  // The pending question comes before the usual three, hence four answers: go on, set up, OK to
  // the trigger count, and No to the offer, which keeps other libraries out of this test.
  Build("LONDON", {"GROUPS"});
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1");
  // A second registration of the kept queue would show up as 2 here and as 20 columns in the next
  // check.
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
                       "'NEEDS_UPDATING'"),
            "1");
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = "
                       "'NEEDS_UPDATING'"),
            "10");
  EXPECT_NE(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.KESTSYNC_EXCLUSION"), "0");
  EXPECT_EQ(Triggers("LONDON").size(), 1u);
}

TEST_F(LibraryBuild, AMissingKeyStopsOnlyThatTablesRegistration) {
  Start();
  // The DM system gives no key for the fourth queue column.
  e.faults().after_statement = [this](std::int64_t, const std::string&, const std::string& sql,
                                      bool) {
    // STATUS is the third column to be registered, after SID and TABLE_NAME. Arming the fault once
    // its insert has run makes the next key request, the one for LOCKED_BY, come back
    // empty-handed.
    if (Contains(sql, "'STATUS', 'Update Status'")) e.faults().zero_keys = 1;
  };
  // No answers are scripted, so the default Yes also accepts the offer to clear the other
  // libraries.
  Build("NEWYORK", {"GROUPS"});
  // Registration breaks off at LOCKED_BY, and the columns after it are not tried. Of the ten,
  // three were in before the fault, and the trigger step adds OLD_FOREIGN_KEY and LAST_UPDATE.
  EXPECT_EQ(
      Column("NEWYORK",
             "SELECT COLNAME FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING' ORDER "
             "BY SYSTEM_ID"),
      // The trigger installation registers the columns it finds unregistered.
      (std::vector<std::string>{"SID", "TABLE_NAME", "STATUS", "OLD_FOREIGN_KEY", "LAST_UPDATE"}));
  // Kept in a variable because a second call to Boxes would return nothing. The error is searched
  // for among the prompts, as its position does not matter.
  const auto boxes = Boxes();
  EXPECT_NE(
      std::find(boxes.begin(), boxes.end(),
                "Error: Unable to retrieve System_ID for inserting new row.\r\n(Note: This is "
                "a known OpenText issue described in SD017875)"),
      boxes.end());
  // The steps after the failed registration still ran: the exclusion table was filled and the
  // trigger made.
  EXPECT_NE(inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.KESTSYNC_EXCLUSION"), "0");
  EXPECT_EQ(Triggers("NEWYORK").size(), 1u);
}

TEST_F(LibraryBuild, AMissingKeyForTheExclusionTableLeavesItWithoutRows) {
  Start();
  e.faults().after_statement = [this](std::int64_t, const std::string&, const std::string& sql,
                                      bool) {
    // The old registration is deleted just before a key is fetched for the new one, so a fault
    // armed here hits exactly that key.
    if (Contains(sql, "DELETE FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = 'KESTSYNC_EXCLUSION'")) {
      e.faults().zero_keys = 1;
    }
  };
  Build("NEWYORK", {"GROUPS"});
  // The table itself exists with both columns; what the missing key prevents is its rows and its
  // entry in DOCSTABLE.
  EXPECT_EQ(Columns("NEWYORK", "KESTSYNC_EXCLUSION").size(), 2u);
  EXPECT_EQ(inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.KESTSYNC_EXCLUSION"), "0");
  EXPECT_EQ(inst.Value("NEWYORK",
                       "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
                       "'KESTSYNC_EXCLUSION'"),
            "0");
  EXPECT_EQ(Triggers("NEWYORK").size(), 1u);
}

TEST_F(LibraryBuild, TheProductCanBeTakenOutOfEveryOtherLibrary) {
  Start();
  // The default Yes accepts the offer that the first test declines.
  Build("NEWYORK", {"GROUPS"});
  // LONDON, upper-cased and in collection order, then SYDNEY; never the new source.
  EXPECT_TRUE(Columns("LONDON", "NEEDS_UPDATING").empty());
  EXPECT_EQ(Columns("NEWYORK", "NEEDS_UPDATING").size(), 10u);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "LONDON Source triggers and tables have been removed."));
  EXPECT_TRUE(Contains(log, "KestSync is not installed in library SYDNEY"));
  EXPECT_FALSE(Contains(log, "Preparing to remove KestSync information in library NEWYORK"));
}

// What the program knew of NEWYORK before (no queue table) gives way to what the build made:
// the setup window's Make Triggers, the main window's source and Go! take it without a restart.
TEST_F(LibraryBuild, TheNewSourceIsTakenAtOnce) {
  Start();
  auto& main = p.KestSync;
  // Set from code as if the operator had picked it; a refused choice puts the previous library
  // back in the box.
  main.SourceLibraryCombo.SetText("NEWYORK");
  ASSERT_EQ(main.SourceLibraryCombo.Text(), "LONDON");  // refused: not set up yet
  ui.answers = {mb::kAnswerYes, mb::kAnswerOk, mb::kAnswerNo};
  Build("NEWYORK", {"GROUPS", "PEOPLE"});
  ASSERT_EQ(Columns("NEWYORK", "NEEDS_UPDATING").size(), 10u);

  // With the queue table in place the two buttons have swapped: the library can no longer be set
  // up, only its triggers rebuilt.
  Open("NEWYORK");
  EXPECT_TRUE(w.ButtonBuildTriggers.Enabled());
  EXPECT_FALSE(w.ButtonBuildLib.Enabled());
  Boxes();
  // The re-install question alone proves that the queue was found, so No is enough and the
  // triggers stay as built.
  ui.answers = {mb::kAnswerNo};
  w.ButtonBuildTriggers_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "This procedure will re-install the KestSync Triggers in library "
                         "NEWYORK. \r\n\r\nAre you absolutely certain that you want to do this?"});
  w.ButtonCancel_Click();

  // The same choice that was refused at the start of the test now holds, without a prompt.
  main.SourceLibraryCombo.SetText("NEWYORK");
  EXPECT_EQ(main.SourceLibraryCombo.Text(), "NEWYORK");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(main.LabelKestStatus.Caption(), "KestSync Installed");
  std::set<std::string> listed;
  // This list counts from 1 up to and including Count(), unlike the check box arrays of the setup
  // window, which start at 0.
  for (int i = 1; i <= main.TableBox.Count(); ++i) {
    listed.insert(main.TableBox.At(i).text);
    main.TableBox.SetChecked(i, true);
  }
  // The main window offers just the two tables that were given triggers; a set is compared, so
  // their order is left open.
  EXPECT_EQ(listed, (std::set<std::string>{"GROUPS", "PEOPLE"}));
  main.Button_Go_Click();
  EXPECT_FALSE(Contains(Log(), "KestSync does not appear to be installed in library NEWYORK"));
  // The new queue is empty, so the run gets as far as looking for rows and ends normally; finding
  // none is not a failure.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"No rows found to process in library NEWYORK",
                                               "Finished processing"}));
  EXPECT_FALSE(p.run.RunHadFailures);
}

}  // namespace
}  // namespace kest::testing
