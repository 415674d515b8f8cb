#include "rowcopy/statement_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "core/library_connection.h"
#include "core/text.h"
#include "rowcopy/column_catalogue.h"
#include "rowcopy/fixed_templates.h"
#include "rowcopy/statement_template.h"
#include "rowcopy_fixture.h"

namespace kest::testing {
namespace {

const char* const kMatterKeyCondition =
    "MATTER_ID = '#MATTER_ID#' AND CLIENT_ID = (SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE "
    "CLIENT_ID = '#CLIENT_ID#')";
const char* const kMatterUpdate =
    "UPDATE [OWNER].MATTER SET MATTER_ID = '#MATTER_ID#', MATTER_NAME = '#MATTER_NAME#', "
    "OPEN_DATE = TRY_CAST('#OPEN_DATE#' AS DATETIME), CLIENT_ID = (#REF:SELECT SYSTEM_ID FROM "
    "[OWNER].CLIENT WHERE CLIENT_ID = '#CLIENT_ID#'#)";
const char* const kMatterJoin =
    " FROM [OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = "
    "[OWNER].MATTER.CLIENT_ID";

class StatementBuilderTest : public RowCopyTest {};

TEST_F(StatementBuilderTest, WorkedExampleForEveryMode) {
  dictionary.MatterAndClient();
  Start();
  struct Case {
    const char* mode;
    std::string text;
  } cases[] = {
      {"SELECT",
       std::string("SELECT [OWNER].MATTER.MATTER_ID, [OWNER].MATTER.MATTER_NAME, AA.CLIENT_ID "
                   "\"CLIENT_ID\",[OWNER].MATTER.SYSTEM_ID, [OWNER].MATTER.OPEN_DATE") +
           kMatterJoin},
      {"UPDATE", kMatterUpdate},
      {"INSERT",
       "INSERT INTO [OWNER].MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, OPEN_DATE, CLIENT_ID) "
       "VALUES(#SYSTEM_ID#, '#MATTER_ID#', '#MATTER_NAME#', TRY_CAST('#OPEN_DATE#' AS "
       "DATETIME), (#REF:SELECT SYSTEM_ID FROM [OWNER].CLIENT WHERE CLIENT_ID = "
       "'#CLIENT_ID#'#))"},
      {"SELSIDFROMKEY", std::string("SELECT SYSTEM_ID FROM [OWNER].MATTER WHERE ") +
                            kMatterKeyCondition},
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
      {"DELETEFROMKEY",
       std::string("DELETE FROM [OWNER].MATTER WHERE ") + kMatterKeyCondition},
      {"DELETE", "DELETE FROM [OWNER].MATTER"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildSQLStmt(p, "MATTER", c.mode), c.text) << c.mode;
    EXPECT_TRUE(Logged("SQL Statement will be:")) << c.mode;
  }
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 10u);
  EXPECT_EQ(p.rowcopy.StatementCache[0].key, "MATTER:SELECT");
  EXPECT_EQ(p.rowcopy.StatementCache[0].library, "LONDON");
}

TEST_F(StatementBuilderTest, WorkedExampleOnOracle) {
  dictionary.MatterAndClient();
  Start(2);
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "UPDATE"),
            ReplaceAll(kMatterUpdate, "TRY_CAST('#OPEN_DATE#' AS DATETIME)",
                       "TO_DATE('#OPEN_DATE#', 'RRRR-MM-DD HH24:MI:SS')"));
  const std::string insert = BuildSQLStmt(p, "MATTER", "INSERT");
  EXPECT_TRUE(Contains(insert, ", TO_DATE('#OPEN_DATE#', 'RRRR-MM-DD HH24:MI:SS'), ")) << insert;
  // The date arrives as text under its own name, in the form TO_DATE reads back.
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "SELECT"),
            std::string("SELECT [OWNER].MATTER.MATTER_ID, [OWNER].MATTER.MATTER_NAME, "
                        "AA.CLIENT_ID \"CLIENT_ID\",[OWNER].MATTER.SYSTEM_ID, "
                        "TO_CHAR([OWNER].MATTER.OPEN_DATE, 'YYYY-MM-DD HH24:MI:SS') "
                        "\"OPEN_DATE\"") +
                kMatterJoin);
}

TEST_F(StatementBuilderTest, JoinAliasesSkipAsAndBy) {
  JoinAliasGenerator aliases;
  std::vector<std::string> taken;
  for (int i = 0; i < 60; ++i) taken.push_back(aliases.Take());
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
TEST_F(StatementBuilderTest, CatalogueAndAssemblyCases) {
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
      {"three keys: SELALLKEYS reads K3, K1, K2",
       {{"T", "K1", "C", "0"}, {"T", "K2", "C", "0"}, {"T", "K3", "C", "0"}},
       "T",
       "SELALLKEYS",
       "SELECT UPPER([OWNER].T.K3) \"K3\", UPPER([OWNER].T.K1) \"K1\", UPPER([OWNER].T.K2) "
       "\"K2\" FROM [OWNER].T"},
      {"three keys: SELKEYSORDERED orders K3, K2, K1",
       {{"T", "K1", "C", "0"}, {"T", "K2", "C", "0"}, {"T", "K3", "C", "0"}},
       "T",
       "SELKEYSORDERED",
       "SELECT [OWNER].T.SYSTEM_ID, UPPER([OWNER].T.K3) \"K3\", UPPER([OWNER].T.K1) \"K1\", "
       "UPPER([OWNER].T.K2) \"K2\" FROM [OWNER].T ORDER BY RTRIM(LTRIM([OWNER].T.K3)), "
       "RTRIM(LTRIM([OWNER].T.K2)), RTRIM(LTRIM([OWNER].T.K1))"},
      {"an 'F' text column: INSERT quotes its look-up",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "CODE", "C", "0"}, {"T", "CAT", "F", "0", "CAT_ID",
        "CATS"}, {"CATS", "SYSTEM_ID", "P", "4"}, {"CATS", "CAT_ID", "C", "0"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, CODE, CAT) VALUES(#SYSTEM_ID#, '#CODE#', '#REF:SELECT "
       "CAT_ID FROM [OWNER].CATS WHERE CAT_ID = '#CAT#'#')"},
      {"an 'F' text column: UPDATE does not",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "CODE", "C", "0"}, {"T", "CAT", "F", "0", "CAT_ID",
        "CATS"}, {"CATS", "SYSTEM_ID", "P", "4"}, {"CATS", "CAT_ID", "C", "0"}},
       "T",
       "UPDATE",
       "UPDATE [OWNER].T SET CODE = '#CODE#', CAT = #REF:SELECT CAT_ID FROM [OWNER].CATS WHERE "
       "CAT_ID = '#CAT#'#"},
      {"a referenced table without keys: the column is copied as a plain one",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "CODE", "C", "0"}, {"T", "REF", "F", "4", "SYSTEM_ID",
        "NOKEYS"}, {"NOKEYS", "SYSTEM_ID", "P", "4"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, CODE, REF) VALUES(#SYSTEM_ID#, '#CODE#', #REF#)"},
      {"a key only of 'X' columns: they come last in INSERT",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "A", "X", "4", "SYSTEM_ID", "TA"},
        {"T", "NOTE", "", "0"}, {"TA", "SYSTEM_ID", "P", "4"}, {"TA", "A_ID", "C", "0"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, NOTE, A) VALUES(#SYSTEM_ID#, '#NOTE#', (#REF:SELECT "
       "SYSTEM_ID FROM [OWNER].TA WHERE A_ID = '#A#'#))"},
      {"a foreign key to PROFILE by DOCNUMBER joins on DOCNUMBER",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "DOCNUMBER", "X", "4", "DOCNUMBER", "PROFILE"},
        {"PROFILE", "SYSTEM_ID", "P", "4"}, {"PROFILE", "DOCNUMBER", "C", "4"}},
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
       {{"LAUNCH_METHODS", "SYSTEM_ID", "P", "4"}, {"LAUNCH_METHODS", "DESCRIPTION", "", "0"},
        {"LAUNCH_METHODS", "APP_ID", "", "4", "SYSTEM_ID", "APPS"}, {"APPS", "SYSTEM_ID", "P", "4"},
        {"APPS", "APPLICATION", "C", "0"}},
       "LAUNCH_METHODS",
       "SELSIDFROMKEY",
       "SELECT SYSTEM_ID FROM [OWNER].LAUNCH_METHODS WHERE DESCRIPTION = '#DESCRIPTION#' AND "
       "APP_ID = (SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = '#APP_ID#')"},
      {"a chain of 'X' keys nests the look-ups",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "A", "X", "4", "SYSTEM_ID", "TA"},
        {"TA", "SYSTEM_ID", "P", "4"}, {"TA", "A_ID", "C", "0"},
        {"TA", "B", "X", "4", "SYSTEM_ID", "TB"}, {"TB", "SYSTEM_ID", "P", "4"},
        {"TB", "B_ID", "C", "0"}},
       "T",
       "INSERT",
       "INSERT INTO [OWNER].T (SYSTEM_ID, A) VALUES(#SYSTEM_ID#, (#REF:SELECT SYSTEM_ID FROM "
       "[OWNER].TA WHERE A_ID = '#A#' AND B = (#REF:SELECT SYSTEM_ID FROM [OWNER].TB WHERE B_ID "
       "= '#B#'#)#))"},
      {"a chain of 'X' keys joins the second level through the first alias",
       {{"T", "SYSTEM_ID", "P", "4"}, {"T", "A", "X", "4", "SYSTEM_ID", "TA"},
        {"TA", "SYSTEM_ID", "P", "4"}, {"TA", "A_ID", "C", "0"},
        {"TA", "B", "X", "4", "SYSTEM_ID", "TB"}, {"TB", "SYSTEM_ID", "P", "4"},
        {"TB", "B_ID", "C", "0"}},
       "T",
       "SELECT",
       "SELECT AA.A_ID \"A\", AB.B_ID \"B\",[OWNER].T.SYSTEM_ID FROM [OWNER].T LEFT OUTER JOIN "
       "[OWNER].TA AA ON AA.SYSTEM_ID = [OWNER].T.A LEFT OUTER JOIN [OWNER].TB AB ON "
       "AB.SYSTEM_ID = AA.B"},
      {"the clash rule: a second key column of CLIENT keeps its own name",
       {{"MATTER", "SYSTEM_ID", "P", "4"}, {"MATTER", "CLIENT_ID", "X", "4", "SYSTEM_ID",
        "CLIENT"}, {"CLIENT", "SYSTEM_ID", "P", "4"}, {"CLIENT", "CLIENT_ID", "C", "0"},
        {"CLIENT", "REGION", "C", "0"}},
       "MATTER",
       "SELECT",
       "SELECT AA.CLIENT_ID \"CLIENT_ID\", AA.REGION \"REGION\",[OWNER].MATTER.SYSTEM_ID FROM "
       "[OWNER].MATTER LEFT OUTER JOIN [OWNER].CLIENT AA ON AA.SYSTEM_ID = "
       "[OWNER].MATTER.CLIENT_ID"},
      {"a key that refers back to its own table is not followed for ever",
       {{"NODE", "SYSTEM_ID", "P", "4"}, {"NODE", "NAME", "C", "0"},
        {"NODE", "PARENT", "X", "4", "SYSTEM_ID", "NODE"}},
       "NODE",
       "SELECT",
       "SELECT [OWNER].NODE.NAME, AA.NAME \"PARENT\",[OWNER].NODE.SYSTEM_ID FROM [OWNER].NODE "
       "LEFT OUTER JOIN [OWNER].NODE AA ON AA.SYSTEM_ID = [OWNER].NODE.PARENT"},
  };
  Start();
  for (const auto& c : cases) {
    dictionary.rows = c.rows;
    p.rowcopy.ResetStatementCache();
    EXPECT_EQ(BuildSQLStmt(p, c.table, c.mode), c.text) << c.name;
  }
}

TEST_F(StatementBuilderTest, ExcludedColumnsAndTheModesThatHonourThem) {
  dictionary.Add("PEOPLE", "SYSTEM_ID", "P", "4")
      .Add("PEOPLE", "USER_ID", "C", "0")
      .Add("PEOPLE", "FULL_NAME", "", "0")
      .Add("PEOPLE", "LAST_LOGIN_DATE", "", "1")
      .Add("PEOPLE", "LAST_LOGIN_TIME", "", "0")
      .Add("PEOPLE", "LAST_UPDATE", "", "1")
      .Add("PEOPLE", "PHONE", "", "0");
  dictionary.has_exclusion_table = true;
  dictionary.excluded["PEOPLE"] = {"PHONE"};
  Start();
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "SELECT"),
            "SELECT [OWNER].PEOPLE.USER_ID, [OWNER].PEOPLE.FULL_NAME,[OWNER].PEOPLE.SYSTEM_ID "
            "FROM [OWNER].PEOPLE");
  // The key modes read every column.
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "SELALLKEYSANDNAMES"),
            "SELECT [OWNER].PEOPLE.SYSTEM_ID, UPPER([OWNER].PEOPLE.USER_ID) \"USER_ID\", "
            "[OWNER].PEOPLE.FULL_NAME FROM [OWNER].PEOPLE");
  const auto statements = Statements();
  EXPECT_TRUE(std::any_of(statements.begin(), statements.end(), [](const std::string& s) {
    return Contains(s, "WHERE TBNAME = 'PEOPLE' ORDER BY SYSTEM_ID");
  }));
  // Without KESTSYNC_EXCLUSION LAST_UPDATE and the login columns still stay out.
  dictionary.has_exclusion_table = false;
  p.rowcopy.ResetStatementCache();
  EXPECT_EQ(BuildSQLStmt(p, "PEOPLE", "UPDATE"),
            "UPDATE [OWNER].PEOPLE SET USER_ID = '#USER_ID#', FULL_NAME = '#FULL_NAME#', PHONE = "
            "'#PHONE#'");
}

TEST_F(StatementBuilderTest, CacheIsPerTableModeAndLibrary) {
  dictionary.MatterAndClient();
  Start();
  const std::string first = BuildSQLStmt(p, "MATTER", "SELSIDFROMKEY");
  const int queries = dictionary.queries;
  const auto lines = LogLines().size();
  // The owner prefix is dropped; the second call is served from the cache with one separator.
  EXPECT_EQ(BuildSQLStmt(p, "DOCSADM.MATTER", "SELSIDFROMKEY"), first);
  EXPECT_EQ(dictionary.queries, queries);
  EXPECT_EQ(LogLines().size(), lines);  // its separator repeats the last line and is dropped
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 1u);
  // The owner is compared exactly.
  EXPECT_EQ(BuildSQLStmt(p, "docsadm.MATTER", "SELSIDFROMKEY"), "");
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement SELSIDFROMKEY for table "
                     "docsadm.MATTER"));
  // Another library builds its own entry.
  ASSERT_TRUE(ConnectLibrary(p, "NEWYORK"));
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "SELSIDFROMKEY"), first);
  EXPECT_GT(dictionary.queries, queries);
  ASSERT_EQ(p.rowcopy.StatementCacheCount(), 2u);
  EXPECT_EQ(p.rowcopy.StatementCache[1].library, "NEWYORK");
}

TEST_F(StatementBuilderTest, FixedTemplatesAndTheirLimits) {
  dictionary.Add("FOLDER", "SYSTEM_ID", "P", "4").Add("FOLDER", "PATH", "C", "0");
  Start();
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELECT"), FolderSelectTemplate());
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELECT"), FolderSelectTemplate());
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);
  EXPECT_EQ(BuildSQLStmt(p, "FOLDER", "SELSIDFROMKEY"),
            "SELECT SYSTEM_ID FROM [OWNER].FOLDER WHERE PATH = '#PATH#'");

  EXPECT_EQ(BuildSQLStmt(p, "CO_MATTERS", "UPDATE"), FixedTemplate("CO_MATTERS", "UPDATE"));
  EXPECT_EQ(BuildSQLStmt(p, "CO_FOLDERS", "SELALLKEYS"), "");
  EXPECT_TRUE(Logged("SQL Statement is"));
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement SELALLKEYS for table CO_FOLDERS"));
  EXPECT_EQ(p.rowcopy.StatementCache.back().key, "CO_MATTERS:UPDATE");
  // Every look-up of the fixed templates can be found back, also with every value empty.
  for (const char* table : {"CO_MATTERS", "CO_FOLDERS"}) {
    for (const char* mode : {"INSERT", "UPDATE"}) {
      std::string text = std::regex_replace(FixedTemplate(table, mode),
                                            std::regex("'#[A-Z_]+#'"), "NULL");
      int lookups = 0;
      while (auto lookup = LastReferenceLookup(text)) {
        ASSERT_TRUE(lookup->closed) << table << " " << mode << ": " << text;
        text.replace(lookup->begin, lookup->Length(), "NULL");
        ++lookups;
      }
      EXPECT_GE(lookups, 2) << table << " " << mode;
      EXPECT_EQ(Contains(text, "#"), Contains(text, "#SYSTEM_ID#")) << text;
    }
  }
}

TEST_F(StatementBuilderTest, FailuresCacheNothing) {
  dictionary.Add("T", "SYSTEM_ID", "P", "4").Add("T", "NOTE", "", "0");
  Start();
  // No candidate key: no key condition.
  EXPECT_EQ(BuildSQLStmt(p, "T", "SELSIDFROMKEY"), "");
  EXPECT_TRUE(Logged("Error: An unknown error occurred during this task!"));
  EXPECT_EQ(BuildSQLStmt(p, "T", "NOSUCHMODE"), "");
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement NOSUCHMODE for table T"));
  EXPECT_EQ(BuildSQLStmt(p, "MISSING", "SELECT"), "");
  EXPECT_TRUE(Logged("Error: Unable to create SQL Statement SELECT for table MISSING"));
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);

  // A dictionary query that does not run gives no template, rather than one without its keys.
  dictionary.MatterAndClient();
  dictionary.failures["AND CMSKEY = 'P'"] = 1;
  EXPECT_EQ(BuildSQLStmt(p, "MATTER", "INSERT"), "");
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 0u);
  EXPECT_NE(BuildSQLStmt(p, "MATTER", "INSERT"), "");
  EXPECT_EQ(p.rowcopy.StatementCacheCount(), 1u);
}

TEST_F(StatementBuilderTest, KeyRoleSwitchIsSetBackByWhoeverMadeIt) {
  dictionary.Add("SUBCATMAP", "SYSTEM_ID", "P", "4")
      .Add("SUBCATMAP", "SUBCATLINK", "F", "4", "SYSTEM_ID", "SUBCAT")
      .Add("SUBCAT", "SYSTEM_ID", "P", "4")
      .Add("SUBCAT", "SUBCAT_ID", "C", "0")
      .Add("DTMAP", "SYSTEM_ID", "P", "4")
      .Add("DTMAP", "DTMAP_ID", "C", "0")
      .Add("DTMAP", "DOCTYPELINK", "F", "4", "SYSTEM_ID", "SUBCAT");
  Start();
  auto cmskey = [&](const std::string& table, const std::string& column) {
    for (const auto& r : dictionary.rows) {
      if (r.tbname == table && r.colname == column) return r.cmskey;
    }
    return std::string("?");
  };
  // While building, SUBCATLINK counts as a key part; afterwards it is 'F' again.
  EXPECT_EQ(BuildSQLStmt(p, "SUBCATMAP", "SELSIDFROMKEY"),
            "SELECT SYSTEM_ID FROM [OWNER].SUBCATMAP WHERE SUBCATLINK = (SELECT SYSTEM_ID FROM "
            "[OWNER].SUBCAT WHERE SUBCAT_ID = '#SUBCATLINK#')");
  EXPECT_EQ(cmskey("SUBCATMAP", "SUBCATLINK"), "F");
  // Set back on the failure path too.
  EXPECT_EQ(BuildSQLStmt(p, "SUBCATMAP", "NOSUCHMODE"), "");
  EXPECT_EQ(cmskey("SUBCATMAP", "SUBCATLINK"), "F");
  // A switch the caller made survives the call.
  dictionary.rows[1].cmskey = "X";
  BuildSQLStmt(p, "SUBCATMAP", "SELECT");
  EXPECT_EQ(cmskey("SUBCATMAP", "SUBCATLINK"), "X");

  EXPECT_NE(BuildSQLStmt(p, "DTMAP", "SELSIDFROMKEY"), "");
  EXPECT_EQ(cmskey("DTMAP", "DTMAP_ID"), "C");
  EXPECT_EQ(cmskey("DTMAP", "DOCTYPELINK"), "F");
}

}  // namespace
}  // namespace kest::testing
