// The embedded library keeps the rewriting of a statement by its shape: a statement of a shape
// already seen must be run exactly as if it had been rewritten afresh.

#include <gtest/gtest.h>

#include <string_view>

#include "fusion/sqlite/dialect/lru_cache.h"
#include "fusion/sqlite/dialect/rewrite_cache.h"
#include "support/temp_installation.h"

namespace kest::fusion::sqlite {
namespace {

void ExpectSame(const RewrittenStatement& got, const RewrittenStatement& fresh,
                const std::string& sql) {
  EXPECT_EQ(got.kind, fresh.kind) << sql;
  EXPECT_EQ(got.sql, fresh.sql) << sql;
  EXPECT_EQ(got.then_text, fresh.then_text) << sql;
  EXPECT_EQ(got.name, fresh.name) << sql;
  EXPECT_EQ(got.table, fresh.table) << sql;
  EXPECT_EQ(got.order, fresh.order) << sql;
  EXPECT_EQ(got.replace, fresh.replace) << sql;
  EXPECT_EQ(got.writes, fresh.writes) << sql;
  EXPECT_EQ(got.drops_table, fresh.drops_table) << sql;
  EXPECT_EQ(got.change, fresh.change) << sql;
  EXPECT_EQ(got.set_columns, fresh.set_columns) << sql;
  EXPECT_EQ(got.error, fresh.error) << sql;
  EXPECT_EQ(got.blank_columns, fresh.blank_columns) << sql;
  ASSERT_EQ(got.untrimmed == nullptr, fresh.untrimmed == nullptr) << sql;
  if (got.untrimmed) {
    EXPECT_EQ(got.untrimmed->sql, fresh.untrimmed->sql) << sql;
  }
  ASSERT_EQ(got.parameters.size(), fresh.parameters.size()) << sql;
  for (std::size_t k = 0; k < got.parameters.size(); ++k) {
    EXPECT_EQ(got.parameters[k].kind, fresh.parameters[k].kind) << sql;
    EXPECT_EQ(got.parameters[k].text, fresh.parameters[k].text) << sql;
  }
}

// Each pair: a statement, then one that differs from it in its literals only. Literals that are
// no values (a TOP count, an ORDER BY position, an alias, a name given to a function, a length)
// stay in the rewritten text, so the second statement must not take the first one's text.
TEST(RewriteCache, StatementOfAKnownShapeIsRewrittenAsAfresh) {
  const std::pair<const char*, const char*> pairs[] = {
      {"SELECT A FROM DOCSADM.T WHERE B = 'x' AND C IN (1, 2.5, -3)",
       "SELECT A FROM DOCSADM.T WHERE B = 'it''s' AND C IN (250, 7, -0.5)"},
      {"UPDATE T SET A = 'x', B = CAST('2021-05-04' AS DATETIME) WHERE C = 5",
       "UPDATE T SET A = '', B = CAST('' AS DATETIME) WHERE C = 6"},
      {"SELECT TOP 5 * FROM T WHERE B = 'x' ORDER BY A", "SELECT TOP 7 * FROM T WHERE B = 'y' ORDER BY A"},
      {"SELECT TOP (1) A FROM T WHERE B = 'x'", "SELECT TOP (2) A FROM T WHERE B = 'y'"},
      {"SELECT A, B FROM T ORDER BY 1", "SELECT A, B FROM T ORDER BY 2"},
      {"SELECT A AS 'X', 'v' FROM T", "SELECT A AS 'Y', 'w' FROM T"},
      {"SELECT id FROM sysobjects WHERE id = object_id('DOCSADM.A')",
       "SELECT id FROM sysobjects WHERE id = object_id('OTHER.B')"},
      {"select serverproperty('ProductVersion') v", "select serverproperty('Edition') v"},
      {"SELECT CAST(A AS VARCHAR(10)) X FROM T WHERE B = 1", "SELECT CAST(A AS VARCHAR(20)) X FROM T WHERE B = 2"},
      {"DELETE FROM T WHERE A = 12", "DELETE FROM T WHERE A = 0x1F"},
      // A column trimmed and compared with '' is compared with '' alone: not with another text.
      {"DELETE FROM T WHERE LTRIM(RTRIM(K)) = '' AND A = 1", "DELETE FROM T WHERE LTRIM(RTRIM(K)) = 'x' AND A = 2"},
      {"DELETE FROM T WHERE LTRIM(RTRIM(K)) = 'x' AND A = 1", "DELETE FROM T WHERE LTRIM(RTRIM(K)) = '' AND A = 2"},
      {"DELETE FROM T WHERE A = 12", "DELETE FROM T WHERE A = 99999999999999999999"},
      {"SELECT N'x' AS X FROM T WHERE A = N'y'", "SELECT N'z' AS X FROM T WHERE A = N'w'"},
      {"IF EXISTS (SELECT 1 FROM T WHERE A = 'x') DELETE FROM T WHERE A = 'x'",
       "IF EXISTS (SELECT 1 FROM T WHERE A = 'y') DELETE FROM T WHERE A = 'y'"},
      {"CREATE TABLE T (A Varchar(32) NULL DEFAULT 'x')", "CREATE TABLE T (A Varchar(32) NULL DEFAULT 'y')"},
      {"exec sp_settriggerorder @triggername = 'DOCSADM.A', @order = 'First'",
       "exec sp_settriggerorder @triggername = 'DOCSADM.B', @order = 'Last'"},
  };
  RewriteContext context;
  context.owner = "DOCSADM";
  for (const auto& [first, second] : pairs) {
    RewriteCache cache(8);
    ExpectSame(cache.Rewrite(first, context), RewriteStatement(first, context), first);
    ExpectSame(cache.Rewrite(second, context), RewriteStatement(second, context), second);
    ExpectSame(cache.Rewrite(first, context), RewriteStatement(first, context), first);
  }
}

// A statement of a shape met last is told by its texts between the literals, its literals alone
// read: each statement after the first must come out as rewritten afresh, whether its shape is
// the first one's or only looks like it around the literals.
TEST(RewriteCache, StatementOfAShapeMetLastIsToldByItsLiterals) {
  const char* known = "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y' ORDER BY A";
  const char* statements[] = {
      "SELECT A FROM T WHERE B = 'other' AND C = 3 AND D = N'' ORDER BY A",
      "SELECT A FROM T WHERE B = 'it''s' AND C = 123456789012345678 AND D = N'''' ORDER BY A",
      // the same texts around literals that make another shape
      "SELECT A FROM T WHERE B = 'x' AND C = 1.5 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 0x1F AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 1e5 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12. AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 0x AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12e AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12E+ AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 0012 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 99999999999999999999 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12345678901234567890 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 'twelve' AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 7 AND C = 12 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y' ORDER BY A DESC",
      "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y' ORDER BY",
      "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y' ORDER BY A' AND E = 'z",
      "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12",
      "SELECT A FROM T WHERE B = 'x' OR C = 12 AND D = N'y' ORDER BY A",
      // a literal that runs on over the text after it
      "SELECT A FROM T WHERE B = 'x AND C = 12 AND D = N'y' ORDER BY A",
      "SELECT A FROM T WHERE B = 'x' AND C = 12 AND D = N'y', 'z' ORDER BY A",
  };
  RewriteContext context;
  context.owner = "DOCSADM";
  for (const char* sql : statements) {
    RewriteCache cache(8);
    ExpectSame(cache.Rewrite(known, context), RewriteStatement(known, context), known);
    ExpectSame(cache.Rewrite(sql, context), RewriteStatement(sql, context), sql);
    ExpectSame(cache.Rewrite(known, context), RewriteStatement(known, context), known);
  }
  // A literal holding the mark's character gives the statement no shape.
  std::string marked = "SELECT A FROM T WHERE B = 'x";
  marked += '\0';
  marked += "' AND C = 12 AND D = N'y' ORDER BY A";
  RewriteCache cache(8);
  ExpectSame(cache.Rewrite(known, context), RewriteStatement(known, context), known);
  ExpectSame(cache.Rewrite(marked, context), RewriteStatement(marked, context), "marked");

  // More shapes in turn than are known by their patterns, each statement of them as afresh;
  // also when the cache itself forgets them.
  for (const std::size_t capacity : {2, 32}) {
    RewriteCache turns(capacity);
    for (int round = 0; round < 3; ++round) {
      for (int table = 0; table < 12; ++table) {
        const std::string sql = "SELECT A FROM T" + std::to_string(table) + " WHERE B = '" +
                                std::to_string(round) + "' AND C = " + std::to_string(round * 7);
        ExpectSame(turns.Rewrite(sql, context), RewriteStatement(sql, context), sql);
      }
    }
  }
}

TEST(RewriteCache, ShapeHoldsEverythingButTheLiterals) {
  const char* statements[] = {
      "SELECT A FROM T WHERE B = 'it''s' AND C = 12 AND D = 1.5 AND E = 0x1F -- 'no literal'",
      "INSERT INTO T VALUES (N'x', .5, 1e3, \"quoted name\", [name])",
  };
  for (const char* sql : statements) {
    std::string shape;
    std::vector<Token> literals;
    ASSERT_TRUE(StatementShape(sql, shape, literals)) << sql;
    // The literals put back in place of their marks give the statement again.
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (shape[i] == '\0' && next < literals.size()) {
        text += literals[next++].text;
        ++i;  // the mark's kind
        // A number with a point: the pattern of its digits.
        while (shape[i] == 'n' && i + 1 < shape.size() &&
               std::string_view("z0.eE+-").find(shape[i + 1]) != std::string_view::npos) {
          shape.erase(i + 1, 1);
        }
      } else {
        text += shape[i];
      }
    }
    EXPECT_EQ(text, sql);
    EXPECT_EQ(next, literals.size()) << sql;
  }
  std::string a, b;
  std::vector<Token> literals;
  // A number with a point is a DECIMAL of the precision and scale it is written with: those are
  // part of the shape, its digits are not.
  ASSERT_TRUE(StatementShape("SELECT 1.5 * A", a, literals));
  ASSERT_TRUE(StatementShape("SELECT 7.2 * A", b, literals));
  EXPECT_EQ(a, b);
  for (const char* other : {"SELECT 1.50 * A", "SELECT 0.5 * A", "SELECT 15 * A", "SELECT 15.5 * A"}) {
    ASSERT_TRUE(StatementShape(other, b, literals));
    EXPECT_NE(a, b) << other;
  }
  // A literal or comment never closed would take a closed one's rewriting.
  for (const char* sql : {"SELECT 'unterminated", "SELECT 'x' /* unterminated", "SELECT [x",
                          "SELECT 'it''", "SELECT 1 /* a /* b */ c"}) {
    EXPECT_FALSE(StatementShape(sql, a, literals)) << sql;
  }
  ASSERT_TRUE(StatementShape("SELECT 1 /* a /* b */ c */", a, literals));
  ASSERT_TRUE(StatementShape("SELECT A FROM T WHERE B = 'x' AND C = 1", a, literals));
  ASSERT_TRUE(StatementShape("SELECT A FROM T WHERE B = 'y' AND C = 22", b, literals));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(StatementShape("SELECT A FROM T WHERE B = 1 AND C = 'x'", b, literals));
  EXPECT_NE(a, b);  // a text and a number are of different shapes
  ASSERT_TRUE(StatementShape("SELECT A FROM T WHERE B = 'x' AND C = 0x1", b, literals));
  EXPECT_NE(a, b);
  // A text that holds the mark's character has no shape; it is rewritten each time.
  std::string marked = "SELECT A FROM T WHERE B = ";
  marked += '\0';
  EXPECT_FALSE(StatementShape(marked + "s", a, literals));
}

// The shape is read apart from the tokenizer, token kinds only as far as literals go: it must
// find exactly the literals the tokenizer finds, and leave every other text as it stands. One
// vector of literals serves all the statements in turn, as the cache's does.
TEST(RewriteCache, ShapeFindsTheTokenizersLiterals) {
  const char* statements[] = {
      "SELECT A1, B FROM T WHERE C = 'x' AND D = 12 AND E = -3.5",
      "SELECT 1A, .5, 1e3, 1e, 2E+4, 1.2.3, 0x1F, 0X, 99999999999999999999 FROM T",
      "SELECT 'it''s', N'ü', '' FROM T -- 'not a literal'\nWHERE A = 'after the comment'",
      "SELECT /* 'no' /* nested 'no' */ still 'no' */ 'yes' FROM [a]]b] WHERE \"c\"\"d\" = `e` ",
      "UPDATE T SET A=1,B='2'WHERE C>=3 AND D<>'4' OR E!=5.0 AND F||'6' = G",
      "SELECT @V1, #T2, $3, A$4, Ärger5 FROM T WHERE X=7--8\n",
      "SELECT 'x' /* unclosed",
      "SELECT 'unclosed",
      "SELECT [unclosed",
      "SELECT 'it''",
      "SELECT 1 -- a comment to the end",
      "",
      "'only'",
      "12",
      "SELECT 'a' 'b''' 'c'",
  };
  std::vector<Token> literals;
  std::string shape;
  for (const char* sql : statements) {
    const std::vector<Token> tokens = Tokenize(sql);
    std::vector<Token> expected;
    std::string expected_shape;
    for (const Token& t : tokens) {
      NumberValue number;
      if (t.Is(TokenKind::kString) || (t.Is(TokenKind::kNumber) && ParseNumber(t.text, number))) {
        expected.push_back(t);
        expected_shape += '\0';
        expected_shape += t.Is(TokenKind::kString) ? (t.text == "''" ? 'e' : 's') : 'n';
        if (t.Is(TokenKind::kNumber) && !number.whole) AppendDecimalPattern(t.text, expected_shape);
      } else {
        expected_shape += t.text;
      }
    }
    EXPECT_EQ(StatementShape(sql, shape, literals), Unclosed(tokens).empty()) << sql;
    EXPECT_EQ(shape, expected_shape) << sql;
    ASSERT_EQ(literals.size(), expected.size()) << sql;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(literals[k].kind, expected[k].kind) << sql << " #" << k;
      EXPECT_EQ(literals[k].text, expected[k].text) << sql << " #" << k;
    }
  }
}

TEST(LruCache, ForgetsTheLeastRecentlyUsed) {
  LruCache<std::shared_ptr<int>> cache(2);
  auto one = std::make_shared<int>(1);
  cache.Insert("one", one);
  cache.Insert("two", std::make_shared<int>(2));
  ASSERT_NE(cache.Find("one"), nullptr);  // now "two" is the least recently used
  cache.Insert("three", std::make_shared<int>(3));
  EXPECT_EQ(cache.Find("two"), nullptr);
  ASSERT_NE(cache.Find("one"), nullptr);
  EXPECT_EQ(**cache.Find("three"), 3);
  EXPECT_EQ(cache.size(), 2u);
  cache.Insert("four", std::make_shared<int>(4));
  EXPECT_EQ(cache.Find("one"), nullptr);
  EXPECT_EQ(one.use_count(), 1);  // a forgotten value is released
}

// Texts of one length, as a library's statements of one shape are, more of them than the few
// used last that are compared before a key is looked up: each is found, the one found becomes
// the most recently used either way, and a text never kept is not found.
TEST(LruCache, FindsTextsOfOneLengthNearAndFarFromTheLastUsed) {
  LruCache<int> cache(10);
  auto key = [](int k) { return "SELECT " + std::to_string(100 + k); };
  for (int k = 0; k < 10; ++k) cache.Insert(key(k), k);  // key(9) the most recently used
  for (const int k : {0, 9, 3, 8, 1}) {                   // far from the last used, then near
    ASSERT_NE(cache.Find(key(k)), nullptr) << key(k);
    EXPECT_EQ(*cache.Find(key(k)), k);
  }
  EXPECT_EQ(cache.Find("SELECT 110"), nullptr);
  EXPECT_EQ(cache.Find("SELECT 10"), nullptr);
  // Now 1, 8, 3, 9, 0 were used last, in that order: the five others go first.
  for (int k = 10; k < 15; ++k) cache.Insert(key(k), k);
  for (const int k : {2, 4, 5, 6, 7}) EXPECT_EQ(cache.Find(key(k)), nullptr) << key(k);
  for (const int k : {0, 1, 3, 8, 9, 14}) EXPECT_NE(cache.Find(key(k)), nullptr) << key(k);
}

}  // namespace
}  // namespace kest::fusion::sqlite

namespace kest::testing {
namespace {

// Through the SQL object: statements of one shape with other values find their own rows, also
// once the library keeps their prepared statement.
TEST(SqliteSql, StatementsOfOneShapeFindTheirOwnRows) {
  TempInstallation dm;
  fusion::CallError error;
  auto app = dm.factory().CreateApplication(fusion::kApplicationProgId, error);
  auto sql = dm.factory().CreateSql(fusion::kSqlProgId, error);
  ASSERT_TRUE(app && sql);
  sql->SetDST(app->DST());
  sql->SetLibrary("LONDON");
  const struct {
    const char* sql;
    std::int32_t rows;
    const char* first;
  } cases[] = {
      {"SELECT DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE DEPT_ID = 'FIN'", 1, "Finance"},
      {"SELECT DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE DEPT_ID = 'LEGAL'", 1, "Legal"},
      {"SELECT DEPT_NAME FROM DOCSADM.DEPARTMENT WHERE DEPT_ID = 'NONE'", 0, ""},
      {"SELECT TOP 1 DEPT_ID FROM DOCSADM.DEPARTMENT ORDER BY DEPT_ID", 1, "FIN"},
      {"SELECT TOP 2 DEPT_ID FROM DOCSADM.DEPARTMENT ORDER BY DEPT_ID", 2, "FIN"},
      // the count in parentheses keeps its place before the literals that follow it
      {"SELECT TOP (1) DEPT_ID FROM DOCSADM.DEPARTMENT WHERE DEPT_NAME <> 'Finance'", 1, "LEGAL"},
      {"SELECT TOP (1) DEPT_ID FROM DOCSADM.DEPARTMENT WHERE DEPT_NAME <> 'Legal'", 1, "FIN"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(sql->Execute(c.sql), 0) << c.sql << ": " << sql->ErrorDescription();
    EXPECT_EQ(sql->RowCount(), c.rows) << c.sql;
    EXPECT_EQ(sql->ColumnValue(1), c.first) << c.sql;
  }
}

}  // namespace
}  // namespace kest::testing
