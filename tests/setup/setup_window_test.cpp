// The setup window on the embedded installation: opened by the Setup menu in each mode, its
// lists of targets and tables, a change of source, its keys, "&Make Triggers" and its closing.

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "setup/setup_fixture.h"
#include "ui/key_codes.h"

namespace kest::testing {
namespace {

class SetupWindow : public SetupTest {
 protected:
  // A queue trigger as an earlier setup left it.
  void AddTrigger(const std::string& library, const std::string& trigger,
                  const std::string& table) {
    ASSERT_EQ(inst.Exec(library, "CREATE TRIGGER " + trigger + " ON DOCSADM." + table +
                                     " FOR INSERT AS SET NOCOUNT ON"),
              0)
        << inst.last_error();
  }
  std::vector<std::string> TriggerNames(const std::string& library) {
    std::vector<std::string> names;
    for (const auto& t : Triggers(library)) names.push_back(t[0]);
    return names;
  }
};

TEST_F(SetupWindow, OpensOverTheDisabledMainWindowInEachMode) {
  AddTrigger("LONDON", "GROUPS_NEEDS_UPDATING", "GROUPS");
  AddTrigger("LONDON", "OFFICES_NEEDS_UPDATING", "ZR_OFFICES");  // counts for its table
  AddTrigger("LONDON", "DEPARTMENTXNEEDS_UPDATING", "DEPARTMENT");
  Start();
  struct Case {
    const char* library;
    bool initialize;
    const char* caption;
    const char* frame;
    const char* build;
    bool triggers_shown;
    bool build_enabled;
    bool triggers_enabled;
  };
  const Case cases[] = {
      {"LONDON", false, "Source Library Setup", "Select Tables to be Included", "Setup Library",
       true, false, true},
      {"NEWYORK", false, "Source Library Setup", "Select Tables to be Included", "Setup Library",
       true, true, false},
      {"LONDON", true, "Initialize tables", "Select Tables to be Initialized", "Initialize", false,
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library) + (c.initialize ? " initialize" : " setup"));
    Open(c.library, c.initialize);
    ASSERT_TRUE(w.Visible());
    EXPECT_EQ(w.Caption(), c.caption);
    EXPECT_EQ(w.FrameTable.Caption(), c.frame);
    EXPECT_EQ(w.ButtonBuildLib.Caption(), c.build);
    EXPECT_EQ(w.ButtonBuildTriggers.Visible(), c.triggers_shown);
    EXPECT_EQ(w.ButtonBuildLib.Enabled(), c.build_enabled);
    EXPECT_EQ(w.ButtonBuildTriggers.Enabled(), c.triggers_enabled);
    EXPECT_EQ(w.SourceLibraryCombo.Text(), c.library);

    // Every other library, ticked; every candidate table, ticked where a trigger is on it.
    const std::vector<std::string> others = std::string(c.library) == "LONDON"
                                                ? std::vector<std::string>{"NEWYORK", "SYDNEY"}
                                                : std::vector<std::string>{"LONDON", "SYDNEY"};
    EXPECT_EQ(Captions(w.LibBox), others);
    EXPECT_EQ(Captions(w.LibBox, true), others);
    EXPECT_EQ(w.TableBox.Count(), 19);
    EXPECT_EQ(w.TableBox.Item(0).Caption(), "APP_FILE_EXTNS");
    const std::vector<std::string> ticked = std::string(c.library) == "LONDON"
                                                ? std::vector<std::string>{"GROUPS", "ZR_OFFICES"}
                                                : std::vector<std::string>{};
    EXPECT_EQ(Captions(w.TableBox, true), ticked);
    for (int i = 0; i < w.TableBox.Count(); ++i) {
      if (w.TableBox.Item(i).Caption() == "ZR_OFFICES" && !ticked.empty()) {
        EXPECT_EQ(w.TableBox.Item(i).ToolTipText(), "OFFICES_NEEDS_UPDATING");
      }
    }

    // The window carries the status line while the main window waits, disabled, under it.
    EXPECT_FALSE(p.KestSync.Enabled());
    EXPECT_EQ(p.core.StatusForm, &w);
    EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
    const auto& m = p.KestSync.Geometry();
    const auto& g = w.Geometry();
    EXPECT_EQ(g.top, m.top + m.height / 2 - g.height / 2);
    EXPECT_EQ(g.left, m.left + m.width / 2 - g.width / 2);
    EXPECT_EQ(CurrentLibraryName(p), "LONDON");
    EXPECT_TRUE(Boxes().empty());

    const int focus = p.KestSync.FocusRequests();
    w.ButtonCancel_Click();
    EXPECT_FALSE(w.Visible());
    EXPECT_FALSE(w.Loaded());
    EXPECT_TRUE(p.KestSync.Enabled());
    EXPECT_EQ(p.KestSync.FocusRequests(), focus + 1);
    EXPECT_EQ(p.core.StatusForm, &p.KestSync);
    // A second closing does not run the closing steps again.
    w.Unload();
    EXPECT_EQ(p.KestSync.FocusRequests(), focus + 1);
  }
}

// The setup window is wider than the main window: over a main window at the screen's edge it
// still opens wholly on the 19200 x 10800 screen, as near the centre of the main window as it
// can.
TEST_F(SetupWindow, OpensWhollyOnTheScreen) {
  Start();
  ui.screen_twips = {19200, 10800};
  struct Case {
    int main_left, main_top;
    int left;  // -1: centred over the main window
  } cases[] = {
      {6000, 1000, -1}, {0, 1000, 0}, {19200 - 4860, 1000, -2},  // -2: at the right edge
  };
  for (const auto& c : cases) {
    auto& main = p.KestSync;
    main.SetGeometry(c.main_left, c.main_top, 4860, 8385);
    Open("LONDON");
    ASSERT_TRUE(w.Visible());
    const auto& m = main.Geometry();
    const auto& g = w.Geometry();
    const int centred_left = m.left + m.width / 2 - g.width / 2;
    const int centred_top = m.top + m.height / 2 - g.height / 2;
    EXPECT_EQ(g.left, c.left == -1   ? centred_left
                      : c.left == -2 ? 19200 - g.width
                                     : c.left)
        << c.main_left;
    EXPECT_EQ(g.top, centred_top) << c.main_left;
    EXPECT_GE(g.left, 0);
    EXPECT_LE(g.left + g.width, 19200);
    w.ButtonCancel_Click();
  }
}

TEST_F(SetupWindow, TheSetupMenuRefusesWhatItCannotOpen) {
  Start();
  // The operator cancels the library dialog: no window, the library as it was.
  inst.chooser.answer.reset();
  p.KestSync.MNSetup_Click();
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Selection canceled"});
  EXPECT_TRUE(p.KestSync.Enabled());
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(SetupWindow, TheSetupMenuRefusesWithOnlyOneLibrary) {
  ASSERT_TRUE(inst.Configure([](auto& config) { config.libraries.resize(1); }))
      << inst.last_error();
  Start();
  p.KestSync.LabelStatus.SetCaption("before");
  p.KestSync.MNSetup_Click();
  p.KestSync.MNInitialize_Click();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "You can't setup KestSync - you only have one library!",
                         "You can't initialize tables for KestSync - you only have one library!"}));
  EXPECT_EQ(ui.boxes.back().style, mb::kExclamation);
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(p.setup.SetupMode, "");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "before");
  EXPECT_EQ(inst.chooser.times_asked, 0);
}

TEST_F(SetupWindow, ListsWrapThreeToARowAndTheWindowGrows) {
  // NEWYORK offers two tables only.
  ASSERT_GE(inst.Exec("NEWYORK",
                      "DELETE FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME NOT IN "
                      "('GROUPS', 'PEOPLE')"),
            0);
  ASSERT_GE(inst.Exec("NEWYORK", "DELETE FROM DOCSADM.ZR_DOCSTABLE"), 0);
  Start();
  Open("LONDON");
  // 19 tables: seven rows, six more than the design's one.
  const int grown = 6 * ui::KestLibSetup::kRowHeight;
  EXPECT_EQ(w.FrameTable.Geometry().height, 690 + grown);
  EXPECT_EQ(w.Geometry().height, 3300 + grown);
  EXPECT_EQ(w.FrameButtons.Geometry().top, 1950 + grown);
  EXPECT_EQ(w.FrameStatus.Geometry().top, 2550 + grown);
  EXPECT_EQ(w.FrameTable.Geometry().top, 1380);
  const auto& fourth = w.TableBox.Item(3).Geometry();
  EXPECT_EQ(fourth.left, 120);
  EXPECT_EQ(fourth.top, 240 + 255);
  const auto& fifth = w.TableBox.Item(4).Geometry();
  EXPECT_EQ(fifth.left, 120 + 2085);
  EXPECT_EQ(fifth.width, 2000);
  EXPECT_EQ(w.TableBox.Item(18).Geometry().top, 240 + 6 * 255);

  // Another source with fewer tables: placed from the top again, nothing shrinks.
  w.SourceLibraryCombo.SetText("NEWYORK");
  EXPECT_EQ(Captions(w.TableBox), (std::vector<std::string>{"GROUPS", "PEOPLE"}));
  EXPECT_EQ(w.TableBox.Item(1).Geometry().top, 240);
  EXPECT_EQ(w.FrameTable.Geometry().height, 690 + grown);
  EXPECT_EQ(w.Geometry().height, 3300 + grown);
}

TEST_F(SetupWindow, AChangedSourceBringsItsOwnListsAndStaysCurrent) {
  Start();
  Open("LONDON");
  w.SourceLibraryCombo.SetText("NEWYORK");
  EXPECT_EQ(Captions(w.LibBox), (std::vector<std::string>{"LONDON", "SYDNEY"}));
  EXPECT_EQ(w.LastFetchedSource, "NEWYORK");
  EXPECT_TRUE(w.ButtonBuildLib.Enabled());
  EXPECT_FALSE(w.ButtonBuildTriggers.Enabled());
  // The chosen source stays current while the window is open.
  EXPECT_EQ(CurrentLibraryName(p), "NEWYORK");

  // The operator's ticks stay while the source stays.
  w.LibBox.Item(0).SetValue(0);
  w.FetchTables("NEWYORK");
  EXPECT_EQ(w.LibBox.Item(0).Value(), 0);

  // A library that cannot be connected leaves the lists of the source before.
  e.faults().fail_activate.insert("SYDNEY");
  w.SourceLibraryCombo.SetText("SYDNEY");
  EXPECT_EQ(Captions(w.LibBox), (std::vector<std::string>{"LONDON", "SYDNEY"}));
  EXPECT_EQ(w.LastFetchedSource, "NEWYORK");
}

TEST_F(SetupWindow, F11AndF12InvertTheTicks) {
  Start();
  Open("LONDON");
  TickOnly(w.TableBox, {"GROUPS"});
  w.LibBox.Item(1).SetValue(2);  // greyed counts as not ticked
  w.Form_KeyDown(ui::keys::kF11, ui::keys::kShiftMask);
  EXPECT_EQ(w.TableBox.Count() - 1, static_cast<int>(Captions(w.TableBox, true).size()));
  w.Form_KeyDown(ui::keys::kF12, 0);
  EXPECT_EQ(w.LibBox.Item(0).Value(), 0);
  EXPECT_EQ(w.LibBox.Item(1).Value(), 1);
  w.Form_KeyDown(ui::keys::kF1, 0);
  EXPECT_EQ(w.LibBox.Item(1).Value(), 1);
}

TEST_F(SetupWindow, MakeTriggersInstallsTheTickedTablesOnly) {
  AddTrigger("LONDON", "GROUPS_NEEDS_UPDATING", "GROUPS");
  AddTrigger("LONDON", "CLIENT_NEEDS_UPDATING", "CLIENT");
  Start();
  Open("LONDON");
  TickOnly(w.TableBox, {"GROUPS", "PEOPLE", "ZR_OFFICES"});
  p.KestSync.CheckLogMethod.SetValue(0);
  w.ButtonBuildTriggers_Click();

  EXPECT_EQ(TriggerNames("LONDON"),
            (std::vector<std::string>{"GROUPS_NEEDS_UPDATING", "PEOPLE_NEEDS_UPDATING",
                                      "ZR_OFFICES_NEEDS_UPDATING"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         "This procedure will re-install the KestSync Triggers in library LONDON. "
                         "\r\n\r\nAre you absolutely certain that you want to do this?",
                         "3 trigger(s) created with 0 error(s)."}));
  EXPECT_EQ(ui.boxes.back().style, mb::kInformation);
  // The window stays open with its ticks, Verbose Logging is back, the main window lists the
  // tables that now carry triggers.
  EXPECT_TRUE(w.Visible());
  EXPECT_TRUE(w.Enabled());
  EXPECT_EQ(Captions(w.TableBox, true),
            (std::vector<std::string>{"GROUPS", "PEOPLE", "ZR_OFFICES"}));
  EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 0);
  std::vector<std::string> listed;
  for (int i = 1; i <= p.KestSync.TableBox.Count(); ++i)
    listed.push_back(p.KestSync.TableBox.At(i).text);
  EXPECT_EQ(listed, (std::vector<std::string>{"PEOPLE", "GROUPS", "ZR_OFFICES"}));
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Trigger for table CLIENT will not be created"));
  EXPECT_TRUE(Contains(log, "Trigger for ZR_OFFICES was created successfully"));
}

TEST_F(SetupWindow, MakeTriggersRefusedOrDeclinedChangesNothing) {
  AddTrigger("LONDON", "GROUPS_NEEDS_UPDATING", "GROUPS");
  Start();
  Open("LONDON");
  TickOnly(w.TableBox, {});
  ui.answers = {mb::kAnswerNo};
  w.ButtonBuildTriggers_Click();
  EXPECT_EQ(TriggerNames("LONDON"), std::vector<std::string>{"GROUPS_NEEDS_UPDATING"});
  EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), 1);
  EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
  Boxes();

  // A source without the queue table.
  w.SourceLibraryCombo.SetText("NEWYORK");
  ConnectLibrary(p, "SYDNEY");
  w.ButtonBuildTriggers_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Error: KestSync does not appear to be installed in library NEWYORK - if "
                         "you wish for this library to be your Source Library, please run Setup - "
                         "Initial Setup - Setup Source"});
  EXPECT_TRUE(Triggers("NEWYORK").empty());
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
}

}  // namespace
}  // namespace kest::testing
