// A form definition copied by its FORM_NAME: updated in place or added with a new key, every
// column but the key and LAST_UPDATE, values exactly as the source holds them.

#include "handlers/forms.h"

#include <functional>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/run_sql.h"
#include "handler_fixture.h"

namespace kest::testing {
namespace {

// Both helpers read the libraries directly and not through SyncForm, so a mistake in the copying
// cannot hide itself in the check.
class SyncFormTest : public HandlerTest {
 protected:
  // SYSTEM_ID and LAST_UPDATE are included and the order is fixed by name, so comparing two of
  // these snapshots shows a row that was added, lost or changed in one of these columns.
  std::vector<std::string> Forms(const std::string& library) {
    return Table(library,
                 "SELECT FORM_NAME, FORM_TITLE, FORM_TYPE, FORM_DEFINITION, DISABLED, SYSTEM_ID, "
                 "LAST_UPDATE FROM DOCSADM.FORMS ORDER BY FORM_NAME");
  }
  // The copied columns of one form.
  std::string Copied(const std::string& library, const std::string& name) {
    // Apostrophes are doubled to keep the literal whole: O'BRIEN_PROF is searched for as
    // 'O''BRIEN_PROF'.
    const auto rows = Table(library,
                            "SELECT FORM_NAME, FORM_TITLE, FORM_TYPE, FORM_DEFINITION, DISABLED "
                            "FROM DOCSADM.FORMS WHERE FORM_NAME = '" +
                                ReplaceAll(name, "'", "''") + "'");
    // A missing or doubled form gives a text such as "(0 rows)" in place of its values, so
    // comparing it with a form that exists fails with a readable reason.
    return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " rows)";
  }
};

TEST_F(SyncFormTest, ARenamedFormIsFoundUnderItsOldNameUnlessAnotherFormHoldsItNow) {
  // LIT_PROF renamed LIT_PROFILE: NEWYORK's LIT_PROF is renamed, not joined by a second form.
  Exec("LONDON", "UPDATE DOCSADM.FORMS SET FORM_NAME = 'LIT_PROFILE' WHERE FORM_NAME = 'LIT_PROF'");
  // The key is taken before the call. Finding the same key under LIT_PROFILE afterwards proves
  // that the row was renamed in place, since a delete followed by an insert would have brought a
  // new key.
  const std::string lit_ny = dm.Id("NEWYORK", "FORMS", "FORM_NAME", "LIT_PROF");
  const std::string forms = Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.FORMS");
  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", dm.Id("LONDON", "FORMS", "FORM_NAME", "LIT_PROFILE"),
                       "LIT_PROF"));
  EXPECT_EQ(dm.Id("NEWYORK", "FORMS", "FORM_NAME", "LIT_PROFILE"), lit_ny);
  EXPECT_EQ(Value("NEWYORK", "SELECT COUNT(*) FROM DOCSADM.FORMS"), forms);

  // DEF_QBE then took the name DEF_PROF gave up, and NEWYORK has that rename already: its
  // DEF_PROF is DEF_QBE's copy, and the renamed DEF_PROF arrives as a form of its own.
  Exec("LONDON", "UPDATE DOCSADM.FORMS SET FORM_NAME = 'DEF_PROF2' WHERE FORM_NAME = 'DEF_PROF'");
  // DEF_PROF has to move aside first, or two forms would share the name. After these four
  // statements LONDON holds DEF_PROF2 and DEF_PROF (once DEF_QBE), while NEWYORK holds only the
  // latter, under the key DEF_QBE had there.
  Exec("LONDON", "UPDATE DOCSADM.FORMS SET FORM_NAME = 'DEF_PROF' WHERE FORM_NAME = 'DEF_QBE'");
  Exec("NEWYORK", "DELETE FROM DOCSADM.FORMS WHERE FORM_NAME = 'DEF_PROF'");
  Exec("NEWYORK", "UPDATE DOCSADM.FORMS SET FORM_NAME = 'DEF_PROF' WHERE FORM_NAME = 'DEF_QBE'");
  const std::string qbe_ny = dm.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROF");
  // The old name does find a row in NEWYORK, but LONDON has a form of that name too, so the row
  // belongs to that form. It must keep its name and key, and DEF_PROF2 must be inserted beside it.
  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF2"),
                       "DEF_PROF"));
  EXPECT_EQ(dm.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROF"), qbe_ny);
  EXPECT_EQ(Copied("NEWYORK", "DEF_PROF2"), Copied("LONDON", "DEF_PROF2"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

TEST_F(SyncFormTest, TheFormOfTheSameNameIsUpdatedAndAMissingOneAddedWithANewKey) {
  // The new values hold apostrophes as well as [OWNER] and #DOCNAME#, which look like placeholders
  // of the program's own SQL. They have to arrive as plain text, neither replaced nor stripped.
  Exec("LONDON",
       "UPDATE DOCSADM.FORMS SET FORM_TITLE = 'Profile ''standard''', FORM_DEFINITION = "
       "'<form name=''DEF_PROF''><field>[OWNER].AUTHOR #DOCNAME#</field></form>', DISABLED = 'Y' "
       "WHERE FORM_NAME = 'DEF_PROF'");
  // Four apostrophes inside the literal store two, so the definition reads <form name='O''BRIEN'/>
  // and must not shrink to one on the way. LAST_UPDATE is filled in so that copying it by mistake
  // would show.
  Exec("LONDON",
       "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_TYPE, FORM_DEFINITION, "
       "DISABLED, LAST_UPDATE) VALUES (5001, 'O''BRIEN_PROF', 'O''Brien {OWNER}', 'P', "
       "'<form name=''O''''BRIEN''/>', 'N', '2026-12-01 10:00:00')");
  const std::string def_prof_ny = dm.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROF");
  // Remembered because the update must leave the target's own date alone.
  const std::string def_prof_update =
      Value("NEWYORK", "SELECT LAST_UPDATE FROM DOCSADM.FORMS WHERE FORM_NAME = 'DEF_PROF'");
  p.KestSync.LabelStatus.SetCaption("Before");

  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF")));
  EXPECT_EQ(Copied("NEWYORK", "DEF_PROF"), Copied("LONDON", "DEF_PROF"));
  EXPECT_EQ(dm.Id("NEWYORK", "FORMS", "FORM_NAME", "DEF_PROF"), def_prof_ny);
  EXPECT_EQ(Value("NEWYORK", "SELECT LAST_UPDATE FROM DOCSADM.FORMS WHERE FORM_NAME = 'DEF_PROF'"),
            def_prof_update);
  EXPECT_TRUE(Logged("Form found - it will be updated"));

  // The highest key is read before the insert, since afterwards the new row would itself be the
  // maximum.
  const std::string last_key = Value("NEWYORK", "SELECT MAX(SYSTEM_ID) FROM DOCSADM.FORMS");
  // Empties the record, so that the single INSERT expected below can only come from the next call.
  ForgetStatements();
  // The key comes with a leading blank and a fraction, and must still find row 5001.
  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", " 5001.0"));
  EXPECT_EQ(Copied("NEWYORK", "O'BRIEN_PROF"), Copied("LONDON", "O'BRIEN_PROF"));
  // The source key 5001 is not carried over: the new row takes a key above all that NEWYORK's
  // table held.
  EXPECT_GT(std::stoll(dm.Id("NEWYORK", "FORMS", "FORM_NAME", "O'BRIEN_PROF")),
            std::stoll(last_key));
  // LAST_UPDATE is not among the inserted columns, so it reads empty here although LONDON holds
  // 2026-12-01 10:00:00.
  EXPECT_EQ(
      Value("NEWYORK", "SELECT LAST_UPDATE FROM DOCSADM.FORMS WHERE FORM_NAME = 'O''BRIEN_PROF'"),
      "");
  EXPECT_TRUE(Logged("Form not found - it will be added"));
  // Stops the test when there is no INSERT, because the next check reads element 0.
  ASSERT_EQ(StatementsOn("NEWYORK", "INSERT").size(), 1u);
  EXPECT_TRUE(StartsWith(StatementsOn("NEWYORK", "INSERT")[0],
                         "INSERT INTO DOCSADM.FORMS (FORM_NAME, FORM_TITLE, FORM_TYPE, "
                         "FORM_DEFINITION, DISABLED, SYSTEM_ID) VALUES('O''BRIEN_PROF', "))
      << StatementsOn("NEWYORK", "INSERT")[0];

  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
  EXPECT_EQ(p.KestSync.LabelStatus.Caption(), "Before");
}

// The SQL object reads NULL as an empty text; a NULL number or date copied as '' would arrive as
// 0 or a date, or overwrite the target's value with one. NULL stays NULL, and an empty text ''.
// An excluded column keeps the target's own value and is not written for a new form.
TEST_F(SyncFormTest, AnExcludedColumnKeepsTheTargetsOwnValue) {
  Exclude("FORMS", "FORM_DEFINITION");
  // Title and definition both differ between the libraries. The title arriving while "ours" stays
  // shows that the row was updated and just the excluded column left out.
  Exec("NEWYORK",
       "UPDATE DOCSADM.FORMS SET FORM_DEFINITION = '<form>ours</form>' WHERE FORM_NAME = "
       "'DEF_PROF'");
  Exec("LONDON",
       "UPDATE DOCSADM.FORMS SET FORM_TITLE = 'Profile', FORM_DEFINITION = '<form>theirs</form>' "
       "WHERE FORM_NAME = 'DEF_PROF'");
  Exec("LONDON",
       "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_DEFINITION) VALUES "
       "(5001, 'NEW_PROF', 'New', '<form>new</form>')");
  EXPECT_TRUE(
      SyncForm(p, "LONDON", "NEWYORK", dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF"), ""));
  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", "5001", ""));
  // IFNULL tells a column that was not written from one written as an empty text: NEW_PROF must
  // show null, where an empty last field would mean that '' had been inserted.
  EXPECT_EQ(Table("NEWYORK",
                  "SELECT FORM_NAME, FORM_TITLE, IFNULL(FORM_DEFINITION, 'null') FROM "
                  "DOCSADM.FORMS WHERE FORM_NAME IN ('DEF_PROF', 'NEW_PROF') ORDER BY 1"),
            (std::vector<std::string>{"DEF_PROF|Profile|<form>ours</form>", "NEW_PROF|New|null"}));
}

TEST_F(SyncFormTest, NullValuesArriveAsNull) {
  for (const char* library : {"LONDON", "NEWYORK"}) {
    Exec(library, "ALTER TABLE DOCSADM.FORMS ADD FORM_VERSION INT");
    Exec(library, "ALTER TABLE DOCSADM.FORMS ADD REVIEWED DATETIME");
    // The program's own connection learns of the new columns at its next statement.
    ASSERT_TRUE(ConnectLibrary(p, library));
    RunSQL(p, "SELECT COUNT(*) FROM [OWNER].FORMS");
  }
  // The loop leaves NEWYORK current, and the calls below are to start from the source.
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // The target starts with real values in the three columns. If NULL were skipped, 5 and the date
  // would survive, and if it were written as '' they would not read back as null.
  Exec("NEWYORK",
       "UPDATE DOCSADM.FORMS SET FORM_VERSION = 5, REVIEWED = '2026-01-01 00:00:00', FORM_TYPE = "
       "'P' WHERE FORM_NAME = 'DEF_PROF'");
  Exec("LONDON",
       "UPDATE DOCSADM.FORMS SET FORM_VERSION = NULL, REVIEWED = NULL, FORM_TYPE = '' WHERE "
       "FORM_NAME = 'DEF_PROF'");
  Exec("LONDON",
       "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE, FORM_TYPE) VALUES (5004, "
       "'NEW_5004', NULL, '')");
  const std::string nulls =
      "SELECT FORM_NAME, IFNULL(FORM_VERSION, 'null'), IFNULL(REVIEWED, 'null'), "
      "IFNULL(FORM_TYPE, 'null'), IFNULL(FORM_TITLE, 'null') FROM DOCSADM.FORMS WHERE FORM_NAME "
      "IN ('DEF_PROF', 'NEW_5004') ORDER BY 1";
  // Just DEF_PROF matches so far, so a NEW_5004 row seen later was put there by the copy.
  ASSERT_EQ(Table("NEWYORK", nulls).size(), 1u);

  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF")));
  EXPECT_TRUE(SyncForm(p, "LONDON", "NEWYORK", "5004"));
  // In the expected row DEF_PROF|null|null||title, nothing stands between the last two bars
  // because FORM_TYPE is an empty text and not NULL. The title is read from LONDON, as this test
  // does not set it.
  EXPECT_EQ(Table("NEWYORK", nulls),
            (std::vector<std::string>{
                "DEF_PROF|null|null||" + Value("LONDON",
                                               "SELECT FORM_TITLE FROM DOCSADM.FORMS "
                                               "WHERE FORM_NAME = 'DEF_PROF'"),
                "NEW_5004|null|null||null"}));
  EXPECT_EQ(Table("NEWYORK", nulls), Table("LONDON", nulls));
}

TEST_F(SyncFormTest, AFormThatCannotBeCopiedFailsAndLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string sid;
    std::vector<std::string> logged;  // consecutive lines, the first found from its last match
  };
  const std::string def_prof = dm.Id("LONDON", "FORMS", "FORM_NAME", "DEF_PROF");
  // The lambdas only run when the loop calls arrange, so building the table injects no fault and
  // changes no row.
  const std::vector<Case> cases = {
      {"no such form",
       [] {},
       "999999",
       {"Error: Cannot locate form in Source Library LONDON", LogSeparator}},
      {"no form name",
       [&] { Exec("LONDON", "UPDATE DOCSADM.FORMS SET FORM_NAME = '' WHERE SYSTEM_ID = 5002"); },
       "5002",
       {"Error: Cannot identify the Form Name value", LogSeparator}},
      {"no new key",
       [&] { dm.faults().zero_keys = 1; },
       "5003",
       {"Error: Unable to retrieve System_ID for inserting new row into library NEWYORK.",
        "(Note: This is a known OpenText issue described in SD017875)", LogSeparator}},
      {"target unreachable",
       [&] { dm.faults().fail_activate = {"NEWYORK"}; },
       def_prof,
       {"Error: Cannot connect to target library NEWYORK", LogSeparator}},
      {"the write rejected",
       [&] { dm.faults().fail_matching = "UPDATE DOCSADM.FORMS"; },
       def_prof,
       {}},
  };
  // Both forms exist only in LONDON. Form 5003 therefore needs a new key in NEWYORK and meets the
  // missing key, while 5002 loses its name in its own case.
  for (int id : {5002, 5003}) {
    Exec("LONDON", "INSERT INTO DOCSADM.FORMS (SYSTEM_ID, FORM_NAME, FORM_TITLE) VALUES (" +
                       std::to_string(id) + ", 'NEW_" + std::to_string(id) + "', 'New')");
  }
  // One snapshot serves all the cases: since each must leave NEWYORK untouched, a stray write in
  // one case also shows in those after it.
  const auto before = Forms("NEWYORK");
  for (const auto& c : cases) {
    c.arrange();
    const int reports = ErrorReports("SyncForm");
    EXPECT_FALSE(SyncForm(p, "LONDON", "NEWYORK", c.sid)) << c.name;
    // Cleared straight after the call, so that the next case meets just the fault it arranges
    // itself.
    ClearFaults();
    EXPECT_TRUE(ToldWhy(c.logged, "SyncForm", reports)) << c.name;
    EXPECT_EQ(Forms("NEWYORK"), before) << c.name;
    EXPECT_EQ(CurrentLibraryName(p), "LONDON") << c.name;
  }

  // Without a library or key nothing is switched; the call says why.
  ASSERT_TRUE(ConnectLibrary(p, "SYDNEY"));
  ForgetStatements();
  EXPECT_FALSE(SyncForm(p, "LONDON", "", def_prof));
  // LogFrom compares whole lines, so the text must match the logged one letter for letter. It also
  // returns everything up to the end of the log, which proves that the separator came last.
  EXPECT_EQ(LogFrom("Error: Unable to identify source, targhet, or system_id"),
            (std::vector<std::string>{"Error: Unable to identify source, targhet, or system_id",
                                      LogSeparator}));
  EXPECT_TRUE(statements.empty());
  // SYDNEY is neither source nor target here, so an unwanted switch of library would be visible.
  EXPECT_EQ(CurrentLibraryName(p), "SYDNEY");
}

}  // namespace
}  // namespace kest::testing
