// The SQL Server forms the embedded library rewrites for SQLite, and what it leaves alone.

#include <gtest/gtest.h>

#include "base/text.h"
#include "fusion/sqlite/dialect/server_dates.h"
#include "fusion/sqlite/dialect/statement_rewriter.h"
#include "support/temp_installation.h"

// The tables of cases keep one case per line.
// clang-format off
namespace kest::fusion::sqlite {
namespace {

// Runs tables of SQL Server statements through RewriteStatement and compares the SQLite text, the
// statement kind and the facts reported alongside it with what is expected. Literals that the
// rewriter lifts out as parameters are put back by Inline where a table is easier to read with its
// values in place. Separate cases cover the number and date readers, ParseNumber and
// NormaliseDateTime, which work on text alone. The last two tests run statements against a
// temporary installation, so there the rewritten text and the library's own functions and
// collation are exercised together.
struct RewriteCase {
  const char* sql;
  const char* expected;
};

// The rewritten text with its parameters put back in place of the "?" marks, as written.
std::string Inline(const RewrittenStatement& r) {
  std::string text;
  std::size_t next = 0;
  // Tokens are joined with nothing added between them, so blanks and line breaks in the expected
  // texts have to come from the tokens themselves. Going by tokens also keeps a question mark
  // inside a quoted literal from being taken for a parameter.
  for (const auto& token : Tokenize(r.sql)) {
    // Parameters are used up from left to right: "B = ? AND C = ?" with 'x' and 7 becomes "B = 'x'
    // AND C = 7". When they run out, a remaining mark stays in the text and shows up in the
    // caller's comparison instead of reading past the end.
    text += token.IsPunct("?") && next < r.parameters.size() ? r.parameters[next++].text : token.text;
  }
  // Catches the opposite mismatch, parameters that no mark in the text asks for, which the
  // returned text alone would not reveal.
  EXPECT_EQ(next, r.parameters.size()) << r.sql;
  return text;
}

TEST(SqlRewriter, RewritesOnlyWhatSqliteLacks) {
  // TOP n becomes a LIMIT at the end of its own SELECT, so in a subquery it lands before the
  // closing bracket. CAST passes 1 and TRY_CAST 0, which tells the library function whether a bad
  // value is an error. VARCHAR without a length becomes 30, SQL Server's default in a cast, and
  // MAX becomes -1. The empty alias goes to unnamed expressions of the outer select list, not to
  // those of a subquery inside IN.
  const RewriteCase cases[] = {
      // owner- and dbo-qualified names, but never inside quotes
      {"SELECT USER_ID FROM DOCSADM.PEOPLE", "SELECT USER_ID FROM PEOPLE"},
      {"SELECT DOCSADM.PEOPLE.USER_ID FROM docsadm.PEOPLE", "SELECT PEOPLE.USER_ID FROM PEOPLE"},
      {"SELECT COLNAME FROM dbo.ZR_DOCSCOLUMN", "SELECT COLNAME FROM ZR_DOCSCOLUMN"},
      {"CREATE INDEX I ON DOCSADM.T\r\n(A, B)", "CREATE INDEX I ON T\r\n(A, B)"},
      {"SELECT A FROM T WHERE N IN ('X', 'DOCSADM.PEOPLE')", "SELECT A FROM T WHERE N IN ('X', 'DOCSADM.PEOPLE')"},
      {"SELECT 'it''s DOCSADM.X' X FROM PEOPLE", "SELECT 'it''s DOCSADM.X' COLLATE NOCASE X FROM PEOPLE"},
      {"SELECT A.NAME FROM [DOCSADM].[PEOPLE] A", "SELECT A.NAME FROM [PEOPLE] A"},
      // TOP n, also nested
      {"SELECT TOP 5 * FROM T ORDER BY A", "SELECT * FROM T ORDER BY A LIMIT 5"},
      {"SELECT DISTINCT TOP 2 A FROM T", "SELECT DISTINCT A FROM T LIMIT 2"},
      {"UPDATE T SET S = 1 FROM (SELECT TOP 3 * FROM T WHERE S = 0 ORDER BY SID) AS NA WHERE T.SID = NA.SID",
       "UPDATE T SET S = 1 FROM (SELECT * FROM T WHERE S = 0 ORDER BY SID LIMIT 3) AS NA WHERE T.SID = NA.SID"},
      {"SELECT 'SELECT TOP 5' AS A FROM T", "SELECT 'SELECT TOP 5' COLLATE NOCASE AS A FROM T"},
      // functions and values SQLite lacks
      {"INSERT INTO T VALUES (GETUTCDATE())", "INSERT INTO T VALUES (kest_fit(kest_dated(strftime('%Y-%m-%d %H:%M:%S','now'), 'd'), 'T', '#1'))"},
      {"SELECT CAST(A AS DATETIME) A, TRY_CAST('x' AS DateTime) B", "SELECT kest_datetime(A, 1) A, kest_datetime('x', 0) B"},
      {"SELECT CAST(T.F AS VARCHAR) F, CAST(X AS VARCHAR(10)) X, CAST(Y AS VARCHAR(MAX)) Y", "SELECT (kest_varchar(T.F, 30, 'T.F') COLLATE NOCASE) F, (kest_varchar(X, 10, '') COLLATE NOCASE) X, (kest_varchar(Y, -1, '') COLLATE NOCASE) Y"},
      {"SELECT TRY_CAST(A AS INT) AS A, CAST(B AS date) B", "SELECT kest_number(A, 'int', 0) AS A, kest_datetime(B, 1, 1) B"},
      {"SELECT CAST(CAST('2021-05-04' AS DATETIME) AS VARCHAR) \"D\"", "SELECT (kest_varchar(kest_datetime('2021-05-04', 1), 30, 'd') COLLATE NOCASE) \"D\""},
      {"SELECT SESSION_USER AS U", "SELECT 'DBUSER' AS U"},
      {"select serverproperty('ProductVersion') v", "select '13.0.5026.0' v"},
      {"select serverproperty('Edition') AS E", "select NULL AS E"},
      {"SELECT 1 FROM sysobjects where id = object_id('DOCSADM.NEEDS_UPDATING')", "SELECT 1 AS \"\" FROM sysobjects where id = (SELECT id FROM sysobjects WHERE name = 'NEEDS_UPDATING')"},
      {"SELECT 1 FROM sysobjects where id = object_id('OTHER.NEEDS_UPDATING')", "SELECT 1 AS \"\" FROM sysobjects where id = NULL"},
      {"SELECT name FROM sys.databases", "SELECT name FROM kest_sys_databases"},
      {"SELECT N'Zoë' Z, ISNULL(A, '') A, LEN(B) B FROM T", "SELECT 'Zoë' COLLATE NOCASE Z, (ifnull(A, kest_typed( '', 'T.A')) COLLATE NOCASE) A, length(rtrim(kest_text(B, 'T.B', 'LEN'), ' ')) B FROM T"},
      {"SELECT A -- comment\r\nFROM T", "SELECT A \n\nFROM T"},
      // an expression without alias has no name, as on SQL Server, rather than the rewritten text
      {"SELECT GETUTCDATE(), COUNT(*), 'X', -1, CASE WHEN A = 1 THEN 2 ELSE 3 END FROM T GROUP BY A",
       "SELECT strftime('%Y-%m-%d %H:%M:%S','now') AS \"\", COUNT(*) AS \"\", 'X' COLLATE NOCASE AS \"\", -1 AS \"\", (CASE WHEN A = 1 THEN 2 ELSE 3 END COLLATE NOCASE) AS \"\" FROM T GROUP BY A"},
      {"SELECT DISTINCT TOP 1 SESSION_USER", "SELECT DISTINCT 'DBUSER' AS \"\" LIMIT 1"},
      {"SELECT T.*, A, DOCSADM.T.B, C.D \"E\", UPPER(F) AS 'G', H I FROM T WHERE X IN (SELECT COUNT(*) FROM U)",
       "SELECT T.*, A, T.B, C.D \"E\", (UPPER(kest_text(F, 'T,U.F', 'UPPER')) COLLATE NOCASE) AS 'G', H I FROM T WHERE X IN (SELECT COUNT(*) FROM U)"},
      {"INSERT INTO T (A) SELECT 1 FROM U", "INSERT INTO T (A) SELECT 1 AS \"\" FROM U"},
      // system DDL: text columns compare without regard to case
      {"CREATE TABLE DOCSADM.Q (TABLE_NAME Varchar(32) NULL , SID Int NULL, N NVarchar(8))",
       "CREATE TABLE Q (TABLE_NAME Varchar(32) COLLATE NOCASE NULL , SID Int NULL, N NVarchar(8) COLLATE NOCASE)"},
      {"ALTER TABLE DOCSADM.Q ADD OLD_FOREIGN_KEY VARCHAR(128) NULL",
       "ALTER TABLE Q ADD OLD_FOREIGN_KEY VARCHAR(128) COLLATE NOCASE NULL"},
      {"CREATE TABLE DOCSADM.V (A NVARCHAR(MAX) NULL, B Int NULL)", "CREATE TABLE V (A NVARCHAR COLLATE NOCASE NULL, B Int NULL)"},
  };
  RewriteContext context;
  // Owner names match without regard to case, since docsadm.PEOPLE loses its prefix too. An
  // object_id of another owner's table becomes NULL, so the lookup finds no row.
  context.owner = "DOCSADM";
  // This and the version below are written into the statement as quoted literals, in place of
  // SESSION_USER and serverproperty('ProductVersion'). Another property, such as Edition, becomes
  // NULL.
  context.session_user = "DBUSER";
  context.server_version = "13.0.5026.0";
  for (const auto& c : cases) {
    const auto r = RewriteStatement(c.sql, context);
    EXPECT_EQ(r.kind, StatementKind::kSql) << c.sql;
    EXPECT_EQ(r.error, "") << c.sql;
    // Compared through Inline because a value such as the 0 in "WHERE S = 0" is a question mark in
    // r.sql itself.
    EXPECT_EQ(Inline(r), c.expected) << c.sql;
  }
}

// The values of queries and changes go to the library as parameters, so that a statement is
// prepared once for all its values; literals that are no values stay in the text.
TEST(SqlRewriter, ValuesBecomeParameters) {
  // The numbers in ORDER BY 1, 2 must stay, because SQLite reads a bare integer there as a column
  // position but a bound value as a constant that sorts nothing. Lengths in a type, TOP counts,
  // quoted aliases, select list literals and DDL defaults stay as well. A minus sign is left in
  // the text, so -3 becomes -? with the value 3. The twenty-digit number stays because it does not
  // fit in 64 bits and ParseNumber would refuse it.
  const RewriteCase cases[] = {
      {"SELECT A FROM T WHERE B = 'x' AND C IN (1, 2.5, -3) AND D LIKE 'a%'", "SELECT A FROM T WHERE B = ? AND C IN (?, ?, -?) AND kest_dated(D, 'T.D') LIKE ?"},
      {"INSERT INTO T (A, B) VALUES('it''s', 7)", "INSERT INTO T (A, B) VALUES(?, ?)"},
      {"UPDATE T SET A = 'x', B = CAST('2021-05-04' AS DATETIME) WHERE C = 5", "UPDATE T SET A = ?, B = kest_fit(kest_dated(kest_datetime(?, 1), 'd'), 'T', 'B') WHERE C = ?"},
      {"DELETE FROM T WHERE A & 0x1F = 1 OR B = 99999999999999999999", "DELETE FROM T WHERE kest_arith('&;T.A;', A, 0x1F) = ? OR B = 99999999999999999999"},
      {"SELECT A.NAME AS 'TRIGGER', B 'TABLE' FROM T ORDER BY 1, 2", "SELECT A.NAME AS 'TRIGGER', B 'TABLE' FROM T ORDER BY 1, 2"},
      {"SELECT A, COUNT(*) AS N FROM T GROUP BY A HAVING COUNT(*) > 1 ORDER BY 2", "SELECT A, COUNT(*) AS N FROM T GROUP BY A HAVING COUNT(*) > ? ORDER BY 2"},
      {"SELECT CAST(A AS DECIMAL(10, 2)) X FROM (SELECT TOP 2 A FROM T ORDER BY 1) S WHERE S.A = 3", "SELECT kest_number(A, 'decimal', 1, 2, 10) X FROM (SELECT A FROM T ORDER BY 1 LIMIT 2) S WHERE S.A = ?"},
      {"SELECT TOP 5 N'x' AS X FROM T", "SELECT 'x' AS X FROM T LIMIT 5"},
      {"CREATE TABLE T (A Varchar(32) NULL DEFAULT 'x')", "CREATE TABLE T (A Varchar(32) COLLATE NOCASE NULL DEFAULT 'x')"},
  };
  const RewriteContext context;
  for (const auto& c : cases) {
    const auto r = RewriteStatement(c.sql, context);
    // Compares r.sql directly, since the position of the question marks is what matters here.
    EXPECT_EQ(r.sql, c.expected) << c.sql;
  }
  const auto r = RewriteStatement("SELECT A FROM T WHERE B = 'it''s' AND C = 12 AND D = 1.5", context);
  ASSERT_EQ(r.parameters.size(), 3u);
  // The parameter holds the literal as written, with its quotes, and StringValue takes them off
  // and turns the doubled quote into one.
  EXPECT_EQ(StringValue(r.parameters[0]), "it's");
  NumberValue n;
  ASSERT_TRUE(ParseNumber(r.parameters[1].text, n));
  EXPECT_TRUE(n.whole);
  EXPECT_EQ(n.integer, 12);
  ASSERT_TRUE(ParseNumber(r.parameters[2].text, n));
  EXPECT_FALSE(n.whole);
  // An exact comparison works because 1.5 has an exact binary form.
  EXPECT_EQ(n.real, 1.5);
}

// A number literal's value: digits alone a whole number as long as it fits in 64 bits, with a
// point or an exponent a real number.
TEST(SqlRewriter, NumberLiteralsReadAsTheirValues) {
  struct Case {
    const char* text;
    bool read;
    bool whole;
    std::int64_t integer;
    double real;
  };
  // The limit is on the value, not on the number of digits: a long run of zeros before 42 still
  // reads as 42, while 9223372036854775808, one above the largest signed 64-bit number, is refused
  // rather than rounded to a real.
  const Case cases[] = {
      {"0", true, true, 0, 0},
      {"007", true, true, 7, 0},
      {"1170", true, true, 1170, 0},
      {"999999999999999999", true, true, 999999999999999999, 0},
      {"9223372036854775807", true, true, 9223372036854775807, 0},
      {"00000000000000000000042", true, true, 42, 0},
      {"9223372036854775808", false, true, 0, 0},
      {"99999999999999999999", false, true, 0, 0},
      {"12.5", true, false, 0, 12.5},
      {".5", true, false, 0, 0.5},
      {"1e3", true, false, 0, 1000},
      {"", false, true, 0, 0},
      {"12a", false, false, 0, 0},
  };
  for (const auto& c : cases) {
    NumberValue n;
    EXPECT_EQ(ParseNumber(c.text, n), c.read) << c.text;
    // After a failed read the other members are not compared, so the remaining columns of such a
    // row carry no expectation.
    if (!c.read) continue;
    EXPECT_EQ(n.whole, c.whole) << c.text;
    // Only the member that n.whole points to is looked at. The other one counts as 0, which is
    // what the table holds for it.
    EXPECT_EQ(n.whole ? n.integer : 0, c.integer) << c.text;
    EXPECT_EQ(n.whole ? 0 : n.real, c.real) << c.text;
  }
}

TEST(SqlRewriter, StatementsTheLibraryCarriesOutItself) {
  // Left at its defaults, the context still has DOCSADM taken off names, as the expected names
  // below show.
  RewriteContext context;
  auto r = RewriteStatement(
      "if exists \r\n(select * from sysobjects \r\nwhere id = object_id('DOCSADM.NEEDS_UPDATING') "
      "\r\nand sysstat & 0xf = 3) \r\ndrop table DOCSADM.NEEDS_UPDATING",
      context);
  EXPECT_EQ(r.kind, StatementKind::kIfExists);
  // The condition becomes a query of its own that yields 1 or 0, so the library can run it first
  // and decide whether the dependent statement follows.
  EXPECT_EQ(Inline(r),
            "SELECT EXISTS (select * from sysobjects \r\nwhere id = (SELECT id FROM sysobjects "
            "WHERE name = 'NEEDS_UPDATING') \r\nand kest_arith('&;sysobjects.sysstat;', sysstat, 0xf) = 3) AS \"\"");
  // The dependent statement comes back as written, with its owner prefix still on it, so it has
  // not been rewritten yet.
  EXPECT_EQ(r.then_text, "drop table DOCSADM.NEEDS_UPDATING");

  r = RewriteStatement("CREATE TRIGGER DOCSADM.GROUPS_NEEDS_UPDATING ON DOCSADM.GROUPS \r\nFOR INSERT", context);
  EXPECT_EQ(r.kind, StatementKind::kCreateTrigger);
  EXPECT_EQ(r.name, "GROUPS_NEEDS_UPDATING");
  EXPECT_EQ(r.table, "GROUPS");
  EXPECT_FALSE(r.replace);

  // Here the events come before ON, where the form above has them after the table, and the table
  // name must be found either way.
  r = RewriteStatement("CREATE OR REPLACE TRIGGER DOCSADM.GROUPS_NEEDS_UPDATING AFTER INSERT OR UPDATE ON DOCSADM.GROUPS FOR EACH ROW", context);
  EXPECT_EQ(r.kind, StatementKind::kCreateTrigger);
  EXPECT_TRUE(r.replace);
  EXPECT_EQ(r.table, "GROUPS");

  r = RewriteStatement("drop trigger DOCSADM.X_NEEDS_UPDATING", context);
  EXPECT_EQ(r.kind, StatementKind::kDropTrigger);
  EXPECT_EQ(r.name, "X_NEEDS_UPDATING");

  // The trigger name arrives inside a quoted argument, and both the quotes and the owner prefix
  // have to come off.
  r = RewriteStatement("exec sp_settriggerorder @triggername = 'DOCSADM.PEOPLE_NEEDS_UPDATING', @order = 'First', @stmttype = 'INSERT'", context);
  EXPECT_EQ(r.kind, StatementKind::kTriggerOrder);
  EXPECT_EQ(r.name, "PEOPLE_NEEDS_UPDATING");
  EXPECT_EQ(r.order, "First");

  // The words CREATE TRIGGER inside a GRANT must not make it a trigger definition. A grant on a
  // table also reports that table.
  EXPECT_EQ(RewriteStatement("GRANT CREATE TRIGGER TO DOCSADM", context).kind, StatementKind::kAccepted);
  r = RewriteStatement("GRANT SELECT, INSERT ON DOCSADM.NEEDS_UPDATING TO DOCS_USERS\r\n", context);
  EXPECT_EQ(r.kind, StatementKind::kAccepted);
  EXPECT_EQ(r.table, "NEEDS_UPDATING");
  // An unknown procedure and a blank statement are reported through the error text, not thrown.
  EXPECT_FALSE(RewriteStatement("exec sp_who", context).error.empty());
  EXPECT_FALSE(RewriteStatement("   ", context).error.empty());
  EXPECT_TRUE(RewriteStatement("DELETE FROM T", context).writes);
  // The keyword inside quotes must not count as a change.
  EXPECT_FALSE(RewriteStatement("SELECT 'DELETE' FROM T", context).writes);
  EXPECT_TRUE(RewriteStatement("drop table DOCSADM.T", context).drops_table);
}

// The columns an UPDATE sets, for UPDATE(column) in the triggers it fires.
TEST(SqlRewriter, AnUpdateNamesTheColumnsItSets) {
  struct Case {
    const char* sql;
    std::vector<std::string> columns;
  };
  // Names come back in upper case, in the order written, without brackets, quotes or table prefix.
  // Commas and equals signs inside strings, brackets and comments must not start a new column:
  // COALESCE(A, B) adds nothing after X, and the commented K = 3 is ignored. The list ends at FROM
  // or WHERE.
  const Case cases[] = {
      {"UPDATE DOCSADM.T SET N = 5, [Name] = 'a = b, c' WHERE ID = 1", {"N", "NAME"}},
      {"update T set T.N = (SELECT MAX(N) FROM U WHERE U.A = T.A), \"x\" = COALESCE(A, B)", {"N", "X"}},
      {"UPDATE P SET P.A = Q.A FROM DOCSADM.P P, DOCSADM.Q Q WHERE P.ID = Q.ID", {"A"}},
      {"UPDATE T SET /* N = 1, */ M = 2 -- , K = 3", {"M"}},
      {"INSERT INTO T (A) SELECT N FROM U", {}},
      {"DELETE FROM T WHERE A = 1", {}},
  };
  RewriteContext context;
  for (const auto& c : cases) EXPECT_EQ(RewriteStatement(c.sql, context).set_columns, c.columns) << c.sql;
}

// A column trimmed and compared with '' alone is compared with '' as it stands, for the library
// to run where the column is a text column of its collation; the statement as written goes
// with it for any other. Nothing else is.
TEST(SqlRewriter, ATrimmedColumnComparedWithNothingLosesItsTrims) {
  struct Case {
    const char* sql;
    const char* expected;  // "" when the statement keeps its trims
    std::vector<std::string> columns;
  };
  // On SQL Server trailing blanks do not count in a comparison, so a value of blanks alone equals
  // '' with or without the trims. That does not hold for 'x', since ' x' matches only once
  // trimmed. Aliases resolve to their table, so X.K is listed as T.K, and a column compared twice
  // is listed twice.
  const Case cases[] = {
      {"DELETE FROM DOCSADM.Q WHERE A = 'x' AND (K IS NULL OR LTRIM(RTRIM(K)) = '') AND (F IS NULL OR LTRIM(RTRIM(F)) = '')", "DELETE FROM Q WHERE A = 'x' AND (K IS NULL OR K = '') AND (F IS NULL OR F = '')", {"Q.K", "Q.F"}},
      {"SELECT N FROM T X WHERE NOT RTRIM(LTRIM(X.K)) <> '' OR RTRIM( K ) != ''", "SELECT N FROM T X WHERE NOT X.K <> '' OR K != ''", {"T.K", "T.K"}},
      {"SELECT N FROM T WHERE LTRIM(RTRIM(K)) = 'x'", "", {}},
      {"SELECT N FROM T WHERE LTRIM(RTRIM(K)) = '' + K", "", {}},
      {"SELECT N FROM T WHERE 'a' + LTRIM(RTRIM(K)) = ''", "", {}},
      {"SELECT N FROM T WHERE LTRIM(RTRIM(K + 'a')) = ''", "", {}},
      {"SELECT N FROM T WHERE LTRIM(LTRIM(RTRIM(K))) = ''", "", {}},
      {"SELECT N FROM T WHERE '' = LTRIM(RTRIM(K))", "", {}},
      // A table the statement does not name: the library finds no such column, and runs the
      // statement as written.
      {"SELECT N FROM T WHERE LTRIM(RTRIM(U.K)) = ''", "SELECT N FROM T WHERE U.K = ''", {"U.K"}},
  };
  RewriteContext context;
  for (const auto& c : cases) {
    const RewrittenStatement r = RewriteStatement(c.sql, context);
    ASSERT_TRUE(r.error.empty()) << c.sql << ": " << r.error;
    EXPECT_EQ(r.blank_columns, c.columns) << c.sql;
    // An empty expectation means the trims must still be in the text and no second statement may
    // be attached, so the checks further down do not apply.
    if (*c.expected == '\0') {
      EXPECT_FALSE(r.untrimmed) << c.sql;
      EXPECT_TRUE(Contains(r.sql, "TRIM(")) << r.sql;
      continue;
    }
    EXPECT_EQ(Inline(r), c.expected) << c.sql;
    // Asserted rather than expected, because the lines below dereference it.
    ASSERT_TRUE(r.untrimmed) << c.sql;
    // As written: its trims, and the same values in the same places.
    EXPECT_TRUE(Contains(r.untrimmed->sql, "LTRIM(") || Contains(r.untrimmed->sql, "RTRIM(")) << r.untrimmed->sql;
    // With equal counts, the same values can be bound to whichever of the two statements is run.
    EXPECT_EQ(r.untrimmed->parameters.size(), r.parameters.size()) << c.sql;
  }
}

TEST(DateText, ReadsTheDateFormsAServerAccepts) {
  // Fractions of a second are dropped, not rounded, so 12.997 seconds gives 12. With the year
  // last, the month comes first whatever the separator: 1.2.2025 is 2 January. Digits alone are
  // read by their length: four are a year, six yymmdd, eight yyyymmdd. Two-digit years up to 49
  // fall in the 2000s here, while 99 is 1999. A time alone falls on 1900-01-01, as does empty
  // text.
  const std::pair<const char*, const char*> cases[] = {
      {"2021-05-04 13:45:12", "2021-05-04 13:45:12"},
      {"2021-05-04 13:45:12.997", "2021-05-04 13:45:12"},
      {"2021-05-04T13:45:12", "2021-05-04 13:45:12"},
      {"2021-05-04", "2021-05-04 00:00:00"},
      {"2021-05-04 9:05", "2021-05-04 09:05:00"},
      {"20210504", "2021-05-04 00:00:00"},
      {"5/4/2021", "2021-05-04 00:00:00"},
      {"05/04/2021 1:30 PM", "2021-05-04 13:30:00"},
      {"", "1900-01-01 00:00:00"},
      {"2024-02-29 00:00:00", "2024-02-29 00:00:00"},
      // as a server of the us_english language reads them
      {"Jan 1 2025", "2025-01-01 00:00:00"},
      {"1 January 2025", "2025-01-01 00:00:00"},
      {"January 1, 2025", "2025-01-01 00:00:00"},
      {"2025 Jan 2 10:30AM", "2025-01-02 10:30:00"},
      {"Dec 31, 99", "1999-12-31 00:00:00"},
      {"2025-1-1", "2025-01-01 00:00:00"},
      {"2025/01/02", "2025-01-02 00:00:00"},
      {"1.2.2025", "2025-01-02 00:00:00"},
      {"12-20-49", "2049-12-20 00:00:00"},
      {"250102", "2025-01-02 00:00:00"},
      {"2025", "2025-01-01 00:00:00"},
      {"14:30", "1900-01-01 14:30:00"},
      {"2025-01-02 2PM", "2025-01-02 14:00:00"},
      {"2025-01-02 12:15:30:997 AM", "2025-01-02 00:15:30"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(NormaliseDateTime(text).value_or("none"), expected) << text;
  }
  // 29 February is accepted for 2024 above but refused for 2023. The year 1700 lies before 1753,
  // the first year of SQL Server's DATETIME. An hour alone needs AM or PM, so "14" fails where
  // "2PM" passes, and two different separators in one date are refused.
  for (const char* bad : {"yesterday", "2023-02-29", "2021-13-01", "2021-05-04 25:00:00", "1700-01-01", "2021-05-04x",
                          "Jan 32 2025", "Jan Feb 2025", "1/2", "2025-01-02 13 PM", "2025-01-02 14", "1-2/2025"}) {
    EXPECT_FALSE(NormaliseDateTime(bad).has_value()) << bad;
  }
  EXPECT_EQ(DateFromDayNumber(0), "1900-01-01 00:00:00");
  // From 1900 to 2020 there are 121 years with 30 leap days, which is 44195 days and gives 1
  // January 2021. Adding 123 more reaches 4 May.
  EXPECT_EQ(DateFromDayNumber(44318), "2021-05-04 00:00:00");
}

// What a SQL Server library does by default and SQLite does not: text compares without
// regard to case; dates come back as dates; aliases as written.
TEST(SqliteLibraryBehaviour, ComparesTextLikeASqlServerLibrary) {
  testing::TempInstallation dm(sample::LondonSetup::kPlain);
  auto rows = [&](const std::string& sql) { return dm.Rows("LONDON", sql); };
  EXPECT_EQ(rows("SELECT USER_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'jsmith'").size(), 1u);
  EXPECT_EQ(rows("SELECT USER_ID FROM DOCSADM.PEOPLE WHERE USER_ID IN ('jSmith', 'admin')").size(), 2u);
  EXPECT_EQ(rows("SELECT USER_ID FROM DOCSADM.PEOPLE WHERE FULL_NAME LIKE 'mary o''%'").size(), 1u);
  // Asserted because the counts below rely on this row. It repeats a name already in the sample,
  // so two rows match 'legal' at the end, yet GROUP BY and DISTINCT still return two names: this
  // one and one other.
  ASSERT_EQ(dm.Exec("LONDON", "INSERT INTO DOCSADM.DEPARTMENT (SYSTEM_ID, DEPT_ID, DEPT_NAME) VALUES (1, 'x1', 'LEGAL')"), 1);
  EXPECT_EQ(rows("SELECT DEPT_NAME, COUNT(*) FROM DOCSADM.DEPARTMENT GROUP BY DEPT_NAME").size(), 2u);
  EXPECT_EQ(rows("SELECT DISTINCT DEPT_NAME FROM DOCSADM.DEPARTMENT").size(), 2u);
  EXPECT_EQ(dm.Value("LONDON", "SELECT COUNT(*) FROM DOCSADM.DEPARTMENT WHERE DEPT_NAME = 'legal'"), "2");
}

TEST(SqliteLibraryBehaviour, DatesAreCastAndReadBackInTheServersForm) {
  testing::TempInstallation dm(sample::LondonSetup::kPlain);
  EXPECT_EQ(dm.Value("LONDON", "SELECT CAST('' AS DATETIME)"), "1900-01-01 00:00:00");
  // A failed TRY_CAST yields a row whose value reads as empty text, whereas the failed CAST below
  // ends the statement with no rows and leaves its message in last_error.
  EXPECT_EQ(dm.Value("LONDON", "SELECT TRY_CAST('not a date' AS DATETIME)"), "");
  EXPECT_EQ(dm.Value("LONDON", "SELECT CAST('2021-05-04' AS DATETIME)"), "2021-05-04 00:00:00");
  EXPECT_EQ(dm.Rows("LONDON", "SELECT CAST('yesterday' AS DATETIME)").size(), 0u);
  EXPECT_NE(dm.last_error().find("Conversion failed"), std::string::npos);
  // A date written without its time reads back in the full form.
  ASSERT_EQ(dm.Exec("LONDON", "UPDATE DOCSADM.MATTER SET OPEN_DATE = '2024-01-15' WHERE MATTER_ID = 'M001'"), 2);
  EXPECT_EQ(dm.Value("LONDON", "SELECT OPEN_DATE FROM DOCSADM.MATTER WHERE MATTER_ID = 'M001'"), "2024-01-15 00:00:00");
  const std::string now = dm.Value("LONDON", "SELECT GETUTCDATE()");
  // The current time cannot be known in advance, so the check is that normalising it changes
  // nothing, which holds only for text already in the full form.
  EXPECT_TRUE(NormaliseDateTime(now).has_value() && *NormaliseDateTime(now) == now) << now;
}

}  // namespace
}  // namespace kest::fusion::sqlite
// clang-format on
