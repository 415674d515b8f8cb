#include "fusion/sqlite/dialect/server_like.h"

#include "fusion/sqlite/dialect/collation.h"

namespace kest::fusion::sqlite {

bool ServerLike(std::string_view text, std::string_view pattern, char32_t escape) {
  if (LikeMatches(text, pattern, escape)) return true;
  // A pattern may take some of the blanks ('a ' LIKE 'a_'), the rest are left over.
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
    if (LikeMatches(text, pattern, escape)) return true;
  }
  return false;
}

}  // namespace kest::fusion::sqlite
