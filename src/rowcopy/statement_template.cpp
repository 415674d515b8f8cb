#include "rowcopy/statement_template.h"

#include <algorithm>

#include "base/text.h"

namespace kest {

std::string ColumnPlaceholder(std::string_view name, bool quoted) {
  // Built in one string: a row's values are put in place by it, a column at a time.
  std::string mark;
  mark.reserve(name.size() + 4);
  if (quoted) mark += '\'';
  mark += '#';
  mark += name;
  mark += '#';
  if (quoted) mark += '\'';
  return mark;
}

bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const auto pos = text.find(from);
  if (from.empty() || pos == std::string::npos) return false;
  text.replace(pos, from.size(), to);
  return true;
}

namespace {

// Where the placeholder of `name` to fill stands: the first quoted one, else the first plain
// one, found in one pass over the statement.
struct Placeholder {
  PlaceholderKind kind = PlaceholderKind::kNone;
  std::size_t pos = 0;  // of its first character, the apostrophe of a quoted one included
  std::size_t size = 0;
};

Placeholder Locate(std::string_view statement, std::string_view name) {
  const std::string mark = ColumnPlaceholder(name, false);
  Placeholder found;
  for (auto at = statement.find(mark); at != std::string_view::npos;
       at = statement.find(mark, at + 1)) {
    const std::size_t end = at + mark.size();
    if (at > 0 && end < statement.size() && statement[at - 1] == '\'' && statement[end] == '\'') {
      return {PlaceholderKind::kQuoted, at - 1, mark.size() + 2};
    }
    if (found.kind == PlaceholderKind::kNone) found = {PlaceholderKind::kPlain, at, mark.size()};
  }
  return found;
}

}  // namespace

PlaceholderKind FindPlaceholder(std::string_view statement, std::string_view name) {
  return Locate(statement, name).kind;
}

PlaceholderKind FillPlaceholder(std::string& statement, std::string_view name,
                                std::string_view value, EmptyValue empty) {
  const auto [kind, pos, size] = Locate(statement, name);
  if (kind == PlaceholderKind::kNone) return kind;
  if (kind == PlaceholderKind::kPlain && !value.empty() && !IsPlainNumber(value)) {
    return PlaceholderKind::kRefused;
  }
  if (!value.empty() || empty == EmptyValue::kEmptyText) {
    // A quoted placeholder keeps its apostrophes around the value.
    const std::size_t quotes = kind == PlaceholderKind::kQuoted ? 1 : 0;
    statement.replace(pos + quotes, size - 2 * quotes, ProtectValue(value));
    return kind;
  }
  constexpr std::string_view kEquals = " = ";
  if (empty == EmptyValue::kIsNull && pos >= kEquals.size() &&
      std::string_view(statement).substr(pos - kEquals.size(), kEquals.size()) == kEquals) {
    statement.replace(pos - kEquals.size(), kEquals.size() + size, " IS NULL");
    return kind;
  }
  statement.replace(pos, size, kNullText);
  return kind;
}

std::optional<ReferenceLookup> LastReferenceLookup(std::string_view statement) {
  const auto begin = statement.rfind(kLookupMark);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::string_view rest = statement.substr(begin + kLookupMark.size());
  // Its end: the first "#)" or "#,", else the "#" of the first "'#". A look-up whose value was
  // empty (NULL) before a closing "# " or "#'" has neither; its end is then the first "#", as
  // filled values hold none. Without any "#" it is not closed.
  std::size_t end = rest.size();
  const auto paren = rest.find("#)");
  const auto comma = rest.find("#,");
  if (paren != std::string_view::npos || comma != std::string_view::npos) {
    end = std::min(paren, comma);
  } else if (const auto quote = rest.find("'#"); quote != std::string_view::npos) {
    end = quote + 1;
  } else if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    end = hash;
  }
  ReferenceLookup lookup;
  lookup.begin = begin;
  lookup.sub_select = std::string(rest.substr(0, end));
  lookup.closed = end < rest.size() && rest[end] == '#';
  return lookup;
}

}  // namespace kest
