#include "fusion/sqlite/rewrite_cache.h"

#include <utility>
#include <vector>

#include "fusion/sqlite/sql_tokenizer.h"

namespace kest::fusion::sqlite {

namespace {

// Whether the rewriting took exactly the literals out, in their order: then nothing of their
// values is left in the rewritten text, and it serves every statement of the shape.
bool OnlyLiteralsTakenOut(const RewrittenStatement& r, const std::vector<Token>& literals) {
  if (r.parameters.size() != literals.size()) return false;
  for (std::size_t k = 0; k < literals.size(); ++k) {
    if (r.parameters[k].kind != literals[k].kind || r.parameters[k].text != literals[k].text) {
      return false;
    }
  }
  return true;
}

}  // namespace

RewrittenStatement RewriteCache::Rewrite(const std::string& sql, const RewriteContext& context) {
  std::vector<Token> literals;
  literals.reserve(8);
  std::string& shape = shape_;
  if (!StatementShape(sql, shape, literals)) return RewriteStatement(sql, context);
  if (const RewrittenStatement* kept = shapes_.Find(shape)) {
    RewrittenStatement r = *kept;
    r.parameters = std::move(literals);
    return r;
  }
  RewrittenStatement r = RewriteStatement(sql, context);
  // Statements the library carries out itself, or whose text keeps a literal, are rewritten
  // each time.
  if (r.kind == StatementKind::kSql && r.error.empty() && !r.drops_table &&
      OnlyLiteralsTakenOut(r, literals)) {
    RewrittenStatement kept = r;
    kept.parameters.clear();
    shapes_.Insert(shape, std::move(kept));
  }
  return r;
}

}  // namespace kest::fusion::sqlite
