/*
 * Rewrites NULLIF calls as CASE expressions in the token list. NullifAsCase has Expand copy the
 * tokens to a new list, and Expand calls itself on both arguments so that nested calls are
 * rewritten too.
 */
#include "fusion/sqlite/dialect/nullif_case.h"

#include <utility>

namespace kest::fusion::sqlite {

namespace {

// Tokens [begin, end) with each NULLIF within written as its CASE.
void Expand(const Tokens& t, std::size_t begin, std::size_t end, Tokens& out, bool& changed) {
  for (std::size_t k = begin; k < end; ++k) {
    const std::size_t open = t[k].IsWord("NULLIF") ? NextSig(t, k + 1, end) : end;
    const std::size_t before = PrevSig(t, k);
    // After a point the word is part of a qualified name, not the built-in function.
    const bool qualified = before != kNoToken && t[before].IsPunct(".");
    if (open >= end || !t[open].IsPunct("(") || qualified) {
      out.push_back(t[k]);
      continue;
    }
    const std::size_t close = MatchParen(t, open, end);
    std::size_t comma = close;
    // Looks for the first comma of the call's own level; those inside nested parentheses are
    // jumped.
    for (std::size_t n = open + 1; n < close && comma == close; ++n) {
      if (t[n].IsPunct("(")) n = MatchParen(t, n, close);
      if (n < close && t[n].IsPunct(",")) comma = n;
    }
    if (close >= end || comma == close) {  // not two arguments: the server's error stands
      out.push_back(t[k]);
      continue;
    }
    for (std::size_t n = comma + 1; n < close; ++n) {
      if (t[n].IsPunct("(")) n = MatchParen(t, n, close);
      if (n < close && t[n].IsPunct(",")) {  // three or more
        comma = close;
        break;
      }
    }
    if (comma == close) {
      // Only the word is copied, so the loop goes on into the arguments and still rewrites a
      // NULLIF of two arguments there.
      out.push_back(t[k]);
      continue;
    }
    changed = true;
    auto word = [&](const char* w) {
      out.push_back({TokenKind::kSpace, " "});
      out.push_back({TokenKind::kWord, w});
      out.push_back({TokenKind::kSpace, " "});
    };
    word("CASE");
    word("WHEN");
    Expand(t, open + 1, comma, out, changed);
    out.push_back({TokenKind::kSpace, " "});
    out.push_back({TokenKind::kPunct, "="});
    out.push_back({TokenKind::kSpace, " "});
    Expand(t, comma + 1, close, out, changed);
    word("THEN");
    out.push_back({TokenKind::kWord, "NULL"});
    word("ELSE");
    // The first argument is written a second time: in NULLIF(NULLIF(A, 1), 2) the inner CASE
    // appears twice, and the output doubles with each such level.
    Expand(t, open + 1, comma, out, changed);
    word("END");
    k = close;
  }
}

}  // namespace

bool NullifAsCase(Tokens& t) {
  bool any = false;
  for (const Token& token : t) any = any || token.IsWord("NULLIF");
  // Statements without the word are not copied at all.
  if (!any) return false;
  Tokens out;
  bool changed = false;
  Expand(t, 0, t.size(), out, changed);
  if (changed) t = std::move(out);
  return changed;
}

}  // namespace kest::fusion::sqlite
