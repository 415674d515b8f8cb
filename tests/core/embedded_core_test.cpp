// The core services on the embedded DM installation: real statements on SQLite libraries.

#include <gtest/gtest.h>

#include <memory>

#include "base/text.h"
#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/table_test.h"
#include "fusion/sqlite/installation_config.h"
#include "support/fakes.h"
#include "support/log_lines.h"
#include "support/temp_installation.h"

namespace kest::testing {
namespace {

class EmbeddedCoreTest : public ::testing::Test {
 protected:
  EmbeddedCoreTest() {
    Ports ports = rig.MakePorts();
    ports.fusion_factory = &inst.factory();
    program = std::make_unique<Program>(ports);
    program->core.LogFileName = inst.path() + "/Sync.LOG";
    program->core.DmVersion = "16.7";
  }
  TempInstallation inst;
  TestRig rig;
  std::unique_ptr<Program> program;
};

TEST_F(EmbeddedCoreTest, EachLibraryPublishesWhatItIs) {
  // The sample libraries made different: New York on an older server under its own owner,
  // Sydney on Sybase; every REMOTE_LIBRARIES table records the owners.
  ASSERT_TRUE(inst.Configure([](fusion::sqlite::InstallationConfig& config) {
    for (auto& lib : config.libraries) {
      if (lib.name == "NEWYORK") {
        lib.owner = "NYADM";
        lib.session_user = "NYUSER";
        lib.server_version = "10.50.6000.34";
        lib.compatibility_level = "100";
      } else if (lib.name == "SYDNEY") {
        lib.owner = "SYADM";
        lib.engine = 6;
        lib.session_user = "SYUSER";
        lib.server_version = "16.0.4";
        lib.compatibility_level = "0";
      }
    }
  })) << inst.last_error();
  for (const char* lib : {"LONDON", "NEWYORK", "SYDNEY"}) {
    ASSERT_EQ(inst.Exec(lib,
                        "UPDATE REMOTE_LIBRARIES SET OWNER = CASE LIBRARY_NAME WHEN 'NEWYORK' "
                        "THEN 'NYADM' WHEN 'SYDNEY' THEN 'SYADM' ELSE OWNER END"),
              3)
        << inst.last_error();
  }

  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  struct Case {
    const char* library;
    std::int32_t engine;
    const char* engine_name;
    const char* owner;
    const char* session_user;
    const char* version;
    const char* level;
    bool needs_updating;
  } cases[] = {
      {"London", 10, "MSSQL", "DOCSADM", "DOCSADM", "15.0.4198.2", "150", true},
      {" newyork", 10, "MSSQL", "NYADM", "NYUSER", "10.50.6000.34", "100", false},
      {"SYDNEY", 6, "Sybase", "SYADM", "SYUSER", "16.0.4", "0", false},
      {"NewYork", 10, "MSSQL", "NYADM", "NYUSER", "10.50.6000.34", "100", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ConnectLibrary(p, c.library)) << c.library;
    const auto& core = p.core;
    EXPECT_EQ(CurrentLibraryName(p), UCase(Trim(c.library))) << c.library;
    EXPECT_EQ(core.DatabaseEngine, c.engine) << c.library;
    EXPECT_EQ(core.DatabaseEngineName, c.engine_name) << c.library;
    EXPECT_EQ(core.OuterJoinOperator, " =* ") << c.library;
    EXPECT_EQ(core.LibraryOwner, c.owner) << c.library;
    EXPECT_EQ(core.SessionUser, c.session_user) << c.library;
    EXPECT_EQ(core.DatabaseVersion, c.version) << c.library;
    EXPECT_EQ(core.CompatibilityLevel, c.level) << c.library;
    EXPECT_EQ(core.HasNeedsUpdating, c.needs_updating) << c.library;
    EXPECT_FALSE(core.HasSettingsTable) << c.library;
    EXPECT_EQ(p.KestSync.LabelLibraryName.Caption(), UCase(Trim(c.library))) << c.library;
    EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), c.needs_updating ? "KestSync Installed" : "");
    // Statements now go to this library under its owner.
    EXPECT_GT(RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE"), 0) << c.library;
  }
  ASSERT_EQ(p.core.LibraryArray.size(), 3u);
  EXPECT_EQ(p.core.LibraryArray[1].Owner, "NYADM");
  EXPECT_EQ(p.core.LibraryArray[2].CompatibilityLevel, "0");
  // A name the installation does not know: refused, the library current before is kept with
  // what it published.
  EXPECT_FALSE(ConnectLibrary(p, "TOKYO"));
  EXPECT_EQ(CurrentLibraryName(p), "NEWYORK");
  EXPECT_EQ(p.core.LibraryOwner, "NYADM");
}

TEST_F(EmbeddedCoreTest, RunSqlCountsTheRowsOfARealLibrary) {
  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  auto& sql = *p.core.pSQL;
  const std::string people = inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.PEOPLE");
  ASSERT_GT(ValInt(people), 1);

  // A query: the rows returned, the first row current.
  EXPECT_EQ(RunSQL(p, "SELECT USER_ID, FULL_NAME FROM [OWNER].PEOPLE ORDER BY USER_ID"),
            ValInt(people));
  EXPECT_EQ(sql.ColumnValue(1),
            inst.Value("NEWYORK", "SELECT USER_ID FROM DOCSADM.PEOPLE ORDER BY USER_ID"));
  // A count, also of nothing.
  EXPECT_EQ(RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE"), ValInt(people));
  EXPECT_EQ(RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE USER_ID = 'NOBODY'"), 0);
  // A one-value result: its number, or 0 for a text, with the row still readable.
  EXPECT_EQ(RunSQL(p, "SELECT MAX(SYSTEM_ID) FROM [OWNER].PEOPLE"),
            ValInt(inst.Value("NEWYORK", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.PEOPLE")));
  EXPECT_EQ(RunSQL(p,
                   "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID = "
                   "(SELECT MIN(SYSTEM_ID) FROM [OWNER].PEOPLE)"),
            0);
  EXPECT_FALSE(sql.ColumnValue(1).empty());
  // An INSERT: one row changed, a value with an apostrophe and SYSDATE-like text kept.
  EXPECT_EQ(RunSQL(p,
                   "INSERT INTO [OWNER].DOCSERVERS (SYSTEM_ID, LOCATION, DESCRIPTION) VALUES "
                   "(990001, 'NY_DS9', 'O''Brien SYSDATE <> x')"),
            1);
  EXPECT_EQ(
      inst.Value("NEWYORK", "SELECT DESCRIPTION FROM DOCSADM.DOCSERVERS WHERE SYSTEM_ID = 990001"),
      "O'Brien SYSDATE <> x");
  // An UPDATE that matches nothing.
  EXPECT_EQ(RunSQL(p, "UPDATE [OWNER].DOCSERVERS SET DESCRIPTION = 'x' WHERE SYSTEM_ID = -5"), -1);
  // A DELETE: the rows changed.
  EXPECT_EQ(RunSQL(p, "DELETE FROM [OWNER].DOCSERVERS WHERE SYSTEM_ID = 990001"), 1);
  // A failing statement: 0, logged, no box.
  p.KestSync.CheckLogMethod.SetValue(1);
  EXPECT_EQ(RunSQL(p, "SELECT NO_SUCH_COLUMN FROM [OWNER].PEOPLE"), 0);
  EXPECT_TRUE(Contains(p.core.LastLogLine, LogSeparator));
  const std::string log = ReadFile(p.core.CurrentLogFile);
  EXPECT_TRUE(Contains(log, "SQL Error #")) << log;
  EXPECT_TRUE(Contains(log, " encountered in library NEWYORK"));
  EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST_F(EmbeddedCoreTest, TheTableTestAnswersOnARealLibraryForEveryEngine) {
  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  EXPECT_TRUE(TableExists(p, "NEEDS_UPDATING"));
  EXPECT_TRUE(TableExists(p, "PEOPLE"));
  EXPECT_FALSE(TableExists(p, "NO_SUCH_TABLE"));
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  EXPECT_FALSE(TableExists(p, "NEEDS_UPDATING"));
  // The Sybase catalogue question and, with the engine undetermined, the data dictionary.
  struct Case {
    std::int32_t engine;
    const char* table;
    bool exists;
  } cases[] = {{6, "PEOPLE", true},
               {6, "NO_SUCH_TABLE", false},
               {0, "people", true},
               {0, "NO_SUCH_TABLE", false}};
  for (const auto& c : cases) {
    p.core.DatabaseEngine = c.engine;
    EXPECT_EQ(TableExists(p, c.table), c.exists) << c.engine << " " << c.table;
  }
}

// After a switch that fails, statements run in the library that the library object and the log
// name: the one current before the call, not the DM client's own current library.
TEST_F(EmbeddedCoreTest, AFailedSwitchLeavesStatementsWhereTheLogSaysTheyRun) {
  Program& p = *program;
  p.KestSync.CheckLogMethod.SetValue(1);
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  const std::string litigation =
      "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'";
  for (const auto& [library, count] : {std::pair{"SYDNEY", "0"}, {"LONDON", "1"}}) {
    ASSERT_EQ(inst.Value(library, ReplaceAll(litigation, "[OWNER]", "DOCSADM")), count);
  }
  inst.faults().fail_activate = {"NEWYORK"};
  EXPECT_FALSE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
  EXPECT_EQ(RunSQL(p, litigation), 0);
  const auto lines = LogLinesOf(ReadFile(p.core.CurrentLogFile));
  std::string ran_on;
  for (const auto& line : lines) {
    if (StartsWith(line, "Executing ")) ran_on = line.substr(line.rfind(' ') + 1);
  }
  EXPECT_EQ(ran_on, "SYDNEY");
  // And the library asked for next is switched to in full.
  inst.faults().fail_activate.clear();
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  EXPECT_EQ(RunSQL(p, litigation), 1);
}

TEST_F(EmbeddedCoreTest, AStartWithNobodyLoggedOnStopsAtTheToken) {
  inst.faults().empty_token = true;
  Program& p = *program;
  EXPECT_FALSE(StartFusion(p));
  const std::string log = ReadFile(p.core.CurrentLogFile);
  EXPECT_TRUE(Contains(
      log, "Unable to set Fusion Security Token - cannot start KestSync for OpenText eDOCS"));
}

}  // namespace
}  // namespace kest::testing
