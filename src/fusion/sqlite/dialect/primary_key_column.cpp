/*
 * Edits the token list in place: one pass over the first parenthesised list remembers where the
 * current definition starts, so that PRIMARY KEY leads back to its column's type.
 */
#include "fusion/sqlite/dialect/primary_key_column.h"

namespace kest::fusion::sqlite {

void PrimaryKeyColumn(Tokens& t) {
  const std::size_t end = t.size();
  std::size_t open = 0;
  while (open < end && !t[open].IsPunct("(")) ++open;
  if (open == end) return;
  const std::size_t close = MatchParen(t, open, end);
  // The start of the current column's definition, on the definitions' own level.
  std::size_t column = NextSig(t, open + 1, close);
  for (std::size_t k = column; k < close; ++k) {
    if (t[k].IsPunct("(")) {
      // Skipped whole, so the comma in DECIMAL(10, 2) starts no new column.
      k = MatchParen(t, k, close);
      continue;
    }
    if (t[k].IsPunct(",")) {
      column = NextSig(t, k + 1, close);
      continue;
    }
    const std::size_t key = NextSig(t, k + 1, close);
    if (!t[k].IsWord("PRIMARY") || key >= close || !t[key].IsWord("KEY")) continue;
    const std::size_t type = NextSig(t, column + 1, close);
    if (type < close && t[type].IsWord("INTEGER")) t[type] = {TokenKind::kWord, "INT"};
    // `id INTEGER PRIMARY KEY` becomes `id INT NOT NULL PRIMARY KEY`. The insertion shifts later
    // tokens and leaves `close` stale, so the scan cannot go on.
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(k), {TokenKind::kVerbatim, "NOT NULL "});
    return;
  }
}

}  // namespace kest::fusion::sqlite
