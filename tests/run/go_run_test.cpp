// The Go run on the embedded installation: refusals, passes, the wait between passes, the
// workstation lock, cancellation and the restart of the DM connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "base/text.h"
#include "core/dm_connection.h"
#include "run/embedded_rig.h"
#include "support/log_lines.h"
#include "ui/key_codes.h"

namespace kest {
namespace {

using testing::EmbeddedRig;
using Handed = std::vector<std::pair<std::string, std::string>>;

// The program started without switches, waiting for the operator: source LONDON, every
// target and table ticked.
class GoRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    r.AddTriggers("LONDON", {"GROUPS", "CLIENT"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.Start({});
    r.ui.boxes.clear();
    ASSERT_EQ(w.LabelStatus.Caption(), "Waiting for user input");
    w.CheckLogMethod.SetValue(1);
  }
  void Tick(ui::ListView& list, const std::string& text, bool ticked) {
    list.SetChecked(list.Find(text), ticked);
  }
  std::vector<std::string> Prompts() const {
    std::vector<std::string> v;
    for (const auto& b : r.ui.boxes) v.push_back(b.prompt);
    return v;
  }

  EmbeddedRig r;
  Program& p = *r.program;
  ui::KestSync& w = p.KestSync;
};

TEST_F(GoRunTest, OnePassThenTheWindowIsAsBeforeAndSaysWhatTheRunDid) {
  w.CheckLoop.SetValue(0);
  w.TextBatchSize.SetText("25");
  // Each table's batch: two rows copied and one failed, its counters left as a batch leaves them.
  const auto record = p.run.queue_work.process_table;
  p.run.queue_work.process_table = [record](Program& q, const std::string& source,
                                            const std::string& target, const std::string& table) {
    record(q, source, target, table);
    q.run.RunRowsProcessed += 2;
    q.run.RunRowErrors += 1;
    q.KestSync.LabelTotal.SetCaption("3");
    q.KestSync.LabelRemaining.SetCaption("0");
  };
  p.run.RunRowsProcessed = 7;  // a run before this one
  const int go_focus = w.Button_Go.FocusRequests();
  w.Button_Go_Click();
  const Handed expected = {{"LONDON>NEWYORK", "GROUPS"}, {"LONDON>NEWYORK", "CLIENT"}};
  EXPECT_EQ(r.handed, expected);  // SYDNEY has no queued rows
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Finished processing"});
  EXPECT_EQ(r.ui.boxes[0].style, mb::kInformation);
  // The recording step copied nothing: the queued row still waits.
  EXPECT_EQ(w.LabelStatus.Caption(),
            "Finished processing: 4 row(s) processed and 2 error(s). 1 row(s) still wait in the "
            "queue of library LONDON.");
  EXPECT_EQ(w.LabelTotal.Caption(), "");
  EXPECT_EQ(w.LabelRemaining.Caption(), "");
  EXPECT_EQ(w.LabelStatus.ForeColor(), ui::Rgb(0, 0, 192));
  EXPECT_TRUE(w.Button_Go.Enabled());
  EXPECT_EQ(w.Button_Go.FocusRequests(), go_focus + 1);
  EXPECT_TRUE(w.TabStrip.Enabled());
  EXPECT_FALSE(p.run.TaskRunning);
  EXPECT_EQ(w.TextBatchSize.Text(), "25");
  EXPECT_FALSE(p.core.Ended);
  EXPECT_FALSE(r.ui.busy);
  for (int i = 1; i <= w.TableBox.Count(); ++i) EXPECT_FALSE(w.TableBox.At(i).selected);
}

// Rows of a target out of reach are neither copied nor failed: the run's result on the status
// line names the target, and what still waits for it.
TEST_F(GoRunTest, TheResultNamesTheTargetsThatCouldNotBeReached) {
  r.inst.Queue("GROUPS", "6", "SYDNEY");
  p.run.queue_work.process_table = {};  // the queue processor itself
  w.CheckLoop.SetValue(0);
  struct Case {
    std::set<std::string> out_of_reach;
    const char* result;
  } cases[] = {
      {{"NEWYORK", "SYDNEY"},
       "Finished processing: 0 row(s) processed and 0 error(s). Libraries NEWYORK and SYDNEY "
       "could not be reached. 2 row(s) still wait in the queue of library LONDON."},
      {{"SYDNEY"},
       "Finished processing: 1 row(s) processed and 0 error(s). Library SYDNEY could not be "
       "reached. 1 row(s) still wait in the queue of library LONDON."},
  };
  for (const auto& c : cases) {
    r.inst.faults().fail_activate = c.out_of_reach;
    w.Button_Go_Click();
    EXPECT_EQ(w.LabelStatus.Caption(), c.result);
  }
}

// The end of a run says what it left: the rows that still wait for a ticked target and table (a
// pass takes one batch per table and target), not those the source's own changes queued for
// itself nor those of targets and tables the run was not asked to serve, and whether it was
// canceled. A "/X" run leaves the count for whoever started the program, with the Batch Size
// hint when a batch was full.
TEST_F(GoRunTest, TheEndOfARunSaysWhatStillWaitsAndWhetherItWasCanceled) {
  struct Case {
    const char* name;
    std::function<void(GoRunTest&)> during_pass;
    const char* command_line;
    const char* status;
    const char* left_for_the_scheduler;
  } cases[] = {
      {"the queue drained",
       [](GoRunTest& t) { t.r.inst.Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING"); }, "",
       "Finished processing: 0 row(s) processed and 0 error(s).", ""},
      {"rows left, and a change queued for the source itself",
       [](GoRunTest& t) {
         t.r.inst.Queue("CLIENT", "7", "SYDNEY");
         t.r.inst.Queue("CLIENT", "7", "LONDON");
       },
       "",
       "Finished processing: 0 row(s) processed and 0 error(s). 2 row(s) still wait in the queue "
       "of library LONDON.",
       ""},
      {"rows of a target and a table the run does not serve",
       [](GoRunTest& t) {
         t.Tick(t.w.LibBox, "SYDNEY", false);
         t.r.inst.Queue("GROUPS", "6", "SYDNEY");
         t.r.inst.Queue("DEPARTMENT", "9", "NEWYORK");
       },
       "",
       "Finished processing: 0 row(s) processed and 0 error(s). 1 row(s) still wait in the queue "
       "of library LONDON.",
       ""},
      {"canceled", [](GoRunTest& t) { t.w.Button_Exit_Click(); }, "",
       "Run canceled: 0 row(s) processed and 0 error(s). 1 row(s) still wait in the queue of "
       "library LONDON.",
       ""},
      {"a single pass from the command line, a batch full",
       // As the queue processor notes a lock that took Batch Size rows.
       [](GoRunTest& t) { t.p.run.BatchWasFull = true; }, "/X",
       "Finished processing: 0 row(s) processed and 0 error(s). 1 row(s) still wait in the queue "
       "of library LONDON.",
       "1 row(s) still wait in the queue of library LONDON; a pass takes at most 25 row(s) per "
       "table and target (Batch Size)"},
  };
  for (const auto& c : cases) {
    r.inst.Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    Tick(w.LibBox, "SYDNEY", true);
    p.core.CommandLine = c.command_line;
    p.run.RowsLeftWaiting = "earlier";
    w.CheckLoop.SetValue(0);
    w.TextBatchSize.SetText("25");
    bool once = false;
    p.run.queue_work.process_table = [&](Program&, const std::string&, const std::string&,
                                         const std::string&) {
      if (!once && c.during_pass) c.during_pass(*this);
      once = true;
    };
    w.Button_Go_Click();
    // "/X" ends the program after the run (the last case): the log keeps what the line said.
    if (!p.core.Ended) {
      EXPECT_EQ(w.LabelStatus.Caption(), c.status) << c.name;
    }
    EXPECT_TRUE(Contains(r.Log(), c.status)) << c.name;
    EXPECT_EQ(p.run.RowsLeftWaiting, c.left_for_the_scheduler) << c.name;
  }
  EXPECT_TRUE(p.core.Ended);
}

// The Batch Size hint is for rows a larger batch would have taken: a pass whose batches were not
// full left its rows for another reason (here a row that failed), and says nothing of it.
TEST(GoRunEnd, TheBatchSizeHintComesOnlyWhenABatchWasFull) {
  struct Case {
    const char* batch_size;
    bool fails;
    const char* left;
  } cases[] = {
      {"1", false,
       "2 row(s) still wait in the queue of library LONDON; a pass takes at most 1 row(s) per "
       "table and target (Batch Size)"},
      {"25", true, "1 row(s) still wait in the queue of library LONDON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batch_size);
    testing::EmbeddedProgram r;
    for (const char* group : {"FINANCE", "LITIGATION", "DOCS_USERS"}) {
      ASSERT_EQ(r.inst.Queue("GROUPS", r.inst.Id("LONDON", "GROUPS", "GROUP_ID", group), "NEWYORK"),
                1);
    }
    r.settings.SaveSetting(kProductName, "General", "BatchSize", c.batch_size);
    if (c.fails) {
      r.faults().fail_matching = "INSERT INTO DOCSADM.GROUPS";
      r.faults().fail_matching_library = "NEWYORK";
    }
    r.Start({"/S=LONDON", "/T=NEWYORK", "/G", "/X"});
    EXPECT_EQ(r.program->run.RowsLeftWaiting, c.left);
  }
}

// The end of a pass names each row that waited in it for a row of a table the run does not copy
// (not ticked), with that table, ten per table and target and the count of the rest; a wait for
// a ticked table ends with the run's own copy and is not named. The next pass starts afresh.
TEST_F(GoRunTest, TheEndOfAPassNamesTheRowsThatWaitForATableTheRunDoesNotCopy) {
  w.CheckLoop.SetValue(0);
  Tick(w.TableBox, "CLIENT", false);
  p.run.queue_work.process_table = [](Program& q, const std::string&, const std::string& target,
                                      const std::string&) {
    for (int i = 1; i <= 12; ++i) {
      q.queue.PassWaits.push_back({"MATTER row " + std::to_string(100 + i),
                                   "the CLIENT row with CLIENT_ID = 'C" + std::to_string(i) + "'",
                                   "CLIENT", target});
    }
    q.queue.PassWaits.push_back(
        {"PEOPLE row 7", "the GROUPS row with GROUP_ID = 'ARCHIVISTS'", "GROUPS", target});
  };
  w.Button_Go_Click();
  std::vector<std::string> named;
  for (const auto& line : testing::LogLinesOf(r.Log())) {
    const std::string unstamped = testing::UnstampedLogLine(line);
    if (Contains(unstamped, "this run does not copy")) named.push_back(unstamped);
  }
  ASSERT_EQ(named.size(), 11u);
  EXPECT_EQ(named.front(),
            "Warning: MATTER row 101 waits for the CLIENT row with CLIENT_ID = 'C1' (library "
            "NEWYORK), and this run does not copy table CLIENT - the row keeps its retries until "
            "a run copies CLIENT");
  EXPECT_TRUE(StartsWith(named[9], "Warning: MATTER row 110 waits for "));
  EXPECT_EQ(named.back(),
            "Warning: 2 more row(s) wait for rows of table CLIENT for library NEWYORK, which this "
            "run does not copy - they keep their retries until a run copies CLIENT");
  EXPECT_TRUE(p.queue.PassWaits.empty());
}

TEST_F(GoRunTest, RefusalsTouchNoQueue) {
  struct Case {
    const char* name;
    std::function<void(GoRunTest&)> arrange;
    const char* message;
    std::int32_t icon;
  } cases[] = {
      {"no table",
       [](GoRunTest& t) {
         t.Tick(t.w.TableBox, "GROUPS", false);
         t.Tick(t.w.TableBox, "CLIENT", false);
       },
       "No tables have been selected - cannot continue", mb::kCritical},
      {"no target",
       [](GoRunTest& t) {
         for (int i = 1; i <= t.w.LibBox.Count(); ++i) t.w.LibBox.SetChecked(i, false);
       },
       "No libraries have been selected - cannot continue", mb::kExclamation},
      {"source without queue table",
       [](GoRunTest& t) {
         t.w.SourceLibraryCombo.OnClick(nullptr);
         t.w.SourceLibraryCombo.SetText("SYDNEY");
       },
       "Error: KestSync does not appear to be installed in library SYDNEY - if you wish for "
       "this library to be your Source Library, please run Setup - Initial Setup - Setup Source",
       mb::kCritical},
  };
  for (const auto& c : cases) {
    w.TableBox.SetChecked(1, true);
    w.TableBox.SetChecked(2, true);
    for (int i = 1; i <= w.LibBox.Count(); ++i) w.LibBox.SetChecked(i, true);
    w.SourceLibraryCombo.SetText("LONDON");
    r.ui.boxes.clear();
    c.arrange(*this);
    w.Button_Go_Click();
    EXPECT_TRUE(r.handed.empty()) << c.name;
    ASSERT_EQ(r.ui.boxes.size(), 1u) << c.name;
    EXPECT_EQ(r.ui.boxes[0].prompt, c.message) << c.name;
    EXPECT_EQ(r.ui.boxes[0].style, c.icon) << c.name;
    EXPECT_TRUE(w.Button_Go.Enabled()) << c.name;
    // Error lines carry a time stamp after their "Error:".
    const std::string logged = StartsWith(c.message, "Error: ") ? c.message + 7 : c.message;
    EXPECT_TRUE(Contains(r.Log(), logged)) << c.name;
  }
  EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1");
}

TEST_F(GoRunTest, AnEmptyQueueSaysSoAndDeletesNothing) {
  r.inst.Exec("LONDON", "DELETE FROM DOCSADM.NEEDS_UPDATING");
  w.Button_Go_Click();
  EXPECT_TRUE(r.handed.empty());
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"No rows found to process in library LONDON",
                                                 "Finished processing"}));
  EXPECT_EQ(r.ui.boxes[0].style, mb::kCritical);
  // The line is written while the count is still quiet, so it stays out of the log.
  EXPECT_FALSE(Contains(r.Log(), "No rows found to process"));
}

TEST_F(GoRunTest, TablesNamedPdAreCopiedWhole) {
  r.inst.Exec("LONDON",
              "UPDATE DOCSADM.DOCSTABLE SET VALIDATION_TABLE = 'Y' WHERE TABLE_NAME = "
              "'PD_LOCATIONS'");
  r.AddTriggers("LONDON", {"PD_LOCATIONS"});
  w.FetchTables("LONDON");
  ASSERT_EQ(w.TableBox.Count(), 3);
  w.CheckLoop.SetValue(0);
  w.Button_Go_Click();
  const Handed expected = {{"LONDON>NEWYORK", "GROUPS"},
                           {"LONDON>NEWYORK", "CLIENT"},
                           {"LONDON>NEWYORK", "whole PD_LOCATIONS"}};
  EXPECT_EQ(r.handed, expected);
}

TEST_F(GoRunTest, LoopsWithTheDelayUntilCancelled) {
  struct Case {
    const char* delay;
    const char* delay_after;
    int waited_per_pass;
  } cases[] = {{"3", "3", 3},     {"0", "1", 1},     {"-5", "1", 1},
               {"2.5", "2.5", 2}, {"3.5", "3.5", 4}, {"0.4", "0.4", 0}};
  for (const auto& c : cases) {
    r.handed.clear();
    r.clock.sleeps = 0;
    w.CheckLoop.SetValue(1);
    w.TextLoopDelay.SetText(c.delay);
    int passes = 0;
    // The third pass cancels the run: two waits lie between the three passes.
    p.run.queue_work.process_table = [&](Program&, const std::string&, const std::string&,
                                         const std::string& table) {
      if (table == "CLIENT" && ++passes == 3) p.run.CancelRequested = true;
    };
    w.Button_Go_Click();
    EXPECT_EQ(passes, 3) << c.delay;
    EXPECT_EQ(r.clock.sleeps, 2 * c.waited_per_pass) << c.delay;
    EXPECT_EQ(w.TextLoopDelay.Text(), c.delay_after) << c.delay;
    EXPECT_EQ(w.CheckLoop.Value(), 1) << c.delay;
    EXPECT_TRUE(r.ui.boxes.empty()) << c.delay;  // no box while looping
  }
}

TEST_F(GoRunTest, TheWaitShowsItsCountdownAndExitEndsIt) {
  w.CheckLoop.SetValue(1);
  w.TextLoopDelay.SetText("60");
  std::vector<std::string> waits;
  r.ui.on_pump = [&] {
    if (StartsWith(w.LabelStatus.Caption(), "Waiting ")) {
      waits.push_back(w.LabelStatus.Caption());
      if (waits.size() == 3) w.Button_Exit_Click();
    }
  };
  w.Button_Go_Click();
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(waits[0], "Waiting 60 seconds before starting (09:00:00 on 2026-12-14)");
  EXPECT_EQ(waits[2], "Waiting 58 seconds before starting (09:00:02 on 2026-12-14)");
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Task Canceled"});
  EXPECT_EQ(r.handed.size(), 2u);  // one pass only
  EXPECT_EQ(w.DelaySecondsLeft, 0);
  EXPECT_FALSE(p.run.TaskRunning);
  EXPECT_FALSE(p.core.Ended);  // Exit during a run cancels; the window stays
}

// The window is served while the wait sleeps, so a cancel can come in its last second, or while
// the DM connection restarts after it. A cancel the box confirms ends the run there too: the
// next pass does not take it back.
TEST_F(GoRunTest, ACancelAtTheEndOfTheWaitEndsTheRun) {
  r.inst.Queue("GROUPS", "6", "SYDNEY");
  struct Case {
    const char* name;
    const char* delay;
    int at_sleep;  // the sleep in which the operator cancels; 0: during the restart
    bool esc;      // Esc, else Exit
  } cases[] = {
      {"Exit in a wait of 1 second", "1", 1, false},
      {"Esc in a wait of 1 second", "1", 1, true},
      {"Exit in the last of 15 seconds", "15", 15, false},
      {"Exit while the DM connection restarts", "1", 0, false},
  };
  for (const auto& c : cases) {
    r.ui.boxes.clear();
    r.clock.sleeps = 0;
    w.CheckLoop.SetValue(1);
    w.TextLoopDelay.SetText(c.delay);
    const auto cancel = [&] {
      if (c.esc) {
        w.Form_KeyDown(ui::keys::kEscape, 0);
      } else {
        w.Button_Exit_Click();
      }
    };
    r.clock.on_sleep = [&] {
      if (r.clock.sleeps == c.at_sleep) cancel();
    };
    r.ui.on_pump = [&] {
      if (c.at_sleep == 0 && w.LabelStatus.Caption() == "Starting DM Browser Object" &&
          p.run.TaskRunning) {
        cancel();
      }
    };
    int passes = 0;
    p.run.queue_work.process_table = [&](Program& prog, const std::string&,
                                         const std::string& target, const std::string& table) {
      if (target != "SYDNEY" || table != "CLIENT") return;
      // SYDNEY is out of reach in the restart's case; a run that goes on stops at its third pass.
      if (c.at_sleep == 0) prog.run.TargetConnectFailed = true;
      if (++passes == 3) prog.run.CancelRequested = true;
    };
    w.Button_Go_Click();
    EXPECT_EQ(passes, 1) << c.name;
    EXPECT_EQ(Prompts(), std::vector<std::string>{"Task Canceled"}) << c.name;
    EXPECT_EQ(r.clock.sleeps, std::max(c.at_sleep, 1)) << c.name;
    EXPECT_TRUE(StartsWith(w.LabelStatus.Caption(), "Run canceled: ")) << w.LabelStatus.Caption();
    EXPECT_FALSE(p.run.TaskRunning) << c.name;
    EXPECT_FALSE(p.core.Ended) << c.name;
  }
  r.clock.on_sleep = nullptr;
}

// While a looping run waits between its passes the window is live, but nothing may take its
// source from under it: setup, removal and seeding, and a restored configuration, are disabled
// and refuse if reached all the same; the run goes on with its next pass.
TEST_F(GoRunTest, WhileARunWaitsTheSourceCannotBeChangedUnderIt) {
  w.CheckLoop.SetValue(1);
  w.TextLoopDelay.SetText("60");
  const std::string triggers = "SELECT COUNT(*) FROM sysobjects WHERE TYPE = 'TR'";
  const std::string before = r.inst.Value("LONDON", triggers);
  int waits = 0;
  std::vector<bool> enabled_while_waiting;
  std::vector<std::string> refusals;
  r.ui.on_pump = [&] {
    if (!StartsWith(w.LabelStatus.Caption(), "Waiting 60 ")) return;
    if (++waits == 1) {
      for (const ui::MenuItem* item : {&w.MNIntialSetupMain, &w.MNInitialize,
                                       &w.MNFileRestoreConfig, &w.MNFileViewLog, &w.MNHelp}) {
        enabled_while_waiting.push_back(item->Enabled());
      }
      r.ui.answers = {mb::kAnswerYes, mb::kAnswerYes, mb::kAnswerYes};
      r.inst.chooser.answer = "LONDON";
      w.PopupTableName = "GROUPS";
      const auto seen = r.ui.boxes.size();
      w.MNRemove_Click();
      w.MNSetup_Click();
      w.MNInitialize_Click();
      w.MNTableInitialize_Click();
      w.MNFileRestoreConfig_Click();
      for (auto i = seen; i < r.ui.boxes.size(); ++i) refusals.push_back(r.ui.boxes[i].prompt);
    } else if (waits == 2) {
      w.Button_Exit_Click();
    }
  };
  w.Button_Go_Click();
  EXPECT_EQ(enabled_while_waiting, (std::vector<bool>{false, false, false, true, true}));
  ASSERT_EQ(refusals.size(), 5u);
  for (const auto& refusal : refusals) {
    EXPECT_EQ(refusal,
              "This cannot be done while a synchronization run is under way - cancel the run (Esc "
              "or Exit) or wait for it to end.");
  }
  EXPECT_FALSE(p.KestLibSetup.Loaded());
  EXPECT_EQ(r.inst.Value("LONDON", triggers), before);
  EXPECT_EQ(r.inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1");
  EXPECT_EQ(r.handed.size(), 4u);  // two passes, the second after the refusals
  EXPECT_FALSE(p.run.TaskRunning);
  for (const ui::MenuItem* item : {&w.MNIntialSetupMain, &w.MNInitialize, &w.MNFileRestoreConfig}) {
    EXPECT_TRUE(item->Enabled()) << item->Caption();
  }
}

TEST_F(GoRunTest, XMakesOnePassAndLockOnGoLoopsAgain) {
  p.core.CommandLine = "/X";
  w.CheckLoop.SetValue(1);
  w.Button_Go_Click();
  EXPECT_EQ(r.handed.size(), 2u);
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(*r.ui.ended_with, 0);
  EXPECT_EQ(r.Setting("General", "Loop"), "1");  // the earlier tick was put back and saved
}

// A scheduler reads the exit status of "/G /X": 0 only when the run did all its work. The log
// says why it is not, with Verbose Logging off too.
TEST(UnattendedExitStatus, TellsWhetherTheRunDidAllItsWork) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::function<void(Program&, const std::string& target)> table_step;
    int status;
    const char* reason;
  } cases[] = {
      {"every row copied", {"/S=LONDON", "/T=NEWYORK", "/G", "/X"}, nullptr, 0, ""},
      {"a row failed and waits for its retry",
       {"/S=LONDON", "/T=NEWYORK", "/G", "/X"},
       [](Program& p, const std::string&) {
         p.run.SyncHadErrors = true;
         NoteEndReason(p, "table", "1 row(s) of GROUPS failed for library NEWYORK");
       },
       2,
       ": 1 row(s) of GROUPS failed for library NEWYORK"},
      {"a target could not be reached",
       {"/S=LONDON", "/T=NEWYORK", "/G", "/X"},
       [](Program& p, const std::string&) { p.run.TargetConnectFailed = true; },
       2,
       ""},
      {"no target ticked: the run is refused, naming the switch that named none",
       {"/S=LONDON", "/T=NOSUCH", "/G", "/X"},
       nullptr,
       2,
       ": Command-switch /T=NOSUCH names no library of this DM installation; the run was "
       "refused: No libraries have been selected - cannot continue"},
      {"no table ticked",
       {"/S=LONDON", "/T=NEWYORK", "/A=NOSUCH", "/G", "/X"},
       nullptr,
       2,
       ": the run was refused: No tables have been selected - cannot continue"},
      {"the source has no queue table",
       {"/S=SYDNEY", "/T=NEWYORK", "/G", "/X"},
       nullptr,
       2,
       ": the run was refused: KestSync does not appear to be installed in library SYDNEY - if "
       "you wish for this library to be your Source Library, please run Setup - Initial Setup - "
       "Setup Source"},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    if (c.table_step) {
      r.program->run.queue_work.process_table =
          [&c](Program& p, const std::string&, const std::string& target, const std::string&) {
            c.table_step(p, target);
          };
    }
    r.Start(c.switches);
    ASSERT_TRUE(r.program->core.Ended) << c.name;
    ASSERT_TRUE(r.ui.ended_with.has_value()) << c.name;
    EXPECT_EQ(*r.ui.ended_with, c.status) << c.name;
    const std::string log = r.Log();
    if (c.status == 0) {
      EXPECT_EQ(log, "") << c.name;  // a clean run without Verbose Logging writes nothing
    } else {
      const std::string line =
          "Error: KestSync for OpenText eDOCS ends with status 2" + std::string(c.reason);
      const auto lines = testing::LogLinesOf(log);
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const auto& l) { return testing::UnstampedLogLine(l) == line; }))
          << c.name << "\n"
          << log;
    }
    EXPECT_TRUE(r.ui.boxes.empty()) << c.name;
  }
}

// A queue statement that did not run is no queue without rows: the rows wait, and the run
// says why, naming the library that refused.
TEST(UnattendedExitStatus, AQueueThatCannotBeReadOrLockedIsWorkLeftUndone) {
  struct Case {
    const char* name;
    std::function<void(fusion::sqlite::FaultInjection&)> fault;
    std::string reason;      // the end line holds it
    std::string not_reason;  // and not this
  };
  const std::vector<Case> cases = {
      {"the source refuses every write (its disk is full, another process locks it)",
       [](auto& f) { f.read_only = {"LONDON"}; }, "library LONDON refused the work (",
       "library NEWYORK"},
      {"the lock fails",
       [](auto& f) {
         f.fail_matching = "SET STATUS = 1";
         f.fail_matching_library = "LONDON";
       },
       "the rows of GROUPS for library NEWYORK could not be locked in library LONDON", ""},
      {"the queue cannot be counted",
       [](auto& f) {
         f.fail_matching = "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING";
         f.fail_matching_times = 1;
       },
       "the queue table NEEDS_UPDATING of library LONDON could not be read", ""},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.program->run.queue_work.process_table = nullptr;  // the queue processor itself
    c.fault(r.faults());
    r.Start({"/S=LONDON", "/T=NEWYORK", "/G", "/X"});
    ASSERT_TRUE(r.ui.ended_with.has_value()) << c.name;
    EXPECT_EQ(*r.ui.ended_with, 2) << c.name;
    std::string end;
    for (const auto& line : testing::LogLinesOf(r.Log())) {
      if (Contains(line, "ends with status 2: ")) end = line;
    }
    EXPECT_TRUE(Contains(end, c.reason)) << c.name << "\n" << r.Log();
    if (!c.not_reason.empty()) {
      EXPECT_FALSE(Contains(end, c.not_reason)) << c.name << "\n" << end;
    }
    EXPECT_EQ(r.inst.Value("LONDON",
                           "SELECT STATUS || ' ' || RETRY_COUNT FROM "
                           "DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'"),
              "0 0")
        << c.name;
  }
}

TEST_F(GoRunTest, ALoopingRunWhoseQueueTableWentCountsItAsUndoneWork) {
  w.CheckLoop.SetValue(1);
  w.TextLoopDelay.SetText("1");
  int passes = 0;
  p.run.queue_work.process_table = [&](Program&, const std::string&, const std::string&,
                                       const std::string& table) {
    // The queue table goes after the first pass.
    if (table == "CLIENT" && ++passes == 1) r.inst.Exec("LONDON", "DROP TABLE NEEDS_UPDATING");
  };
  int waits = 0;
  r.ui.on_pump = [&] {
    if (StartsWith(w.LabelStatus.Caption(), "Waiting ") && ++waits == 2) w.Button_Exit_Click();
  };
  w.Button_Go_Click();
  EXPECT_EQ(passes, 1);
  EXPECT_TRUE(p.run.RunHadFailures);
  EXPECT_TRUE(
      Contains(EndReason(p), "the queue table NEEDS_UPDATING of library LONDON could not be read"))
      << EndReason(p);
}

TEST_F(GoRunTest, LockOnGoLocksAndLoops) {
  w.CheckLockComputer.SetValue(1);
  w.CheckLoop.SetValue(0);
  w.TextLoopDelay.SetText("0");
  int passes = 0;
  p.run.queue_work.process_table = [&](Program&, const std::string&, const std::string&,
                                       const std::string& table) {
    if (table == "CLIENT" && ++passes == 2) p.run.CancelRequested = true;
  };
  w.Button_Go_Click();
  EXPECT_EQ(r.system.locks, 1);
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(r.clock.sleeps, 60);
  EXPECT_EQ(w.TextLoopDelay.Text(), "60");
  EXPECT_EQ(w.CheckLoop.Value(), 0);
}

TEST_F(GoRunTest, ADesktopWithoutALockIsLoggedAndTheRunGoesOn) {
  r.system.lock_available = false;
  w.CheckLockComputer.SetValue(1);
  w.CheckLogMethod.SetValue(0);  // a warning reaches the log all the same
  int passes = 0;
  p.run.queue_work.process_table = [&](Program&, const std::string&, const std::string&,
                                       const std::string& table) {
    if (table == "CLIENT" && ++passes == 1) p.run.CancelRequested = true;
  };
  w.Button_Go_Click();
  EXPECT_EQ(r.system.locks, 0);
  EXPECT_EQ(passes, 1);
  const std::string log = r.Log();
  EXPECT_TRUE(StartsWith(log, "Warning: ")) << log;
  EXPECT_TRUE(Contains(log,
                       "The workstation could not be locked: no screen locker is available "
                       "on this desktop"))
      << log;
}

// A target that failed anywhere in the pass restarts the DM connection, not only the last one;
// a pass without a failure does not.
TEST_F(GoRunTest, AFailedTargetRestartsTheDmConnectionBeforeTheNextPass) {
  r.inst.Queue("GROUPS", "6", "SYDNEY");
  struct Case {
    const char* failing_target;
    bool restarted;
  } cases[] = {{"SYDNEY", true}, {"NEWYORK", true}, {"", false}};
  for (const auto& c : cases) {
    w.CheckLoop.SetValue(1);
    w.TextLoopDelay.SetText("1");
    int passes = 0;
    p.run.queue_work.process_table = [&](Program& prog, const std::string&,
                                         const std::string& target, const std::string& table) {
      if (table != "CLIENT") return;
      if (target == c.failing_target) prog.run.TargetConnectFailed = true;
      if (target == "SYDNEY" && ++passes == 2) prog.run.CancelRequested = true;
    };
    std::vector<std::string> statuses;
    r.ui.on_pump = [&] { statuses.push_back(w.LabelStatus.Caption()); };
    w.Button_Go_Click();
    EXPECT_EQ(passes, 2) << c.failing_target;
    const bool restarted =
        std::find(statuses.begin(), statuses.end(),
                  "Fusion Restart successful - commencing next loop") != statuses.end();
    EXPECT_EQ(restarted, c.restarted) << c.failing_target;
  }
}

TEST_F(GoRunTest, AFailedRestartEndsTheRun) {
  r.inst.Queue("GROUPS", "6", "SYDNEY");
  w.CheckLoop.SetValue(1);
  w.TextLoopDelay.SetText("1");
  int calls = 0;
  p.run.queue_work.process_table = [&](Program& prog, const std::string&, const std::string& target,
                                       const std::string&) {
    ++calls;
    if (target != "SYDNEY") return;
    prog.run.TargetConnectFailed = true;
    r.inst.faults().empty_token = true;  // nobody is logged on any more
  };
  w.Button_Go_Click();
  EXPECT_EQ(calls, 4);  // one pass only
  EXPECT_TRUE(Contains(r.Log(), "Unable to restart the Fusion application."));
  // Without a DM connection the end steps cannot make the previous library current: the
  // connection check ends the program.
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(*r.ui.ended_with, 1);
}

// A cancel inside a pause ends the pause and switches the timer off for the rest of the run; at
// the start of a pass the pass goes on, before a table the run ends at its next cancel test.
TEST_F(GoRunTest, ACancelDuringAPauseEndsThePauseAndTheTimer) {
  struct Case {
    const char* name;
    int start_hour;  // the window is 09:00 to 17:00
    Handed handed;
    std::vector<std::string> prompts;
  } cases[] = {
      {"at the start of a pass",
       10,
       {{"LONDON>NEWYORK", "GROUPS"}, {"LONDON>NEWYORK", "CLIENT"}},
       {"Pause Canceled", "Finished processing"}},
      {"before a table", 8, {{"LONDON>NEWYORK", "GROUPS"}}, {"Pause Canceled"}},
  };
  for (const auto& c : cases) {
    r.handed.clear();
    r.ui.boxes.clear();
    w.CheckLoop.SetValue(0);
    w.CheckPauseTime.SetValue(1);
    w.TextPauseStart.SetText("09:00");
    w.TextPauseEnd.SetText("17:00");
    r.clock.now = {2026, 12, 14, c.start_hour, 0, 0};
    p.run.queue_work.process_table = [&](Program&, const std::string& source,
                                         const std::string& target, const std::string& table) {
      r.handed.push_back({source + ">" + target, table});
      r.clock.now.hour = 10;  // inside the window from now on
    };
    r.ui.on_pump = [&] {
      if (w.IsPausing && p.run.TaskRunning) w.Button_Exit_Click();
    };
    w.Button_Go_Click();
    EXPECT_EQ(r.handed, c.handed) << c.name;
    EXPECT_EQ(Prompts(), c.prompts) << c.name;
    EXPECT_EQ(w.CheckPauseTime.Value(), 1) << c.name;  // back after the run
    EXPECT_FALSE(w.IsPausing) << c.name;
    EXPECT_FALSE(p.run.TaskRunning) << c.name;
  }
}

// A signal from the system (a scheduler's stop) ends the program as Exit and closing the
// window do, without a box: in a pass the table in hand is finished and the program ends
// once the run has unwound, with status 2 as the pass was cut short; in the wait between
// passes or without a run it ends with the status it had.
TEST_F(GoRunTest, TheSystemAsksTheProgramToEnd) {
  struct Case {
    const char* name;
    const char* when;  // "pass", "wait" or "idle"
    Handed handed;
    int status;
    const char* warning;
  } cases[] = {
      {"in a pass",
       "pass",
       {{"LONDON>NEWYORK", "GROUPS"}},
       2,
       "Warning: SIGTERM received: KestSync for OpenText eDOCS ends once the row in hand is "
       "finished"},
      {"in the wait",
       "wait",
       {{"LONDON>NEWYORK", "GROUPS"}, {"LONDON>NEWYORK", "CLIENT"}},
       0,
       "Warning: SIGTERM received: KestSync for OpenText eDOCS ends"},
      {"without a run",
       "idle",
       {},
       0,
       "Warning: SIGTERM received: KestSync for OpenText eDOCS ends"},
  };
  for (const auto& c : cases) {
    EmbeddedRig r;
    r.AddTriggers("LONDON", {"GROUPS", "CLIENT"});
    r.inst.Queue("GROUPS", "5", "NEWYORK");
    r.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
    r.Start({"/L"});
    Program& p = *r.program;
    auto& w = p.KestSync;
    w.TextLoopDelay.SetText("60");
    const std::string when = c.when;
    p.run.queue_work.process_table = [&](Program&, const std::string& source,
                                         const std::string& target, const std::string& table) {
      r.handed.push_back({source + ">" + target, table});
      if (when == "pass") w.EndRequestedBySystem("SIGTERM");
    };
    r.ui.on_pump = [&] {
      if (when == "wait" && w.DelaySecondsLeft == 58) w.EndRequestedBySystem("SIGTERM");
    };
    r.ui.boxes.clear();
    if (when == "idle") {
      w.EndRequestedBySystem("SIGTERM");
    } else {
      w.Button_Go_Click();
      // The run has stopped; the close it left waiting comes with the timer's next tick.
      EXPECT_FALSE(p.core.Ended) << c.name;
      EXPECT_TRUE(w.ClosePending()) << c.name;
      w.CloseTimer_Timer();
    }
    EXPECT_EQ(r.handed, c.handed) << c.name;
    EXPECT_TRUE(r.ui.boxes.empty()) << c.name;
    EXPECT_TRUE(p.core.Ended) << c.name;
    ASSERT_TRUE(r.ui.ended_with.has_value()) << c.name;
    EXPECT_EQ(*r.ui.ended_with, c.status) << c.name;
    const std::string log = r.Log();
    EXPECT_TRUE(Contains(log, std::string(c.warning).substr(9) + "\r\n")) << c.name << "\n" << log;
    EXPECT_TRUE(Contains(log, ") Ended on ")) << c.name;
    if (c.status != 0) {
      EXPECT_TRUE(Contains(log,
                           " KestSync for OpenText eDOCS ends with status 2: the run was "
                           "stopped by SIGTERM before its pass ended"))
          << c.name << "\n"
          << log;
    }
    EXPECT_EQ(r.Setting("General", "Loop"), "1") << c.name;  // the configuration was saved
    // Once ending, a further request changes nothing.
    w.EndRequestedBySystem("SIGINT");
    EXPECT_EQ(*r.ui.ended_with, c.status) << c.name;
  }
}

TEST_F(GoRunTest, ExitWithoutARunClosesTheProgram) {
  w.Button_Exit_Click();
  EXPECT_TRUE(p.core.Ended);
  EXPECT_EQ(*r.ui.ended_with, 0);
  EXPECT_EQ(r.Setting("General", "SourceLibrary"), "LONDON");
}

}  // namespace
}  // namespace kest
