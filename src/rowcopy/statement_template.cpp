#include "rowcopy/statement_template.h"

#include <algorithm>

#include "base/text.h"

namespace kest {

std::string ColumnPlaceholder(std::string_view name, bool quoted) {
  std::string mark = "#" + std::string(name) + "#";
  return quoted ? "'" + mark + "'" : mark;
}

bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const auto pos = text.find(from);
  if (from.empty() || pos == std::string::npos) return false;
  text.replace(pos, from.size(), to);
  return true;
}

PlaceholderKind FindPlaceholder(std::string_view statement, std::string_view name) {
  if (Contains(statement, ColumnPlaceholder(name, true))) return PlaceholderKind::kQuoted;
  if (Contains(statement, ColumnPlaceholder(name, false))) return PlaceholderKind::kPlain;
  return PlaceholderKind::kNone;
}

PlaceholderKind FillPlaceholder(std::string& statement, std::string_view name,
                                std::string_view value, EmptyValue empty) {
  const auto kind = FindPlaceholder(statement, name);
  if (kind == PlaceholderKind::kNone) return kind;
  if (kind == PlaceholderKind::kPlain && !value.empty() && !IsPlainNumber(value)) {
    return PlaceholderKind::kRefused;
  }
  const std::string mark = ColumnPlaceholder(name, kind == PlaceholderKind::kQuoted);
  const auto pos = statement.find(mark);
  if (!value.empty() || empty == EmptyValue::kEmptyText) {
    const std::string filled =
        kind == PlaceholderKind::kQuoted ? "'" + ProtectValue(value) + "'" : ProtectValue(value);
    statement.replace(pos, mark.size(), filled);
    return kind;
  }
  constexpr std::string_view kEquals = " = ";
  if (empty == EmptyValue::kIsNull && pos >= kEquals.size() &&
      std::string_view(statement).substr(pos - kEquals.size(), kEquals.size()) == kEquals) {
    statement.replace(pos - kEquals.size(), kEquals.size() + mark.size(), " IS NULL");
    return kind;
  }
  statement.replace(pos, mark.size(), kNullText);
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
