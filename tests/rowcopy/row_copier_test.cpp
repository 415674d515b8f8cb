// The row copier against a scripted installation: what is sent, in which order, per engine.

#include "rowcopy/row_copier.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "core/library_connection.h"
#include "rowcopy_fixture.h"

namespace kest::testing {
namespace {

class RowCopierTest : public RowCopyTest {
 protected:
  // A table T whose rows are read with CODE, SYSTEM_ID and the given further columns.
  void Templates(std::string update, std::string insert) {
    auto& r = p.rowcopy;
    r.SelectStatement = "SELECT [OWNER].T.CODE, [OWNER].T.SYSTEM_ID FROM [OWNER].T";
    r.SelSidFromKeyStatement = "SELECT SYSTEM_ID FROM [OWNER].T WHERE CODE = '#CODE#'";
    r.UpdateStatement = std::move(update);
    r.InsertStatement = std::move(insert);
  }
  void SourceRow(std::vector<std::string> columns, std::vector<std::string> values) {
    sql.On("WHERE DOCSADM.T.SYSTEM_ID = 5",
           SqlAnswer::Rows(std::move(columns), {std::move(values)}));
  }
  bool Copy(const std::string& table = "T") {
    return SyncTableRow(p, "LONDON", "NEWYORK", table, "5", "", "");
  }
  // The read of row 5 that a copy with this row query sends; "" when it sends none.
  std::string RowRead(const std::string& select) {
    Templates("", "");
    p.rowcopy.SelectStatement = select;
    sql.executed.clear();
    Copy();
    for (const auto& s : Statements()) {
      if (StartsWithNoCase(s, "SELECT") && Contains(s, "SYSTEM_ID = 5")) return s;
    }
    return "";
  }
  std::vector<std::string> Sent(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : Statements()) {
      if (StartsWith(s, prefix)) out.push_back(s);
    }
    return out;
  }
};

TEST_F(RowCopierTest, OracleEmptyDateAndAWriteThatReportsNine) {
  Start(2);
  Templates("",
            "INSERT INTO [OWNER].T (SYSTEM_ID, CODE, D1, N) VALUES(#SYSTEM_ID#, '#CODE#', "
            "TO_DATE('#D1#', 'RRRR-MM-DD HH24:MI:SS'), #N#)");
  SourceRow({"CODE", "SYSTEM_ID", "D1", "N"}, {"A1", "5", "", ""});
  SqlAnswer nine;
  nine.error_number = 9;
  sql.On("INSERT INTO DOCSADM.T", nine);
  sql.next_keys = {4711};
  ASSERT_TRUE(Copy());
  EXPECT_EQ(Sent("INSERT"),
            std::vector<std::string>{"INSERT INTO DOCSADM.T (SYSTEM_ID, CODE, D1, N) VALUES(4711, "
                                     "'A1', TO_DATE('1753-01-01 12:00:00', 'RRRR-MM-DD "
                                     "HH24:MI:SS'), NULL)"});
  EXPECT_TRUE(Logged("GetNextKey returned 4711"));
  EXPECT_EQ(CurrentLibraryName(p), "LONDON");
}

// The row is read by its SYSTEM_ID added to the template's own conditions, and named by the
// table's alias where the template gives it one.
TEST_F(RowCopierTest, TheRowIsReadThroughTheTemplatesConditionsAndAlias) {
  struct Case {
    const char* select;
    const char* read;  // how the read of row 5 ends
  } cases[] = {
      {"SELECT T.CODE FROM [OWNER].T", "FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"SELECT F.CODE FROM [OWNER].T F WHERE F.KIND = 1",
       "FROM DOCSADM.T F WHERE F.KIND = 1 AND F.SYSTEM_ID = 5"},
      {"SELECT W.CODE FROM [OWNER].T W", "FROM DOCSADM.T W WHERE W.SYSTEM_ID = 5"},
      {"SELECT T.NOWHERE, T.WHERE_X FROM [OWNER].T",
       "FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"SELECT T.CODE FROM [OWNER].T left JOIN [OWNER].U U1 ON U1.A = T.A",
       "ON U1.A = T.A WHERE DOCSADM.T.SYSTEM_ID = 5"},
      // A table whose name begins with the table's gives no alias.
      {"SELECT T.CODE FROM [OWNER].TT Y, [OWNER].T",
       "FROM DOCSADM.TT Y, DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
  };
  Start();
  for (const auto& c : cases) {
    const std::string read = RowRead(c.select);
    ASSERT_TRUE(StartsWith(read, "SELECT ")) << c.select;
    EXPECT_TRUE(EndsWith(read, c.read)) << c.select << "\n" << read;
  }
}

// Where the source holds the queue, the read of the row counts, in its first two columns, the
// changes of the row queued for the target with old keys; a query whose first word after SELECT
// leaves no place for them is sent as it stands.
TEST_F(RowCopierTest, TheRowIsReadWithItsQueuedOldKeysCountedWhereTheQueryAllows) {
  const std::string count =
      "(SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = 'NEWYORK' AND "
      "TABLE_NAME = '";
  const std::string count_end =
      "T' AND SID = 5 AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '')) AS "
      "KEST_QUEUED_OLD_KEYS, ";
  const std::string counts = "SELECT " + count + count_end + count + "DOCSADM." + count_end;
  struct Case {
    const char* select;
    std::string read;
  } cases[] = {
      {"SELECT T.CODE FROM [OWNER].T",
       counts + "T.CODE FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"select F.CODE FROM [OWNER].T F WHERE F.KIND = 1",
       counts + "F.CODE FROM DOCSADM.T F WHERE F.KIND = 1 AND F.SYSTEM_ID = 5"},
      {"SELECT DISTINCT T.CODE FROM [OWNER].T",
       "SELECT DISTINCT T.CODE FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"SELECT top 1 T.CODE FROM [OWNER].T",
       "SELECT top 1 T.CODE FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"SELECT ALL T.CODE FROM [OWNER].T",
       "SELECT ALL T.CODE FROM DOCSADM.T WHERE DOCSADM.T.SYSTEM_ID = 5"},
      // The bare verb: the counts' SELECT takes the blank that the condition begins with.
      {"SELECT", counts + "WHERE DOCSADM.T.SYSTEM_ID = 5"},
      {"SELECT ", counts + " WHERE DOCSADM.T.SYSTEM_ID = 5"},
  };
  Start();
  for (LibraryInfo& info : p.core.LibraryArray) info.HasNeedsUpdating = "-1";
  p.core.HasNeedsUpdating = true;
  for (const auto& c : cases) EXPECT_EQ(RowRead(c.select), c.read) << c.select;
}

TEST_F(RowCopierTest, LookUpsRunLastAndInnermostFirst) {
  Start();
  Templates(
      "UPDATE [OWNER].T SET A = #REF:SELECT SYSTEM_ID FROM [OWNER].A WHERE K = "
      "'#CODE#'#, B = (#REF:SELECT SYSTEM_ID FROM [OWNER].B WHERE K = '#K2#' AND C = "
      "(#REF:SELECT SYSTEM_ID FROM [OWNER].C WHERE K = '#NOTE#'#)#)",
      "");
  SourceRow({"CODE", "SYSTEM_ID", "K2", "NOTE"}, {"x#NOTE#", "5", "k", "n"});
  sql.On("SELECT SYSTEM_ID FROM DOCSADM.T WHERE", SqlAnswer::Value("SYSTEM_ID", "7"));
  sql.On("FROM DOCSADM.A WHERE", SqlAnswer::Value("SYSTEM_ID", "11"));
  sql.On("FROM DOCSADM.B WHERE", SqlAnswer::Value("SYSTEM_ID", "22"));
  sql.On("FROM DOCSADM.C WHERE", SqlAnswer::Value("SYSTEM_ID", "33"));
  sql.On("UPDATE DOCSADM.T", SqlAnswer::Affected(1));
  ASSERT_TRUE(Copy());
  // The value holding a placeholder's name reaches the database as it stands.
  EXPECT_EQ(Sent("SELECT SYSTEM_ID FROM DOCSADM.A"),
            std::vector<std::string>{"SELECT SYSTEM_ID FROM DOCSADM.A WHERE K = 'x#NOTE#'"});
  EXPECT_EQ(Sent("SELECT SYSTEM_ID FROM DOCSADM.B"),
            std::vector<std::string>{"SELECT SYSTEM_ID FROM DOCSADM.B WHERE K = 'k' AND C = (33)"});
  EXPECT_EQ(Sent("SELECT SYSTEM_ID FROM DOCSADM.C"),
            std::vector<std::string>{"SELECT SYSTEM_ID FROM DOCSADM.C WHERE K = 'n'"});
  EXPECT_EQ(Sent("UPDATE"), std::vector<std::string>{"UPDATE DOCSADM.T SET A = 11, B = (22) "
                                                     "WHERE DOCSADM.T.SYSTEM_ID = 7"});
  // (RunSQL logs its own "Results: " line for a one-value query before the copier's.)
  std::vector<std::string> results;
  for (const auto& line : LogLines()) {
    if (StartsWith(line, "Results: ") && (results.empty() || results.back() != line)) {
      results.push_back(line);
    }
  }
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(results.end() - 3, results.end()),
            (std::vector<std::string>{"Results: 33", "Results: 22", "Results: 11"}));
}

TEST_F(RowCopierTest, ARowThatCannotBeWrittenAsItStandsFailsAndSaysWhy) {
  struct Case {
    const char* name;
    const char* table;
    std::vector<std::string> columns;
    std::vector<std::string> values;
    const char* insert;
    const char* logged;
  } cases[] = {
      {"a look-up without its closing mark",
       "T",
       {"CODE", "SYSTEM_ID"},
       {"A1", "5"},
       "INSERT INTO [OWNER].T (A) VALUES(#REF:SELECT SYSTEM_ID FROM [OWNER].A WHERE K = 1)",
       "Error: SQL problem attempting to retrieve the above column value - cannot continue"},
      {"a matter without a client",
       "MATTER",
       {"CODE", "CLIENT_ID"},
       {"M1", "   "},
       "INSERT INTO [OWNER].MATTER (CODE) VALUES('#CODE#')",
       "Error: CLIENT_ID cannot be blank for this Matter"},
      {"nothing left to run",
       "T",
       {"CODE", "SYSTEM_ID"},
       {"A1", "5"},
       "  ",
       "Error: SQL Text is incomplete or empty - cannot process this row"},
  };
  Start();
  for (const auto& c : cases) {
    Templates("", c.insert);
    p.rowcopy.SelectStatement = std::string("SELECT * FROM [OWNER].") + c.table;
    sql.On(std::string("WHERE DOCSADM.") + c.table + ".SYSTEM_ID = 5",
           SqlAnswer::Rows(c.columns, {c.values}));
    sql.executed.clear();
    EXPECT_FALSE(Copy(c.table)) << c.name;
    EXPECT_TRUE(Logged(c.logged)) << c.name;
    EXPECT_TRUE(Sent("INSERT").empty()) << c.name;
    EXPECT_EQ(sql.get_next_key_calls, 0) << c.name;
  }
  EXPECT_TRUE(Logged("Error: An unknown error occurred during this task!"));
}

}  // namespace
}  // namespace kest::testing
