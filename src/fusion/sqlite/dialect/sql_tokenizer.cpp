#include "fusion/sqlite/dialect/sql_tokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

// What a character can be in a statement, looked up at once for the long runs of names.
enum CharClass : unsigned char { kWordStart = 1, kWordPart = 2, kDigit = 4, kBlank = 8 };

constexpr std::array<unsigned char, 256> CharClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Bytes above ASCII belong to names (letters of other scripts in UTF-8).
    if (letter || c == '_' || c == '@' || c == '#' || c >= 0x80) {
      classes[c] = kWordStart | kWordPart;
    }
    if (c >= '0' && c <= '9') classes[c] = kDigit | kWordPart;
    if (c == '$') classes[c] = kWordPart;
    if (c == ' ' || (c >= '\t' && c <= '\r')) classes[c] = kBlank;
  }
  return classes;
}
constexpr std::array<unsigned char, 256> kClasses = CharClasses();

bool IsDigit(unsigned char c) {
  return kClasses[c] & kDigit;
}
// As the C library's isspace: beyond ASCII the locale decides.
bool IsSpace(unsigned char c) {
  return (kClasses[c] & kBlank) || (c >= 0x80 && std::isspace(c));
}
bool IsWordStart(unsigned char c) {
  return kClasses[c] & kWordStart;
}
bool IsWordChar(unsigned char c) {
  return kClasses[c] & kWordPart;
}

}  // namespace

bool Token::IsWord(std::string_view word) const {
  return kind == TokenKind::kWord && EqualsNoCase(text, word);
}

std::string Token::Name() const {
  if (kind != TokenKind::kQuoted || text.size() < 2) return text;
  const char close = text.back();
  std::string inner = text.substr(1, text.size() - 2);
  // A doubled closing mark stands for one.
  return ReplaceAll(inner, std::string(2, close), std::string(1, close));
}

namespace {

// Where the block comment that starts at `at` ends: after its "*/", counting the comments it
// holds; npos when it is never closed.
std::size_t BlockCommentEnd(std::string_view sql, std::size_t at) {
  int depth = 0;
  for (std::size_t k = at; k + 1 < sql.size(); ++k) {
    if (sql[k] == '/' && sql[k + 1] == '*') {
      ++depth;
      ++k;
    } else if (sql[k] == '*' && sql[k + 1] == '/') {
      ++k;
      if (--depth == 0) return k + 1;
    }
  }
  return std::string_view::npos;
}

// Whether a literal, quoted name or block comment is closed where its token ends.
bool Closed(TokenKind kind, std::string_view text) {
  if (kind == TokenKind::kComment) {
    return text[0] == '-' || BlockCommentEnd(text, 0) != std::string_view::npos;
  }
  if (kind != TokenKind::kString && kind != TokenKind::kQuoted) return true;
  const char close = text[0] == '[' ? ']' : text[0];
  for (std::size_t k = 1; k < text.size(); ++k) {
    if (text[k] != close) continue;
    if (k + 1 < text.size() && text[k + 1] == close) {
      ++k;
      continue;
    }
    return k + 1 == text.size();
  }
  return false;
}

// Where a number that starts at `i` ends: hexadecimal after 0x, else digits and points with an
// exponent where one follows.
std::size_t NumberEnd(std::string_view sql, std::size_t i) {
  const std::size_t n = sql.size();
  std::size_t j = i + 1;
  if (sql[i] == '0' && j < n && (sql[j] == 'x' || sql[j] == 'X')) {
    j = i + 2;
    while (j < n && std::isxdigit(static_cast<unsigned char>(sql[j]))) ++j;
    return j;
  }
  while (j < n && (IsDigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
  if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
    std::size_t k = j + 1;
    if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
    if (k < n && IsDigit(static_cast<unsigned char>(sql[k]))) {
      j = k;
      while (j < n && IsDigit(static_cast<unsigned char>(sql[j]))) ++j;
    }
  }
  return j;
}

// Reads the tokens of `sql` in order, handing each to `take` as its kind and its place.
template <typename Take>
void Lex(std::string_view sql, Take&& take) {
  const std::size_t n = sql.size();
  std::size_t i = 0;
  auto push = [&](TokenKind kind, std::size_t end) {
    take(kind, i, end);
    i = end;
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    std::size_t j = i + 1;
    if (IsSpace(c)) {
      while (j < n && IsSpace(static_cast<unsigned char>(sql[j]))) ++j;
      push(TokenKind::kSpace, j);
    } else if (c == '-' && j < n && sql[j] == '-') {
      while (j < n && sql[j] != '\n') ++j;
      push(TokenKind::kComment, j);
    } else if (c == '/' && j < n && sql[j] == '*') {
      push(TokenKind::kComment, std::min(BlockCommentEnd(sql, i), n));
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      while (j < n) {
        if (sql[j] == close) {
          if (j + 1 < n && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      push(c == '\'' ? TokenKind::kString : TokenKind::kQuoted, j);
    } else if (IsDigit(c) || (c == '.' && j < n && IsDigit(static_cast<unsigned char>(sql[j])))) {
      j = NumberEnd(sql, i);
      push(TokenKind::kNumber, j);
    } else if (IsWordStart(c)) {
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      push(TokenKind::kWord, j);
    } else {
      // The operators of two characters: <= >= <> != || == !< !>
      const char next = j < n ? sql[j] : '\0';
      const bool two = (c == '<' && (next == '=' || next == '>')) || (c == '>' && next == '=') ||
                       (c == '!' && (next == '=' || next == '<' || next == '>')) ||
                       (c == '|' && next == '|') || (c == '=' && next == '=');
      push(TokenKind::kPunct, two ? i + 2 : j);
    }
  }
}

// What stands in a statement's shape for a literal value.
constexpr char kLiteralMark = '\0';

}  // namespace

SignificantTokens::SignificantTokens(const Tokens& t) : t_(t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!t[i].IsSpace()) sig_.push_back(i);
  }
}

const Token& SignificantTokens::At(std::size_t k) const {
  static const Token kEnd{TokenKind::kSpace, ""};
  return k < sig_.size() ? t_[sig_[k]] : kEnd;
}

std::size_t SignificantTokens::Close(std::size_t k) const {
  int depth = 0;
  for (std::size_t n = k; n < sig_.size(); ++n) {
    if (At(n).IsPunct("(")) ++depth;
    if (At(n).IsPunct(")") && --depth == 0) return n;
  }
  return sig_.size();
}

std::size_t NextSig(const Tokens& t, std::size_t i, std::size_t end) {
  while (i < end && t[i].IsSpace()) ++i;
  return i;
}

std::size_t PrevSig(const Tokens& t, std::size_t i) {
  while (i > 0) {
    --i;
    if (!t[i].IsSpace()) return i;
  }
  return kNoToken;
}

std::size_t MatchParen(const Tokens& t, std::size_t open, std::size_t end) {
  int depth = 0;
  for (std::size_t i = open; i < end; ++i) {
    if (t[i].IsPunct("(")) ++depth;
    if (t[i].IsPunct(")") && --depth == 0) return i;
  }
  return end;
}

bool IsAnyWord(const Token& t, std::initializer_list<std::string_view> words) {
  if (t.kind != TokenKind::kWord) return false;
  for (const auto word : words) {
    if (word.size() == t.text.size() && EqualsNoCase(t.text, word)) return true;
  }
  return false;
}

bool SameTokens(const Tokens& a, const Tokens& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
    return x.kind == y.kind && x.text == y.text;
  });
}

bool IsName(const Token& t) {
  return t.Is(TokenKind::kWord) || t.Is(TokenKind::kQuoted);
}

bool IsComparison(const Token& t) {
  if (t.kind != TokenKind::kPunct) return false;
  for (const std::string_view op : {"=", "<>", "!=", "<", "<=", ">", ">=", "!<", "!>"}) {
    if (t.text == op) return true;
  }
  return false;
}

std::string QualifiedName(const Tokens& t, std::size_t& i, std::size_t end) {
  std::string name;
  i = NextSig(t, i, end);
  while (i < end && IsName(t[i])) {
    name = t[i].Name();
    const std::size_t dot = NextSig(t, i + 1, end);
    const std::size_t next = dot < end ? NextSig(t, dot + 1, end) : end;
    if (dot < end && t[dot].IsPunct(".") && next < end && IsName(t[next])) {
      i = next;
      continue;
    }
    ++i;
    break;
  }
  return name;
}

bool IsUnicodePrefix(const Tokens& t, std::size_t i) {
  return t[i].Is(TokenKind::kWord) && (t[i].text == "N" || t[i].text == "n") &&
         i + 1 < t.size() && t[i + 1].Is(TokenKind::kString);
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  tokens.reserve(sql.size() / 3 + 4);
  Lex(sql, [&](TokenKind kind, std::size_t begin, std::size_t end) {
    tokens.push_back({kind, std::string(sql.substr(begin, end - begin))});
  });
  return tokens;
}

std::string Unclosed(const std::vector<Token>& tokens) {
  if (tokens.empty() || Closed(tokens.back().kind, tokens.back().text)) return "";
  const Token& last = tokens.back();
  if (last.kind == TokenKind::kComment) return "Missing end comment mark '*/'.";
  return "Unclosed quotation mark after the character string '" + last.text.substr(1) + "'.";
}

void AppendDecimalPattern(std::string_view number, std::string& shape) {
  bool leading = true;  // zeros before the first other digit are no digits of it
  for (const char d : number) {
    if (d >= '1' && d <= '9') leading = false;
    shape += d == '0' && leading ? 'z' : (d >= '1' && d <= '9' ? '0' : d);
  }
}

bool StatementShape(std::string_view sql, std::string& shape, std::vector<Token>& literals) {
  // Every statement the library runs is read here, the rest of its reading only once for its
  // shape: the tokens are told apart as Lex tells them, but only literals, quoted texts and
  // comments are read to their ends; names, blanks and operators are passed over. The literals
  // go into the tokens `literals` already holds, whose texts keep their buffers.
  shape.clear();
  if (sql.find(kLiteralMark) != std::string_view::npos) {
    literals.clear();
    return false;
  }
  shape.reserve(sql.size());
  std::size_t count = 0;
  std::size_t copied = 0;  // the text up to here is in the shape
  bool closed = true;      // only the last token can be unclosed
  auto literal = [&](TokenKind kind, std::size_t begin, std::size_t end, bool decimal = false) {
    shape.append(sql.substr(copied, begin - copied));
    shape += kLiteralMark;
    // The empty text '' is of a shape of its own: a comparison with it may be rewritten for it.
    shape += kind == TokenKind::kString ? (end - begin == 2 ? 'e' : 's') : 'n';
    const std::string_view text = sql.substr(begin, end - begin);
    // A number with a point is a DECIMAL of the precision and scale it is written with, which
    // the rewriting tells the library's functions: a statement of its shape writes it alike.
    if (decimal) AppendDecimalPattern(text, shape);
    if (count < literals.size()) {
      literals[count].kind = kind;
      literals[count].text.assign(text);
    } else {
      literals.push_back({kind, std::string(text)});
    }
    ++count;
    copied = end;
  };
  const std::size_t n = sql.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    std::size_t j = i + 1;
    if (IsSpace(c)) {
      i = j;
    } else if (IsWordStart(c)) {
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      i = j;
    } else if (c == '-' && j < n && sql[j] == '-') {
      const std::size_t eol = sql.find('\n', j);
      i = eol == std::string_view::npos ? n : eol;
    } else if (c == '/' && j < n && sql[j] == '*') {
      const std::size_t end = BlockCommentEnd(sql, i);
      closed = end != std::string_view::npos;
      i = closed ? end : n;
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      bool ended = false;
      while (j < n) {
        if (sql[j] == close) {
          if (j + 1 < n && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          ++j;
          ended = true;
          break;
        }
        ++j;
      }
      if (j == n) closed = ended;
      if (c == '\'') literal(TokenKind::kString, i, j);
      i = j;
    } else if (IsDigit(c) || (c == '.' && j < n && IsDigit(static_cast<unsigned char>(sql[j])))) {
      j = NumberEnd(sql, i);
      if (NumberValue number; ParseNumber(sql.substr(i, j - i), number)) {
        literal(TokenKind::kNumber, i, j, !number.whole);
      }
      i = j;
    } else {
      // An operator: those of two characters end in none that starts another token.
      i = j;
    }
  }
  shape.append(sql.substr(copied));
  literals.resize(count);
  return closed;
}

std::string StringValue(const Token& token) {
  if (token.kind != TokenKind::kString || token.text.size() < 2) return token.text;
  std::string inner = token.text.substr(1, token.text.size() - 2);
  if (token.text.back() != '\'') inner = token.text.substr(1);  // unterminated
  return ReplaceAll(inner, "''", "'");
}

std::string QuoteString(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

std::string QuoteName(std::string_view name) {
  return "\"" + ReplaceAll(name, "\"", "\"\"") + "\"";
}

bool ShapePatternOf(std::string_view shape, const std::vector<Token>& literals,
                    ShapePattern& pattern) {
  pattern.code.clear();
  pattern.kinds.clear();
  pattern.empty.clear();
  std::size_t from = 0;
  for (const Token& literal : literals) {
    const std::size_t mark = shape.find(kLiteralMark, from);
    if (mark == std::string_view::npos || mark + 1 >= shape.size()) return false;
    const bool empty = literal.Is(TokenKind::kString) && literal.text == "''";
    const char kind = empty ? 'e' : literal.Is(TokenKind::kString) ? 's' : 'n';
    if (shape[mark + 1] != kind) return false;
    // A number with a point has its pattern of digits after its mark.
    if (kind == 'n' && literal.text.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    pattern.code.emplace_back(shape.substr(from, mark - from));
    pattern.kinds.push_back(literal.kind);
    pattern.empty.push_back(empty);
    from = mark + 2;
  }
  if (shape.find(kLiteralMark, from) != std::string_view::npos) return false;
  pattern.code.emplace_back(shape.substr(from));
  return true;
}

bool MatchesShape(std::string_view sql, const ShapePattern& pattern, std::vector<Token>& literals) {
  // The texts between the literals are the shape's own: read from the same place as there, they
  // are read into the same tokens, and each literal starts where the shape's did. Only the
  // literals are read, as StatementShape reads them.
  const std::size_t count = pattern.kinds.size();
  if (literals.size() != count) literals.resize(count);
  const std::size_t n = sql.size();
  std::size_t at = 0;
  for (std::size_t k = 0;; ++k) {
    const std::string& code = pattern.code[k];
    if (n - at < code.size() || std::memcmp(sql.data() + at, code.data(), code.size()) != 0) {
      return false;
    }
    at += code.size();
    if (k == count) return at == n;
    const std::size_t begin = at;
    if (at == n) return false;
    if (pattern.kinds[k] == TokenKind::kString) {
      if (sql[at] != '\'') return false;
      // To its closing quote, a doubled one read as one; the literals are short, and read in
      // one pass that also looks for the mark's character, which gives a statement no shape.
      for (++at;; ++at) {
        if (at == n) return false;  // unclosed
        const char c = sql[at];
        if (c == kLiteralMark) return false;
        if (c != '\'') continue;
        if (at + 1 < n && sql[at + 1] == '\'') {
          ++at;
          continue;
        }
        ++at;
        break;
      }
      if ((at - begin == 2) != pattern.empty[k]) return false;
    } else {
      if (!IsDigit(static_cast<unsigned char>(sql[at]))) return false;
      std::size_t end = at + 1;
      while (end < n && IsDigit(static_cast<unsigned char>(sql[end]))) ++end;
      // Digits alone, as the shape's number was; one that a point, an exponent or a
      // hexadecimal mark may go on with is read as StatementShape reads it.
      if (end < n && (sql[end] == '.' || sql[end] == 'e' || sql[end] == 'E' || sql[end] == 'x' ||
                      sql[end] == 'X')) {
        end = NumberEnd(sql, at);
        for (std::size_t d = at; d < end; ++d) {
          if (!IsDigit(static_cast<unsigned char>(sql[d]))) return false;
        }
      }
      // Up to 18 digits it is a whole number without reading it.
      if (NumberValue number; end - at > 18 && !ParseNumber(sql.substr(at, end - at), number)) {
        return false;
      }
      at = end;
    }
    literals[k].kind = pattern.kinds[k];
    literals[k].text.assign(sql.data() + begin, at - begin);
  }
}

bool ParseNumber(std::string_view text, NumberValue& value) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return false;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  value = NumberValue{};
  // Digits alone, as nearly every number a statement carries is, make a whole number; up to 18
  // of them it fits in 64 bits and is added up as it is read.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    if (text.size() <= 18) {
      for (const char c : text) value.integer = value.integer * 10 + (c - '0');
      return true;
    }
    const auto [end, ec] = std::from_chars(first, last, value.integer);
    return ec == std::errc() && end == last;
  }
  value.whole = false;
  const auto [end, ec] = std::from_chars(first, last, value.real);
  return ec == std::errc() && end == last;
}

}  // namespace kest::fusion::sqlite
