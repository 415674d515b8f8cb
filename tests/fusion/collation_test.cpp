// Texts compared and matched as a SQL Server library's default collation does.

#include "fusion/sqlite/dialect/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>

// The tables of cases keep one case per line.
// clang-format off
namespace kest::fusion::sqlite {
namespace {

TEST(Collation, EqualWithoutRegardToCaseOrTrailingBlanksButToAccents) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  const Case cases[] = {
      {"FINANCE", "finance", 0},
      {"FINANCE", "FINANCE   ", 0},
      {"FINANCE ", "FINANCE\t", -1},           // a tab is no blank
      {"  A", "A", -1},                          // leading blanks count
      {"", "   ", 0},
      {"Nordström & Ørsted", "NORDSTRÖM & ØRSTED  ", 0},
      {"ÉLODIE", "élodie", 0},
      {"ΣΩΚΡΆΤΗΣ", "σωκράτησ", 0},               // Greek, final sigma apart
      {"Москва", "МОСКВА", 0},
      {"o", "ö", -1},                            // accents count
      {"Nordstrom", "Nordström", -1},
      {"DOCS_USERS", "DOCSUSERS", -1},           // as SQLite's NOCASE: '_' before the letters
      {"ab", "abc", -1},
      {"ABC", "abd", -1},
      {"zz", "Ä", -1},                           // beyond ASCII after 'z'
      {"\xC3", "\xC3\xA4", -1},                  // a stray byte is a character of its own
      {"\xC3\x84" "a", "\xC3\xA4" "A", 0},
      // Long keys, whose equal runs are passed over eight bytes at a time.
      {"DOCSADM.DEPARTMENT", "docsadm.department", 0},
      {"DOCSADM.DEPARTMENT", "DOCSADM.DEPARTMENTS", -1},
      {"DOCSADM.DEPARTMENT   ", "DOCSADM.DEPARTMENT", 0},
      {"DOCSADM.D00001", "DOCSADM.D00002", -1},
      {"DOCSADM.PEOPLE_GROUPS", "DOCSADM.PEOPLEAGROUPS", -1},
      {"ABCDEFGö", "ABCDEFGÖ", 0},              // a character across the end of a run of eight
      {"ABCDEFGö", "ABCDEFGo", 1},
      {"ABCDEFGHIJKLMNOPö", "abcdefghijklmnopÖ", 0},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWx", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollateCompare(c.a, c.b), c.order) << c.a << " | " << c.b;
    EXPECT_EQ(CollateCompare(c.b, c.a), -c.order) << c.b << " | " << c.a;
  }
}

// The order the collation gives, worked out the slow way: both texts without their trailing
// blanks, every character folded, then compared character by character (their UTF-8 bytes
// compare as their code points do).
int FoldedOrder(std::string_view a, std::string_view b) {
  auto folded = [](std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    return LowerText(last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1));
  };
  const int order = folded(a).compare(folded(b));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Keys of every length up to a few runs of eight, each against a copy of itself changed in one
// place (its case, its letter, a blank or a character beyond ASCII put in, a tail cut off or
// added): a difference in every place a run of eight or four, whole or overlapping, can meet.
TEST(Collation, OrderOfNearlyEqualKeysIsThatOfTheirFoldedCharacters) {
  const std::string_view pieces[] = {"a", "A", "b", "B", "z", "_", " ", "0", "\t", "ö", "Ö", "ä"};
  std::mt19937 random(4207);
  auto piece = [&] { return std::string(pieces[random() % std::size(pieces)]); };
  for (int round = 0; round < 4000; ++round) {
    std::string a;
    const std::size_t length = random() % 26;
    while (a.size() < length) a += piece();
    std::string b = a;
    // Where a character starts: no change splits one.
    std::size_t at = b.empty() ? 0 : random() % b.size();
    while (at > 0 && (static_cast<unsigned char>(b[at]) & 0xC0) == 0x80) --at;
    switch (random() % 5) {
      case 0:  // one byte in the other case, where it is a letter
        if (!b.empty() && std::isalpha(static_cast<unsigned char>(b[at]))) b[at] ^= 0x20;
        break;
      case 1:  // one ASCII byte another
        if (!b.empty() && static_cast<unsigned char>(b[at]) < 0x80) b[at] = piece()[0] & 0x7F;
        break;
      case 2:  // a piece put in
        b.insert(at, piece());
        break;
      case 3:  // cut short
        b.resize(at);
        break;
      default:  // blanks after it, and more
        b += std::string(random() % 3, ' ') + (random() % 2 ? piece() : "");
    }
    ASSERT_EQ(CollateCompare(a, b), FoldedOrder(a, b)) << "'" << a << "' | '" << b << "'";
    ASSERT_EQ(CollateCompare(b, a), FoldedOrder(b, a)) << "'" << b << "' | '" << a << "'";
  }
}

TEST(Collation, LikeMatchesTheServersPatterns) {
  struct Case {
    const char* text;
    const char* pattern;
    char32_t escape;
    bool matches;
  };
  const Case cases[] = {
      {"DOCS_USERS", "docs%", 0, true},
      {"DOCS_USERS", "DOCS[_]%", 0, true},
      {"DOCSXUSERS", "DOCS[_]%", 0, false},
      {"FINANCE", "[A-Z]%", 0, true},
      {"finance", "[A-Z]%", 0, true},
      {"1FINANCE", "[A-Z]%", 0, false},
      {"1FINANCE", "[^A-Z]%", 0, true},
      {"Öberg", "[A-Z]%", 0, true},              // a letter with an accent is within its letter's range
      {"çava", "[a-c]%", 0, false},              // but after its letter: beyond a range that ends there
      {"çava", "[c-d]%", 0, true},
      {"Zürich", "Z_rich", 0, true},             // one character, two bytes
      {"ZÜRICH", "zürich", 0, true},
      {"Zurich", "Zürich", 0, false},
      {"a]b", "a]b", 0, true},
      {"a]b", "a[]]b", 0, true},                 // the first of a set is itself
      {"a[b", "a[b", 0, true},                   // an unclosed "[" is itself
      {"10%", "10!%", U'!', true},
      {"100", "10!%", U'!', false},
      {"a-z", "a[!-]z", U'!', true},
      {"ABC", "%B%", 0, true},
      {"ABC", "%%C", 0, true},
      {"ABC", "A%B%C%", 0, true},
      {"ABC", "A%D", 0, false},
      {"FINANCE ", "FINANCE", 0, false},          // trailing blanks count in LIKE
      {"", "%", 0, true},
      {"", "_", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LikeMatches(c.text, c.pattern, c.escape), c.matches) << c.text << " LIKE " << c.pattern;
  }
}

TEST(Collation, UpperAndLowerChangeEveryLetterAndLeaveTheRest) {
  EXPECT_EQ(UpperText("Nordström & Ørsted ab, élodie, σωκράτης, ß, 12"), "NORDSTRÖM & ØRSTED AB, ÉLODIE, ΣΩΚΡΆΤΗΣ, ß, 12");
  EXPECT_EQ(LowerText("NORDSTRÖM & ØRSTED AB, ÉLODIE, МОСКВА, 12"), "nordström & ørsted ab, élodie, москва, 12");
  EXPECT_EQ(UpperText("a\xC3z"), "A\xC3Z");  // a stray byte stays as it is
  EXPECT_EQ(OnlyCharacter("ö"), U'ö');
  EXPECT_EQ(OnlyCharacter("!!"), std::nullopt);
  EXPECT_EQ(OnlyCharacter(""), std::nullopt);
}

}  // namespace
}  // namespace kest::fusion::sqlite
// clang-format on
