#include "rowcopy/statement_template.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(StatementTemplate, FillsTheFirstPlaceholderOfAColumn) {
  struct Case {
    const char* statement;
    const char* value;
    EmptyValue empty;
    const char* filled;
  } cases[] = {
      // A quoted placeholder keeps its apostrophes around a value.
      {"SET A = '#A#'", "x", EmptyValue::kNull, "SET A = 'x'"},
      {"SET A = '#A#'", "", EmptyValue::kNull, "SET A = NULL"},
      {"SET A = '#A#'", "", EmptyValue::kEmptyText, "SET A = ''"},
      {"SET A = #A#", "7", EmptyValue::kNull, "SET A = 7"},
      {"SET A = #A#", "", EmptyValue::kNull, "SET A = NULL"},
      // An empty key value can only match as IS NULL.
      {"WHERE A = '#A#' AND B = 1", "", EmptyValue::kIsNull, "WHERE A IS NULL AND B = 1"},
      {"WHERE A = #A#", "", EmptyValue::kIsNull, "WHERE A IS NULL"},
      {"VALUES(#A#)", "", EmptyValue::kIsNull, "VALUES(NULL)"},
      // The quoted form wins over a plain one that comes first; only one occurrence is filled.
      {"#A#, '#A#', '#A#'", "v", EmptyValue::kNull, "#A#, 'v', '#A#'"},
      {"'#AB#' #A#", "7", EmptyValue::kNull, "'#AB#' 7"},
  };
  for (const auto& c : cases) {
    std::string statement = c.statement;
    EXPECT_NE(FillPlaceholder(statement, "A", c.value, c.empty), PlaceholderKind::kNone)
        << c.statement;
    EXPECT_EQ(Unprotect(statement), c.filled) << c.statement;
  }
  // A plain placeholder stands bare: it takes a plain number and refuses anything else, which
  // would run as SQL.
  for (const char* value : {"7-2", "1, TYPE_ID = TYPE_ID --", "abc", "1 "}) {
    std::string statement = "UPDATE T SET A = #A# WHERE X = 1";
    EXPECT_EQ(FillPlaceholder(statement, "A", value, EmptyValue::kNull), PlaceholderKind::kRefused)
        << value;
    EXPECT_EQ(statement, "UPDATE T SET A = #A# WHERE X = 1") << value;
  }
  // The placeholder of a column as the templates write it, bare or quoted.
  EXPECT_EQ(ColumnPlaceholder("A_B", false), "#A_B#");
  EXPECT_EQ(ColumnPlaceholder("A_B", true), "'#A_B#'");
  std::string none = "SET B = '#B#'";
  EXPECT_EQ(FillPlaceholder(none, "A", "x", EmptyValue::kNull), PlaceholderKind::kNone);
  EXPECT_EQ(none, "SET B = '#B#'");
}

TEST(StatementTemplate, FilledValuesAreNeverTakenForMarks) {
  std::string statement = "SET A = '#A#', B = '#B#', C = #REF:SELECT X FROM T WHERE K = '#K#'#";
  FillPlaceholder(statement, "A", "#B# and ## and #REF:", EmptyValue::kNull);
  FillPlaceholder(statement, "B", "b", EmptyValue::kNull);
  FillPlaceholder(statement, "K", "k#)#,'#", EmptyValue::kNull);
  const auto lookup = LastReferenceLookup(statement);
  ASSERT_TRUE(lookup);
  EXPECT_TRUE(lookup->closed);
  EXPECT_EQ(Unprotect(lookup->sub_select), "SELECT X FROM T WHERE K = 'k#)#,'#'");
  EXPECT_EQ(Unprotect(statement),
            "SET A = '#B# and ## and #REF:', B = 'b', C = #REF:SELECT X FROM T WHERE K = "
            "'k#)#,'#'#");
  // The protection itself survives values that hold its escape character.
  const std::string odd = std::string("a\x1b") + "H#\x1b";
  EXPECT_EQ(Unprotect(ProtectValue(odd)), odd);
}

TEST(StatementTemplate, FindsTheLastLookUpAndItsEnd) {
  struct Case {
    const char* statement;
    const char* sub_select;
    bool closed;
  } cases[] = {
      // Side by side: the last one first.
      {"VALUES((#REF:SELECT A FROM T WHERE K = 'a'#), (#REF:SELECT B FROM U WHERE K = 'b'#))",
       "SELECT B FROM U WHERE K = 'b'", true},
      // Nested: the inner one first.
      {"(#REF:SELECT S FROM A WHERE K = 'v' AND X2 = (#REF:SELECT S FROM B WHERE K2 = 'w'#)#)",
       "SELECT S FROM B WHERE K2 = 'w'", true},
      {"SET C = #REF:SELECT S FROM T WHERE K = 'v'#, D = 1", "SELECT S FROM T WHERE K = 'v'", true},
      // At the end of the text, after a quoted value.
      {"SET C = #REF:SELECT S FROM T WHERE K = 'v'#", "SELECT S FROM T WHERE K = 'v'", true},
      {"VALUES('#REF:SELECT S FROM T WHERE K = 'v'#')", "SELECT S FROM T WHERE K = 'v'", true},
      // An empty value filled as NULL before "# " or "#'": the first "#" closes it.
      {"SET C = #REF:SELECT S FROM T WHERE K = NULL# ", "SELECT S FROM T WHERE K = NULL", true},
      {"VALUES('#REF:SELECT S FROM T WHERE K = NULL#', 2)", "SELECT S FROM T WHERE K = NULL", true},
      {"SET C = #REF:SELECT S FROM T WHERE K = NULL", "SELECT S FROM T WHERE K = NULL", false},
      // The mark where the text starts, alone, and before marks cut short.
      {"#REF:SELECT S FROM T WHERE K = 'v'#", "SELECT S FROM T WHERE K = 'v'", true},
      {"#REF:", "", false},
      {"SET C = #REF:SELECT S FROM T WHERE K = 'v'#, D = '#RE#REF#'",
       "SELECT S FROM T WHERE K = 'v'", true},
  };
  for (const auto& c : cases) {
    const auto lookup = LastReferenceLookup(c.statement);
    ASSERT_TRUE(lookup) << c.statement;
    EXPECT_EQ(lookup->sub_select, c.sub_select) << c.statement;
    EXPECT_EQ(lookup->closed, c.closed) << c.statement;
    if (c.closed) {
      EXPECT_EQ(std::string(c.statement).substr(lookup->begin, lookup->Length()),
                "#REF:" + lookup->sub_select + "#");
    }
  }
  for (const char* none : {"SELECT 1", "", "#", "#REF", "SET A = '#RE#REF'", "#RE:F #REF"}) {
    EXPECT_FALSE(LastReferenceLookup(none)) << none;
  }
}

}  // namespace
}  // namespace kest
