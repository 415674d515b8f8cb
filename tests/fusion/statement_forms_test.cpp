// Every form of statement the system sends to a SQL Server library, as RunSQL's rewriting sends
// it, run on the embedded sample installation in the order a library would meet them: the
// connection's look-ups, setup, queue seeding and processing, the statement builder's templates,
// the table handlers, the windows and the removal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "core/sql_rewriter.h"
#include "setup/queue_triggers.h"
#include "support/temp_installation.h"

// The tables of cases keep one case per few lines.
// clang-format off
namespace kest::testing {
namespace {

// Default of rows and affected in a Form: when Check finds this value it does not compare the
// count. It lies below zero so that an expected 0, as for the affected rows of a SELECT or a
// DELETE that finds nothing, is still compared. A case can therefore not ask for a count of -1.
constexpr int kAny = -1;
// Fills a place in first_row whose value the case cannot state in advance or does not care for,
// such as a SYSTEM_ID. Values are matched by position, so the place cannot simply be left out: the
// SELECT of M002 puts this fourth in order to reach the open date in fifth place. Check honours it
// for values only, not for column names.
const std::string kAnyValue = "<any>";  // a value the case does not fix

// One statement with the outcome it must have. The cases are written as positional initialisers,
// so the order of these members is part of every table below: a new member belongs at the end,
// with a default, or the values of existing cases slide into the wrong members. Members left out
// keep their defaults, so a case that stops after true asks only that the statement succeeds.
struct Form {
  // Shown in the trace of a failure and used for nothing else. It need not be unique: several
  // tables use "as written" or "nothing changed" more than once, and the sent text beside it in
  // the trace then tells the cases apart.
  const char* what;
  // Some texts are put together from ids that Id looks up. A table is built completely before
  // Check sends its first statement, so such an id is the one from before the table ran, even when
  // it is looked up in the middle of the list.
  std::string sql;  // with "[OWNER]", as the subsystem writes it
  // False turns the case round: Check then expects an error, reads only refusal and looks at
  // neither counts, values nor names. That is why refused cases write kAny, kAny, {}, {} before
  // their text: these four only fill the places that lead to refusal.
  bool runs = true;
  // Rows in the result, compared with RowCount(). A SELECT COUNT(*) has 1 here whatever it counts,
  // as the number counted is a value and belongs in first_row. Statements that change rows or
  // definitions have 0.
  int rows = kAny;
  // Rows changed, compared with RowsAffected(). It is 0 for a SELECT and for a CREATE TABLE. For
  // an INSERT, UPDATE or DELETE it is the statement's own count: in the test of unique keys an
  // UPDATE of two groups has 2 although a trigger writes queue rows meanwhile.
  int affected = kAny;
  // Compared as text from the first column on; a result may have more columns than are listed.
  // NULL is read as an empty text, so "" alone does not tell NULL from an empty value. Where that
  // matters, the cases ask with IS NULL or COUNT.
  std::vector<std::string> first_row = {};  // leading values of the first row
  // Compared by position like first_row. A list holding one empty name demands that the first
  // column has no name, as SQL Server gives none to a bare expression, whereas an empty list
  // compares nothing. Names are also compared when the result has no rows.
  std::vector<std::string> columns = {};    // leading column names
  // Part of the message, not all of it. Its wording also decides which kind of refusal is
  // demanded: with "not among the" in it the description must start with the library's own refusal
  // mark, and without it, also when it is left empty, the mark must be absent.
  std::string refusal = "";                 // what the description of a refusal names
};

// What the setup works out for a table with its parent key and its only candidate key, if any.
setup::TriggerPlan Plan(const std::string& table, const std::string& parent_key,
                        const std::string& candidate_key = "") {
  setup::TriggerPlan plan;
  plan.TableName = table;
  plan.ParentKey = parent_key;
  plan.CandidateKey = candidate_key;
  // Derived here so that the flag and the key cannot contradict each other: GROUPS with GROUP_ID
  // gives true, PEOPLEGROUPS, planned with its parent key alone, gives false. A caller that
  // changes CandidateKey afterwards has to set this as well.
  plan.SingleCandidateKey = !candidate_key.empty();
  return plan;
}

// Runs tables of statements through the two steps a statement takes: RewriteSql turns the text as
// the subsystem writes it into what is sent, and one PCDSQL object executes it. The cases of a
// table share that object and one library, so each sees what the ones before it changed, and many
// expected counts follow from earlier cases. Moving, adding or removing a case in the middle can
// therefore change the numbers further down. Direct access through dm_ bypasses the rewriting and
// is used to prepare rows and to look at them.
class StatementForms : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, and with it a new installation, so a
  // group renamed or a table dropped in one test is back in the next. The tests rely on this when
  // they expect the sample's four groups or FINANCE's original name, and they may run alone or in
  // any order.
  void SetUp() override {
    fusion::CallError error;
    app_ = dm_.factory().CreateApplication(fusion::kApplicationProgId, error);
    sql_ = dm_.factory().CreateSql(fusion::kSqlProgId, error);
    // Both pointers are used without a further check from here on. A fatal failure in SetUp also
    // makes googletest skip the test's body, so a missing object shows as this one failure and not
    // as a null pointer within a case.
    ASSERT_TRUE(app_ && sql_);
    // The SQL object works under the application's session: it gets the application's token before
    // a library is chosen and before EngineCode() is asked. Keep this order if a step is added.
    sql_->SetDST(app_->DST());
    // The library in which dm_ has prepared the queue table, and the one that Id reads from. A
    // test that switches sql_ to another library, as the one for the older queue does, must not
    // expect Id to follow.
    sql_->SetLibrary("LONDON");
    // Taken from the connected object and not written as a constant, so that RewriteSql works for
    // the engine the statements are really sent to. It needs the library chosen above.
    context_.engine = sql_->EngineCode();
    // What RewriteSql puts in for [OWNER], inside quotes as well: a row inserted with
    // '[OWNER].MATTER' is read back as DOCSADM.MATTER. The expected values and the SQL given
    // straight to dm_ spell this owner out, so a change here means changing them too.
    context_.owner = "DOCSADM";
    // The same text that the connection's look-up of serverproperty('ProductVersion') is expected
    // to return in the first test. The rewriting thus works from the version the embedded server
    // reports; change both together.
    context_.database_version = "15.0.4198.2";
    // Agrees with the compatibility level that the first test reads from sys.databases for this
    // library. As with the version, the two have to be kept equal by hand.
    context_.compatibility_level = "150";
    context_.dm_version = "16.7";
  }

  // Runs the table in order and checks each outcome.
  void Check(const std::vector<Form>& forms) {
    // The order is part of the test, as the cases are steps of one story on one connection. By
    // reference, since the texts can be long and nothing is changed in them.
    for (const auto& f : forms) {
      // Cases are written with the marker, so the rewriting is tested together with the library.
      // The expected messages, by contrast, are compared with what comes back after it, which is
      // why a refusal can name DM_LONDON.DOCSADM.GROUPS for a statement written with [OWNER].
      const std::string sent = RewriteSql(f.sql, context_);
      // Stays in force to the end of this pass of the loop, so each failure below, fatal or not,
      // carries the case's name and the text as it was really sent. Without it a failure would
      // only point into this shared function.
      SCOPED_TRACE(std::string(f.what) + "\n  sent: " + sent);
      // 0 means that the statement ran, any other value that it failed. The outcome is then read
      // from the same object through RowCount, RowsAffected, ColumnValue and the error members, so
      // nothing else may be executed on it before the checks of this case are done.
      const auto status = sql_->Execute(sent);
      // A refused statement is judged by its error alone. That it also changed nothing cannot be
      // seen here; the tables show it by a later case that counts rows or reads a value, such as
      // those named "nothing changed".
      if (!f.runs) {
        EXPECT_NE(status, 0);
        // The return value and the object's own error state must agree, because callers may look
        // at either one.
        EXPECT_NE(sql_->SqlErrorCode(), 0);
        EXPECT_NE(sql_->SqlErrorCode(), 9);
        // Tested on its own because a case may leave its refusal text out: the plain drop of a
        // missing trigger only says that it fails. Even then a description has to be there.
        EXPECT_FALSE(sql_->ErrorDescription().empty());
        // A part of the message is enough, so a case can name just the column or the construct
        // that matters. The full description is printed on failure, as the trace holds the
        // statement but not the answer.
        EXPECT_TRUE(Contains(sql_->ErrorDescription(), f.refusal)) << sql_->ErrorDescription();
        // A refusal tells itself apart from the server's own errors.
        EXPECT_EQ(StartsWith(sql_->ErrorDescription(), "[KestSync DM][Refused] "),
                  Contains(f.refusal, "not among the"))
            << sql_->ErrorDescription();
        // There is no result to read after a failure. The loop goes on with the same object, which
        // also tests that a failed statement leaves the connection usable for the next one.
        continue;
      }
      // Fatal, since the counts of later cases build on this one having run. In a helper such as
      // this it leaves only Check, not the test: statements that follow the Check call in a test's
      // body still run and may then fail as a consequence, so read the first failure first.
      ASSERT_EQ(status, 0) << sql_->ErrorDescription();
      // Not fatal, like the comparisons below: a wrong count is reported together with the wrong
      // values of the same case, and the following cases still run.
      if (f.rows != kAny) {
        EXPECT_EQ(sql_->RowCount(), f.rows);
      }
      // Apart from rows because the two answer different questions: an INSERT of one row has no
      // result rows and 1 here, a SELECT of one row has 1 there and 0 here.
      if (f.affected != kAny) {
        EXPECT_EQ(sql_->RowsAffected(), f.affected);
      }
      // Reads the row the object stands on straight after Execute, the first one, and never moves
      // on. Further rows are covered by rows alone, so a case that cares for order sorts the row
      // it wants to the top, often with DESC.
      for (std::size_t i = 0; i < f.first_row.size(); ++i) {
        // Goes on to the next column and does not end the loop: the values after an open place are
        // still compared.
        if (f.first_row[i] == kAnyValue) continue;
        // Columns are numbered from 1 in the SQL object and from 0 in the vector, hence the added
        // 1. Values are compared as exact text, with the case and blanks as stored, although the
        // server's own comparisons would pass over both: DOCS_USERS found by 'docs_users' must
        // still read DOCS_USERS.
        EXPECT_EQ(sql_->ColumnValue(static_cast<std::int32_t>(i + 1)), f.first_row[i])
            << "column " << i + 1;
      }
      for (std::size_t i = 0; i < f.columns.size(); ++i) {
        // Also numbered from 1. There is no skipping here: kAnyValue would be compared as a name,
        // so a list of names has to be given in full up to the last one that matters.
        EXPECT_EQ(sql_->ColumnName(static_cast<std::int32_t>(i + 1)), f.columns[i]);
      }
    }
  }

  // Looks up a SYSTEM_ID for use in a case's text or expected values, so that the tables need not
  // know the keys the sample hands out. It reads through dm_ and leaves the result held by sql_
  // alone. The condition goes into the statement as it stands and has to pick out one row, so the
  // callers give a unique name or a condition the sample meets once.
  std::string Id(const std::string& table, const std::string& condition) {
    // The owner is written out, since dm_.Value is given the text directly and nothing here
    // replaces [OWNER]. The library is fixed to LONDON as well, whatever library sql_ has been set
    // to.
    return dm_.Value("LONDON", "SELECT SYSTEM_ID FROM DOCSADM." + table + " WHERE " + condition);
  }

  // LONDON with the queue table and no trigger yet, as the setup finds a library it sets up.
  TempInstallation dm_{sample::LondonSetup::kQueueTable};
  // Declared after dm_, which matters at the end of a test: members are destroyed in reverse
  // order, so the SQL object and the application are released while the installation they came
  // from still exists. Putting them above dm_ would turn that round.
  std::shared_ptr<fusion::FusionApplication> app_;
  // The one object through which Check sends its statements. Tests also use it directly where they
  // need something other than a checked case: to install a trigger before the table starts, to
  // switch the library or to fetch a new key.
  std::shared_ptr<fusion::PCDSQL> sql_;
  // Filled once in SetUp and only read afterwards. A test that changes the library keeps this
  // context, which works as long as that library has the same owner and engine.
  SqlDialectContext context_;
};

// The look-ups come in the several spellings that different engines need for the same question,
// because the subsystem picks one by what it knows of the engine. Each has to get an answer in the
// form SQL Server gives it, down to the missing name of a computed column.
TEST_F(StatementForms, TheConnectionsLookUpsAndTableTestsAnswerAsTheServerDoes) {
  // The table test masks sysstat with 0xf and compares with 3, which marks a table; the trigger
  // tests further down use the same mask with 8. It counts 1 for an existing table and 0 for a
  // missing one, so a missing table is an answer here and no error, unlike the SELECT at the end.
  // The dictionary holds bare names: '[OWNER].PEOPLE' becomes 'DOCSADM.PEOPLE' and finds 0 rows
  // where 'PEOPLE' finds 1. Library names match in any case, as 'london' shows.
  Check({
      {"engine look-up", "SELECT DATABASE_ENGINE FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'london'",
       true, 1, 0, {"10"}},
      {"session user, in a column without name", "SELECT SESSION_USER", true, 1, 0, {"DOCSADM"}, {""}},
      {"server version", "select serverproperty('ProductVersion')", true, 1, 0, {"15.0.4198.2"}, {""}},
      {"database name", "SELECT DATABASE_NAME FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'LONDON'",
       true, 1, 0, {"DM_LONDON"}},
      {"compatibility level", "SELECT compatibility_level FROM sys.databases WHERE name = 'dm_london'",
       true, 1, 0, {"150"}},
      {"owner look-up", "SELECT LIBRARY_NAME, OWNER FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME IN ('LONDON', 'newyork')",
       true, 2, 0, {}, {"LIBRARY_NAME", "OWNER"}},
      {"table test, SQL Server", "select count(*) from sysobjects where id = object_id('[OWNER].NEEDS_UPDATING') and sysstat & 0xf = 3 ",
       true, 1, 0, {"1"}},
      {"table test of a ZR_ table, which is dbo's", "select count(*) from sysobjects where id = object_id('[OWNER].ZR_DOCSCOLUMN') and sysstat & 0xf = 3 ",
       true, 1, 0, {"1"}, {""}},
      {"table test of a missing table", "select count(*) from sysobjects where id = object_id('[OWNER].KEST_SETTINGS') and sysstat & 0xf = 3 ",
       true, 1, 0, {"0"}},
      {"table test, Sybase", "select count(*) from sysobjects where id = object_id('[OWNER].PEOPLE') ",
       true, 1, 0, {"1"}},
      {"table test of another owner's table", "select count(*) from sysobjects where id = object_id('OTHER.PEOPLE') ",
       true, 1, 0, {"0"}},
      {"table test, engine unknown", "SELECT COUNT(*) FROM [OWNER].DOCSTABLE WHERE UPPER(TABLE_NAME) = 'PEOPLE'",
       true, 1, 0, {"1"}},
      {"owner text inside quotes stays data", "SELECT COUNT(*) FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = '[OWNER].PEOPLE'",
       true, 1, 0, {"0"}},
      {"dictionary of ZR_ tables", "SELECT COLNAME FROM [OWNER].ZR_DOCSCOLUMN WHERE TBNAME = 'ZR_OFFICES' AND CMSKEY = 'P'",
       true, 1, 0, {"SYSTEM_ID"}},
      {"a statement the library rejects", "SELECT * FROM [OWNER].NO_SUCH_TABLE", false},
  });
}

// Follows the setup through its stages: the exclusion table is dropped if present, created,
// registered and filled, then the queue's columns are looked at, then a trigger is created,
// verified, ordered and removed. Each stage needs the one before it, so the refusals in between
// are placed where the object they need is just missing or just present.
TEST_F(StatementForms, TheSetupOfASourceLibraryRunsEachOfItsStatements) {
  // Sent with the line breaks and odd blanks the setup writes, since the library has to take the
  // text as it comes. The two columns allow NULL; uniqueness comes from the index created two
  // steps later, not from the table.
  const std::string exclusion_create =
      "CREATE TABLE [OWNER].KESTSYNC_EXCLUSION \r\n(TBNAME Varchar(32) NULL , \r\nCOLNAME Varchar(32) NULL) \r\n";
  // Made by the setup's own text builder and not copied here, so a change in the builder is run
  // against the library at once. The plan is the plain one: one parent key, one candidate key, no
  // foreign key and no exception for logins. The text goes through the rewriting in Check like the
  // others.
  const std::string trigger =
      setup::GenericTriggerText({}, Plan("GROUPS", "SYSTEM_ID", "GROUP_ID"), "May 4, 2022", false);
  // The unique index ignores case: MATTER / LAST_UPDATE is there from the seeding, so 'matter',
  // 'last_update' is refused. PEOPLE then has its one row replaced by PHONE, which is why the
  // eight columns a target receives are counted without PHONE and without the login columns and
  // LAST_UPDATE. The queue already has OLD_FOREIGN_KEY, so adding it fails and the same ALTER is
  // shown on the exclusion table. No trigger exists at the start: the listing has exactly the one
  // created here, and the last count is 0 after the guarded drop.
  Check({
      {"guarded drop of the missing exclusion table", "if exists \r\n(select * from sysobjects \r\nwhere id = object_id('[OWNER].KESTSYNC_EXCLUSION') \r\nand sysstat & 0xf = 3) \r\ndrop table [OWNER].KESTSYNC_EXCLUSION",
       true, 0, 0},
      {"exclusion table", exclusion_create, true, 0, 0},
      {"exclusion grant", "GRANT SELECT, INSERT, UPDATE, DELETE ON [OWNER].KESTSYNC_EXCLUSION TO DOCS_USERS\r\n", true},
      {"exclusion index", "CREATE UNIQUE INDEX KESTSYNC_EXCLUSION_INDEX ON [OWNER].KESTSYNC_EXCLUSION\r\n(TBNAME, COLNAME)", true},
      {"exclusion registration", "INSERT INTO [OWNER].DOCSTABLE (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION, USER_MODIFIABLE, VALIDATION_TABLE, IMPORT_INTO) VALUES(900001, 'KESTSYNC_EXCLUSION', 'KESTSYNC created 12-14-2026', 'Y', 'N', 'N')",
       true, 0, 1},
      {"its old column rows", "DELETE FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'KESTSYNC_EXCLUSION'", true, 0, 0},
      {"exclusion column registration", "INSERT INTO [OWNER].DOCSCOLUMN (SYSTEM_ID, TBNAME, FTBNAME, FCOLNAME, CREATOR, PROTECTED, VISIBLEINLIST, USER_MODIFIABLE, USER_ADDED, REQUIRED, ALLUPPER, ALLOWNULLS, OBJECTTYPE, CMSKEY, KEYGROUP, COLNAME, PROMPT, CMSTYPE, COL_LENGTH) VALUES (900002, 'KESTSYNC_EXCLUSION',  '', '', '[OWNER]', 'N', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'EDIT', 'N', '', 'TBNAME', 'Table Name', 0, 32)",
       true, 0, 1},
      {"the owner in the literal became the creator", "SELECT CREATOR, FTBNAME, CMSTYPE, COL_LENGTH FROM [OWNER].DOCSCOLUMN WHERE SYSTEM_ID = 900002", true, 1, 0, {"DOCSADM", "", "0", "32"}},
      {"a grant on a missing table", "GRANT SELECT, INSERT, UPDATE, DELETE ON [OWNER].NOPE TO DOCS_USERS\r\n", false},
      {"exclusion seed 1", "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE COLNAME = 'LAST_UPDATE'", true, 0, 0},
      {"exclusion seed 2", "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) SELECT TBNAME, COLNAME FROM [OWNER].DOCSCOLUMN WHERE COLNAME = 'LAST_UPDATE'", true},
      {"exclusion seed 3", "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE COLNAME IN (SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS') AND TBNAME IN (SELECT TBNAME FROM [OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS')", true},
      {"exclusion seed 4", "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) SELECT TBNAME, COLNAME FROM [OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS' AND (TBNAME IN (SELECT TABLE_NAME FROM [OWNER].DOCSTABLE WHERE VALIDATION_TABLE = 'Y')  OR TBNAME IN ('PEOPLE', 'GROUPS'))", true},
      {"exclusion holds LAST_UPDATE of MATTER", "SELECT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = 'MATTER'", true, 1, 0, {"LAST_UPDATE"}},
      {"the duplicate is refused by the unique index", "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) VALUES('matter', 'last_update')", false},
      {"exclusion editor: excluded columns", "SELECT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = 'people' ORDER BY COLNAME", true, 1, 0, {"LAST_UPDATE"}},
      {"exclusion editor: cleared", "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = 'PEOPLE'", true, 0, 1},
      {"exclusion editor: excluded", "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) VALUES('PEOPLE', 'PHONE')", true, 0, 1},
      {"what the targets receive of a person", "SELECT DISTINCT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PEOPLE' AND COLNAME NOT IN ('LAST_LOGIN_DATE', 'LAST_LOGIN_TIME', 'LAST_UPDATE') AND COLNAME NOT IN (SELECT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = 'PEOPLE' AND COLNAME IS NOT NULL) ORDER BY COLNAME",
       true, 8, 0, {"DISABLED"}},
      {"queue column check", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME = 'OLD_FOREIGN_KEY' AND TBNAME = 'NEEDS_UPDATING'", true, 1, 0, {"1"}},
      {"queue column upgrade", "ALTER TABLE [OWNER].NEEDS_UPDATING ADD OLD_FOREIGN_KEY VARCHAR(128) NULL", false},
      {"queue column added to an older queue", "ALTER TABLE [OWNER].KESTSYNC_EXCLUSION ADD NOTE VARCHAR(128) NULL", true, 0, 0},
      {"foreign key of a table", "SELECT FTBNAME, FCOLNAME, COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY IN ('X')",
       true, 1, 0, {"CLIENT", "SYSTEM_ID", "CLIENT_ID"}},
      {"guarded drop of a missing trigger", "if exists (select * from sysobjects \r\nwhere id = object_id('[OWNER].GROUPS_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8) \r\ndrop trigger [OWNER].GROUPS_NEEDS_UPDATING", true},
      {"plain drop of a missing trigger fails", "drop trigger [OWNER].GROUPS_NEEDS_UPDATING", false},
      {"trigger text", trigger, true, 0, 0},
      {"a trigger on a missing table", "CREATE TRIGGER [OWNER].NOPE_NEEDS_UPDATING ON [OWNER].NOPE FOR INSERT AS SELECT 1", false},
      {"trigger verification", "Select Count(*) from sysobjects \r\nwhere id = object_id('[OWNER].GROUPS_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8 ",
       true, 1, 0, {"1"}},
      {"trigger verification, code 4", "Select Count(*) From Systriggers \r\nwhere trigname = '[OWNER].GROUPS_NEEDS_UPDATING'", true, 1, 0, {"1"}},
      {"firing order", "exec sp_settriggerorder @triggername = '[OWNER].GROUPS_NEEDS_UPDATING', @order = 'Last', @stmttype = 'INSERT'", true},
      {"firing order of a missing trigger", "exec sp_settriggerorder @triggername = '[OWNER].NOPE_NEEDS_UPDATING', @order = 'First', @stmttype = 'INSERT'", false},
      {"installed triggers", "SELECT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' AND A.PARENT_OBJ = B.ID ORDER BY A.NAME",
       true, 1, 0, {"GROUPS_NEEDS_UPDATING", "GROUPS"}, {"TRIGGER", "TABLE"}},
      {"candidate tables", "SELECT DISTINCT TABLE_NAME, SYSTEM_ID FROM [OWNER].DOCSTABLE WHERE (VALIDATION_TABLE = 'Y' OR TABLE_NAME IN (SELECT DISTINCT FTBNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PROFILE') OR TABLE_NAME IN ('REMOTE_LIBRARIES', 'DOCSERVERS', 'APPS', 'GROUPS')) ORDER BY TABLE_NAME",
       true, kAny, 0, {"APPS"}},
      {"ZR_ candidate tables", "SELECT DISTINCT TABLE_NAME, SYSTEM_ID FROM [OWNER].ZR_DOCSTABLE WHERE VALIDATION_TABLE = 'Y' ORDER BY TABLE_NAME", true, 1, 0, {"ZR_OFFICES"}},
      {"PROFILE's lookup tables", "SELECT DISTINCT FTBNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PROFILE' AND CMSKEY = 'F' ORDER BY FTBNAME",
       true, 3, 0, {"DOCUMENTTYPES"}},
      {"trigger table list of the main window", "SELECT DISTINCT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' AND A.PARENT_OBJ = B.ID AND (B.NAME IN (SELECT TABLE_NAME FROM [OWNER].DOCSTABLE WHERE VALIDATION_TABLE = 'Y' OR TABLE_NAME IN ('REMOTE_LIBRARIES', 'DOCSERVERS', 'APPS', 'APP_FILE_EXTNS', 'LAUNCH_METHODS', 'GROUPS', 'STOPWORDS', 'PEOPLEGROUPS', 'NETWORK_ALIASES', 'FORM_USER', 'VOZARODE_ZODA', 'FORMS', 'SEARCH_FORM', 'USER_ENTRY_FORM', 'LOOKUP_SECURITY')))",
       true, 1, 0, {"GROUPS_NEEDS_UPDATING", "GROUPS"}},
      {"guarded drop of the trigger", "if exists (select * from sysobjects \r\nwhere id = object_id('[OWNER].GROUPS_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8) \r\ndrop trigger [OWNER].GROUPS_NEEDS_UPDATING", true},
      {"the trigger is gone", "Select Count(*) from sysobjects \r\nwhere id = object_id('[OWNER].GROUPS_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8 ",
       true, 1, 0, {"0"}},
  });
}

// The trigger texts differ by table: the generic form with and without a foreign key, the login
// exception, the membership form, the fixed form and a table that belongs to another owner. All
// are created side by side in one library, so this also shows that they do not get in each other's
// way.
TEST_F(StatementForms, EachFormOfQueueTriggerIsCreatedVerifiedAndOrdered) {
  // The generic form with a candidate key and a foreign candidate key, for MATTER.
  setup::TriggerRun some_targets;
  // The single quotes are part of the value: the list is SQL text naming one target. The other
  // triggers of this test are built with a default run, so only MATTER's is limited to chosen
  // targets.
  some_targets.TargetList = "'NEWYORK'";
  // Set together with the list above, so that the run describes a choice of some targets and not
  // all of them. Changing one without the other would describe a run that contradicts itself.
  some_targets.AllTargetsTicked = false;
  // Starts from the helper's plan, which knows only the table's own keys; the members set below
  // add the reference to CLIENT. They describe what the first cases of the table read from the
  // dictionary, so plan and sample have to stay in step.
  setup::TriggerPlan plan = Plan("MATTER", "SYSTEM_ID", "MATTER_ID");
  // The flag that goes with the four names set below it; they describe one reference,
  // MATTER.CLIENT_ID to CLIENT.SYSTEM_ID.
  plan.HasForeignKey = true;
  // A column of MATTER, holding the SYSTEM_ID of a client, so a number. It must not be mixed up
  // with the column of the same name in CLIENT, set below as ForeignCandidateKey, which holds the
  // readable key such as C001.
  plan.ForeignKeyColumn = "CLIENT_ID";
  plan.ForeignTable = "CLIENT";
  plan.ForeignColumn = "SYSTEM_ID";
  // The column of CLIENT that a person would know the client by. Another library can number the
  // same client differently, so the readable key and not the SYSTEM_ID identifies it there; the
  // statement builder's templates look a client up in the same way.
  plan.ForeignCandidateKey = "CLIENT_ID";
  // Kept in a variable because it is sent twice: the first time it creates the trigger, the second
  // time the same text has to be refused, as a trigger of that name then exists.
  const std::string matter = setup::GenericTriggerText(some_targets, plan, "May 4, 2022", false);
  // PEOPLE's login exception.
  setup::TriggerPlan people_plan = Plan("PEOPLE", "SYSTEM_ID", "USER_ID");
  // The login exception works from a list of columns, which here leaves out the sample's login
  // columns. Real column names are needed, as the trigger is created against the existing PEOPLE
  // table.
  people_plan.PeopleColumns = {"FULL_NAME", "PRIMARY_GROUP", "SYSTEM_ID", "USER_ID"};
  // The last argument, false in the other calls, asks for the form with the login exception. The
  // trigger is also ordered First below, where the generic ones are ordered Last.
  const std::string people = setup::GenericTriggerText({}, people_plan, "May 4, 2022", true);
  // The membership form walks the inserted and the deleted rows.
  setup::TriggerPlan membership_plan = Plan("PEOPLEGROUPS", "PEOPLE_SYSTEM_ID");
  // Set by hand. The sample has no group whose name starts with ZZINT, as the case "wall groups"
  // shows with its count of 0, so a count taken from the library would not describe a plan with
  // wall groups.
  membership_plan.WallGroupCount = 1;
  // This builder takes no TriggerRun, and the plan above has no candidate key either: a membership
  // is known by the person and the group it joins, not by a key of its own.
  const std::string memberships = setup::MembershipTriggerText(membership_plan, "May 4, 2022");
  // Needs nothing but the table's name, as this text does not depend on keys or chosen targets.
  // The same function supplies the trigger of another fixed table in the test of the wall links.
  const std::string lookup_security = setup::FixedTriggerText("LOOKUP_SECURITY");
  // A ZR_ table and its trigger belong to dbo.
  const std::string offices = setup::GenericTriggerText(
      {}, Plan("ZR_OFFICES", "SYSTEM_ID", "OFFICE_ID"), "May 4, 2022", false);
  // Counts 1 when a trigger of that name exists and 0 when not, and so serves both after a
  // creation and after a removal. The value 8 under the mask marks a trigger; the table test uses
  // 3, so a table of the same name would not be counted.
  auto verify = [](const std::string& trigger) {
    return "Select Count(*) from sysobjects \r\nwhere id = object_id('[OWNER]." + trigger + "') \r\nand sysstat & 0xf = 8 ";
  };
  // Both the trigger's name and the position end up inside quoted literals, so the rewriting has
  // to replace the owner within quotes here. The position is First or Last; the statement type is
  // INSERT in both.
  auto order = [](const std::string& trigger, const std::string& position) {
    return "exec sp_settriggerorder @triggername = '[OWNER]." + trigger + "', @order = '" + position + "', @stmttype = 'INSERT'";
  };
  // Runs without an error whether or not the trigger exists, which lets the setup send it before
  // each creation. The case "generic form" uses it while nothing is there yet, a later one to
  // remove a trigger that is.
  auto guarded_drop = [](const std::string& trigger) {
    return "if exists (select * from sysobjects \r\nwhere id = object_id('[OWNER]." + trigger + "') \r\nand sysstat & 0xf = 8) \r\ndrop trigger [OWNER]." + trigger;
  };
  // First the keys are discovered as the plans above state them. Five triggers are then created,
  // on MATTER, PEOPLE, PEOPLEGROUPS, LOOKUP_SECURITY and ZR_OFFICES; the second sending of
  // MATTER's text fails and adds none, so both listings have 5 rows, and by name LOOKUP_SECURITY
  // comes first. ZR_OFFICES belongs to dbo, yet its trigger has to be found under the ordinary
  // owner's name in the verification, the ordering and the guarded drop. After that drop its count
  // is 0.
  Check({
      {"the key discovery: parent key", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY = 'P'", true, 1, 0, {"SYSTEM_ID"}},
      {"candidate key", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY IN ('C')", true, 1, 0, {"MATTER_ID"}},
      {"foreign candidate key", "SELECT FTBNAME, FCOLNAME, COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY IN ('X')",
       true, 1, 0, {"CLIENT", "SYSTEM_ID", "CLIENT_ID"}},
      {"the foreign table's candidate key", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'CLIENT' AND CMSKEY IN ('C')", true, 1, 0, {"CLIENT_ID"}},
      {"LAST_UPDATE listed", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND COLNAME = 'LAST_UPDATE'", true, 1, 0, {"1"}},
      {"login time listed", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PEOPLE' AND COLNAME = 'LAST_LOGIN_TIME'", true, 1, 0, {"1"}},
      {"wall groups", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'ZZINT%'", true, 1, 0, {"0"}},
      {"audit table", "select count(*) from sysobjects where id = object_id('[OWNER].KEST_AUDIT_PG') and sysstat & 0xf = 3 ", true, 1, 0, {"0"}},
      {"archive table", "select count(*) from sysobjects where id = object_id('[OWNER].NEEDS_ARCHIVING') and sysstat & 0xf = 3 ", true, 1, 0, {"0"}},
      {"ZR_ parent key", "SELECT COLNAME FROM [OWNER].ZR_DOCSCOLUMN WHERE TBNAME = 'ZR_OFFICES' AND CMSKEY = 'P'", true, 1, 0, {"SYSTEM_ID"}},
      {"generic form", guarded_drop("MATTER_NEEDS_UPDATING"), true, 0, 0},
      {"generic form created", matter, true, 0, 0},
      {"generic form verified", verify("MATTER_NEEDS_UPDATING"), true, 1, 0, {"1"}},
      {"generic form ordered last", order("MATTER_NEEDS_UPDATING", "Last"), true, 0, 0},
      {"a second trigger of that name is refused", matter, false},
      {"login form", people, true},
      {"login form verified", verify("PEOPLE_NEEDS_UPDATING"), true, 1, 0, {"1"}},
      {"login form ordered first", order("PEOPLE_NEEDS_UPDATING", "First"), true},
      {"membership form", memberships, true},
      {"membership form verified", verify("PEOPLEGROUPS_NEEDS_UPDATING"), true, 1, 0, {"1"}},
      {"fixed form", lookup_security, true},
      {"fixed form verified, code 4", "Select Count(*) From Systriggers \r\nwhere trigname = '[OWNER].LOOKUP_SECURITY_NEEDS_UPDATING'", true, 1, 0, {"1"}},
      {"ZR_ table", offices, true},
      {"ZR_ table verified as dbo's", verify("ZR_OFFICES_NEEDS_UPDATING"), true, 1, 0, {"1"}},
      {"ZR_ table verified as dbo's, code 4", "Select Count(*) From Systriggers \r\nwhere trigname = '[OWNER].ZR_OFFICES_NEEDS_UPDATING'", true, 1, 0, {"1"}},
      {"ZR_ table ordered", order("ZR_OFFICES_NEEDS_UPDATING", "Last"), true},
      {"installed triggers", "SELECT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' AND A.PARENT_OBJ = B.ID ORDER BY A.NAME",
       true, 5, 0, {"LOOKUP_SECURITY_NEEDS_UPDATING", "LOOKUP_SECURITY"}},
      {"triggers to remove", "SELECT A.NAME AS 'TRIGGER', B.NAME AS 'TABLE' FROM SYSOBJECTS A, SYSOBJECTS B WHERE A.NAME LIKE '%_NEEDS_UPDATING' AND A.TYPE = 'TR' AND A.PARENT_OBJ = B.ID",
       true, 5},
      {"ZR_ trigger removed", guarded_drop("ZR_OFFICES_NEEDS_UPDATING"), true},
      {"and gone", verify("ZR_OFFICES_NEEDS_UPDATING"), true, 1, 0, {"0"}},
  });
}

// An older queue lacks two columns that later versions write. The upgrade looks in the dictionary,
// adds what is missing to the table and registers it; the last two cases show that a column added
// this way behaves like one the table was created with.
TEST_F(StatementForms, TheUpgradeOfAnOlderQueueRunsEachOfItsStatements) {
  // LONDON has its queue from the fixture, with the newer columns. NEWYORK has none, as the first
  // case confirms, so an old one can be created there. The statements of this test go to NEWYORK
  // from here on.
  sql_->SetLibrary("NEWYORK");
  // A key handed out by the library itself, so that the new dictionary row cannot collide with an
  // existing one. It is fetched before the table is built because two texts need it: the
  // registration and the case that reads the row back.
  const std::string key = std::to_string(sql_->GetNextKey("SYSTEMKEY"));
  // The owner appears twice with different purposes: as the qualifier of the table and, in quotes,
  // as the value of CREATOR. Both are replaced, so the row read back has DOCSADM as its creator.
  // The length of 128 is that of the column the ALTER adds.
  const std::string registration =
      "INSERT INTO [OWNER].DOCSCOLUMN (SYSTEM_ID, TBNAME, FTBNAME, FCOLNAME, CREATOR, PROTECTED, VISIBLEINLIST, USER_MODIFIABLE, USER_ADDED, REQUIRED, ALLUPPER, ALLOWNULLS, OBJECTTYPE, CMSKEY, KEYGROUP, COLNAME, PROMPT, CMSTYPE, COL_LENGTH) VALUES (" +
      key + ", 'NEEDS_UPDATING',  '', '', '[OWNER]', 'N', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'EDIT', 'N', '', 'OLD_FOREIGN_KEY', 'Original Foreign Key', 0, 128)";
  // The table is created without OLD_FOREIGN_KEY and LAST_UPDATE, so each can be added once; the
  // second attempt at LAST_UPDATE must fail and not pass silently. The new row stores 'c001' and
  // is found by 'C001', which shows that the added text column got the server's collation too. It
  // reads back as 'c001', since only the comparison ignores case. TABLE_NAME comes back as
  // DOCSADM.MATTER, matching the second entry of the IN list after the rewriting.
  Check({
      {"no queue here", "select count(*) from sysobjects where id = object_id('[OWNER].NEEDS_UPDATING') and sysstat & 0xf = 3 ", true, 1, 0, {"0"}},
      {"a queue of an older version", "CREATE TABLE [OWNER].NEEDS_UPDATING \r\n(TABLE_NAME Varchar(32) NULL , \r\nLOCKED_BY Varchar(32) NULL , \r\nSID Int NULL , \r\nRETRY_COUNT Int NULL , \r\nSTATUS Int NULL , \r\nOLD_CANDIDATE_KEY Varchar(64) NULL, \r\nTARGET_LIBRARY Varchar(32) NULL, \r\nLOCK_TIME DateTime NULL) \r\n",
       true, 0, 0},
      {"OLD_FOREIGN_KEY not registered", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME = 'OLD_FOREIGN_KEY' AND TBNAME = 'NEEDS_UPDATING'", true, 1, 0, {"0"}},
      {"OLD_FOREIGN_KEY added", "ALTER TABLE [OWNER].NEEDS_UPDATING ADD OLD_FOREIGN_KEY VARCHAR(128) NULL", true, 0, 0},
      {"and registered", registration, true, 0, 1},
      {"registered with the owner as creator", "SELECT CREATOR, COL_LENGTH FROM [OWNER].DOCSCOLUMN WHERE SYSTEM_ID = " + key, true, 1, 0, {"DOCSADM", "128"}},
      {"LAST_UPDATE not registered", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME = 'LAST_UPDATE' AND TBNAME = 'NEEDS_UPDATING'", true, 1, 0, {"0"}},
      {"LAST_UPDATE added", "ALTER TABLE [OWNER].NEEDS_UPDATING ADD LAST_UPDATE DATETIME NULL", true, 0, 0},
      {"a column added twice is refused", "ALTER TABLE [OWNER].NEEDS_UPDATING ADD LAST_UPDATE DATETIME NULL", false},
      {"a queue row of the new layout", "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE) VALUES ('LONDON', '[OWNER].MATTER', 7, 0, '', 'M001', 'c001', 0, GETUTCDATE())",
       true, 0, 1},
      {"the added columns work as created ones", "SELECT TABLE_NAME, OLD_FOREIGN_KEY FROM [OWNER].NEEDS_UPDATING WHERE OLD_FOREIGN_KEY = 'C001' AND LAST_UPDATE <= GETUTCDATE() AND TABLE_NAME IN ('MATTER', '[OWNER].MATTER')",
       true, 1, 0, {"DOCSADM.MATTER", "c001"}},
  });
}

// Follows a queue from empty through seeding, locking, finishing and the windows' listings. Nearly
// every count depends on the rows left by the cases before, so the numbers are best read as one
// running total.
TEST_F(StatementForms, SeedingAndDrainingTheQueueRunAndCountTheirRows) {
  // The group whose queue row is retried, unlocked and removed below. DOCS_USERS has to be among
  // the two rows that the batch lock takes by SID only if its lock is to be seen; the later cases
  // name it by SID alone and work either way.
  const std::string groups = Id("GROUPS", "GROUP_ID = 'DOCS_USERS'");
  // Four groups for one target give 4 rows; two departments for three libraries give 6, together
  // 10. The 2 aimed at LONDON go, leaving 8. One group is finished, leaving 3 of GROUPS, which the
  // end of the batch unlocks. SYDNEY's 2 departments are locked and one row of PEOPLE is added.
  // The summary then has 4 lines, of 2, 2, 3 and 1 rows, and the detail has 8. NOT EXISTS in the
  // seeding keeps rows that already wait from being queued again.
  Check({
      {"seeding: the key column", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'GROUPS' AND CMSKEY = 'P' ORDER BY COLNAME", true, 1, 0, {"SYSTEM_ID"}},
      {"seeding for a target clears its rows", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE (TABLE_NAME = '[OWNER].GROUPS' OR TABLE_NAME = 'GROUPS') AND TARGET_LIBRARY = 'NEWYORK' AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL) AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL)", true, 0, 0},
      {"seeding for every library clears its rows", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = '[OWNER].DEPARTMENT' AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL) AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL)", true, 0, 0},
      {"seeding with DISTINCT", "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) SELECT DISTINCT 'NEWYORK', '[OWNER].GROUPS', A.SYSTEM_ID, 0, '', '', 0, GETUTCDATE() FROM [OWNER].GROUPS A WHERE NOT EXISTS (SELECT * FROM [OWNER].NEEDS_UPDATING Q WHERE Q.SID = A.SYSTEM_ID AND Q.TARGET_LIBRARY = 'NEWYORK' AND (Q.TABLE_NAME = '[OWNER].GROUPS' OR Q.TABLE_NAME = 'GROUPS') AND (Q.STATUS = 0 OR Q.STATUS IS NULL) AND (Q.LOCKED_BY = '' OR Q.LOCKED_BY IS NULL))",
       true, 0, 4},
      {"seeding for every remote library", "INSERT INTO [OWNER].NEEDS_UPDATING (SID, STATUS, LOCKED_BY, TABLE_NAME, TARGET_LIBRARY, RETRY_COUNT, OLD_CANDIDATE_KEY, LAST_UPDATE) SELECT A.SYSTEM_ID, 0, '', '[OWNER].DEPARTMENT', R.LIBRARY_NAME, 0, '', GETUTCDATE() FROM [OWNER].DEPARTMENT A, [OWNER].REMOTE_LIBRARIES R WHERE R.SYSTEM_ID <> 0 AND NOT EXISTS (SELECT * FROM [OWNER].NEEDS_UPDATING Q WHERE Q.SID = A.SYSTEM_ID AND Q.TARGET_LIBRARY = R.LIBRARY_NAME AND (Q.TABLE_NAME = '[OWNER].DEPARTMENT' OR Q.TABLE_NAME = 'DEPARTMENT') AND (Q.STATUS = 0 OR Q.STATUS IS NULL) AND (Q.LOCKED_BY = '' OR Q.LOCKED_BY IS NULL))",
       true, 0, 6},
      {"count of one table and target", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE STATUS = 0 AND TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')",
       true, 1, 0, {"4"}},
      {"count of the whole queue", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING", true, 1, 0, {"10"}},
      {"queue rows aimed at the source itself", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = 'LONDON'", true, 0, 2},
      {"lock a batch", "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION1' FROM (SELECT TOP 2 * FROM [OWNER].NEEDS_UPDATING WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS') ORDER BY SID) AS NA WHERE NEEDS_UPDATING.SID = NA.SID AND (NEEDS_UPDATING.STATUS = 0 OR NEEDS_UPDATING.STATUS IS NULL) AND (NEEDS_UPDATING.LOCKED_BY = '' OR NEEDS_UPDATING.LOCKED_BY IS NULL) AND NEEDS_UPDATING.TARGET_LIBRARY = 'NEWYORK' AND NEEDS_UPDATING.TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')",
       true, 0, 2},
      {"fetch the locked rows", "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS') AND TARGET_LIBRARY = 'NEWYORK' AND STATUS = 1 AND LOCKED_BY = 'workstation1' ORDER BY SID",
       true, 2, 0, {}, {"SID", "OLD_CANDIDATE_KEY", "OLD_FOREIGN_KEY"}},
      {"retry count", "SELECT RETRY_COUNT FROM [OWNER].NEEDS_UPDATING  WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')  AND SID = " + groups,
       true, 1, 0, {"0"}},
      {"unlock with the retry count raised", "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 0, LOCKED_BY = '', RETRY_COUNT = 1  WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')  AND SID = " + groups,
       true, 0, 1},
      {"row done", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')  AND SID = " + groups,
       true, 0, 1},
      {"end of batch", "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 0, LOCKED_BY = '' WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')",
       true, 0, 3},
      {"lock without a batch size", "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'WORKSTATION1' WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = 'SYDNEY' AND TABLE_NAME IN ('DEPARTMENT', '[OWNER].DEPARTMENT')",
       true, 0, 2},
      {"parent re-queue check", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE SID = 5 AND TABLE_NAME = '[OWNER].PEOPLE' AND TARGET_LIBRARY = 'NEWYORK'", true, 1, 0, {"0"}},
      {"parent re-queue", "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, SID, STATUS, LOCKED_BY, TABLE_NAME, OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) VALUES('NEWYORK', 5, 0, '', '[OWNER].PEOPLE', '', 0, GETUTCDATE())",
       true, 0, 1},
      {"parent test, person", "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE SYSTEM_ID = 5", true, 1, 0, {"0"}},
      {"parent test, group", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + groups, true, 1, 0, {"1"}},
      {"failed membership row dropped", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE SID = 5 AND TABLE_NAME = '[OWNER].PEOPLEGROUPS' AND TARGET_LIBRARY = 'NEWYORK'", true, 0, 0},
      {"membership clean-up", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE (TABLE_NAME = 'PEOPLEGROUPS' OR TABLE_NAME = '[OWNER].PEOPLEGROUPS') AND SID NOT IN (SELECT SYSTEM_ID FROM [OWNER].PEOPLE) AND SID NOT IN (SELECT SYSTEM_ID FROM [OWNER].GROUPS)",
       true, 0, 0},
      {"groups without members", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID NOT IN (SELECT GROUPS_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS)", true, 0, 0},
      {"groups without aliases", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID NOT IN (SELECT PERSONORGROUP FROM [OWNER].NETWORK_ALIASES)", true, 4},
      {"people without aliases", "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PERSONORGROUP FROM [OWNER].NETWORK_ALIASES)", true, 2},
      {"SUBCATMAP keys switched", "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'X' WHERE TBNAME = 'SUBCATMAP' AND CMSKEY = 'F' AND COLNAME IN ('DOCTYPELINK', 'SUBCATLINK', 'MATLINK')", true, 0, 0},
      {"DTMAP keys switched", "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = '' WHERE TBNAME = 'DTMAP' AND CMSKEY = 'C' AND COLNAME = 'DTMAP_ID'", true, 0, 0},
      {"lookup tables with trustees", "SELECT DISTINCT DT.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS LEFT OUTER JOIN [OWNER].DOCSTABLE DT ON DT.SYSTEM_ID = LS.TBL_LINK",
       true, 1, 0, {"CLIENT"}},
      {"orphaned trustees", "DELETE FROM [OWNER].LOOKUP_SECURITY WHERE TBL_LINK = (SELECT SYSTEM_ID FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = 'CLIENT') AND LOOKUP_ID NOT IN (SELECT SYSTEM_ID FROM [OWNER].CLIENT)",
       true, 0, 0},
      {"pending rows summary", "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", COUNT(*) AS \"TOTAL\", LOCKED_BY AS \"LOCKED BY\" FROM [OWNER].NEEDS_UPDATING GROUP BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY",
       true, 4, 0, {"DOCSADM.DEPARTMENT", "NEWYORK", "2", ""}, {"TABLE", "TARGET LIB", "TOTAL", "LOCKED BY"}},
      {"pending rows detail", "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", SID AS \"SID\", RETRY_COUNT AS \"RETRY COUNT\", LOCKED_BY AS \"LOCKED BY\", OLD_CANDIDATE_KEY AS \"OLD CANDIDATE KEY\", OLD_FOREIGN_KEY AS \"OLD FOREIGN KEY\" FROM [OWNER].NEEDS_UPDATING ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY",
       true, 8, 0, {}, {"TABLE", "TARGET LIB", "SID", "RETRY COUNT", "LOCKED BY", "OLD CANDIDATE KEY", "OLD FOREIGN KEY"}},
  });
  // The queue's own date is a server date in the read form.
  const std::string queued = dm_.Value("LONDON", "SELECT LAST_UPDATE FROM DOCSADM.NEEDS_UPDATING WHERE SID = 5");
  // Ten characters of date, a blank and eight of time make 19, so there is no fraction of a
  // second. The row is the one for SID 5 that the parent re-queue inserted with GETUTCDATE().
  EXPECT_EQ(queued.size(), 19u) << queued;
  // Position 4, counted from 0, follows the four digits of the year: the year comes first, unlike
  // in the form the server uses when it writes a date as text.
  EXPECT_EQ(queued[4], '-');
  // Position 10 parts the date from the time. A blank is demanded here and not the letter T, which
  // the library accepts in literals but does not hand out.
  EXPECT_EQ(queued[10], ' ');
}

// The lock limits a batch by TOP in a sub-query and then joins it back by SID. As a table's row
// can be queued more than once under the same SID, the join may lock more rows than TOP names, and
// that is wanted: duplicates are dealt with together.
TEST_F(StatementForms, BatchLockTakesTheFirstRowsBySidWithTheirDuplicates) {
  // Waiting rows of GROUPS for NEWYORK with SIDs 7, 3, 9 and 7; others that must stay.
  for (const char* row : {"('GROUPS', 7, 0, '', 'NEWYORK')", "('DOCSADM.GROUPS', 3, 0, NULL, 'NEWYORK')",
                          "('GROUPS', 9, NULL, '', 'NEWYORK')", "('GROUPS', 7, 0, '', 'NEWYORK')",
                          "('GROUPS', 3, 0, '', 'SYDNEY')", "('PEOPLE', 3, 0, '', 'NEWYORK')",
                          "('GROUPS', 1, 1, 'OTHERPC', 'NEWYORK')", "('OTHER.GROUPS', 2, 0, '', 'NEWYORK')"}) {
    // Exec gives back the number of rows changed, so 1 means that this row is in. The texts name
    // DOCSADM directly because they do not pass through RewriteSql. The rows that must stay differ
    // from the wanted ones in one respect each: another target, another table, an existing lock or
    // another owner.
    ASSERT_EQ(dm_.Exec("LONDON", std::string("INSERT INTO NEEDS_UPDATING (TABLE_NAME, SID, STATUS, "
                                             "LOCKED_BY, TARGET_LIBRARY) VALUES ") + row),
              1)
        << dm_.last_error();
  }
  // Waiting for this table and target are SIDs 3, 7, 7 and 9. TOP 2 by SID gives 3 and one 7;
  // joined by SID they match 3 rows, as the second 7 comes along, and 9 waits for the next batch.
  // A NULL in STATUS or LOCKED_BY counts as waiting and free, which lets SID 3 with its NULL lock
  // be taken. The outer WHERE repeats the conditions, since the join by SID alone would also catch
  // SID 3 of PEOPLE and of SYDNEY.
  Check({{"lock two", "UPDATE [OWNER].NEEDS_UPDATING SET STATUS = 1, LOCKED_BY = 'PC1' FROM (SELECT TOP 2 * FROM [OWNER].NEEDS_UPDATING WHERE (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS NULL) AND TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS') ORDER BY SID) AS NA WHERE NEEDS_UPDATING.SID = NA.SID AND (NEEDS_UPDATING.STATUS = 0 OR NEEDS_UPDATING.STATUS IS NULL) AND (NEEDS_UPDATING.LOCKED_BY = '' OR NEEDS_UPDATING.LOCKED_BY IS NULL) AND NEEDS_UPDATING.TARGET_LIBRARY = 'NEWYORK' AND NEEDS_UPDATING.TABLE_NAME IN ('GROUPS', '[OWNER].GROUPS')",
          true, 0, 3}});
  // Read through dm_ and not through the object that took the lock, and sorted by SID so that the
  // places below are fixed. The two rows of SID 7 are alike in what is compared, so their order
  // among themselves does not matter.
  const auto locked = dm_.Rows("LONDON", "SELECT TABLE_NAME, SID, TARGET_LIBRARY FROM NEEDS_UPDATING "
                                         "WHERE LOCKED_BY = 'PC1' ORDER BY SID");
  // Fatal because the next lines index into the result: with fewer rows they would read beyond its
  // end.
  ASSERT_EQ(locked.size(), 3u);
  // Compared with all three columns, as SID 3 was inserted three times. Only the one stored under
  // DOCSADM.GROUPS for NEWYORK may be locked; the one for SYDNEY and the one of PEOPLE must not
  // be.
  EXPECT_EQ(locked[0], (std::vector<std::string>{"DOCSADM.GROUPS", "3", "NEWYORK"}));
  EXPECT_EQ(locked[1][1], "7");
  // The duplicate. Had the lock stopped at exactly two rows, this one would still be waiting and
  // would be processed a second time by another batch.
  EXPECT_EQ(locked[2][1], "7");
}

// MATTER is the useful example because its key has two parts: its own MATTER_ID and, through the
// reference, the client's CLIENT_ID. The templates therefore have to join or look up CLIENT
// wherever a matter is selected or changed by its key.
TEST_F(StatementForms, TheStatementBuildersTemplatesForMatterRunAndFindTheRows) {
  // The number that the reference look-up has to return for C001. It is taken through dm_, so the
  // expected value comes by another way than the statement under test.
  const std::string client = Id("CLIENT", "CLIENT_ID = 'C001'");
  // Shared by the four SELECT templates. The outer join keeps a matter whose client is missing,
  // with NULL for the client's key, where an inner join would drop it. Columns of MATTER are
  // written with owner and table, those of CLIENT with the alias AA, since both tables have a
  // CLIENT_ID and a SYSTEM_ID.
  const std::string from =
      " FROM [OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID";
  // The sample has three matters. A fourth is inserted as 777001, read, updated twice and deleted,
  // once by its number and otherwise by its two-part key, which finds the client by 'C001' in a
  // sub-query. TRY_CAST of an empty text gives NULL and so clears the date, where a plain CAST
  // would not serve. A doubled quote arrives as one, and [OWNER] inside the name is replaced like
  // any other. VARCHAR without a length keeps 30 characters: 21 for the opening form tag, 7 for
  // the field tag and DO.
  Check({
      {"dictionary with exclusions (no exclusion table)", "SELECT COLNAME, TBNAME, CMSKEY, CMSTYPE, FCOLNAME, FTBNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND COLNAME <> 'LAST_UPDATE' ORDER BY SYSTEM_ID",
       true, 5, 0, {"SYSTEM_ID", "MATTER", "P", "4", "", ""},
       {"COLNAME", "TBNAME", "CMSKEY", "CMSTYPE", "FCOLNAME", "FTBNAME"}},
      {"parent key of the referenced table", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'CLIENT' AND CMSKEY = 'P'", true, 1, 0, {"SYSTEM_ID"}},
      {"key columns of the referenced table", "SELECT COLNAME, TBNAME, CMSKEY, CMSTYPE, FCOLNAME, FTBNAME FROM [OWNER].DOCSCOLUMN WHERE CMSKEY IN ('C', 'X') AND TBNAME = 'CLIENT' ORDER BY SYSTEM_ID",
       true, 1, 0, {"CLIENT_ID", "CLIENT", "C", "0"}},
      {"a table without key columns gives an empty first column", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'NOPE' AND CMSKEY = 'P'", true, 0, 0, {""}},
      {"SELECT", "SELECT [OWNER].MATTER.MATTER_ID, [OWNER].MATTER.MATTER_NAME, AA.CLIENT_ID \"CLIENT_ID\",[OWNER].MATTER.SYSTEM_ID, [OWNER].MATTER.OPEN_DATE" + from + " WHERE [OWNER].MATTER.MATTER_ID = 'm002'",
       true, 1, 0, {"M002", "Acquisition of Beta Ltd", "C001", kAnyValue, "2025-03-02 09:30:00"},
       {"MATTER_ID", "MATTER_NAME", "CLIENT_ID", "SYSTEM_ID", "OPEN_DATE"}},
      {"SELALLKEYS", "SELECT UPPER([OWNER].MATTER.MATTER_ID) \"MATTER_ID\", UPPER(AA.CLIENT_ID) \"CLIENT_ID\"" + from,
       true, 3, 0, {}, {"MATTER_ID", "CLIENT_ID"}},
      {"SELKEYSORDERED", "SELECT [OWNER].MATTER.SYSTEM_ID, UPPER([OWNER].MATTER.MATTER_ID) \"MATTER_ID\", UPPER(AA.CLIENT_ID) \"CLIENT_ID\"" + from + " ORDER BY RTRIM(LTRIM(AA.CLIENT_ID)), RTRIM(LTRIM([OWNER].MATTER.MATTER_ID))",
       true, 3, 0, {kAnyValue, "M001", "C001"}},
      {"SELALLKEYSANDNAMES", "SELECT [OWNER].MATTER.SYSTEM_ID, UPPER([OWNER].MATTER.MATTER_ID) \"MATTER_ID\", UPPER(AA.CLIENT_ID) \"CLIENT_ID\", [OWNER].MATTER.MATTER_NAME" + from,
       true, 3, 0},
      {"SELSIDFROMKEY", "SELECT SYSTEM_ID FROM [OWNER].MATTER WHERE MATTER_ID = 'M002' AND CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'c001')",
       true, 1, 0},
      {"target row by the old key: candidate column", "SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY = 'C'", true, 1, 0, {"MATTER_ID"}},
      {"target row by the old foreign key: referenced table", "SELECT FTBNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY = 'X'", true, 1, 0, {"CLIENT"}},
      {"reference look-up", "SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C001'", true, 1, 0, {client}},
      {"INSERT", "INSERT INTO [OWNER].MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, OPEN_DATE, CLIENT_ID) VALUES(777001, 'M009', 'O''Hara v. [OWNER].PEOPLE', TRY_CAST('2026-12-14 09:15:00' AS DATETIME), (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C001'))",
       true, 0, 1},
      {"quoted owner text stays data; the date as written", "SELECT MATTER_NAME, OPEN_DATE FROM [OWNER].MATTER WHERE SYSTEM_ID = 777001",
       true, 1, 0, {"O'Hara v. DOCSADM.PEOPLE", "2026-12-14 09:15:00"}},
      {"UPDATE", "UPDATE [OWNER].MATTER SET MATTER_ID = 'M009', MATTER_NAME = 'Renamed', OPEN_DATE = TRY_CAST('' AS DATETIME), CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C001') WHERE [OWNER].MATTER.SYSTEM_ID = 777001",
       true, 0, 1},
      {"the empty date became NULL", "SELECT OPEN_DATE, MATTER_NAME FROM [OWNER].MATTER WHERE SYSTEM_ID = 777001", true, 1, 0, {"", "Renamed"}},
      {"UPDATEFROMKEY", "UPDATE [OWNER].MATTER SET MATTER_NAME = 'Keyed' WHERE MATTER_ID = 'M009' AND CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C001')",
       true, 0, 1},
      {"DELETEFROMKEY", "DELETE FROM [OWNER].MATTER WHERE MATTER_ID = 'M009' AND CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C001')",
       true, 0, 1},
      {"FOLDER template", "SELECT F.SYSTEM_ID, F.DOCNUMBER, F.PATH, P.DOCNAME, T.USER_ID FROM [OWNER].FOLDER F, [OWNER].PROFILE P, [OWNER].PEOPLE T WHERE P.DOCNUMBER = F.DOCNUMBER AND T.SYSTEM_ID = P.TYPIST",
       true, 1, 0, {kAnyValue, "101", "\\\\lon-dms-01\\docs\\101.docx", "Engagement letter", "MOREILLY"}},
      {"FORM_DEFINITION as text", "SELECT [OWNER].FORMS.FORM_NAME, CAST([OWNER].FORMS.FORM_DEFINITION AS VARCHAR(MAX)) FROM [OWNER].FORMS WHERE FORM_NAME = 'DEF_QBE'",
       true, 1, 0, {"DEF_QBE", "<form name='DEF_QBE'><field>DOCNAME</field></form>"}},
      {"a VARCHAR without length keeps 30 characters", "SELECT CAST([OWNER].FORMS.FORM_DEFINITION AS VARCHAR) FROM [OWNER].FORMS WHERE FORM_NAME = 'DEF_QBE'",
       true, 1, 0, {"<form name='DEF_QBE'><field>DO"}},
      {"RightFax export line", "SELECT C.CLIENT_ID, M.MATTER_ID, C.CLIENT_NAME, M.MATTER_NAME FROM [OWNER].MATTER M LEFT OUTER JOIN [OWNER].CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID WHERE M.SYSTEM_ID = " + Id("MATTER", "MATTER_ID = 'M002'"),
       true, 1, 0, {"C001", "M002", "Acme Holdings", "Acquisition of Beta Ltd"}},
  });
}

// Two things a copy needs: replacing the rows of a table as a whole and keeping settings in a
// table that need not exist. The test is in two parts because the first one has to see the
// settings table missing and the second one present.
TEST_F(StatementForms, TheWholeTableCopyAndTheSettingsTableRunAndCountTheirRows) {
  // Six columns in the dictionary match the six that are selected and inserted. Both source rows
  // are deleted and one is written back with doubled quotes around the 7, which arrive as BOX-'7'.
  // TRY_CAST turns an empty date into NULL, whereas CAST of 'yesterday' fails and inserts nothing.
  // Reading the settings fails while their table is absent, so a caller has to be ready for an
  // error there and not just for an empty result.
  Check({
      {"columns of a PD_ table", "SELECT DISTINCT COLNAME, CMSTYPE, FCOLNAME, FTBNAME, SYSTEM_ID FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PD_LOCATIONS' ORDER BY SYSTEM_ID",
       true, 6, 0, {"SYSTEM_ID", "4"}},
      {"source rows", "SELECT SYSTEM_ID, PD_LOCATION_ID, DESCRIPTION, DISABLED, PD_OPEN_DATE, LAST_UPDATE FROM [OWNER].PD_LOCATIONS ORDER BY PD_LOCATION_ID",
       true, 2, 0, {kAnyValue, "BOX-0001", "Archive box 1", "N", "2023-05-04 13:45:12", "2026-12-01 08:00:00"}},
      {"empty the target table", "DELETE FROM [OWNER].PD_LOCATIONS", true, 0, 2},
      {"insert a copied row", "INSERT INTO [OWNER].PD_LOCATIONS (SYSTEM_ID, PD_LOCATION_ID, DESCRIPTION, DISABLED, PD_OPEN_DATE, LAST_UPDATE) VALUES(5, 'BOX-''7''', 'Box', 'N', TRY_CAST('' AS DATETIME), '2026-12-01 08:00:00')",
       true, 0, 1},
      {"CAST of a date that is none fails", "INSERT INTO [OWNER].PD_LOCATIONS (SYSTEM_ID, PD_LOCATION_ID, PD_OPEN_DATE) VALUES(6, 'X', CAST('yesterday' AS DATETIME))", false},
      {"settings table absent", "SELECT CHAR_VAL FROM [OWNER].KEST_SETTINGS WHERE  MASTER_KEY = 'KestSync for OpenText eDOCS' AND SECTION_KEY = 'General' AND SUB_KEY = 'Loop'", false},
  });
  // Created between the two tables of cases and through dm_, so without the rewriting and with the
  // owner written out. Exec returns 0 for a definition, as no rows are changed. The value columns
  // are apart: CHAR_VAL for texts, INT_VAL for numbers.
  ASSERT_EQ(dm_.Exec("LONDON", "CREATE TABLE DOCSADM.KEST_SETTINGS (MASTER_KEY Varchar(64) NULL, "
                               "SECTION_KEY Varchar(32) NULL, SUB_KEY Varchar(32) NULL, KEY_TYPE Int "
                               "NULL, CHAR_VAL Varchar(255) NULL, INT_VAL Int NULL)"),
            0);
  // A setting is written as DELETE and then INSERT, so the first DELETE finds nothing and must
  // still succeed. A number goes into INT_VAL with KEY_TYPE 2, a text into CHAR_VAL with KEY_TYPE
  // 1, and a reader has to choose the matching column. The keys are found in any case, here in
  // capitals for the master key and in small letters for the section.
  Check({
      {"settings delete", "DELETE FROM [OWNER].KEST_SETTINGS WHERE  MASTER_KEY = 'KestSync for OpenText eDOCS' AND SECTION_KEY = 'General' AND SUB_KEY = 'Loop'", true, 0, 0},
      {"settings insert, number", "INSERT INTO [OWNER].KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, INT_VAL) VALUES('KestSync for OpenText eDOCS','General','Loop',2, -1)", true, 0, 1},
      {"settings insert, text", "INSERT INTO [OWNER].KEST_SETTINGS (MASTER_KEY, SECTION_KEY, SUB_KEY, KEY_TYPE, CHAR_VAL) VALUES('KestSync for OpenText eDOCS','General','Delay',1, '60')", true, 0, 1},
      {"settings read ignores case", "SELECT INT_VAL FROM [OWNER].KEST_SETTINGS WHERE  MASTER_KEY = 'KESTSYNC FOR OPENTEXT EDOCS' AND SECTION_KEY = 'general' AND SUB_KEY = 'Loop'", true, 1, 0, {"-1"}},
  });
}

// Memberships and aliases refer to people and groups by number, which can differ between
// libraries. The handlers therefore delete and insert by names, using sub-queries that find the
// numbers in the target, and the statements tested here follow that pattern.
TEST_F(StatementForms, TheMembershipAndAliasHandlersStatementsRunAndAnswer) {
  // Used where the source is read by number. The statements meant for a target find the same
  // person by USER_ID, as this number need not be the same there.
  const std::string jsmith = Id("PEOPLE", "USER_ID = 'JSMITH'");
  // As with the person above, for the statements that read the source. It is looked up before the
  // table starts and does not change, though the group's memberships are replaced several times.
  const std::string users = Id("GROUPS", "GROUP_ID = 'DOCS_USERS'");
  // JSMITH starts in 2 groups. Replacing removes both, so the append's DELETE finds 0, and the
  // INSERT adds 1, as NO_SUCH_GROUP matches no row and is passed over without an error. LITIGATION
  // in the same way loses 1 and gains 2 of three names. Everyone is four people in group 0.
  // JSMITH's one alias becomes two, of which the next DELETE takes one by its name in any case and
  // the last takes the other. The doubled backslash is C++ escaping; the statement holds one.
  Check({
      {"members of a group", "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID IN (SELECT PEOPLE_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = " + users + ")",
       true, 1, 0, {"JSMITH"}},
      {"groups of a person", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID NOT LIKE 'ZZINT%' AND SYSTEM_ID IN (SELECT GROUPS_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + jsmith + ")",
       true, 2},
      {"person by key", "SELECT USER_ID, DISABLED FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + jsmith, true, 1, 0, {"JSMITH", "N"}},
      {"group by key", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + users, true, 1, 0, {"DOCS_USERS"}},
      {"group by key, wall groups left out", "SELECT GROUP_ID, DISABLED FROM [OWNER].GROUPS WHERE GROUP_ID NOT LIKE 'ZZINT%' AND SYSTEM_ID = " + users,
       true, 1, 0, {"DOCS_USERS", "N"}},
      {"replace a person's memberships", "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT P.SYSTEM_ID FROM [OWNER].PEOPLE P WHERE P.USER_ID = 'jsmith') AND GROUPS_SYSTEM_ID NOT IN (SELECT G.SYSTEM_ID FROM [OWNER].GROUPS G WHERE G.GROUP_ID LIKE 'ZZINT%')",
       true, 0, 2},
      {"append: the chunk's memberships first", "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT P.SYSTEM_ID FROM [OWNER].PEOPLE P WHERE P.USER_ID = 'JSMITH') AND GROUPS_SYSTEM_ID IN (SELECT G.SYSTEM_ID FROM [OWNER].GROUPS G WHERE G.GROUP_ID IN ('DOCS_USERS', 'LITIGATION'))",
       true, 0, 0},
      {"a person's memberships by names", "INSERT INTO [OWNER].PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, G.SYSTEM_ID FROM [OWNER].PEOPLE P, [OWNER].GROUPS G WHERE P.USER_ID = 'JSMITH' AND G.GROUP_ID IN ('docs_users', 'NO_SUCH_GROUP')",
       true, 0, 1},
      {"replace a group's memberships", "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = (SELECT SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION')",
       true, 0, 1},
      {"append to a group", "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = (SELECT G.SYSTEM_ID FROM [OWNER].GROUPS G WHERE G.GROUP_ID = 'LITIGATION') AND PEOPLE_SYSTEM_ID IN (SELECT P.SYSTEM_ID FROM [OWNER].PEOPLE P WHERE P.USER_ID IN ('JSMITH', 'MOREILLY'))",
       true, 0, 0},
      {"a group's memberships by names", "INSERT INTO [OWNER].PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, G.SYSTEM_ID FROM [OWNER].PEOPLE P, [OWNER].GROUPS G WHERE G.GROUP_ID = 'LITIGATION' AND P.USER_ID IN ('JSMITH', 'moreilly', 'O''NOBODY')",
       true, 0, 2},
      {"special group: memberships of people who are gone", "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID NOT IN (SELECT SYSTEM_ID FROM [OWNER].PEOPLE)", true, 0, 0},
      {"special group: everyone", "INSERT INTO [OWNER].PEOPLEGROUPS (GROUPS_SYSTEM_ID, PEOPLE_SYSTEM_ID) SELECT 0, SYSTEM_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PEOPLE_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 0)",
       true, 0, 4},
      {"a queue row the target wrote back", "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, SID, STATUS, LOCKED_BY, TABLE_NAME, OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) VALUES('NEWYORK', " + jsmith + ", 0, '', '[OWNER].PEOPLEGROUPS', '', 0, GETUTCDATE())",
       true, 0, 1},
      {"echo suppression", "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE (TABLE_NAME = 'PEOPLEGROUPS' OR TABLE_NAME = '[OWNER].PEOPLEGROUPS') AND TARGET_LIBRARY = 'NEWYORK' AND SID = (SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = 'JSMITH')",
       true, 0, 1},
      {"aliases of a person, counted", "SELECT COUNT(*) FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = " + jsmith, true, 1, 0, {"1"}},
      {"aliases of a person", "SELECT NETWORK_ID, NETWORK_TYPE, PARENT_ORG FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = " + jsmith,
       true, 1, 0, {"CORP\\jsmith", "8"}},
      {"organisation node", "SELECT NAME, NETWORK_TYPE, PARENT FROM [OWNER].ORGHIERARCHY WHERE SYSTEM_ID = " + Id("ORGHIERARCHY", "NAME = 'CORP'"),
       true, 1, 0, {"CORP", "8", "0"}},
      {"node on its path", "SELECT SYSTEM_ID FROM [OWNER].ORGHIERARCHY WHERE NAME = 'corp' AND PARENT = 0 AND NETWORK_TYPE = 8", true, 1},
      {"new node", "INSERT INTO [OWNER].ORGHIERARCHY (NAME, NETWORK_TYPE, PARENT, SYSTEM_ID) VALUES ('O''Brien''s EMEA', 8, 0, 880001)", true, 0, 1},
      {"new node found by name", "SELECT SYSTEM_ID FROM [OWNER].ORGHIERARCHY WHERE NAME = 'O''BRIEN''S EMEA' AND PARENT = 0 AND NETWORK_TYPE = 8", true, 1, 0, {"880001"}},
      {"alias by names", "INSERT INTO [OWNER].NETWORK_ALIASES (NETWORK_ID, NETWORK_TYPE, PARENT_ORG, PERSONORGROUP, SYSTEM_ID) SELECT 'CORP\\j.smith', 8, 880001, SYSTEM_ID, 880002 FROM [OWNER].PEOPLE WHERE USER_ID = 'JSMITH'",
       true, 0, 1},
      {"people without aliases", "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PERSONORGROUP FROM [OWNER].NETWORK_ALIASES)", true, 2},
      {"one alias replaced", "DELETE FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = (SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = 'JSMITH') AND NETWORK_TYPE = 8 AND NETWORK_ID = 'corp\\JSMITH'",
       true, 0, 1},
      {"all aliases replaced", "DELETE FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = (SELECT SYSTEM_ID FROM [OWNER].PEOPLE WHERE USER_ID = 'JSMITH')", true, 0, 1},
  });
}

// The handlers for forms and applications read details from the source, clear those of the target
// by their owner and write them again. Each group of cases goes through these steps for one kind
// of detail, counting first as the handlers do.
TEST_F(StatementForms, TheFormAndApplicationHandlersStatementsRunAndAnswer) {
  const std::string jsmith = Id("PEOPLE", "USER_ID = 'JSMITH'");
  const std::string users = Id("GROUPS", "GROUP_ID = 'DOCS_USERS'");
  // Applications have a readable name and a number like the other tables. Both applications are
  // needed: one with file extensions and launch methods, and the other as its partner in a
  // compatible pair.
  const std::string word = Id("APPS", "APPLICATION = 'MS WORD'");
  const std::string excel = Id("APPS", "APPLICATION = 'MS EXCEL'");
  // DEF_PROF is used by the form user and the entry form of the sample, DEF_QBE by the search
  // form, so the two cannot be swapped in the cases below.
  const std::string def_prof = Id("FORMS", "FORM_NAME = 'DEF_PROF'");
  const std::string def_qbe = Id("FORMS", "FORM_NAME = 'DEF_QBE'");
  // The sample has one form user for this group, as the first case counts, so the condition picks
  // out a single row. It needs the group's number and therefore comes after that look-up.
  const std::string form_user = Id("FORM_USER", "PERSONORGROUP = " + users);
  // FORM_USER starts with one row, the group's; JSMITH's is added and taken out by person, then
  // the group's is taken out by form, so each DELETE counts 1. The compatible pair is looked for
  // in both directions, as either application may stand in COMPAT_APP or MAIN_APP. An entry form
  // with form number 0 is accepted, since nothing demands that the form exists. A form not found
  // gives no rows and an empty first value, and the last cases write and read a form with doubled
  // quotes.
  Check({
      {"form users of a person or group, counted", "SELECT COUNT(*) FROM [OWNER].FORM_USER WHERE PERSONORGROUP = " + users, true, 1, 0, {"1"}},
      {"form users of a person or group", "SELECT A.ACL_DEFAULTS, B.APPLICATION, C.FORM_NAME, A.PROFILE_DEFAULTS FROM [OWNER].FORM_USER A, [OWNER].APPS B, [OWNER].FORMS C WHERE A.PERSONORGROUP = " + users + " AND B.SYSTEM_ID = A.APP AND C.SYSTEM_ID = A.FORM",
       true, 1, 0, {"Y", "MS WORD", "DEF_PROF", "N"}},
      {"form users of a form, counted", "SELECT COUNT(*) FROM [OWNER].FORM_USER WHERE FORM = " + def_prof, true, 1, 0, {"1"}},
      {"a form user's form", "SELECT FORM FROM [OWNER].FORM_USER WHERE SYSTEM_ID = " + form_user, true, 1, 0, {def_prof}},
      {"a form's name", "SELECT FORM_NAME FROM [OWNER].FORMS WHERE SYSTEM_ID = " + def_prof, true, 1, 0, {"DEF_PROF"}},
      {"form users of a form", "SELECT A.ACL_DEFAULTS, B.APPLICATION, A.PERSONORGROUP, A.PROFILE_DEFAULTS FROM [OWNER].FORM_USER A, [OWNER].APPS B WHERE A.FORM = " + def_prof + " AND B.SYSTEM_ID = A.APP",
       true, 1, 0, {"Y", "MS WORD", users, "N"}},
      {"form by name", "SELECT SYSTEM_ID FROM [OWNER].FORMS WHERE FORM_NAME = 'def_prof'", true, 1, 0, {def_prof}},
      {"new form user", "INSERT INTO [OWNER].FORM_USER (ACL_DEFAULTS, APP, FORM, PERSONORGROUP, PROFILE_DEFAULTS, SYSTEM_ID) VALUES ('Y', " + word + ", " + def_prof + ", " + jsmith + ", 'N', 880003)",
       true, 0, 1},
      {"form users of a person replaced", "DELETE FROM [OWNER].FORM_USER WHERE PERSONORGROUP = " + jsmith, true, 0, 1},
      {"form users of a form replaced", "DELETE FROM [OWNER].FORM_USER WHERE FORM = " + def_prof, true, 0, 1},
      {"search forms of a group, counted", "SELECT COUNT(*) FROM [OWNER].SEARCH_FORM WHERE GROUP_ID = " + users, true, 1, 0, {"1"}},
      {"search forms of a group", "SELECT C.FORM_NAME FROM [OWNER].SEARCH_FORM A, [OWNER].FORMS C WHERE A.GROUP_ID = " + users + " AND C.SYSTEM_ID = A.FORM_ID",
       true, 1, 0, {"DEF_QBE"}},
      {"search forms replaced", "DELETE FROM [OWNER].SEARCH_FORM WHERE GROUP_ID = " + users, true, 0, 1},
      {"search form added", "INSERT INTO [OWNER].SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" + def_qbe + ", " + users + ")", true, 0, 1},
      {"entry forms of a person, counted", "SELECT COUNT(*) FROM [OWNER].USER_ENTRY_FORM WHERE USER_ID = " + jsmith, true, 1, 0, {"1"}},
      {"entry forms of a person", "SELECT B.APPLICATION, C.FORM_NAME FROM [OWNER].USER_ENTRY_FORM A, [OWNER].APPS B, [OWNER].FORMS C WHERE A.USER_ID = " + jsmith + " AND B.SYSTEM_ID = A.APP_ID AND C.SYSTEM_ID = A.FORM_ID",
       true, 1, 0, {"MS WORD", "DEF_PROF"}},
      {"entry forms replaced", "DELETE FROM [OWNER].USER_ENTRY_FORM WHERE USER_ID = " + jsmith, true, 0, 1},
      {"entry form without a form added", "INSERT INTO [OWNER].USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" + word + ", 0, " + jsmith + ")", true, 0, 1},
      {"launch methods of an application, counted", "SELECT COUNT(*) FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + word, true, 1, 0, {"1"}},
      {"launch methods of an application", "SELECT SYSTEM_ID FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + word, true, 1},
      {"compatible pairs, counted, table named in another case", "SELECT COUNT(*) FROM [OWNER].Compat_Apps WHERE COMPAT_APP = " + excel + " OR MAIN_APP = " + excel, true, 1, 0, {"1"}},
      {"compatible pairs", "SELECT A.APPLICATION, B.APPLICATION FROM [OWNER].COMPAT_APPS C, [OWNER].APPS A, [OWNER].APPS B WHERE (C.COMPAT_APP = " + excel + " OR C.MAIN_APP = " + excel + ") AND A.SYSTEM_ID = C.COMPAT_APP AND B.SYSTEM_ID = C.MAIN_APP",
       true, 1, 0, {"MS EXCEL", "MS WORD"}, {"APPLICATION", "APPLICATION"}},
      {"an application's name", "SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + excel, true, 1, 0, {"MS EXCEL"}},
      {"compatible pairs replaced", "DELETE FROM [OWNER].COMPAT_APPS WHERE COMPAT_APP  = (SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = 'MS EXCEL') OR MAIN_APP = (SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = 'MS EXCEL')",
       true, 0, 1},
      {"application by name", "SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = 'ms excel'", true, 1, 0, {excel}},
      {"compatible pair added", "INSERT INTO [OWNER].COMPAT_APPS (COMPAT_APP, MAIN_APP) VALUES(" + excel + ", " + word + ")", true, 0, 1},
      {"file extensions", "SELECT EXTENSION, DESCRIPTION, DISABLED, FILE_FORMAT, LANGUAGE, NEW_DOC_ONLY, ORDER_NO FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " + word + " ORDER BY ORDER_NO",
       true, 2, 0, {"DOCX", "Word document", "N", "Word 2007", "ENGLISH", "N", "1"}},
      {"file extensions replaced", "DELETE FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " + word, true, 0, 2},
      {"file extension added", "INSERT INTO [OWNER].APP_FILE_EXTNS (EXTENSION, DESCRIPTION, DISABLED, FILE_FORMAT, LANGUAGE, NEW_DOC_ONLY, ORDER_NO, APPS_LINK) VALUES('RTF', 'Rich text', 'N', 'RTF', 'ENGLISH', 'N', 3, " + word + ")",
       true, 0, 1},
      {"a whole form", "SELECT * FROM [OWNER].FORMS WHERE SYSTEM_ID = " + def_prof, true, 1, 0,
       {def_prof, "DEF_PROF", "Default Profile", "P", "<form name='DEF_PROF'><field>DOCNAME</field><field>AUTHOR</field></form>", "N", "2026-12-01 08:00:00"},
       {"SYSTEM_ID", "FORM_NAME", "FORM_TITLE", "FORM_TYPE", "FORM_DEFINITION", "DISABLED", "LAST_UPDATE"}},
      {"a form not in the target", "SELECT SYSTEM_ID FROM [OWNER].FORMS WHERE FORM_NAME = 'NEW_FORM'", true, 0, 0, {""}},
      {"form added, every value quoted", "INSERT INTO [OWNER].FORMS (FORM_NAME, FORM_TITLE, FORM_TYPE, FORM_DEFINITION, DISABLED, SYSTEM_ID) VALUES('NEW_FORM', 'New', 'P', '<form name=''NEW_FORM''/>', 'N', 880004)",
       true, 0, 1},
      {"form updated", "UPDATE [OWNER].FORMS SET FORM_NAME = 'NEW_FORM', FORM_TITLE = 'It''s new', FORM_TYPE = 'P', FORM_DEFINITION = '', DISABLED = 'N' WHERE SYSTEM_ID = 880004",
       true, 0, 1},
      {"the form as written", "SELECT FORM_TITLE, FORM_DEFINITION FROM [OWNER].FORMS WHERE SYSTEM_ID = 880004", true, 1, 0, {"It's new", ""}},
  });
}

// Trustees of a lookup row and the documents a wall concerns. Both are read through joins and
// written by INSERT ... SELECT, so a name that is missing in the target leads to no row and not to
// a failure.
TEST_F(StatementForms, TheLookupSecurityAndDocumentHandlersStatementsRunAndAnswer) {
  const std::string jsmith = Id("PEOPLE", "USER_ID = 'JSMITH'");
  // The client whose trustee the sample holds. LOOKUP_ID alone would not identify the row, as
  // numbers are only known within their table; the statements that replace a trustee add TBL_LINK
  // for that reason.
  const std::string c003 = Id("CLIENT", "CLIENT_ID = 'C003'");
  // The number of CLIENT's own row in the table dictionary, which LOOKUP_SECURITY keeps in
  // TBL_LINK to say which table a LOOKUP_ID belongs to.
  const std::string client_table = Id("DOCSTABLE", "TABLE_NAME = 'CLIENT'");
  // The trustee FINANCE is a group, so the join to people finds 0 rows and the join to groups
  // finds 1: PEOPLE_LINK may hold either, and the IS NOT NULL test sorts them. The DELETE takes
  // that row and the INSERT by name writes it again with access 2. A person unknown in the target
  // gives 0 affected rows and no error. Of documents 101 and 102 only 101 exists, so one row is
  // queued for securing, with [OWNER] in its literal turned into DOCSADM.
  Check({
      {"person trustees", "SELECT P.USER_ID, LS.ACCESS_VAL, D.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS LEFT OUTER JOIN [OWNER].PEOPLE P ON P.SYSTEM_ID = LS.PEOPLE_LINK LEFT OUTER JOIN [OWNER].DOCSTABLE D ON D.SYSTEM_ID = LS.TBL_LINK WHERE P.USER_ID IS NOT NULL AND LS.LOOKUP_ID = " + c003,
       true, 0, 0},
      {"group trustees", "SELECT G.GROUP_ID, LS.ACCESS_VAL, D.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS LEFT OUTER JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = LS.PEOPLE_LINK LEFT OUTER JOIN [OWNER].DOCSTABLE D ON D.SYSTEM_ID = LS.TBL_LINK WHERE G.GROUP_ID IS NOT NULL AND LS.LOOKUP_ID = " + c003,
       true, 1, 0, {"FINANCE", "1", "CLIENT"}},
      {"the lookup table's link", "SELECT SYSTEM_ID FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = 'client'", true, 1, 0, {client_table}},
      {"trustees replaced", "DELETE FROM [OWNER].LOOKUP_SECURITY WHERE TBL_LINK = " + client_table + " AND LOOKUP_ID = " + c003, true, 0, 1},
      {"group trustee by name", "INSERT INTO [OWNER].LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) SELECT " + c003 + ", SYSTEM_ID, " + client_table + ", 2 FROM [OWNER].GROUPS WHERE GROUP_ID = 'finance'",
       true, 0, 1},
      {"person trustee missing in the target", "INSERT INTO [OWNER].LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) SELECT " + c003 + ", SYSTEM_ID, " + client_table + ", 1 FROM [OWNER].PEOPLE WHERE USER_ID = 'O''Nobody'",
       true, 0, 0},
      {"documents of an author", "SELECT DOCNUMBER FROM [OWNER].PROFILE WHERE AUTHOR = " + jsmith, true, 1, 0, {"101"}},
      {"tables that refer to a walled table", "SELECT COLNAME, TBNAME FROM [OWNER].DOCSCOLUMN WHERE FCOLNAME = 'SYSTEM_ID' AND FTBNAME = 'CLIENT' AND CMSKEY = 'X'",
       true, 1, 0, {"CLIENT_ID", "MATTER"}},
      {"rows that refer to it", "SELECT SYSTEM_ID FROM [OWNER].MATTER WHERE CLIENT_ID IN (" + Id("CLIENT", "CLIENT_ID = 'C001'") + ")", true, 2},
      {"documents of a matter", "SELECT DOCNUMBER FROM [OWNER].PROFILE WHERE MATTER IN (" + Id("MATTER", "MATTER_ID = 'M002'") + ")", true, 1, 0, {"101"}},
      {"documents secured again", "DELETE FROM [OWNER].NEEDS_SECURING WHERE SID IN (101)", true, 0, 0},
      {"documents to secure", "INSERT INTO [OWNER].NEEDS_SECURING (SID, DOCSTATUS, STATUS, LOCKED_BY, RETRY_COUNT, TABLE_NAME) SELECT DOCNUMBER, STATUS, 0, '', 0, '[OWNER].PROFILE' FROM [OWNER].PROFILE WHERE DOCNUMBER IN (101, 102)",
       true, 0, 1},
      {"the owner inside the literal was put in", "SELECT SID, TABLE_NAME FROM [OWNER].NEEDS_SECURING", true, 1, 0, {"101", "DOCSADM.PROFILE"}},
  });
}

// These tables belong to another system and may be missing from a library, so the first case reads
// one before it exists. The rest creates them and goes through copying, replacing and clearing
// their rows.
TEST_F(StatementForms, TheWallLinksAndTheirExclusionTableStatementsRunAndAnswer) {
  const std::string jsmith = Id("PEOPLE", "USER_ID = 'JSMITH'");
  const std::string users = Id("GROUPS", "GROUP_ID = 'DOCS_USERS'");
  // The walled item. It plays both sides here: the number as the source has it and, in the case
  // "the item in the target", the number found again by its candidate values, since source and
  // target are the same library in this test.
  const std::string matter = Id("MATTER", "MATTER_ID = 'M002'");
  // Expected in ORG_LIBRARY. The link is written with the library's name and an INSERT ... SELECT
  // that finds the number, so this shows that the look-up within the statement gave the right
  // library.
  const std::string newyork = Id("REMOTE_LIBRARIES", "LIBRARY_NAME = 'NEWYORK'");
  // The fixed text can only be installed once its table exists, so it is sent as the third case.
  // The trigger also fires for the links inserted after it, which therefore test its body as well.
  const std::string fixed_trigger = setup::FixedTriggerText("VOZARODE_ZODA");
  // {OWNER} in braces is written where the stored text itself must read [OWNER]: the rewriting
  // turns it into the square form and does not replace that by the owner. The DELETE of a trustee
  // uses the braces again and so matches the stored text. Two links are written: JSMITH's with its
  // origin, 4711 in NEWYORK, and the group's without. The group's goes first, by trustee; the last
  // DELETE asks for ORG_THING IS NOT NULL and takes the other. Trustees added locally have no
  // origin and would be spared.
  Check({
      {"no wall links here yet", "SELECT DISTINCT THING FROM [OWNER].VOZARODE_ZODA ORDER BY THING", false},
      {"the wall system's tables", "CREATE TABLE [OWNER].VOZARODE_ZODA (THING Int NULL, PERSONORGROUP Int NULL, ACCESSRIGHTS Int NULL, TABLE_NAME Varchar(32) NULL, ORG_THING Int NULL, ORG_LIBRARY Int NULL)",
       true, 0, 0},
      {"its fixed trigger", fixed_trigger, true, 0, 0},
      {"its trigger verified", "Select Count(*) from sysobjects \r\nwhere id = object_id('[OWNER].VOZARODE_ZODA_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8 ", true, 1, 0, {"1"}},
      {"origin columns in the dictionary", "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME IN ('ORG_THING', 'ORG_LIBRARY')", true, 1, 0, {"0"}},
      {"a wall link with its origin", "INSERT INTO [OWNER].VOZARODE_ZODA (PERSONORGROUP, ACCESSRIGHTS, THING, TABLE_NAME, ORG_THING, ORG_LIBRARY) SELECT " + jsmith + ", 63, " + matter + ", '{OWNER}.MATTER', 4711, SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'NEWYORK'",
       true, 0, 1},
      {"a plain wall link", "INSERT INTO [OWNER].VOZARODE_ZODA (PERSONORGROUP, ACCESSRIGHTS, THING, TABLE_NAME) VALUES(" + users + ", 1, " + matter + ", '{OWNER}.MATTER')", true, 0, 1},
      {"the placeholder in braces arrives as text", "SELECT TABLE_NAME, ORG_THING, ORG_LIBRARY FROM [OWNER].VOZARODE_ZODA WHERE PERSONORGROUP = " + jsmith,
       true, 1, 0, {"[OWNER].MATTER", "4711", newyork}},
      {"walled things", "SELECT DISTINCT THING FROM [OWNER].VOZARODE_ZODA ORDER BY THING", true, 1, 0, {matter}},
      {"things copied from a library", "SELECT DISTINCT ORG_THING, THING FROM [OWNER].VOZARODE_ZODA WHERE ORG_LIBRARY = (SELECT SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = 'NEWYORK') ORDER BY ORG_THING",
       true, 1, 0, {"4711", matter}},
      {"a thing's trustees, counted", "SELECT COUNT(*) FROM [OWNER].VOZARODE_ZODA WHERE THING = " + matter, true, 1, 0, {"2"}},
      {"a thing's trustees", "SELECT PERSONORGROUP, ACCESSRIGHTS, TABLE_NAME FROM [OWNER].VOZARODE_ZODA WHERE THING = " + matter, true, 2},
      {"the item's key columns", "SELECT COLNAME, TBNAME, FTBNAME, CMSKEY FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'MATTER' AND CMSKEY IN ('C', 'X')", true, 2},
      {"the item in the source", "SELECT COUNT(*) FROM [OWNER].MATTER, [OWNER].CLIENT WHERE [OWNER].MATTER.SYSTEM_ID = " + matter + " AND [OWNER].CLIENT.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID",
       true, 1, 0, {"1"}},
      {"its candidate values", "SELECT [OWNER].MATTER.MATTER_ID, [OWNER].CLIENT.CLIENT_ID FROM [OWNER].MATTER, [OWNER].CLIENT WHERE [OWNER].MATTER.SYSTEM_ID = " + matter + " AND [OWNER].CLIENT.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID",
       true, 1, 0, {"M002", "C001"}, {"MATTER_ID", "CLIENT_ID"}},
      {"the item in the target", "SELECT [OWNER].MATTER.SYSTEM_ID FROM [OWNER].MATTER, [OWNER].CLIENT WHERE [OWNER].MATTER.MATTER_ID = 'm002' AND [OWNER].CLIENT.CLIENT_ID = 'C001' AND [OWNER].CLIENT.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID",
       true, 1, 0, {matter}},
      {"a trustee replaced", "DELETE FROM [OWNER].VOZARODE_ZODA WHERE THING = " + matter + " AND TABLE_NAME = '{OWNER}.MATTER' AND PERSONORGROUP = " + users, true, 0, 1},
      {"links copied before, now obsolete", "DELETE FROM [OWNER].VOZARODE_ZODA WHERE THING IN(" + matter + ") AND ORG_THING IS NOT NULL", true, 0, 1},
      {"the exclusion table", "CREATE TABLE [OWNER].POMVANE_EXCLUSION (DOMAIN_NAME Varchar(64) NULL, TABLE_NAME Varchar(32) NULL, DOMAIN_ITEM Varchar(64) NULL, DOMAIN_SID Int NULL, PATTERN Varchar(64) NULL, INCLUDE Varchar(1) NULL)",
       true, 0, 0},
      {"its rows, counted", "SELECT COUNT(*) FROM [OWNER].POMVANE_EXCLUSION", true, 1, 0, {"0"}},
      {"a row copied", "INSERT INTO [OWNER].POMVANE_EXCLUSION (DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM, DOMAIN_SID, PATTERN, INCLUDE) VALUES ('CORP', 'MATTER', 'M''001', 0, '%', 'Y')",
       true, 0, 1},
      {"its rows", "SELECT DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM, DOMAIN_SID, PATTERN, INCLUDE FROM [OWNER].POMVANE_EXCLUSION ORDER BY DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM",
       true, 1, 0, {"CORP", "MATTER", "M'001", "0", "%", "Y"}},
      {"emptied in the target", "DELETE FROM [OWNER].POMVANE_EXCLUSION", true, 0, 1},
  });
}

// The window lists the queue grouped and in detail and lets a user reset or remove lines. What it
// shows is upper-cased, so its statements have to find rows that were stored in another case.
TEST_F(StatementForms, ThePendingRowsWindowsStatementsFindTheRowsItLists) {
  // The window sends the upper-cased texts of its list back: the owner in 'DOCSADM.GROUPS' is
  // data and must reach the comparison as it stands.
  for (const char* row : {"('DOCSADM.GROUPS', 3, 'NEWYORK', 0, '')", "('docsadm.groups', 5, 'newyork', 0, '')",
                          "('DOCSADM.GROUPS', 4, 'NEWYORK', 1, 'PC1')", "('DOCSADM.PEOPLE', 6, 'SYDNEY', 1, 'PC2')"}) {
    // Written without the rewriting, so that the texts are stored as given, one of them in small
    // letters. Each row must go in before the grouped counts below make sense, hence the fatal
    // check.
    ASSERT_EQ(dm_.Exec("LONDON", std::string("INSERT INTO NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, STATUS, LOCKED_BY) VALUES ") + row), 1)
        << dm_.last_error();
  }
  // Gives all four rows a retry count other than 0, so that the reset below can be seen: the
  // remaining row must read 0 afterwards. The 4 also confirms that the loop above inserted each of
  // its rows.
  ASSERT_EQ(dm_.Exec("LONDON", "UPDATE NEEDS_UPDATING SET RETRY_COUNT = 2"), 4);
  // SIDs 3 and 5 differ only in the case of their names and form one line of 2; SID 4 is apart
  // because it is locked by PC1, and SID 6 of PEOPLE is the third line. Removing the unlocked line
  // must take both spellings but not SID 4, which the condition on LOCKED_BY spares until it is
  // removed by its own lock and SID. SID 6 is left, its lock and retry count cleared by the reset.
  Check({
      {"summary", "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", COUNT(*) AS \"TOTAL\", LOCKED_BY AS \"LOCKED BY\" FROM [OWNER].NEEDS_UPDATING GROUP BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY",
       true, 3, 0, {"DOCSADM.GROUPS", "NEWYORK", "2", ""}, {"TABLE", "TARGET LIB", "TOTAL", "LOCKED BY"}},
      {"reset a summary line", "UPDATE [OWNER].NEEDS_UPDATING SET LOCKED_BY = '', RETRY_COUNT = 0 WHERE TABLE_NAME = 'DOCSADM.PEOPLE' AND TARGET_LIBRARY = 'SYDNEY'", true, 0, 1},
      {"remove a summary line", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = 'DOCSADM.GROUPS' AND TARGET_LIBRARY = 'NEWYORK' AND (LOCKED_BY = '' OR LOCKED_BY IS NULL)", true, 0, 2},
      {"remove a detail line", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = 'DOCSADM.GROUPS' AND TARGET_LIBRARY = 'NEWYORK' AND (LOCKED_BY = 'PC1') AND SID = 4", true, 0, 1},
      {"what is left", "SELECT UPPER(TABLE_NAME) AS \"TABLE\", UPPER(TARGET_LIBRARY) AS \"TARGET LIB\", SID AS \"SID\", RETRY_COUNT AS \"RETRY COUNT\", LOCKED_BY AS \"LOCKED BY\", OLD_CANDIDATE_KEY AS \"OLD CANDIDATE KEY\", OLD_FOREIGN_KEY AS \"OLD FOREIGN KEY\" FROM [OWNER].NEEDS_UPDATING ORDER BY TABLE_NAME, TARGET_LIBRARY, LOCKED_BY",
       true, 1, 0, {"DOCSADM.PEOPLE", "SYDNEY", "6", "0", "", "", ""}},
  });
}

// Statements an administrator sends through the SQL object, each with SQL Server's answer: the
// library gives that answer, or refuses the statement and names why; never another answer.

TEST_F(StatementForms, TextsCompareAsTheServersDefaultCollation) {
  // DOCS_USERS is stored with a blank at its end and must still be found, counted and protected as
  // the same key; LEN gives 10 because it leaves that blank out, but '  a  ' has 3, as leading
  // blanks count. Case is ignored for each letter, also for Ö and Ø, whereas accents are not:
  // NORDSTROM finds nothing. The refusals name UNIQUE, the message of a real key violation, so
  // they must not carry the library's own refusal mark. In descending order Ö3 stands before the C
  // keys, with the letter O.
  Check({
      // Trailing blanks count for nothing in comparisons and unique keys.
      {"a key with trailing blanks beside the key", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (990001, 'FINANCE ', 'Finance again')",
       false, kAny, kAny, {}, {}, "UNIQUE"},
      {"found with trailing blanks", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE  '", true, 1, 0, {"Finance & Accounts"}},
      {"changed with trailing blanks", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Finance' WHERE GROUP_ID = 'finance   '", true, 0, 1},
      {"a target's key written with a trailing blank", "UPDATE [OWNER].GROUPS SET GROUP_ID = 'DOCS_USERS ' WHERE GROUP_ID = 'DOCS_USERS'", true, 0, 1},
      {"is found by the run's look-up", "SELECT SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'DOCS_USERS'", true, 1},
      {"and no second group of that key is taken", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990002, 'DOCS_USERS')", false, kAny, kAny, {}, {}, "UNIQUE"},
      {"grouped as one", "SELECT COUNT(DISTINCT GROUP_ID) FROM [OWNER].GROUPS WHERE GROUP_ID IN ('DOCS_USERS', 'DOCS_USERS  ')", true, 1, 0, {"1"}},
      {"LEN leaves trailing blanks out", "SELECT LEN(GROUP_ID), LEN('  a  '), LEN(''), LEN(NULL) FROM [OWNER].GROUPS WHERE GROUP_ID = 'DOCS_USERS'",
       true, 1, 0, {"10", "3", "0", ""}},
      // Every letter has its case, and accents count.
      {"a name beyond ASCII", "UPDATE [OWNER].CLIENT SET CLIENT_NAME = N'Nordström & Ørsted AB' WHERE CLIENT_ID = 'C003'", true, 0, 1},
      {"found in capitals", "SELECT CLIENT_ID FROM [OWNER].CLIENT WHERE CLIENT_NAME = N'NORDSTRÖM & ØRSTED AB'", true, 1, 0, {"C003"}},
      {"not without its accents", "SELECT COUNT(*) FROM [OWNER].CLIENT WHERE CLIENT_NAME = 'NORDSTROM & ORSTED AB'", true, 1, 0, {"0"}},
      {"UPPER and LOWER change every letter", "SELECT UPPER(CLIENT_NAME), LOWER(N'ÅSA ÉLODIE ΣΩ') FROM [OWNER].CLIENT WHERE CLIENT_ID = 'C003'",
       true, 1, 0, {"NORDSTRÖM & ØRSTED AB", "åsa élodie σω"}},
      {"a key beyond ASCII", "UPDATE [OWNER].CLIENT SET CLIENT_ID = N'Ö3' WHERE CLIENT_ID = 'C003'", true, 0, 1},
      {"is unique in any case", "INSERT INTO [OWNER].CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME) VALUES (990003, N'ö3 ', 'Again')", false, kAny, kAny, {}, {}, "UNIQUE"},
      {"in order", "SELECT CLIENT_ID FROM [OWNER].CLIENT ORDER BY CLIENT_ID DESC", true, 3, 0, {"Ö3"}},
  });
}

// Every text comparison takes the collation, also of a function's value, a CASE's and a
// literal's, where SQLite would compare them by code.
TEST_F(StatementForms, ValuesOfFunctionsCompareByTheCollation) {
  // Of four people two are named in small letters, so NOT IN changes the other 2; compared by code
  // it would change all 4. In the ordered UNION the underscore sorts before letters: DOCSA comes
  // after DOCS_USERS and is first in descending order, while by character code A lies before the
  // underscore and the result would be the reverse. The REPLACE without a WHERE counts 4 affected
  // rows, although only 3 addresses end in the new domain afterwards: a row written counts whether
  // or not its text changed.
  Check({
      {"UPPER of a column against a list", "UPDATE [OWNER].PEOPLE SET DISABLED = 'Y' WHERE UPPER(USER_ID) NOT IN ('admin', 'jsmith')", true, 0, 2},
      {"the two it named are left", "SELECT USER_ID FROM [OWNER].PEOPLE WHERE DISABLED = 'N' ORDER BY USER_ID", true, 2, 0, {"ADMIN"}},
      {"a trimmed column against a text", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE LTRIM(RTRIM(GROUP_ID)) <> 'docs_users'", true, 1, 0, {"3"}},
      {"ISNULL of a column", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE ISNULL(GROUP_NAME, '') = 'FINANCE & ACCOUNTS'", true, 1, 0, {"1"}},
      {"a CASE's value", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE CASE WHEN DISABLED = 'N' THEN GROUP_ID END = 'finance'", true, 1, 0, {"1"}},
      {"CURRENT_TIMESTAMP is the local time", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE CAST(CURRENT_TIMESTAMP AS VARCHAR) = CAST(GETDATE() AS VARCHAR)", true, 1, 0, {"4"}},
      {"two literals", "SELECT CASE WHEN 'abc' = 'ABC ' THEN 1 ELSE 0 END, COUNT(*) FROM [OWNER].GROUPS WHERE N'Ö' = N'ö'", true, 1, 0, {"1", "4"}},
      {"a literal against a list", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE 'finance' IN ('FINANCE')", true, 1, 0, {"4"}},
      {"a column against a function's value", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID = LOWER('Finance')", true, 1, 0, {"1"}},
      {"the greatest of a function's values", "SELECT MAX(LOWER(GROUP_ID)) FROM [OWNER].GROUPS WHERE GROUP_ID IN ('FINANCE', 'litigation')", true, 1, 0, {"litigation"}},
      {"one row of texts that differ by case", "SELECT COUNT(*) FROM (SELECT UPPER(GROUP_ID) AS G FROM [OWNER].GROUPS UNION SELECT LOWER(GROUP_ID) FROM [OWNER].GROUPS) U", true, 1, 0, {"4"}},
      {"ordered by the collation", "SELECT UPPER(GROUP_ID) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'DOCS%' UNION SELECT 'DOCSA' ORDER BY 1 DESC", true, 3, 0, {"DOCSA"}},
      // REPLACE finds what it replaces by the collation.
      {"REPLACE in any case", "UPDATE [OWNER].PEOPLE SET EMAIL_ADDRESS = REPLACE(EMAIL_ADDRESS, '@EXAMPLE.COM', '@example.org')", true, 0, 4},
      {"what it replaced", "SELECT COUNT(*), MIN(EMAIL_ADDRESS) FROM [OWNER].PEOPLE WHERE EMAIL_ADDRESS LIKE '%@example.org'", true, 1, 0, {"3", "dm.admin@example.org"}},
      {"but not without accents, nor an empty pattern", "SELECT REPLACE(N'Café', 'E', 'x'), REPLACE(N'Café', N'É', 'e'), REPLACE('abc', '', 'x'), REPLACE('aAa', 'a', 'b')", true, 1, 0, {"Café", "Cafe", "abc", "bbb"}},
  });
}

TEST_F(StatementForms, ArithmeticAndConversionsFollowTheServer) {
  // Forty-one characters, too wide for GROUP_NAME. It is the only value of its INSERT that does
  // not fit, so the message has to name that column.
  const std::string too_long(41, 'x');
  // Precedence and types first: 1 + 2 * 3 is 7, '12' + 3 is 15 because the number wins over the
  // text, and -4 + 10 / 4 is -2, as 10 / 4 of whole numbers is 2. GROUP_ID takes 20 characters:
  // the key of 21 is refused, while the one starting with Ö has exactly 20 and fits, its first
  // letter counted once whatever its bytes. Blanks beyond the width are cut without an error.
  // After the failures the longest key is still DOCS_SUPERVISORS with 16, so none of them left a
  // trace.
  Check({
      {"+ joins texts", "UPDATE [OWNER].PEOPLE SET FULL_NAME = FULL_NAME + ' (left)' WHERE USER_ID = 'KLEE'", true, 0, 1},
      {"as written", "SELECT FULL_NAME FROM [OWNER].PEOPLE WHERE USER_ID = 'KLEE'", true, 1, 0, {"Kim Lee (left)"}},
      {"texts, numbers and a text meeting a number", "SELECT 'A' + 'B' + GROUP_ID, 1 + 2 * 3, '12' + 3, (2 + 3) * 4, -4 + 10 / 4, 10 % 4, 'x' + NULL FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'",
       true, 1, 0, {"ABFINANCE", "7", "15", "20", "-2", "2", ""}},
      {"in a condition", "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE FULL_NAME = 'Kim' + ' Lee' + ' (left)'", true, 1, 0, {"1"}},
      {"a text that is no number", "SELECT 'abc' + 1", false, kAny, kAny, {}, {}, "Conversion failed when converting the varchar value 'abc' to data type int"},
      // A text meets a number as a CAST would read it: hexadecimal is no number.
      {"a hexadecimal text that meets a number", "SELECT '0x10' + 1.5", false, kAny, kAny, {}, {}, "converting"},
      {"a text with blanks that meets a number", "SELECT ' 7 ' + 1, '-9223372036854775808' + 0", true, 1, 0, {"8", "-9223372036854775808"}},
      {"division by zero", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = RETENTION_DAYS / 0", false, kAny, kAny, {}, {}, "Divide by zero error encountered"},
      {"modulo by zero", "SELECT 5 % (2 - 2)", false, kAny, kAny, {}, {}, "Divide by zero"},
      {"the retention days are as they were", "SELECT COUNT(*) FROM [OWNER].DOCUMENTTYPES WHERE RETENTION_DAYS IS NULL", true, 1, 0, {"0"}},
      {"CAST of a text that is no number", "SELECT CAST('abc' AS INT)", false, kAny, kAny, {}, {}, "Conversion failed when converting the varchar value 'abc' to data type int"},
      {"CAST beyond an INT", "SELECT CAST('2147483648' AS INT)", false, kAny, kAny, {}, {}, "overflowed an int column"},
      {"CAST and TRY_CAST to numbers", "SELECT TRY_CAST('abc' AS INT), CAST(' 42 ' AS INT), CAST(12.7 AS INT), CAST('12.345' AS DECIMAL(10, 2)), CAST('2.5' AS FLOAT), TRY_CAST('x' AS FLOAT)",
       true, 1, 0, {"", "42", "12", "12.35", "2.5", ""}},
      // A text wider than its VARCHAR(n) column changes nothing.
      {"a key too wide", "UPDATE [OWNER].GROUPS SET GROUP_ID = 'A_GROUP_ID_OF_22_CHAR' WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {},
       "String or binary data would be truncated in table 'GROUPS', column 'GROUP_ID'"},
      {"a name that outgrows its column", "UPDATE [OWNER].PEOPLE SET FULL_NAME = FULL_NAME + ', transferred to the Zurich office' WHERE USER_ID = 'KLEE'", false, kAny, kAny, {}, {},
       "String or binary data would be truncated"},
      {"a new row too wide", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (990010, 'WIDE', '" + too_long + "')", false, kAny, kAny, {}, {},
       "column 'GROUP_NAME'"},
      {"a cast within a cast too wide", "UPDATE [OWNER].GROUPS SET DISABLED = CAST(CAST(12 AS INT) AS VARCHAR(2)) WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {},
       "column 'DISABLED'"},
      {"a change after common tables too wide", "WITH X AS (SELECT GROUP_ID FROM [OWNER].PEOPLE P, [OWNER].GROUPS G WHERE G.SYSTEM_ID = P.PRIMARY_GROUP) UPDATE [OWNER].GROUPS SET DISABLED = 'Yes' WHERE GROUP_ID IN (SELECT GROUP_ID FROM X)",
       false, kAny, kAny, {}, {}, "in table 'GROUPS', column 'DISABLED'"},
      {"a value after common tables too wide", "WITH X AS (SELECT 'Yes' AS A) UPDATE [OWNER].GROUPS SET DISABLED = (SELECT A FROM X) WHERE GROUP_ID = 'FINANCE'",
       false, kAny, kAny, {}, {}, "column 'DISABLED'"},
      {"a new row after common tables too wide", "WITH X AS (SELECT 'Yes' AS A) INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, DISABLED) SELECT 990011, 'NEW', A FROM X",
       false, kAny, kAny, {}, {}, "column 'DISABLED'"},
      {"nothing changed, counted", "SELECT COUNT(*), MAX(LEN(GROUP_ID)) FROM [OWNER].GROUPS", true, 1, 0, {"4", "16"}},
      {"the person as before", "SELECT FULL_NAME FROM [OWNER].PEOPLE WHERE USER_ID = 'KLEE'", true, 1, 0, {"Kim Lee (left)"}},
      {"blanks beyond the width are no loss", "UPDATE [OWNER].GROUPS SET GROUP_ID = 'FINANCE' + '                    ' WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"a text that just fits", "UPDATE [OWNER].GROUPS SET GROUP_ID = N'ÖKONOMI_UND_FINANZEN' WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"a CASE too wide in a query's row", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, DISABLED) SELECT 990012, GROUP_ID + '2', CASE WHEN DISABLED = 'Y' THEN 'No' ELSE 'Yes' END FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'",
       false, kAny, kAny, {}, {}, "column 'DISABLED'"},
      {"a CASE in a query's row", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, DISABLED) SELECT 990012, GROUP_ID + '2', CASE WHEN DISABLED = 'Y' THEN 'N' ELSE 'Y' END FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'",
       true, 0, 1},
      {"as written", "SELECT DISABLED FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION2'", true, 1, 0, {"Y"}},
  });
}

// Arithmetic as the server works it: a number added to or taken from a date is days, two INTs
// give an INT, a text meets a number as a number, and + - & | are of one level.
TEST_F(StatementForms, ArithmeticOnDatesAndNumbersFollowsTheServer) {
  // Two long chains of additions, built here because they would be unreadable written out. Each
  // starts with its first operand, and the loops add the others.
  std::string texts = "'x'", sum = "1";
  // Runs from 1 to 39 and so adds 39 texts to the first, 40 in all. The expected value is 40
  // letters, which a lost or doubled operand would change.
  for (int k = 1; k < 40; ++k) texts += " + 'x'";
  // With the leading 1 this makes 300 operands. A chain of that length goes deep if each + nests
  // the one before it, so the case tests that a long but flat sum is not refused for its depth.
  for (int k = 1; k < 300; ++k) sum += " + 1";
  // Thirty days before 1 April is 2 March at midnight, so M002, opened that day at 09:30, is
  // counted. Half a day taken from it gives 21:30 of the day before. The difference of two dates
  // is itself a date, counted from 1 January 1900: 30 days give 31 January. In 6 & 3 + 1 the
  // operators are of one level and work from the left: 6 & 3 is 2, plus 1 is 3; with + first it
  // would be 6 & 4, which is 4. The DELETE must find 0 rows, as adding to a date moves it by days.
  Check({
      // dates
      {"days taken from a date", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE OPEN_DATE > CAST('2025-04-01' AS DATETIME) - 30", true, 1, 0, {"2"}},
      {"as a date", "SELECT CAST('2025-04-01' AS DATETIME) - 30, CASE WHEN GETDATE() - 1 < GETDATE() THEN 'earlier' END", true, 1, 0, {"2025-03-02 00:00:00", "earlier"}},
      {"a condition is no value", "SELECT GETDATE() - 1 < GETDATE()", false, kAny, kAny, {}, {}, "Incorrect syntax near '<'."},
      {"days added to a date column", "SELECT OPEN_DATE + 1, OPEN_DATE - 0.5, OPEN_DATE + 1 - 1 FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'", true, 1, 0,
       {"2025-03-03 09:30:00", "2025-03-01 21:30:00", "2025-03-02 09:30:00"}},
      {"a date taken from a date", "SELECT CAST('2025-01-31' AS DATETIME) - CAST('2025-01-01' AS DATETIME)", true, 1, 0, {"1900-01-31 00:00:00"}},
      {"what was a year: every matter is younger than now", "DELETE FROM [OWNER].MATTER WHERE OPEN_DATE > GETDATE() + 3650", true, 0, 0},
      {"a date times two", "SELECT OPEN_DATE * 2 FROM [OWNER].MATTER", false, kAny, kAny, {}, {}, "Operand data type datetime is invalid for multiply operator."},
      {"a date's text is a text", "SELECT '2025-01-01' + 1", false, kAny, kAny, {}, {}, "Conversion failed when converting the varchar value '2025-01-01' to data type int."},
      // numbers and texts
      {"an INT beyond its range", "SELECT 2147483647 + 1", false, kAny, kAny, {}, {}, "Arithmetic overflow error converting expression to data type int."},
      {"an INT column beyond its range", "SELECT RETENTION_DAYS * 1000000000 FROM [OWNER].DOCUMENTTYPES", false, kAny, kAny, {}, {}, "Arithmetic overflow error converting expression to data type int."},
      {"a larger number is no INT", "SELECT 2147483648 + 1, -2147483648 - 0", true, 1, 0, {"2147483649", "-2147483648"}},
      {"a text that is no number", "SELECT 'abc' * 2", false, kAny, kAny, {}, {}, "Conversion failed when converting the varchar value 'abc' to data type int."},
      {"texts that are numbers", "SELECT '12' * 2 - '2', 7 - 2 - 1, 2 * 3 % 4, 20 / 2 / 5", true, 1, 0, {"22", "4", "2", "2"}},
      {"bitwise operators are of the level of +", "SELECT 12 & 10, 12 | 3, 6 & 3 + 1", true, 1, 0, {"8", "15", "3"}},
      {"forty texts joined", "SELECT " + texts, true, 1, 0, {std::string(40, 'x')}},
      {"three hundred numbers added", "SELECT " + sum, true, 1, 0, {"300"}},
      {"nothing changed", "SELECT COUNT(*) FROM [OWNER].MATTER", true, 1, 0, {"3"}},
  });
}

// A value written into a column is converted to the column's type as the server converts it,
// or fails and changes nothing; a text compared with a number column is read as its number.
TEST_F(StatementForms, ValuesTakeTheirColumnsType) {
  // Appended to most statements of the table, so that they concern one document type. The leading
  // blank is needed, as the text is joined directly to the value before it.
  const std::string memo = " WHERE TYPE_ID = 'MEMO'";
  // The fraction 547.5 is cut to 547, not rounded. Then ' 36 ' is stored as 36, five statements
  // fail, and 36 / 8.0 = 4.5 is cut to 4: a failure that had changed the value would give another
  // quotient. The comparison with '730' or ' 4' then finds two types, one of them MEMO. The
  // literal 1.50 keeps its last zero when it goes into a text column. For dates, ISNULL, COALESCE
  // and CASE pass the column's type on to the texts within them, so an impossible day fails there
  // too.
  Check({
      {"a fraction into an INT", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = 547.5" + memo, true, 0, 1},
      {"is cut off", "SELECT RETENTION_DAYS FROM [OWNER].DOCUMENTTYPES" + memo, true, 1, 0, {"547"}},
      {"a text that is a number", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = ' 36 '" + memo, true, 0, 1},
      {"a text that is none", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = 'ten'" + memo, false, kAny, kAny, {}, {},
       "Conversion failed when converting the varchar value 'ten' to data type int."},
      {"a number beyond an INT", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = 3000000000" + memo, false, kAny, kAny, {}, {},
       "Arithmetic overflow error converting expression to data type int."},
      {"a text beyond an INT", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = '3000000000'" + memo, false, kAny, kAny, {}, {},
       "The conversion of the varchar value '3000000000' overflowed an int column."},
      {"a column's text into an INT", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = TYPE_ID" + memo, false, kAny, kAny, {}, {},
       "Conversion failed when converting the varchar value 'MEMO' to data type int."},
      {"a new row's key that is no number", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES ('FINANCE', 'AUDIT')", false, kAny, kAny, {}, {},
       "Conversion failed when converting the varchar value 'FINANCE' to data type int."},
      {"a quotient into an INT", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = RETENTION_DAYS / 8.0" + memo, true, 0, 1},
      {"nothing but that changed", "SELECT RETENTION_DAYS FROM [OWNER].DOCUMENTTYPES" + memo, true, 1, 0, {"4"}},
      {"a number into a text as written", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 1.50 WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"as written", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"1.50"}},
      {"a text compared with an INT", "SELECT COUNT(*) FROM [OWNER].DOCUMENTTYPES WHERE RETENTION_DAYS = '730' OR RETENTION_DAYS = ' 4'", true, 1, 0, {"2"}},
      {"an empty text is 0", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = ''" + memo, true, 0, 1},
      {"written and compared", "SELECT COUNT(*), MAX(TYPE_ID) FROM [OWNER].DOCUMENTTYPES WHERE RETENTION_DAYS = ''", true, 1, 0, {"1", "MEMO"}},
      // Texts that stand for dates, also within ISNULL, COALESCE and CASE, go into a date column
      // as dates.
      {"a date cleared", "UPDATE [OWNER].MATTER SET OPEN_DATE = NULL WHERE MATTER_ID = 'M002'", true, 0, 1},
      {"ISNULL of a date text", "UPDATE [OWNER].MATTER SET OPEN_DATE = ISNULL(OPEN_DATE, '20250102') WHERE MATTER_ID = 'M002'", true, 0, 1},
      {"kept as a date", "SELECT OPEN_DATE FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'", true, 1, 0, {"2025-01-02 00:00:00"}},
      {"COALESCE of a date text", "UPDATE [OWNER].MATTER SET OPEN_DATE = COALESCE(NULL, '2025-03-02T09:30:00') WHERE MATTER_ID = 'M002'", true, 0, 1},
      {"kept as the date", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE OPEN_DATE = '2025-03-02 09:30' AND MATTER_ID = 'M002'", true, 1, 0, {"1"}},
      {"a CASE of an impossible date", "UPDATE [OWNER].MATTER SET OPEN_DATE = CASE WHEN MATTER_ID = 'M002' THEN '2025-02-30' ELSE OPEN_DATE END WHERE MATTER_ID = 'M002'",
       false, kAny, kAny, {}, {}, "Conversion failed when converting date and/or time from character string."},
      {"a number of days beyond the dates", "UPDATE [OWNER].MATTER SET OPEN_DATE = ISNULL(NULL, 20250102) WHERE MATTER_ID = 'M002'",
       false, kAny, kAny, {}, {}, "Arithmetic overflow error converting expression to data type datetime."},
      {"the date as it was", "SELECT OPEN_DATE FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'", true, 1, 0, {"2025-03-02 09:30:00"}},
  });
}

// A sub-query that stands for a value gives one value, or fails as the server fails (error 512),
// changing nothing, where SQLite would take its first row.
TEST_F(StatementForms, ASubQueryOfSeveralRowsIsNoValue) {
  // Two groups start with DOCS, so the first UPDATE has no single value to set, and it must fail
  // before it changes a row: the four people still have four different groups. No row at all gives
  // NULL and is no error. TOP 1, an aggregate and a condition on a unique key each guarantee one
  // row and are accepted. After IN a sub-query is a list, where several rows are allowed; it finds
  // all 4 people, since each now belongs to FINANCE.
  Check({
      {"set from several rows", "UPDATE [OWNER].PEOPLE SET PRIMARY_GROUP = (SELECT SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'DOCS%')", false, kAny, kAny, {}, {},
       "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or when the subquery is used as an expression."},
      {"compared with several distinct rows", "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE PRIMARY_GROUP = (SELECT DISTINCT SYSTEM_ID FROM [OWNER].GROUPS)", false, kAny, kAny, {}, {},
       "Subquery returned more than 1 value."},
      {"nothing changed", "SELECT COUNT(DISTINCT PRIMARY_GROUP) FROM [OWNER].PEOPLE", true, 1, 0, {"4"}},
      {"set from one row", "UPDATE [OWNER].PEOPLE SET PRIMARY_GROUP = (SELECT SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE')", true, 0, 4},
      {"no row is NULL", "SELECT (SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'NOPE%'), 1", true, 1, 0, {"", "1"}},
      {"one row by TOP 1, by an aggregate, of each row", "SELECT (SELECT TOP 1 GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_ID), (SELECT MAX(GROUP_ID) FROM [OWNER].GROUPS), (SELECT G.GROUP_ID FROM [OWNER].GROUPS G WHERE G.SYSTEM_ID = P.PRIMARY_GROUP) FROM [OWNER].PEOPLE P WHERE USER_ID = 'JSMITH'",
       true, 1, 0, {"DOCS_SUPERVISORS", "LITIGATION", "FINANCE"}},
      {"a list of several rows", "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE PRIMARY_GROUP IN (SELECT SYSTEM_ID FROM [OWNER].GROUPS)", true, 1, 0, {"4"}},
  });
}

// A sub-query of one row gives that row's value, whatever its item holds: literals (taken in
// the order they are written), an alias, an aggregate within a call.
TEST_F(StatementForms, ASubQueryOfOneRowGivesItsValue) {
  // The end of each sub-query, from its FROM on. It holds a literal of its own, so a literal in
  // the select list stands before it in the text; values bound in another order than written would
  // show up as 'M002' in place of 7.
  const std::string m002 = " FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'";
  // The first case would give wrong numbers if the literals 5, 7 and 'M002' were taken in another
  // order than they are written. CLIENT_ID of MATTER is a number, 1188 here, so twice it is 2376.
  // An aggregate over no rows still gives one row, NULL, which ISNULL within the item turns into
  // 'none'. The trigger fires on an UPDATE that sets a column to itself: INSERTED gives M002, the
  // search for M009 in DELETED gives none, together 'M002/none'. The affected count stays that of
  // the UPDATE, 1.
  Check({
      {"a literal item beside the literal of its WHERE", "SELECT 5, (SELECT 7" + m002 + "), (SELECT 'x' + MATTER_ID" + m002 + ")", true, 1, 0, {"5", "7", "xM002"}},
      {"arithmetic of a column", "SELECT (SELECT OPEN_DATE + 1" + m002 + "), (SELECT CLIENT_ID * 2" + m002 + ")", true, 1, 0, {"2025-03-03 09:30:00", "2376"}},
      {"ISNULL of a value with a literal, alone", "SELECT ISNULL(CAST(NULLIF(MATTER_ID, 'M002') AS VARCHAR(10)), 'none')" + m002, true, 1, 0, {"none"}},
      {"ISNULL of a value with a literal", "SELECT (SELECT ISNULL(CAST(NULLIF(MATTER_ID, 'M002') AS VARCHAR(10)), 'none')" + m002 + ")", true, 1, 0, {"none"}},
      {"an item with an alias", "SELECT (SELECT MATTER_ID AS M" + m002 + "), (SELECT MATTER_ID M" + m002 + "), (SELECT 'x' AS M" + m002 + "), (SELECT CASE WHEN CLIENT_ID > 0 THEN 'y' END" + m002 + ")",
       true, 1, 0, {"M002", "M002", "x", "y"}},
      {"an aggregate within ISNULL, of no row", "SELECT (SELECT ISNULL(MAX(MATTER_ID), 'none') FROM [OWNER].MATTER WHERE MATTER_ID = 'M009')", true, 1, 0, {"none"}},
      {"compared", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID = (SELECT ISNULL(MAX(GROUP_ID), 'none') FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'LIT%')", true, 1, 0, {"LITIGATION"}},
      {"set into a column", "UPDATE [OWNER].GROUPS SET GROUP_NAME = (SELECT MATTER_ID AS M" + m002 + ") WHERE GROUP_ID = 'LITIGATION'", true, 0, 1},
      {"the value set", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'", true, 1, 0, {"M002"}},
      {"a trigger's variable set from one", "CREATE TRIGGER [OWNER].KEST_MATTER_NAMED ON [OWNER].MATTER FOR UPDATE AS\n"
       "DECLARE @NAMED VARCHAR(30)\nSET @NAMED = (SELECT MATTER_ID AS NAMED FROM INSERTED)\n"
       "UPDATE [OWNER].GROUPS SET GROUP_NAME = ISNULL(@NAMED, 'none') + '/' + (SELECT ISNULL(MAX(MATTER_ID), 'none') FROM DELETED WHERE MATTER_ID = 'M009') WHERE GROUP_ID = 'LITIGATION'", true},
      {"fires", "UPDATE [OWNER].MATTER SET CLIENT_ID = CLIENT_ID WHERE MATTER_ID = 'M002'", true, 0, 1},
      {"its value", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'", true, 1, 0, {"M002/none"}},
  });
}

// ROUND, DECIMAL, SUBSTRING and CAST to VARCHAR as the server works them.
TEST_F(StatementForms, RoundingAndConversionsAsTheServer) {
  // Longer than the 30 characters of a VARCHAR without a length, so the cut can be seen, and short
  // enough to come back whole from VARCHAR(MAX).
  const std::string forty(40, 'x');
  // ROUND goes away from zero at the half: 125 to tens is 130 and -2.5 is -3. 1.005 gives 1.01
  // because it is taken as an exact decimal; as a binary fraction it lies just below and would
  // give 1. SUBSTRING from -1 for 3 covers the places -1, 0 and 1, of which only the last exists,
  // so it returns 'a'. A whole number too wide for its VARCHAR becomes '*', while a text is cut. A
  // date as text pads a day of one digit with a blank, so 11 characters are just the date.
  Check({
      {"ROUND to places and to tens", "SELECT ROUND(1234.5678, -2), ROUND(125, -1), ROUND(124, -1), ROUND(-2.5, 0), ROUND(1.005, 2), ROUND(2.345, 2)",
       true, 1, 0, {"1200", "130", "120", "-3", "1.01", "2.35"}},
      {"DECIMAL rounds its decimal", "SELECT CAST(1.005 AS DECIMAL(5, 2)), CAST('12.345' AS DECIMAL(10, 2)), CAST(2.5 AS DECIMAL), CAST('3' AS FLOAT), 10 / 4.0",
       true, 1, 0, {"1.01", "12.35", "3", "3", "2.5"}},
      {"DECIMAL beyond its precision", "SELECT CAST(1000 AS DECIMAL(5, 2))", false, kAny, kAny, {}, {}, "Arithmetic overflow error converting numeric to data type numeric."},
      {"SUBSTRING from before the first character", "SELECT SUBSTRING('abcdef', -1, 3), SUBSTRING('abcdef', 2, 3), SUBSTRING(N'Zoë', 3, 1), SUBSTRING('abc', 5, 2)",
       true, 1, 0, {"a", "bcd", "ë", ""}},
      {"SUBSTRING of a length below 0", "SELECT SUBSTRING('abc', 1, -1)", false, kAny, kAny, {}, {}, "Invalid length parameter passed to the substring function."},
      {"a VARCHAR without length is 30 long", "SELECT CAST('" + forty + "' AS VARCHAR), CAST('" + forty + "' AS VARCHAR(MAX)), CAST('abc' AS VARCHAR(2))",
       true, 1, 0, {std::string(30, 'x'), forty, "ab"}},
      {"a whole number too wide is *", "SELECT CAST(12345 AS VARCHAR(3)), CAST(12345 AS VARCHAR(5))", true, 1, 0, {"*", "12345"}},
      {"a date as the server writes one", "SELECT CAST(OPEN_DATE AS VARCHAR), CAST(OPEN_DATE + 0.5 AS VARCHAR(11)), CAST(CAST(OPEN_DATE AS DATE) AS VARCHAR) FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'",
       true, 1, 0, {"Mar  2 2025  9:30AM", "Mar  2 2025", "2025-03-02"}},
  });
}

// A statement that swaps or shifts unique keys runs, as the server checks them when the statement
// ends; one that leaves two rows of one key fails and changes nothing. The queue trigger sees the
// change once.
TEST_F(StatementForms, UniqueKeysAreCheckedWhenTheStatementEnds) {
  // The real queue trigger for GROUPS, here to see how often it fires. If a swap were carried out
  // through intermediate values or by deleting and inserting rows, the trigger could see more
  // changes than the statement made.
  const std::string trigger =
      setup::GenericTriggerText({}, Plan("GROUPS", "SYSTEM_ID", "GROUP_ID"), "May 4, 2022", false);
  // Installed before the cases change a group, as their queue rows are counted. It is sent
  // directly, so the rewriting that Check would do is called here, and the failure is fatal
  // because the counts below need the trigger.
  ASSERT_EQ(sql_->Execute(RewriteSql(trigger, context_)), 0) << sql_->ErrorDescription();
  // Names the row by its number, which the swap leaves alone. The row that was FINANCE must
  // afterwards carry LITIGATION, and this number still finds it.
  const std::string finance = Id("GROUPS", "GROUP_ID = 'FINANCE'");
  // While the swap is under way one row already carries the other's key, so a check row by row
  // would fail; only the final state counts. Two changed groups for three libraries give 6 queue
  // rows with 2 different SIDs, so each change was queued once. Adding 1 to each SYSTEM_ID passes
  // through taken numbers in the same way where two follow each other, and the row is then found
  // at its old number plus 1. Setting both rows to FINANCE leaves a real duplicate and fails as a
  // whole, and the unique index still works afterwards.
  Check({
      {"two keys swapped", "UPDATE [OWNER].GROUPS SET GROUP_ID = CASE GROUP_ID WHEN 'FINANCE' THEN 'LITIGATION' ELSE 'FINANCE' END WHERE GROUP_ID IN ('FINANCE', 'LITIGATION')",
       true, 0, 2},
      {"swapped", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + finance, true, 1, 0, {"LITIGATION"}},
      {"queued once for each library", "SELECT COUNT(*), COUNT(DISTINCT SID) FROM [OWNER].NEEDS_UPDATING", true, 1, 0, {"6", "2"}},
      {"keys shifted", "UPDATE [OWNER].GROUPS SET SYSTEM_ID = SYSTEM_ID + 1", true, 0, 4},
      {"shifted", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + std::to_string(std::stoi(finance) + 1), true, 1, 0, {"LITIGATION"}},
      {"two rows of one key", "UPDATE [OWNER].GROUPS SET GROUP_ID = 'FINANCE' WHERE GROUP_ID IN ('FINANCE', 'LITIGATION')", false, kAny, kAny, {}, {},
       "UNIQUE constraint failed: GROUPS.GROUP_ID"},
      {"nothing changed", "SELECT COUNT(DISTINCT GROUP_ID), COUNT(*) FROM [OWNER].GROUPS", true, 1, 0, {"4", "4"}},
      {"the index is there", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990001, 'finance')", false, kAny, kAny, {}, {}, "UNIQUE constraint failed"},
  });
}

// Dates are given in several spellings and have to be kept in one, as otherwise equality, order
// and ranges would compare spellings and not instants. The test writes each form once and then
// asks in the others.
TEST_F(StatementForms, DateLiteralsAreDates) {
  // The INSERT up to the first value. A case adds the SID, the library and the date and closes the
  // bracket, so the cases differ in little more than the spelling of the date.
  const std::string queue = "INSERT INTO [OWNER].NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY, LAST_UPDATE) VALUES ('[OWNER].GROUPS', ";
  // SID 4 is the earliest, then 3, then 1, and 2 the latest, so the descending sort starts with 2;
  // sorted as typed, the American form beginning with 12 would fall elsewhere. Ranges over the
  // earlier year find SIDs 3 and 4. The impossible 30 February fails on writing and for a new row,
  // so of SIDs 1 and 5 only 1 exists, unchanged. A comparison with 'soon' fails too and does not
  // just find nothing. TARGET_LIBRARY is a text column: '20250102' compared with it stays a text
  // and raises no error.
  Check({
      {"queued in the read form", queue + "1, 'NEWYORK', '2026-12-01 08:00:00')", true, 0, 1},
      {"in the American form", queue + "2, 'NEWYORK', '12/20/2026')", true, 0, 1},
      {"with a T", queue + "3, 'NEWYORK', '2025-03-02T09:30:00')", true, 0, 1},
      {"compact", queue + "4, 'NEWYORK', '20250102')", true, 0, 1},
      {"a compact date compares as a date", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE > '20270101'", true, 0, 0},
      {"all are kept in one form", "SELECT SID, LAST_UPDATE FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE = '2025-01-02'", true, 1, 0, {"4", "2025-01-02 00:00:00"}},
      {"equal instants are equal", "SELECT SID FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE = '2025-03-02 09:30'", true, 1, 0, {"3"}},
      {"ORDER BY sorts dates", "SELECT SID FROM [OWNER].NEEDS_UPDATING ORDER BY LAST_UPDATE DESC", true, 4, 0, {"2"}},
      {"between two dates", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE BETWEEN '20250101' AND '12/31/2025'", true, 1, 0, {"2"}},
      {"one of a list", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE IN ('20261220', '2026-12-01T08:00:00')", true, 1, 0, {"2"}},
      {"named through an alias", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING Q WHERE '2025-12-31' > Q.LAST_UPDATE", true, 1, 0, {"2"}},
      {"set", "UPDATE [OWNER].NEEDS_UPDATING SET LAST_UPDATE = '2026-12-21T10:00:00' WHERE SID = 2", true, 0, 1},
      {"as the date", "SELECT LAST_UPDATE FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE > '20261220 23:59'", true, 1, 0, {"2026-12-21 10:00:00"}},
      {"an impossible date is refused", "UPDATE [OWNER].NEEDS_UPDATING SET LAST_UPDATE = '2025-02-30' WHERE SID = 1", false, kAny, kAny, {}, {},
       "Conversion failed when converting date and/or time from character string"},
      {"as is a new row with one", queue + "5, 'NEWYORK', '2025-02-30')", false, kAny, kAny, {}, {}, "Conversion failed"},
      {"and a text that is no date", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE > 'soon'", false, kAny, kAny, {}, {}, "Conversion failed"},
      {"nothing changed", "SELECT COUNT(*), MIN(LAST_UPDATE) FROM [OWNER].NEEDS_UPDATING WHERE SID = 1 OR SID = 5", true, 1, 0, {"1", "2026-12-01 08:00:00"}},
      {"CAST to DATE drops the time", "SELECT CAST('2025-03-02T09:30:00' AS DATE), CAST(LAST_UPDATE AS DATE) FROM [OWNER].NEEDS_UPDATING WHERE SID = 3",
       true, 1, 0, {"2025-03-02 00:00:00", "2025-03-02 00:00:00"}},
      {"and compares as a date", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE CAST(LAST_UPDATE AS DATE) = '20250302'", true, 1, 0, {"1"}},
      {"a date column of another table", "SELECT MATTER_ID FROM [OWNER].MATTER M, [OWNER].CLIENT C WHERE M.CLIENT_ID = C.SYSTEM_ID AND OPEN_DATE >= '03/02/2025 09:30' AND C.CLIENT_ID = 'C001'",
       true, 1, 0, {"M002"}},
      {"text columns keep their texts", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '20250102'", true, 1, 0, {"0"}},
      // the server's other forms
      {"by the month's name", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE > 'Jan 1 2025' AND LAST_UPDATE < 'January 1, 2027' AND LAST_UPDATE <> '1 January 2026'",
       true, 1, 0, {"4"}},
      {"a month and a day of one digit", "SELECT SID FROM [OWNER].NEEDS_UPDATING WHERE LAST_UPDATE = '2025-1-2'", true, 1, 0, {"4"}},
      {"set by the month's name", "UPDATE [OWNER].NEEDS_UPDATING SET LAST_UPDATE = 'Dec 24, 2026 6:00PM' WHERE SID = 4", true, 0, 1},
      {"as the date", "SELECT LAST_UPDATE FROM [OWNER].NEEDS_UPDATING WHERE SID = 4", true, 1, 0, {"2026-12-24 18:00:00"}},
  });
}

// SQLite's own LIKE knows neither sets in brackets nor letters beyond ASCII, so these patterns
// need matching done as the server does it. Two cases are DELETEs with NOT LIKE: a set taken
// literally would match no row and the statement would empty the table.
TEST_F(StatementForms, LikeKnowsTheServersSets) {
  // The groups are DOCS_SUPERVISORS, DOCS_USERS, FINANCE and LITIGATION. So [^D] leaves 2, and
  // [d-f] takes 3, in either case. [_] and the escaped !_ mean the underscore itself, not any
  // letter. The client renamed with Ö shows that _ covers one letter however many bytes it has,
  // and that Ö lies within A to Z, so the DELETE finds 0. A blank at the end of a pattern is part
  // of it: 'FINANCE ' does not match FINANCE, though = would. An escape must be a single
  // character.
  Check({
      {"a set of letters", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE '[A-Z]%'", true, 1, 0, {"4"}},
      {"no group lies outside it", "DELETE FROM [OWNER].GROUPS WHERE GROUP_ID NOT LIKE '[A-Z]%'", true, 0, 0},
      {"a wildcard taken as itself in a set", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'DOCS[_]%'", true, 1, 0, {"2"}},
      {"a set left out", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE '[^D]%'", true, 1, 0, {"2"}},
      {"a range in either case", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE '[d-f]%'", true, 1, 0, {"3"}},
      {"an escape", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'DOCS!_U%' ESCAPE '!'", true, 1, 0, {"1"}},
      {"a name beyond ASCII", "UPDATE [OWNER].CLIENT SET CLIENT_NAME = N'Öberg & Zürich' WHERE CLIENT_ID = 'C003'", true, 0, 1},
      {"_ is one letter, whatever its bytes", "SELECT COUNT(*) FROM [OWNER].CLIENT WHERE CLIENT_NAME LIKE N'%& Z_rich'", true, 1, 0, {"1"}},
      {"in any case", "SELECT COUNT(*) FROM [OWNER].CLIENT WHERE CLIENT_NAME LIKE N'öBERG%'", true, 1, 0, {"1"}},
      {"a letter with an accent is in its letter's range", "DELETE FROM [OWNER].CLIENT WHERE CLIENT_NAME NOT LIKE '[A-Z]%'", true, 0, 0},
      {"trailing blanks of a pattern count", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'FINANCE '", true, 1, 0, {"0"}},
      {"an escape of two characters", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'A' ESCAPE '!!'", false, kAny, kAny, {}, {}, "invalid escape character"},
  });
}

// Which ELSE belongs to which IF or CASE decides which statement runs, and a wrong choice would
// often be a DELETE of the whole table here. The cases are arranged so that such a mistake shows
// in the counts.
TEST_F(StatementForms, IfExistsRunsOneOfItsStatements) {
  // The second IF NOT EXISTS finds AUDIT, so it updates and adds no second row; that makes 5
  // groups, all touched by the UPDATE with the CASE. The nested IF takes the last ELSE for its own
  // condition, which fails, so AUDIT becomes Inner; given to the outer IF, nothing would have run.
  // The affected count is that of the statement that ran. Both branches are examined before either
  // runs: a TRUNCATE in the ELSE refuses the whole text although the first branch would have been
  // chosen. The last count is still 5.
  Check({
      {"the ELSE when the condition fails", "IF EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'NOPE') DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' ELSE UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Finance' WHERE GROUP_ID = 'FINANCE'",
       true, 0, 1},
      {"it ran", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"Finance"}},
      {"the first when it holds, and not the ELSE", "IF EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE') UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Money' WHERE GROUP_ID = 'FINANCE' ELSE DELETE FROM [OWNER].GROUPS",
       true, 0, 1},
      {"it ran alone", "SELECT COUNT(*), MAX(GROUP_NAME) FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' OR GROUP_ID LIKE 'DOCS%'", true, 1, 0, {"3", "Money"}},
      {"IF NOT EXISTS inserts", "IF NOT EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'AUDIT') INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (990020, 'AUDIT', 'Audit') ELSE UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Audit again' WHERE GROUP_ID = 'AUDIT'",
       true, 0, 1},
      {"and the second time updates", "IF NOT EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'AUDIT') INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (990021, 'AUDIT', 'Audit') ELSE UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Audit again' WHERE GROUP_ID = 'AUDIT'",
       true, 0, 1},
      {"a CASE's ELSE belongs to the CASE", "IF EXISTS (SELECT * FROM [OWNER].GROUPS) UPDATE [OWNER].GROUPS SET DISABLED = CASE WHEN GROUP_ID = 'AUDIT' THEN 'Y' ELSE 'N' END ELSE DELETE FROM [OWNER].GROUPS",
       true, 0, 5},
      {"an inner IF takes the nearest ELSE", "IF EXISTS (SELECT * FROM [OWNER].GROUPS) IF EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'NOPE') DELETE FROM [OWNER].GROUPS ELSE UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Inner' WHERE GROUP_ID = 'AUDIT'",
       true, 0, 1},
      {"what the statements left", "SELECT GROUP_ID, GROUP_NAME, DISABLED FROM [OWNER].GROUPS WHERE GROUP_ID = 'AUDIT'", true, 1, 0, {"AUDIT", "Inner", "Y"}},
      {"a block", "IF EXISTS (SELECT * FROM [OWNER].GROUPS) BEGIN DELETE FROM [OWNER].GROUPS END", false, kAny, kAny, {}, {}, "BEGIN ... END blocks are not among the forms"},
      {"an ELSE block", "IF EXISTS (SELECT * FROM [OWNER].GROUPS WHERE GROUP_ID = 'NOPE') SELECT 1 ELSE BEGIN DELETE FROM [OWNER].GROUPS END", false, kAny, kAny, {}, {}, "BEGIN ... END blocks are not among the forms"},
      {"an IF of another condition", "IF (SELECT COUNT(*) FROM [OWNER].GROUPS) > 0 DELETE FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "IF other than IF [NOT] EXISTS (...) is not among the forms"},
      {"a statement it does not run, whichever runs", "IF EXISTS (SELECT * FROM [OWNER].GROUPS) DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = 'NOPE' ELSE TRUNCATE TABLE [OWNER].GROUPS",
       false, kAny, kAny, {}, {}, "TRUNCATE TABLE is not among the forms"},
      {"no group was deleted", "SELECT COUNT(*) FROM [OWNER].GROUPS", true, 1, 0, {"5"}},
  });
}

// SQLite limits a compound query only as a whole, while TOP belongs to the one SELECT it stands
// in. Putting the limit at the end of the statement would cut the other members too.
TEST_F(StatementForms, TopLimitsItsOwnMemberOfAUnion) {
  // FINANCE and LITIGATION must both come back, since TOP 1 limits only the first member; a limit
  // on the whole would give 1 row. With TOP in both members there are 1 + 2 = 3 rows, and the
  // ORDER BY at the end sorts them all, so ADMIN comes before the group. Within a derived table
  // one group and four people make 5. Rewriting a member must not leak a made-up column name:
  // SELECT TOP 1 'x' stays without one.
  Check({
      {"in the first member", "SELECT TOP 1 GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' UNION SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'",
       true, 2},
      {"in the last member", "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' UNION SELECT TOP 1 USER_ID FROM [OWNER].PEOPLE WHERE USER_ID = 'KLEE'", true, 2},
      {"in both, the ORDER BY of the whole", "SELECT TOP 1 GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'DOCS%' UNION ALL SELECT TOP (2) USER_ID FROM [OWNER].PEOPLE WHERE USER_ID IN ('ADMIN', 'KLEE') ORDER BY 1",
       true, 3, 0, {"ADMIN"}},
      {"within a query", "SELECT COUNT(*) FROM (SELECT TOP 1 GROUP_ID FROM [OWNER].GROUPS UNION SELECT USER_ID FROM [OWNER].PEOPLE) AS U", true, 1, 0, {"5"}},
      {"an unnamed column stays unnamed", "SELECT TOP 1 'x' UNION SELECT 'y'", true, 2, 0, {}, {""}},
      {"TOP of a query alone limits it", "SELECT TOP 2 GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_ID", true, 2, 0, {"DOCS_SUPERVISORS"}},
  });
}

// Forms the library does not run are refused, naming what it does not run; nothing changes.
TEST_F(StatementForms, FormsItDoesNotRunAreRefusedByName) {
  // The messages follow one pattern, so Check also demands the library's refusal mark in front of
  // them. The texts are refused before anything runs: the batch of two DELETEs does not carry out
  // its first one either. Several statements would succeed on SQL Server, and a few could run in
  // SQLite with another meaning, which is why they are named and not tried. The UPDATE from
  // another table near the end runs on purpose, to show where the refusal of joins stops. Four
  // groups, none called x, remain.
  Check({
      {"DATEADD", "SELECT DATEADD(day, 1, LAST_UPDATE) FROM [OWNER].NEEDS_UPDATING", false, kAny, kAny, {}, {}, "The function DATEADD() is not among the forms"},
      {"DATEADD of now", "SELECT DATEADD(day, 1, GETDATE())", false, kAny, kAny, {}, {}, "The function DATEADD() is not among the forms"},
      {"DATEDIFF", "SELECT DATEDIFF(day, OPEN_DATE, GETDATE()) FROM [OWNER].MATTER", false, kAny, kAny, {}, {}, "The function DATEDIFF() is not among the forms"},
      {"DATEPART", "SELECT DATEPART(year, GETDATE())", false, kAny, kAny, {}, {}, "The function DATEPART() is not among the forms"},
      {"CONVERT with a style", "SELECT CONVERT(VARCHAR(10), OPEN_DATE, 103) FROM [OWNER].MATTER", false, kAny, kAny, {}, {}, "The function CONVERT() is not among the forms"},
      {"CONVERT of a literal", "SELECT CONVERT(INT, '5')", false, kAny, kAny, {}, {}, "The function CONVERT() is not among the forms"},
      {"LEFT", "SELECT LEFT(GROUP_ID, 4) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "The function LEFT() is not among the forms"},
      {"RIGHT", "UPDATE [OWNER].GROUPS SET GROUP_NAME = RIGHT(GROUP_NAME, 3)", false, kAny, kAny, {}, {}, "The function RIGHT() is not among the forms"},
      {"CHARINDEX", "SELECT CHARINDEX('_', GROUP_ID) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "The function CHARINDEX() is not among the forms"},
      {"a BEGIN ... END block", "BEGIN DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' END", false, kAny, kAny, {}, {}, "BEGIN ... END blocks are not among the forms"},
      {"UPDATE through a join by an alias", "UPDATE G SET GROUP_NAME = 'x' FROM [OWNER].GROUPS G JOIN [OWNER].PEOPLE P ON P.PRIMARY_GROUP = G.SYSTEM_ID WHERE P.USER_ID = 'KLEE'",
       false, kAny, kAny, {}, {}, "UPDATE through a join (UPDATE ... FROM ... JOIN) is not among the forms"},
      {"UPDATE through a join by the table's name", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 'x' FROM [OWNER].GROUPS JOIN [OWNER].PEOPLE ON PEOPLE.PRIMARY_GROUP = GROUPS.SYSTEM_ID WHERE PEOPLE.USER_ID = 'KLEE'",
       false, kAny, kAny, {}, {}, "UPDATE through a join (UPDATE ... FROM ... JOIN) is not among the forms"},
      {"DELETE through a join", "DELETE G FROM [OWNER].GROUPS G JOIN [OWNER].PEOPLE P ON P.PRIMARY_GROUP = G.SYSTEM_ID WHERE P.USER_ID = 'KLEE'",
       false, kAny, kAny, {}, {}, "DELETE through a join (DELETE ... FROM ... JOIN) is not among the forms"},
      {"DELETE FROM through a join", "DELETE FROM [OWNER].GROUPS FROM [OWNER].GROUPS G JOIN [OWNER].PEOPLE P ON P.PRIMARY_GROUP = G.SYSTEM_ID",
       false, kAny, kAny, {}, {}, "DELETE through a join (DELETE ... FROM ... JOIN) is not among the forms"},
      {"UPDATE TOP", "UPDATE TOP (1) [OWNER].GROUPS SET GROUP_NAME = 'x'", false, kAny, kAny, {}, {}, "UPDATE TOP (n) is not among the forms"},
      {"DELETE TOP", "DELETE TOP (1) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "DELETE TOP (n) is not among the forms"},
      {"two statements in one batch", "DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'; DELETE FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "A batch of several statements is not among the forms"},
      {"an UPDATE from another table still runs", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Finance' FROM [OWNER].PEOPLE WHERE PEOPLE.PRIMARY_GROUP = GROUPS.SYSTEM_ID AND PEOPLE.USER_ID = 'KLEE'",
       true, 0, 1},
      {"nothing else changed", "SELECT COUNT(*), SUM(CASE WHEN GROUP_NAME = 'x' THEN 1 ELSE 0 END) FROM [OWNER].GROUPS", true, 1, 0, {"4", "0"}},
  });
}

// A quote or block comment never closed would take the rest of the statement with it: the server
// runs nothing of such a text, also where a closed statement of the same shape ran before.
TEST_F(StatementForms, UnclosedQuotesAndCommentsRunNothing) {
  // In the second unclosed text the quotes pair up differently from what was meant: 'N WHERE
  // GROUP_ID = ' is one text, FINANCE stands bare, and the last quote opens an empty text, so the
  // message quotes nothing. Block comments nest on the server: the mark after old closes only the
  // inner comment, and the outer one stays open, while the last comment closes both. The first
  // case runs a closed statement of the same shape, in case a remembered form is reused. FINANCE
  // and LITIGATION end as Y, so no attempt to set N took effect.
  Check({
      {"a change of this shape, closed", "UPDATE [OWNER].GROUPS SET DISABLED = 'Y' WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"the last quote lost", "UPDATE [OWNER].GROUPS SET DISABLED = 'N' WHERE GROUP_ID = 'FINANCE", false, kAny, kAny, {}, {},
       "Unclosed quotation mark after the character string 'FINANCE'."},
      {"a quote lost within", "UPDATE [OWNER].GROUPS SET DISABLED = 'N WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {},
       "Unclosed quotation mark after the character string ''."},
      {"a doubled quote at the end", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 'O''", false, kAny, kAny, {}, {}, "Unclosed quotation mark"},
      {"the WHERE commented out half way", "UPDATE [OWNER].GROUPS SET DISABLED = 'N' /* WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {},
       "Missing end comment mark '*/'."},
      {"a comment closed only within", "UPDATE [OWNER].GROUPS SET DISABLED = 'N' /* WHERE GROUP_ID = 'FINANCE' /* old */", false, kAny, kAny, {}, {},
       "Missing end comment mark"},
      {"a name never closed", "SELECT [GROUP_ID FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "Unclosed quotation mark"},
      {"a comment holding a comment", "UPDATE [OWNER].GROUPS SET DISABLED = 'Y' WHERE GROUP_ID = 'LITIGATION' /* was /* once */ 'DOCS' */", true, 0, 1},
      {"nothing else changed", "SELECT GROUP_ID, GROUP_NAME FROM [OWNER].GROUPS WHERE DISABLED = 'Y' ORDER BY GROUP_ID", true, 2, 0, {"FINANCE", "Finance & Accounts"}},
  });
}

// SQLite's own forms run nothing; each is refused by name, as is every form of the server's the
// library does not run. Nothing changes, and no queue row is written.
TEST_F(StatementForms, SqliteFormsAndFormsNotRunAreRefusedByName) {
  // Present so that a refused statement which ran in part would also leave a queue row behind. The
  // final count of the queue then covers effects that a look at GROUPS alone could miss.
  const std::string trigger =
      setup::GenericTriggerText({}, Plan("GROUPS", "SYSTEM_ID", "GROUP_ID"), "May 4, 2022", false);
  // Before the first case, as the trigger has to see each of them. Sent outside Check, so the text
  // is rewritten here by hand.
  ASSERT_EQ(sql_->Execute(RewriteSql(trigger, context_)), 0) << sql_->ErrorDescription();
  // The start of an INSERT, with a blank at its end to which the case adds the VALUES. It is used
  // for the form with ON CONFLICT, which is too long to read well otherwise.
  const std::string groups = "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) ";
  // Three kinds follow each other. SQLite's own forms and the server's unsupported ones say "not
  // among the" and need the refusal mark; the server's own errors, such as an undeclared variable,
  // must come without it. After them both groups and an empty queue are still as before. The last
  // cases run: !> means not greater, !< not less, and no group has a number of 0 or less or a key
  // from Z on. The UPDATE and the INSERT are queued for three libraries each, giving 6; the DELETE
  // adds none.
  Check({
      // SQLite's own forms
      {"INSERT OR REPLACE", "INSERT OR REPLACE INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990001, 'FINANCE')", false, kAny, kAny, {}, {}, "INSERT OR REPLACE is not among the forms"},
      {"INSERT OR IGNORE", "INSERT OR IGNORE INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990001, 'FINANCE')", false, kAny, kAny, {}, {}, "INSERT OR IGNORE is not among the forms"},
      {"UPDATE OR REPLACE", "UPDATE OR REPLACE [OWNER].GROUPS SET GROUP_ID = 'FINANCE' WHERE GROUP_ID = 'LITIGATION'", false, kAny, kAny, {}, {}, "UPDATE OR REPLACE is not among the forms"},
      {"REPLACE INTO", "REPLACE INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990001, 'FINANCE')", false, kAny, kAny, {}, {}, "REPLACE INTO is not among the forms"},
      {"ON CONFLICT", groups + "VALUES (990001, 'FINANCE', 'x') ON CONFLICT (GROUP_ID) DO UPDATE SET GROUP_NAME = 'x'", false, kAny, kAny, {}, {}, "ON CONFLICT is not among the forms"},
      {"RETURNING", "DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE' RETURNING SYSTEM_ID", false, kAny, kAny, {}, {}, "RETURNING is not among the forms"},
      {"LIMIT", "SELECT GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_ID LIMIT 1", false, kAny, kAny, {}, {}, "LIMIT is not among the forms"},
      {"PRAGMA", "PRAGMA synchronous = OFF", false, kAny, kAny, {}, {}, "PRAGMA is not among the forms"},
      {"VACUUM", "VACUUM", false, kAny, kAny, {}, {}, "VACUUM is not among the forms"},
      {"ANALYZE", "ANALYZE", false, kAny, kAny, {}, {}, "ANALYZE is not among the forms"},
      {"REINDEX", "REINDEX", false, kAny, kAny, {}, {}, "REINDEX is not among the forms"},
      {"||", "SELECT GROUP_ID || 'x' FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "The operator || is not among the forms"},
      {"a parameter marker", "DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = ?", false, kAny, kAny, {}, {}, "A parameter marker (?) is not among the forms"},
      {"GLOB", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID GLOB 'F*'", false, kAny, kAny, {}, {}, "GLOB is not among the forms"},
      {"a function of SQLite's", "SELECT IFNULL(GROUP_NAME, '') FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "The function IFNULL() is not among the forms"},
      {"an internal function", "UPDATE [OWNER].GROUPS SET GROUP_NAME = kest_fit(GROUP_NAME, 'GROUPS', 'GROUP_NAME')", false, kAny, kAny, {}, {}, "The function KEST_FIT() is not among the forms"},
      {"a schema of SQLite's", "SELECT COUNT(*) FROM main.GROUPS", false, kAny, kAny, {}, {}, "Invalid object name 'main.GROUPS'."},
      // the server's forms the library does not run
      {"TRUNCATE TABLE", "TRUNCATE TABLE [OWNER].GROUPS", false, kAny, kAny, {}, {}, "TRUNCATE TABLE is not among the forms"},
      {"MERGE", "MERGE [OWNER].GROUPS AS T USING [OWNER].PEOPLE AS S ON T.SYSTEM_ID = S.PRIMARY_GROUP WHEN MATCHED THEN DELETE;", false, kAny, kAny, {}, {}, "MERGE is not among the forms"},
      {"SELECT ... INTO", "SELECT * INTO [OWNER].GROUPS_COPY FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "SELECT ... INTO is not among the forms"},
      {"OUTPUT", "DELETE FROM [OWNER].GROUPS OUTPUT DELETED.GROUP_ID WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {}, "OUTPUT is not among the forms"},
      {"EXEC of a procedure", "EXEC sp_who", false, kAny, kAny, {}, {}, "EXECUTE of a procedure other than sp_settriggerorder is not among the forms"},
      {"a table hint", "SELECT COUNT(*) FROM [OWNER].GROUPS WITH (NOLOCK)", false, kAny, kAny, {}, {}, "WITH other than common tables at the start (table hints, WITH TIES, ...) is not among the forms"},
      {"= ANY", "DELETE FROM [OWNER].GROUPS WHERE SYSTEM_ID = ANY (SELECT PRIMARY_GROUP FROM [OWNER].PEOPLE)", false, kAny, kAny, {}, {}, "A comparison with ANY (...) is not among the forms"},
      {"<> ALL", "DELETE FROM [OWNER].GROUPS WHERE SYSTEM_ID <> ALL (SELECT PRIMARY_GROUP FROM [OWNER].PEOPLE)", false, kAny, kAny, {}, {}, "A comparison with ALL (...) is not among the forms"},
      {"a three-part name", "DELETE FROM DM_LONDON.[OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {}, "A name of more than two parts (DM_LONDON.DOCSADM.GROUPS) is not among the forms"},
      {"a temporary table", "SELECT * FROM #GROUPS", false, kAny, kAny, {}, {}, "A temporary table (#GROUPS) is not among the forms"},
      {"a transaction", "BEGIN TRANSACTION", false, kAny, kAny, {}, {}, "Transactions (BEGIN TRANSACTION, COMMIT, ROLLBACK) is not among the forms"},
      {"a session option", "SET ROWCOUNT 1", false, kAny, kAny, {}, {}, "SET ROWCOUNT is not among the forms"},
      {"a system variable", "SELECT @@ROWCOUNT", false, kAny, kAny, {}, {}, "@@ROWCOUNT is not among the forms"},
      {"TOP ... PERCENT", "SELECT TOP 50 PERCENT GROUP_ID FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "TOP ... PERCENT is not among the forms"},
      {"a CAST to a type it does not keep", "SELECT CAST(12 AS MONEY)", false, kAny, kAny, {}, {}, "CAST to MONEY is not among the forms"},
      {"a column of a type it does not keep", "ALTER TABLE [OWNER].GROUPS ADD BUDGET MONEY NULL", false, kAny, kAny, {}, {}, "A column of type MONEY is not among the forms"},
      {"a constraint", "CREATE TABLE [OWNER].K (A INT NOT NULL, CONSTRAINT PK_K PRIMARY KEY (A))", false, kAny, kAny, {}, {}, "CONSTRAINT is not among the forms"},
      {"an old outer join", "SELECT G.GROUP_ID FROM [OWNER].GROUPS G, [OWNER].PEOPLE P WHERE G.SYSTEM_ID *= P.PRIMARY_GROUP", false, kAny, kAny, {}, {}, "An old-style outer join (*= or =*) is not among the forms"},
      // the server's own errors, where it fails the statement itself
      {"an undeclared variable", "DELETE FROM [OWNER].GROUPS WHERE GROUP_ID = @ID", false, kAny, kAny, {}, {}, "Must declare the scalar variable \"@ID\"."},
      {"another database's owner", "SELECT COUNT(*) FROM OTHER.GROUPS", false, kAny, kAny, {}, {}, "Invalid object name 'OTHER.GROUPS'."},
      {"GROUP BY a number", "SELECT GROUP_ID, COUNT(*) FROM [OWNER].GROUPS GROUP BY 1", false, kAny, kAny, {}, {},
       "Each GROUP BY expression must contain at least one column that is not an outer reference."},
      {"ORDER BY in a sub-query", "SELECT COUNT(*) FROM (SELECT GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_ID) G", false, kAny, kAny, {}, {},
       "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries"},
      {"a function of too many arguments", "SELECT MAX(SYSTEM_ID, 5) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "The max function requires 1 argument(s)."},
      {"nothing changed, nothing queued", "SELECT COUNT(*), (SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING) FROM [OWNER].GROUPS WHERE GROUP_ID IN ('FINANCE', 'LITIGATION')", true, 1, 0, {"2", "0"}},
      // forms the server lets a statement leave out
      {"a statement after an empty one", ";WITH X AS (SELECT SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE') UPDATE [OWNER].GROUPS SET GROUP_NAME = 'Finance' WHERE SYSTEM_ID IN (SELECT SYSTEM_ID FROM X)", true, 0, 1},
      {"INSERT without INTO", "INSERT [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES (990002, 'AUDIT')", true, 0, 1},
      {"DELETE without FROM", "DELETE [OWNER].GROUPS WHERE GROUP_ID = 'AUDIT'", true, 0, 1},
      {"not greater, not less", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID !> 0 OR GROUP_ID !< 'Z'", true, 1, 0, {"0"}},
      {"the insert and the update queued for each library", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING", true, 1, 0, {"6"}},
  });
}

// A double-quoted text is a name, as under QUOTED_IDENTIFIER ON: a typo names no column.
TEST_F(StatementForms, DoubleQuotesNameColumns) {
  // SQLite by its usual rule takes a double-quoted name that matches no column as a text. The typo
  // \"GROUPID\" would then be a text differing from 'X' in each row, and the DELETE would empty
  // the table. Here it has to fail with the server's message for an unknown column, and so does
  // \"Finance\" used as a value. The last count shows that the name of FINANCE is still the
  // sample's. Known columns, tables and aliases in double quotes work as names, and an alias keeps
  // its case in the result.
  Check({
      {"a column named in double quotes", "SELECT \"GROUP_NAME\" FROM [OWNER].GROUPS WHERE \"GROUP_ID\" = 'FINANCE'", true, 1, 0, {"Finance & Accounts"}},
      {"a typo", "DELETE FROM [OWNER].GROUPS WHERE \"GROUPID\" <> 'X'", false, kAny, kAny, {}, {}, "Invalid column name 'GROUPID'."},
      {"a text in double quotes", "UPDATE [OWNER].GROUPS SET GROUP_NAME = \"Finance\" WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {}, "Invalid column name 'Finance'."},
      {"a table in double quotes", "SELECT COUNT(*) FROM [OWNER].\"GROUPS\"", true, 1, 0, {"4"}},
      {"a table that is none", "SELECT COUNT(*) FROM [OWNER].\"GROUP\"", false, kAny, kAny, {}, {}, "Invalid object name 'GROUP'."},
      {"an alias", "SELECT GROUP_ID AS \"Group\" FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"FINANCE"}, {"Group"}},
      {"nothing changed", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_NAME = 'Finance & Accounts'", true, 1, 0, {"1"}},
  });
}

// Texts that come from literals compare under the collation wherever values meet: in a UNION,
// INTERSECT or EXCEPT, a DISTINCT, a GROUP BY, MIN and MAX and a join of derived columns.
TEST_F(StatementForms, LiteralsOfASelectListCompareUnderTheCollation) {
  // Three rows but two different values: 'a' and 'A ' are one under the collation, in case and in
  // the trailing blank. UNION ALL keeps all three, so the merging has to come from the DISTINCT or
  // GROUP BY around it.
  const std::string ab = "(SELECT 'a' AS X UNION ALL SELECT 'A ' UNION ALL SELECT 'b')";
  // Literals have no column to take a collation from, so each place where values meet has to be
  // given it. The UNION of ö, Ö with blanks and b gives 2 rows. 'finance' joined to the four
  // groups adds none. MAX of 'B' and 'a' is B; by character code small letters come after capitals
  // and it would be a. The INSERT of AUDIT in two spellings writes one row: without the merging
  // the second would break the unique key and the whole statement would fail.
  Check({
      {"a UNION of case variants is one row", "SELECT 'a' UNION SELECT 'A'", true, 1},
      {"with trailing blanks and in capitals beyond ASCII", "SELECT N'ö' AS X UNION SELECT N'Ö  ' UNION SELECT 'b'", true, 2, 0, {}, {"X"}},
      {"INTERSECT finds the variant", "SELECT 'Finance' INTERSECT SELECT 'FINANCE'", true, 1},
      {"EXCEPT takes it away", "SELECT 'Finance' EXCEPT SELECT 'FINANCE'", true, 0},
      {"a literal beside a column", "SELECT COUNT(*) FROM (SELECT GROUP_ID FROM [OWNER].GROUPS UNION SELECT 'finance') U", true, 1, 0, {"4"}},
      {"DISTINCT of a derived column", "SELECT COUNT(DISTINCT X) FROM " + ab + " D", true, 1, 0, {"2"}},
      {"GROUP BY of a derived column", "SELECT COUNT(*) FROM (SELECT X FROM " + ab + " D GROUP BY X) G", true, 1, 0, {"2"}},
      {"MAX of a derived column", "SELECT MAX(X) FROM (SELECT 'B' AS X UNION ALL SELECT 'a') D", true, 1, 0, {"B"}},
      {"a join of derived columns", "SELECT COUNT(*) FROM (SELECT 'x' AS K) A JOIN (SELECT 'X ' AS K) B ON A.K = B.K", true, 1, 0, {"1"}},
      {"INSERT ... SELECT of case variants inserts one row", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) SELECT 990030, 'AUDIT' UNION SELECT 990030, 'audit'", true, 0, 1},
      {"a literal compared with a column is still the column's", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID IN (SELECT 'audit')", true, 1, 0, {"1"}},
  });
}

// An UPDATE works out its new values and its rows from the table as it was before it, also
// where a sub-query reads the table for each row it changes.
TEST_F(StatementForms, AnUpdateReadsItsOwnTableAsItWasBefore) {
  // X starts as 1, 2, 3, 4 and each row takes the next one's: 2, 3, 4, 1. The sum of X * ID is 2 +
  // 6 + 12 + 4 = 24; changed row by row, row 4 would read row 1's new 2 and the sum would be 28.
  // The row with the greatest X is then left out and the other three get 10 more. Names stand as
  // Two, One, Three, Four, so after the move row 4 has Two; with row 1 already changed it would be
  // One. The last two cases need no copy of the table and must still run.
  Check({
      {"a table of four rows", "CREATE TABLE [OWNER].SHIFT (ID INT NOT NULL, X INT NULL, NAME VARCHAR(20) NULL)", true},
      {"row 1", "INSERT INTO [OWNER].SHIFT (ID, X, NAME) VALUES (1, 1, 'One')", true, 0, 1},
      {"row 2", "INSERT INTO [OWNER].SHIFT (ID, X, NAME) VALUES (2, 2, 'Two')", true, 0, 1},
      {"row 3", "INSERT INTO [OWNER].SHIFT (ID, X, NAME) VALUES (3, 3, 'Three')", true, 0, 1},
      {"row 4", "INSERT INTO [OWNER].SHIFT (ID, X, NAME) VALUES (4, 4, 'Four')", true, 0, 1},
      {"a swap of two names", "UPDATE [OWNER].SHIFT SET NAME = (SELECT S.NAME FROM [OWNER].SHIFT S WHERE S.ID = CASE SHIFT.ID WHEN 1 THEN 2 ELSE 1 END) WHERE ID IN (1, 2)", true, 0, 2},
      {"gives each the other's", "SELECT NAME FROM [OWNER].SHIFT WHERE ID <= 2 ORDER BY ID", true, 2, 0, {"Two"}},
      {"and not both the same", "SELECT COUNT(DISTINCT NAME) FROM [OWNER].SHIFT WHERE ID <= 2", true, 1, 0, {"2"}},
      {"each row takes the next one's value", "UPDATE [OWNER].SHIFT SET X = (SELECT N.X FROM [OWNER].SHIFT AS N WHERE N.ID = SHIFT.ID % 4 + 1)", true, 0, 4},
      {"as the rows were", "SELECT SUM(X * ID), MIN(X) FROM [OWNER].SHIFT", true, 1, 0, {"24", "1"}},
      {"the rows a correlated WHERE picks", "UPDATE [OWNER].SHIFT SET X = X + 10 WHERE X < (SELECT MAX(N.X) FROM [OWNER].SHIFT N WHERE N.ID <> SHIFT.ID)", true, 0, 3},
      {"are those it picked before any changed", "SELECT COUNT(*) FROM [OWNER].SHIFT WHERE X > 10", true, 1, 0, {"3"}},
      {"through a common table", "WITH P AS (SELECT ID, NAME FROM [OWNER].SHIFT) UPDATE [OWNER].SHIFT SET NAME = (SELECT P.NAME FROM P WHERE P.ID = SHIFT.ID % 4 + 1)", true, 0, 4},
      {"the names moved by one", "SELECT NAME FROM [OWNER].SHIFT WHERE ID = 4", true, 1, 0, {"Two"}},
      {"a sub-query read once still runs", "UPDATE [OWNER].SHIFT SET X = 0 WHERE X = (SELECT MAX(X) FROM [OWNER].SHIFT)", true, 0, 1},
      {"an UPDATE ... FROM still runs", "UPDATE [OWNER].SHIFT SET X = 5 FROM [OWNER].GROUPS WHERE GROUPS.GROUP_ID = 'FINANCE' AND SHIFT.ID = 1", true, 0, 1},
  });
}

// LIKE leaves out the trailing blanks of the value it matches, not those of its pattern, in a
// statement and in a trigger's condition.
TEST_F(StatementForms, LikeLeavesOutTheValuesTrailingBlanks) {
  // The stored key has two blanks at its end. It matches 'finance', with the blanks left out, and
  // also 'finance_', where the last sign takes one of them. In the other direction there is no
  // such leniency: a blank in the pattern needs one in the value, so 'FINANCE ' finds nothing once
  // the key is trimmed. RTRIM in the clean-up has to reach the row through LIKE '%E', which ends
  // in a letter. The trigger compares a variable, not a column, and must follow the same rule; its
  // log has one row.
  Check({
      {"a key with trailing blanks", "UPDATE [OWNER].GROUPS SET GROUP_ID = 'FINANCE  ' WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"matches a pattern without them", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'finance'", true, 1, 0, {"1"}},
      {"a pattern may take some of them", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'finance_'", true, 1, 0, {"1"}},
      {"a clean-up of such keys finds them", "UPDATE [OWNER].GROUPS SET GROUP_ID = RTRIM(GROUP_ID) WHERE GROUP_ID LIKE '%E'", true, 0, 1},
      {"a pattern's own blanks count", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'FINANCE '", true, 1, 0, {"0"}},
      {"of literals", "SELECT CASE WHEN 'AUDIT ' LIKE 'audit' THEN 1 ELSE 0 END, CASE WHEN 'AUDIT' LIKE 'audit ' THEN 1 ELSE 0 END", true, 1, 0, {"1", "0"}},
      {"a table for the trigger", "CREATE TABLE [OWNER].CODES (CODE VARCHAR(10) NULL)", true},
      {"its log", "CREATE TABLE [OWNER].CODES_LOG (NOTE VARCHAR(10) NULL)", true},
      {"a trigger that matches with LIKE", "CREATE TRIGGER [OWNER].CODES_T ON [OWNER].CODES FOR INSERT AS\nDECLARE @CODE VARCHAR(10)\nSET @CODE = (SELECT MAX(CODE) FROM INSERTED)\nIF @CODE LIKE 'audit'\nINSERT INTO [OWNER].CODES_LOG (NOTE) VALUES ('matched')\n", true},
      {"a code with a trailing blank", "INSERT INTO [OWNER].CODES (CODE) VALUES ('AUDIT ')", true, 0, 1},
      {"is matched in the trigger", "SELECT COUNT(*) FROM [OWNER].CODES_LOG", true, 1, 0, {"1"}},
  });
}

// NULLIF, ABS and the aggregates with ALL run as on the server; a parenthesised value may start
// a select list.
TEST_F(StatementForms, NullifAbsAndAggregatesWithAllRun) {
  // NULLIF(4, 4) is NULL and reads as empty; 'abc' and 'ABC ' count as equal, so that is NULL as
  // well. With three values the server's message about the number of arguments is expected.
  // ABS('-12') is 12, as the text is read as a number, while 'x' fails. In the last case NOT
  // covers the whole comparison: the product is 0, 0 <> 0 is false, and its negation holds for all
  // 4 groups. If NOT were bound to the parenthesised column alone, no row would be counted.
  Check({
      {"NULLIF of equal and of unequal values", "SELECT NULLIF(4, 4), NULLIF(4, 5), NULLIF(NULL, 1)", true, 1, 0, {"", "4", ""}},
      {"NULLIF compares texts under the collation", "SELECT NULLIF('abc', 'ABC '), NULLIF(GROUP_ID, 'finance') FROM [OWNER].GROUPS WHERE GROUP_ID = 'LITIGATION'", true, 1, 0, {"", "LITIGATION"}},
      {"NULLIF within NULLIF", "SELECT NULLIF(NULLIF(3, 3), 1), NULLIF(NULLIF(3, 2), 1)", true, 1, 0, {"", "3"}},
      {"NULLIF of a date column", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE NULLIF(OPEN_DATE, '1900-01-01') IS NOT NULL", true, 1},
      {"NULLIF of three values", "SELECT NULLIF(1, 2, 3)", false, kAny, kAny, {}, {}, "The nullif function requires 2 argument(s)."},
      {"ABS of whole numbers, fractions, NULL and a number as text", "SELECT ABS(-5), ABS(2.5), ABS(NULL), ABS('-12')", true, 1, 0, {"5", "2.5", "", "12"}},
      {"ABS of a column", "SELECT ABS(-SYSTEM_ID) - SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"0"}},
      {"ABS of a text that is no number", "SELECT ABS('x')", false, kAny, kAny, {}, {}, "Error converting data type varchar to float."},
      {"aggregates with ALL", "SELECT COUNT(ALL GROUP_NAME), MIN(ALL GROUP_ID), MAX(ALL GROUP_ID), SUM(ALL SYSTEM_ID) - SUM(SYSTEM_ID) FROM [OWNER].GROUPS", true, 1, 0, {"4", "DOCS_SUPERVISORS", "LITIGATION", "0"}},
      {"ALL elsewhere", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID > ALL (SELECT 1)", false, kAny, kAny, {}, {}, "is not among the forms"},
      {"a parenthesised value starts the list", "SELECT (2 + 3) * 4, (SYSTEM_ID) - SYSTEM_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"20", "0"}},
      {"after DISTINCT and ALL", "SELECT DISTINCT (1) * 2 UNION ALL SELECT ALL (3) + 1", true, 2, 0, {"2"}},
      {"NOT of a condition whose operand is parenthesised", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE NOT (SYSTEM_ID) * 0 <> 0", true, 1, 0, {"4"}},
  });
}

// A column's PRIMARY KEY keeps its values unique and never NULL, as the server's does.
TEST_F(StatementForms, APrimaryKeyColumnIsNotNullAndUnique) {
  // In SQLite an INTEGER PRIMARY KEY that is NULL or left out is filled with a new number by
  // itself, so the row would go in. The server refuses it, and so both cases expect a message
  // about NOT NULL. The single row counted afterwards shows that no number was made up. A text key
  // follows the collation: 'AB ' is the same key as 'ab'. Two keys in one table and a key added
  // later are refused as forms and not run.
  Check({
      {"a whole-number key", "CREATE TABLE [OWNER].PK1 (ID INTEGER PRIMARY KEY, NAME VARCHAR(10) NULL)", true},
      {"a row", "INSERT INTO [OWNER].PK1 (ID, NAME) VALUES (1, 'One')", true, 0, 1},
      {"NULL is no key", "INSERT INTO [OWNER].PK1 (ID, NAME) VALUES (NULL, 'None')", false, kAny, kAny, {}, {}, "NOT NULL"},
      {"nor is a key left out", "INSERT INTO [OWNER].PK1 (NAME) VALUES ('None')", false, kAny, kAny, {}, {}, "NOT NULL"},
      {"a key twice", "INSERT INTO [OWNER].PK1 (ID, NAME) VALUES (1, 'Again')", false, kAny, kAny, {}, {}, "UNIQUE"},
      {"one row stands", "SELECT COUNT(*), MAX(ID) FROM [OWNER].PK1", true, 1, 0, {"1", "1"}},
      {"a text key", "CREATE TABLE [OWNER].PK2 (CODE VARCHAR(5) NOT NULL PRIMARY KEY, N INT NULL)", true},
      {"its first key", "INSERT INTO [OWNER].PK2 (CODE, N) VALUES ('ab', 1)", true, 0, 1},
      {"is unique under the collation", "INSERT INTO [OWNER].PK2 (CODE, N) VALUES ('AB ', 2)", false, kAny, kAny, {}, {}, "UNIQUE"},
      {"two keys of one table", "CREATE TABLE [OWNER].PK3 (A INT PRIMARY KEY, B INT PRIMARY KEY)", false, kAny, kAny, {}, {}, "PRIMARY KEY is not among the forms"},
      {"a key added later", "ALTER TABLE [OWNER].PK1 ADD B INT PRIMARY KEY", false, kAny, kAny, {}, {}, "PRIMARY KEY is not among the forms"},
  });
}

// A number written with a point is a DECIMAL on the server: its arithmetic is exact, of the
// server's precision and scale, and so are sums and comparisons of DECIMAL columns; a whole
// number beyond BIGINT is a DECIMAL as well.
TEST_F(StatementForms, NumbersWithAPointAreExactDecimals) {
  // LETTER keeps its documents for 730 days, a number for which the product with 0.7 comes out
  // differently in exact and in binary arithmetic. The text starts with a blank as it is joined to
  // a select list.
  const std::string letter = " FROM [OWNER].DOCUMENTTYPES WHERE TYPE_ID = 'LETTER'";
  // 730 * 0.7 is exactly 511, but as binary fractions the product falls just below and would be
  // cut to 510 in an INT column. A quotient has at least six decimals and is cut there: 1.0 / 3 is
  // 0.333333, times 3 gives 0.999999. A longer divisor raises the scale: 1 decimal, 9 digits and 1
  // more make 11. The FLOAT column is the counter-test: three times 0.1 is not quite 0.3 in
  // binary, so 0 rows match, whereas for the DECIMAL column no row is off.
  Check({
      {"0.1 + 0.2 is 0.3", "SELECT CASE WHEN 0.1 + 0.2 = 0.3 THEN 'equal' ELSE 'apart' END, 0.1 + 0.2 - 0.3", true, 1, 0, {"equal", "0"}},
      {"a quotient of scale 6", "SELECT 1 / 3.0, 1.0 / 3 * 3, 2.0 / 3, -7 / 2.0", true, 1, 0, {"0.333333", "0.999999", "0.666666", "-3.5"}},
      {"a quotient's scale grows with its divisor", "SELECT 1.0 / 3.00000000", true, 1, 0, {"0.33333333333"}},
      {"whole numbers beyond BIGINT", "SELECT 12345678901234567890 - 12345678901234567889, 99999999999999999999 + 1 - 100000000000000000000", true, 1, 0, {"1", "0"}},
      {"a DECIMAL beyond 38 digits", "SELECT 99999999999999999999999999999999999999 + 1", false, kAny, kAny, {}, {},
       "Arithmetic overflow error converting expression to data type numeric."},
      {"a product of an INT column", "SELECT RETENTION_DAYS * 0.7, RETENTION_DAYS * 1.1" + letter, true, 1, 0, {"511", "803"}},
      {"a 30% cut into an INT column keeps the exact product", "UPDATE [OWNER].DOCUMENTTYPES SET RETENTION_DAYS = RETENTION_DAYS * 0.7 WHERE TYPE_ID = 'LETTER'", true, 0, 1},
      {"511, not 510", "SELECT RETENTION_DAYS" + letter, true, 1, 0, {"511"}},
      {"a CAST to DECIMAL computes as one", "SELECT CAST(1 AS DECIMAL(5, 2)) / 4, 1 / CAST(3 AS DECIMAL)", true, 1, 0, {"0.25", "0.333333333333333"}},
      // DECIMAL columns
      {"a table of DECIMALs", "CREATE TABLE [OWNER].KEST_AMOUNTS (ID INT NOT NULL, AMOUNT DECIMAL(10, 2) NULL, RATE FLOAT NULL)", true},
      {"ten cents ten times", "INSERT INTO [OWNER].KEST_AMOUNTS (ID, AMOUNT, RATE) SELECT SYSTEM_ID, 0.10, 0.1 FROM [OWNER].PEOPLE", true, 0, kAny},
      {"and some more", "INSERT INTO [OWNER].KEST_AMOUNTS (ID, AMOUNT, RATE) SELECT SYSTEM_ID + 1000, 0.10, 0.1 FROM [OWNER].PEOPLE", true, 0, kAny},
      {"their sum is exact", "SELECT CASE WHEN SUM(AMOUNT) = COUNT(*) * 0.10 THEN 'exact' ELSE 'off' END FROM [OWNER].KEST_AMOUNTS", true, 1, 0, {"exact"}},
      {"column arithmetic is exact", "SELECT COUNT(*) FROM [OWNER].KEST_AMOUNTS WHERE AMOUNT * 3 = 0.3 AND AMOUNT + 0.2 = 0.3", true, 1, 0, {kAnyValue}},
      {"none is off", "SELECT COUNT(*) FROM [OWNER].KEST_AMOUNTS WHERE AMOUNT * 3 <> 0.3 OR AMOUNT + 0.2 <> 0.3", true, 1, 0, {"0"}},
      {"a FLOAT stays a FLOAT", "SELECT COUNT(*) FROM [OWNER].KEST_AMOUNTS WHERE RATE * 3 = 0.3", true, 1, 0, {"0"}},
      {"gone", "DROP TABLE [OWNER].KEST_AMOUNTS", true},
  });
}

// A SUM is of its argument's type: an INT's overflows beyond an INT, a text's fails.
TEST_F(StatementForms, SumsAreOfTheirArgumentsType) {
  // The retention days add up to 4745. Times a million that is 4,745,000,000, beyond the INT limit
  // of 2,147,483,647, although each single product still fits; so the sum itself has to be checked
  // and not only its parts. As BIGINT the same sum is given. DISTINCT gives 4745 as well, as no
  // two types share a value. No rows give NULL and not 0. A text column fails at once, even though
  // its texts might hold digits.
  Check({
      {"an INT sum beyond an INT", "SELECT SUM(RETENTION_DAYS * 1000000) FROM [OWNER].DOCUMENTTYPES", false, kAny, kAny, {}, {},
       "Arithmetic overflow error converting expression to data type int."},
      {"a BIGINT sum", "SELECT SUM(CAST(RETENTION_DAYS AS BIGINT) * 1000000) FROM [OWNER].DOCUMENTTYPES", true, 1, 0, {"4745000000"}},
      {"an INT sum within", "SELECT SUM(RETENTION_DAYS), SUM(DISTINCT RETENTION_DAYS) FROM [OWNER].DOCUMENTTYPES", true, 1, 0, {"4745", "4745"}},
      {"a sum of no rows", "SELECT SUM(RETENTION_DAYS) FROM [OWNER].DOCUMENTTYPES WHERE 1 = 0", true, 1, 0, {""}},
      {"a sum of texts", "SELECT SUM(GROUP_ID) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "Operand data type varchar is invalid for sum operator."},
  });
}

// Numbers written as text keep the server's scale and style: a DECIMAL its scale, a FLOAT style 0
// (six digits), and a number too long for its VARCHAR(n) gives '*' (a whole one) or fails.
TEST_F(StatementForms, NumbersAsTextKeepTheServersScaleAndStyle) {
  // The scale follows from the arithmetic: 2 * 0.70 has two decimals and reads 1.40, and 1.0 / 2
  // has six and reads 0.500000. Without a CAST to text the same values are shown without closing
  // zeros, as other tests expect. A FLOAT has six digits, so 1234567 becomes 1.23457e+006. When
  // the result is too long only a whole number turns into '*'; a DECIMAL or FLOAT fails, since
  // cutting it would leave another number. Writing into a text column converts in the same way as
  // the CAST.
  Check({
      {"a DECIMAL keeps its scale", "SELECT CAST(2.50 AS VARCHAR(10)), CAST(-0.05 AS VARCHAR), CAST(2 * 0.70 AS VARCHAR)", true, 1, 0, {"2.50", "-0.05", "1.40"}},
      {"a quotient of scale 6", "SELECT CAST(1 / 3.0 AS VARCHAR(20)), CAST(1.0 / 2 AS VARCHAR(20))", true, 1, 0, {"0.333333", "0.500000"}},
      {"a CAST to DECIMAL", "SELECT CAST(CAST(3 AS DECIMAL(6, 3)) AS VARCHAR)", true, 1, 0, {"3.000"}},
      {"a FLOAT in style 0", "SELECT CAST(CAST(1234567 AS FLOAT) AS VARCHAR(20)), CAST(CAST(0.5 AS FLOAT) AS VARCHAR), CAST(CAST('3.14159265' AS FLOAT) AS VARCHAR)",
       true, 1, 0, {"1.23457e+006", "0.5", "3.14159"}},
      {"a whole number too long", "SELECT CAST(12345 AS VARCHAR(3))", true, 1, 0, {"*"}},
      {"a DECIMAL too long", "SELECT CAST(123.45 AS VARCHAR(3))", false, kAny, kAny, {}, {}, "Arithmetic overflow error converting numeric to data type varchar."},
      {"a FLOAT too long", "SELECT CAST(CAST(1234567 AS FLOAT) AS VARCHAR(5))", false, kAny, kAny, {}, {}, "Arithmetic overflow error converting float to data type varchar."},
      {"a DECIMAL written into a text column", "UPDATE [OWNER].GROUPS SET GROUP_NAME = 2 * 0.70 WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"keeps its scale", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"1.40"}},
  });
}

// DATETIME keeps time to the server's 1/300 s: a fraction that rounds to a whole second is that
// second (.999 is the next midnight), any other is refused, and more than three digits fail.
TEST_F(StatementForms, FractionsOfASecondRoundAsTheServer) {
  // The server counts time in ticks of 1/300 of a second. .999 is nearest to the full second, so
  // the last instant of a day becomes the next midnight and of a year the next year; .001 is
  // nearest to 0. Only such values fit the form without fractions that the library keeps. .5 and
  // .250 would be kept by the server, so they are refused by name and not rounded in silence. The
  // comparison with 09:29:59.999 finds M002, opened at 09:30, because the text is rounded before
  // it is compared.
  Check({
      {"the next midnight", "SELECT CAST('2025-03-02 23:59:59.999' AS DATETIME), CAST('2025-12-31 23:59:59.9' + '99' AS DATETIME)",
       true, 1, 0, {"2025-03-03 00:00:00", "2026-01-01 00:00:00"}},
      {"a thousandth is no tick", "SELECT CAST('2025-03-02 09:30:00.001' AS DATETIME), CAST('9:30:00:001 AM' AS DATETIME)", true, 1, 0, {"2025-03-02 09:30:00", "1900-01-01 09:30:00"}},
      {"four digits are no DATETIME", "SELECT CAST('2025-03-02 09:30:00.1234' AS DATETIME)", false, kAny, kAny, {}, {},
       "Conversion failed when converting date and/or time from character string."},
      {"compared with a date column", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE OPEN_DATE = '2025-03-02 09:29:59.999'", true, 1, 0, {"1"}},
      {"a fraction kept by the server", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE OPEN_DATE < '2025-03-02 09:30:00.5'", false, kAny, kAny, {}, {},
       "A time with a fraction of a second is not among the forms this library runs"},
      {"written into a date column", "UPDATE [OWNER].MATTER SET OPEN_DATE = '2025-03-02 09:30:00.250' WHERE MATTER_ID = 'M002'", false, kAny, kAny, {}, {},
       "A time with a fraction of a second is not among the forms"},
      {"the date as it was", "SELECT OPEN_DATE FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'", true, 1, 0, {"2025-03-02 09:30:00"}},
  });
}

// A text cast to DATE names its day: its time is dropped, not rounded as a DATETIME's, so that
// '... 23:59:59.999' is that day, where as a DATETIME it is the next midnight. A text compared
// with a DATE is read so too.
TEST_F(StatementForms, ACastToDateTakesTheDayItsTextNames) {
  // Ends in AND, so each case adds only its own condition. M002 is the matter opened on 2 March at
  // 09:30, and a count of 1 or 0 says whether the condition holds for it.
  const std::string m002 = "SELECT COUNT(*) FROM [OWNER].MATTER WHERE MATTER_ID = 'M002' AND ";
  // The same text gives 2 March when cast to DATE, and 3 March when it is first cast to DATETIME,
  // since that rounds .999 up. A DATE takes up to seven digits of a fraction, as its time is
  // dropped anyway; eight are an error. In a comparison the other side decides how a text is read:
  // against a CAST to DATE any time on 2 March is that day, but against OPEN_DATE itself
  // 09:29:59.999 becomes 09:30:00, and the matter is not earlier than that.
  Check({
      {"the last thousandth of a day", "SELECT CAST('2025-03-02 23:59:59.999' AS DATE), TRY_CAST('12/31/2025 11:59:59.999 PM' AS DATE)",
       true, 1, 0, {"2025-03-02 00:00:00", "2025-12-31 00:00:00"}},
      {"fractions a DATETIME would refuse or fail", "SELECT CAST('2025-03-02 09:30:00.5' AS DATE), CAST('2025-03-02T23:59:59.9999999' AS DATE)",
       true, 1, 0, {"2025-03-02 00:00:00", "2025-03-02 00:00:00"}},
      {"more than seven digits are no date", "SELECT CAST('2025-03-02 23:59:59.12345678' AS DATE)", false, kAny, kAny, {}, {},
       "Conversion failed when converting date and/or time from character string."},
      {"a DATETIME rounds first, then gives its day", "SELECT CAST(CAST('2025-03-02 23:59:59.999' AS DATETIME) AS DATE)", true, 1, 0, {"2025-03-03 00:00:00"}},
      {"a date column's day", m002 + "CAST(OPEN_DATE AS DATE) = '2025-03-02 23:59:59.999'", true, 1, 0, {"1"}},
      {"compared on either side, in a list", m002 + "'2025-03-02 09:30:00' = CAST(OPEN_DATE AS DATE) AND CAST(OPEN_DATE AS DATE) IN ('2025-03-02 10:00')", true, 1, 0, {"1"}},
      {"and between", m002 + "CAST(OPEN_DATE AS DATE) BETWEEN '2025-03-01 23:59:59.999' AND '2025-03-02 00:00:00.5'", true, 1, 0, {"1"}},
      {"a DATETIME compared stays rounded", m002 + "OPEN_DATE < '2025-03-02 09:29:59.999'", true, 1, 0, {"0"}},
      {"CONVERT is refused by name", "SELECT CONVERT(DATE, '2025-03-02 23:59:59.999')", false, kAny, kAny, {}, {}, "The function CONVERT() is not among the forms"},
  });
}

// A date column's value converted to text without a CAST (matched by LIKE, written into a text
// column) is written as the server writes a date: 'Mar  2 2025  9:30AM'.
TEST_F(StatementForms, DatesAsTextWithoutACastTakeTheServersStyle) {
  // Begins with FROM and is used both as the end of a statement and within sub-queries. The longer
  // select lists write their own FROM instead, because they name the table through the alias M.
  const std::string m002 = " FROM [OWNER].MATTER WHERE MATTER_ID = 'M002'";
  // A date is kept year first but has to appear as 'Mar  2 2025  9:30AM' wherever it turns into
  // text: for LIKE, a text function or a text column. Two blanks stand before the day and the
  // hour, as each is padded to two places. The difficulty is to know that an expression is a date,
  // so it is wrapped in MAX, ISNULL, CASE, COALESCE, a sub-query and a sum. ISNULL takes the first
  // argument's width: VARCHAR(6) leaves 'Mar  3'. With + the date wins over the text, so 'Opened '
  // is read as a date and fails.
  Check({
      {"LIKE on a date column", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE OPEN_DATE LIKE 'Mar  2 2025%' AND MATTER_ID = 'M002'", true, 1, 0, {"1"}},
      {"the kept form is no match", "SELECT COUNT(*) FROM [OWNER].MATTER M WHERE M.OPEN_DATE LIKE '2025-%' OR M.OPEN_DATE NOT LIKE '%AM'", true, 1, 0, {"0"}},
      {"a text column is matched as it is", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE MATTER_ID LIKE 'M00_'", true, 1, 0, {"3"}},
      {"a date column written into a text column", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) SELECT 990030, MATTER_ID, OPEN_DATE" + m002, true, 0, 1},
      {"as the server writes it", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990030", true, 1, 0, {"Mar  2 2025  9:30AM"}},
      {"and set into one", "UPDATE [OWNER].GROUPS SET GROUP_NAME = M.OPEN_DATE FROM [OWNER].MATTER M WHERE GROUPS.SYSTEM_ID = 990030 AND M.MATTER_ID = 'M002'", true, 0, 1},
      {"the same", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990030", true, 1, 0, {"Mar  2 2025  9:30AM"}},
      // GETDATE(), a CAST and a date through MIN, MAX, ISNULL or a sub-query are dates as well.
      {"a CAST to DATETIME set into a text column", "UPDATE [OWNER].GROUPS SET GROUP_NAME = CAST('2025-03-02 09:30' AS DATETIME) WHERE SYSTEM_ID = 990030", true, 0, 1},
      {"is written as a date", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990030", true, 1, 0, {"Mar  2 2025  9:30AM"}},
      {"GETDATE() inserted into one", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) VALUES (990031, 'KEST_NOW', GETDATE())", true, 0, 1},
      {"ends as the server's style does", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990031 AND (GROUP_NAME LIKE '%AM' OR GROUP_NAME LIKE '%PM') AND GROUP_NAME NOT LIKE '%-%'", true, 1, 0, {"1"}},
      {"MAX into a text column", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) SELECT 990032, 'KEST_LATEST', MAX(OPEN_DATE) FROM [OWNER].MATTER", true, 0, 1},
      {"the latest date as the server writes it", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990032", true, 1, 0, {"Jun 30 2026 12:00AM"}},
      {"a sub-query's date and ISNULL's", "UPDATE [OWNER].GROUPS SET GROUP_NAME = (SELECT OPEN_DATE" + m002 + "), GROUP_ID = ISNULL((SELECT MAX(OPEN_DATE) FROM [OWNER].MATTER), GETDATE()) WHERE SYSTEM_ID = 990032", true, 0, 1},
      {"both written so", "SELECT GROUP_NAME, GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990032", true, 1, 0, {"Mar  2 2025  9:30AM", "Jun 30 2026 12:00AM"}},
      {"a DATE is written as its day", "UPDATE [OWNER].GROUPS SET GROUP_NAME = CAST(OPEN_DATE AS DATE) FROM [OWNER].MATTER M WHERE GROUPS.SYSTEM_ID = 990032 AND M.MATTER_ID = 'M002'", true, 0, 1},
      {"YYYY-MM-DD", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990032", true, 1, 0, {"2025-03-02"}},
      // A text function reads a date as text in the server's style.
      {"text functions of a date", "SELECT SUBSTRING(OPEN_DATE, 1, 3), UPPER(M.OPEN_DATE), REPLACE(OPEN_DATE, ' ', '_'), LTRIM(RTRIM(OPEN_DATE)), LEN(CAST(OPEN_DATE AS DATE)), LOWER(MATTER_ID)" + std::string(" FROM [OWNER].MATTER M WHERE MATTER_ID = 'M002'"),
       true, 1, 0, {"Mar", "MAR  2 2025  9:30AM", "Mar__2_2025__9:30AM", "Mar  2 2025  9:30AM", "10", "m002"}},
      {"of GETDATE() and of MAX", "SELECT SUBSTRING(GETDATE(), 4, 1), SUBSTRING(CAST('2025-03-02' AS DATETIME), 1, 6), UPPER(MAX(OPEN_DATE)) FROM [OWNER].MATTER", true, 1, 0, {" ", "Mar  2", "JUN 30 2026 12:00AM"}},
      {"matched by LIKE", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE UPPER(OPEN_DATE) LIKE 'MAR  2%'", true, 1, 0, {"1"}},
      // A date meets a text as a date: the text is read as one, and fails where it is none.
      {"a date joined to a text", "SELECT 'Opened ' + OPEN_DATE" + m002, false, kAny, kAny, {}, {}, "Conversion failed when converting date and/or time from character string."},
      {"a text column joined to a date", "SELECT MATTER_ID + OPEN_DATE" + m002, false, kAny, kAny, {}, {}, "Conversion failed when converting date and/or time from character string."},
      {"a CAST to VARCHAR joins", "SELECT 'Opened ' + CAST(OPEN_DATE AS VARCHAR(20))" + m002, true, 1, 0, {"Opened Mar  2 2025  9:30AM"}},
      // A date through CASE or COALESCE, and a date computed, are dates as well.
      {"text functions of a CASE's, a COALESCE's and a sum's date", "SELECT UPPER(OPEN_DATE + 1), UPPER(CASE WHEN CLIENT_ID > 0 THEN OPEN_DATE END), LOWER(COALESCE(NULL, M.OPEN_DATE)), SUBSTRING(CASE WHEN MATTER_ID = 'x' THEN GETDATE() ELSE OPEN_DATE END, 1, 6), LEN(MATTER_ID + 'x'), UPPER(CASE WHEN CLIENT_ID > 0 THEN MATTER_ID END)" + std::string(" FROM [OWNER].MATTER M WHERE MATTER_ID = 'M002'"),
       true, 1, 0, {"MAR  3 2025  9:30AM", "MAR  2 2025  9:30AM", "mar  2 2025  9:30am", "Mar  2", "5", "M002"}},
      {"LIKE on a CASE's and a COALESCE's date", "SELECT COUNT(*) FROM [OWNER].MATTER WHERE CASE WHEN CLIENT_ID > 0 THEN OPEN_DATE END LIKE 'Mar  2 2025%' AND COALESCE(NULL, OPEN_DATE) NOT LIKE '2025%' AND OPEN_DATE - 1 LIKE 'Mar  1%'", true, 1, 0, {"1"}},
      {"a CASE's date set into a text column", "UPDATE [OWNER].GROUPS SET GROUP_NAME = CASE WHEN GROUP_ID = 'x' THEN 'none' ELSE (SELECT OPEN_DATE" + m002 + ") END WHERE SYSTEM_ID = 990032", true, 0, 1},
      {"written as a date", "SELECT GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990032", true, 1, 0, {"Mar  2 2025  9:30AM"}},
      {"a COALESCE's date and a sum's inserted", "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME) SELECT 990033, COALESCE(OPEN_DATE, GETDATE()), OPEN_DATE + 1" + m002, true, 0, 1},
      {"written so", "SELECT GROUP_ID, GROUP_NAME FROM [OWNER].GROUPS WHERE SYSTEM_ID = 990033", true, 1, 0, {"Mar  2 2025  9:30AM", "Mar  3 2025  9:30AM"}},
      {"ISNULL's date for a text", "SELECT ISNULL(CAST(NULL AS VARCHAR(30)), OPEN_DATE), ISNULL(CAST(NULL AS VARCHAR(6)), OPEN_DATE + 1), ISNULL(OPEN_DATE, '2025-01-01')" + m002, true, 1, 0, {"Mar  2 2025  9:30AM", "Mar  3", "2025-03-02 09:30:00"}},
      {"a CASE's date joined to a text", "SELECT 'Opened ' + CASE WHEN CLIENT_ID > 0 THEN OPEN_DATE END" + m002, false, kAny, kAny, {}, {}, "Conversion failed when converting date and/or time from character string."},
      {"and to a number", "SELECT CASE WHEN CLIENT_ID > 0 THEN OPEN_DATE END + 1" + m002, true, 1, 0, {"2025-03-03 09:30:00"}},
      {"into a date column it stays the date", "UPDATE [OWNER].MATTER SET OPEN_DATE = OPEN_DATE + 1 WHERE MATTER_ID = 'M002'", true, 0, 1},
      {"a day later", "SELECT OPEN_DATE" + m002, true, 1, 0, {"2025-03-03 09:30:00"}},
  });
}

// A text function reads its column by the type the column has when the statement runs, also
// when the same statement ran before the table was made afresh with another type, by this
// connection or by another one.
TEST_F(StatementForms, TextFunctionsReadAColumnByItsTypeAsItStandsNow) {
  // One text for all runs, letter for letter the same, because the point is whether something
  // remembered for this text outlives the table it was made for. Both columns are text functions,
  // whose result depends on the type of STAMP.
  const std::string read = "SELECT UPPER(STAMP), LTRIM(RTRIM(STAMP)) FROM [OWNER].KEST_STAMPS";
  // The literal is a plain text for a VARCHAR column and a date for a DATETIME column. The same
  // statement therefore fills both versions of the table, and only the column's type makes the
  // difference on reading.
  const std::string fill = "INSERT INTO [OWNER].KEST_STAMPS (STAMP) VALUES ('2025-03-02 09:30:00')";
  // The query runs twice on the text column, so that anything kept from the first run is used in
  // the second, then the table is replaced within the same connection. As a text the value comes
  // back unchanged; as a date UPPER gives MAR  2 with the time in the server's style. An answer in
  // the old form would mean that the column's former type was still assumed.
  Check({
      {"a text column", "CREATE TABLE [OWNER].KEST_STAMPS (STAMP VARCHAR(30) NULL)", true},
      {"holding a date's text", fill, true, 0, 1},
      {"is read as a text", read, true, 1, 0, {"2025-03-02 09:30:00", "2025-03-02 09:30:00"}},
      {"read again", read, true, 1, 0, {"2025-03-02 09:30:00", "2025-03-02 09:30:00"}},
      {"dropped", "DROP TABLE [OWNER].KEST_STAMPS", true},
      {"made afresh as a date column", "CREATE TABLE [OWNER].KEST_STAMPS (STAMP DATETIME NULL)", true},
      {"holding the date", fill, true, 0, 1},
      {"is read as a date", read, true, 1, 0, {"MAR  2 2025  9:30AM", "Mar  2 2025  9:30AM"}},
  });
  // Another connection makes it a text column again.
  ASSERT_EQ(dm_.Exec("LONDON", "DROP TABLE DOCSADM.KEST_STAMPS"), 0) << dm_.last_error();
  // By a connection other than sql_, which therefore does not see the statement that changes the
  // type. It has to notice from the database itself that its knowledge of the table is out of
  // date.
  ASSERT_EQ(dm_.Exec("LONDON", "CREATE TABLE DOCSADM.KEST_STAMPS (STAMP VARCHAR(30) NULL)"), 0)
      << dm_.last_error();
  // The text has [OWNER] in it and dm_.Exec takes it as it is, so the rewriting is called here.
  // The result 1 is the row inserted; without it the next read would have nothing to show.
  ASSERT_EQ(dm_.Exec("LONDON", RewriteSql(fill, context_)), 1) << dm_.last_error();
  // The same read once more through the object that last knew a date column. It must return the
  // text as stored, so the type is looked at afresh after a change from outside as well as after
  // its own.
  Check({
      {"read as a text again", read, true, 1, 0, {"2025-03-02 09:30:00", "2025-03-02 09:30:00"}},
      {"gone", "DROP TABLE [OWNER].KEST_STAMPS", true},
  });
}

// LTRIM(RTRIM(column)) = '' holds for a column of blanks alone, as on the server, whether the
// library compares the column with '' itself (a text column of its collation) or runs the trims
// (any other): a number is never blank ('' would be 0 compared with it), a date neither (it would
// be no date), a TEXT column is refused. Also after the table is made afresh with another type
// where the same statement ran before.
TEST_F(StatementForms, ATrimmedColumnComparedWithNothingIsBlank) {
  // From FROM on, so that it can follow a select list as well as the word DELETE. The case with
  // the alias B adds it directly after the table's name.
  const std::string blanks = " FROM [OWNER].KEST_BLANKS";
  // Sent three times: twice on a text column, with another comparison in between, and once after
  // CODE has become a number. The expected count changes from 2 to 0 although the text does not.
  const std::string trimmed_code = "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(CODE)) = ''";
  // The codes are empty, three blanks, NULL, ' a', 'a  ' and 'A'. Two are blank and three are not;
  // NULL is neither, since a comparison with it is not true. The three others equal 'a' once
  // trimmed, in either case. NUM holds 0 twice, and 0 as text is '0', so no number counts as
  // blank. The DELETE takes the NULL and the two blank rows, leaving three from ID 4 on. In the
  // new table CODE is an INT of 0: a comparison of the column itself with '' would read that as 0
  // and wrongly match.
  Check({
      {"a table", "CREATE TABLE [OWNER].KEST_BLANKS (ID INT NULL, CODE VARCHAR(10) NULL, NUM INT NULL, STAMP DATETIME NULL, NOTE TEXT NULL)", true},
      {"its rows", "INSERT INTO [OWNER].KEST_BLANKS (ID, CODE, NUM, STAMP, NOTE) VALUES (1, '', 0, '2025-03-02', 'x'), (2, '   ', 0, NULL, NULL), (3, NULL, NULL, NULL, NULL), (4, ' a', 1, NULL, NULL), (5, 'a  ', 2, NULL, NULL), (6, 'A', 3, NULL, NULL)", true, 0, 6},
      {"blank codes", trimmed_code, true, 1, 0, {"2"}},
      {"the others", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(CODE)) <> ''", true, 1, 0, {"3"}},
      {"trimmed the other way, or once", "SELECT COUNT(*)" + blanks + " B WHERE RTRIM(LTRIM(CODE)) = '' AND (LTRIM(CODE) = '' OR NOT RTRIM(B.CODE) != '')", true, 1, 0, {"2"}},
      {"a text compared in its place", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(CODE)) = 'a'", true, 1, 0, {"3"}},
      {"blank again", trimmed_code, true, 1, 0, {"2"}},
      {"blank or joined to a text", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(CODE)) = '' + 'a' OR 'a' + LTRIM(RTRIM(CODE)) = ''", true, 1, 0, {"3"}},
      {"a number is never blank", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(NUM)) = ''", true, 1, 0, {"0"}},
      {"a date neither", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(STAMP)) = ''", true, 1, 0, {"0"}},
      {"a TEXT column is refused", "SELECT COUNT(*)" + blanks + " WHERE LTRIM(RTRIM(NOTE)) = ''", false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of rtrim function."},
      {"the blank rows deleted", "DELETE" + blanks + " WHERE ID > 0 AND (CODE IS NULL OR LTRIM(RTRIM(CODE)) = '')", true, 0, 3},
      {"the rest", "SELECT COUNT(*), MIN(ID)" + blanks, true, 1, 0, {"3", "4"}},
      {"dropped", "DROP TABLE [OWNER].KEST_BLANKS", true},
      {"made afresh with a number for a code", "CREATE TABLE [OWNER].KEST_BLANKS (ID INT NULL, CODE INT NULL)", true},
      {"a code of 0", "INSERT INTO [OWNER].KEST_BLANKS (ID, CODE) VALUES (1, 0)", true, 0, 1},
      {"is no blank code", trimmed_code, true, 1, 0, {"0"}},
      {"gone", "DROP TABLE [OWNER].KEST_BLANKS", true},
  });
}

// The rows of a VALUES list and the members of a UNION make one column of the highest type of
// their values: literals of types the server would convert to each other are refused.
TEST_F(StatementForms, ColumnsOfMixedLiteralTypesAreRefused) {
  // The list of values is left open, as the cases give one or more rows. Their numbers start at
  // 990020, above those of the sample, so that a single count shows whether a refused list left a
  // row behind.
  const std::string groups = "INSERT INTO [OWNER].GROUPS (SYSTEM_ID, GROUP_ID) VALUES ";
  // The server gives a column one type over all its rows, so beside a 7 the text '007' would
  // become the number 7, and beside 990021.5 a whole number a DECIMAL. The message names the
  // column, counted from 1. Rows of one type each run, with N'...' counted as a text and NULL
  // fitting any type; '7' and '007' are then two keys. The mixed column is also found in a later
  // member and within a sub-query. In the end 4 + 3 groups and the literal make 8 rows.
  Check({
      {"a key beside a number", groups + "(990020, 7), (990021, '007')", false, kAny, kAny, {}, {}, "A column of a VALUES list with both texts and numbers (column 2; the server converts its texts to numbers) is not among the forms"},
      {"a whole number beside a DECIMAL", groups + "(990020, 7), (990021.5, 'X')", false, kAny, kAny, {}, {}, "with both whole numbers and numbers with a point (column 1; the server makes them all DECIMAL) is not among the forms"},
      {"nothing inserted", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID >= 990020", true, 1, 0, {"0"}},
      {"rows of one type each", groups + "(990020, '7'), (990021, N'007'), (990022, NULL)", true, 0, 3},
      {"a text beside a number", "SELECT 'a' UNION SELECT 1", false, kAny, kAny, {}, {}, "A column of a UNION, EXCEPT or INTERSECT with both texts and numbers (column 1; the server converts its texts to numbers) is not among the forms"},
      {"in a later member", "SELECT 1, 'x' UNION ALL SELECT 2, 'y' EXCEPT SELECT 3, 4", false, kAny, kAny, {}, {}, "(column 2; the server converts its texts to numbers) is not among the forms"},
      {"with aliases", "SELECT 1 AS N UNION SELECT '007' AS N", false, kAny, kAny, {}, {}, "(column 1; the server converts its texts to numbers) is not among the forms"},
      {"in a sub-query", "SELECT COUNT(*) FROM (SELECT 1 AS N UNION SELECT '1') X", false, kAny, kAny, {}, {}, "both texts and numbers (column 1; the server converts its texts to numbers) is not among the forms"},
      {"members of one type", "SELECT 1 UNION SELECT 2 UNION SELECT -3", true, 3, 0},
      {"texts and columns", "SELECT 'a' UNION SELECT GROUP_ID FROM [OWNER].GROUPS", true, 8, 0},
  });
}

// Table definitions as the server reads them.
TEST_F(StatementForms, TableDefinitionsAsTheServerReadsThem) {
  // A column that allows NULL and has a DEFAULT is added differently: the server leaves the
  // existing rows NULL, SQLite would show them the default. It is therefore refused, also when
  // NULL is not written, as it is then allowed all the same. With NOT NULL both fill the existing
  // rows, and the four groups read 5. The refused attempts must not have added the column, or the
  // accepted one would fail on its name. A VARCHAR without a length is refused for a column,
  // although in a CAST it is taken as 30.
  Check({
      {"a DEFAULT the server gives no row it holds", "ALTER TABLE [OWNER].GROUPS ADD KEST_LEVEL INT NULL DEFAULT 5", false, kAny, kAny, {}, {},
       "ALTER TABLE ... ADD of a column that allows NULL with a DEFAULT is not among the forms"},
      {"nor without NULL written", "ALTER TABLE [OWNER].GROUPS ADD KEST_LEVEL INT DEFAULT 5", false, kAny, kAny, {}, {}, "allows NULL with a DEFAULT is not among the forms"},
      {"NOT NULL with a DEFAULT", "ALTER TABLE [OWNER].GROUPS ADD KEST_LEVEL INT NOT NULL DEFAULT 5", true},
      {"fills the rows it holds", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE KEST_LEVEL = 5", true, 1, 0, {"4"}},
      {"a VARCHAR without length", "CREATE TABLE [OWNER].KEST_NOTES (NOTE VARCHAR NULL)", false, kAny, kAny, {}, {}, "A column of VARCHAR without a length is not among the forms"},
      {"an NVARCHAR without length", "ALTER TABLE [OWNER].GROUPS ADD KEST_NOTE NVARCHAR", false, kAny, kAny, {}, {}, "A column of NVARCHAR without a length is not among the forms"},
  });
}

// What the server fails fails here too, with the server's message.
TEST_F(StatementForms, WhatTheServerFailsFailsHere) {
  // A condition has to be a comparison, so a bare 5 or -1 fails where SQLite would take any number
  // but 0 as true. The AND inside BETWEEN is not a logical one: in BETWEEN 2 AND 7 the 7 is a
  // bound, but in BETWEEN 1 AND 2 AND 3 the 3 is a condition of its own and fails. ISNULL cuts its
  // second value to the type of the first: 'No' in a VARCHAR(1) is N, and '12' beside an INT
  // column is a number, so that MEMO's 365 + 1 gives 366.
  Check({
      {"TOP of a negative count", "SELECT TOP (-1) GROUP_ID FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "A TOP N or FETCH rows count value may not be negative."},
      {"COALESCE of NULL constants", "SELECT COALESCE(NULL, NULL)", false, kAny, kAny, {}, {}, "At least one of the arguments to COALESCE must be an expression that is not the NULL constant."},
      {"COALESCE of a NULL and a value", "SELECT COALESCE(NULL, NULL, 'x')", true, 1, 0, {"x"}},
      {"a bare number as a condition", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE 5", false, kAny, kAny, {}, {},
       "An expression of non-boolean type specified in a context where a condition is expected, near '5'."},
      {"after AND", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID = 'X' OR -1 AND 1 = 1", false, kAny, kAny, {}, {}, "non-boolean type"},
      {"a number compared is no bare number", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE 5 = 5", true, 1, 0, {"4"}},
      {"nor is a BETWEEN's upper bound", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID < 0 OR SYSTEM_ID < 1 AND SYSTEM_ID BETWEEN 2 AND 7", true, 1, 0, {"0"}},
      {"nested in parentheses", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE (SYSTEM_ID BETWEEN (0) AND 1000000) AND NOT SYSTEM_ID NOT BETWEEN -1 AND 1000000", true, 1, 0, {"4"}},
      {"a bare number after a BETWEEN", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID BETWEEN 1 AND 2 AND 3", false, kAny, kAny, {}, {}, "non-boolean type"},
      {"an INT column compared with '365'", "SELECT COUNT(*) FROM [OWNER].DOCUMENTTYPES WHERE RETENTION_DAYS = '365'", true, 1, 0, {"1"}},
      // Kept on purpose, where the server fails: a text the server would not convert to an INT
      // is compared as SQLite compares it, as the queue's clean-up of SIDs that are no numbers
      // needs. '365.0' reads as the number 365.
      {"and with '365.0'", "SELECT COUNT(*) FROM [OWNER].DOCUMENTTYPES WHERE RETENTION_DAYS = '365.0'", true, 1, 0, {"1"}},
      {"ISNULL takes its first argument's type", "SELECT ISNULL(CAST(NULL AS VARCHAR(1)), 'No'), ISNULL(CAST(NULL AS VARCHAR), 'Yes')", true, 1, 0, {"N", "Yes"}},
      {"of a VARCHAR(1) column", "UPDATE [OWNER].GROUPS SET DISABLED = NULL WHERE GROUP_ID = 'FINANCE'", true, 0, 1},
      {"keeps one character", "SELECT ISNULL(DISABLED, 'Yes') FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", true, 1, 0, {"Y"}},
      {"of an INT column", "SELECT ISNULL(RETENTION_DAYS, '12') + 1 FROM [OWNER].DOCUMENTTYPES WHERE TYPE_ID = 'MEMO'", true, 1, 0, {"366"}},
  });
}

// The server reads a select-list alias only in ORDER BY, takes ORDER BY of a SELECT DISTINCT
// only of selected items, and a column of a grouped or aggregated select list only where it is
// grouped; SQLite would run each of these with an answer of its own.
TEST_F(StatementForms, SelectListNamesBindAsOnTheServer) {
  // The fixed end of the message; the cases put the column with owner and table in front of it. It
  // has no "not among the", so these count as the server's own errors and must come without the
  // library's refusal mark.
  const std::string invalid = "is invalid in the select list because it is not contained in either an aggregate function or the GROUP BY clause.";
  // Where an alias has the name of a column, WHERE means the column: GROUP_NAME AS GROUP_ID
  // filtered by 'finance' finds the key and shows the name. ORDER BY means the alias: with D
  // replaced by Z the two DOCS groups sort last and FINANCE is first, while sorted by the column a
  // DOCS group would be. Beside an aggregate SQLite would take a bare column from some row, so
  // such a column is refused unless it is grouped. With a derived table the name is a real column
  // of that table and may be used in WHERE and GROUP BY.
  Check({
      // An alias in WHERE, GROUP BY and HAVING names nothing.
      {"an alias in WHERE", "SELECT UPPER(GROUP_ID) AS G FROM [OWNER].GROUPS WHERE G = 'FINANCE'", false, kAny, kAny, {}, {}, "Invalid column name 'G'."},
      {"within a call", "SELECT GROUP_NAME NAME FROM [OWNER].GROUPS WHERE LOWER(NAME) LIKE 'f%'", false, kAny, kAny, {}, {}, "Invalid column name 'NAME'."},
      {"in GROUP BY", "SELECT UPPER(GROUP_ID) G, COUNT(*) FROM [OWNER].GROUPS GROUP BY G", false, kAny, kAny, {}, {}, "Invalid column name 'G'."},
      {"in HAVING", "SELECT DISABLED AS D, COUNT(*) FROM [OWNER].GROUPS GROUP BY DISABLED HAVING D = 'N'", false, kAny, kAny, {}, {}, "Invalid column name 'D'."},
      {"in a sub-query", "SELECT COUNT(*) FROM (SELECT UPPER(GROUP_ID) AS G FROM [OWNER].GROUPS WHERE G LIKE 'F%') X", false, kAny, kAny, {}, {}, "Invalid column name 'G'."},
      {"of a query of no table", "SELECT 1 AS N WHERE N = 1", false, kAny, kAny, {}, {}, "Invalid column name 'N'."},
      {"of a query of several tables", "SELECT UPPER(P.USER_ID) AS U FROM [OWNER].PEOPLE P JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP WHERE U = 'ADMIN'", false, kAny, kAny, {}, {},
       "A select-list alias (U) named in WHERE, GROUP BY or HAVING of a query of several tables is not among the forms"},
      {"an alias that is a column's name is the column", "SELECT GROUP_NAME AS GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID = 'finance'", true, 1, 0, {"Finance & Accounts"}},
      {"so is an item's own column", "SELECT G.GROUP_ID AS GROUP_ID FROM [OWNER].GROUPS G WHERE GROUP_ID = 'finance' GROUP BY GROUP_ID", true, 1, 0, {"FINANCE"}},
      {"a derived table's column", "SELECT X.G FROM (SELECT UPPER(GROUP_ID) AS G FROM [OWNER].GROUPS) X WHERE G = 'finance'", true, 1, 0, {"FINANCE"}},
      {"ORDER BY reads the alias", "SELECT REPLACE(GROUP_ID, 'D', 'Z') AS GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_ID", true, 4, 0, {"FINANCE"}},
      // ORDER BY of a SELECT DISTINCT names selected items.
      {"DISTINCT ordered by a column not selected", "SELECT DISTINCT GROUP_ID FROM [OWNER].GROUPS ORDER BY GROUP_NAME", false, kAny, kAny, {}, {},
       "ORDER BY items must appear in the select list if SELECT DISTINCT is specified."},
      {"nor by a value of one", "SELECT DISTINCT GROUP_ID FROM [OWNER].GROUPS ORDER BY UPPER(GROUP_ID)", false, kAny, kAny, {}, {}, "ORDER BY items must appear in the select list"},
      {"by selected items, their aliases and places", "SELECT DISTINCT G.GROUP_ID, UPPER(GROUP_NAME) AS N FROM [OWNER].GROUPS G ORDER BY GROUP_ID DESC, N, 2, upper(group_name)",
       true, 4, 0, {"LITIGATION"}},
      // A column of a grouped or aggregated select list is grouped.
      {"a column beside an aggregate", "SELECT GROUP_ID, COUNT(*) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "Column 'DOCSADM.GROUPS.GROUP_ID' " + invalid},
      {"grouped by another", "SELECT G.GROUP_ID, G.DISABLED FROM [OWNER].GROUPS G GROUP BY G.DISABLED", false, kAny, kAny, {}, {}, "Column 'DOCSADM.GROUPS.GROUP_ID' " + invalid},
      {"within a value", "SELECT DISABLED, MAX(GROUP_ID) + GROUP_NAME FROM [OWNER].GROUPS GROUP BY DISABLED", false, kAny, kAny, {}, {}, "Column 'DOCSADM.GROUPS.GROUP_NAME' " + invalid},
      {"with HAVING alone", "SELECT GROUP_ID FROM [OWNER].GROUPS HAVING COUNT(*) > 1", false, kAny, kAny, {}, {}, "Column 'DOCSADM.GROUPS.GROUP_ID' " + invalid},
      {"of a join", "SELECT USER_ID, COUNT(*) FROM [OWNER].PEOPLE P JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP", false, kAny, kAny, {}, {}, invalid},
      {"grouped columns, aggregates, literals and sub-queries", "SELECT UPPER(DISABLED), COUNT(*), MAX(GROUP_ID), 'x', (SELECT COUNT(*) FROM [OWNER].PEOPLE P WHERE P.DISABLED = G.DISABLED) FROM [OWNER].GROUPS G GROUP BY G.DISABLED",
       true, kAny, 0, {"N", "4", "LITIGATION", "x"}},
      {"grouped by a value", "SELECT UPPER(GROUP_ID) + '!', COUNT(*) FROM [OWNER].GROUPS GROUP BY UPPER(GROUP_ID) ORDER BY 1", true, 4, 0, {"DOCS_SUPERVISORS!", "1"}},
      {"a derived table's column", "SELECT X.N, COUNT(*) FROM (SELECT DISABLED AS N FROM [OWNER].GROUPS) X GROUP BY X.N", true, kAny, 0, {"N", "4"}},
  });
}

// A refusal names what the administrator wrote.
TEST_F(StatementForms, RefusalsNameTheConstructWritten) {
  // SYSDATETIME in capitals never reaches the library in that form: the rewriting replaces the
  // SYSDATE within it, and the message explains what was left. In small letters it passes
  // unchanged and runs. An UPDATE whose FROM names only its own table and one that joins get
  // different messages, so the reader is told which construct is meant, while a FROM with another
  // table runs and here matches no row. One hundred and twenty parentheses are refused by name and
  // not by a parser's error; twenty are accepted.
  Check({
      {"SYSDATETIME() in capitals", "SELECT SYSDATETIME()", false, kAny, kAny, {}, {},
       "SYSDATETIME() written in capitals (the statement rewriting turns its SYSDATE into GETUTCDATE(), leaving GETUTCDATE()TIME()) is not among the forms"},
      {"in small letters", "SELECT CASE WHEN sysdatetime() > '2000-01-01' THEN 'now' END", true, 1, 0, {"now"}},
      {"UPDATE with a FROM of its own table", "UPDATE [OWNER].GROUPS SET DISABLED = 'Y' FROM [OWNER].GROUPS WHERE GROUP_ID = 'FINANCE'", false, kAny, kAny, {}, {},
       "UPDATE ... FROM naming the changed table alone is not among the forms"},
      {"UPDATE through a join", "UPDATE [OWNER].GROUPS SET DISABLED = 'Y' FROM [OWNER].GROUPS G JOIN [OWNER].PEOPLE P ON P.PRIMARY_GROUP = G.SYSTEM_ID", false, kAny, kAny, {}, {},
       "UPDATE through a join (UPDATE ... FROM ... JOIN) is not among the forms"},
      {"DELETE with a second FROM", "DELETE FROM [OWNER].GROUPS FROM [OWNER].PEOPLE WHERE GROUP_ID = 'X'", false, kAny, kAny, {}, {},
       "DELETE with a second FROM (DELETE FROM T FROM U) is not among the forms"},
      {"UPDATE from another table runs", "UPDATE [OWNER].GROUPS SET DISABLED = 'Y' FROM [OWNER].PEOPLE WHERE GROUP_ID = 'NONE' AND USER_ID = 'NONE'", true, 0, 0},
      {"an expression nested beyond the parser's depth", "SELECT " + std::string(120, '(') + "1" + std::string(120, ')'), false, kAny, kAny, {}, {},
       "An expression nested as deeply as this one is not among the forms"},
      {"nested less deeply runs", "SELECT " + std::string(20, '(') + "1" + std::string(20, ')'), true, 1, 0, {"1"}},
  });
}

// A TEXT column is stored, selected, tested with IS NULL and LIKE; the server compares and sorts
// it with nothing else, and neither does the library.
TEST_F(StatementForms, TextColumnsAreKeptButNeitherComparedNorSorted) {
  // The message the server gives for each attempt to compare, sort or group such a column. Kept in
  // one place as more than a dozen cases expect it, from = to an index on the column.
  const std::string kNoCompare =
      "The text, ntext, and image data types cannot be compared or sorted, except when using IS "
      "NULL or LIKE operator.";
  // Starts with FROM, so the cases can put any select list before it and a WHERE, ORDER BY or
  // alias after it.
  const std::string notes = " FROM [OWNER].KEST_NOTES";
  // Rows 1 and 2 are copied as 11 and 12, so there are four, two with a note, and their numbers
  // add up to 26. The refused INSERT uses 3, which would show in that sum. Only IS NULL, LIKE,
  // COUNT, SUBSTRING and plain selection are open to NOTE; UNION ALL compares nothing and runs
  // with 8 rows, where UNION fails. Sorting by its place in the list is found out as well as by
  // its name. The last two cases create a table behind an IF, after which the column's type must
  // be known all the same.
  Check({
      {"a table with a TEXT column", "CREATE TABLE [OWNER].KEST_NOTES (ID INT NOT NULL, NOTE TEXT NULL, CODE VARCHAR(5) NULL)", true},
      {"a row", "INSERT INTO [OWNER].KEST_NOTES (ID, NOTE, CODE) VALUES (1, 'First note', 'a')", true, 0, 1},
      {"a row without a note", "INSERT INTO [OWNER].KEST_NOTES (ID, NOTE, CODE) VALUES (2, NULL, 'b')", true, 0, 1},
      {"a copy of the rows", "INSERT INTO [OWNER].KEST_NOTES SELECT ID + 10, NOTE, CODE" + notes, true, 0, 2},
      {"a number into it", "INSERT INTO [OWNER].KEST_NOTES (ID, NOTE, CODE) VALUES (3, 5, 'c')", false, kAny, kAny, {}, {}, "Operand type clash: int is incompatible with text"},
      {"a column's number into it", "UPDATE [OWNER].KEST_NOTES SET NOTE = ID * 1.5", false, kAny, kAny, {}, {}, "is incompatible with text"},
      {"a decimal into it", "UPDATE [OWNER].KEST_NOTES SET NOTE = 2.5 WHERE ID = 1", false, kAny, kAny, {}, {}, "Operand type clash: numeric is incompatible with text"},
      {"selected", "SELECT NOTE, ID" + notes + " WHERE ID = 1", true, 1, 0, {"First note", "1"}},
      {"IS NULL", "SELECT COUNT(*)" + notes + " WHERE NOTE IS NULL", true, 1, 0, {"2"}},
      {"IS NOT NULL", "SELECT COUNT(*)" + notes + " WHERE NOTE IS NOT NULL", true, 1, 0, {"2"}},
      {"LIKE under the collation", "SELECT COUNT(*)" + notes + " WHERE NOTE LIKE 'first%'", true, 1, 0, {"2"}},
      {"COUNT of its values", "SELECT COUNT(NOTE)" + notes, true, 1, 0, {"2"}},
      {"all its columns, sorted by another", "SELECT *" + notes + " ORDER BY ID DESC", true, 4, 0, {"12", "", "b"}},
      {"UNION ALL", "SELECT NOTE" + notes + " UNION ALL SELECT NOTE" + notes, true, 8},
      {"set", "UPDATE [OWNER].KEST_NOTES SET NOTE = 'Changed' WHERE ID = 1", true, 0, 1},
      {"read again", "SELECT NOTE" + notes + " WHERE ID = 1", true, 1, 0, {"Changed"}},
      {"a TEXT column added", "ALTER TABLE [OWNER].KEST_NOTES ADD REMARK TEXT NULL", true},
      {"which holds NULL", "SELECT COUNT(*)" + notes + " WHERE REMARK IS NULL", true, 1, 0, {"4"}},
      // what the server fails
      {"=", "SELECT ID" + notes + " WHERE NOTE = 'Changed'", false, kAny, kAny, {}, {}, kNoCompare},
      {"= with the column on the right", "SELECT ID" + notes + " WHERE 'Changed' = NOTE", false, kAny, kAny, {}, {}, kNoCompare},
      {"<", "SELECT ID" + notes + " WHERE NOTE < 'b'", false, kAny, kAny, {}, {}, kNoCompare},
      {"BETWEEN", "SELECT ID" + notes + " WHERE NOTE BETWEEN 'a' AND 'z'", false, kAny, kAny, {}, {}, kNoCompare},
      {"IN", "SELECT ID" + notes + " WHERE NOTE IN ('a', 'b')", false, kAny, kAny, {}, {}, kNoCompare},
      {"ORDER BY", "SELECT ID" + notes + " ORDER BY NOTE", false, kAny, kAny, {}, {}, kNoCompare},
      {"ORDER BY its place", "SELECT NOTE" + notes + " ORDER BY 1", false, kAny, kAny, {}, {}, kNoCompare},
      {"GROUP BY", "SELECT COUNT(*)" + notes + " GROUP BY NOTE", false, kAny, kAny, {}, {}, kNoCompare},
      {"DISTINCT", "SELECT DISTINCT NOTE" + notes, false, kAny, kAny, {}, {}, kNoCompare},
      {"DISTINCT of all columns", "SELECT DISTINCT *" + notes, false, kAny, kAny, {}, {}, kNoCompare},
      {"COUNT(DISTINCT ...)", "SELECT COUNT(DISTINCT NOTE)" + notes, false, kAny, kAny, {}, {}, kNoCompare},
      {"UNION", "SELECT NOTE" + notes + " UNION SELECT NOTE" + notes, false, kAny, kAny, {}, {}, kNoCompare},
      {"MAX", "SELECT MAX(NOTE)" + notes, false, kAny, kAny, {}, {}, kNoCompare},
      {"a join on it", "SELECT COUNT(*)" + notes + " A JOIN [OWNER].KEST_NOTES B ON A.NOTE = B.NOTE", false, kAny, kAny, {}, {}, kNoCompare},
      {"an index", "CREATE INDEX KEST_NOTES_NOTE ON [OWNER].KEST_NOTES (NOTE)", false, kAny, kAny, {}, {}, kNoCompare},
      {"a key", "CREATE TABLE [OWNER].KEST_KEYS (NOTE TEXT PRIMARY KEY)", false, kAny, kAny, {}, {},
       "Column 'NOTE' in table 'DOCSADM.KEST_KEYS' is of a type that is invalid for use as a key column in an index."},
      {"a width", "CREATE TABLE [OWNER].KEST_WIDE (NOTE TEXT(10) NULL)", false, kAny, kAny, {}, {},
       "Column, parameter, or variable #1: Cannot specify a column width on data type text."},
      // No text function but SUBSTRING takes one, and no operator does.
      {"UPPER", "SELECT UPPER(NOTE)" + notes, false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of upper function."},
      {"LOWER of a qualified column", "SELECT LOWER(N.NOTE)" + notes + " N", false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of lower function."},
      {"LEN", "SELECT LEN(NOTE)" + notes, false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of len function."},
      {"LTRIM", "SELECT ID" + notes + " WHERE LTRIM(NOTE) LIKE 'C%'", false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of ltrim function."},
      {"RTRIM", "SELECT RTRIM(NOTE)" + notes, false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of rtrim function."},
      {"REPLACE", "UPDATE [OWNER].KEST_NOTES SET NOTE = REPLACE(NOTE, 'a', 'b')", false, kAny, kAny, {}, {}, "Argument data type text is invalid for argument 1 of replace function."},
      {"+ of a text", "UPDATE [OWNER].KEST_NOTES SET NOTE = NOTE + ' (kept)'", false, kAny, kAny, {}, {}, "The data types text and varchar are incompatible in the add operator."},
      {"+ of it to a text", "SELECT 'Note: ' + NOTE" + notes, false, kAny, kAny, {}, {}, "The data types varchar and text are incompatible in the add operator."},
      {"+ of a number to it", "SELECT ID + NOTE" + notes, false, kAny, kAny, {}, {}, "The data types int and text are incompatible in the add operator."},
      {"SUBSTRING reads it", "SELECT SUBSTRING(NOTE, 1, 5), UPPER(CODE)" + notes + " WHERE ID = 1", true, 1, 0, {"Chang", "A"}},
      {"nothing was changed by the failures", "SELECT COUNT(*), SUM(ID)" + notes, true, 1, 0, {"4", "26"}},
      {"an index of another column", "CREATE INDEX KEST_NOTES_CODE ON [OWNER].KEST_NOTES (CODE)", true},
      {"finds by that column", "SELECT NOTE" + notes + " WHERE CODE = 'A' AND ID < 10", true, 1, 0, {"Changed"}},
      {"gone", "DROP TABLE [OWNER].KEST_NOTES", true},
      {"created after a condition", "IF NOT EXISTS (SELECT * FROM sysobjects WHERE name = 'KEST_MEMOS') CREATE TABLE [OWNER].KEST_MEMOS (MEMO TEXT NULL)", true},
      {"is not sorted either", "SELECT MEMO FROM [OWNER].KEST_MEMOS ORDER BY MEMO", false, kAny, kAny, {}, {}, kNoCompare},
  });
}

// AVG is of its argument's type: an INT's average is an INT, truncated toward zero, and
// overflows where the sum does; a FLOAT's a FLOAT; a text's fails.
TEST_F(StatementForms, AveragesAreOfTheirArgumentsType) {
  // Four values of which one is NULL: the average divides 5 by 3, not by 4. Both that and the
  // average of the distinct values, 3 / 2, are no whole numbers, so the truncation can be seen.
  const std::string ints = " FROM (SELECT 1 AS X UNION ALL SELECT 2 UNION ALL SELECT 2 UNION ALL SELECT NULL) T";
  // Negative values with an average of -1.5, to tell truncation toward zero, -1, from rounding
  // down, which would give -2.
  const std::string negatives = " FROM (SELECT -1 AS X UNION ALL SELECT -2) T";
  // As INT 5 / 3 is 1; as FLOAT it is 1.66666666666667. Three times the negatives is -3 and -6, on
  // average -4.5, cut to -4. The sum is checked on the way: 4745 days times a million overflow an
  // INT although the average would fit. The average of a DECIMAL is refused, also where it comes
  // through a derived table and can no longer be told from a FLOAT. A real FLOAT column is
  // accepted: 0.5, 1, 2 and 2 give 1.375, and the distinct three give 3.5 / 3.
  Check({
      {"of INTs, truncated", "SELECT AVG(X), AVG(ALL X), AVG(DISTINCT X)" + ints, true, 1, 0, {"1", "1", "1"}},
      {"toward zero", "SELECT AVG(X), AVG(DISTINCT X), AVG(X * 3)" + negatives, true, 1, 0, {"-1", "-1", "-4"}},
      {"of FLOATs", "SELECT AVG(CAST(X AS FLOAT)), AVG(DISTINCT CAST(X AS FLOAT))" + ints, true, 1, 0, {"1.66666666666667", "1.5"}},
      {"of a column", "SELECT AVG(RETENTION_DAYS) * COUNT(RETENTION_DAYS) - SUM(RETENTION_DAYS) FROM [OWNER].DOCUMENTTYPES", true, 1, 0, {kAnyValue}},
      {"of no rows", "SELECT AVG(RETENTION_DAYS), AVG(DISTINCT RETENTION_DAYS) FROM [OWNER].DOCUMENTTYPES WHERE 1 = 0", true, 1, 0, {"", ""}},
      {"of NULL values only", "SELECT AVG(X) FROM (SELECT CAST(NULL AS INT) AS X) T", true, 1, 0, {""}},
      {"an INT sum beyond an INT", "SELECT AVG(RETENTION_DAYS * 1000000) FROM [OWNER].DOCUMENTTYPES", false, kAny, kAny, {}, {},
       "Arithmetic overflow error converting expression to data type int."},
      {"a BIGINT's", "SELECT AVG(CAST(RETENTION_DAYS AS BIGINT) * 1000000) - SUM(CAST(RETENTION_DAYS AS BIGINT) * 1000000) / COUNT(*) FROM [OWNER].DOCUMENTTYPES", true, 1, 0, {"0"}},
      {"grouped", "SELECT COUNT(*) FROM (SELECT AVG(SYSTEM_ID) AS A FROM [OWNER].PEOPLE GROUP BY PRIMARY_GROUP) T WHERE A IS NOT NULL", true, 1, 0, {kAnyValue}},
      {"of texts", "SELECT AVG(GROUP_ID) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "Operand data type varchar is invalid for avg operator."},
      {"of distinct texts", "SELECT AVG(DISTINCT GROUP_ID) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "Operand data type varchar is invalid for avg operator."},
      {"of DECIMALs", "SELECT AVG(X * 1.5)" + ints, false, kAny, kAny, {}, {}, "AVG of a DECIMAL is not among the forms"},
      {"of distinct DECIMALs", "SELECT AVG(DISTINCT X * 1.5)" + ints, false, kAny, kAny, {}, {}, "AVG of a DECIMAL is not among the forms"},
      {"of distinct BIGINTs", "SELECT AVG(DISTINCT CAST(X AS BIGINT))" + ints, false, kAny, kAny, {}, {}, "AVG(DISTINCT ...) of a BIGINT is not among the forms"},
      // A DECIMAL read through a derived table is a double here: it is not averaged as a FLOAT.
      {"of DECIMALs through a derived table", "SELECT AVG(X) FROM (SELECT 1.0 AS X UNION ALL SELECT 2.0 UNION ALL SELECT 2.0) T", false, kAny, kAny, {}, {},
       "AVG of a number with a fraction other than a FLOAT column's or a CAST to FLOAT (it may be a DECIMAL) is not among the forms"},
      {"of distinct ones", "SELECT AVG(DISTINCT X) FROM (SELECT 1.5 AS X) T", false, kAny, kAny, {}, {}, "it may be a DECIMAL) is not among the forms"},
      {"a table of FLOATs", "CREATE TABLE [OWNER].KEST_RATES (RATE FLOAT NULL)", true},
      {"three rates", "INSERT INTO [OWNER].KEST_RATES (RATE) SELECT 0.5 UNION ALL SELECT 1.0 UNION ALL SELECT 2.0", true, 0, 3},
      {"and one again", "INSERT INTO [OWNER].KEST_RATES (RATE) VALUES (2)", true, 0, 1},
      {"of a FLOAT column", "SELECT AVG(RATE), AVG(DISTINCT RATE), AVG(ALL RATE) FROM [OWNER].KEST_RATES", true, 1, 0, {"1.375", "1.16666666666667", "1.375"}},
      {"gone", "DROP TABLE [OWNER].KEST_RATES", true},
  });
}

// A REAL is the server's 4-byte float: a CAST to REAL is taken of NULL alone.
TEST_F(StatementForms, ACastToRealIsTakenOfNullAlone) {
  // NULL is the same in any type, so its CAST can be given without keeping a 4-byte number. It
  // still behaves as a value: arithmetic with it is NULL, and IS NULL holds for all four groups.
  // In the second case the product is NULL, so neither NOT IN nor its negation is true and no
  // group is counted. TRY_CAST is refused like CAST and named as written. A parenthesised NULL is
  // refused as well: only the bare word is recognised.
  Check({
      {"NULL as a REAL", "SELECT CAST(NULL AS REAL), CAST(NULL AS REAL) * 2 + 1, COUNT(*) FROM [OWNER].GROUPS WHERE CAST(NULL AS REAL) IS NULL", true, 1, 0, {"", "", "4"}},
      {"in a condition", "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE NOT SYSTEM_ID * CAST(NULL AS REAL) NOT IN (1, 2)", true, 1, 0, {"0"}},
      {"a number", "SELECT CAST(1 AS REAL)", false, kAny, kAny, {}, {}, "CAST to REAL of a value other than NULL is not among the forms"},
      {"a column", "SELECT TRY_CAST(SYSTEM_ID AS REAL) FROM [OWNER].GROUPS", false, kAny, kAny, {}, {}, "TRY_CAST to REAL of a value other than NULL is not among the forms"},
      {"a parenthesised NULL", "SELECT CAST((NULL) AS REAL)", false, kAny, kAny, {}, {}, "CAST to REAL of a value other than NULL is not among the forms"},
  });
}

// Takes the queue out of a library in the order the removal uses: pending rows, dictionary
// entries, then the table itself. It goes on to create the queue again, as a library may be set up
// a second time.
TEST_F(StatementForms, TheRemovalFromALibraryRunsEachOfItsStatements) {
  // The dictionary has 10 rows for the queue, one for each column listed in the CREATE TABLE
  // further down, and one row for the table. The guarded drop must run both with the table and
  // without it, while the plain drop fails once it is gone. The table created anew has to compare
  // texts like the first: 'NewYork' is found by 'NEWYORK', and the owner in small letters matches
  // too. PEOPLEGROUPS is dropped at the end, and the one trigger still counted is that on PEOPLE,
  // created by the first case.
  Check({
      {"trigger", "CREATE TRIGGER [OWNER].PEOPLE_NEEDS_UPDATING ON [OWNER].PEOPLE FOR INSERT, UPDATE AS SET NOCOUNT ON", true},
      {"pending rows aimed at the library itself or at none", "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = 'LONDON' OR TARGET_LIBRARY IS NULL", true, 0, 0},
      {"rows left", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING", true, 1, 0, {"0"}},
      {"its dictionary rows", "DELETE FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'NEEDS_UPDATING'", true, 0, 10},
      {"its table row", "DELETE FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = 'NEEDS_UPDATING'", true, 0, 1},
      {"guarded drop of the queue", "if exists \r\n(select * from sysobjects \r\nwhere id = object_id('[OWNER].NEEDS_UPDATING') \r\nand sysstat & 0xf = 3) \r\ndrop table [OWNER].NEEDS_UPDATING", true},
      {"the queue is gone", "select count(*) from sysobjects where id = object_id('[OWNER].NEEDS_UPDATING') and sysstat & 0xf = 3 ", true, 1, 0, {"0"}},
      {"guarded drop when it is gone", "if exists \r\n(select * from sysobjects \r\nwhere id = object_id('[OWNER].NEEDS_UPDATING') \r\nand sysstat & 0xf = 3) \r\ndrop table [OWNER].NEEDS_UPDATING", true},
      {"plain drop when it is gone", "drop table [OWNER].NEEDS_UPDATING", false},
      {"the queue table created again", "CREATE TABLE [OWNER].NEEDS_UPDATING \r\n(TABLE_NAME Varchar(32) NULL , \r\nLOCKED_BY Varchar(32) NULL , \r\nSID Int NULL , \r\nRETRY_COUNT Int NULL , \r\nSTATUS Int NULL , \r\nOLD_CANDIDATE_KEY Varchar(64) NULL, \r\nOLD_FOREIGN_KEY Varchar(64) NULL, \r\nTARGET_LIBRARY Varchar(32) NULL, \r\nLOCK_TIME DateTime NULL, \r\nLAST_UPDATE DateTime NULL) \r\n",
       true},
      {"its text columns compare without regard to case", "INSERT INTO [OWNER].NEEDS_UPDATING (TABLE_NAME, SID, TARGET_LIBRARY) VALUES ('DOCSADM.PEOPLE', 1, 'NewYork')", true, 0, 1},
      {"found in any case", "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK' AND TABLE_NAME IN ('people', '[OWNER].people')", true, 1, 0, {"1"}},
      {"dropping the table dropped its triggers", "DROP TABLE [OWNER].PEOPLEGROUPS", true},
      {"the people trigger stays", "SELECT COUNT(*) FROM sysobjects WHERE type = 'TR'", true, 1, 0, {"1"}},
  });
}

}  // namespace
}  // namespace kest::testing
// clang-format on
