/*
 * Drives the start, the check and the end of the DM session against a scripted installation, then
 * looks at the objects held, the log, the boxes, the captions and the exit code. A failed
 * StartFusion leaves the program running, whereas CheckFusion re-creates missing objects according
 * to the caller's name or ends the program. The two table-driven tests build a fresh rig for each
 * case; the others use the fixture's rig, which SetUp scripts but does not start. Faults are
 * therefore arranged first and the call under test follows.
 */
#include "core/dm_connection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/run_sql.h"
#include "core_fixture.h"

namespace kest::testing {
namespace {

class DmConnectionTest : public CoreTest {
 protected:
  // The start is left to each test, because several of them have to break the installation before
  // it or watch it from a pump hook.
  void SetUp() override {
    ThreeLibraries();
    Verbose(true);
  }
};

TEST_F(DmConnectionTest, StartConnectsTheCurrentLibrary) {
  p.KestSync.LabelStatus.SetCaption("Before");
  // The browser object is kept until the DM session is open, and released when the start returns.
  int browsers_when_open = -1;
  // The caption is only up for a moment, so it is sampled while the start pumps events. If it
  // never appears, the counter stays at -1 and the check for 1 fails.
  rig.ui.on_pump = [&] {
    if (p.KestSync.LabelStatus.Caption() ==
        "KestSync for OpenText eDOCS started with connection to London") {
      browsers_when_open = dm.browsers_alive;
    }
  };
  ASSERT_TRUE(StartFusion(p));
  EXPECT_EQ(browsers_when_open, 1);
  EXPECT_EQ(dm.browsers_alive, 0);
  // The hook refers to a local of this test, and the rig lives longer than the test body.
  rig.ui.on_pump = nullptr;
  EXPECT_EQ(dm.browsers_started, 1);
  EXPECT_EQ(dm.applications_created, 1);
  EXPECT_EQ(p.core.DST, "TOKEN");
  EXPECT_EQ(CurrentLibraryName(p), "London");
  EXPECT_TRUE(Logged("KestSync for OpenText eDOCS started with connection to London"));
  EXPECT_TRUE(Logged("Logging on to DM Session library London"));
  // The start message passes through the status line, which then gets back the text it had before
  // the call.
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
  EXPECT_FALSE(rig.ui.busy);
  EXPECT_TRUE(rig.ui.boxes.empty());

  // A restart re-creates the application object and keeps the helper and the current library.
  const auto helper = p.core.BrowserHelper;
  ASSERT_TRUE(StartFusion(p));
  // The counters run on from the first start, so 2 means one new application object and one new
  // browser for the restart.
  EXPECT_EQ(dm.applications_created, 2);
  EXPECT_EQ(dm.browsers_started, 2);
  EXPECT_EQ(p.core.BrowserHelper, helper);
}

// One way to break an otherwise working installation, with the box text and the log text that must
// follow from it.
struct StartFailure {
  const char* name;
  std::function<void(ScriptedInstallation&)> arrange;
  const char* message;  // logged and shown; "" for none
  const char* failure_text;
};

TEST_F(DmConnectionTest, AStartThatFailsNamesTheStepItStoppedAt) {
  const StartFailure cases[] = {
      {"no application", [](auto& d) { d.create_failures["application"] = -1; },
       "Error: Unable to set FUSION object - cannot start KestSync for OpenText eDOCS",
       "KestSync for OpenText eDOCS NOT started in StartFusion function"},
      {"nobody logged on", [](auto& d) { d.token = ""; },
       "Error: Unable to set Fusion Security Token - cannot start KestSync for OpenText eDOCS",
       "KestSync for OpenText eDOCS NOT started in StartFusion function"},
      {"no libraries", [](auto& d) { d.libraries_fail = true; },
       "Error: Unable to set Libs object - cannot start KestSync for OpenText eDOCS",
       "KestSync for OpenText eDOCS NOT started in StartFusion function"},
      {"no current library", [](auto& d) { d.current_library = ""; },
       "Error: Unable to identify CurrentLibrary object - cannot start KestSync for OpenText eDOCS",
       "KestSync for OpenText eDOCS NOT started in StartFusion function - stopped at step 8"},
      {"current library fails", [](auto& d) { d.libraries[0].activate_fails = true; }, "",
       "KestSync for OpenText eDOCS NOT started in StartFusion function - stopped at step 9"},
  };
  for (const auto& c : cases) {
    // A rig of its own keeps one case's fault out of the next. The logs go to the fixture's
    // folder, one file per case, so a text found there comes from this case.
    TestRig fresh;
    Program& q = *fresh.program;
    q.core.LogFileName = (dir / (std::string(c.name) + ".log")).string();
    q.KestSync.CheckLogMethod.SetValue(1);
    fresh.dm.AddLibrary("London");
    fresh.dm.AddLibrary("NewYork");
    c.arrange(fresh.dm);
    EXPECT_FALSE(StartFusion(q)) << c.name;
    // A failed start only returns false; ending the program is left to others.
    EXPECT_FALSE(q.core.Ended) << c.name;
    // Only the failing activation has an empty message, and there the absence of a box is checked
    // instead.
    if (*c.message) {
      ASSERT_EQ(fresh.ui.boxes.size(), 1u) << c.name;
      EXPECT_EQ(fresh.ui.boxes[0].prompt, c.message) << c.name;
      EXPECT_EQ(fresh.ui.boxes[0].style, 48) << c.name;
    } else {
      EXPECT_TRUE(fresh.ui.boxes.empty()) << c.name;
    }
    EXPECT_EQ(q.core.LastLogLine, LogSeparator) << c.name;
    // The failure text went through the status line (restored afterwards) into the log.
    const std::string log = ReadFile(q.core.CurrentLogFile);
    // The line end is part of the search. It shows that the first three failures carry no step
    // number, as "function - stopped at step 8" would not match "function" followed by a line
    // break.
    EXPECT_TRUE(Contains(log, std::string(c.failure_text) + "\r\n")) << c.name;
    if (*c.message) {
      // Skips the seven characters of "Error: ", so the log is searched for the wording after the
      // prefix.
      EXPECT_TRUE(Contains(log, std::string(c.message).substr(7))) << c.name;
    }
  }
}

TEST_F(DmConnectionTest, NoBoxesWhileLoopingOrWithACommandLine) {
  // A blank token would normally bring up a box, as the table above shows. Each of the two
  // conditions is then tried alone: the command line is emptied again before looping is switched
  // on.
  dm.token = "";
  p.core.CommandLine = "/G /X";
  EXPECT_FALSE(StartFusion(p));
  p.core.CommandLine = "";
  p.KestSync.CheckLoop.SetValue(1);
  EXPECT_FALSE(StartFusion(p));
  EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST_F(DmConnectionTest, BrowserFailureDoesNotStopTheStart) {
  // The browser is the one part a start can do without: the user is told, yet the result stays
  // true.
  dm.create_failures["browser"] = 1;
  EXPECT_TRUE(StartFusion(p));
  EXPECT_TRUE(Logged("Unable to start VMBrowser"));
  ASSERT_EQ(rig.ui.boxes.size(), 1u);
  EXPECT_EQ(rig.ui.boxes[0].prompt, "Unable to start VMBrowser");
}

TEST_F(DmConnectionTest, CheckFusionRecreatesWhatTheCallerMay) {
  Start();
  // The application object: only for ConnectLibrary.
  p.core.Fusion.reset();
  EXPECT_TRUE(CheckFusion(p, "ConnectLibrary"));
  EXPECT_EQ(dm.applications_created, 2);
  EXPECT_TRUE(Logged("Logging in to the DM Server for ConnectLibrary"));
  // The libraries collection: for every caller.
  p.core.Libs.reset();
  EXPECT_TRUE(CheckFusion(p, "CheckSQLSettings"));
  EXPECT_TRUE(p.core.Libs != nullptr);
  EXPECT_TRUE(Logged("Resetting Libs Object for CheckSQLSettings"));
  // The SQL object: only for RunSQL, with the token, the library and the engine.
  p.core.pSQL.reset();
  EXPECT_TRUE(CheckFusion(p, "ConnectLibrary"));
  // For ConnectLibrary a missing SQL object is no error, and it is left missing.
  EXPECT_EQ(p.core.pSQL, nullptr);
  dm.FindLibrary("London")->engine_code = 6;
  // The name is emptied and the engine code changed from 1 to 6, so the values checked next can
  // only come from this re-creation and not from the start.
  sql.library.clear();
  EXPECT_TRUE(CheckFusion(p, "RunSQL"));
  EXPECT_NE(p.core.pSQL, nullptr);
  EXPECT_EQ(sql.library, "London");
  EXPECT_EQ(p.core.DatabaseEngine, 6);
  EXPECT_TRUE(Logged("Setting pSQL library to London for RunSQL"));
  EXPECT_FALSE(p.core.Ended);
}

// A fault put into a running session, the caller to check for, and the log line that gives the
// specific reason.
struct Fatal {
  const char* name;
  const char* caller;
  std::function<void(Program&, ScriptedInstallation&)> arrange;
  const char* message;
};

TEST_F(DmConnectionTest, CheckFusionEndsTheProgramWhenItCannotRestore) {
  const Fatal cases[] = {
      {"no application for CheckSQLSettings", "CheckSQLSettings",
       [](Program& q, auto&) { q.core.Fusion.reset(); },
       "Error: Fusion object is not set for CheckSQLSettings"},
      {"no application for RunSQL", "RunSQL", [](Program& q, auto&) { q.core.Fusion.reset(); },
       "Error: Fusion object is not set for RunSQL"},
      {"application cannot be created", "ConnectLibrary",
       [](Program& q, auto& d) {
         q.core.Fusion.reset();
         d.create_failures["application"] = -1;
       },
       "Error: Unable to set FUSION object for ConnectLibrary"},
      {"blank token", "RunSQL", [](Program&, auto& d) { d.token = "  "; },
       "Error: Fusion object security token is blank for RunSQL"},
      {"libraries gone", "ConnectLibrary",
       [](Program& q, auto& d) {
         // Dropping the collection and making it unobtainable is a different case from the next
         // one, where the collection exists but holds no libraries. The two have separate
         // messages.
         q.core.Libs.reset();
         d.libraries_fail = true;
       },
       "Error: Libs object is not set for ConnectLibrary"},
      {"no libraries", "RunSQL", [](Program&, auto& d) { d.libraries.clear(); },
       "Error: Libs object returns no libraries for RunSQL"},
      {"SQL object cannot be created", "RunSQL",
       [](Program& q, auto& d) {
         q.core.pSQL.reset();
         d.create_failures["sql"] = -1;
       },
       "Error: Unable to set SQL object for RunSQL"},
  };
  for (const auto& c : cases) {
    TestRig fresh;
    Program& q = *fresh.program;
    q.core.LogFileName = (dir / (std::string(c.name) + ".log")).string();
    q.core.BuildNumber = "1";
    q.core.ReleaseDate = "2026-12-01";
    fresh.dm.AddLibrary("London");
    fresh.dm.AddLibrary("NewYork");
    // The start has to succeed first, because the faults are meant to hit a session that was
    // whole.
    ASSERT_TRUE(StartFusion(q)) << c.name;
    c.arrange(q, fresh.dm);
    EXPECT_FALSE(CheckFusion(q, c.caller)) << c.name;
    EXPECT_TRUE(q.core.Ended) << c.name;
    // The exit code separates this from a normal end, which EndProgram reports as 0.
    EXPECT_EQ(fresh.ui.ended_with, 1) << c.name;
    const std::string fatal = "Error: CheckFusion failed on " + std::string(c.caller) +
                              " on Monday, December 14, 2026 at 09:00:00 AM";
    ASSERT_FALSE(fresh.ui.boxes.empty()) << c.name;
    // The specific reason may have been shown before, so the closing box is looked for at the back
    // of the list.
    EXPECT_EQ(fresh.ui.boxes.back().prompt,
              fatal + "\r\n\r\nI will exit KestSync for OpenText eDOCS now")
        << c.name;
    std::ifstream in(q.core.CurrentLogFile, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
      // Log lines end in CR LF. The line feed is taken by getline and the last character cut here
      // is the carriage return; without its stamp the line can be compared whole.
      lines.push_back(UnstampedLogLine(l.substr(0, l.size() - 1)));
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.message), lines.end()) << c.name;
    EXPECT_NE(std::find(lines.begin(), lines.end(), fatal), lines.end()) << c.name;
    // Nothing is written once the program has ended.
    WriteLog(q, "Error: after the end");
    EXPECT_EQ(RunSQL(q, "SELECT 1"), 0);
    EXPECT_FALSE(ConnectLibrary(q, "NewYork"));
    std::ifstream again(q.core.CurrentLogFile, std::ios::binary);
    std::size_t count = 0;
    for (std::string l; std::getline(again, l);) ++count;
    EXPECT_EQ(count, lines.size()) << c.name;
  }
}

TEST_F(DmConnectionTest, UnattendedRunEndsSilently) {
  Start();
  rig.ui.arguments = {"/S=LONDON", "/g", "/x"};
  p.core.CommandLine = "/S=LONDON /G /X";
  p.core.Fusion.reset();
  EXPECT_FALSE(CheckFusion(p, "RunSQL"));
  // The fatal path is the same as above, but the command line suppresses its box. The exit code is
  // then the visible result for whoever launched the program.
  EXPECT_TRUE(rig.ui.boxes.empty());
  EXPECT_EQ(rig.ui.ended_with, 1);
}

TEST_F(DmConnectionTest, EndingReleasesTheDmObjectsAndShowsTheEndLine) {
  Start();
  p.core.BuildNumber = "9.0.1";
  p.core.ReleaseDate = "2026-12-01";
  // An afternoon time shows the 12-hour form of the end line: hour 14 becomes "2:05:09 PM",
  // without a leading zero.
  rig.clock.now = {2026, 12, 14, 14, 5, 9};
  std::vector<std::string> captions;
  // The captions replace one another, so they are collected at each pump. Three entries mean one
  // pump per caption.
  rig.ui.on_pump = [&] { captions.push_back(p.KestSync.LabelStatus.Caption()); };
  EndProgram(p);
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(rig.ui.ended_with, 0);
  EXPECT_EQ(p.core.Fusion, nullptr);
  EXPECT_EQ(p.core.Libs, nullptr);
  EXPECT_EQ(p.core.Lib, nullptr);
  EXPECT_EQ(p.core.pSQL, nullptr);
  EXPECT_EQ(p.core.BrowserHelper, nullptr);
  EXPECT_EQ(dm.helpers_shut_down, 1);
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(captions[0], "Ending program - please wait...");
  EXPECT_EQ(captions[1], "Ending program - please wait (Closing DM objects)...");
  const std::string end_line =
      "KestSync for OpenText eDOCS Build 9.0.1 (2026-12-01) Ended on Monday, December 14, 2026 at "
      "2:05:09 PM";
  EXPECT_EQ(captions[2], end_line);
  const auto lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  // The end line is followed by the separator and nothing else, even though releasing the objects
  // came earlier.
  EXPECT_EQ(lines[lines.size() - 2], end_line);
  EXPECT_EQ(lines.back(), LogSeparator);

  // A second end (a close event served while ending) does nothing.
  rig.ui.ended_with.reset();
  EndProgram(p);
  EXPECT_FALSE(rig.ui.ended_with.has_value());
}

TEST_F(DmConnectionTest, EndProgramDuringItsOwnEventPumpEndsOnce) {
  Start();
  int ends = 0;
  rig.ui.on_pump = [&] {
    // The counter goes up before the nested call, so pumps inside that call cannot nest further. A
    // second full end would shut down the helper twice and give 2 below.
    if (ends++ == 0) EndProgram(p);  // the window's close arrives while ending
  };
  EndProgram(p, 0);
  EXPECT_EQ(dm.helpers_shut_down, 1);
  EXPECT_TRUE(p.core.Ended);
}

}  // namespace
}  // namespace kest::testing
