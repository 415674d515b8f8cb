#include "core/table_test.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/log.h"
#include "core_fixture.h"

namespace kest::testing {
namespace {

class TableTestTest : public CoreTest {
 protected:
  void SetUp() override {
    ThreeLibraries();
    Start();
  }
};

// The catalogue query differs in more than its table. Engine 1 looks for ZR_ tables under dbo and
// also tests sysstat, which engine 6 does not. Engines 2 and 5 pass the name in the case given,
// while engine 0 compares upper case on both sides, so people is sent as 'PEOPLE'.
TEST_F(TableTestTest, EachEngineIsAskedInItsOwnCatalogue) {
  struct Case {
    std::int32_t engine;
    const char* table;
    const char* sent;
  } cases[] = {
      {1, "NEEDS_UPDATING",
       "select count(*) from sysobjects where id = object_id('DOCSADM.NEEDS_UPDATING') and sysstat "
       "& "
       "0xf = 3 "},
      {1, "ZR_DOCSCOLUMN",
       "select count(*) from sysobjects where id = object_id('dbo.ZR_DOCSCOLUMN') and sysstat & "
       "0xf = 3 "},
      {6, "NEEDS_UPDATING",
       "select count(*) from sysobjects where id = object_id('DOCSADM.NEEDS_UPDATING') "},
      {2, "needs_updating", "SELECT COUNT(*) FROM ALL_TABLES WHERE TABLE_NAME = 'needs_updating'"},
      {5, "PEOPLE", "SELECT COUNT(*) FROM ALL_TABLES WHERE TABLE_NAME = 'PEOPLE'"},
      {0, "people", "SELECT COUNT(*) FROM DOCSADM.DOCSTABLE WHERE UPPER(TABLE_NAME) = 'PEOPLE'"},
  };
  for (const auto& c : cases) {
    p.core.DatabaseEngine = c.engine;
    sql.Queue(SqlAnswer::Value("C", "1"));
    EXPECT_TRUE(TableExists(p, c.table)) << c.sent;
    EXPECT_EQ(sql.executed.back().sql, c.sent);
    // The same table with a count of 0: the answer must come from the count, not from the query
    // having succeeded.
    sql.Queue(SqlAnswer::Value("C", "0"));
    EXPECT_FALSE(TableExists(p, c.table)) << c.sent;
  }
  // A rejected query leaves no count: false.
  sql.Queue(SqlAnswer::Error(-1, "no sysobjects", 208));
  EXPECT_FALSE(TableExists(p, "X"));
}

TEST_F(TableTestTest, QueryStaysOutOfTheLogAndReleasesItsResult) {
  // The value 2 is there to show that the setting is put back exactly; restoring it as a mere on
  // or off would pass for 1 and 0 only.
  for (int verbose : {1, 0, 2}) {
    p.KestSync.CheckLogMethod.SetValue(verbose);
    // Taken anew in each round, because log lines and releases add up over the loop.
    const auto lines = LogLines().size();
    const auto released = sql.release_count;
    // A count above 1 also means that the table exists.
    sql.Queue(SqlAnswer::Value("C", "3"));
    EXPECT_TRUE(TableExists(p, "PEOPLE"));
    EXPECT_EQ(LogLines().size(), lines);
    EXPECT_EQ(p.KestSync.CheckLogMethod.Value(), verbose);
    EXPECT_EQ(sql.release_count, released + 2);  // before the statement and after reading
    EXPECT_EQ(sql.RowCount(), 0);
  }
}

TEST_F(TableTestTest, ResolveQuotesDoublesApostrophesAndLogsEachValue) {
  Verbose(true);
  struct Case {
    const char* value;
    const char* result;
  } cases[] = {
      {"  O'Brien  ", "O''Brien"},
      {"it''s", "it''''s"},
      {"say \"hi\"", "say \"hi\""},
      {"   ", ""},
      {"", ""},
      {"'", "''"},
  };
  // The order of the rows counts, as the log is compared as a whole afterwards. Values are trimmed
  // first, and those without an apostrophe log nothing.
  for (const auto& c : cases) EXPECT_EQ(ResolveQuotes(p, c.value), c.result) << c.value;
  // The number logged is that of the apostrophes found, not of those in the result: it''s holds 2
  // and comes out with 4.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "String \"O'Brien\" has a hyphen (') that needs to be resolved",
                            LogSeparator,
                            "New value is \"O''Brien\" (1 hyphen(s) resolved)",
                            LogSeparator,
                            "String \"it''s\" has a hyphen (') that needs to be resolved",
                            LogSeparator,
                            "New value is \"it''''s\" (2 hyphen(s) resolved)",
                            LogSeparator,
                            "String \"'\" has a hyphen (') that needs to be resolved",
                            LogSeparator,
                            "New value is \"''\" (1 hyphen(s) resolved)",
                            LogSeparator,
                        }));
}

}  // namespace
}  // namespace kest::testing
