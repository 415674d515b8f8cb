// The two column-exclusion editors on the embedded installation: the main window's Exclusions
// tab and the exclusion dialog of the Setup menu, what they offer, tick and save in the source
// library's KESTSYNC_EXCLUSION, and how they leave the window.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "embedded_windows.h"
#include "setup/column_exclusions.h"
#include "ui/main/kest_sync.h"

namespace kest::ui {
namespace {

using testing::EmbeddedWindows;

class Exclusions : public EmbeddedWindows {
 protected:
  Exclusions() : w(p.KestSync) {
    // The sample source holds the exclusion table as the setup made it; each test starts from
    // the first rows the setup wrote, or from none.
    setup_rows = Stored();
    e.inst.Exec("LONDON", "DELETE FROM DOCSADM.KESTSYNC_EXCLUSION");
    for (const char* lib : {"LONDON", "NEWYORK", "SYDNEY"}) w.SourceLibraryCombo.AddItem(lib);
    w.SourceLibraryCombo.SetText("LONDON");
    for (const char* t : {"DOCUMENTTYPES", "GROUPS"}) w.ComboExcTable.AddItem(t);
    w.MNExclusionTables.Item(0).SetCaption("DOCUMENTTYPES");
    w.MNExclusionTables.Add("GROUPS");
    // The operator works from SYDNEY's point of view: it must be current again afterwards.
    EXPECT_TRUE(ConnectLibrary(p, "SYDNEY"));
    w.LabelStatus.SetCaption("Waiting for user input");
  }

  void Exclude(const std::string& table, const std::string& column) {
    ASSERT_EQ(e.inst.Exec("LONDON", "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION VALUES ('" + table +
                                        "', '" + ReplaceAll(column, "'", "''") + "')"),
              1);
  }
  std::vector<std::vector<std::string>> Stored() {
    return e.inst.Rows("LONDON",
                       "SELECT TBNAME, COLNAME FROM DOCSADM.KESTSYNC_EXCLUSION ORDER BY TBNAME, "
                       "COLNAME");
  }
  void SelectTab(int tab) {
    w.TabStrip.SetSelectedIndex(tab);
    w.TabStrip_Click();
  }
  // The operator picks a table in the combo.
  void Choose(const std::string& table) { w.ComboExcTable.SetText(table); }
  std::string Columns() {
    std::string t;
    for (int i = 1; i <= w.ColumnBox.Count(); ++i) {
      t += (i > 1 ? " " : "") + w.ColumnBox.At(i).text + (w.ColumnBox.At(i).checked ? "+" : "");
    }
    return t;
  }
  void Tick(const std::string& column, bool ticked) {
    const int i = w.ColumnBox.Find(column);
    ASSERT_GT(i, 0) << column;
    w.ColumnBox.SetChecked(i, ticked);
  }
  void ExpectWindowPutBack() {
    EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
    EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
    EXPECT_FALSE(e.ui.busy);
  }

  KestSync& w;
  std::vector<std::vector<std::string>> setup_rows;
};

// The sample source is set up as the setup sets a source up: its exclusion table is registered
// and holds the first exclusions, which both editors show ticked.
TEST_F(Exclusions, TheSampleSourceHoldsTheExclusionTableTheSetupMakes) {
  EXPECT_EQ(e.inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
                         "'KESTSYNC_EXCLUSION'"),
            "1");
  for (const char* table : {"DOCUMENTTYPES", "GROUPS", "PEOPLE"}) {
    EXPECT_NE(std::find(setup_rows.begin(), setup_rows.end(),
                        std::vector<std::string>{table, "LAST_UPDATE"}),
              setup_rows.end())
        << table;
  }
  Exclude("DOCUMENTTYPES", "LAST_UPDATE");
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  EXPECT_EQ(Columns(), "DESCRIPTION DISABLED LAST_UPDATE+ RETENTION_DAYS");
  Tick("DISABLED", true);
  SelectTab(KestSync::kTabGeneral);
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DISABLED"},
                                                             {"DOCUMENTTYPES", "LAST_UPDATE"}}));
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(Exclusions, TheTabListsTheNonKeyColumnsAndTicksTheExcludedOnes) {
  Exclude("DOCUMENTTYPES", "RETENTION_DAYS");
  Exclude("DOCUMENTTYPES", "description");  // another case: not ticked on the tab
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  EXPECT_EQ(Columns(), "DESCRIPTION DISABLED LAST_UPDATE RETENTION_DAYS+");
  EXPECT_EQ(w.CurrentExclusionTable, "DOCUMENTTYPES");
  ExpectWindowPutBack();
  EXPECT_TRUE(Prompts().empty());
}

// A column the table's copy writes all the same is not offered: the columns that make a form
// user's or an extension's row, and every column of the tables whose handler rebuilds an
// owner's rows as a whole.
TEST_F(Exclusions, ColumnsATableHandlerCannotLeaveOutAreNotOffered) {
  SelectTab(KestSync::kTabExclusions);
  for (const auto& [table, offered] : std::vector<std::pair<std::string, std::string>>{
           {"FORM_USER", "ACL_DEFAULTS LAST_UPDATE PROFILE_DEFAULTS"},
           {"APP_FILE_EXTNS",
            "DESCRIPTION DISABLED FILE_FORMAT LANGUAGE LAST_UPDATE NEW_DOC_ONLY ORDER_NO"},
           {"FORMS", "DISABLED FORM_DEFINITION FORM_TITLE FORM_TYPE LAST_UPDATE"},
           {"PEOPLEGROUPS", ""},
           {"LOOKUP_SECURITY", ""},
           {"SEARCH_FORM", ""},
           {"PD_LOCATIONS", "DESCRIPTION DISABLED LAST_UPDATE PD_OPEN_DATE"}}) {
    w.ComboExcTable.AddItem(table);
    Choose(table);
    EXPECT_EQ(Columns(), offered) << table;
  }
}

// A table picked with the mouse shows its columns at once, the focus still on the combo; the
// next pick saves the ticks, and the focus leaving the combo afterwards has nothing left to do.
TEST_F(Exclusions, APickedTableShowsItsColumnsAtOnce) {
  Exclude("DOCUMENTTYPES", "RETENTION_DAYS");
  SelectTab(KestSync::kTabExclusions);
  w.ComboExcTable.SetListIndex(0);  // as the combo hands the pick over
  EXPECT_EQ(Columns(), "DESCRIPTION DISABLED LAST_UPDATE RETENTION_DAYS+");
  ExpectWindowPutBack();
  Tick("DESCRIPTION", true);
  w.ComboExcTable.SetListIndex(1);
  EXPECT_EQ(Columns(), "DISABLED GROUP_NAME LAST_UPDATE");
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DESCRIPTION"},
                                                             {"DOCUMENTTYPES", "RETENTION_DAYS"}}));
  const auto statements = e.faults().statements;
  bool cancel = false;
  w.ComboExcTable_Validate(cancel);
  EXPECT_EQ(e.faults().statements, statements);
  ExpectWindowPutBack();
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(Exclusions, LeavingTheTableOrTheTabSavesItsTicksAsTheWholeSet) {
  Exclude("DOCUMENTTYPES", "RETENTION_DAYS");
  Exclude("DOCUMENTTYPES", "TYPE_ID");  // a key column the editors never list
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  Tick("RETENTION_DAYS", false);
  Tick("DESCRIPTION", true);

  Choose("GROUPS");  // saves DOCUMENTTYPES, then shows GROUPS
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DESCRIPTION"}}));
  EXPECT_EQ(Columns(), "DISABLED GROUP_NAME LAST_UPDATE");
  Tick("GROUP_NAME", true);

  SelectTab(KestSync::kTabGeneral);  // leaving the tab saves GROUPS and keeps its list
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DESCRIPTION"},
                                                             {"GROUPS", "GROUP_NAME"}}));
  EXPECT_EQ(w.CurrentExclusionTable, "GROUPS");
  EXPECT_EQ(Columns(), "DISABLED GROUP_NAME+ LAST_UPDATE");
  ExpectWindowPutBack();

  // Back on the tab, the same table or an empty combo does nothing at all.
  SelectTab(KestSync::kTabExclusions);
  const auto statements = e.faults().statements;
  Choose("GROUPS");
  w.ComboExcTable.Clear();
  Choose("");
  EXPECT_EQ(e.faults().statements, statements);
}

TEST_F(Exclusions, AFailedSaveKeepsTheColumnsThatWereExcludedAndSaysSo) {
  Exclude("DOCUMENTTYPES", "DESCRIPTION");
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  Tick("RETENTION_DAYS", true);
  e.faults().fail_matching = "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION";
  SelectTab(KestSync::kTabGeneral);
  // The new column could not be added; the one excluded before is still excluded.
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DESCRIPTION"}}));
  auto prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(StartsWith(prompts[0],
                         "Error: Unable to save the column exclusions for table DOCUMENTTYPES in "
                         "library LONDON"));
  ExpectWindowPutBack();

  // Choosing another table while the save fails keeps the table shown, with the operator's
  // ticks, for another try.
  SelectTab(KestSync::kTabExclusions);
  Choose("GROUPS");
  prompts = Prompts();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(w.CurrentExclusionTable, "DOCUMENTTYPES");
  EXPECT_EQ(w.ComboExcTable.Text(), "DOCUMENTTYPES");
  EXPECT_EQ(Columns(), "DESCRIPTION+ DISABLED LAST_UPDATE RETENTION_DAYS+");
  ExpectWindowPutBack();
  e.faults().fail_matching.clear();
  Choose("GROUPS");
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "DESCRIPTION"},
                                                             {"DOCUMENTTYPES", "RETENTION_DAYS"}}));
  EXPECT_EQ(w.CurrentExclusionTable, "GROUPS");
}

// With nothing shown on the tab, leaving it saves nothing and reaches no library: there may be
// no source chosen at all.
TEST_F(Exclusions, LeavingTheTabWithNothingToSaveDoesNothing) {
  for (const bool with_source : {true, false}) {
    if (!with_source) w.SourceLibraryCombo.Clear();
    SelectTab(KestSync::kTabExclusions);
    const auto statements = e.faults().statements;
    SelectTab(KestSync::kTabGeneral);
    EXPECT_EQ(e.faults().statements, statements) << with_source;
    EXPECT_TRUE(Prompts().empty()) << with_source;
    ExpectWindowPutBack();
  }
}

TEST_F(Exclusions, NamesWithApostrophesAreSavedAsTheyAre) {
  e.inst.Exec("LONDON",
              "INSERT INTO DOCSADM.DOCSCOLUMN (SYSTEM_ID, TBNAME, COLNAME, CMSKEY) VALUES "
              "(990001, 'DOCUMENTTYPES', 'O''NOTE', '')");
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  Tick("O'NOTE", true);
  SelectTab(KestSync::kTabGeneral);
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", "O'NOTE"}}));
  SelectTab(KestSync::kTabExclusions);
  Choose("GROUPS");
  Choose("DOCUMENTTYPES");
  EXPECT_EQ(Columns(), "DESCRIPTION DISABLED LAST_UPDATE O'NOTE+ RETENTION_DAYS");
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(Exclusions, WithoutTheExclusionTableNothingIsSavedAndTheOperatorIsTold) {
  e.inst.Exec("LONDON", "DROP TABLE DOCSADM.KESTSYNC_EXCLUSION");
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  EXPECT_EQ(Columns(), "DESCRIPTION DISABLED LAST_UPDATE RETENTION_DAYS");
  Tick("DISABLED", true);
  SelectTab(KestSync::kTabGeneral);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{
                           "Error: Unable to save the column exclusions for table DOCUMENTTYPES "
                           "- there is no KESTSYNC_EXCLUSION table in library LONDON"}));
  ExpectWindowPutBack();
}

TEST_F(Exclusions, ASourceThatWillNotConnectIsReportedAndNothingIsLoaded) {
  w.SourceLibraryCombo.AddItem("ATLANTIS");
  w.SourceLibraryCombo.SetText("ATLANTIS");
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"Error: unable to connect to library ATLANTIS"}));
  EXPECT_EQ(w.ColumnBox.Count(), 0);
  EXPECT_EQ(w.CurrentExclusionTable, "");
  ExpectWindowPutBack();
}

TEST_F(Exclusions, ALibraryThatWillNotComeBackIsTriedAFewTimesOnly) {
  e.faults().fail_activate.insert("SYDNEY");
  p.core.LibraryArray.clear();  // so SYDNEY is activated again on its next connection
  SelectTab(KestSync::kTabExclusions);
  Choose("DOCUMENTTYPES");
  const auto prompts = Prompts();
  ASSERT_FALSE(prompts.empty());
  EXPECT_LE(prompts.size(), 3u);
  for (const auto& prompt : prompts)
    EXPECT_EQ(prompt, "Error: unable to connect to library SYDNEY");
  EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
}

// --- the dialog of the Setup menu ------------------------------------------------------------

TEST_F(Exclusions, TheDialogLaysOutRowsOfThreeAndSavesTheTicksOnOk) {
  Exclude("DOCUMENTTYPES", " disabled");  // another case and blanks: the dialog ticks it
  Exclude("DOCUMENTTYPES", "TYPE_ID");
  KestExclude& d = p.KestExclude;
  std::string status_while_open;
  d.OnShowModal([&] {
    status_while_open = w.LabelStatus.Caption();
    EXPECT_EQ(CurrentLibraryName(p), "LONDON");
    EXPECT_EQ(d.Caption(), "DOCUMENTTYPES Column Exclusion Setup");
    ASSERT_EQ(d.ColCheck.Count(), 4);
    const int lefts[] = {120, 2515, 4910, 120};
    const int tops[] = {250, 250, 250, 500};
    const char* captions[] = {"DESCRIPTION", "DISABLED", "LAST_UPDATE", "RETENTION_DAYS"};
    for (int i = 0; i < 4; ++i) {
      const CheckBox& box = d.ColCheck.Item(i);
      EXPECT_EQ(box.Caption(), captions[i]);
      EXPECT_EQ(box.Geometry().left, lefts[i]);
      EXPECT_EQ(box.Geometry().top, tops[i]);
      EXPECT_EQ(box.Geometry().width, 2395);
      EXPECT_EQ(box.Geometry().height, 255);
      EXPECT_TRUE(box.Visible());
      EXPECT_EQ(box.Value(), i == 1 ? 1 : 0);
    }
    EXPECT_EQ(d.CheckFrame.Geometry().height, 615 + 250);
    EXPECT_EQ(d.ButtonOK.Geometry().top, 960 + 250);
    EXPECT_EQ(d.Button_Cancel.Geometry().top, 960 + 250);
    EXPECT_EQ(d.Geometry().height, KestExclude::kDesignHeight + 250);
    d.ColCheck.Item(3).SetValue(1);
    d.ButtonOK_Click();
  });
  w.MNExclusionTables_Click(0);
  EXPECT_EQ(status_while_open, "Exclusion Form Active");
  // The whole set: the key column goes, the stored spelling of DISABLED stays.
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"DOCUMENTTYPES", " disabled"},
                                                             {"DOCUMENTTYPES", "RETENTION_DAYS"}}));
  EXPECT_FALSE(d.Loaded());
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(d.ColCheck.Count(), 1);  // the next opening starts from the design
  ExpectWindowPutBack();
}

TEST_F(Exclusions, CancelAndNoTicksOnOk) {
  Exclude("GROUPS", "GROUP_NAME");
  KestExclude& d = p.KestExclude;
  d.OnShowModal([&] {
    d.ColCheck.Item(0).SetValue(1);
    d.Button_Cancel_Click();
  });
  w.MNExclusionTables_Click(1);
  EXPECT_EQ(Stored(), (std::vector<std::vector<std::string>>{{"GROUPS", "GROUP_NAME"}}));

  d.OnShowModal([&] {
    for (int i = 0; i < d.ColCheck.Count(); ++i) d.ColCheck.Item(i).SetValue(0);
    d.ButtonOK_Click();
  });
  w.MNExclusionTables_Click(1);
  EXPECT_TRUE(Stored().empty());
  ExpectWindowPutBack();
}

TEST_F(Exclusions, TheDialogOpensOnlyForASourceAndATableWithColumns) {
  int opened = 0;
  p.KestExclude.OnShowModal([&] {
    ++opened;
    p.KestExclude.Button_Cancel_Click();
  });
  w.MNExclusionTables.Add("-No tables-");
  w.MNExclusionTables_Click(2);
  EXPECT_TRUE(Prompts().empty());

  w.SourceLibraryCombo.SetText("NEWYORK");
  w.MNExclusionTables_Click(0);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{
                           "Error: KestSync does not appear to be installed in library NEWYORK - "
                           "if you wish for this library to be your Source Library, please run "
                           "Setup - Initial Setup - Setup Source"}));
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(p.core.WorkLibrary, "NEWYORK");
  ExpectWindowPutBack();
}

// A save that fails says why and leaves the dialog open with the operator's ticks; Cancel then
// closes it.
TEST_F(Exclusions, TheDialogStaysOpenWithItsTicksWhenOkCannotSave) {
  e.inst.Exec("LONDON", "DROP TABLE DOCSADM.KESTSYNC_EXCLUSION");
  KestExclude& d = p.KestExclude;
  bool stayed = false;
  d.OnShowModal([&] {
    d.ColCheck.Item(0).SetValue(1);
    d.ButtonOK_Click();
    stayed = d.Loaded() && d.ColCheck.Item(0).Value() == 1;
    d.Button_Cancel_Click();
  });
  w.MNExclusionTables_Click(1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Prompts(), (std::vector<std::string>{
                           "Error: Unable to save the column exclusions for table GROUPS - there "
                           "is no KESTSYNC_EXCLUSION table in library LONDON"}));
  EXPECT_FALSE(d.Loaded());
  ExpectWindowPutBack();
}

}  // namespace
}  // namespace kest::ui
