#pragma once
// The rewriting of the statements one library runs, kept by statement shape. The system sends
// the same few statements over and over with other values in their literals; once a statement
// whose literals all became parameters is rewritten, every statement of its shape takes that
// rewriting with its own literals as parameters, and so the same prepared statement.

#include <cstddef>
#include <string>
#include <vector>

#include "fusion/sqlite/dialect/lru_cache.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/dialect/statement_rewriter.h"

namespace kest::fusion::sqlite {

class RewriteCache {
 public:
  explicit RewriteCache(std::size_t capacity) : shapes_(capacity) {}

  // What RewriteStatement gives for the statement in this context, held by the cache until
  // the next call. A cache serves one context: the library's, which does not change.
  const RewrittenStatement& Rewrite(const std::string& sql, const RewriteContext& context);

 private:
  // A shape just rewritten or met, known by its pattern (most recently met first).
  struct Known {
    std::string shape;
    ShapePattern pattern;
  };
  // Keeps the pattern of a shape the cache holds, with the statement's literals.
  void Remember(const std::string& shape, const std::vector<Token>& literals);

  // By shape; each holds the parameters of the last statement of its shape, which are not part
  // of it: a statement of a known shape is not copied, as every one the system sends is.
  LruCache<RewrittenStatement> shapes_;
  // The shapes met last: a statement of one of them is told by comparing its texts between its
  // literals, without reading all its tokens for its shape.
  std::vector<Known> known_;
  RewrittenStatement fresh_;    // the last statement not kept by its shape
  std::string shape_;           // the statement's shape, kept for its buffer
  std::vector<Token> literals_;  // the statement's literals, kept for their buffers
};

}  // namespace kest::fusion::sqlite
