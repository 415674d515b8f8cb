// kestsync-dm, run as the operator runs it, and the installation file it writes.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "support/dm_tool.h"
#include "support/log_lines.h"
#include "support/temp_dir.h"

namespace kest::fusion::sqlite {
namespace {

using kest::testing::RunDmTool;
using kest::testing::TempDir;

// The steps share one installation and build on each other, so their order matters. The exit
// status is 0 for success, 1 for a request that failed or was refused, and 2 for a command line
// that cannot be understood.
TEST(KestsyncDmTool, CreatesASampleAndRunsStatementsAsTheProgramWould) {
  TempDir dir("kestsync-tool");
  const std::string home = dir.File("dm");
  auto r = RunDmTool({"create-sample", home, "--with-queue"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(home + "/installation.ini"));
  EXPECT_TRUE(std::filesystem::exists(home + "/machine-registry.ini"));

  r = RunDmTool(
      {"sql", home, "london",
       "SELECT TOP 2 USER_ID AS \"USER\", FULL_NAME FROM DOCSADM.PEOPLE ORDER BY USER_ID"});
  EXPECT_EQ(r.status, 0);
  // The output is a heading line, one line per row with tabs between the columns, and a closing
  // status line. The blank before the last line break stays when there is no error text to follow
  // it.
  EXPECT_EQ(r.out,
            "USER\tFULL_NAME\nADMIN\tDM Administrator\nJSMITH\tJohn Smith\n"
            "status=0 rows=2 affected=0 error=0 \n");

  r = RunDmTool({"sql", home, "NEWYORK",
                 "UPDATE DOCSADM.GROUPS SET GROUP_NAME = 'It''s' WHERE GROUP_ID = 'docs_users'"});
  EXPECT_EQ(r.status, 0);
  // A write has no columns, so no heading line is printed. The one affected row also shows that
  // 'docs_users' finds its group without regard to case.
  EXPECT_EQ(r.out, "status=0 rows=0 affected=1 error=0 \n");

  // The program's own form: the owner placeholder, dbo for ZR_ tables; an unnamed column.
  r = RunDmTool(
      {"sql", home, "LONDON",
       "SELECT COUNT(*), MAX(O.OFFICE_ID) AS \"LAST\" FROM [OWNER].PEOPLE P, [OWNER].ZR_OFFICES O "
       "WHERE P.USER_ID = 'jsmith'"});
  EXPECT_EQ(r.status, 0);
  // The unnamed count has an empty heading, hence the tab at the start. Nothing joins P to O, so
  // the count is of pairs: each matching person with each office.
  EXPECT_EQ(r.out, "\tLAST\n2\tNYC\nstatus=0 rows=1 affected=0 error=0 \n");

  r = RunDmTool({"sql", home, "LONDON", "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING"});
  EXPECT_EQ(r.status, 0) << r.out;

  // A query that finds nothing still names its columns, unlike a write.
  r = RunDmTool({"sql", home, "LONDON",
                 "SELECT USER_ID, FULL_NAME FROM DOCSADM.PEOPLE WHERE USER_ID = 'NOBODY'"});
  EXPECT_EQ(r.out, "USER_ID\tFULL_NAME\nstatus=0 rows=0 affected=0 error=0 \n");

  r = RunDmTool({"sql", home, "LONDON", "SELECT * FROM DOCSADM.MISSING"});
  EXPECT_EQ(r.status, 1);
  // A failed statement prints no heading either; the status line comes first and carries the error
  // number and text.
  EXPECT_EQ(r.out.rfind("status=", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("error=12 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Invalid object name 'MISSING'."), std::string::npos) << r.out;

  // The same folder again would overwrite libraries: refused.
  r = RunDmTool({"create-sample", home});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("already"), std::string::npos);

  r = RunDmTool({"sql", home, "PARIS", "SELECT 1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("PARIS"), std::string::npos);
  // A folder that holds no installation is a failure of the request, status 1, whereas the unknown
  // command and the missing arguments below give 2.
  EXPECT_EQ(RunDmTool({"sql", dir.File("none"), "LONDON", "SELECT 1"}).status, 1);
  EXPECT_EQ(RunDmTool({"frobnicate"}).status, 2);
  EXPECT_EQ(RunDmTool({"sql", home}).status, 2);
}

// Asked for, the usage is the answer: on standard output, with success.
TEST(KestsyncDmTool, HelpPrintsTheUsage) {
  for (const char* ask : {"help", "--help", "-h"}) {
    // The second argument, false, keeps standard error out of r.out. Without it the test could not
    // tell on which of the two streams the usage was printed.
    const auto r = RunDmTool({ask}, false);
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_EQ(r.out.rfind("usage: kestsync-dm create-sample DIR", 0), 0u) << ask << "\n" << r.out;
    EXPECT_NE(r.out.find("kestsync-dm sample-changes DIR"), std::string::npos) << ask;
  }
  // Without a command the usage goes to standard error, as for any other mistake.
  const auto none = RunDmTool({}, false);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
}

// The demo's changes: made, and queued by LONDON's triggers, all at once or not at all.
TEST(KestsyncDmTool, SampleChangesAreQueuedByLondonsTriggers) {
  TempDir dir("kestsync-tool");
  const std::string home = dir.File("dm");
  // Made without the queue on purpose: sample-changes must refuse and name the option that is
  // needed.
  ASSERT_EQ(RunDmTool({"create-sample", home}).status, 0);
  auto r = RunDmTool({"sample-changes", home});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("--with-queue"), std::string::npos) << r.out;

  // A second folder is needed because create-sample refuses one that already holds an
  // installation.
  TempDir queued("kestsync-tool");
  const std::string source = queued.File("dm");
  ASSERT_EQ(RunDmTool({"create-sample", source, "--with-queue"}).status, 0);
  r = RunDmTool({"sample-changes", source});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("GROUPS: LITIGATION renamed DISPUTES"), std::string::npos) << r.out;
  const std::string count_queue = "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING";
  // The count has no name, so the output starts with an empty heading line. The figure of 18 is
  // taken again after the second run, to show that nothing was added.
  EXPECT_EQ(RunDmTool({"sql", source, "LONDON", count_queue}).out,
            "\n18\nstatus=0 rows=1 affected=0 error=0 \n");
  r = RunDmTool({"sql", source, "LONDON",
                 "SELECT TARGET_LIBRARY, OLD_CANDIDATE_KEY FROM DOCSADM.NEEDS_UPDATING WHERE "
                 "TABLE_NAME = 'DOCSADM.GROUPS' ORDER BY TARGET_LIBRARY"});
  // One renamed group is queued once for each of three target libraries, LONDON itself included,
  // under the key it had before the change.
  EXPECT_EQ(r.out,
            "TARGET_LIBRARY\tOLD_CANDIDATE_KEY\nLONDON\tLITIGATION\nNEWYORK\tLITIGATION\n"
            "SYDNEY\tLITIGATION\nstatus=0 rows=3 affected=0 error=0 \n");

  // A second time they are made already and cannot be made again: nothing at all is changed.
  r = RunDmTool({"sample-changes", source});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "kestsync-dm: the sample changes have already been made in LONDON (its PEOPLE hold "
            "ANGUYEN); nothing was changed. Create a new sample installation to make them "
            "again.\n");
  EXPECT_EQ(RunDmTool({"sql", source, "LONDON", count_queue}).out,
            "\n18\nstatus=0 rows=1 affected=0 error=0 \n");
  // The queue alone would not show a person inserted twice, so the table itself is counted too.
  EXPECT_EQ(RunDmTool({"sql", source, "LONDON",
                       "SELECT COUNT(*) FROM DOCSADM.PEOPLE WHERE USER_ID = 'ANGUYEN'"})
                .out,
            "\n1\nstatus=0 rows=1 affected=0 error=0 \n");
}

TEST(InstallationConfig, RoundTripsAndReportsWhatIsWrong) {
  TempDir dir("kestsync-tool");
  InstallationConfig config;
  config.user = "ADMIN";
  config.token = "T";
  config.current_library = "A";
  config.primary_library = "B";
  config.full_sync = true;
  LibraryConfig a;
  a.name = "A";
  a.database = "a.sqlite";
  a.properties = {{"Server Name", "sql-01"}};
  config.libraries = {a};
  std::string error;
  ASSERT_TRUE(WriteInstallation(dir.path().string(), config, error)) << error;
  InstallationConfig read;
  ASSERT_TRUE(ReadInstallation(dir.path().string(), read, error)) << error;
  EXPECT_TRUE(read.full_sync);
  // Names are found without regard to case or to blanks around them: " a " finds the library A.
  ASSERT_NE(read.Find(" a "), nullptr);
  EXPECT_EQ(read.Find("a")->properties, a.properties);
  // The engine was never set above, so 10 is the default that comes back after writing and
  // reading.
  EXPECT_EQ(read.Find("a")->engine, 10);

  // The stream is a temporary: it is closed at the end of the statement, so the text is on disk
  // before ReadInstallation opens the file.
  std::ofstream(dir.File("installation.ini"))
      << "[installation]\nuser=X\n[library A]\nowner=DOCSADM\n";
  EXPECT_FALSE(ReadInstallation(dir.path().string(), read, error));
  EXPECT_NE(error.find("names no database file"), std::string::npos) << error;
  std::ofstream(dir.File("installation.ini")) << "[installation]\nthis line is broken\n";
  EXPECT_FALSE(ReadInstallation(dir.path().string(), read, error));
  // The broken line is the second of the file, and the message has to give that number.
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
}

TEST(InstallationConfig, FullSynchronousWritesAreSelectable) {
  TempDir dir("kestsync-tool");
  const std::string home = dir.File("dm");
  ASSERT_EQ(RunDmTool({"create-sample", home}).status, 0);
  // The setting belongs to the connection: read on the one the installation opens.
  auto pragma = [&] {
    // A new Installation for each call, so that the file is read again and a new connection
    // opened. One kept from before would still have the old setting.
    Installation installation(home, nullptr);
    std::string error;
    LibraryDatabase* db = installation.Load() ? installation.Database("LONDON", error) : nullptr;
    // Returns the message in place of the value, so a failure to open shows up in the comparison
    // below.
    if (db == nullptr) return error;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db->handle(), "PRAGMA synchronous", -1, &stmt, nullptr);
    // Copied into a string here, because the text SQLite hands out is no longer valid once the
    // statement is finalized.
    std::string value = sqlite3_step(stmt) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                            : "";
    sqlite3_finalize(stmt);
    return value;
  };
  EXPECT_EQ(pragma(), "1");  // NORMAL
  std::string text = kest::testing::ReadFile(home + "/installation.ini");
  // 18 is the length of "synchronous=NORMAL". If the file did not hold that text, replace would
  // throw for a position out of range and the test would fail here.
  text.replace(text.find("synchronous=NORMAL"), 18, "synchronous=FULL");
  std::ofstream(home + "/installation.ini") << text;
  EXPECT_EQ(pragma(), "2");  // FULL
}

}  // namespace
}  // namespace kest::fusion::sqlite
