// The search forms of a group and the entry forms of a person, replaced in the target by
// natural keys.

#include "handlers/owner_forms.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

using Handler = bool (*)(Program&, const std::string&, const std::string&, const std::string&);

// Checks SyncSearchForms and SyncUserEntryForms, which rewrite in a target the search forms of one
// group or the entry forms of one person. The owner is given by its source SYSTEM_ID, while rows
// are matched over FORM_NAME, APPLICATION, GROUP_ID and USER_ID, since the ids can differ between
// libraries. The Add helpers put rows in by name, SearchForms and EntryForms read them back by
// name, and Everything takes the raw rows for tests that expect no change. Both handlers share one
// signature, so a test can run them from one table of cases.
class OwnerFormsTest : public HandlerTest {
 protected:
  OwnerFormsTest() {
    // LIT_QBE is added to LONDON alone, which makes it the form the target lacks in later tests.
    // O'BRIEN_QBE is in both libraries, as 5002 and as 25002.
    AddForm("LONDON", 5001, "LIT_QBE");
    AddForm("LONDON", 5002, "O'BRIEN_QBE");
    AddForm("NEWYORK", 25002, "O'BRIEN_QBE");
    for (const char* library : {"LONDON", "NEWYORK"}) {
      // The application has id 5003 in LONDON and 25003 in NEWYORK, so an APP_ID copied as it
      // stands would not lead to BOB'S VIEWER in the target.
      Exec(library, "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION) VALUES (" +
                        std::string(library[0] == 'L' ? "5003" : "25003") + ", 'BOB''S VIEWER')");
    }
  }
  void AddForm(const std::string& library, int id, const std::string& name) {
    Exec(library, "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE) VALUES (" +
                      std::to_string(id) + ", '" + ReplaceAll(name, "'", "''") + "', 'Added')");
  }
  // Both ids are looked up by name in the same library, so this suits rows whose form and group
  // exist there; a row that points at nothing is inserted by hand in the tests.
  void AddSearchForm(const std::string& library, const std::string& group,
                     const std::string& form) {
    Exec(library, "INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" +
                      dm.Id(library, "FORMS", "FORM_NAME", form) + ", " +
                      dm.Id(library, "GROUPS", "GROUP_ID", group) + ")");
  }
  // Takes plain names, apostrophes included, as in BOB'S VIEWER.
  void AddEntryForm(const std::string& library, const std::string& user, const std::string& app,
                    const std::string& form) {
    Exec(library, "INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" +
                      dm.Id(library, "APPS", "APPLICATION", app) + ", " +
                      dm.Id(library, "FORMS", "FORM_NAME", form) + ", " +
                      dm.Id(library, "PEOPLE", "USER_ID", user) + ")");
  }
  // A form that is missing from FORMS reads as its FORM_ID, so a dangling row still shows. group
  // goes into the SQL as it stands and must hold no apostrophe.
  std::vector<std::string> SearchForms(const std::string& library, const std::string& group) {
    return Table(library,
                 "SELECT COALESCE(F.FORM_NAME, S.FORM_ID) FROM DOCSADM.SEARCH_FORM S JOIN "
                 "DOCSADM.GROUPS G ON G.SYSTEM_ID = S.GROUP_ID LEFT JOIN DOCSADM.FORMS F ON "
                 "F.SYSTEM_ID = S.FORM_ID WHERE G.GROUP_ID = '" +
                     group + "' ORDER BY 1");
  }
  // The application is joined strictly and the form loosely: a row with FORM_ID 0 shows as "MS
  // WORD|0", while one whose APP_ID matches no application does not show at all.
  std::vector<std::string> EntryForms(const std::string& library, const std::string& user) {
    return Table(library,
                 "SELECT A.APPLICATION, COALESCE(F.FORM_NAME, E.FORM_ID) FROM "
                 "DOCSADM.USER_ENTRY_FORM E JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = E.USER_ID JOIN "
                 "DOCSADM.APPS A ON A.SYSTEM_ID = E.APP_ID LEFT JOIN DOCSADM.FORMS F ON "
                 "F.SYSTEM_ID = E.FORM_ID WHERE P.USER_ID = '" +
                     user + "' ORDER BY 1, 2");
  }
  // Raw ids in ROWID order, so that rows put back in another order count as a change as well; the
  // prefix keeps the two tables apart.
  std::vector<std::string> Everything(const std::string& library) {
    auto rows = Table(library, "SELECT * FROM DOCSADM.SEARCH_FORM ORDER BY ROWID");
    for (auto& r : Table(library, "SELECT * FROM DOCSADM.USER_ENTRY_FORM ORDER BY ROWID")) {
      rows.push_back("entry " + r);
    }
    return rows;
  }
};

TEST_F(OwnerFormsTest, AGroupsSearchFormsAreReplacedByFormName) {
  for (const char* form : {"DEF_QBE", "O'BRIEN_QBE"}) {
    AddSearchForm("LONDON", "LITIGATION", form);
  }
  // A row whose form is gone counts but is not read.
  Exec("LONDON", "INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (999999, " +
                     dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION") + ")");
  // Not among LONDON's forms for the group, so the replacement has to remove it.
  AddSearchForm("NEWYORK", "LITIGATION", "DEF_PROF");
  // Another group's forms, read before the call to show that the replacement stays within
  // LITIGATION.
  const auto users_ny = SearchForms("NEWYORK", "DOCS_USERS");
  p.KestSync.LabelStatus.SetCaption("Before");

  EXPECT_TRUE(
      SyncSearchForms(p, "LONDON", "NEWYORK", dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION")));
  EXPECT_EQ(SearchForms("NEWYORK", "LITIGATION"),
            (std::vector<std::string>{"DEF_QBE", "O'BRIEN_QBE"}));
  EXPECT_EQ(SearchForms("NEWYORK", "DOCS_USERS"), users_ny);
  // The count covers the three source rows, the one with form 999999 too, though two get written.
  EXPECT_TRUE(LoggedInOrder({"3 SEARCH_FORM items found for this group", LogSeparator}));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
}

TEST_F(OwnerFormsTest, APersonsEntryFormsAreReplacedByApplicationAndFormName) {
  AddEntryForm("LONDON", "JSMITH", "ACROBAT", "LIT_PROF");
  AddEntryForm("LONDON", "JSMITH", "BOB'S VIEWER", "O'BRIEN_QBE");
  // A form without a name is written as form 0; an application without a name is not read.
  AddForm("LONDON", 5004, "");
  // Inserted by id because form 5004 has no name to look it up by. EntryForms shows its copy in
  // NEWYORK as MS WORD|0.
  Exec("LONDON", "INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" +
                     dm.Id("LONDON", "APPS", "APPLICATION", "MS WORD") + ", 5004, " +
                     dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH") + ")");
  // With an empty APPLICATION there is no natural key to carry the row by, so its DEF_QBE is
  // missing from the expected rows.
  Exec("LONDON", "INSERT INTO DOCSADM.APPS (SYSTEM_ID, APPLICATION) VALUES (5005, '')");
  Exec("LONDON", "INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (5005, " +
                     dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_QBE") + ", " +
                     dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH") + ")");
  // Same application as a source row but another form: ACROBAT must end up with LIT_PROF alone.
  AddEntryForm("NEWYORK", "JSMITH", "ACROBAT", "DEF_QBE");

  EXPECT_TRUE(
      SyncUserEntryForms(p, "LONDON", "NEWYORK", dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH")));
  // MS WORD|DEF_PROF is not added above; it comes from the rows the libraries are seeded with.
  EXPECT_EQ(EntryForms("NEWYORK", "JSMITH"),
            (std::vector<std::string>{"ACROBAT|LIT_PROF", "BOB'S VIEWER|O'BRIEN_QBE", "MS WORD|0",
                                      "MS WORD|DEF_PROF"}));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(OwnerFormsTest, TheLastFormRemovedInTheSourceGoesFromTheTargetToo) {
  struct Case {
    const char* name;
    Handler handler;
    std::string key;
    // A function and not a stored list, because the rows are read both before and after the
    // handler runs.
    std::function<std::vector<std::string>()> target_rows;
    const char* notice;
  };
  // LONDON has no counterpart to this row or the next, so the source side is empty while the
  // target is not.
  AddSearchForm("NEWYORK", "LITIGATION", "DEF_PROF");
  AddEntryForm("NEWYORK", "MOREILLY", "MS WORD", "DEF_PROF");
  const std::vector<Case> cases = {
      {"search forms", &SyncSearchForms, dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION"),
       [&] { return SearchForms("NEWYORK", "LITIGATION"); },
       "No SEARCH_FORM items found for this group"},
      {"entry forms", &SyncUserEntryForms, dm.Id("LONDON", "PEOPLE", "USER_ID", "MOREILLY"),
       [&] { return EntryForms("NEWYORK", "MOREILLY"); }, "No USER_ENTRY_FORM items for this user"},
  };
  for (const auto& c : cases) {
    // Guards the test itself: a target that was empty to begin with would prove nothing about the
    // removal.
    ASSERT_EQ(c.target_rows().size(), 1u) << c.name;
    EXPECT_TRUE(c.handler(p, "LONDON", "NEWYORK", c.key)) << c.name;
    EXPECT_TRUE(c.target_rows().empty()) << c.name;
    EXPECT_TRUE(LoggedInOrder({c.notice, LogSeparator})) << c.name;
    // A key that names no owner has nothing to remove.
    const auto before = Everything("NEWYORK");
    // Everything is read before the record is cleared and again after the check, so what is looked
    // at in between is the handler's work alone.
    ForgetStatements();
    // Here 999999 has neither an owner nor rows in LONDON, which counts as success. Once rows
    // carry that id as their group it is an error, as the last test shows.
    EXPECT_TRUE(c.handler(p, "LONDON", "NEWYORK", "999999")) << c.name;
    EXPECT_TRUE(StatementsOn("NEWYORK", "").empty()) << c.name;
    EXPECT_EQ(Everything("NEWYORK"), before);
  }
}

// A form or application the target lacks and nothing queued will bring blocks nothing: its row
// is left out with its message, the others are written, and what the source no longer has goes.
TEST_F(OwnerFormsTest, ARowTheTargetWillNeverTakeIsLeftOutAndTheRestArrives) {
  // DOCS_USERS then has the seeded DEF_QBE and LIT_QBE in LONDON; NEWYORK takes the first, lacks
  // the second and gives up DEF_PROF.
  AddSearchForm("LONDON", "DOCS_USERS", "LIT_QBE");
  AddSearchForm("NEWYORK", "DOCS_USERS", "DEF_PROF");  // revoked in LONDON
  const std::string users = dm.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  // True although a row was dropped: holding everything back for LIT_QBE would keep the revoked
  // DEF_PROF alive in the target.
  EXPECT_TRUE(SyncSearchForms(p, "LONDON", "NEWYORK", users));
  EXPECT_EQ(SearchForms("NEWYORK", "DOCS_USERS"), std::vector<std::string>{"DEF_QBE"});
  EXPECT_TRUE(LoggedInOrder({"Error: Unable to identify the target form LIT_QBE", LogSeparator}));
  EXPECT_EQ(LeftOut(), "SEARCH_FORM row " + users +
                           " was copied to library NEWYORK without the FORMS row with FORM_NAME = "
                           "'LIT_QBE', which it lacks");

  // Of the person's rows, MS EXCEL lacks its application and MS WORD with LIT_QBE its form;
  // ACROBAT with DEF_QBE and the seeded MS WORD with DEF_PROF can be written.
  AddEntryForm("LONDON", "JSMITH", "MS EXCEL", "DEF_QBE");
  AddEntryForm("LONDON", "JSMITH", "MS WORD", "LIT_QBE");
  AddEntryForm("LONDON", "JSMITH", "ACROBAT", "DEF_QBE");
  AddEntryForm("NEWYORK", "JSMITH", "MS WORD", "DEF_QBE");  // revoked in LONDON
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  EXPECT_TRUE(SyncUserEntryForms(p, "LONDON", "NEWYORK", jsmith));
  // A named form that the target lacks costs the row. It is not stored with form 0, as a form
  // without a name is.
  EXPECT_EQ(EntryForms("NEWYORK", "JSMITH"),
            (std::vector<std::string>{"ACROBAT|DEF_QBE", "MS WORD|DEF_PROF"}));
  EXPECT_TRUE(
      LoggedInOrder({"Error: Unable to identify the target application MS EXCEL", LogSeparator}));
  EXPECT_TRUE(Logged("Error: Unable to identify the target form LIT_QBE"));
  // Both missing rows are gathered into one message for the person, joined by "and", and nothing
  // of the group's message from before is left in it.
  EXPECT_EQ(LeftOut(),
            "USER_ENTRY_FORM row " + jsmith +
                " was copied to library NEWYORK without the APPS row with APPLICATION = 'MS "
                "EXCEL' and the FORMS row with FORM_NAME = 'LIT_QBE', which it lacks");
}

TEST_F(OwnerFormsTest, AnOwnerThatCannotBeMatchedLeavesTheTargetAsItWas) {
  AddSearchForm("LONDON", "FINANCE", "DEF_QBE");
  AddSearchForm("LONDON", "LITIGATION", "DEF_QBE");
  AddEntryForm("LONDON", "KLEE", "MS WORD", "DEF_QBE");
  // A row of a group that does not exist in LONDON: there is something to copy but no GROUP_ID to
  // match the target by.
  Exec("LONDON", "INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" +
                     dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_QBE") + ", 999999)");
  // Gives the target something to lose in the LITIGATION cases.
  AddSearchForm("NEWYORK", "LITIGATION", "DEF_PROF");
  // A form or application queued for the target: the owner's rows stay as they were until it
  // has arrived.
  AddSearchForm("LONDON", "DOCS_USERS", "LIT_QBE");
  AddEntryForm("LONDON", "JSMITH", "MS EXCEL", "DEF_QBE");
  // NEWYORK could take this row at once, yet it has to wait with the MS EXCEL one, as a person's
  // rows are replaced as a whole.
  AddEntryForm("LONDON", "JSMITH", "MS WORD", "DEF_QBE");
  const std::string litigation = dm.Id("LONDON", "GROUPS", "GROUP_ID", "LITIGATION");
  const std::string users = dm.Id("LONDON", "GROUPS", "GROUP_ID", "DOCS_USERS");
  const std::string jsmith = dm.Id("LONDON", "PEOPLE", "USER_ID", "JSMITH");
  // The pair of log lines expected for a queued reference: the warning and the separator after it.
  const auto waits = [](const std::string& row, const std::string& referenced) {
    return std::vector<std::string>{"Warning: " + row + " refers to " + referenced +
                                        ", which library NEWYORK does not have yet and which is "
                                        "queued for it - the row waits until it has arrived",
                                    LogSeparator};
  };
  struct Case {
    const char* name;
    Handler handler;
    std::string key;
    // Run right before the handler, so that the fault or queue entry is in force for that call.
    std::function<void()> arrange;
    std::vector<std::string> logged;  // empty: an error report
  };
  // The two queued cases would return true with rows left out if arrange queued nothing, as in the
  // test before; the queue entry alone turns the result to false.
  const std::vector<Case> cases = {
      {"group missing in the target",
       &SyncSearchForms,
       dm.Id("LONDON", "GROUPS", "GROUP_ID", "FINANCE"),
       [] {},
       {"Error: Unable to identify the target system_id for for this SEARCH_FORM's Group FINANCE"}},
      {"person missing in the target",
       &SyncUserEntryForms,
       dm.Id("LONDON", "PEOPLE", "USER_ID", "KLEE"),
       [] {},
       {"Error: Unable to identify the target system_id for for this USER_ENTRY_FORM",
        LogSeparator}},
      {"a form queued for the target", &SyncSearchForms, users,
       [&] { QueueFor("NEWYORK", "FORMS", "FORM_NAME", "LIT_QBE"); },
       waits("SEARCH_FORM row " + users, "the FORMS row with FORM_NAME = 'LIT_QBE'")},
      {"an application queued for the target", &SyncUserEntryForms, jsmith,
       [&] { QueueFor("NEWYORK", "APPS", "APPLICATION", "MS EXCEL"); },
       waits("USER_ENTRY_FORM row " + jsmith, "the APPS row with APPLICATION = 'MS EXCEL'")},
      {"rows of no group",
       &SyncSearchForms,
       "999999",
       [] {},
       {"Error: Unable to identify the SEARCH_FORM group with system_id 999999"}},
      {"target unreachable",
       &SyncSearchForms,
       litigation,
       [&] { dm.faults().fail_activate = {"NEWYORK"}; },
       {"Error: unable to connect to library NEWYORK"}},
      {"a form look-up fails",
       &SyncSearchForms,
       litigation,
       [&] {
         dm.faults().fail_matching = "FROM DOCSADM.FORMS";
         // Confines the fault to the target, so the form names can still be read from LONDON.
         dm.faults().fail_matching_library = "NEWYORK";
       },
       {}},
  };
  // Taken once for the whole table, so a change left by one case would also show in those after
  // it.
  const auto before = Everything("NEWYORK");
  for (const auto& c : cases) {
    ForgetStatements();
    c.arrange();
    // Counted before the call, so that ToldWhy can compare against it in the case that expects an
    // error report and no fixed lines.
    const int reports = ErrorReports("Sync");
    EXPECT_FALSE(c.handler(p, "LONDON", "NEWYORK", c.key)) << c.name;
    // The faults have to go before the checks read NEWYORK, which one case makes unreachable.
    ClearFaults();
    EXPECT_TRUE(ToldWhy(c.logged, "Sync", reports)) << c.name;
    // The owner and the rows it refers to are resolved before the old rows are removed; a DELETE
    // here would mean rows lost with nothing to put in their place.
    EXPECT_TRUE(StatementsOn("NEWYORK", "DELETE").empty()) << c.name;
    EXPECT_EQ(Everything("NEWYORK"), before) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.name;
  }
}

}  // namespace
}  // namespace kest::testing
