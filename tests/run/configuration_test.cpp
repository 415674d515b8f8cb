// The configuration store and the settings table: what a save writes where, what a restore
// reads from where, and that a save followed by a restore gives the window back.

#include <gtest/gtest.h>

#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "run/configuration.h"
#include "run/embedded_rig.h"
#include "run/settings_table.h"

namespace kest {
namespace {

using testing::EmbeddedRig;

const char* const kCreateSettingsTable =
    "CREATE TABLE DOCSADM.KEST_SETTINGS (MASTER_KEY VARCHAR(64), SECTION_KEY VARCHAR(32), "
    "SUB_KEY VARCHAR(255), KEY_TYPE INT, CHAR_VAL VARCHAR(255), INT_VAL INT)";

// The program started without switches on the sample installation; `with_table` gives the
// primary library LONDON a settings table first.
class ConfigurationTest : public ::testing::Test {
 public:
  void Begin(bool with_table) {
    if (with_table) r.inst.Exec("LONDON", kCreateSettingsTable);
    r.AddTriggers("LONDON", {"GROUPS", "CLIENT"});
    r.Start({});
    r.ui.boxes.clear();
  }
  // The ticks and texts of the options: the value SetWindow gives each (ticks: 1) and the
  // other one ScrambleWindow gives it (ticks: 0).
  struct Tick {
    const char* name;
    ui::CheckBox& box;
  };
  std::vector<Tick> Ticks() {
    return {{"CheckLoop", w.CheckLoop},
            {"CheckKeepLibs", w.CheckKeepLibs},
            {"CheckLockComputer", w.CheckLockComputer},
            {"CheckIncludePGs", w.CheckIncludePGs},
            {"CheckRMMethod", w.CheckRMMethod},
            {"CheckPauseTime", w.CheckPauseTime}};
  }
  struct Text {
    const char* name;
    ui::TextBox& box;
    const char* set;
    const char* scrambled;
  };
  std::vector<Text> Texts() {
    return {{"TextLoopDelay", w.TextLoopDelay, "90", "1"},
            {"TextRetryCount", w.TextRetryCount, "4", "0"},
            {"TextBatchSize", w.TextBatchSize, "250", "1"},
            {"TextPauseStart", w.TextPauseStart, "22:00", "01:00"},
            {"TextPauseEnd", w.TextPauseEnd, "06:30", "02:00"}};
  }
  // Every option and tick set away from its default.
  void SetWindow() {
    for (const auto& t : Ticks()) t.box.SetValue(1);
    for (const auto& t : Texts()) t.box.SetText(t.set);
    w.TVPause.SetChecked(1, false);
    w.TVPause.SetChecked(7, false);
    w.TableBox.SetChecked(w.TableBox.Find("CLIENT"), false);
    w.LibBox.SetChecked(w.LibBox.Find("SYDNEY"), false);
    w.SetGeometry(1200, 800, w.Geometry().width, w.Geometry().height);
    p.run.SettingsLocked = true;
  }
  // Everything set back the other way.
  void ScrambleWindow() {
    for (const auto& t : Ticks()) t.box.SetValue(0);
    for (const auto& t : Texts()) t.box.SetText(t.scrambled);
    for (int i = 1; i <= 7; ++i) w.TVPause.SetChecked(i, true);
    for (int i = 1; i <= w.TableBox.Count(); ++i) w.TableBox.SetChecked(i, true);
    for (int i = 1; i <= w.LibBox.Count(); ++i) w.LibBox.SetChecked(i, true);
    w.SetGeometry(0, 0, w.Geometry().width, w.Geometry().height);
    p.run.SettingsLocked = false;
  }
  void ExpectWindowAsSet() {
    for (const auto& t : Ticks()) EXPECT_EQ(t.box.Value(), 1) << t.name;
    for (const auto& t : Texts()) EXPECT_EQ(t.box.Text(), t.set) << t.name;
    EXPECT_FALSE(w.TVPause.At(1).checked);
    EXPECT_TRUE(w.TVPause.At(2).checked);
    EXPECT_FALSE(w.TVPause.At(7).checked);
    EXPECT_FALSE(w.TableBox.At(w.TableBox.Find("CLIENT")).checked);
    EXPECT_TRUE(w.TableBox.At(w.TableBox.Find("GROUPS")).checked);
    EXPECT_FALSE(w.LibBox.At(w.LibBox.Find("SYDNEY")).checked);
    EXPECT_TRUE(w.LibBox.At(w.LibBox.Find("NEWYORK")).checked);
    EXPECT_EQ(w.Geometry().left, 1200);
    EXPECT_EQ(w.Geometry().top, 800);
    EXPECT_TRUE(p.run.SettingsLocked);
  }
  std::string TableValue(const std::string& section, const std::string& key, const char* column) {
    return r.inst.Value("LONDON", std::string("SELECT ") + column +
                                      " FROM DOCSADM.KEST_SETTINGS WHERE SECTION_KEY = '" +
                                      section + "' AND SUB_KEY = '" + key + "'");
  }

  EmbeddedRig r;
  Program& p = *r.program;
  ui::KestSync& w = p.KestSync;
};

TEST_F(ConfigurationTest, RoundTripThroughTheRegistryAlone) {
  Begin(false);
  SetWindow();
  SaveConfiguration(p);
  EXPECT_EQ(r.Setting("General", "Loop_Delay"), "90");
  EXPECT_EQ(r.Setting("General", "PauseStart"), "22:00");
  EXPECT_EQ(r.Setting("PauseTimer", "Sunday"), "0");
  EXPECT_EQ(r.Setting("PauseTimer", "Monday"), "-1");
  EXPECT_EQ(r.Setting("General", "[LONDON]Table[CLIENT]"), "0");
  EXPECT_EQ(r.Setting("General", "Library SYDNEY"), "0");
  EXPECT_EQ(r.Setting("General", "Locked"), "-1");
  EXPECT_EQ(r.Setting("General", "Screen.Top"), "800");
  ScrambleWindow();
  RestoreConfiguration(p);
  ExpectWindowAsSet();
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

// Under the offscreen platform (an unattended start) the window stands wherever a screen nobody
// sees put it: the stored place is the operator's and stays; the rest is saved as ever.
TEST_F(ConfigurationTest, AnOffscreenRunLeavesTheStoredWindowPlace) {
  Begin(false);
  SetWindow();
  SaveConfiguration(p);
  ASSERT_EQ(r.Setting("General", "Screen.Left"), "1200");
  r.ui.offscreen = true;
  w.SetGeometry(476, 0, w.Geometry().width, w.Geometry().height);
  w.TextLoopDelay.SetText("45");
  SaveConfiguration(p);
  EXPECT_EQ(r.Setting("General", "Screen.Left"), "1200");
  EXPECT_EQ(r.Setting("General", "Screen.Top"), "800");
  EXPECT_EQ(r.Setting("General", "Loop_Delay"), "45");
}

TEST_F(ConfigurationTest, RoundTripThroughTheSettingsTable) {
  Begin(true);
  SetWindow();
  w.CheckLogMethod.SetValue(1);
  SaveConfiguration(p);
  // The run options and pause days are in both stores; the ticks and source are written to the
  // table too; the window position and the lock live in the registry only.
  EXPECT_EQ(TableValue("General", "Loop_Delay", "INT_VAL"), "90");
  EXPECT_EQ(TableValue("General", "PauseEnd", "CHAR_VAL"), "06:30");
  EXPECT_EQ(TableValue("PauseTimer", "Sunday", "INT_VAL"), "0");
  EXPECT_EQ(TableValue("General", "[LONDON]Table[CLIENT]", "INT_VAL"), "0");
  EXPECT_EQ(TableValue("General", "Library NEWYORK", "INT_VAL"), "-1");
  EXPECT_EQ(TableValue("General", "SourceLibrary", "CHAR_VAL"), "LONDON");
  EXPECT_EQ(TableValue("General", "Screen.Top", "INT_VAL"), "");
  EXPECT_EQ(r.Setting("General", "Loop_Delay"), "90");
  // A save replaces rows: saving twice leaves one row per setting.
  SaveConfiguration(p);
  EXPECT_EQ(r.inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS WHERE SUB_KEY = "
                         "'Loop_Delay'"),
            "1");
  // Verbose Logging is as it was; the quiet save kept its statements out of the log.
  EXPECT_EQ(w.CheckLogMethod.Value(), 1);
  EXPECT_FALSE(Contains(r.Log(), "KEST_SETTINGS (MASTER_KEY"));

  ScrambleWindow();
  RestoreConfiguration(p);
  ExpectWindowAsSet();

  // The table wins over the registry for the run options.
  r.settings.SaveSetting(kProductName, "General", "Loop_Delay", "5");
  RestoreConfiguration(p);
  EXPECT_EQ(w.TextLoopDelay.Text(), "90");
}

TEST_F(ConfigurationTest, AnEmptySettingsTableGivesItsDefaults) {
  Begin(true);
  SetWindow();
  for (int i = 1; i <= 7; ++i) w.TVPause.SetChecked(i, false);
  RestoreConfiguration(p);
  // Options without a row keep their state, except the pause timer's own defaults.
  EXPECT_EQ(w.CheckLoop.Value(), 1);
  EXPECT_EQ(w.TextLoopDelay.Text(), "90");
  EXPECT_EQ(w.CheckPauseTime.Value(), 0);
  EXPECT_EQ(w.TextPauseStart.Text(), "12:00");
  EXPECT_EQ(w.TextPauseEnd.Text(), "12:00");
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(w.TVPause.At(i).checked);
}

// When the primary library cannot be made current, the settings-table flag would describe the
// library that was current before: the registry alone is used then.
TEST_F(ConfigurationTest, AnUnreachablePrimaryLibraryLeavesTheRegistryAlone) {
  Begin(true);
  SetWindow();
  SaveConfiguration(p);
  w.TextLoopDelay.SetText("33");
  r.settings.SaveSetting(kProductName, "General", "Loop_Delay", "44");
  r.inst.Exec("NEWYORK", kCreateSettingsTable);
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  r.inst.faults().fail_activate.insert("LONDON");
  p.core.LibraryArray.clear();  // forget what was learned, so LONDON must be activated again
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  RestoreConfiguration(p);
  EXPECT_EQ(w.TextLoopDelay.Text(), "44");
  EXPECT_EQ(CurrentLibraryName(p), "NEWYORK");

  w.TextLoopDelay.SetText("55");
  SaveConfiguration(p);
  EXPECT_EQ(r.Setting("General", "Loop_Delay"), "55");
  EXPECT_EQ(r.inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS"), "0");
}

TEST_F(ConfigurationTest, SwitchesKeepTheirListsAtTheRestore) {
  Begin(false);
  SetWindow();
  SaveConfiguration(p);
  struct Case {
    const char* command_line;
    bool targets_restored, source_restored, tables_restored;
  } cases[] = {
      {"", true, true, true},
      {"/T=NEWYORK", false, true, true},
      // The source stays SYDNEY, whose table ticks were never stored: its tables come up ticked.
      {"/S=NEWYORK", true, false, false},
      {"/A=GROUPS", true, true, false},
  };
  for (const auto& c : cases) {
    p.core.CommandLine = c.command_line;
    ScrambleWindow();
    w.SourceLibraryCombo.OnClick(nullptr);
    w.SourceLibraryCombo.SetText("SYDNEY");
    RestoreConfiguration(p);
    EXPECT_EQ(!w.LibBox.At(w.LibBox.Find("SYDNEY")).checked, c.targets_restored) << c.command_line;
    EXPECT_EQ(w.SourceLibraryCombo.Text() == "LONDON", c.source_restored) << c.command_line;
    EXPECT_EQ(!w.TableBox.At(w.TableBox.Find("CLIENT")).checked, c.tables_restored)
        << c.command_line;
  }
}

TEST_F(ConfigurationTest, TableTicksAreKeptPerSourceLibrary) {
  Begin(false);
  w.TableBox.SetChecked(w.TableBox.Find("CLIENT"), false);
  SaveConfiguration(p);
  // Another source's tables of the same names are not ticked by LONDON's settings.
  r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "LONDON");
  w.SourceLibraryCombo.OnClick(nullptr);
  w.SourceLibraryCombo.SetText("NEWYORK");
  RestoreConfiguration(p);
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_FALSE(w.TableBox.At(w.TableBox.Find("CLIENT")).checked);
  EXPECT_EQ(r.Setting("General", "[NEWYORK]Table[CLIENT]"), "<none>");
}

TEST_F(ConfigurationTest, AnEmptyRegistryLeavesTheOptionsAndTicksEverything) {
  Begin(false);
  SetWindow();
  w.TextLoopDelay.SetText("");
  w.TextBatchSize.SetText("abc");
  w.TextPauseStart.SetText("9:30");
  for (int i = 1; i <= w.TableBox.Count(); ++i) w.TableBox.SetChecked(i, false);
  RestoreConfiguration(p);
  EXPECT_EQ(w.CheckLoop.Value(), 1);
  EXPECT_EQ(w.TextLoopDelay.Text(), "");
  EXPECT_EQ(w.TextBatchSize.Text(), "abc");
  EXPECT_EQ(w.TextRetryCount.Text(), "4");
  EXPECT_EQ(w.TextPauseStart.Text(), "09:30");
  EXPECT_EQ(w.TextPauseEnd.Text(), "06:30");
  for (auto* list : {&w.TableBox, &w.LibBox}) {
    for (int i = 1; i <= list->Count(); ++i) EXPECT_TRUE(list->At(i).checked) << list->At(i).text;
  }
  for (int i = 1; i <= w.TVPause.Count(); ++i) EXPECT_TRUE(w.TVPause.At(i).checked);
  EXPECT_FALSE(p.run.SettingsLocked);
}

// The File menu's commands: the operation, a word that it is done, the status line and pointer
// as they were, and the window showing the lock that the restore brought back.
TEST_F(ConfigurationTest, FileMenuCommandsSaveAndRestore) {
  Begin(false);
  SetWindow();
  w.LabelStatus.SetCaption("Before");
  w.MNFileSaveConfig_Click();
  EXPECT_EQ(r.Setting("General", "Loop_Delay"), "90");
  ScrambleWindow();
  w.ApplyLockState();
  ASSERT_EQ(w.ButtonLock.Caption(), "Lock");
  w.MNFileRestoreConfig_Click();
  ExpectWindowAsSet();
  ASSERT_EQ(r.ui.boxes.size(), 2u);
  EXPECT_EQ(r.ui.boxes[0].prompt, "Settings saved");
  EXPECT_EQ(r.ui.boxes[1].prompt, "Settings restored");
  EXPECT_EQ(r.ui.boxes[1].style, mb::kInformation);
  EXPECT_EQ(w.LabelStatus.Caption(), "Before");
  EXPECT_FALSE(r.ui.busy);
  EXPECT_TRUE(w.LabelLocked.Visible());
  EXPECT_EQ(w.ButtonLock.Caption(), "Unlock");
  EXPECT_FALSE(w.FrameOptions.Enabled());
  // So the first click unlocks.
  w.ButtonLock_Click();
  EXPECT_FALSE(p.run.SettingsLocked);
  EXPECT_EQ(w.ButtonLock.Caption(), "Lock");
  EXPECT_TRUE(w.FrameOptions.Enabled());
}

TEST_F(ConfigurationTest, NothingIsSavedBeforeARestore) {
  testing::TestRig rig;
  rig.program->KestSync.CheckLoop.SetValue(1);
  SaveConfiguration(*rig.program);
  EXPECT_EQ(rig.settings.Size(), 0u);
}

// The settings table itself: keys and values travel exactly, apostrophes included, and a
// library without the table is never asked.
TEST_F(ConfigurationTest, SettingsTableReadsAndReplacesOneValue) {
  Begin(true);
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  ASSERT_TRUE(p.core.HasSettingsTable);
  const std::string master = kProductName;
  EXPECT_TRUE(SetKestSetting(p, master, "General", "Library O'Hare's", kKeyTypeText,
                             " it's a 'quoted' value "));
  EXPECT_EQ(GetKestSetting(p, master, "General", "Library O'Hare's", kKeyTypeText, "x"),
            " it's a 'quoted' value ");
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {{"-1", "-1"}, {"12.6", "13"}, {"abc", "0"}, {"", "0"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SetKestSetting(p, master, "General", "Loop", kKeyTypeWhole, c.value));
    EXPECT_EQ(GetKestSetting(p, master, "General", "Loop", kKeyTypeWhole, "x"), c.stored)
        << c.value;
  }
  // A text value read as a whole number gives the row's INT_VAL, left empty by the write.
  EXPECT_EQ(GetKestSetting(p, master, "General", "Library O'Hare's", kKeyTypeWhole, "x"), "");
  EXPECT_EQ(GetKestSetting(p, master, "General", "Missing", kKeyTypeWhole, "dflt"), "dflt");
  EXPECT_EQ(GetKestSetting(p, master, "General", "Loop", 3, "dflt"), "dflt");
  EXPECT_FALSE(SetKestSetting(p, master, "General", "Loop", 3, "1"));
  // Two rows of the same keys are both replaced.
  r.inst.Exec("LONDON",
              "INSERT INTO DOCSADM.KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, "
              "INT_VAL) VALUES ('" +
                  master + "', 'General', 'Loop', 2, 7)");
  EXPECT_TRUE(SetKestSetting(p, master, "General", "Loop", kKeyTypeWhole, "1"));
  EXPECT_EQ(r.inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.KEST_SETTINGS WHERE SUB_KEY = "
                         "'Loop'"),
            "1");

  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  std::int64_t statements = r.inst.faults().statements;
  EXPECT_EQ(GetKestSetting(p, master, "General", "Loop", kKeyTypeWhole, "dflt"), "");
  EXPECT_FALSE(SetKestSetting(p, master, "General", "Loop", kKeyTypeWhole, "1"));
  EXPECT_EQ(r.inst.faults().statements, statements);
}

}  // namespace
}  // namespace kest
