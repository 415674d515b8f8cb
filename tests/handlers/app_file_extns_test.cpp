// An application's file extensions replaced in the target by the application's name.

#include "handlers/app_file_extns.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Checks that the extension rows of one application in the target become those of the source. A
// test arranges rows in LONDON and NEWYORK with plain SQL, calls SyncAppFileExtns with the
// application's LONDON key and reads the target back by application name, since the keys differ
// between libraries. Besides the rows, the recorded statements count: a call that fails its checks
// must not have sent a DELETE. Faults and queue entries set up beforehand decide which failure a
// call meets.
class SyncAppFileExtnsTest : public HandlerTest {
 protected:
  // The extensions of an application, by its name, in the order they were written.
  std::vector<std::string> Extensions(const std::string& library, const std::string& app) {
    return Table(library,
                 "SELECT E.EXTENSION, E.DESCRIPTION, E.DISABLED, E.FILE_FORMAT, E.LANGUAGE, "
                 "E.NEW_DOC_ONLY, E.ORDER_NO FROM DOCSADM.APP_FILE_EXTNS E, DOCSADM.APPS A WHERE "
                 "A.SYSTEM_ID = E.APPS_LINK AND A.APPLICATION = '" +
                     app + "' ORDER BY E.ROWID");
  }
  std::vector<std::string> AllExtensions(const std::string& library) {
    return Table(library, "SELECT * FROM DOCSADM.APP_FILE_EXTNS ORDER BY ROWID");
  }
  // `values` is raw SQL for the seven columns after APPS_LINK, in the order listed, so texts bring
  // their own quotes. The link is looked up in `library` itself.
  void AddExtension(const std::string& library, const std::string& app, const std::string& values) {
    Exec(library,
         "INSERT INTO DOCSADM.APP_FILE_EXTNS (APPS_LINK, EXTENSION, DESCRIPTION, DISABLED, "
         "FILE_FORMAT, LANGUAGE, NEW_DOC_ONLY, ORDER_NO) VALUES (" +
             dm.Id(library, "APPS", "APPLICATION", app) + ", " + values + ")");
  }
};

TEST_F(SyncAppFileExtnsTest, TheApplicationsExtensionsAreReplacedInSourceOrder) {
  AddExtension("LONDON", "MS WORD",
               "'RTF', 'Rich text ''RTF''', 'N', '[OWNER] #1#', '', 'Y', NULL");
  // WPD exists in the target alone and has to go with the replacement.
  AddExtension("NEWYORK", "MS WORD", "'WPD', 'WordPerfect', 'N', 'WP', 'ENGLISH', 'N', 9");
  const auto acrobat_ny = Extensions("NEWYORK", "ACROBAT");
  const int word = std::stoi(dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD"));

  EXPECT_TRUE(SyncAppFileExtns(p, "LONDON", "NEWYORK", word));
  EXPECT_EQ(
      Extensions("NEWYORK", "MS WORD"),
      (std::vector<std::string>{"DOCX|Word document|N|Word 2007|ENGLISH|N|1",
                                "DOC|Word 97 document|N|Word 97|ENGLISH|N|2",
                                // An empty order is written 0, an empty text as an empty text.
                                "RTF|Rich text 'RTF'|N|[OWNER] #1#||Y|0"}));
  EXPECT_EQ(Extensions("NEWYORK", "ACROBAT"), acrobat_ny);
  // One DELETE clears the application's whole set, then each of the three source rows gets its own
  // INSERT.
  EXPECT_EQ(StatementsOn("NEWYORK", "DELETE").size(), 1u);
  EXPECT_EQ(StatementsOn("NEWYORK", "INSERT").size(), 3u);
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

// ACROBAT has no extension in LONDON, and an empty source set still counts as the set to deliver:
// the target's PDF row is deleted.
TEST_F(SyncAppFileExtnsTest, AnApplicationWhoseLastExtensionWentHasNoneInTheTarget) {
  AddExtension("NEWYORK", "ACROBAT", "'PDF', 'PDF', 'N', 'PDF', 'ENGLISH', 'N', 1");
  const auto word_ny = Extensions("NEWYORK", "MS WORD");
  EXPECT_TRUE(SyncAppFileExtns(p, "LONDON", "NEWYORK",
                               std::stoi(dm.Id("LONDON", "APPS", "APPLICATION", "ACROBAT"))));
  EXPECT_TRUE(Extensions("NEWYORK", "ACROBAT").empty());
  EXPECT_EQ(Extensions("NEWYORK", "MS WORD"), word_ny);

  // An application the target lacks holds no extension there to take away.
  Exec("LONDON", "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION) VALUES (5001, 'VIEWER')");
  const auto before = AllExtensions("NEWYORK");
  // The first call sent a DELETE of its own; without this the check below would find it.
  ForgetStatements();
  EXPECT_TRUE(SyncAppFileExtns(p, "LONDON", "NEWYORK", 5001));
  EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty());
  EXPECT_EQ(AllExtensions("NEWYORK"), before);
}

TEST_F(SyncAppFileExtnsTest, ExtensionsThatCannotBeWrittenLeaveTheTargetAsItWas) {
  AddExtension("LONDON", "MS EXCEL", "'XLSX', 'Workbook', 'N', 'Excel', 'ENGLISH', 'N', 1");
  // The text 'first' in ORDER_NO is what the first case trips over; the MS EXCEL row above serves
  // the missing and the queued case.
  AddExtension("LONDON", "ACROBAT", "'PDF', 'PDF', 'N', 'PDF', 'ENGLISH', 'N', 'first'");
  const std::string excel = dm.Id("LONDON", "APPS", "APPLICATION", "MS EXCEL");
  const std::string acrobat = dm.Id("LONDON", "APPS", "APPLICATION", "ACROBAT");
  struct Case {
    const char* name;
    std::string app;
    std::function<void()> arrange;
    std::string logged;  // "" none
  };
  const std::vector<Case> cases = {
      {"an order that is no number", acrobat, [] {},
       "Error: APP_FILE_EXTNS row " + acrobat +
           " holds 'first' in its number column ORDER_NO, which is not a number - the row is "
           "not copied"},
      // Nothing brings the application: the row cannot be written.
      {"the application is missing in the target", excel, [] {},
       "Error: APP_FILE_EXTNS row " + excel +
           " refers to the APPS row with APPLICATION = 'MS EXCEL', which library NEWYORK does not "
           "have - the row is not copied until it has"},
      // Queued for the target, it will arrive: the row waits for it.
      {"the application is queued for the target", excel,
       [&] { QueueFor("NEWYORK", "APPS", "APPLICATION", "MS EXCEL"); },
       "Warning: APP_FILE_EXTNS row " + excel +
           " refers to the APPS row with APPLICATION = 'MS EXCEL', which library NEWYORK does not "
           "have yet and which is queued for it - the row waits until it has arrived"},
      {"an application unknown in the source", "999999", [] {}, ""},
      {"target unreachable", dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD"),
       [&] { dm.faults().fail_activate = {"NEWYORK"}; }, ""},
      {"no application", "0", [] {}, ""},
  };
  const auto before = AllExtensions("NEWYORK");
  for (const auto& c : cases) {
    ForgetStatements();
    c.arrange();
    // 999999 is no application of LONDON and 0 stands for none given; both are refused, unlike
    // 5001 in the test above, which exists in the source and succeeds with nothing to do.
    EXPECT_FALSE(SyncAppFileExtns(p, "LONDON", "NEWYORK", std::stoi(c.app))) << c.name;
    // The faults are meant for the call alone, so they go before the checks read the target.
    ClearFaults();
    if (!c.logged.empty()) {
      EXPECT_TRUE(LoggedInOrder({c.logged, LogSeparator})) << c.name;
    }
    // Rows are checked before the old ones are removed, so a refusal shows as no DELETE at all,
    // not as one that was undone.
    EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.name;
    EXPECT_EQ(AllExtensions("NEWYORK"), before) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.name;
  }
}

// An excluded column keeps the target's own value of the extension and is not written for a
// new one.
TEST_F(SyncAppFileExtnsTest, AnExcludedColumnKeepsTheTargetsOwnValue) {
  Exclude("APP_FILE_EXTNS", "DESCRIPTION");
  Exclude("APP_FILE_EXTNS", "ORDER_NO");
  Exec("NEWYORK",
       "UPDATE DOCSADM.APP_FILE_EXTNS SET DESCRIPTION = 'Our Word', ORDER_NO = 7 WHERE EXTENSION = "
       "'DOCX'");
  // 'n/a' would stop the copy as no number if ORDER_NO were not excluded; the call below succeeds
  // because an excluded column is not checked either.
  Exec("LONDON", "UPDATE DOCSADM.APP_FILE_EXTNS SET FILE_FORMAT = 'Word 2019', ORDER_NO = 'n/a'");
  EXPECT_TRUE(SyncAppFileExtns(p, "LONDON", "NEWYORK",
                               std::stoi(dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD"))));
  // IFNULL tells a NULL from an empty text. DOCX keeps 'Our Word' and 7 but takes the new file
  // format; DOC was written without the two columns and shows null for both.
  EXPECT_EQ(Table("NEWYORK",
                  "SELECT E.EXTENSION, IFNULL(E.DESCRIPTION, 'null'), E.FILE_FORMAT, "
                  "IFNULL(E.ORDER_NO, 'null') FROM DOCSADM.APP_FILE_EXTNS E, DOCSADM.APPS A "
                  "WHERE A.SYSTEM_ID = E.APPS_LINK AND A.APPLICATION = 'MS WORD' ORDER BY 1"),
            (std::vector<std::string>{"DOC|null|Word 2019|null", "DOCX|Our Word|Word 2019|7"}));
}

TEST_F(SyncAppFileExtnsTest, ARejectedInsertFailsTheRowAndTheNextTryDeliversTheWholeSet) {
  const int word = std::stoi(dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD"));
  // This text occurs in the INSERT of the second extension, DOC, so the DOCX one before it goes
  // through.
  dm.faults().fail_matching = "'DOC', 'Word 97 document'";
  EXPECT_FALSE(SyncAppFileExtns(p, "LONDON", "NEWYORK", word));
  EXPECT_EQ(ErrorReports("SyncAppFileExtns"), 1);
  // Nothing after the rejected statement is sent.
  EXPECT_EQ(StatementsOn("NEWYORK", "INSERT").size(), 2u);
  ClearFaults();
  EXPECT_TRUE(SyncAppFileExtns(p, "LONDON", "NEWYORK", word));
  // The second try must end with exactly the source's set: DOCX, already sent once, may not appear
  // twice.
  EXPECT_EQ(Extensions("NEWYORK", "MS WORD"), Extensions("LONDON", "MS WORD"));
}

}  // namespace
}  // namespace kest::testing
