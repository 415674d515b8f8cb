// Start-up on the embedded DM installation: the unattended pass, the order of the start, and
// the ways a start fails without touching the stored settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "run/embedded_rig.h"
#include "run/version_info.h"
#include "support/log_lines.h"

namespace kest {
namespace {

using testing::EmbeddedRig;

using Handed = std::vector<std::pair<std::string, std::string>>;

TEST(StartUp, UnattendedPassOverTheTickedTargetsAndTables) {
  EmbeddedRig r;
  r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
  r.AddTriggers("LONDON", {"CLIENT", "GROUPS", "NETWORK_ALIASES"});
  r.inst.Queue("GROUPS", "5", "NEWYORK");
  r.inst.Queue("CLIENT", "7", "SYDNEY");
  r.Start({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/X", "/V"});

  Program& p = *r.program;
  EXPECT_TRUE(p.core.Ended);
  ASSERT_TRUE(r.ui.ended_with.has_value());
  EXPECT_EQ(*r.ui.ended_with, 0);
  EXPECT_TRUE(r.ui.boxes.empty());
  // Groups and their links come first, whatever order the catalogue lists them in.
  const Handed expected = {
      {"LONDON>NEWYORK", "GROUPS"},         {"LONDON>NEWYORK", "NETWORK_ALIASES"},
      {"LONDON>NEWYORK", "CLIENT"},         {"LONDON>SYDNEY", "GROUPS"},
      {"LONDON>SYDNEY", "NETWORK_ALIASES"}, {"LONDON>SYDNEY", "CLIENT"}};
  EXPECT_EQ(r.handed, expected);
  EXPECT_EQ(p.run.LockOwner, "WORKSTATION1");

  const std::string log = r.Log();
  const std::string build = p.core.BuildNumber;
  EXPECT_TRUE(Contains(log, "KestSync for OpenText eDOCS Build " + build +
                                " (Dec 12, 2026) initiating startup on Monday, December 14, "
                                "2026 at 9:00:00 AM using DM 16.7 patch 3"));
  EXPECT_TRUE(Contains(log, "KestSync for OpenText eDOCS Build " + build + " Started on "));
  EXPECT_TRUE(Contains(log, "Command-switches: /S=LONDON /T=NEWYORK /T=SYDNEY /G /X /V"));
  EXPECT_TRUE(Contains(log, "Command-switch set target library to SYDNEY"));
  EXPECT_TRUE(Contains(log, "Start of Loop at 09:00:0"));
  EXPECT_TRUE(Contains(log, "Finished processing"));
  EXPECT_TRUE(Contains(log, ") Ended on Monday, December 14, 2026 at "));

  // The end saved what the switches set, and "/X" put the loop tick back.
  EXPECT_EQ(r.Setting("General", "Library NEWYORK"), "-1");
  EXPECT_EQ(r.Setting("General", "Library LONDON"), "0");
  EXPECT_EQ(r.Setting("General", "SourceLibrary"), "LONDON");
  EXPECT_EQ(r.Setting("General", "Loop"), "0");
  EXPECT_EQ(r.Setting("General", "LogMethod"), "1");
  EXPECT_EQ(r.Setting("Messages", "Check parameters"), "1");
}

TEST(StartUp, APassSkipsTheSourceAndTargetsWithoutRowsAndDropsRowsAimedAtTheSource) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  r.inst.Queue("GROUPS", "5", "LONDON");
  r.inst.Queue("GROUPS", "6", "SYDNEY");
  r.Start({"/S=LONDON", "/T=LONDON", "/T=NEWYORK", "/G", "/X"});
  EXPECT_TRUE(r.handed.empty());
  EXPECT_EQ(r.inst.Value("LONDON",
                         "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE "
                         "TARGET_LIBRARY = 'LONDON'"),
            "0");
  EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1");
  EXPECT_EQ(*r.ui.ended_with, 0);
}

TEST(StartUp, TheStepsComeInTheirOrder) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  std::vector<std::string> splash;
  std::string version;
  auto& s = r.program->KestSplash;
  s.LabelStatus.OnChanged([&] {
    splash.push_back(s.LabelStatus.Caption());
    if (s.LabelStatus.Caption() == "One moment...") version = s.KestVersion.Caption();
  });
  r.Start({});

  const std::vector<std::string> steps = {
      "One moment...",
      "Getting Command Line Parameters",
      "Connecting to OpenText eDOCS 16.7 patch 3",
      "Starting DM Browser Object",
      "Placing Libraries",
      "Setting Tables and Libraries",
      "Getting command-line parameters",
      "Checking Lock Status",
      "Activating main form",
  };
  auto at = splash.begin();
  for (const auto& s : steps) {
    at = std::find(at, splash.end(), s);
    EXPECT_NE(at, splash.end()) << "missing or out of order: " << s;
  }

  Program& p = *r.program;
  auto& w = p.KestSync;
  EXPECT_FALSE(p.core.Ended);
  EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
  EXPECT_TRUE(w.Visible());
  EXPECT_TRUE(w.Enabled());
  EXPECT_FALSE(p.KestSplash.Visible());
  EXPECT_EQ(p.core.StatusLabel, &w.LabelStatus);
  EXPECT_EQ(p.core.MessageTitle, "KestSync\xE2\x84\xA2 for OpenText eDOCS");
  EXPECT_EQ(w.Caption(), p.core.MessageTitle);
  EXPECT_EQ(version, "Build " + p.core.BuildNumber + " - " + p.core.ReleaseDate);
  EXPECT_EQ(w.TVPause.Count(), 7);
  EXPECT_EQ(w.SourceLibraryCombo.Text(), "LONDON");
  EXPECT_EQ(w.TableBox.Count(), 1);
  EXPECT_EQ(w.MNLibList.Count(), 3);
  EXPECT_EQ(w.MNLibList.Item(2).Caption(), "SYDNEY");
  // Without switches the one-time notice is shown, once.
  ASSERT_EQ(r.ui.boxes.size(), 1u);
  EXPECT_TRUE(StartsWith(r.ui.boxes[0].prompt, "With this update, please check all your "));
  EXPECT_EQ(r.Setting("Messages", "Check parameters"), "1");
}

// A start that fails, or whose unattended run cannot reach its source, ends the program with a
// failure status and leaves the stored settings as they were: the window's initial state must
// not replace them.
TEST(StartUp, FailedStartsEndWithAFailureStatusAndKeepTheSettings) {
  using Faults = fusion::sqlite::FaultInjection;
  struct Case {
    const char* name;
    std::function<void(Faults&)> arrange;
    std::vector<std::string> arguments;
    const char* logged;
    int status;  // 1: the start failed; 2: the run was refused, as when the run finds it so
  } cases[] = {
      {"no DM client",
       [](Faults& f) { f.fail_create["application"] = -1; },
       {"/G", "/X"},
       "Unable to set FUSION object - cannot start KestSync for OpenText eDOCS",
       1},
      {"nobody logged on",
       [](Faults& f) { f.empty_token = true; },
       {"/G", "/X"},
       "Unable to set Fusion Security Token - cannot start KestSync for OpenText eDOCS",
       1},
      {"source cannot be made current",
       [](Faults& f) { f.fail_activate.insert("SYDNEY"); },
       {"/S=SYDNEY", "/G", "/X", "/V"},
       "KestSync for OpenText eDOCS ends with status 2: the run was refused: unable to connect "
       "to source library SYDNEY",
       2},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    r.settings.SaveSetting(kProductName, "General", "BatchSize", "250");
    r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "NEWYORK");
    c.arrange(r.inst.faults());
    r.Start(c.arguments);

    EXPECT_TRUE(r.program->core.Ended) << c.name;
    ASSERT_TRUE(r.ui.ended_with.has_value()) << c.name;
    EXPECT_EQ(*r.ui.ended_with, c.status) << c.name;
    EXPECT_TRUE(Contains(r.Log(), c.logged)) << c.name << "\n" << r.Log();
    EXPECT_EQ(r.Setting("General", "BatchSize"), "250") << c.name;
    EXPECT_EQ(r.Setting("General", "SourceLibrary"), "NEWYORK") << c.name;
    EXPECT_EQ(r.Setting("General", "Loop"), "<none>") << c.name;
    EXPECT_TRUE(r.ui.boxes.empty()) << c.name;
    EXPECT_TRUE(r.handed.empty()) << c.name;
  }
}

// The start's texts name the DM client's version and patch level between their fixed parts,
// which stay when the registry gives no value.
TEST(StartUp, ADmStartFailureIsShownWithoutSwitches) {
  struct Case {
    const char* version;
    const char* patch_level;
    const char* start_line_end;
    const char* text;
  } cases[] = {
      {"16.7", "3", "using DM 16.7 patch 3",
       "Error: Unable to start the DM 16.7 (patch 3) application (Connecting to OpenText eDOCS "
       "16.7 patch 3) - I will end the program now"},
      {"16.7", "", "using DM 16.7 patch",
       "Error: Unable to start the DM 16.7 (patch ) application (Connecting to OpenText eDOCS "
       "16.7 patch ) - I will end the program now"},
      {"", "", "using DM  patch",
       "Error: Unable to start the DM  (patch ) application (Connecting to OpenText eDOCS  "
       "patch ) - I will end the program now"},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    ASSERT_TRUE(fusion::sqlite::WriteDmClientVersion(r.inst.path(), c.version, c.patch_level));
    r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    r.inst.faults().empty_token = true;
    r.Start({});
    EXPECT_EQ(*r.ui.ended_with, 1);
    ASSERT_FALSE(r.ui.boxes.empty());
    EXPECT_EQ(r.ui.boxes.back().prompt, c.text);
    EXPECT_TRUE(Contains(r.Log(), std::string(c.text).substr(7))) << r.Log();
    EXPECT_TRUE(Contains(r.Log(), std::string(c.start_line_end) + "\r\n")) << r.Log();
  }
}

// A logon library whose file is no database ends the start; the box, and the reason the
// process ends with, name that cause, not only that the start failed.
TEST(StartUp, ACorruptLogonLibraryIsNamedInTheBox) {
  EmbeddedRig r;
  {
    std::ofstream file(r.inst.path() + "/london.sqlite", std::ios::trunc);
    for (int i = 0; i < 200; ++i) file << "this is no database ";
  }
  r.Start({});
  EXPECT_EQ(*r.ui.ended_with, 1);
  ASSERT_FALSE(r.ui.boxes.empty());
  const std::string box = r.ui.boxes.back().prompt;
  EXPECT_TRUE(StartsWith(box, "Error: Unable to start the DM 16.7 (patch 3) application")) << box;
  EXPECT_TRUE(Contains(box, "The database of library LONDON cannot be used (" + r.inst.path() +
                                "/london.sqlite): file is not a database"))
      << box;
  EXPECT_TRUE(Contains(EndReason(*r.program), "file is not a database")) << EndReason(*r.program);
}

// With one library there is nothing to synchronise. With somebody there ("/G" alone) the
// warning is shown and the program waits for the operator; unattended nobody could close the
// box, so the warning goes to the log and the program ends with status 2.
TEST(StartUp, ASingleLibraryWarnsOrEndsAnUnattendedStart) {
  const std::string warning =
      "I'm letting you start KestSync for OpenText eDOCS, but you can't do anything because you "
      "only have one library!";
  for (const bool unattended : {false, true}) {
    EmbeddedRig r;
    ASSERT_TRUE(r.inst.Configure([](auto& config) { config.libraries.resize(1); }))
        << r.inst.last_error();
    r.AddTriggers("LONDON", {"GROUPS"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.Start(unattended ? std::vector<std::string>{"/G", "/X"} : std::vector<std::string>{"/G"});

    auto& w = r.program->KestSync;
    EXPECT_TRUE(r.handed.empty()) << unattended;
    if (!unattended) {
      ASSERT_EQ(r.ui.boxes.size(), 1u);
      EXPECT_EQ(r.ui.boxes[0].prompt, warning);
      EXPECT_EQ(r.ui.boxes[0].style, mb::kExclamation);
      EXPECT_FALSE(w.Button_Go.Enabled());
      EXPECT_FALSE(w.MNSetupMain.Enabled());
      EXPECT_FALSE(r.program->core.Ended);
      EXPECT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
      continue;
    }
    EXPECT_TRUE(r.ui.boxes.empty());
    EXPECT_TRUE(r.program->core.Ended);
    ASSERT_TRUE(r.ui.ended_with.has_value());
    EXPECT_EQ(*r.ui.ended_with, 2);
    const auto log = testing::ReadUnstampedLog(r.LogPath());
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "Warning: " + warning,
                  "Error: KestSync for OpenText eDOCS ends with status 2: the run was refused: the "
                  "DM installation has only one library, so there is nothing to synchronise"}));
  }
}

// "/S=" that names no library: an unattended run refuses rather than copy from a library
// nobody named; with somebody there the current library is the source, and the log says so.
TEST(StartUp, ASourceSwitchNamingNoLibraryIsRefusedUnattendedElseTheCurrentServes) {
  for (const bool unattended : {false, true}) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.settings.SaveSetting(kProductName, "General", "SourceLibrary", "NEWYORK");
    std::vector<std::string> arguments = {"/S=PARIS", "/T=NEWYORK", "/G"};
    if (unattended) arguments.push_back("/X");
    r.Start(arguments);
    const auto log = testing::ReadUnstampedLog(r.LogPath());
    if (!unattended) {
      EXPECT_EQ(r.program->KestSync.SourceLibraryCombo.Text(), "LONDON");
      EXPECT_NE(std::find(log.begin(), log.end(),
                          "Warning: Command-switch /S=PARIS names no library of this DM "
                          "installation; the source library is LONDON"),
                log.end());
      EXPECT_EQ(r.handed.size(), 1u);
      continue;
    }
    EXPECT_TRUE(r.handed.empty());
    EXPECT_TRUE(r.program->core.Ended);
    ASSERT_TRUE(r.ui.ended_with.has_value());
    EXPECT_EQ(*r.ui.ended_with, 2);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Error: Command-switch /S=PARIS names no library of this DM installation - "
                       "cannot continue",
                       "Error: KestSync for OpenText eDOCS ends with status 2: the run was "
                       "refused: Command-switch /S=PARIS names no library of this DM "
                       "installation"}));
    // Nothing was restored, so nothing is saved over the stored configuration.
    EXPECT_EQ(r.Setting("General", "SourceLibrary"), "NEWYORK");
    EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1");
  }
}

// "/T=" that names no library: the targets named run, the mistyped one is an error of the log
// and of the end, whether or not the run is unattended and however many runs the start makes.
TEST(StartUp, ATargetSwitchNamingNoLibraryIsAnErrorOfEveryRun) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> errors;  // the log's start-up errors, in their order
    std::size_t handed;
  } cases[] = {
      {"one mistyped",
       {"/S=LONDON", "/T=NEWYORK", "/T=SYDNY", "/G", "/X"},
       {"Command-switch /T=SYDNY names no library of this DM installation"},
       1},
      // A name that only begins a library's name names none, and a switch without a name is
      // told too.
      {"two unknown",
       {"/S=LONDON", "/T=NEWYORKER", "/T=SYDNEY", "/T=", "/G", "/X"},
       {"Command-switch /T=NEWYORKER names no library of this DM installation",
        "Command-switch /T= names no library of this DM installation"},
       1},
      {"all named", {"/S=LONDON", "/T=NEWYORK", "/T= SYDNEY", "/G", "/X"}, {}, 2},
      {"no run", {"/S=LONDON", "/T=SYDNY"}, {"Command-switch /T=SYDNY names no library of this "
                                            "DM installation"}, 0},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.inst.Queue("GROUPS", "5", "SYDNEY");
    r.Start(c.arguments);
    EXPECT_EQ(r.handed.size(), c.handed) << c.name;
    std::vector<std::string> errors;
    std::string joined;
    for (const auto& e : c.errors) {
      errors.push_back("Error: " + e + " - no target is ticked for it");
      joined += (joined.empty() ? "" : "; ") + e;
    }
    if (!r.program->core.Ended) r.program->KestSync.Unload();
    ASSERT_TRUE(r.ui.ended_with.has_value()) << c.name;
    EXPECT_EQ(*r.ui.ended_with, c.errors.empty() ? 0 : 2) << c.name;
    if (!c.errors.empty()) {
      errors.push_back("Error: KestSync for OpenText eDOCS ends with status 2: " + joined);
    }
    auto log = testing::ReadUnstampedLog(r.LogPath());
    std::erase_if(log, [](const std::string& l) { return !StartsWith(l, "Error: "); });
    EXPECT_EQ(log, errors) << c.name;
  }
}

// The log goes beside the program unless that folder cannot be written, as in a system-wide
// installation: then into the user's own data folder, made when missing. A configured log
// file is used as it stands.
TEST(StartUp, TheDefaultLogFallsBackToTheUsersDataFolder) {
  struct Case {
    const char* name;
    bool program_folder_writable;
    bool data_folder_usable;
    const char* configured;
    const char* expected;  // "program", "data" or "configured"
  } cases[] = {
      {"program folder writable", true, true, nullptr, "program"},
      {"program folder read-only", false, true, nullptr, "data"},
      {"no data folder either", false, false, nullptr, "program"},
      {"configured", false, true, "configured", "configured"},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    Program& p = *r.program;
    const std::string data = r.inst.path() + "/home/.local/share/KestSync";
    const std::string configured = r.inst.path() + "/elsewhere.LOG";
    if (!c.program_folder_writable) r.system.read_only_folders.insert(p.run.ProgramFolder);
    r.system.user_data_folder = data;
    if (!c.data_folder_usable) r.system.read_only_folders.insert(data);
    if (c.configured) r.settings.SaveSetting(kProductName, "General", "LogFile", configured);
    r.Start({});
    const std::string expected = std::string(c.expected) == "program"
                                     ? p.run.ProgramFolder + "/KestSync.LOG"
                                 : std::string(c.expected) == "data" ? data + "/KestSync.LOG"
                                                                     : configured;
    EXPECT_EQ(p.core.LogFileName, expected) << c.name;
    // The data folder is made only when the log would otherwise go nowhere.
    EXPECT_EQ(std::filesystem::is_directory(data), !c.program_folder_writable && !c.configured)
        << c.name;
  }
}

// "/P" removes the configured log file itself; the dated daily files stay.
TEST(StartUp, PurgeSwitchDeletesOnlyTheUndatedLogFile) {
  EmbeddedRig r;
  r.AddTriggers("LONDON", {"GROUPS"});
  const std::string undated = r.inst.path() + "/KestSync.LOG";
  const std::string dated = DailyLogFile(undated, "20261201");
  std::ofstream(undated) << "old\n";
  std::ofstream(dated) << "kept\n";
  r.Start({"/P"});
  EXPECT_FALSE(std::filesystem::exists(undated));
  EXPECT_TRUE(std::filesystem::exists(dated));
  EXPECT_EQ(r.program->core.LogFileName, undated);
}

// The whole window on the 19200 x 10800 screen: centred at the first start, when no position is
// stored; a stored position moved as little as needed (from a larger screen, or half off).
TEST(StartUp, TheMainWindowComesUpWhollyOnTheScreen) {
  struct Case {
    const char* left;
    const char* top;  // stored; "" for none
    int expected_left, expected_top;
  } cases[] = {
      {"", "", 9600 - 4860 / 2, 5400 - 8385 / 2},
      {"1000", "2000", 1000, 2000},
      {"-15", "2000", 0, 2000},
      {"19200", "10800", 19200 - 4860, 10800 - 8385},
      {"18000", "5000", 19200 - 4860, 10800 - 8385},
      {"3000", "-1", 3000, 0},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    r.ui.screen_twips = {19200, 10800};
    if (*c.left != '\0') {
      r.settings.SaveSetting(kProductName, "General", "Screen.Left", c.left);
      r.settings.SaveSetting(kProductName, "General", "Screen.Top", c.top);
    }
    auto& w = r.program->KestSync;
    w.SetGeometry(-3000, 20000, 6000, 4000);  // wherever the window was, it takes its size
    r.Start({"/V"});
    EXPECT_EQ(w.Geometry().left, c.expected_left) << c.left << "," << c.top;
    EXPECT_EQ(w.Geometry().top, c.expected_top) << c.left << "," << c.top;
    EXPECT_EQ(w.Geometry().width, 4860);
    EXPECT_EQ(w.Geometry().height, 8385);
  }
}

}  // namespace
}  // namespace kest
