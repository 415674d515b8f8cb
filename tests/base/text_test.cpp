/*
 * Checks the text helpers by value: lenient number reading, strict number recognition,
 * whole-number formatting, and the trimming, case, search, replace and split functions. Inputs
 * with a common rule sit in one table and are streamed into the message, so a failure names its
 * row. The tests share no state.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace kest {
namespace {

TEST(Text, ValTakesTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"42", 42}, {"  42abc", 42}, {"-7", -7},   {"+3.5", 3.5}, {"abc", 0},
      {"", 0},    {".5", 0.5},     {"1,000", 1}, {"  -", 0},    {"12.34.56", 12.34},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
  // Out of range is clamped to the largest 32-bit value rather than wrapped, and a half goes up:
  // 2.5 gives 3.
  EXPECT_EQ(ValInt("99999999999"), 2147483647);
  EXPECT_EQ(ValInt("2.5"), 3);
}

TEST(Text, APlainNumberIsTheWholeTextAndNothingElse) {
  for (const char* number : {"42", "-7", "+3.5", ".5", "5.", "0042.0", "1e5", "2.5E-3"}) {
    EXPECT_TRUE(IsPlainNumber(number)) << number;
  }
  // A leading number is not enough here: "1,000" is refused although Val reads it as 1.
  for (const char* text : {"", " 42", "42 ", "7-2", "--", "-", ".", "1e", "1,000", "0x1F", "1.2.3",
                           "1, TYPE_ID = TYPE_ID --", "NULL", "1e5e5"}) {
    EXPECT_FALSE(IsPlainNumber(text)) << text;
  }
}

TEST(Text, FormatWholeRoundsWithoutSeparators) {
  EXPECT_EQ(FormatWhole(0), "0");
  EXPECT_EQ(FormatWhole(1234567), "1234567");
  EXPECT_EQ(FormatWhole(2.5), "3");
  EXPECT_EQ(FormatWhole(-2.5), "-3");
  // Rounding a small negative must not leave a sign: "0", not "-0".
  EXPECT_EQ(FormatWhole(-0.4), "0");
}

TEST(Text, CaseBlanksAndReplacementsFollowTheSystemsRules) {
  EXPECT_EQ(UCase("people_Groups é"), "PEOPLE_GROUPS é");
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");  // the system's Trim removes spaces only
  EXPECT_TRUE(StartsWithNoCase("/s=london", "/S="));
  // Only ASCII letters match their other case: bytes a case bit apart that are no letters
  // ("@" and "`", "[" and "{"), and letters beyond ASCII, do not.
  EXPECT_TRUE(EqualsNoCase("People_Groups 1", "PEOPLE_groups 1"));
  for (const char* other : {"`A[", "@A{", "@a{", "@B[", "@A["}) {
    EXPECT_EQ(EqualsNoCase("@a[", other), std::string_view(other) == "@A[") << other;
  }
  EXPECT_FALSE(EqualsNoCase("é", "É"));
  EXPECT_FALSE(EqualsNoCase("ab", "abc"));
  EXPECT_EQ(FindNoCase("abcABC", "CA"), 2u);
  // Inserted text is not scanned again, so two quotes become exactly four.
  EXPECT_EQ(ReplaceAll("a''b", "'", "''"), "a''''b");
  EXPECT_EQ(ReplaceAllNoCase("Sysdate sysDATE", "SYSDATE", "x"), "x x");
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
}

}  // namespace
}  // namespace kest
