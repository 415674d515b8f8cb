#include "fusion/sqlite/dialect/rewrite_cache.h"

#include <utility>
#include <vector>

#include "fusion/sqlite/dialect/sql_tokenizer.h"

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

const RewrittenStatement& RewriteCache::Rewrite(const std::string& sql,
                                                const RewriteContext& context) {
  std::vector<Token>& literals = literals_;
  std::string& shape = shape_;
  if (!StatementShape(sql, shape, literals)) return fresh_ = RewriteStatement(sql, context);
  if (RewrittenStatement* kept = shapes_.Find(shape)) {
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
    return shapes_.Insert(shape, fresh_);
  }
  return fresh_;
}

}  // namespace kest::fusion::sqlite
