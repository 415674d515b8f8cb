// The core services on the embedded DM installation: real statements on SQLite libraries.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "core/dm_connection.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/table_test.h"
#include "core/text.h"
#include "support/fakes.h"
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
  TempInstallation inst{true};
  TestRig rig;
  std::unique_ptr<Program> program;
};

TEST_F(EmbeddedCoreTest, EachSampleLibraryPublishesWhatItIs) {
  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  struct Case {
    const char* library;
    bool needs_updating;
  } cases[] = {{"NEWYORK", false}, {"sydney", false}, {"London", true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(ConnectLibrary(p, c.library)) << c.library;
    EXPECT_TRUE(EqualsNoCase(CurrentLibraryName(p), c.library)) << c.library;
    EXPECT_EQ(p.core.DatabaseEngine, 10) << c.library;
    EXPECT_EQ(p.core.DatabaseEngineName, "MSSQL") << c.library;
    EXPECT_EQ(p.core.OuterJoinOperator, " =* ") << c.library;
    EXPECT_EQ(p.core.LibraryOwner, "DOCSADM") << c.library;
    EXPECT_EQ(p.core.SessionUser, "DOCSADM") << c.library;
    EXPECT_EQ(p.core.DatabaseVersion, "15.0.4198.2") << c.library;
    EXPECT_EQ(p.core.CompatibilityLevel, "150") << c.library;
    EXPECT_EQ(p.core.HasNeedsUpdating, c.needs_updating) << c.library;
    EXPECT_FALSE(p.core.HasSettingsTable) << c.library;
    EXPECT_EQ(p.KestSync.LabelLibraryName.Caption(), UCase(c.library)) << c.library;
    EXPECT_EQ(p.KestSync.LabelKestStatus.Caption(), c.needs_updating ? "KestSync Installed" : "");
  }
  ASSERT_EQ(p.core.LibraryArray.size(), 3u);
  for (const auto& info : p.core.LibraryArray) {
    EXPECT_EQ(info.Owner, "DOCSADM") << info.Name;
    EXPECT_EQ(info.SessionUser, "DOCSADM") << info.Name;
  }
  // A name the installation does not know: refused, the DM client's current library is kept.
  EXPECT_FALSE(ConnectLibrary(p, "TOKYO"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(EmbeddedCoreTest, RunSqlResultsOnARealLibrary) {
  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  auto& sql = *p.core.pSQL;
  const std::string people = inst.Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.PEOPLE");
  ASSERT_GT(ValInt(people), 1);

  // A query: the rows returned, the first row current.
  EXPECT_EQ(RunSQL(p, "SELECT USER_ID, FULL_NAME FROM [OWNER].PEOPLE ORDER BY USER_ID"), ValInt(people));
  EXPECT_EQ(sql.ColumnValue(1),
            inst.Value("NEWYORK", "SELECT USER_ID FROM DOCSADM.PEOPLE ORDER BY USER_ID"));
  // A count, also of nothing.
  EXPECT_EQ(RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE"), ValInt(people));
  EXPECT_EQ(RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE USER_ID = 'NOBODY'"), 0);
  // A one-value result: its number, or 0 for a text, with the row still readable.
  EXPECT_EQ(RunSQL(p, "SELECT MAX(SYSTEM_ID) FROM [OWNER].PEOPLE"),
            ValInt(inst.Value("NEWYORK", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.PEOPLE")));
  EXPECT_EQ(RunSQL(p, "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID = "
                      "(SELECT MIN(SYSTEM_ID) FROM [OWNER].PEOPLE)"),
            0);
  EXPECT_FALSE(sql.ColumnValue(1).empty());
  // An INSERT: one row changed, a value with an apostrophe and SYSDATE-like text kept.
  EXPECT_EQ(RunSQL(p, "INSERT INTO [OWNER].DOCSERVERS (SYSTEM_ID, LOCATION, DESCRIPTION) VALUES "
                      "(990001, 'NY_DS9', 'O''Brien SYSDATE <> x')"),
            1);
  EXPECT_EQ(inst.Value("NEWYORK", "SELECT DESCRIPTION FROM DOCSADM.DOCSERVERS WHERE SYSTEM_ID = 990001"),
            "O'Brien SYSDATE <> x");
  // An UPDATE that matches nothing.
  EXPECT_EQ(RunSQL(p, "UPDATE [OWNER].DOCSERVERS SET DESCRIPTION = 'x' WHERE SYSTEM_ID = -5"), -1);
  // A DELETE: the rows changed.
  EXPECT_EQ(RunSQL(p, "DELETE FROM [OWNER].DOCSERVERS WHERE SYSTEM_ID = 990001"), 1);
  // A failing statement: 0, logged, no box.
  p.KestSync.CheckLogMethod.SetValue(1);
  EXPECT_EQ(RunSQL(p, "SELECT NO_SUCH_COLUMN FROM [OWNER].PEOPLE"), 0);
  EXPECT_TRUE(Contains(p.core.LastLogLine, LogSeparator));
  std::ifstream in(p.core.CurrentLogFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(Contains(log, "SQL Error #")) << log;
  EXPECT_TRUE(Contains(log, " encountered in library NEWYORK"));
  EXPECT_TRUE(rig.ui.boxes.empty());
}

TEST_F(EmbeddedCoreTest, TableTestOnARealLibrary) {
  Program& p = *program;
  ASSERT_TRUE(StartFusion(p));
  EXPECT_TRUE(TableExists(p, "NEEDS_UPDATING"));
  EXPECT_TRUE(TableExists(p, "PEOPLE"));
  EXPECT_FALSE(TableExists(p, "NO_SUCH_TABLE"));
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  EXPECT_FALSE(TableExists(p, "NEEDS_UPDATING"));
}

TEST_F(EmbeddedCoreTest, NobodyLoggedOn) {
  inst.faults().empty_token = true;
  Program& p = *program;
  EXPECT_FALSE(StartFusion(p));
  std::ifstream in(p.core.CurrentLogFile, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(Contains(log, "Unable to set Fusion Security Token - cannot start KestSync for OpenText eDOCS"));
}

}  // namespace
}  // namespace kest::testing
