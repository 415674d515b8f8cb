#pragma once
// Splits a Transact-SQL text into tokens so that rewrites can tell names, keywords and
// operators from quoted literals, which they must never touch.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kest::fusion::sqlite {

enum class TokenKind {
  kSpace,    // blanks, tabs, line breaks
  kComment,  // -- to the end of the line, or /* ... */
  kWord,     // a name or keyword, also @variables and #temp names
  kNumber,   // 12, 1.5, 0xf
  kString,   // '...' with '' inside
  kQuoted,   // "...", [...] or `...`: a quoted name
  kPunct,    // an operator or punctuation mark
  kVerbatim, // never read from a statement: text the rewriting adds, to be sent as it stands
};

struct Token {
  TokenKind kind;
  std::string text;  // exactly as written

  bool Is(TokenKind k) const { return kind == k; }
  bool IsPunct(std::string_view p) const { return kind == TokenKind::kPunct && text == p; }
  // A word equal to `word` without regard to case.
  bool IsWord(std::string_view word) const;
  // Blanks and comments, which carry no meaning.
  bool IsSpace() const { return kind == TokenKind::kSpace || kind == TokenKind::kComment; }
  // A name, quoted or not, without its quotes.
  std::string Name() const;
};

// Never fails: an unterminated literal, quoted name or comment runs to the end of the text
// (Unclosed tells). A block comment may hold others, as on the server.
std::vector<Token> Tokenize(std::string_view sql);

// The server's message for a text whose last literal, quoted name or block comment is never
// closed; "" when every one is. The server runs no part of such a text.
std::string Unclosed(const std::vector<Token>& tokens);

using Tokens = std::vector<Token>;
inline constexpr std::size_t kNoToken = static_cast<std::size_t>(-1);

// Whether two lists hold the same tokens (kind and text) in the same order.
bool SameTokens(const Tokens& a, const Tokens& b);

// The first meaningful token at or after i (before end), else end.
std::size_t NextSig(const Tokens& t, std::size_t i, std::size_t end);
// The last meaningful token before i, else kNoToken.
std::size_t PrevSig(const Tokens& t, std::size_t i);
// The ")" that closes the "(" at `open`, else end.
std::size_t MatchParen(const Tokens& t, std::size_t open, std::size_t end);
// A statement's meaningful tokens (no blanks, no comments), each by its place among them: the
// readers that walk a statement construct by construct stand on it.
class SignificantTokens {
 public:
  explicit SignificantTokens(const Tokens& t);

  std::size_t size() const { return sig_.size(); }
  // The meaningful token k; past the last, an empty blank.
  const Token& At(std::size_t k) const;
  // The place of the ")" that closes the "(" at k, else size().
  std::size_t Close(std::size_t k) const;

 protected:
  const Tokens& t_;
  std::vector<std::size_t> sig_;  // each meaningful token's index in t_
};

// Whether the token is one of the words, without regard to case.
bool IsAnyWord(const Token& t, std::initializer_list<std::string_view> words);
// A name, quoted or not.
bool IsName(const Token& t);
// A comparison operator: = <> != < > <= >= !< !>
bool IsComparison(const Token& t);
// The name (NAME or OWNER.NAME, blanks around the point or not) at or after i, without its
// owner; i moves past it. "" when no name stands there.
std::string QualifiedName(const Tokens& t, std::size_t& i, std::size_t end);
// Whether the token at i is the N of a Unicode literal (N'text'), written right before it.
bool IsUnicodePrefix(const Tokens& t, std::size_t i);

// A statement's shape: its text with every string literal and every decimal number that
// ParseNumber reads replaced by a mark of its kind (the empty text '' a kind of its own, a number
// with a point with the pattern of its digits, which sets its precision and scale); `literals` gets those tokens in order. Two
// statements of one shape have the same tokens but for these literals' values. False when the
// text holds the mark's character itself, or leaves a literal or comment unclosed, and so has
// no shape.
bool StatementShape(std::string_view sql, std::string& shape, std::vector<Token>& literals);

// A shape as the texts between its literals and the literals' kinds, to tell a statement of it
// without reading the statement's every token: its texts are compared as they stand, and only
// its literals are read.
struct ShapePattern {
  std::vector<std::string> code;  // one more than there are literals
  std::vector<TokenKind> kinds;
  std::vector<bool> empty;  // the literal is the empty text '', which has a mark of its own
};

// The pattern of a shape StatementShape gave, with its literals; false when a literal is a
// number written with a point (the shape holds its pattern of digits) or the shape is not one
// of those literals.
bool ShapePatternOf(std::string_view shape, const std::vector<Token>& literals,
                    ShapePattern& pattern);

// Whether StatementShape would give `sql` the pattern's shape; `literals` then holds its
// literals, as StatementShape gives them. False for any statement whose shape differs, and for
// those with a literal of a number with a point; `literals` is then undefined.
bool MatchesShape(std::string_view sql, const ShapePattern& pattern, std::vector<Token>& literals);

// Appends to a shape the pattern of a number written with a point: its precision and scale,
// which make it the DECIMAL it is ('0' for a digit, 'z' for a zero before the first other digit).
void AppendDecimalPattern(std::string_view number, std::string& shape);

// The value a string literal stands for ('O''Hara' -> O'Hara).
std::string StringValue(const Token& token);
// A string literal for a value.
std::string QuoteString(std::string_view value);
// A double-quoted name for SQLite: a table's, an index's, a column's.
std::string QuoteName(std::string_view name);

// The value of a decimal number literal (12, 1.5, .5, 1e3): a whole number when it is written
// without point or exponent, else a real number. False for any other text or a whole number
// beyond 64 bits.
struct NumberValue {
  bool whole = true;
  std::int64_t integer = 0;
  double real = 0;
};
bool ParseNumber(std::string_view text, NumberValue& value);

}  // namespace kest::fusion::sqlite
