// The library and table lists of the main window on the embedded installation: filling, the
// switches, the change of source, the Libraries menu and the queue-table upgrade.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "core/library_connection.h"
#include "fusion/sqlite/installation_config.h"
#include "run/embedded_rig.h"
#include "run/table_list.h"

namespace kest {
namespace {

using testing::EmbeddedRig;

std::vector<std::string> Texts(const ui::ListView& list) {
  std::vector<std::string> v;
  for (int i = 1; i <= list.Count(); ++i) v.push_back(list.At(i).text);
  return v;
}
std::vector<std::string> Ticked(const ui::ListView& list) {
  std::vector<std::string> v;
  for (int i = 1; i <= list.Count(); ++i) {
    if (list.At(i).checked) v.push_back(list.At(i).text);
  }
  return v;
}
using Names = std::vector<std::string>;

std::string Join(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& part : parts) s += part + " ";
  return s;
}

TEST(LibraryLists, WithoutSwitchesTheListsHoldEveryLibraryAndTable) {
  EmbeddedRig r;
  r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "LONDON");
  r.AddTriggers("LONDON", {"CLIENT", "NETWORK_ALIASES", "GROUPS"});
  r.Start({});
  auto& w = r.program->KestSync;
  EXPECT_EQ(Texts(w.LibBox), (Names{"LONDON", "NEWYORK", "SYDNEY"}));
  ASSERT_EQ(w.SourceLibraryCombo.Count(), 3);
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_EQ(w.MNLibList.Item(1).Caption(), "NEWYORK");
  ASSERT_EQ(w.LibBox.ColumnHeaders().size(), 1u);
  EXPECT_EQ(w.LibBox.ColumnHeaders()[0].text, "Target libraries");
  ASSERT_EQ(w.ColumnBox.ColumnHeaders().size(), 1u);
  EXPECT_EQ(w.ColumnBox.ColumnHeaders()[0].text, "Columns");
  // The query's order for the exclusion lists; people, groups and their links first in the
  // table list.
  EXPECT_EQ(Texts(w.TableBox), (Names{"GROUPS", "NETWORK_ALIASES", "CLIENT"}));
  EXPECT_EQ(w.ComboExcTable.Count(), 3);
  EXPECT_EQ(w.MNExclusionTables.Count(), 3);
  EXPECT_TRUE(w.MNExclusionTablesMain.Enabled());
  EXPECT_TRUE(w.ForceSourceReload == false);
  // Listing again gives the same lists, without duplicates.
  w.FetchTables("LONDON");
  EXPECT_EQ(w.ComboExcTable.Count(), 3);
  EXPECT_EQ(w.MNExclusionTables.Count(), 3);
  EXPECT_EQ(w.TableBox.Count(), 3);
}

TEST(LibraryLists, SwitchesNameWholeLibrariesAndTables) {
  struct Case {
    std::vector<std::string> arguments;
    const char* source;
    Names targets;
    Names tables;
  } cases[] = {
      {{"/S=NEWYORK", "/T=SYDNEY", "/A=CLIENT"}, "NEWYORK", {"SYDNEY"}, {"CLIENT"}},
      // A name that merely begins a library's or table's name names nothing.
      {{"/S=LONDONER", "/T=SYDNEYARCH", "/A=CLIENTS"}, "LONDON", {}, {}},
      {{"/t=newyork", "/T=SYDNEY", "/A-GROUPS", "/A=CLIENT"},
       "LONDON",
       {"NEWYORK", "SYDNEY"},
       {"GROUPS", "CLIENT"}},
      // "/A-" alone does not put the list into switch mode; without "/T=" the restore gives
      // the stored target ticks (none stored: every library).
      {{"/A-GROUPS"}, "LONDON", {"LONDON", "NEWYORK", "SYDNEY"}, {"GROUPS", "CLIENT"}},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"CLIENT", "GROUPS"});
    r.AddTriggers("NEWYORK", {"CLIENT", "GROUPS"});
    r.inst.Exec("NEWYORK", "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME VARCHAR(32))");
    r.Start(c.arguments);
    auto& w = r.program->KestSync;
    const std::string label = Join(c.arguments);
    EXPECT_EQ(w.SourceLibraryCombo.Text(), c.source) << label;
    EXPECT_EQ(Ticked(w.LibBox), c.targets) << label;
    EXPECT_EQ(Ticked(w.TableBox), c.tables) << label;
  }
}

// LONDON (with its two tables) is the source in force, Go! can run, the status line is at rest,
// and the end of the program stores LONDON as the source.
void ExpectLondonInForceAndStored(EmbeddedRig& r) {
  auto& w = r.program->KestSync;
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_EQ(CurrentLibraryName(*r.program), "LONDON");
  EXPECT_EQ(w.TableBox.Count(), 2);
  EXPECT_TRUE(w.Button_Go.Enabled());
  EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
  w.Unload();
  EXPECT_EQ(r.Setting("General", "SourceLibrary"), "LONDON");
}

TEST(LibraryLists, AChangedSourceIsCheckedAndItsListsFollowIt) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"CLIENT", "GROUPS"});
  r.inst.faults().fail_activate.insert("NEWYORK");
  r.Start({});
  r.ui.boxes.clear();
  auto& w = r.program->KestSync;
  Program& p = *r.program;
  w.SourceLibraryCombo_GotFocus();

  // A library without the queue table: refused, the previous source comes back, focused.
  const int combo_focus = w.SourceLibraryCombo.FocusRequests();
  w.SourceLibraryCombo.SetText("SYDNEY");
  EXPECT_EQ(w.SourceLibraryCombo.FocusRequests(), combo_focus + 1);
  ASSERT_EQ(r.ui.boxes.size(), 1u);
  EXPECT_EQ(r.ui.boxes[0].prompt,
            "Error: KestSync does not appear to be installed in library SYDNEY - if you wish for "
            "this library to be your Source Library, please run Setup - Initial Setup - Setup "
            "Source and select library SYDNEY");
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(w.TableBox.Count(), 2);

  // A library that cannot be connected is not kept as the choice either (it would be stored
  // and refused at every start): the previous source comes back, connected, with its tables.
  ConnectLibrary(p, "SYDNEY");
  w.SourceLibraryCombo.SetText("NEWYORK");
  ASSERT_EQ(r.ui.boxes.size(), 2u);
  EXPECT_EQ(r.ui.boxes[1].prompt, "Error: Unable to connect to library NEWYORK");
  ExpectLondonInForceAndStored(r);
}

// Two sources chosen one after the other without leaving the combo: the second choice of the
// first is a change (its tables come back), and a refused choice goes back to the source in
// force, not to the one the combo showed when it took the focus.
TEST(LibraryLists, TheSourceInForceIsTheOneToGoBackTo) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"CLIENT", "GROUPS"});
  ASSERT_GE(r.inst.Exec("SYDNEY",
                        "CREATE TABLE DOCSADM.NEEDS_UPDATING (TABLE_NAME Varchar(64) NULL, "
                        "SID Int NULL, TARGET_LIBRARY Varchar(32) NULL)"),
            0);
  r.AddTriggers("SYDNEY", {"GROUPS"});
  r.inst.faults().fail_activate.insert("NEWYORK");
  r.Start({});
  auto& w = r.program->KestSync;
  Program& p = *r.program;
  w.SourceLibraryCombo_GotFocus();
  w.SourceLibraryCombo.SetText("SYDNEY");
  ASSERT_EQ(Texts(w.TableBox), (Names{"GROUPS"}));
  w.SourceLibraryCombo.SetText("LONDON");
  EXPECT_EQ(w.TableBox.Count(), 2);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  w.SourceLibraryCombo.SetText("SYDNEY");
  r.ui.boxes.clear();
  w.SourceLibraryCombo.SetText("NEWYORK");
  ASSERT_EQ(r.ui.boxes.size(), 1u);
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "SYDNEY");
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  EXPECT_EQ(Texts(w.TableBox), (Names{"GROUPS"}));
}

TEST(LibraryLists, ChoosingTheSourceShownDoesNothing) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"CLIENT", "GROUPS"});
  r.Start({});
  auto& w = r.program->KestSync;
  w.SourceLibraryCombo_GotFocus();
  const auto boxes = r.ui.boxes.size();
  w.SourceLibraryCombo_Click();
  EXPECT_EQ(r.ui.boxes.size(), boxes);
  EXPECT_EQ(w.TableBox.Count(), 2);
}

// A stored source that cannot be connected no longer ends every start: the window comes up
// with no source and Go! disabled, says why, and stores no source at the end. Unattended, the
// run is refused (StartUp.FailedStartsEndWithAFailureStatusAndKeepTheSettings).
TEST(LibraryLists, AStoredSourceThatCannotBeConnectedLeavesTheWindowWithoutASource) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"CLIENT", "GROUPS"});
  r.inst.faults().fail_activate.insert("NEWYORK");
  r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "NEWYORK");
  r.Start({});
  auto& w = r.program->KestSync;
  Program& p = *r.program;

  EXPECT_FALSE(p.core.Ended);
  EXPECT_TRUE(w.Visible());
  std::vector<std::string> prompts;
  for (const auto& b : r.ui.boxes) prompts.push_back(b.prompt);
  // Said once, not again when the configuration is restored.
  EXPECT_EQ(std::count(prompts.begin(), prompts.end(),
                       "Error! Unable to connect to source library NEWYORK"),
            1)
      << Join(prompts);
  EXPECT_EQ(std::count_if(prompts.begin(), prompts.end(),
                          [](const std::string& s) { return Contains(s, "NEWYORK"); }),
            1)
      << Join(prompts);
  EXPECT_EQ(w.SourceLibraryCombo.ListIndex(), -1);
  EXPECT_EQ(w.SourceLibraryCombo.Count(), 3);
  EXPECT_EQ(Texts(w.LibBox), (Names{"LONDON", "NEWYORK", "SYDNEY"}));
  EXPECT_EQ(w.TableBox.Count(), 0);
  EXPECT_FALSE(w.Button_Go.Enabled());
  w.TabStrip.SetSelectedIndex(ui::KestSync::kTabTargets);
  w.TabStrip_Click();
  EXPECT_FALSE(w.Button_Go.Enabled());
  EXPECT_EQ(w.LabelStatus.Caption(), "Error! Unable to connect to source library NEWYORK");
  // Without a source's tables the column list of the Exclusions tab keeps its first header.
  ASSERT_EQ(w.ColumnBox.ColumnHeaders().size(), 1u);
  EXPECT_EQ(w.ColumnBox.ColumnHeaders()[0].text, "Exclusion columns");

  // The stored source again: refused, still no source (the library current after the failed
  // start is none to go back to).
  w.SourceLibraryCombo_GotFocus();
  w.SourceLibraryCombo.SetText("NEWYORK");
  EXPECT_EQ(w.SourceLibraryCombo.ListIndex(), -1);
  EXPECT_FALSE(w.Button_Go.Enabled());

  // The operator chooses a source that works: its tables, and Go!.
  w.SourceLibraryCombo.SetText("LONDON");
  ExpectLondonInForceAndStored(r);
}

TEST(LibraryLists, NoSourceChosenStoresNone) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  r.inst.faults().fail_activate.insert("NEWYORK");
  r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "NEWYORK");
  r.Start({});
  r.program->KestSync.Unload();
  EXPECT_TRUE(r.program->core.Ended);
  // The next start takes the DM client's current library.
  EXPECT_EQ(r.Setting("General", "SourceLibrary"), "");
}

TEST(LibraryLists, TheLibrariesMenuChangesTheCurrentLibraryOnly) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  r.Start({});
  auto& w = r.program->KestSync;
  // From the start the menu marks the current library, though it was made current before the
  // menu was filled.
  ASSERT_EQ(w.MNLibList.Count(), 3);
  EXPECT_TRUE(w.MNLibList.Item(0).Checked());
  EXPECT_FALSE(w.MNLibList.Item(1).Checked());
  EXPECT_FALSE(w.MNLibList.Item(2).Checked());
  ui::MenuItem* popped = nullptr;
  w.OnPopupMenu([&](ui::MenuItem& m) { popped = &m; });
  w.LabelLibraryName_MouseUp(1, 0, 0, 0);
  EXPECT_EQ(popped, nullptr);
  w.LabelLibraryName_MouseUp(2, 0, 0, 0);
  EXPECT_EQ(popped, &w.MNLibMain);

  w.MNLibList_Click(2);
  EXPECT_EQ(CurrentLibraryName(*r.program), "SYDNEY");
  EXPECT_EQ(w.LabelLibraryName.Caption(), "SYDNEY");
  EXPECT_TRUE(w.MNLibList.Item(2).Checked());
  EXPECT_FALSE(w.MNLibList.Item(0).Checked());
  EXPECT_EQ(w.LabelStatus.Caption(), "");
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_EQ(w.TableBox.Count(), 1);
}

TEST(TableList, NoticesWhenNothingCanBeListed) {
  struct Case {
    sample::LondonSetup london;
    std::vector<std::string> arguments;
    const char* notice;  // "" when none
  } cases[] = {
      {sample::LondonSetup::kQueueTable,
       {},
       "Notice: There are no tables in library LONDON that have the KestSync triggers "
       "installed."},
      {sample::LondonSetup::kQueueTable, {"/V"}, ""},  // with a switch it is logged only
      {sample::LondonSetup::kPlain, {}, ""},  // no queue table: nothing is listed and nothing said
  };
  for (const auto& c : cases) {
    EmbeddedRig r(c.london);
    r.Start(c.arguments);
    auto& w = r.program->KestSync;
    EXPECT_EQ(w.TableBox.Count(), 0);
    EXPECT_EQ(w.ComboExcTable.Count(), 0);
    const bool with_queue = c.london != sample::LondonSetup::kPlain;
    if (with_queue) {
      EXPECT_FALSE(w.MNExclusionTablesMain.Enabled());
    }
    bool shown = false;
    for (const auto& b : r.ui.boxes) shown = shown || (*c.notice && b.prompt == c.notice);
    EXPECT_EQ(shown, *c.notice != 0) << with_queue;
  }
}

TEST(TableList, TheOracleQueryGroupsItsOwnerConditions) {
  EXPECT_EQ(TableTriggerQuery(2, false),
            "SELECT TRIGGER_NAME, TABLE_NAME FROM DBA_TRIGGERS WHERE TRIGGER_NAME LIKE "
            "'%_NEEDS_UPDATING' AND (TABLE_OWNER = '[OWNER]' OR TABLE_OWNER = 'dbo')");
  EXPECT_EQ(TableTriggerQuery(5, true), TableTriggerQuery(2, false));
  EXPECT_TRUE(EndsWith(TableTriggerQuery(10, true),
                       " OR B.NAME IN (SELECT TABLE_NAME FROM [OWNER].ZR_DOCSTABLE WHERE "
                       "VALIDATION_TABLE = 'Y'))"));
  EXPECT_TRUE(EndsWith(TableTriggerQuery(6, false), "'USER_ENTRY_FORM', 'LOOKUP_SECURITY')))"));
}

TEST(TableList, AnOlderQueueTableGetsItsColumnRegisteredOnce) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  r.inst.Exec("LONDON",
              "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING' AND COLNAME = "
              "'OLD_FOREIGN_KEY'");
  std::vector<std::string> statements;
  r.inst.faults().after_statement = [&](std::int64_t, const std::string&, const std::string& sql,
                                        bool) { statements.push_back(sql); };
  r.Start({});
  const auto registered =
      r.inst.Rows("LONDON",
                  "SELECT CREATOR, PROMPT, COL_LENGTH FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = "
                  "'NEEDS_UPDATING' AND COLNAME = 'OLD_FOREIGN_KEY'");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0], (std::vector<std::string>{"DOCSADM", "Original Foreign Key", "128"}));
  int alters = 0;
  for (const auto& s : statements) alters += StartsWith(s, "ALTER TABLE") ? 1 : 0;
  EXPECT_EQ(alters, 1);

  r.program->KestSync.FetchTables("LONDON");
  int alters_after = 0;
  for (const auto& s : statements) alters_after += StartsWith(s, "ALTER TABLE") ? 1 : 0;
  EXPECT_EQ(alters_after, 1);
}

TEST(TableList, OnlyTheSchemaOwnerMayUpgradeTheQueueTable) {
  EmbeddedRig r;
  ASSERT_TRUE(r.inst.Configure([](fusion::sqlite::InstallationConfig& config) {
    for (auto& lib : config.libraries) {
      if (lib.name == "LONDON") lib.session_user = "JSMITH";
    }
  })) << r.inst.last_error();
  r.AddTriggers("LONDON", {"GROUPS"});
  r.inst.Exec("LONDON",
              "DELETE FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING' AND COLNAME = "
              "'OLD_FOREIGN_KEY'");
  r.Start({"/V"});
  ASSERT_FALSE(r.ui.boxes.empty());
  EXPECT_TRUE(StartsWith(r.ui.boxes[0].prompt,
                         "Warning! KestSync needs to add a new OLD_FOREIGN_KEY column to the "
                         "NEEDS_UPDATING table in library LONDON but cannot because you are not "
                         "logged in as the SQL database owner."));
  EXPECT_EQ(r.inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.DOCSCOLUMN WHERE COLNAME = "
                         "'OLD_FOREIGN_KEY'"),
            "0");
  EXPECT_EQ(r.program->KestSync.TableBox.Count(), 1);
}

}  // namespace
}  // namespace kest
