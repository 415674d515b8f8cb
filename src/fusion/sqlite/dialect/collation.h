#pragma once
// Texts compared as a SQL Server library's default collation compares them: without regard to
// case (of every letter, not only ASCII's), with regard to accents, and with trailing blanks
// ignored ('A' = 'a  ', 'o' <> 'ö'). They are ordered by their letters in lower case, code by
// code: on text without capitals beyond ASCII and without trailing blanks that is SQLite's own
// NOCASE order, so that an index serves a stock sqlite3 as well. (The server sorts a letter with
// an accent after its base letter instead; here it sorts after 'z'.)
//
// Texts are UTF-8; a byte that starts no valid sequence counts as a character of its own.

#include <optional>
#include <string>
#include <string_view>

namespace kest::fusion::sqlite {

// -1, 0 or 1.
int CollateCompare(std::string_view a, std::string_view b);

// Whether `text` matches the Transact-SQL LIKE `pattern`: % any run of characters, _ one
// character, [abc], [a-z] and [^a-z] one character in (or not in) the set, without regard to
// case, a letter with an accent within its base letter's ranges as on the server ('ö' is in
// [a-z]); `escape` (0 for none) makes the character after it stand for itself. Trailing blanks
// count here; ServerLike leaves out those of the value, as the server does.
bool LikeMatches(std::string_view text, std::string_view pattern, char32_t escape = 0);
// The one character a text holds; nothing when it holds none or more.
std::optional<char32_t> OnlyCharacter(std::string_view text);

// REPLACE(text, pattern, with): every occurrence of `pattern` in `text`, found as the collation
// compares (without regard to case, with regard to accents), replaced by `with`, from the left.
// An empty pattern replaces nothing.
std::string ReplaceText(std::string_view text, std::string_view pattern, std::string_view with);

// UPPER and LOWER of every letter that has one case partner.
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

}  // namespace kest::fusion::sqlite
