// Queued rows of the handlers' tables taken by the queue processor with the program's own
// handlers: each row reaches the target and leaves the queue; a row the handler cannot copy
// stays for a retry; an application brings its launch methods and compatibility pairs along.

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "handler_fixture.h"
#include "queue/process_table.h"

namespace kest::testing {
namespace {

// Puts rows by hand into LONDON's NEEDS_UPDATING, runs ProcessTable on one table at a time, then
// looks at both the NEWYORK copy and what is left in the queue. A test first makes its change in
// LONDON, then queues the SID, then processes, because the processor reads the source row when it
// takes the queued one. Key supplies the SID to queue and Queued shows what remains. The queue
// lies in the source library, so an empty result there together with the new data in NEWYORK means
// that the row was done and not merely dropped.
class QueuedAppAndFormRowsTest : public HandlerTest {
 protected:
  QueuedAppAndFormRowsTest() { p.run.LockOwner = "WORKSTATION1"; }
  // Adds a fresh row: status 0, no lock, no retries, target NEWYORK. The SID goes into the
  // statement unquoted, so it must be a number; an empty one makes the INSERT invalid.
  void Queue(const std::string& table, const std::string& sid) {
    Exec("LONDON",
         "INSERT INTO DOCSADM.NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY, "
         "RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) VALUES ('DOCSADM." +
             table + "', " + sid + ", 'NEWYORK', 0, '', 0, '', '2026-12-14 08:00:00')");
  }
  // Gives one "SID|STATUS|RETRY_COUNT" string for each row. The query has no ORDER BY, so compare
  // the result only where at most one row can be left.
  std::vector<std::string> Queued(const std::string& table) {
    return Table("LONDON",
                 "SELECT SID, STATUS, RETRY_COUNT FROM DOCSADM.NEEDS_UPDATING WHERE "
                 "TABLE_NAME = 'DOCSADM." +
                     table + "'");
  }
  // Looks in LONDON only, because a queued SID is the source library's key and not the target's.
  std::string Key(const std::string& table, const std::string& column, const std::string& value) {
    return dm.Id("LONDON", table, column, value);
  }
};

TEST_F(QueuedAppAndFormRowsTest, EachTablesQueuedRowReachesTheTargetAndLeavesTheQueue) {
  struct Case {
    std::string table;
    std::function<std::string()> change;  // makes the change in LONDON, gives the queued SID
    std::string check;                    // a count in NEWYORK that the change makes 1
  };
  // The queued SID is not always the key of a row in the named table. FORMS and LAUNCH_METHODS
  // queue their own key, while the link tables queue their owner's: the group for FORM_USER and
  // SEARCH_FORM, the person for USER_ENTRY_FORM, the application for APP_FILE_EXTNS and the client
  // for LOOKUP_SECURITY.
  const std::vector<Case> cases = {
      {"FORMS",
       [&] {
         Exec("LONDON",
              "UPDATE DOCSADM.FORMS SET FORM_TITLE = 'Litigation (2027)' WHERE "
              "FORM_NAME = 'LIT_PROF'");
         return Key("FORMS", "FORM_NAME", "LIT_PROF");
       },
       "SELECT COUNT(*) FROM DOCSADM.FORMS WHERE FORM_TITLE = 'Litigation (2027)'"},
      {"FORM_USER", [&] { return Key("GROUPS", "GROUP_ID", "LITIGATION"); },
       "SELECT COUNT(*) FROM DOCSADM.FORM_USER U, DOCSADM.GROUPS G, DOCSADM.FORMS F WHERE "
       "G.SYSTEM_ID = U.PERSONORGROUP AND G.GROUP_ID = 'LITIGATION' AND F.SYSTEM_ID = U.FORM AND "
       "F.FORM_NAME = 'LIT_PROF'"},
      {"SEARCH_FORM",
       [&] {
         // SEARCH_FORM.GROUP_ID holds the group's SYSTEM_ID, not its name, which is why the value
         // comes from Key and the check joins on G.SYSTEM_ID.
         Exec("LONDON", "INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" +
                            Key("FORMS", "FORM_NAME", "LIT_PROF") + ", " +
                            Key("GROUPS", "GROUP_ID", "LITIGATION") + ")");
         return Key("GROUPS", "GROUP_ID", "LITIGATION");
       },
       "SELECT COUNT(*) FROM DOCSADM.SEARCH_FORM S, DOCSADM.GROUPS G WHERE G.SYSTEM_ID = "
       "S.GROUP_ID AND G.GROUP_ID = 'LITIGATION'"},
      {"USER_ENTRY_FORM", [&] { return Key("PEOPLE", "USER_ID", "JSMITH"); },
       "SELECT COUNT(*) FROM DOCSADM.USER_ENTRY_FORM E, DOCSADM.PEOPLE P WHERE P.SYSTEM_ID = "
       "E.USER_ID AND P.USER_ID = 'JSMITH'"},
      {"LAUNCH_METHODS",
       [&] {
         Exec("LONDON", "UPDATE DOCSADM.LAUNCH_METHODS SET LOCATION = 'CITRIX'");
         return Key("LAUNCH_METHODS", "DESCRIPTION", "Word Launch");
       },
       "SELECT COUNT(*) FROM DOCSADM.LAUNCH_METHODS WHERE LOCATION = 'CITRIX'"},
      {"APP_FILE_EXTNS", [&] { return Key("APPS", "APPLICATION", "MS WORD"); },
       "SELECT COUNT(*) FROM DOCSADM.APP_FILE_EXTNS WHERE EXTENSION = 'DOC'"},
      {"LOOKUP_SECURITY",
       [&] {
         Exec("LONDON",
              "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, "
              "ACCESS_VAL) VALUES (" +
                  Key("CLIENT", "CLIENT_ID", "C002") + ", " + Key("PEOPLE", "USER_ID", "JSMITH") +
                  ", " + Key("DOCSTABLE", "TABLE_NAME", "CLIENT") + ", 1)");
         return Key("CLIENT", "CLIENT_ID", "C002");
       },
       "SELECT COUNT(*) FROM DOCSADM.LOOKUP_SECURITY"},
  };
  for (const auto& c : cases) {
    // The count has to be 0 beforehand, or the 1 expected below would prove nothing about this
    // pass.
    ASSERT_EQ(Value("NEWYORK", c.check), "0") << c.table;
    const char* results = "Results: 1 row(s) processed and 0 error(s).";
    // The log grows over the cases and every table ends with the same line, so the test counts
    // occurrences and expects exactly one more.
    const int done = CountLogged(results);
    Queue(c.table, c.change());
    ProcessTable(p, "LONDON", "NEWYORK", c.table);
    EXPECT_EQ(Value("NEWYORK", c.check), "1") << c.table;
    EXPECT_TRUE(Queued(c.table).empty()) << c.table;
    EXPECT_EQ(CountLogged(results), done + 1) << c.table;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.table;
  }
}

TEST_F(QueuedAppAndFormRowsTest, ARowTheHandlerCannotCopyWaitsForItsRetry) {
  // MS EXCEL exists in LONDON only: its extensions wait for it.
  const std::string excel = Key("APPS", "APPLICATION", "MS EXCEL");
  Exec("LONDON", "INSERT INTO DOCSADM.APP_FILE_EXTNS (APPS_LINK, EXTENSION, ORDER_NO) VALUES (" +
                     excel + ", 'XLSX', 1)");
  Queue("APP_FILE_EXTNS", excel);
  ProcessTable(p, "LONDON", "NEWYORK", "APP_FILE_EXTNS");
  // The row stays at status 0, and its retry count has gone from 0 to 1.
  EXPECT_EQ(Queued("APP_FILE_EXTNS"), std::vector<std::string>{excel + "|0|1"});
  EXPECT_TRUE(Logged("Error: Unable to process APP_FILE_EXTNS row " + excel));
}

TEST_F(QueuedAppAndFormRowsTest, AnApplicationBringsItsLaunchMethodsAndPairsAlong) {
  const std::string excel = Key("APPS", "APPLICATION", "MS EXCEL");
  Exec("LONDON",
       "INSERT INTO DOCSADM.LAUNCH_METHODS (SYSTEM_ID, APP_ID, DESCRIPTION, LOCATION, "
       "EXECUTABLE, DISABLED) VALUES (5001, " +
           excel + ", 'Excel Launch', 'LOCAL', 'EXCEL.EXE', 'N')");
  Queue("APPS", excel);
  // Queued under the application's key, not under 5001. Only APPS is processed below, so this row
  // can leave the queue only through the application's copy.
  Queue("LAUNCH_METHODS", excel);
  ProcessTable(p, "LONDON", "NEWYORK", "APPS");

  const std::string excel_ny = dm.Id("NEWYORK", "APPS", "APPLICATION", "MS EXCEL");
  // Stops here when the application did not arrive, since an empty key would break the queries
  // that follow.
  ASSERT_NE(excel_ny, "");
  EXPECT_EQ(
      Value("NEWYORK", "SELECT DESCRIPTION FROM DOCSADM.LAUNCH_METHODS WHERE APP_ID = " + excel_ny),
      "Excel Launch");
  // The query has no filter on the application, so this must be NEWYORK's only pair. Both sides
  // are matched through NEWYORK's own keys: MS EXCEL as the compatible application, MS WORD as the
  // main one.
  EXPECT_EQ(Table("NEWYORK",
                  "SELECT C.COMPAT_APP, A.APPLICATION FROM DOCSADM.COMPAT_APPS C, "
                  "DOCSADM.APPS A WHERE A.SYSTEM_ID = C.MAIN_APP"),
            std::vector<std::string>{excel_ny + "|MS WORD"});
  // The application's queued launch methods have come with it.
  EXPECT_TRUE(Queued("LAUNCH_METHODS").empty());
  EXPECT_TRUE(Queued("APPS").empty());
}

}  // namespace
}  // namespace kest::testing
