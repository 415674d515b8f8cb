// The kestsync executable as an administrator's scheduler starts it: on a temporary DM
// installation, with its settings in a folder of their own, judged by its exit status, its log
// and the rows it left in the libraries.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "fusion/sqlite/installation_config.h"
#include "platform/qt/qsettings_store.h"
#include "support/dm_tool.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"
#include "support/temp_installation.h"

extern char** environ;

namespace kest {
namespace {

namespace fs = std::filesystem;

// How the program is started.
struct Start {
  bool with_dm_home = true;
  std::string program = KESTSYNC_PROGRAM;
  // As an ordinary user: the super-user may write into any folder.
  bool as_nobody = false;
  std::vector<std::string> environment = {};  // further NAME=VALUE entries
  // As a scheduler's job: no display, and no platform named for Qt.
  bool without_display = false;
};

class KestSyncProgram : public ::testing::Test {
 protected:
  KestSyncProgram() {
    fs::create_directories(dir_ / "logs");
    // Where the program's settings store keeps its files under this configuration folder.
    store_ = std::make_unique<platform::QSettingsStore>((dir_ / "config" / "KestSync").string());
    store_->SaveSetting(kProductName, "General", "LogFile",
                        (dir_ / "logs" / "KestSync.LOG").string());
    store_->SaveSetting(kProductName, "General", "LogMethod", "1");
  }

  // Starts the program; its process id, 0 when it could not be started.
  pid_t Spawn(const std::vector<std::string>& arguments, const Start& how) {
    // Ours replace the test's own: a name given twice would be read as the first one.
    std::vector<std::string> replaced = {"DM_HOME=", "XDG_CONFIG_HOME="};
    if (how.without_display) {
      replaced.insert(replaced.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="});
    }
    for (const auto& e : how.environment) replaced.push_back(e.substr(0, e.find('=') + 1));
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (std::none_of(replaced.begin(), replaced.end(),
                       [&](const std::string& name) { return StartsWith(var, name); })) {
        env.push_back(var);
      }
    }
    if (how.with_dm_home) env.push_back("DM_HOME=" + inst.path());
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    if (!how.without_display) env.push_back("QT_QPA_PLATFORM=offscreen");
    env.insert(env.end(), how.environment.begin(), how.environment.end());

    std::vector<std::string> args = {how.program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string err_path = (dir_ / "stderr.txt").string();

    const pid_t pid = fork();
    if (pid != 0) return pid < 0 ? 0 : pid;
    // The child: only calls that are safe between fork and exec.
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || dup2(err, 2) < 0) _exit(126);
    if (how.as_nobody &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  // Waits for the program's end: its exit status, 128 + the signal that ended it, or -1 when
  // it was still running after `seconds` (it is then killed: a program that waits for an
  // operator nobody is there to be).
  static int Wait(pid_t pid, int seconds = 120) {
    if (pid == 0) return -1;
    int status = 0;
    for (int waited = 0; waited < seconds * 20; ++waited) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      }
      if (done < 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }

  // Runs the program to its end; its exit status, -1 when it could not be run or did not end.
  int Run(const std::vector<std::string>& arguments, const Start& how = {}) {
    return Wait(Spawn(arguments, how));
  }

  // Every log file the program wrote (one per day).
  std::string Log() const { return LogIn(dir_ / "logs"); }
  static std::string LogIn(const fs::path& folder) {
    std::string all;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(folder, ec)) {
      if (f.path().extension() == ".LOG") all += testing::ReadFile(f.path());
    }
    return all;
  }
  // The log's lines without the stamps after "Error:" and "Warning:".
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& l : testing::LogLinesOf(Log())) lines.push_back(testing::UnstampedLogLine(l));
    return lines;
  }
  bool Logged(const std::string& line) const {
    const auto lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string Errors() const { return testing::ReadFile(dir_ / "stderr.txt"); }
  std::string Setting(const std::string& section, const std::string& key) {
    return store_->GetSetting(kProductName, section, key, "<none>");
  }
  void SaveSetting(const std::string& section, const std::string& key, const std::string& value) {
    store_->SaveSetting(kProductName, section, key, value);
  }
  void DeleteSetting(const std::string& section, const std::string& key) {
    store_->DeleteSetting(kProductName, section, key);
  }
  const fs::path& dir() const { return dir_; }

  // The FINANCE group queued for NEWYORK by hand (LONDON's GROUPS trigger queues a change
  // itself).
  void QueueFinance() {
    ASSERT_GT(inst.Queue("GROUPS", inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE"), "NEWYORK"),
              0)
        << inst.last_error();
  }

  static constexpr uid_t kNobody = 65534;
  testing::TempInstallation inst;

 private:
  // Declared before the settings store, so that it is removed after the store has let go.
  testing::TempDir temp_{"kestsync-program"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<platform::QSettingsStore> store_;
};

TEST_F(KestSyncProgram, AnUnattendedPassCopiesTheQueuedRowsAndEndsWithSuccess) {
  ASSERT_FALSE(inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE").empty());
  QueueFinance();

  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/X", "/V"}), 0) << Errors();
  // Standard error, which a scheduler mails, carries nothing of windows nobody sees.
  EXPECT_FALSE(Contains(Errors(), "This plugin does not support")) << Errors();
  EXPECT_FALSE(Contains(Errors(), "still wait")) << Errors();

  EXPECT_EQ(inst.Value("NEWYORK",
                       "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                       "'FINANCE'"),
            "Finance & Accounts");
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");

  const std::string log = Log();
  for (const char* line : {"KestSync for OpenText eDOCS Build ", ") initiating startup on ",
                           "Command-switch set target library to SYDNEY", "Start of Loop at ",
                           "Results: 1 row(s) processed and 0 error(s).", "End of Loop at ",
                           "Finished processing", ") Ended on "}) {
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  }
  // The end stored what the switches chose.
  EXPECT_EQ(Setting("General", "SourceLibrary"), "LONDON");
  EXPECT_EQ(Setting("General", "Library NEWYORK"), "-1");
}

// The window of an unattended run stands on a screen nobody sees, of a size of its own: the
// place the operator left it stays stored for the next start with windows.
TEST_F(KestSyncProgram, AnOffscreenRunLeavesTheStoredWindowPlace) {
  SaveSetting("General", "Screen.Left", "14000");
  SaveSetting("General", "Screen.Top", "6000");
  QueueFinance();
  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"}), 0) << Errors();
  EXPECT_EQ(Setting("General", "Screen.Left"), "14000");
  EXPECT_EQ(Setting("General", "Screen.Top"), "6000");
  EXPECT_EQ(Setting("General", "SourceLibrary"), "LONDON");  // the rest was saved
}

// A pass takes one batch per table and target; what it leaves of a long queue is told on
// standard error too, although the run did all it took and ends with success.
TEST_F(KestSyncProgram, AnUnattendedPassThatLeavesRowsWaitingSaysHowMany) {
  for (const char* group : {"FINANCE", "LITIGATION", "DOCS_USERS"}) {
    ASSERT_GT(inst.Queue("GROUPS", inst.Id("LONDON", "GROUPS", "GROUP_ID", group), "NEWYORK"), 0)
        << inst.last_error();
  }
  SaveSetting("General", "BatchSize", "1");
  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"}), 0) << Errors();
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "2");
  // A line of its own, whether or not another comes before it.
  EXPECT_TRUE(Contains("\n" + Errors(),
                       "\nKestSync: 2 row(s) still wait in the queue of library LONDON; a pass "
                       "takes at most 1 row(s) per table and target (Batch Size)\n"))
      << Errors();
}

// An administrator's plain statements in the source, queued by its triggers, and the next
// scheduled pass.
TEST_F(KestSyncProgram, PlainChangesInTheSourceAreQueuedByItsTriggersAndReachBothTargets) {
  auto london = [&](const std::string& statement) {
    const auto r = testing::RunDmTool({"sql", inst.path(), "LONDON", statement});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  };
  london(
      "UPDATE DOCSADM.GROUPS SET GROUP_ID = 'DISPUTES', GROUP_NAME = 'Disputes' WHERE GROUP_ID = "
      "'LITIGATION'");
  london(
      "INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED) VALUES (7001, "
      "'C009', 'Kowalski & Co', 'N')");
  london("DELETE FROM DOCSADM.NETWORK_ALIASES WHERE NETWORK_ID = 'CORP\\jsmith'");
  EXPECT_EQ(london("SELECT TABLE_NAME, COALESCE(OLD_CANDIDATE_KEY, 'NULL'), TARGET_LIBRARY FROM "
                   "DOCSADM.NEEDS_UPDATING ORDER BY 1, 3"),
            "TABLE_NAME\t\tTARGET_LIBRARY\n"
            "DOCSADM.CLIENT\tNULL\tLONDON\nDOCSADM.CLIENT\tNULL\tNEWYORK\n"
            "DOCSADM.CLIENT\tNULL\tSYDNEY\nDOCSADM.GROUPS\tLITIGATION\tLONDON\n"
            "DOCSADM.GROUPS\tLITIGATION\tNEWYORK\nDOCSADM.GROUPS\tLITIGATION\tSYDNEY\n"
            "DOCSADM.NETWORK_ALIASES\t\tLONDON\nDOCSADM.NETWORK_ALIASES\t\tNEWYORK\n"
            "DOCSADM.NETWORK_ALIASES\t\tSYDNEY\nstatus=0 rows=9 affected=0 error=0 \n");

  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/X"}), 0) << Errors();

  for (const char* target : {"NEWYORK", "SYDNEY"}) {
    EXPECT_EQ(
        inst.Value(target, "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = 'DISPUTES'"),
        "Disputes")
        << target;
    EXPECT_EQ(
        inst.Value(target, "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID = 'LITIGATION'"),
        "0")
        << target;
    EXPECT_EQ(inst.Value(target, "SELECT CLIENT_NAME FROM DOCSADM.CLIENT WHERE CLIENT_ID = 'C009'"),
              "Kowalski & Co")
        << target;
    EXPECT_EQ(inst.Value(target,
                         "SELECT COUNT(*) FROM DOCSADM.NETWORK_ALIASES A, DOCSADM.PEOPLE P WHERE "
                         "P.SYSTEM_ID = A.PERSONORGROUP AND P.USER_ID = 'JSMITH'"),
              "0")
        << target;
  }
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
  EXPECT_FALSE(Contains(Log(), "Error:")) << Log();
}

// A person and her primary group, neither in the target yet, queued together; the people come
// before the groups in the table list. The person is not written without her group: the first
// run names the row and the missing group, ends with the status of work left undone and keeps
// the row queued; the second delivers her with the group.
TEST_F(KestSyncProgram, ARowWhoseReferenceTheTargetLacksWaitsAndTheRunSaysSo) {
  // KLEE's group FINANCE is not in NEWYORK, nor queued for it.
  const std::string kim = inst.Id("LONDON", "PEOPLE", "USER_ID", "KLEE");
  const std::string finance = inst.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE");
  inst.Queue("PEOPLE", kim, "NEWYORK");
  const std::vector<std::string> run = {"/S=LONDON", "/T=NEWYORK", "/G", "/X"};

  EXPECT_EQ(Run(run), 2) << Errors();
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "PEOPLE row " + kim +
                                " refers to the GROUPS row with GROUP_ID = 'FINANCE', which "
                                "library NEWYORK does not have - the row is not copied until it "
                                "has"))
      << log;
  EXPECT_EQ(inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.PEOPLE WHERE USER_ID = 'KLEE'"),
            "0");
  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT TABLE_NAME || ' ' || RETRY_COUNT FROM "
                       "DOCSADM.NEEDS_UPDATING"),
            "DOCSADM.PEOPLE 1");

  // Once the group is queued too, both arrive.
  inst.Queue("GROUPS", finance, "NEWYORK");
  EXPECT_EQ(Run(run), 0) << Errors();
  EXPECT_EQ(inst.Value("NEWYORK",
                       "SELECT G.GROUP_ID FROM DOCSADM.PEOPLE P JOIN DOCSADM.GROUPS G ON "
                       "G.SYSTEM_ID = P.PRIMARY_GROUP WHERE P.USER_ID = 'KLEE'"),
            "FINANCE");
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
}

TEST_F(KestSyncProgram, NobodyLoggedOnToTheDmEndsWithAFailureAndLeavesTheSettings) {
  ASSERT_TRUE(inst.Configure([](fusion::sqlite::InstallationConfig& config) {
    config.user.clear();
    config.token.clear();
  })) << inst.last_error();

  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"}), 1);
  const std::string log = Log();
  EXPECT_TRUE(Contains(log,
                       "Unable to set Fusion Security Token - cannot start KestSync for "
                       "OpenText eDOCS"))
      << log;
  EXPECT_TRUE(Contains(log, "Unable to start the DM ")) << log;
  EXPECT_TRUE(Contains(Errors(), "ended with status 1")) << Errors();
  EXPECT_EQ(Setting("General", "SourceLibrary"), "<none>");
}

// Without Verbose Logging a clean run writes nothing; a row the target refuses puts the
// statement's error into the log, and the run ends with status 2 saying what it left undone.
TEST_F(KestSyncProgram, WithoutVerboseLoggingOnlyWhatWentWrongIsLogged) {
  SaveSetting("General", "LogMethod", "0");
  QueueFinance();
  ASSERT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"}), 0) << Errors();
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(Contains(Errors(), "KestSync:")) << Errors();

  // NEWYORK takes no second group of the same name, so FINANCE cannot be added there.
  ASSERT_EQ(inst.Exec("NEWYORK",
                      "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Finance Team' WHERE GROUP_ID = "
                      "'FINANCE'"),
            1);
  ASSERT_EQ(inst.Exec("NEWYORK",
                      "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'Finance & Accounts' WHERE "
                      "GROUP_ID = 'LITIGATION'"),
            1);
  ASSERT_EQ(inst.Exec("NEWYORK", "CREATE UNIQUE INDEX GROUPS_NAME ON DOCSADM.GROUPS (GROUP_NAME)"),
            0)
      << inst.last_error();
  QueueFinance();
  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"}), 2);

  const auto lines = LogLines();
  const auto error = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return StartsWith(l, "Error: SQL Error #") && Contains(l, "UNIQUE constraint failed") &&
           EndsWith(l, " encountered in library NEWYORK");
  });
  ASSERT_NE(error, lines.end()) << Log();
  ASSERT_NE(error + 1, lines.end());
  EXPECT_TRUE(StartsWith(error[1], "UPDATE DOCSADM.GROUPS SET ")) << error[1];
  const std::string why = "1 row(s) of GROUPS failed for library NEWYORK";
  EXPECT_TRUE(Logged("Error: KestSync for OpenText eDOCS ends with status 2: " + why)) << Log();
  EXPECT_TRUE(Contains(Errors(), "KestSync: ended with status 2: " + why + "; see the log "))
      << Errors();
  EXPECT_EQ(inst.Value("LONDON", "SELECT RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING"), "1");
}

// A run a scheduler started and that cannot do its work ends by itself, with status 2, and
// says why on standard error and in the log, Verbose Logging or not.
TEST_F(KestSyncProgram, ARefusedUnattendedRunSaysWhyAndEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    bool one_library;
    const char* why;
  } cases[] = {
      {"no target",
       {"/S=LONDON", "/T=NOWHERE", "/G", "/X"},
       false,
       "Command-switch /T=NOWHERE names no library of this DM installation; the run was "
       "refused: No libraries have been selected - cannot continue"},
      {"unknown source",
       {"/S=PARIS", "/T=NEWYORK", "/G", "/X"},
       false,
       "the run was refused: Command-switch /S=PARIS names no library of this DM installation"},
      {"one library",
       {"/G", "/X"},
       true,
       "the run was refused: the DM installation has only one library, so there is nothing to "
       "synchronise"},
  };
  SaveSetting("General", "LogMethod", "0");
  QueueFinance();
  for (const auto& c : cases) {
    if (c.one_library) {
      ASSERT_TRUE(inst.Configure([](auto& config) { config.libraries.resize(1); }))
          << inst.last_error();
    }
    for (const auto& f : fs::directory_iterator(dir() / "logs")) fs::remove(f.path());
    EXPECT_EQ(Run(c.switches), 2) << c.name;
    EXPECT_TRUE(Contains(Errors(),
                         std::string("KestSync: ended with status 2: ") + c.why + "; see the log "))
        << c.name << "\n"
        << Errors();
    EXPECT_TRUE(
        Logged(std::string("Error: KestSync for OpenText eDOCS ends with status 2: ") + c.why))
        << c.name << "\n"
        << Log();
    EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "1") << c.name;
  }
}

// A mistyped target among good ones: the good ones get their changes, and the job does not
// look fine, since the changes of the library meant stay queued.
TEST_F(KestSyncProgram, ATargetSwitchNamingNoLibraryIsToldAndTheRunEndsWithTwo) {
  SaveSetting("General", "LogMethod", "0");
  QueueFinance();
  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/T=SYDNY", "/G", "/X"}), 2);
  const std::string named = "Command-switch /T=SYDNY names no library of this DM installation";
  EXPECT_TRUE(Contains(Errors(), "KestSync: ended with status 2: " + named + "; see the log "))
      << Errors();
  EXPECT_TRUE(Logged("Error: " + named + " - no target is ticked for it")) << Log();
  EXPECT_TRUE(Logged("Error: KestSync for OpenText eDOCS ends with status 2: " + named)) << Log();
  EXPECT_EQ(inst.Value("NEWYORK", "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = "
                                  "'FINANCE'"),
            "Finance & Accounts");
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
}

// A scheduler stops a looping run: the row in hand is finished, the batch given back, the
// configuration saved and the end line written. Every queued change is then either in the
// target or waiting, unlocked, in the queue.
TEST_F(KestSyncProgram, SigtermEndsALoopingRunInOrder) {
  SaveSetting("General", "Loop_Delay", "600");
  std::string values;
  for (int i = 0; i < 100; ++i) {
    const std::string id = std::to_string(900000 + i);
    values += (values.empty() ? "" : ", ") + std::string("(") + id + ", 'BULK" + std::to_string(i) +
              "', 'Bulk group " + std::to_string(i) + "', 'N')";
  }
  ASSERT_EQ(inst.Exec("LONDON",
                      "INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) "
                      "VALUES " +
                          values),
            100)
      << inst.last_error();
  // LONDON's GROUPS trigger queued them, for each remote library.

  const pid_t pid = Spawn({"/S=LONDON", "/T=NEWYORK", "/G", "/L", "/V"}, {});
  ASSERT_NE(pid, 0);
  // Stopped once the batch is being copied (bounded: this is no timing test).
  for (int i = 0; i < 2400 && !Contains(Log(), "Processing 100 row(s) in table GROUPS"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(pid, SIGTERM);
  const int status = Wait(pid);

  const std::string log = Log();
  ASSERT_TRUE(Contains(log, "Processing 100 row(s) in table GROUPS")) << log;
  // Stopped within the pass, the run left work undone; in the wait after it, it had not.
  const bool in_pass = Contains(log,
                                "SIGTERM received: KestSync for OpenText eDOCS ends once "
                                "the row in hand is finished");
  EXPECT_TRUE(in_pass || Contains(log, "SIGTERM received: KestSync for OpenText eDOCS ends\r\n"))
      << log;
  EXPECT_EQ(status, in_pass ? 2 : 0) << Errors();
  EXPECT_TRUE(Contains(log, ") Ended on ")) << log;
  EXPECT_EQ(Setting("General", "Loop"), "1");  // the configuration was saved

  EXPECT_EQ(inst.Value("LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE STATUS <> 0 "
                       "OR LOCKED_BY <> ''"),
            "0");
  const int waiting = std::stoi(inst.Value(
      "LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK'"));
  const int copied = std::stoi(
      inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.GROUPS WHERE GROUP_ID LIKE 'BULK%'"));
  EXPECT_EQ(waiting + copied, 100);
  if (!in_pass) {
    EXPECT_EQ(waiting, 0);
  }
}

// Installed where its user may not write (a system-wide installation), the program logs into
// the user's own data folder. The super-user may write anywhere, so then it runs as nobody.
TEST_F(KestSyncProgram, TheLogFallsBackWhenTheProgramsFolderCannotBeWritten) {
  const bool root = geteuid() == 0;
  const fs::path bin = dir() / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "kestsync";
  std::error_code ec;
  fs::create_hard_link(KESTSYNC_PROGRAM, program, ec);
  if (ec) fs::copy_file(KESTSYNC_PROGRAM, program);
  DeleteSetting("General", "LogFile");
  QueueFinance();
  const fs::path home = dir() / "home";
  fs::create_directories(home);
  if (root) {
    // Everything but the program's folder open to nobody.
    for (const fs::path& p : {dir(), fs::path(inst.path()), home}) {
      fs::permissions(p, fs::perms::all);
      for (const auto& f : fs::recursive_directory_iterator(p)) {
        if (f.path() != bin && f.path() != program) fs::permissions(f.path(), fs::perms::all);
      }
    }
    ASSERT_EQ(chown(bin.c_str(), 0, 0), 0);
    fs::permissions(bin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  } else {
    fs::permissions(bin, fs::perms::owner_read | fs::perms::owner_exec);
  }

  const int status = Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X"},
                         {.program = program.string(),
                          .as_nobody = root,
                          .environment = {"HOME=" + home.string(), "XDG_DATA_HOME="}});
  fs::permissions(bin, fs::perms::owner_all);
  EXPECT_EQ(status, 0) << Errors();
  const fs::path data = home / ".local" / "share" / "KestSync";
  const std::string log = LogIn(data);
  EXPECT_TRUE(Contains(log, ") Ended on ")) << Errors();
  EXPECT_EQ(LogIn(bin), "");
  EXPECT_EQ(inst.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"), "0");
}

// Without a DM installation the program cannot start: standard error and the log say why, and
// the status is 1.
TEST_F(KestSyncProgram, WithoutADmInstallationItSaysWhatIsMissing) {
  const fs::path empty = dir() / "empty";
  fs::create_directories(empty);
  struct Case {
    const char* name;
    Start how;
    std::string why;
  } cases[] = {
      {"DM_HOME not set",
       {.with_dm_home = false},
       "no DM installation is set up. Set DM_HOME to the folder of a DM installation "
       "(kestsync-dm create-sample DIR makes one)"},
      {"DM_HOME on an empty folder",
       {.with_dm_home = false, .environment = {"DM_HOME=" + empty.string()}},
       "DM_HOME=" + empty.string() + " holds no usable DM installation: No DM installation in " +
           empty.string() + ": installation.ini cannot be read"},
  };
  SaveSetting("General", "LogMethod", "0");
  for (const auto& c : cases) {
    for (const auto& f : fs::directory_iterator(dir() / "logs")) fs::remove(f.path());
    EXPECT_EQ(Run({"/G", "/X"}, c.how), 1) << c.name;
    EXPECT_TRUE(Contains(Errors(), "KestSync: ended with status 1: " + c.why + "; see the log "))
        << c.name << "\n"
        << Errors();
    EXPECT_TRUE(Logged("Error: KestSync for OpenText eDOCS ends with status 1: " + c.why))
        << c.name << "\n"
        << Log();
  }
}

// A scheduler's job has no display. Its "/G /X" runs under the offscreen platform, as one with a
// display would, and the log says so; any other start without a display ends with status 1,
// saying why, as does one whose display does not answer.
TEST_F(KestSyncProgram, AStartWithoutADisplayRunsOnlyAnUnattendedPass) {
  QueueFinance();
  const std::string finance = "SELECT GROUP_NAME FROM DOCSADM.GROUPS WHERE GROUP_ID = 'FINANCE'";
  // Nor has it a desktop session: standard error stays KestSync's, and a pass that ends well
  // has nothing to say there.
  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/G", "/X", "/V"},
                {.environment = {"XDG_RUNTIME_DIR="}, .without_display = true}),
            0)
      << Errors();
  EXPECT_EQ(inst.Value("NEWYORK", finance), "Finance & Accounts");
  EXPECT_TRUE(
      Logged("Notice: No display is available (DISPLAY is not set) - KestSync for "
             "OpenText eDOCS runs unattended under the offscreen platform"))
      << Log();
  EXPECT_EQ(Errors(), "");

  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::vector<std::string> environment;
    std::string why;
  } cases[] = {
      {"no switches", {}, {}, "DISPLAY is not set"},
      {"/G alone, a display that does not answer",
       {"/G"},
       {"DISPLAY=:4711"},
       "the X display :4711 does not answer"},
  };
  for (const auto& c : cases) {
    const std::string why = "no display is available (" + c.why +
                            "): start KestSync on a desktop, or with /G and /X to run it "
                            "unattended";
    EXPECT_EQ(Run(c.switches, {.environment = c.environment, .without_display = true}), 1)
        << c.name << "\n"
        << Errors();
    EXPECT_TRUE(Contains(Errors(), "KestSync: ended with status 1: " + why + "; see the log "))
        << c.name << "\n"
        << Errors();
    EXPECT_TRUE(Logged("Error: KestSync for OpenText eDOCS ends with status 1: " + why))
        << c.name << "\n"
        << Log();
  }
}

}  // namespace
}  // namespace kest
