#pragma once
// LIKE as the server reads it of a VARCHAR value: the value's trailing blanks count for nothing
// ('AUDIT ' LIKE 'audit' holds), while the pattern's do ('AUDIT' LIKE 'audit ' does not).

#include <string_view>

namespace kest::fusion::sqlite {

// Whether `text`, or `text` without some or all of its trailing blanks, matches the LIKE
// `pattern` (see LikeMatches).
bool ServerLike(std::string_view text, std::string_view pattern, char32_t escape = 0);

}  // namespace kest::fusion::sqlite
