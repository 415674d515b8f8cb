/*
 * Pins the exact text of the SQL templates that BuildSQLStmt makes from the data dictionary, and
 * the rules around it: caching, excluded columns, fixed templates, failures, key-role switches and
 * engine differences. Most tests write a small dictionary into the embedded library LONDON with
 * Describe, build a template and compare it with a literal, so even a changed blank or column
 * order fails. Texts for other engines come from scripted libraries, whose dictionary rows are set
 * before Start. Built templates stay cached within a test, so a table described anew needs a cache
 * reset before its new text can appear.
 */
#include "rowcopy/statement_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/text.h"
#include "core/library_connection.h"
#include "rowcopy/column_catalogue.h"
#include "rowcopy/fixed_templates.h"
#include "rowcopy/statement_template.h"
#include "rowcopy_fixture.h"

namespace kest::testing {
namespace {

// The key condition uses a plain sub-select for CLIENT_ID, while the UPDATE and INSERT texts below
// wrap the same look-up in #REF:...#. [OWNER] and the names between # signs stay unfilled in a
// built template.
const char* const kMatterKeyCondition =
    "MATTER_ID = '#MATTER_ID#' AND CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE "
    "CLIENT_ID = '#CLIENT_ID#')";
// CLIENT_ID stands before OPEN_DATE in the dictionary but comes last here, because columns that
// refer to another table follow the plain ones. The type decides the form of a value: text is
// quoted and a date goes through TRY_CAST.
const char* const kMatterUpdate =
    "UPDATE [OWNER].MATTER SET MATTER_ID = '#MATTER_ID#', MATTER_NAME = '#MATTER_NAME#', "
    "OPEN_DATE = TRY_CAST('#OPEN_DATE#' AS DATETIME), CLIENT_ID = (#REF:SELECT SYSTEM_ID FROM "
    "[OWNER].CLIENT WHERE CLIENT_ID = '#CLIENT_ID#'#)";
// SYSTEM_ID leads both lists and its value is unquoted, being numeric. The column list and VALUES
// must keep the same order.
const char* const kMatterInsert =
    "INSERT INTO [OWNER].MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, OPEN_DATE, CLIENT_ID) "
    "VALUES(#SYSTEM_ID#, '#MATTER_ID#', '#MATTER_NAME#', TRY_CAST('#OPEN_DATE#' AS DATETIME), "
    "(#REF:SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = '#CLIENT_ID#'#))";
// Ends in a comma because the date column follows SYSTEM_ID and differs by engine; each test adds
// its own form of it. The missing blank before [OWNER].MATTER.SYSTEM_ID belongs to the expected
// text.
const char* const kMatterSelectList =
    "SELECT [OWNER].MATTER.MATTER_ID, [OWNER].MATTER.MATTER_NAME, AA.CLIENT_ID "
    "\"CLIENT_ID\",[OWNER].MATTER.SYSTEM_ID, ";
// The outer join keeps a matter whose CLIENT_ID finds no client.
const char* const kMatterJoin =
    " FROM [OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = "
    "[OWNER].MATTER.CLIENT_ID";

// Templates built from the data dictionary of the embedded library LONDON.
class StatementBuilderTest : public RowCopyTest {
 protected:
  // The test framework makes a new fixture for each test, so the program and its statement cache
  // start afresh each time.
  void SetUp() override { StartEmbedded(inst); }
  // This overload hides the static one of the base class, so the call has to name RowCopyTest.
  void Describe(const std::vector<DictionaryRow>& rows, const std::string& library = "LONDON") {
    RowCopyTest::Describe(inst, library, rows);
  }
  // Reads the role from the table itself, which shows whether a switch made during a build was set
  // back.
  std::string CmsKey(const std::string& table, const std::string& column) {
    return inst.Value("LONDON", "SELECT CMSKEY FROM DOCSADM.DOCSCOLUMN WHERE TBNAME = '" + table +
                                    "' AND COLNAME = '" + column + "'");
  }
  // Dictionary statements sent through the DM objects from now on.
  void CountDictionaryQueries() {
    // Counts by the table name alone, so an update of DOCSCOLUMN would count like a query. The
    // count is not reset, and a test compares it with an earlier value.
    inst.faults().after_statement = [this](std::int64_t, const std::string&, const std::string& sql,
                                           bool) {
      if (Contains(sql, "DOCSCOLUMN")) ++dictionary_queries;
    };
  }

  TempInstallation inst;
  int dictionary_queries = 0;
};

// One dictionary serves all ten modes. The ordered mode lists MATTER_ID before CLIENT_ID but sorts
// by CLIENT_ID first, so the select list and the ORDER BY do not follow the same order.
TEST_F(StatementBuilderTest, TheWorkedExampleGivesTheTextOfEveryMode) {
  Describe(WorkedExample());
  struct Case {
    const char* mode;
    std::string text;
  } cases[] = {
      {"SELECT", std::string(kMatterSelectList) + "[OWNER].MATTER.OPEN_DATE" + kMatterJoin},
      {"UPDATE", kMatterUpdate},
      {"INSERT", kMatterInsert},
      {"SELSIDFROMKEY",
       std::string("SELECT SYSTEM_ID FROM [OWNER].MATTER WHERE ") + kMatterKeyCondition},
      {"SELALLKEYS",
       std::string("SELECT UPPER([OWNER].MATTER.MATTER_ID) \"MATTER_ID\", UPPER(AA.CLIENT_ID) "
                   "\"CLIENT_ID\"") +
           kMatterJoin},
      {"SELKEYSORDERED",
       std::string("SELECT [OWNER].MATTER.SYSTEM_ID, UPPER([OWNER].MATTER.MATTER_ID) "
                   "\"MATTER_ID\", UPPER(AA.CLIENT_ID) \"CLIENT_ID\"") +
           kMatterJoin +
           " ORDER BY RTRIM(LTRIM(AA.CLIENT_ID)), RTRIM(LTRIM([OWNER].MATTER.MATTER_ID))"},
      {"SELALLKEYSANDNAMES",
       std::string("SELECT [OWNER].MATTER.SYSTEM_ID, UPPER([OWNER].MATTER.MATTER_ID) "
                   "\"MATTER_ID\", UPPER(AA.CLIENT_ID) \"CLIENT_ID\", "
                   "[OWNER].MATTER.MATTER_NAME") +
           kMatterJoin},
      {"UPDATEFROMKEY", std::string(kMatterUpdate) + " WHERE " + kMatterKeyCondition},
      {"DELETEFROMKEY", std::string("DELETE FROM [OWNER].MATTER WHERE ") + kMatterKeyCondition},
      {"DELETE", "DELETE FROM [OWNER].MATTER"},
  };
  // The cache checks further down rely on this order: SELECT is built first and lands at index 0,
  // DELETE is built last and lands at index 9.
  for (const auto& c : cases) {
    EXPECT_EQ(BuildSQLStmt(p, "MATTER", c.mode), c.text) << c.mode;
  }
  // Each was logged and cached under its mode, in the library it was built in.
  EXPECT_TRUE(Logged("SQL Statement will be:"));
  EXPECT_TRUE(Logged("Assembling 6 item(s) for SELECT"));
  EXPECT_TRUE(Logged("Foreign column: CLIENT_ID (X) Alias:AA"));
  ASSERT_EQ(p.rowcopy.StatementCacheCount(), 10u);
  EXPECT_EQ(p.rowcopy.StatementCache[0].key, "MATTER:SELECT");
  EXPECT_EQ(p.rowcopy.StatementCache[0].library, "LONDON");
  EXPECT_EQ(p.rowcopy.StatementCache[9].key, "MATTER:DELETE");
  // A mode given in lower case is built, and kept, as its upper-case form.
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "select"), cases[0].text);
  // The last entry before this call was MATTER:DELETE, so a SELECT entry at the back shows that
  // the lower-case call stored one of its own.
  EXPECT_EQ(p.rowcopy.StatementCache.back().key, "MATTER:SELECT");
}

// AS and BY are SQL keywords and could not stand as table aliases in a join.
TEST_F(StatementBuilderTest, JoinAliasesSkipAsAndBy) {
  JoinAliasGenerator aliases;
  std::vector<std::string> taken;
  for (int i = 0; i < 60; ++i) taken.push_back(aliases.Take());
  // Without AS the A row gives 25 aliases, indexes 0 to 24, so BA falls on 25. BA to BX fill 25 to
  // 48, BY is left out, BZ takes 49 and CA starts the next row at 50.
  EXPECT_EQ(taken[0], "AA");
  EXPECT_EQ(taken[17], "AR");
  EXPECT_EQ(taken[18], "AT");  // the 19th
  EXPECT_EQ(taken[25], "BA");  // the 26th
  EXPECT_EQ(taken[48], "BX");
  EXPECT_EQ(taken[49], "BZ");
  EXPECT_EQ(taken[50], "CA");
  for (const auto& a : taken) EXPECT_TRUE(a != "AS" && a != "BY") << a;
}

// Catalogue and assembly cases, each on a small dictionary of its own.
TEST_F(StatementBuilderTest, KeysJoinsAndTextReferencesAreAssembledFromTheDictionary) {
  // T's key column A refers to TA, whose key holds B, which refers to TB.
  const std::vector<DictionaryRow> kChain = {{"T", "SYSTEM_ID", "P", "4"},
                                             {"T", "A", "X", "4", "SYSTEM_ID", "TA"},
                                             {"TA", "SYSTEM_ID", "P", "4"},
                                             {"TA", "A_ID", "C", "0"},
                                             {"TA", "B", "X", "4", "SYSTEM_ID", "TB"},
                                             {"TB", "SYSTEM_ID", "P", "4"},
                                             {"TB", "B_ID", "C", "0"}};
  // CAT refers to the text column CAT_ID rather than to SYSTEM_ID, so its look-up yields text.
  // Three cases share this dictionary.
  const std::vector<DictionaryRow> kTextForeign = {{"T", "SYSTEM_ID", "P", "4"},
                                                   {"T", "CODE", "C", "0"},
                                                   {"T", "CAT", "F", "0", "CAT_ID", "CATS"},
                                                   {"CATS", "SYSTEM_ID", "P", "4"},
                                                   {"CATS", "CAT_ID", "C", "0"}};
  // There is no SYSTEM_ID row here, yet the expected SELKEYSORDERED text reads T.SYSTEM_ID: the
  // builder adds that column without finding it in the dictionary.
  const std::vector<DictionaryRow> kThreeKeys = {
      {"T", "K1", "C", "0"}, {"T", "K2", "C", "0"}, {"T", "K3", "C", "0"}};
  // A key column reached through a reference is delivered under the name of the column that refers
  // to it: in the chain, TA.A_ID arrives as "A" and TB.B_ID as "B", the same names the look-ups
  // use as #A# and #B#. The clash rule is the exception. When one of the referenced keys already
  // bears the referring name, as CLIENT.CLIENT_ID does, the others keep their own, so REGION stays
  // "REGION"; with CODE and REGION as keys, both come out as "CLIENT_ID".
  struct Case {
    const char* name;
    std::vector<DictionaryRow> rows;
    const char* table;
    const char* mode;
    std::string text;
  } cases[] = {
      {"two 'C' columns: the KeyCondition reads the second first",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "K1", "C", "0"}, {"T", "K2", "C", "4"}},
       "T",
       "SELSIDFROMKEY",
       "SELECT SYSTEM_ID FROM [OWNER].T WHERE K2 = #K2# AND K1 = '#K1#'"},
      {"three keys: SELALLKEYS reads K3, K1, K2", kThreeKeys, "T", "SELALLKEYS",
       "SELECT UPPER([OWNER].T.K3) \"K3\", UPPER([OWNER].T.K1) \"K1\", UPPER([OWNER].T.K2) "
       "\"K2\" FROM [OWNER].T"},
      {"three keys: SELKEYSORDERED orders K3, K2, K1", kThreeKeys, "T", "SELKEYSORDERED",
       "SELECT [OWNER].T.SYSTEM_ID, UPPER([OWNER].T.K3) \"K3\", UPPER([OWNER].T.K1) \"K1\", "
       "UPPER([OWNER].T.K2) \"K2\" FROM [OWNER].T ORDER BY RTRIM(LTRIM([OWNER].T.K3)), "
       "RTRIM(LTRIM([OWNER].T.K2)), RTRIM(LTRIM([OWNER].T.K1))"},
      {"an 'F' text column: INSERT quotes its look-up", kTextForeign, "T", "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, CODE, CAT) VALUES(#SYSTEM_ID#, '#CODE#', '#REF:SELECT "
       "CAT_ID FROM [OWNER].CATS WHERE CAT_ID = '#CAT#'#')"},
      {"an 'F' text column: UPDATE does not", kTextForeign, "T", "UPDATE",
       "UPDATE [OWNER].T SET CODE = '#CODE#', CAT = #REF:SELECT CAT_ID FROM [OWNER].CATS WHERE "
       "CAT_ID = '#CAT#'#"},
      {"an 'F' column is read as its referenced key, under its own name", kTextForeign, "T",
       "SELECT",
       "SELECT [OWNER].T.CODE, AA.CAT_ID \"CAT\",[OWNER].T.SYSTEM_ID FROM [OWNER].T LEFT OUTER "
       "JOIN [OWNER].CATS AA ON AA.SYSTEM_ID = [OWNER].T.CAT"},
      {"a referenced table without keys: the column is copied as a plain one",
       {{"T", "SYSTEM_ID", "P", "4"},
        {"T", "CODE", "C", "0"},
        {"T", "REF", "F", "4", "SYSTEM_ID", "NOKEYS"},
        {"NOKEYS", "SYSTEM_ID", "P", "4"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, CODE, REF) VALUES(#SYSTEM_ID#, '#CODE#', #REF#)"},
      {"a foreign column without FTBNAME keeps its alias and gets no keys",
       {{"T", "SYSTEM_ID", "P", "4"},
        {"T", "ODD", "F", "4", "SYSTEM_ID", ""},
        {"T", "CAT", "F", "0", "CAT_ID", "CATS"},
        {"CATS", "SYSTEM_ID", "P", "4"},
        {"CATS", "CAT_ID", "C", "0"}},
       "T",
       "SELECT",
       "SELECT AB.CAT_ID \"CAT\",[OWNER].T.SYSTEM_ID FROM [OWNER].T LEFT OUTER JOIN "
       "[OWNER].CATS AB ON AB.SYSTEM_ID = [OWNER].T.CAT"},
      {"a key only of 'X' columns: they come last in INSERT",
       {{"T", "SYSTEM_ID", "P", "4"},
        {"T", "A", "X", "4", "SYSTEM_ID", "TA"},
        {"T", "NOTE", "", "0"},
        {"TA", "SYSTEM_ID", "P", "4"},
        {"TA", "A_ID", "C", "0"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, NOTE, A) VALUES(#SYSTEM_ID#, '#NOTE#', (#REF:SELECT "
       "SYSTEM_ID FROM [OWNER].TA WHERE A_ID = '#A#'#))"},
      {"a foreign key to PROFILE by DOCNUMBER joins on DOCNUMBER",
       {{"T", "SYSTEM_ID", "P", "4"},
        {"T", "DOCNUMBER", "X", "4", "DOCNUMBER", "PROFILE"},
        {"PROFILE", "SYSTEM_ID", "P", "4"},
        {"PROFILE", "DOCNUMBER", "C", "4"}},
       "T",
       "SELECT",
       "SELECT AA.DOCNUMBER \"DOCNUMBER\",[OWNER].T.SYSTEM_ID FROM [OWNER].T LEFT OUTER JOIN "
       "[OWNER].PROFILE AA ON AA.DOCNUMBER = [OWNER].T.DOCNUMBER"},
      {"FORM_DEFINITION is read whole and under its own name",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "FORM_DEFINITION", "", "0"}},
       "T",
       "SELECT",
       "SELECT [OWNER].T.SYSTEM_ID, CAST([OWNER].T.FORM_DEFINITION AS VARCHAR(MAX)) "
       "\"FORM_DEFINITION\" FROM [OWNER].T"},
      {"LAUNCH_METHODS: APP_ID is a foreign key part, DESCRIPTION a candidate column",
       {{"LAUNCH_METHODS", "SYSTEM_ID", "P", "4"},
        {"LAUNCH_METHODS", "DESCRIPTION", "", "0"},
        {"LAUNCH_METHODS", "APP_ID", "", "4", "SYSTEM_ID", "APPS"},
        {"APPS", "SYSTEM_ID", "P", "4"},
        {"APPS", "APPLICATION", "C", "0"}},
       "LAUNCH_METHODS",
       "SELSIDFROMKEY",
       "SELECT SYSTEM_ID FROM [OWNER].LAUNCH_METHODS WHERE DESCRIPTION = '#DESCRIPTION#' AND "
       "APP_ID = (SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = '#APP_ID#')"},
      // The key column reached through TA is looked up by TB's own key column, not by A.
      {"a chain of 'X' keys nests the look-ups", kChain, "T", "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, A) VALUES(#SYSTEM_ID#, (#REF:SELECT SYSTEM_ID FROM "
       "[OWNER].TA WHERE A_ID = '#A#' AND B = (#REF:SELECT SYSTEM_ID FROM [OWNER].TB WHERE B_ID "
       "= '#B#'#)#))"},
      {"a chain of 'X' keys nests the sub-selects of the KeyCondition", kChain, "T",
       "SELSIDFROMKEY",
       "SELECT SYSTEM_ID FROM [OWNER].T WHERE A = (SELECT SYSTEM_ID FROM [OWNER].TA WHERE A_ID = "
       "'#A#' AND B = (SELECT SYSTEM_ID FROM [OWNER].TB WHERE B_ID = '#B#'))"},
      {"a chain of 'X' keys joins the second level through the first alias", kChain, "T", "SELECT",
       "SELECT AA.A_ID \"A\", AB.B_ID \"B\",[OWNER].T.SYSTEM_ID FROM [OWNER].T LEFT OUTER JOIN "
       "[OWNER].TA AA ON AA.SYSTEM_ID = [OWNER].T.A LEFT OUTER JOIN [OWNER].TB AB ON "
       "AB.SYSTEM_ID = AA.B"},
      {"the clash rule: a second key column of CLIENT keeps its own name",
       {{"MATTER", "SYSTEM_ID", "P", "4"},
        {"MATTER", "CLIENT_ID", "X", "4", "SYSTEM_ID", "CLIENT"},
        {"CLIENT", "SYSTEM_ID", "P", "4"},
        {"CLIENT", "CLIENT_ID", "C", "0"},
        {"CLIENT", "REGION", "C", "0"}},
       "MATTER",
       "SELECT",
       "SELECT AA.CLIENT_ID \"CLIENT_ID\", AA.REGION \"REGION\",[OWNER].MATTER.SYSTEM_ID FROM "
       "[OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = "
       "[OWNER].MATTER.CLIENT_ID"},
      {"the clash rule: without a clash every key column takes the referring name",
       {{"MATTER", "SYSTEM_ID", "P", "4"},
        {"MATTER", "CLIENT_ID", "X", "4", "SYSTEM_ID", "CLIENT"},
        {"CLIENT", "SYSTEM_ID", "P", "4"},
        {"CLIENT", "CODE", "C", "0"},
        {"CLIENT", "REGION", "C", "0"}},
       "MATTER",
       "SELECT",
       "SELECT AA.CODE \"CLIENT_ID\", AA.REGION \"CLIENT_ID\",[OWNER].MATTER.SYSTEM_ID FROM "
       "[OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = "
       "[OWNER].MATTER.CLIENT_ID"},
      {"a key that refers back to its own table is not followed for ever",
       {{"NODE", "SYSTEM_ID", "P", "4"},
        {"NODE", "NAME", "C", "0"},
        {"NODE", "PARENT", "X", "4", "SYSTEM_ID", "NODE"}},
       "NODE",
       "SELECT",
       "SELECT [OWNER].NODE.NAME, AA.NAME \"PARENT\",[OWNER].NODE.SYSTEM_ID FROM [OWNER].NODE "
       "LEFT OUTER JOIN [OWNER].NODE AA ON AA.SYSTEM_ID = [OWNER].NODE.PARENT"},
  };
  // Describe replaces just the tables named in its rows, so those of earlier cases stay in the
  // dictionary. That is why each case lists the tables it refers to along with its own.
  for (const auto& c : cases) {
    Describe(c.rows);
    // Many cases build for a table named T in the same mode; without the reset a later one would
    // get the cached text of an earlier one.
    p.rowcopy.ResetStatementCache();
    EXPECT_EQ(BuildSQLStmt(p, c.table, c.mode), c.text) << c.name;
  }
}

// Columns stay out for two reasons: the builder leaves out LAST_UPDATE and the login columns by
// itself, and KESTSYNC_EXCLUSION adds more per table. PHONE is excluded by the table alone, so it
// tells the two apart.
TEST_F(StatementBuilderTest, ExcludedColumnsAndTheModesThatHonourThem) {
  Describe({{"PEOPLE", "SYSTEM_ID", "P", "4"},
            {"PEOPLE", "USER_ID", "C", "0"},
            {"PEOPLE", "FULL_NAME", "", "0"},
            {"PEOPLE", "LAST_LOGIN_DATE", "", "1"},
            {"PEOPLE", "LAST_LOGIN_TIME", "", "0"},
            {"PEOPLE", "LAST_UPDATE", "", "1"},
            {"PEOPLE", "PHONE", "", "0"}});
  // The source's exclusion table, as the setup made it, with this test's rows only; a row
  // without a column name leaves nothing out.
  ASSERT_GE(inst.Exec("LONDON", "DELETE FROM DOCSADM.KESTSYNC_EXCLUSION"), 0) << inst.last_error();
  // The GROUPS row names a column that PEOPLE has as well; FULL_NAME must stay in the PEOPLE text,
  // since an exclusion holds for its own table only.
  ASSERT_EQ(inst.Exec("LONDON",
                      "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION (TBNAME, COLNAME) VALUES ('PEOPLE', "
                      "'PHONE'), ('GROUPS', 'FULL_NAME'), ('PEOPLE', NULL)"),
            3)
      << inst.last_error();
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "SELECT"),
            "SELECT [OWNER].PEOPLE.USER_ID, [OWNER].PEOPLE.FULL_NAME,[OWNER].PEOPLE.SYSTEM_ID "
            "FROM [OWNER].PEOPLE");
  // The key modes read every column, KESTSYNC_EXCLUSION notwithstanding.
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "SELALLKEYSANDNAMES"),
            "SELECT [OWNER].PEOPLE.SYSTEM_ID, UPPER([OWNER].PEOPLE.USER_ID) \"USER_ID\", "
            "[OWNER].PEOPLE.FULL_NAME FROM [OWNER].PEOPLE");
  // The seven rows are the seven described above, PHONE and the login columns among them. The
  // built text could not show this, because those columns are neither keys nor the name.
  EXPECT_TRUE(Logged("Retrieving 6 column(s) from 7 row(s) from PEOPLE"));
  // Without KESTSYNC_EXCLUSION LAST_UPDATE and the login columns still stay out.
  inst.Exec("LONDON", "DROP TABLE DOCSADM.KESTSYNC_EXCLUSION");
  // PHONE is back now that the table is gone. The mode has to be one not yet built for PEOPLE
  // here: SELECT would come from the cache with PHONE still missing.
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "UPDATE"),
            "UPDATE [OWNER].PEOPLE SET USER_ID = '#USER_ID#', FULL_NAME = '#FULL_NAME#', PHONE = "
            "'#PHONE#'");
}

TEST_F(StatementBuilderTest, CacheIsPerTableModeAndLibrary) {
  Describe(WorkedExample());
  Describe(WorkedExample(), "NEWYORK");
  // Counting starts once both dictionaries are written, so the figures below belong to the builds.
  CountDictionaryQueries();
  const std::string first = BuildSQLStmt(p, "MATTER", "SELSIDFROMKEY");
  const int queries = dictionary_queries;
  EXPECT_EQ(queries, 3);  // MATTER's columns, then CLIENT's parent key and key columns
  // Taken after the first build, so that the cached call can be shown to add no line.
  const auto lines = LogLines().size();
  // The owner prefix is dropped; the second call is served from the cache with one separator.
  EXPECT_EQ(BuildSQLStmt(p, "DOCSADM.MATTER", "SELSIDFROMKEY"), first);
  // An unchanged count proves the cache hit; an equal text alone could also come from a second
  // build.
  EXPECT_EQ(dictionary_queries, queries);
  EXPECT_EQ(LogLines().size(), lines);  // its separator repeats the last line and is dropped
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 1u);
  // The owner is compared exactly.
  EXPECT_EQ(BuildSQLStmt(p, "docsadm.MATTER", "SELSIDFROMKEY"), "");
  // The message carries the whole name, so the lower-case prefix was not taken off but treated as
  // part of the table name.
  EXPECT_TRUE(
      Logged("Error: Unable to create SQL Statement SELSIDFROMKEY for table docsadm.MATTER"));
  // Another library builds its own entry.
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "SELSIDFROMKEY"), first);
  // The extra one leaves room for a query by the failed docsadm.MATTER call. With 3 queries for
  // the first build the count must pass 4, which takes queries made for NEWYORK.
  EXPECT_GT(dictionary_queries, queries + 1);
  ASSERT_EQ(p.rowcopy.StatementCacheCount(), 2u);
  EXPECT_EQ(p.rowcopy.StatementCache[1].library, "NEWYORK");
  // A template is kept for the program's life, even when the dictionary changes.
  ASSERT_TRUE(ConnectLibrary(p, "LONDON"));
  // A new build would now give a key condition on OTHER, so getting the first text again shows
  // that the cache was used.
  Describe({{"MATTER", "SYSTEM_ID", "P", "4"}, {"MATTER", "OTHER", "C", "0"}});
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "SELSIDFROMKEY"), first);
}

TEST_F(StatementBuilderTest, FixedTemplatesServeTheModesTheyCoverAndNoOther) {
  Describe({{"FOLDER", "SYSTEM_ID", "P", "4"}, {"FOLDER", "PATH", "C", "0"}});
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELECT"), FolderSelectTemplate());
  // Asked twice on purpose: even a repeated call leaves the cache empty, so this fixed text is
  // served without being stored.
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELECT"), FolderSelectTemplate());
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);
  // The fixed FOLDER text covers SELECT; this mode is assembled from the dictionary row for PATH.
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELSIDFROMKEY"),
            "SELECT SYSTEM_ID FROM [OWNER].FOLDER WHERE PATH = '#PATH#'");

  EXPECT_EQ(BuildSQLStmt(p, "CO_MATTERS", "UPDATE"), FixedTemplate("CO_MATTERS", "UPDATE"));
  EXPECT_TRUE(Logged("Getting BuildSQLStmt UPDATE for CO_MATTERS"));
  // There is no text for this table in this mode, so the result is empty and the error below is
  // logged.
  EXPECT_EQ(BuildSQLStmt(p, "CO_FOLDERS", "SELALLKEYS"), "");
  EXPECT_TRUE(Logged("SQL Statement is"));
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement SELALLKEYS for table CO_FOLDERS"));
  // Unlike the FOLDER text, this fixed one is cached. It is still the last entry, so the failed
  // CO_FOLDERS call after it stored nothing.
  EXPECT_EQ(p.rowcopy.StatementCache.back().key, "CO_MATTERS:UPDATE");
  // The fixed texts name the columns their own SELECT delivers and look them up again.
  EXPECT_TRUE(StartsWith(FixedTemplate("CO_FOLDERS", "INSERT"),
                         "INSERT INTO [OWNER].CO_FOLDERS (CO_FOLDER_ID, CO_FOLDER_NAME, SYSTEM_ID, "
                         "DISABLED, TARGET_DOCSRVR, AREAOFLAW_SID) VALUES("));
  // Every look-up of the fixed templates can be found back, also with every value empty.
  for (const char* table : {"CO_MATTERS", "CO_FOLDERS"}) {
    for (const char* mode : {"INSERT", "UPDATE"}) {
      // Stands in for filling the template with empty values: each quoted placeholder becomes
      // NULL, quotes included. The unquoted #SYSTEM_ID# does not match and stays.
      std::string text =
          std::regex_replace(FixedTemplate(table, mode), std::regex("'#[A-Z_]+#'"), "NULL");
      int lookups = 0;
      // Works from the last look-up backwards, so a nested one is already replaced when the one
      // around it is reached. "(#REF:SELECT ... = NULL#)" becomes "(NULL)", and with one look-up
      // fewer each time the loop comes to an end.
      while (auto lookup = LastReferenceLookup(text)) {
        // Stops the test at a look-up without an end, before its length is used to cut the text.
        ASSERT_TRUE(lookup->closed) << table << " " << mode << ": " << text;
        text.replace(lookup->begin, lookup->Length(), "NULL");
        ++lookups;
      }
      // Without a minimum the loop would also pass when it found no look-up at all.
      EXPECT_GE(lookups, 2) << table << " " << mode;
      // Once the look-ups are gone, a # may remain only where #SYSTEM_ID# does. One left in a text
      // without it would belong to a placeholder or look-up that was not recognised.
      EXPECT_EQ(Contains(text, "#"), Contains(text, "#SYSTEM_ID#")) << text;
    }
  }
}

TEST_F(StatementBuilderTest, FailuresCacheNothing) {
  // T has neither a 'C' nor an 'X' column, so there is nothing to build a key condition from.
  Describe({{"T", "SYSTEM_ID", "P", "4"}, {"T", "NOTE", "", "0"}});
  // No candidate key: no key condition, and the build is abandoned.
  EXPECT_EQ(BuildSQLStmt(p, "T", "SELSIDFROMKEY"), "");
  EXPECT_TRUE(Logged("Error: An unknown error occurred during this task!"));
  // The two failures are logged differently: a build broken off midway reports the unknown error,
  // while an unknown mode or a table without rows gets the message that names the mode and the
  // table.
  EXPECT_FALSE(Logged("Error: Unable to create SQL Statement SELSIDFROMKEY for table T"));
  EXPECT_EQ(BuildSQLStmt(p, "T", "NOSUCHMODE"), "");
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement NOSUCHMODE for table T"));
  EXPECT_EQ(BuildSQLStmt(p, "MISSING", "SELECT"), "");
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement SELECT for table MISSING"));
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);

  // A dictionary query that does not run gives no template, rather than one without its keys.
  Describe(WorkedExample());
  // Hits the query for the parent key of CLIENT, which runs after MATTER's own columns have been
  // read, so the build fails when it is partly done. The fault fires once.
  inst.faults().fail_matching = "AND CMSKEY = 'P'";
  inst.faults().fail_matching_times = 1;
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "INSERT"), "");
  EXPECT_TRUE(Logged("Error: #1 was generated by BuildSQLStmt"));
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);
  // The same call works as soon as the fault is spent. Had the failure been cached, the empty text
  // would come back here.
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "INSERT"), kMatterInsert);
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 1u);
}

TEST_F(StatementBuilderTest, KeyRoleSwitchIsSetBackByWhoeverMadeIt) {
  // SUBCATMAP has no 'C' or 'X' column, so a key condition for it can arise only while SUBCATLINK
  // is switched from 'F' to a key role.
  Describe({{"SUBCATMAP", "SYSTEM_ID", "P", "4"},
            {"SUBCATMAP", "SUBCATLINK", "F", "4", "SYSTEM_ID", "SUBCAT"},
            {"SUBCAT", "SYSTEM_ID", "P", "4"},
            {"SUBCAT", "SUBCAT_ID", "C", "0"},
            {"DTMAP", "SYSTEM_ID", "P", "4"},
            {"DTMAP", "DTMAP_ID", "C", "0"},
            {"DTMAP", "DOCTYPELINK", "F", "4", "SYSTEM_ID", "SUBCAT"}});
  // While building, SUBCATLINK counts as a key part; afterwards it is 'F' again.
  EXPECT_EQ(BuildSQLStmt(p, "SUBCATMAP", "SELSIDFROMKEY"),
            "SELECT SYSTEM_ID FROM [OWNER].SUBCATMAP WHERE SUBCATLINK = (SELECT SYSTEM_ID FROM "
            "[OWNER].SUBCAT WHERE SUBCAT_ID = '#SUBCATLINK#')");
  // The build changes the dictionary table itself, so a role left switched would be seen by later
  // readers of DOCSCOLUMN.
  EXPECT_EQ(CmsKey("SUBCATMAP", "SUBCATLINK"), "F");
  // Set back on the failure path and on a cache hit too.
  EXPECT_EQ(BuildSQLStmt(p, "SUBCATMAP", "NOSUCHMODE"), "");
  EXPECT_EQ(CmsKey("SUBCATMAP", "SUBCATLINK"), "F");
  // This text was built above and comes from the cache; the role must be right afterwards on this
  // path as well.
  EXPECT_NE(BuildSQLStmt(p, "SUBCATMAP", "SELSIDFROMKEY"), "");
  EXPECT_EQ(CmsKey("SUBCATMAP", "SUBCATLINK"), "F");
  // A switch the caller made survives the call.
  inst.Exec("LONDON",
            "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'X' WHERE TBNAME = 'SUBCATMAP' AND COLNAME = "
            "'SUBCATLINK'");
  // SELECT has not been built for SUBCATMAP yet, so this runs a whole build and not just a cache
  // look-up. The column is already 'X' when it starts, so the build has no switch of its own to
  // undo.
  BuildSQLStmt(p, "SUBCATMAP", "SELECT");
  EXPECT_EQ(CmsKey("SUBCATMAP", "SUBCATLINK"), "X");

  // DTMAP_ID stops being a key while DOCTYPELINK becomes one; both are set back.
  EXPECT_EQ(BuildSQLStmt(p, "DTMAP", "SELSIDFROMKEY"),
            "SELECT SYSTEM_ID FROM [OWNER].DTMAP WHERE DOCTYPELINK = (SELECT SYSTEM_ID FROM "
            "[OWNER].SUBCAT WHERE SUBCAT_ID = '#DOCTYPELINK#')");
  EXPECT_EQ(CmsKey("DTMAP", "DTMAP_ID"), "C");
  EXPECT_EQ(CmsKey("DTMAP", "DOCTYPELINK"), "F");
}

// The texts that differ by engine, on scripted libraries (the embedded ones are SQL Server).
class EngineTextTest : public RowCopyTest {};

TEST_F(EngineTextTest, AnOracleLibrarysDatesGoThroughToDateAndToChar) {
  // Set before Start, because the handler answers from these rows as soon as the program connects.
  dictionary.rows = WorkedExample();
  Start(2);
  // The expected text is the SQL Server one with just the date expression exchanged, so the test
  // also holds the rest of the template equal on both engines.
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "UPDATE"),
            ReplaceAll(kMatterUpdate, "TRY_CAST('#OPEN_DATE#' AS DATETIME)",
                       "TO_DATE('#OPEN_DATE#', 'RRRR-MM-DD HH24:MI:SS')"));
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "INSERT"),
            ReplaceAll(kMatterInsert, "TRY_CAST('#OPEN_DATE#' AS DATETIME)",
                       "TO_DATE('#OPEN_DATE#', 'RRRR-MM-DD HH24:MI:SS')"));
  // The date arrives as text under its own name, in the form TO_DATE reads back.
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "SELECT"),
            std::string(kMatterSelectList) +
                "TO_CHAR([OWNER].MATTER.OPEN_DATE, 'YYYY-MM-DD HH24:MI:SS') \"OPEN_DATE\"" +
                kMatterJoin);
}

// A program of its own on scripted libraries of one engine.
class OneEngine : public RowCopyTest {
 public:
  // Made directly by a test and not by the framework, so the constructor does the work of SetUp.
  // The rows go in before Start connects.
  OneEngine(std::int32_t engine, std::vector<DictionaryRow> rows) {
    dictionary.rows = std::move(rows);
    Start(engine);
  }
  // The program is a protected member of the fixture, so a plain TEST needs this public way to it.
  std::string Build(const std::string& table, const std::string& mode) {
    return BuildSQLStmt(p, table, mode);
  }
  // The framework's base class leaves this pure virtual; without an empty body no object of the
  // class could be made.
  void TestBody() override {}
};

// Oracle reads the column as it is, the other two cast it. A cast has no column name of its own,
// so those forms add the alias "FORM_DEFINITION", which the plain column does not need.
TEST(EngineText, FormDefinitionIsReadWholeOnEveryEngine) {
  struct Case {
    std::int32_t engine;
    const char* item;
  } cases[] = {
      {2, "[OWNER].FORMS.FORM_DEFINITION"},
      {6, "CAST([OWNER].FORMS.FORM_DEFINITION AS VARCHAR(16384)) \"FORM_DEFINITION\""},
      {10, "CAST([OWNER].FORMS.FORM_DEFINITION AS VARCHAR(MAX)) \"FORM_DEFINITION\""},
  };
  for (const auto& c : cases) {
    // Each pass makes a new program with its own cache. In a shared one, the FORMS text built for
    // the first engine could be served again for the next.
    OneEngine library(c.engine,
                      {{"FORMS", "SYSTEM_ID", "P", "4"}, {"FORMS", "FORM_DEFINITION", "", "0"}});
    EXPECT_EQ(library.Build("FORMS", "SELECT"),
              std::string("SELECT [OWNER].FORMS.SYSTEM_ID, ") + c.item + " FROM [OWNER].FORMS")
        << c.engine;
  }
}

TEST_F(EngineTextTest, OracleSetsTheEmptiedDtmapKeyBackFromNull) {
  dictionary.rows = {{"DTMAP", "SYSTEM_ID", "P", "4"},
                     {"DTMAP", "DTMAP_ID", "C", "0"},
                     {"DTMAP", "DOCTYPELINK", "F", "4", "SYSTEM_ID", "SUBCAT"},
                     {"SUBCAT", "SYSTEM_ID", "P", "4"},
                     {"SUBCAT", "SUBCAT_ID", "C", "0"}};
  Start(2);
  // The text itself does not matter here; the call is made for the dictionary updates it sends,
  // which are looked up below.
  EXPECT_NE(BuildSQLStmt(p, "DTMAP", "SELECT"), "");
  // Oracle keeps the empty text as NULL, which "CMSKEY = ''" would never find again.
  const auto statements = Statements();
  // The set-back must also name the column: a condition on the empty role alone would turn every
  // DTMAP column without a role into a key. Dictionary::Answer takes IS NULL as an empty role, so
  // the scripted row is found again as well.
  EXPECT_NE(std::find(statements.begin(), statements.end(),
                      "UPDATE DOCSADM.DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = 'DTMAP' AND "
                      "CMSKEY IS NULL AND COLNAME = 'DTMAP_ID'"),
            statements.end());
}

}  // namespace
}  // namespace kest::testing
