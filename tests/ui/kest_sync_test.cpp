// The main window's form model: tabs, field normalisers, the settings lock, keys and closing.

#include "ui/main/kest_sync.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/text.h"
#include "run/embedded_rig.h"
#include "support/fakes.h"
#include "ui/key_codes.h"

namespace kest::ui {
namespace {

using testing::TestRig;

class KestSyncModel : public ::testing::Test {
 protected:
  KestSyncModel() : p(*rig.program), w(p.KestSync) {
    p.core.MessageTitle = "KestSync Test";
    // A source is chosen, as after start-up.
    w.SourceLibraryCombo.AddItem("LONDON");
    w.SourceLibraryCombo.SetListIndex(0);
  }

  void AddItems(ListView& list, std::initializer_list<std::pair<const char*, bool>> items) {
    for (const auto& [text, checked] : items) list.Add({text, {}, checked, false});
  }
  std::vector<bool> Ticks(const ListView& list) {
    std::vector<bool> ticks;
    for (int i = 1; i <= list.Count(); ++i) ticks.push_back(list.At(i).checked);
    return ticks;
  }
  void SelectTab(int index) {
    w.TabStrip.SetSelectedIndex(index);
    w.TabStrip_Click();
  }

  TestRig rig;
  Program& p;
  KestSync& w;
};

TEST_F(KestSyncModel, OpensOnGeneralWithBothFramesAndNoTabChangeYet) {
  EXPECT_EQ(w.CurrentTab, 0);
  EXPECT_EQ(w.TabStrip.SelectedIndex(), KestSync::kTabGeneral);
  EXPECT_TRUE(w.FrameSourceLibrary.Visible());
  EXPECT_TRUE(w.FrameOptions.Visible());
  for (Frame* f : {&w.FrameCustomOptions, &w.FrameLibrary, &w.FrameTables, &w.FramePause,
                   &w.FrameExclusions}) {
    EXPECT_FALSE(f->Visible());
  }
  ASSERT_EQ(w.TabStrip.Count(), 6);
  const char* captions[] = {"General", "Options", "Targets", "Tables", "Pause", "Exclusions"};
  const char* tips[] = {
      "General Options",       "Application-Specific Options",       "Target Libraries",
      "Tables to Synchronize", "Days and times to pause processing", "Set table exclusions"};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(w.TabStrip.Caption(i), captions[i - 1]);
    EXPECT_EQ(w.TabStrip.TabToolTip(i), tips[i - 1]);
  }
}

TEST_F(KestSyncModel, EachTabShowsItsOwnFramesAtTheTopOfTheTabArea) {
  struct Case {
    int tab;
    std::vector<Frame*> shown;
  };
  const std::vector<Case> cases = {
      {KestSync::kTabGeneral, {&w.FrameSourceLibrary, &w.FrameOptions}},
      {KestSync::kTabOptions, {&w.FrameCustomOptions}},
      {KestSync::kTabTargets, {&w.FrameLibrary}},
      {KestSync::kTabTables, {&w.FrameTables}},
      {KestSync::kTabPause, {&w.FramePause}},
      {KestSync::kTabExclusions, {&w.FrameExclusions}},
  };
  const std::vector<Frame*> all = {&w.FrameSourceLibrary, &w.FrameOptions, &w.FrameCustomOptions,
                                   &w.FrameLibrary,       &w.FrameTables,  &w.FramePause,
                                   &w.FrameExclusions};
  const int top = w.TabStrip.Geometry().top + 360;
  // Every tab after every other, so no frame is left over from the previous one.
  for (const Case& from : cases) {
    for (const Case& c : cases) {
      SelectTab(from.tab);
      SelectTab(c.tab);
      for (Frame* f : all) {
        const bool expected = std::find(c.shown.begin(), c.shown.end(), f) != c.shown.end();
        EXPECT_EQ(f->Visible(), expected) << "tab " << from.tab << " -> " << c.tab;
      }
      EXPECT_EQ(c.shown.front()->Geometry().top, top);
      EXPECT_EQ(c.shown.front()->Geometry().left, 30);
      EXPECT_EQ(w.CurrentTab, c.tab);
      EXPECT_EQ(w.Button_Go.Enabled(), c.tab != KestSync::kTabExclusions);
    }
  }
  SelectTab(KestSync::kTabGeneral);
  const auto& source = w.FrameSourceLibrary.Geometry();
  EXPECT_EQ(w.FrameOptions.Geometry().top, source.top + source.height - 120);
  EXPECT_EQ(w.FrameOptions.Geometry().left, 30);
}

// Go! follows the tab, and never comes back on a tab change while there is nothing it could
// run: a single library, or no source chosen.
TEST_F(KestSyncModel, GoIsEnabledOffTheExclusionsTabWhileARunIsPossible) {
  SelectTab(KestSync::kTabExclusions);
  EXPECT_FALSE(w.Button_Go.Enabled());
  SelectTab(KestSync::kTabExclusions);  // clicking the shown tab again keeps it so
  EXPECT_FALSE(w.Button_Go.Enabled());
  SelectTab(KestSync::kTabPause);
  EXPECT_TRUE(w.Button_Go.Enabled());

  rig.dm.libraries.clear();
  rig.dm.AddLibrary("LONDON");  // as start-up finds a single library
  p.core.Libs = testing::ScriptedApplication(rig.dm).GetLibraries();
  w.EnableGo();
  for (int tab = KestSync::kTabGeneral; tab <= KestSync::kTabExclusions; ++tab) {
    SelectTab(tab);
    EXPECT_FALSE(w.Button_Go.Enabled()) << tab;
  }
  p.core.Libs.reset();

  w.SourceLibraryCombo.Clear();
  SelectTab(KestSync::kTabGeneral);
  EXPECT_FALSE(w.Button_Go.Enabled());
}

TEST_F(KestSyncModel, NumericBoxesAreNormalisedWhenTheyLoseTheFocus) {
  struct Case {
    const char* text;
    const char* count;  // batch size and retry count
    const char* delay;  // loop delay
  };
  const Case cases[] = {
      {"-5", "0", "5"},    {"12.6", "13", "13"}, {"250", "250", "250"}, {"", "0", "0"},
      {"abc", "0", "0"},   {"7x", "7", "7"},     {"-30", "0", "30"},    {"0.4", "0", "0"},
      {" 42", "42", "42"}, {"-0.4", "0", "0"},
  };
  for (const Case& c : cases) {
    w.TextBatchSize.SetText(c.text);
    w.TextBatchSize_LostFocus();
    EXPECT_EQ(w.TextBatchSize.Text(), c.count) << c.text;
    w.TextRetryCount.SetText(c.text);
    w.TextRetryCount_LostFocus();
    EXPECT_EQ(w.TextRetryCount.Text(), c.count) << c.text;
    w.TextLoopDelay.SetText(c.text);
    w.TextLoopDelay_LostFocus();
    EXPECT_EQ(w.TextLoopDelay.Text(), c.delay) << c.text;
  }
}

TEST_F(KestSyncModel, TextBoxesAcceptTheirLengthAtMost) {
  struct Case {
    TextBox& box;
    std::size_t length;
  };
  const Case cases[] = {{w.TextBatchSize, 4},
                        {w.TextRetryCount, 4},
                        {w.TextLoopDelay, 6},
                        {w.TextPauseStart, 5},
                        {w.TextPauseEnd, 5}};
  for (const Case& c : cases) {
    c.box.SetText("1234567890");
    EXPECT_EQ(c.box.Text(), std::string("1234567890").substr(0, c.length));
  }
}

TEST_F(KestSyncModel, TheLockFreezesTheSettingsButNotTabsListButtonsGoOrExit) {
  EXPECT_FALSE(w.LabelLocked.Visible());
  w.ButtonLock_Click();
  EXPECT_TRUE(p.run.SettingsLocked);
  EXPECT_TRUE(w.LabelLocked.Visible());
  EXPECT_EQ(w.ButtonLock.Caption(), "Unlock");
  EXPECT_EQ(w.ButtonLock.ToolTipText(), "Unlock the tabs and options so you can change them");
  const std::vector<Control*> frozen = {&w.FrameSourceLibrary,
                                        &w.FrameOptions,
                                        &w.FramePauseTime,
                                        &w.FrameCustomOptions,
                                        &w.LibBox,
                                        &w.TableBox,
                                        &w.TVPause,
                                        &w.FrameExclusions,
                                        &w.FrameExclusionButtons,
                                        &w.FrameExcTable};
  for (Control* c : frozen) EXPECT_FALSE(c->Enabled());
  const std::vector<Control*> free = {
      &w.TabStrip,  &w.FrameLibraryButtons, &w.FrameTableButtons, &w.FramePauseButtons,
      &w.Button_Go, &w.Button_Exit,         &w.ButtonLock,        &w.MNMenuMain};
  for (Control* c : free) EXPECT_TRUE(c->Enabled());
  // Every tab can still be shown while locked.
  SelectTab(KestSync::kTabTargets);
  EXPECT_TRUE(w.FrameLibrary.Visible());

  w.ButtonLock_Click();
  EXPECT_FALSE(p.run.SettingsLocked);
  EXPECT_FALSE(w.LabelLocked.Visible());
  EXPECT_EQ(w.ButtonLock.Caption(), "Lock");
  EXPECT_EQ(w.ButtonLock.ToolTipText(), "Lock the tabs and options so you cannot change them");
  for (Control* c : frozen) EXPECT_TRUE(c->Enabled());
}

TEST_F(KestSyncModel, ApplyLockStateShowsTheFlagAsItStands) {
  p.run.SettingsLocked = true;  // as start-up restores it
  w.ApplyLockState();
  EXPECT_TRUE(w.LabelLocked.Visible());
  EXPECT_FALSE(w.FrameOptions.Enabled());
  w.ApplyLockState();  // applying twice changes nothing
  EXPECT_TRUE(p.run.SettingsLocked);
  EXPECT_EQ(w.ButtonLock.Caption(), "Unlock");
}

TEST_F(KestSyncModel, EscCancelsOnlyARunningTaskWithoutAPendingCancel) {
  struct Case {
    const char* name;
    bool running, cancel_pending, pausing, unattended;
    bool acts;
    const char* message;
  };
  const Case cases[] = {
      {"run", true, false, false, false, true, "Task Canceled"},
      {"pause", true, false, true, false, true, "Pause Canceled"},
      {"unattended", true, false, false, true, true, nullptr},
      {"idle", false, false, false, false, false, nullptr},
      {"pending", false, true, false, false, false, nullptr},
      {"running and pending", true, true, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    TestRig r;
    Program& q = *r.program;
    q.core.MessageTitle = "KestSync Test";
    q.run.TaskRunning = c.running;
    q.run.CancelRequested = c.cancel_pending;
    q.KestSync.IsPausing = c.pausing;
    if (c.unattended) r.ui.arguments = {"/g", "/S=LONDON", "/x"};
    const auto colour = q.KestSync.LabelStatus.ForeColor();
    q.KestSync.Form_KeyDown(keys::kEscape, 0);
    if (c.acts) {
      EXPECT_FALSE(q.run.TaskRunning) << c.name;
      EXPECT_TRUE(q.run.CancelRequested) << c.name;
      EXPECT_EQ(q.KestSync.LabelStatus.ForeColor(), Rgb(0, 0, 192)) << c.name;
    } else {
      EXPECT_EQ(q.run.TaskRunning, c.running) << c.name;
      EXPECT_EQ(q.run.CancelRequested, c.cancel_pending) << c.name;
      EXPECT_EQ(q.KestSync.LabelStatus.ForeColor(), colour) << c.name;
    }
    if (c.message == nullptr) {
      EXPECT_TRUE(r.ui.boxes.empty()) << c.name;
    } else {
      ASSERT_EQ(r.ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(r.ui.boxes[0].prompt, c.message);
      EXPECT_EQ(r.ui.boxes[0].style, 64);
      EXPECT_EQ(r.ui.boxes[0].title, "KestSync Test");
    }
    EXPECT_FALSE(r.ui.ended_with.has_value()) << c.name;
  }
}

TEST_F(KestSyncModel, ShiftInsertAloneTogglesTheLock) {
  struct Case {
    std::int16_t shift;
    bool toggles;
  };
  const Case cases[] = {{keys::kShiftMask, true},
                        {0, false},
                        {keys::kShiftMask | keys::kCtrlMask, false},
                        {keys::kShiftMask | keys::kAltMask, false},
                        {keys::kCtrlMask, false}};
  for (const Case& c : cases) {
    const bool before = p.run.SettingsLocked;
    w.Form_KeyDown(keys::kInsert, c.shift);
    EXPECT_EQ(p.run.SettingsLocked, c.toggles ? !before : before) << c.shift;
    EXPECT_EQ(w.LabelLocked.Visible(), p.run.SettingsLocked) << c.shift;
  }
}

TEST_F(KestSyncModel, F11AndF12ToggleTheirListOnTheirOwnTabOnly) {
  AddItems(w.TableBox, {{"PEOPLE", true}, {"GROUPS", false}, {"FORMS", true}});
  AddItems(w.LibBox, {{"LONDON", false}, {"NEWYORK", true}});
  struct Case {
    std::int16_t key;
    int tab;
    std::vector<bool> tables, libraries;
  };
  const std::vector<Case> cases = {
      {keys::kF11, KestSync::kTabTables, {false, true, false}, {false, true}},
      {keys::kF11, KestSync::kTabTargets, {false, true, false}, {false, true}},
      {keys::kF12, KestSync::kTabTables, {false, true, false}, {false, true}},
      {keys::kF12, KestSync::kTabTargets, {false, true, false}, {true, false}},
      {keys::kF11, KestSync::kTabGeneral, {false, true, false}, {true, false}},
  };
  for (const Case& c : cases) {
    SelectTab(c.tab);
    rig.ui.pointer_changes.clear();
    w.Form_KeyDown(c.key, 0);
    EXPECT_EQ(Ticks(w.TableBox), c.tables) << c.key << " on tab " << c.tab;
    EXPECT_EQ(Ticks(w.LibBox), c.libraries) << c.key << " on tab " << c.tab;
    const bool acts = (c.key == keys::kF11 && c.tab == KestSync::kTabTables) ||
                      (c.key == keys::kF12 && c.tab == KestSync::kTabTargets);
    const std::vector<bool> flash = acts ? std::vector<bool>{true, false} : std::vector<bool>();
    EXPECT_EQ(rig.ui.pointer_changes, flash);
  }
  // The lock leaves the keys working on the disabled lists.
  p.run.SettingsLocked = true;
  w.ApplyLockState();
  SelectTab(KestSync::kTabTargets);
  w.Form_KeyDown(keys::kF12, 0);
  EXPECT_EQ(Ticks(w.LibBox), (std::vector<bool>{false, true}));
}

TEST_F(KestSyncModel, F11OnAnEmptyTableListOnlyFlashesTheHourglass) {
  SelectTab(KestSync::kTabTables);
  w.Form_KeyDown(keys::kF11, 0);
  EXPECT_EQ(rig.ui.pointer_changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(w.TableBox.Count(), 0);
}

TEST_F(KestSyncModel, ClosingDuringARunCancelsItAndKeepsTheWindow) {
  p.run.TaskRunning = true;
  std::int16_t cancel = 0;
  w.Form_Unload(cancel);
  EXPECT_NE(cancel, 0);
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_FALSE(p.run.TaskRunning);
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Task Canceled");
  EXPECT_EQ(rig.ui.boxes[0].style, 64);
  EXPECT_FALSE(rig.ui.ended_with.has_value());
  // Unlike Esc, closing leaves the status line's colour alone.
  EXPECT_EQ(w.LabelStatus.ForeColor(), Rgb(0, 0, 0));

  p.run.TaskRunning = true;
  p.run.CancelRequested = false;
  w.IsPausing = true;
  EXPECT_FALSE(w.Unload());
  EXPECT_EQ(rig.ui.boxes.back().prompt, "Pause Canceled");
}

TEST_F(KestSyncModel, ClosingWhenIdleEndsTheProgram) {
  w.SetVisible(true);
  EXPECT_TRUE(w.Unload());
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(rig.ui.ended_with, 0);
  EXPECT_FALSE(w.Visible());
  EXPECT_TRUE(rig.ui.boxes.empty());
  // Once ended, nothing runs again.
  rig.ui.ended_with.reset();
  std::int16_t cancel = 0;
  w.Form_Unload(cancel);
  EXPECT_FALSE(rig.ui.ended_with.has_value());
}

// A run as the Go run is built: it works a batch row by row, hands control to the event loop
// between rows (where the operator's Exit and close land), stops at a cancel, releases what it
// locked and resets its flags at the end.
struct FakeRun {
  explicit FakeRun(Program& p) : p(p) {}
  void operator()() {
    p.run.TaskRunning = true;
    p.run.CancelRequested = false;
    for (int row = 1; row <= 5 && !p.run.CancelRequested && !p.core.Ended; ++row) {
      ++rows_done;
      p.ports.ui->PumpEvents();
    }
    // Releasing the locked rows shows its progress, which hands control to the event loop.
    p.ports.ui->PumpEvents();
    if (p.core.Ended) return;  // ended mid-batch: rows stay locked
    rows_released = true;
    p.run.TaskRunning = false;
    p.run.CancelRequested = false;
  }
  Program& p;
  int rows_done = 0;
  bool rows_released = false;
};

TEST_F(KestSyncModel, ASecondCloseWaitsForTheCancelledRunToUnwind) {
  FakeRun run(p);
  std::vector<bool> kept_open;
  rig.ui.on_pump = [&] {
    // The operator closes the window twice while the run is between rows.
    if (kept_open.size() < 2) kept_open.push_back(!w.Unload());
  };
  run();
  EXPECT_EQ(kept_open, (std::vector<bool>{true, true}));
  EXPECT_TRUE(run.rows_released);
  EXPECT_EQ(run.rows_done, 1);
  EXPECT_FALSE(rig.ui.ended_with.has_value()) << "ended while the run was unwinding";
  ASSERT_EQ(rig.ui.boxes.size(), 1u);  // the second close asks nothing
  EXPECT_TRUE(w.ClosePending());
  EXPECT_TRUE(w.CloseTimer.Enabled());

  // The run has reset its flags: the next tick closes the window and ends the program.
  w.CloseTimer_Timer();
  EXPECT_EQ(rig.ui.ended_with, 0);
  EXPECT_FALSE(w.CloseTimer.Enabled());
  EXPECT_FALSE(w.ClosePending());
}

TEST_F(KestSyncModel, APendingCloseCancelsARunThatTakesUpItsWorkAgain) {
  p.run.CancelRequested = true;  // cancelled, still unwinding
  std::int16_t cancel = 0;
  w.Form_Unload(cancel);
  EXPECT_NE(cancel, 0);
  w.CloseTimer_Timer();
  w.CloseTimer_Timer();
  EXPECT_FALSE(rig.ui.ended_with.has_value());
  EXPECT_TRUE(w.CloseTimer.Enabled());

  // The cancel only ended a pause: the run starts its pass after all.
  p.run.CancelRequested = false;
  p.run.TaskRunning = true;
  w.CloseTimer_Timer();
  EXPECT_TRUE(p.run.CancelRequested);
  EXPECT_FALSE(p.run.TaskRunning);
  EXPECT_TRUE(rig.ui.boxes.empty());  // the operator has been told once already
  EXPECT_FALSE(rig.ui.ended_with.has_value());
  EXPECT_TRUE(w.ClosePending());

  p.run.CancelRequested = false;  // the run has unwound
  w.CloseTimer_Timer();
  EXPECT_EQ(rig.ui.ended_with, 0);
  EXPECT_FALSE(w.ClosePending());
  EXPECT_FALSE(w.CloseTimer.Enabled());
}

TEST_F(KestSyncModel, FileMenuItemsReachTheLogCommands) {
  w.MNTimeStampLogFile_Click();
  EXPECT_TRUE(w.MNTimeStampLogFile.Checked());
  w.MNTimeStampLogFile_Click();
  EXPECT_FALSE(w.MNTimeStampLogFile.Checked());

  // Before anything was logged, View Log shows the configured file.
  p.core.LogFileName = "/nonexistent/kestsync.log";
  w.MNFileViewLog_Click();
  EXPECT_EQ(p.core.CurrentLogFile, "/nonexistent/kestsync.log");
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Log file /nonexistent/kestsync.log not found");

  w.MNFilePurgeLog_Click();
  ASSERT_EQ(rig.ui.boxes.size(), 2u);
  EXPECT_EQ(rig.ui.boxes[1].prompt, "/nonexistent/kestsync.log not found");
}

// Lines go to the day's file, never to the configured name itself: before this session has
// logged anything, View Log shows today's file that an earlier session wrote, and Purge Log
// then acts on the same file.
TEST_F(KestSyncModel, ViewLogBeforeAnythingWasLoggedShowsTodaysFile) {
  p.core.LogFileName = (rig.log_dir.path() / "KestSync.LOG").string();
  const std::string today = (rig.log_dir.path() / "KestSync_20261214.LOG").string();
  std::ofstream(today) << "from this morning\r\n";
  w.MNFileViewLog_Click();
  EXPECT_TRUE(rig.ui.boxes.empty());
  EXPECT_EQ(rig.system.viewed, std::vector<std::string>{today});
  EXPECT_EQ(p.core.CurrentLogFile, today);
}

TEST_F(KestSyncModel, MenusCarryTheirCaptionsAndShortcuts) {
  struct Case {
    const MenuItem& item;
    const char* caption;
    const char* shortcut;
  };
  const Case cases[] = {
      {w.MNMenuMain, "&File", ""},
      {w.MNFileViewLog, "&View Log", "F2"},
      {w.MNFilePurgeLog, "&Purge Log", "Shift+Del"},
      {w.MNFileLine01, "-", ""},
      {w.MNFileSaveConfig, "Save Configuration", ""},
      {w.MNFileRestoreConfig, "Restore Configuration", ""},
      {w.MNFileLine03, "-", ""},
      {w.MNTimeStampLogFile, "Timestamp Logfile", ""},
      {w.MNFileLine02, "-", ""},
      {w.MNFileExit, "E&xit", "Ctrl+X"},
      {w.MNSetupMain, "&Setup", ""},
      {w.MNIntialSetupMain, "Initial &Setup", ""},
      {w.MNSetup, "&Setup Source", ""},
      {w.MNRemove, "&Remove Source", ""},
      {w.MNExclusionTablesMain, "&Exclusions", ""},
      {w.MNSetupRightFax, "Setup RightFax Sync", ""},
      {w.MNDisplayPendingRows, "&Display Pending Rows", "F7"},
      {w.MNInitialize, "&Initialize", ""},
      {w.MNHelpMain, "&Help", ""},
      {w.MNKestOptions, "Display Current DM Settings", ""},
      {w.MNHelp, "&About", "F1"},
      {w.MNTableInitialize, "Initialize", ""},
      {w.MNTableSelectAll, "Select All", ""},
      {w.MNTableDeselectAll, "Deselect All", ""},
      {w.MNLibrarySelectAll, "Select All", ""},
      {w.MNLibraryDeselectAll, "Deselect All", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.item.Caption(), c.caption);
    EXPECT_EQ(c.item.Shortcut(), c.shortcut) << c.caption;
  }
  // The designed first entries of the two menu arrays; the lists replace them.
  ASSERT_EQ(w.MNExclusionTables.Count(), 1);
  EXPECT_EQ(w.MNExclusionTables.Item(0).Caption(), "-No tables-");
  ASSERT_EQ(w.MNLibList.Count(), 1);
  EXPECT_EQ(w.MNLibList.Item(0).Caption(), "LibList");
  // The pop-up menus are not in the menu bar.
  EXPECT_FALSE(w.MNLibMain.Visible());
  EXPECT_FALSE(w.MNTableList.Visible());
  EXPECT_FALSE(w.MNLibraryList.Visible());
}

TEST(KestSyncLock, IsStoredAtTheEndAndComesBackAtTheNextStartUnlessKxIsGiven) {
  testing::EmbeddedRig r;
  r.Start({});
  Program& first = *r.program;
  first.KestSync.ButtonLock_Click();
  first.KestSync.Button_Exit_Click();
  ASSERT_TRUE(first.core.Ended);
  EXPECT_EQ(r.Setting("General", "Locked"), "-1");

  struct Case {
    std::vector<std::string> arguments;
    bool locked;
  };
  const Case cases[] = {{{}, true}, {{"/KX"}, false}};
  for (const Case& c : cases) {
    r.ui.arguments = c.arguments;
    Program next(first.ports);
    next.run.ProgramFolder = r.inst.path();
    next.KestSync.Form_Load();
    ASSERT_FALSE(next.core.Ended);
    EXPECT_EQ(next.run.SettingsLocked, c.locked) << c.arguments.size();
    EXPECT_EQ(next.KestSync.LabelLocked.Visible(), c.locked);
    EXPECT_EQ(next.KestSync.FrameSourceLibrary.Enabled(), !c.locked);
    EXPECT_EQ(next.KestSync.ButtonLock.Caption(), c.locked ? "Unlock" : "Lock");
  }
}

// The second Exit against the Go run and the queue processor as they are built, on an embedded
// installation with four GROUPS rows queued for NEWYORK.
class ExitTwiceDuringARun : public ::testing::Test {
 protected:
  void SetUp() override {
    r.AddTriggers("LONDON", {"GROUPS"});
    for (const char* sid : {"1168", "1169", "1170", "1171"}) r.inst.Queue("GROUPS", sid, "NEWYORK");
    r.Start({});
    p.run.queue_work = {};  // the queue processor itself, not the rig's recorder
    w.CheckLoop.SetValue(0);
    r.ui.boxes.clear();
  }
  // The operator presses Exit twice at the first pump where `now` holds; the view's close
  // timer ticks on every pump, as it does while the run hands control to the event loop.
  void PressExitTwiceWhen(std::function<bool()> now) {
    r.ui.on_pump = [this, now] {
      if (w.CloseTimer.Enabled()) w.CloseTimer_Timer();
      if (!pressed && now()) {
        pressed = true;
        w.Button_Exit_Click();
        w.Button_Exit_Click();
      }
    };
  }
  std::string Queued(const char* condition = "1 = 1") {
    return r.inst.Value(
        "LONDON", std::string("SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE ") + condition);
  }
  // After the run's handler has returned: the program is still there, with the run's end
  // steps done, and the close timer's next tick ends it.
  void ExpectEndOnlyAfterTheRunHasUnwound() {
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(r.ui.ended_with.has_value()) << "ended while the run was unwinding";
    EXPECT_FALSE(p.core.Ended);
    EXPECT_FALSE(p.run.TaskRunning);
    EXPECT_FALSE(p.run.CancelRequested);
    EXPECT_EQ(w.LabelStatus.ForeColor(), Rgb(0, 0, 192));
    ASSERT_EQ(r.ui.boxes.size(), 1u);  // the first Exit's box; the second asks nothing
    r.ui.on_pump = nullptr;
    w.CloseTimer_Timer();
    EXPECT_EQ(r.ui.ended_with, 0);
    EXPECT_TRUE(p.core.Ended);
  }

  testing::EmbeddedRig r;
  Program& p = *r.program;
  KestSync& w = p.KestSync;
  bool pressed = false;
};

TEST_F(ExitTwiceDuringARun, BetweenRowsTheRowInHandIsFinishedBeforeTheProgramEnds) {
  PressExitTwiceWhen([this] { return w.LabelRemaining.Caption() == "3"; });
  w.Button_Go_Click();
  EXPECT_EQ(r.ui.boxes.at(0).prompt, "Task Canceled");
  // The first row was copied and left the queue; the cancel stopped the batch before the next.
  EXPECT_EQ(Queued(), "3");
  EXPECT_EQ(Queued("SID = 1168"), "0");
  ExpectEndOnlyAfterTheRunHasUnwound();
}

TEST_F(ExitTwiceDuringARun, DuringThePauseBeforeAPassNoBatchIsStarted) {
  // A pause window round the clock's 09:00 on every day.
  w.CheckPauseTime.SetValue(1);
  w.TextPauseStart.SetText("08:00");
  w.TextPauseEnd.SetText("10:00");
  for (int i = 1; i <= w.TVPause.Count(); ++i) w.TVPause.SetChecked(i, true);
  PressExitTwiceWhen([this] { return w.IsPausing; });
  w.Button_Go_Click();
  EXPECT_EQ(r.ui.boxes.at(0).prompt, "Pause Canceled");
  // The first Exit ended only the pause and the pass took up its work; the pending close
  // cancelled it again before any queue row was locked.
  EXPECT_EQ(Queued("STATUS = 0"), "4");
  ExpectEndOnlyAfterTheRunHasUnwound();
}

}  // namespace
}  // namespace kest::ui
