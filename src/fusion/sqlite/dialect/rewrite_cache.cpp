#include "fusion/sqlite/dialect/rewrite_cache.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

// Whether the rewriting took exactly the literals out, in their order: then nothing of their
// values is left in the rewritten text, and it serves every statement of the shape.
bool OnlyLiteralsTakenOut(const RewrittenStatement& r, const std::vector<Token>& literals) {
  return SameTokens(r.parameters, literals);
}

// How many shapes are known by their patterns: more than the statements a row of one table
// sends to one library in turn.
constexpr std::size_t kKnownShapes = 8;

}  // namespace

void RewriteCache::Remember(const std::string& shape, const std::vector<Token>& literals) {
  Known known;
  if (!ShapePatternOf(shape, literals, known.pattern)) return;
  known.shape = shape;
  std::erase_if(known_, [&](const Known& k) { return k.shape == shape; });
  if (known_.size() == kKnownShapes) known_.pop_back();
  known_.insert(known_.begin(), std::move(known));
}

const RewrittenStatement& RewriteCache::Rewrite(const std::string& sql,
                                                const RewriteContext& context) {
  std::vector<Token>& literals = literals_;
  // The statements sent again and again are of the shapes met last.
  for (std::size_t k = 0; k < known_.size(); ++k) {
    if (!MatchesShape(sql, known_[k].pattern, literals)) continue;
    RewrittenStatement* kept = shapes_.Find(known_[k].shape);
    if (kept == nullptr) {  // forgotten by the cache meanwhile
      known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
    std::rotate(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(k),
                known_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    kept->parameters.swap(literals);
    return *kept;
  }
  std::string& shape = shape_;
  if (!StatementShape(sql, shape, literals)) return fresh_ = RewriteStatement(sql, context);
  if (RewrittenStatement* kept = shapes_.Find(shape)) {
    Remember(shape, literals);
    // The statement's literals become its parameters; the last statement's go back to be
    // written over by the next one's, their buffers kept.
    kept->parameters.swap(literals);
    return *kept;
  }
  fresh_ = RewriteStatement(sql, context);
  // Statements the library carries out itself, or whose text keeps a literal, are rewritten
  // each time.
  if (fresh_.kind == StatementKind::kSql && fresh_.error.empty() && !fresh_.drops_table &&
      OnlyLiteralsTakenOut(fresh_, literals)) {
    Remember(shape, literals);
    return shapes_.Insert(shape, fresh_);
  }
  return fresh_;
}

}  // namespace kest::fusion::sqlite
