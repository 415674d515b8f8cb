/*
 * Feeds RewriteSql a statement and a SqlDialectContext and compares the whole text that comes back
 * with the text expected. Two small builders supply the contexts, and a test changes one field of
 * a copy where a rule depends on it. Most statements sit in tables of rows that carry their own
 * context, so a row does not depend on its place in the table. The tables take in turn the rules
 * by engine and version, the places where a rule's text may stand, and text inside quotes; the
 * last test covers owners that could make the replacement loop or leave a placeholder behind.
 */
#include "core/sql_rewriter.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

// The baseline is new enough to keep the rules for old versions off: TRY_CAST and ITEM_TYPE come
// through unchanged. Tests for an old server or DM lower one field of a copy, so a failing row
// points at that field.
SqlDialectContext SqlServer() {
  SqlDialectContext c;
  c.engine = 1;
  c.owner = "DOCSADM";
  // Version and compatibility level are both new here because either one alone, when old, turns
  // TRY_CAST into CAST: 10.50.6000.34 with level 130 does, and so does 13.0.5026.0 with level 100.
  c.database_version = "13.0.5026.0";
  c.compatibility_level = "130";
  // Paired with the old 5.3, this value also shows that versions are ordered by number. Compared
  // as plain text, 16.7 sorts before 5.3, so a limit that made 5.3 old would make 16.7 old as
  // well.
  c.dm_version = "16.7";
  return c;
}

// Built on the SQL Server context, so owner, versions and level are the same and only the engine
// and the date flag differ. A difference in the result between the two contexts therefore comes
// from one of those two fields.
SqlDialectContext Oracle(bool alternate = false) {
  SqlDialectContext c = SqlServer();
  c.engine = 2;
  c.alternate_date_format = alternate;
  return c;
}

// An aggregate filled by position. The statement and its expected text have the same type, so
// swapping them still compiles and only shows as a failing row. The context is held by value,
// which lets a row keep a changed copy of its own.
struct Case {
  const char* name;
  SqlDialectContext ctx;
  const char* sql;
  const char* sent;
};

// Rules are paired with rows where they must not act: another engine, a newer version, an unticked
// flag or a name that only resembles the right one. When a rule changes, both kinds of row need a
// look, since a rule that fires too widely fails only the second kind.
TEST(SqlRewriter, EachRuleRewritesForItsEngineAndVersion) {
  SqlDialectContext old_version = SqlServer();
  old_version.database_version = "10.50.6000.34";
  SqlDialectContext old_level = SqlServer();
  old_level.compatibility_level = "100";
  SqlDialectContext sybase = SqlServer();
  sybase.engine = 6;
  SqlDialectContext oracle5 = Oracle();
  // Engine 5 takes Oracle rules just as engine 2 does; the R7 row uses it to expect SYSDATE in
  // place of GETUTCDATE().
  oracle5.engine = 5;
  SqlDialectContext old_dm = SqlServer();
  old_dm.dm_version = "5.3";
  SqlDialectContext no_dm = SqlServer();
  // An empty DM version counts as old, so ITEM_TYPE is replaced by 'X' just as it is for 5.3.
  no_dm.dm_version = "";

  // Some rows pin the order of the rules. In R3, {owner} becomes [OWNER] and must stay so; were it
  // turned before the owner is filled in, the result would read DOCSADM.PEOPLE. In "R11 old
  // version", TRY_CAST('' first becomes CAST('' and then CAST(NULL, so both rules have acted on
  // one place. Letter case matters by rule: [owner] is found in any case, but sysdate in lower
  // case is left, and [OWNER].zr_X gets DOCSADM, not dbo. R14 goes by the start of the table name,
  // so PEOPLEGROUPS is included and GROUPS is not.
  const Case cases[] = {
      // R1: a statement ending in a comparison with an open apostrophe.
      {"R1 blank", SqlServer(), "SELECT 1 FROM T WHERE A = '", "SELECT 1 FROM T WHERE A = ''"},
      {"R1 tight", SqlServer(), "SELECT 1 FROM T WHERE A='", "SELECT 1 FROM T WHERE A=''"},
      // R2 and R3: the owner, also inside quotes; dbo before .ZR_ only in that case.
      {"R2", SqlServer(), "SELECT * FROM [owner].PEOPLE, [OWNER].ZR_DOCSCOLUMN, [OWNER].zr_X",
       "SELECT * FROM DOCSADM.PEOPLE, dbo.ZR_DOCSCOLUMN, DOCSADM.zr_X"},
      {"R2 quoted", SqlServer(),
       "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = '[OWNER].GROUPS'",
       "DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TABLE_NAME = 'DOCSADM.GROUPS'"},
      {"R3", SqlServer(), "INSERT INTO [OWNER].T VALUES ('{owner}.PEOPLE')",
       "INSERT INTO DOCSADM.T VALUES ('[OWNER].PEOPLE')"},
      // Oracle rules R4 to R8.
      {"R4+R6", Oracle(), "SELECT A FROM T WHERE B <> '' AND C <> 1",
       "SELECT A FROM T WHERE B != ' ' AND C != 1"},
      {"R5", Oracle(), "UPDATE T SET A = '''' , B = ''''", "UPDATE T SET A = '' , B = ''''"},
      {"R5 chained", Oracle(), "SELECT ' '''' '''' '", "SELECT ' '''' '''' '"},
      {"R5 chained code", Oracle(), "X IN ( '''' '''' )", "X IN ( '' '' )"},
      {"R7", oracle5, "UPDATE T SET D = GETUTCDATE()", "UPDATE T SET D = SYSDATE"},
      {"R8", Oracle(), "INSERT INTO T VALUES (TO_DATE('', 'RRRR-MM-DD HH24:MI:SS'))",
       "INSERT INTO T VALUES (TO_DATE(NULL, 'RRRR-MM-DD HH24:MI:SS'))"},
      {"no SQL Server rules on Oracle", Oracle(), "SELECT TRY_CAST(A AS INT), SYSDATE FROM T",
       "SELECT TRY_CAST(A AS INT), SYSDATE FROM T"},
      // R9: the alternate Oracle date format.
      {"R9 ticked", Oracle(true),
       "UPDATE T SET D = TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')",
       "UPDATE T SET D = TO_DATE('2021.05.04 13:45:12', 'YYYY.MM.DD HH24:MI:SS')"},
      {"R9 unticked", Oracle(),
       "UPDATE T SET D = TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')",
       "UPDATE T SET D = TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')"},
      {"R9 empty date", Oracle(true), "UPDATE T SET D = TO_DATE('', 'RRRR-MM-DD HH24:MI:SS')",
       "UPDATE T SET D = TO_DATE(NULL, 'YYYY.MM.DD HH24:MI:SS')"},
      {"R9 lower case, blank before the bracket", Oracle(true),
       "update T set D = to_date ('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')",
       "update T set D = to_date ('2021.05.04 13:45:12', 'YYYY.MM.DD HH24:MI:SS')"},
      {"R9 mask of a column", Oracle(true),
       "SELECT TO_CHAR(A.D, 'RRRR-MM-DD') FROM T A WHERE A.E > TO_DATE(A.F, 'RRRR-MM-DD "
       "HH24:MI:SS')",
       "SELECT TO_CHAR(A.D, 'YYYY.MM.DD') FROM T A WHERE A.E > TO_DATE(A.F, 'YYYY.MM.DD "
       "HH24:MI:SS')"},
      {"R9 short date literal", Oracle(true),
       "SELECT TO_DATE('2021-05-04', 'RRRR-MM-DD') FROM DUAL",
       "SELECT TO_DATE('2021-05-04', 'YYYY.MM.DD') FROM DUAL"},
      {"R9 not on SQL Server",
       [] {
         // Sets the date flag on a SQL Server context, a pairing neither builder gives. The masks
         // must stay as they are, which shows that R9 looks at the engine as well as at the flag.
         auto c = SqlServer();
         c.alternate_date_format = true;
         return c;
       }(),
       "SELECT TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')",
       "SELECT TO_DATE('2021-05-04 13:45:12', 'RRRR-MM-DD HH24:MI:SS')"},
      // SQL Server rules R10 to R12.
      {"R10", SqlServer(), "UPDATE T SET D = CAST('' AS DATETIME)",
       "UPDATE T SET D = CAST(NULL AS DATETIME)"},
      {"R11 new server", SqlServer(), "UPDATE T SET D = TRY_CAST('' AS DATETIME)",
       "UPDATE T SET D = TRY_CAST(NULL AS DATETIME)"},
      {"R11 old version", old_version, "UPDATE T SET D = TRY_CAST('' AS DATETIME)",
       "UPDATE T SET D = CAST(NULL AS DATETIME)"},
      {"R11 old level", old_level, "UPDATE T SET D = TRY_CAST('2020-01-01' AS DATETIME)",
       "UPDATE T SET D = CAST('2020-01-01' AS DATETIME)"},
      {"R12", SqlServer(), "UPDATE T SET D = SYSDATE, E = sysdate",
       "UPDATE T SET D = GETUTCDATE(), E = sysdate"},
      {"R12 Sybase", sybase, "SELECT SYSDATE", "SELECT GETUTCDATE()"},
      // The rule texts where a search starts and ends, and after near misses.
      {"R12 at both ends", SqlServer(), "SYSDATE, SYSDATE", "GETUTCDATE(), GETUTCDATE()"},
      {"R12 cut short", SqlServer(), "SELECT SYSTEM_ID, SYSDAT", "SELECT SYSTEM_ID, SYSDAT"},
      {"R10 after near misses", SqlServer(),
       "SELECT CAST(''AS X), CAST( '' AS Y), KEY_Y, CAST('' AS Z), CAST('' A",
       "SELECT CAST(''AS X), CAST( '' AS Y), KEY_Y, CAST(NULL AS Z), CAST('' A"},
      {"R11 among other Ys", old_version, "SELECT YY, TRY_CAST(A AS INT), TRY_CAST(B AS INT)",
       "SELECT YY, CAST(A AS INT), CAST(B AS INT)"},
      {"no Oracle rules on SQL Server", SqlServer(), "SELECT A FROM T WHERE B <> ''",
       "SELECT A FROM T WHERE B <> ''"},
      // R13: ITEM_TYPE in the select list of old DM versions.
      {"R13 two-letter alias", old_dm, "SELECT AA.NAME, AB.ITEM_TYPE FROM T AA, U AB",
       "SELECT AA.NAME, 'X' FROM T AA, U AB"},
      {"R13 one-letter alias", old_dm, "SELECT A.NAME,B.ITEM_TYPE FROM T A, U B",
       "SELECT A.NAME,'X' FROM T A, U B"},
      {"R13 empty version", no_dm, "SELECT A.NAME,B.ITEM_TYPE FROM T A",
       "SELECT A.NAME,'X' FROM T A"},
      {"R13 new version", SqlServer(), "SELECT AA.NAME, AB.ITEM_TYPE FROM T",
       "SELECT AA.NAME, AB.ITEM_TYPE FROM T"},
      {"R13 no FROM", old_dm, "SELECT AB.ITEM_TYPE", "SELECT AB.ITEM_TYPE"},
      {"R13 after FROM", old_dm, "SELECT A.NAME FROM T A WHERE A.ITEM_TYPE = 1",
       "SELECT A.NAME FROM T A WHERE A.ITEM_TYPE = 1"},
      {"R13 select list only", old_dm,
       "SELECT AA.ITEM_TYPE, AB.ITEM_TYPE FROM T WHERE B.ITEM_TYPE=1",
       "SELECT 'X', 'X' FROM T WHERE B.ITEM_TYPE=1"},
      // R14: DISABLED on PEOPLE statements only.
      {"R14 update", SqlServer(), "UPDATE DOCSADM.PEOPLE SET DISABLED = '' WHERE SYSTEM_ID = 1",
       "UPDATE DOCSADM.PEOPLE SET DISABLED = NULL WHERE SYSTEM_ID = 1"},
      {"R14 placeholder any case", SqlServer(), "update [OWNER].PEOPLEGROUPS set disabled = ''",
       "update DOCSADM.PEOPLEGROUPS set DISABLED = NULL"},
      {"R14 insert", SqlServer(), "INSERT INTO [OWNER].PEOPLE (A) VALUES (1) DISABLED = ''",
       "INSERT INTO DOCSADM.PEOPLE (A) VALUES (1) DISABLED = NULL"},
      {"R14 groups", SqlServer(), "UPDATE DOCSADM.GROUPS SET DISABLED = ''",
       "UPDATE DOCSADM.GROUPS SET DISABLED = ''"},
      {"R14 table in lower case", SqlServer(), "update docsadm.people set disabled = ''",
       "update docsadm.people set DISABLED = NULL"},
      {"R14 another owner's", SqlServer(), "UPDATE DOCSADMX.PEOPLE SET DISABLED = ''",
       "UPDATE DOCSADMX.PEOPLE SET DISABLED = ''"},
      {"R14 table name cut short", SqlServer(), "UPDATE DOCSADM.PEOPL", "UPDATE DOCSADM.PEOPL"},
  };
  // A failed EXPECT lets the remaining rows run, and the streamed name tells which row it was, as
  // the line number is the same for all of them.
  for (const auto& c : cases) EXPECT_EQ(RewriteSql(c.sql, c.ctx), c.sent) << c.name;
}

// A rule's text is found wherever it stands: at the start or the end of the statement, after
// a near miss that shares its first or last letters or its least common byte (the search goes
// from one place of that byte to the next), or not at all in a statement shorter than it or
// holding only part of it.
TEST(SqlRewriter, ARulesTextIsFoundWhereverItStands) {
  // TRY_CAST is rewritten only for an old server. With the baseline context its rows would come
  // back unchanged, and a missed match could not be told from a rule that is switched off.
  SqlDialectContext old_version = SqlServer();
  old_version.database_version = "10.50.6000.34";
  // A match needs no word boundary: SYSSYSDATE becomes SYSGETUTCDATE() and TTRY_CAST(A becomes
  // TCAST(A. In both, the search must try again one or more letters after a failed start instead
  // of skipping past the real match. The rows that expect no change matter as much, because there
  // the text breaks off before the rule's text is complete.
  const Case cases[] = {
      {"alone", SqlServer(), "SYSDATE", "GETUTCDATE()"},
      {"at the end", SqlServer(), "SELECT SYSDATE", "SELECT GETUTCDATE()"},
      {"after a near miss", SqlServer(), "SELECT SYSSYSDATE, SYSDATA",
       "SELECT SYSGETUTCDATE(), SYSDATA"},
      {"shorter", SqlServer(), "SYSDAT", "SYSDAT"},
      {"part only", SqlServer(), "SELECT YSDATE, SYSDATXE, CAST('' A",
       "SELECT YSDATE, SYSDATXE, CAST('' A"},
      {"at the start", SqlServer(), "CAST('' AS INT)", "CAST(NULL AS INT)"},
      {"repeated letters", old_version, "SELECT TRY_CASX, TTRY_CAST(A AS INT) FROM T",
       "SELECT TRY_CASX, TCAST(A AS INT) FROM T"},
      {"in a literal", SqlServer(), "SELECT 'SYSDATE' FROM T", "SELECT 'SYSDATE' FROM T"},
      {"its rare byte before it", SqlServer(), "YSYSDATE", "YGETUTCDATE()"},
      {"its rare byte in near misses", old_version,
       "SELECT KEY_Y, RY_CAST, TRY_CAS(Y) FROM T WHERE B = TRY_CAST(A AS INT)",
       "SELECT KEY_Y, RY_CAST, TRY_CAS(Y) FROM T WHERE B = CAST(A AS INT)"},
      {"its rare byte too near the end", SqlServer(), "SELECT LTRIM(X) FROM T WHERE CAST(''",
       "SELECT LTRIM(X) FROM T WHERE CAST(''"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteSql(c.sql, c.ctx), c.sent) << c.name;
}

// Text between apostrophes is data and must reach the server as written, while the same words
// outside are still rewritten; most rows hold both. A doubled apostrophe keeps the literal open,
// so SYSDATE after O''Brien is still inside. An apostrophe in a -- comment opens nothing, so the
// SYSDATE on the next line is rewritten. A literal never closed runs to the end of the statement.
// The owner placeholders are the exception: the first table expects them to be replaced inside
// quotes too.
TEST(SqlRewriter, CopiedValuesAreLeftAlone) {
  // For this version the select list ends at FROM. The row that uses it puts a FROM inside a
  // literal, which must not end the list early, or B.ITEM_TYPE after it would be missed.
  SqlDialectContext old_dm = SqlServer();
  old_dm.dm_version = "5.3";
  const Case cases[] = {
      {"<> in a description", Oracle(), "UPDATE T SET D = 'a <> b', E = 1 WHERE F <> 2",
       "UPDATE T SET D = 'a <> b', E = 1 WHERE F != 2"},
      {"SYSDATE in a name", SqlServer(), "UPDATE T SET N = 'SYSDATE', D = SYSDATE",
       "UPDATE T SET N = 'SYSDATE', D = GETUTCDATE()"},
      {"GETUTCDATE() in a value", Oracle(), "UPDATE T SET N = 'GETUTCDATE()'",
       "UPDATE T SET N = 'GETUTCDATE()'"},
      {"escaped apostrophes", SqlServer(), "UPDATE T SET N = 'O''Brien SYSDATE' WHERE A = 'x'",
       "UPDATE T SET N = 'O''Brien SYSDATE' WHERE A = 'x'"},
      {"TRY_CAST in a value",
       [] {
         auto c = SqlServer();
         // A version without any dots must be read too; 10 counts as old, so the TRY_CAST outside
         // the quotes becomes CAST.
         c.database_version = "10";
         return c;
       }(),
       "UPDATE T SET N = 'TRY_CAST', D = TRY_CAST('x' AS DATETIME)",
       "UPDATE T SET N = 'TRY_CAST', D = CAST('x' AS DATETIME)"},
      {"ITEM_TYPE and FROM in a value", old_dm, "SELECT 'A.ITEM_TYPE FROM ', B.ITEM_TYPE FROM T",
       "SELECT 'A.ITEM_TYPE FROM ', 'X' FROM T"},
      {"DISABLED in a value", SqlServer(),
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'DISABLED = ''''', DISABLED = ''",
       "UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'DISABLED = ''''', DISABLED = NULL"},
      {"mask text inside a value", Oracle(true), "UPDATE T SET N = 'Dates as RRRR-MM-DD'",
       "UPDATE T SET N = 'Dates as RRRR-MM-DD'"},
      {"apostrophe in a comment", SqlServer(), "SELECT SYSDATE -- don't\nFROM T WHERE D = SYSDATE",
       "SELECT GETUTCDATE() -- don't\nFROM T WHERE D = GETUTCDATE()"},
      {"unclosed literal", SqlServer(), "SELECT SYSDATE WHERE A = 'SYSDATE",
       "SELECT GETUTCDATE() WHERE A = 'SYSDATE"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteSql(c.sql, c.ctx), c.sent) << c.name;
}

TEST(SqlRewriter, OwnerReplacementTerminates) {
  SqlDialectContext c = SqlServer();
  // The replacement puts back the very text that was searched for. A loop that runs until no
  // placeholder is left would never finish here.
  c.owner = "[OWNER]";
  EXPECT_EQ(RewriteSql("SELECT * FROM [OWNER].T", c), "SELECT * FROM [OWNER].T");
  // With no owner the placeholder still goes, and the dot after it stays.
  c.owner = "";
  EXPECT_EQ(RewriteSql("SELECT * FROM [OWNER].T", c), "SELECT * FROM .T");
  // An owner that completes another placeholder with the text around it: that one is replaced
  // too, as a search from the start would find it.
  c.owner = "W";
  // Replacing the inner placeholder by W turns [O[OWNER]NER] into [OWNER], which is then replaced
  // in its turn and leaves W.
  EXPECT_EQ(RewriteSql("SELECT * FROM [O[OWNER]NER].T", c), "SELECT * FROM W.T");
  c.owner = "DOCSADM";
  // The same statement with a longer owner gives [ODOCSADMNER], which is no placeholder and stays.
  // The last [OWNER lacks its bracket, so it is left as well and must not be read past the end.
  EXPECT_EQ(RewriteSql("SELECT * FROM [O[OWNER]NER].T, [OwNeR].ZR_A, [OWNER", c),
            "SELECT * FROM [ODOCSADMNER].T, dbo.ZR_A, [OWNER");
}

}  // namespace
}  // namespace kest
