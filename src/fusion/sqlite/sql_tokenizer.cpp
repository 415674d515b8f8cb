/*
 * Cuts SQL text into tokens and converts between a token's spelling and the value it stands for.
 * Tokenize walks the text once from left to right and gives each stretch, spaces and comments
 * included, to a token holding its exact spelling, so the tokens' texts joined in order give the
 * input back. Name, StringValue and ParseNumber then read a name, a string or a number out of such
 * a spelling, and QuoteString goes from a value back to a literal.
 */
#include "fusion/sqlite/sql_tokenizer.h"

#include <cctype>
#include <charconv>

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

// Bytes from 0x80 up count as letters, so a UTF-8 character is never split between two tokens.
bool IsWordStart(unsigned char c) {
  return std::isalpha(c) || c == '_' || c == '@' || c == '#' || c >= 0x80;
}
bool IsWordChar(unsigned char c) {
  return IsWordStart(c) || std::isdigit(c) || c == '$';
}

}  // namespace

bool Token::IsWord(std::string_view word) const {
  return kind == TokenKind::kWord && EqualsNoCase(text, word);
}

// For a quoted name the last character is the mark to undouble: [a]]b] gives a]b, and "a""b" gives
// a"b.
std::string Token::Name() const {
  if (kind != TokenKind::kQuoted || text.size() < 2) return text;
  const char close = text.back();
  std::string inner = text.substr(1, text.size() - 2);
  // A doubled closing mark stands for one.
  return ReplaceAll(inner, std::string(2, close), std::string(1, close));
}

std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  tokens.reserve(sql.size() / 3 + 4);
  const std::size_t n = sql.size();
  std::size_t i = 0;
  // Reads i as the token's start and then moves it to end, so every branch must pass an end beyond
  // i or the loop would not advance.
  auto push = [&](TokenKind kind, std::size_t end) {
    tokens.push_back({kind, std::string(sql.substr(i, end - i))});
    i = end;
  };
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    std::size_t j = i + 1;
    if (std::isspace(c)) {
      while (j < n && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      push(TokenKind::kSpace, j);
    } else if (c == '-' && j < n && sql[j] == '-') {
      while (j < n && sql[j] != '\n') ++j;
      push(TokenKind::kComment, j);
    } else if (c == '/' && j < n && sql[j] == '*') {
      const auto end = sql.find("*/", j + 1);
      push(TokenKind::kComment, end == std::string_view::npos ? n : end + 2);
    } else if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : static_cast<char>(c);
      while (j < n) {
        if (sql[j] == close) {
          // A doubled closing mark belongs to the content: 'it''s' stays one token. Without this
          // test it would end at the second quote and a new string would begin.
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
    } else if (std::isdigit(c) ||
               (c == '.' && j < n && std::isdigit(static_cast<unsigned char>(sql[j])))) {
      if (c == '0' && j < n && (sql[j] == 'x' || sql[j] == 'X')) {
        j = i + 2;
        while (j < n && std::isxdigit(static_cast<unsigned char>(sql[j]))) ++j;
      } else {
        while (j < n && (std::isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
        if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
          // The exponent is taken only when a digit follows: 1e+5 is one number, while 1em gives
          // the number 1 and the word em.
          std::size_t k = j + 1;
          if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
          if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
            j = k;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
          }
        }
      }
      push(TokenKind::kNumber, j);
    } else if (IsWordStart(c)) {
      while (j < n && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      push(TokenKind::kWord, j);
    } else {
      static const char* kTwo[] = {"<=", ">=", "<>", "!=", "||", "==", "!<", "!>"};
      for (const char* op : kTwo) {
        if (sql.substr(i, 2) == op) {
          j = i + 2;
          break;
        }
      }
      push(TokenKind::kPunct, j);
    }
  }
  return tokens;
}

// The literal 'it''s' gives it's; a token of another kind comes back as it is spelled.
std::string StringValue(const Token& token) {
  if (token.kind != TokenKind::kString || token.text.size() < 2) return token.text;
  std::string inner = token.text.substr(1, token.text.size() - 2);
  if (token.text.back() != '\'') inner = token.text.substr(1);  // unterminated
  return ReplaceAll(inner, "''", "'");
}

std::string QuoteString(std::string_view value) {
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

// Digits alone are read as an integer, anything else as a real: 42 sets integer, 4.2 sets real and
// clears whole. The conversion must use up the text, so 1.2.3 and 0x1F, which Tokenize takes as
// numbers, give false, as does a run of digits too long for the integer.
bool ParseNumber(std::string_view text, NumberValue& value) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
    return false;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  value = NumberValue{};
  if (text.find_first_not_of("0123456789") == std::string_view::npos) {
    const auto [end, ec] = std::from_chars(first, last, value.integer);
    return ec == std::errc() && end == last;
  }
  value.whole = false;
  const auto [end, ec] = std::from_chars(first, last, value.real);
  return ec == std::errc() && end == last;
}

}  // namespace kest::fusion::sqlite
