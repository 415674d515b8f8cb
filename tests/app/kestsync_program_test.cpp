// The kestsync executable as an administrator's scheduler starts it: on a temporary DM
// installation, with its settings in a folder of their own, judged by its exit status, its log
// and the rows it left in the libraries.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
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
  // Runs the program to its end; its exit status, -1 when it could not be run.
  int Run(const std::vector<std::string>& arguments, bool with_dm_home = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string var = *e;
      if (StartsWith(var, "DM_HOME=") || StartsWith(var, "XDG_CONFIG_HOME=")) continue;
      env.push_back(var);
    }
    if (with_dm_home) env.push_back("DM_HOME=" + inst.path());
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "config").string());
    env.push_back("QT_QPA_PLATFORM=offscreen");

    std::vector<std::string> args = {KESTSYNC_PROGRAM};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err_path = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Every log file the program wrote (one per day).
  std::string Log() const {
    std::string all;
    for (const auto& f : fs::directory_iterator(dir_ / "logs")) all += testing::ReadFile(f.path());
    return all;
  }
  std::string Errors() const { return testing::ReadFile(dir_ / "stderr.txt"); }
  std::string Setting(const std::string& section, const std::string& key) {
    return store_->GetSetting(kProductName, section, key, "<none>");
  }

  testing::TempInstallation inst;

 private:
  // Declared before the settings store, so that it is removed after the store has let go.
  testing::TempDir temp_{"kestsync-program"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<platform::QSettingsStore> store_;
};

TEST_F(KestSyncProgram, AnUnattendedPassCopiesTheQueuedRowsAndEndsWithSuccess) {
  const std::string finance =
      inst.Value("LONDON", "SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = 'FINANCE'");
  ASSERT_FALSE(finance.empty());
  inst.Exec("LONDON",
            "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, "
            "RETRY_COUNT) VALUES ('DOCSADM.GROUPS', " +
                finance + ", 'NEWYORK', 0, 0)");

  EXPECT_EQ(Run({"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G", "/X", "/V"}), 0) << Errors();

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

TEST_F(KestSyncProgram, NobodyLoggedOnToTheDmEndsWithAFailureAndLeavesTheSettings) {
  fusion::sqlite::InstallationConfig config;
  std::string error;
  ASSERT_TRUE(fusion::sqlite::ReadInstallation(inst.path(), config, error)) << error;
  config.user.clear();
  config.token.clear();
  ASSERT_TRUE(fusion::sqlite::WriteInstallation(inst.path(), config, error)) << error;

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

TEST_F(KestSyncProgram, WithoutDmHomeItSaysWhatIsMissing) {
  EXPECT_NE(Run({"/G", "/X"}, false), 0);
  EXPECT_TRUE(Contains(Errors(), "Set DM_HOME")) << Errors();
}

}  // namespace
}  // namespace kest
