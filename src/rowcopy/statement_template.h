#pragma once
// The marks of a statement template and the text operations that fill them.
//
// A template holds "#COL#" (a number column's value), "'#COL#'" (any other value, between
// apostrophes), "#SYSTEM_ID#" (the new key of an added row) and "#REF:" + sub-select + "#" (a
// look-up run in the target). The values put into it are kept in their protected form
// (core/copied_values.h), so that a value such as "#REF:" or "#NAME#" is never mistaken for a
// mark; RunSQL takes the filled text as it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/copied_values.h"

namespace kest {

inline constexpr std::string_view kNewKeyPlaceholder = "#SYSTEM_ID#";
inline constexpr std::string_view kLookupMark = "#REF:";
inline constexpr std::string_view kNullText = "NULL";

// "#" + name + "#", or "'#" + name + "#'" when quoted.
std::string ColumnPlaceholder(std::string_view name, bool quoted);

// Replaces the first occurrence of `from`; false when there is none.
bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to);

// What an empty value becomes when it fills a placeholder.
enum class EmptyValue {
  kEmptyText,  // '' (or nothing, for a plain placeholder)
  kNull,       // NULL in place of the whole placeholder, its apostrophes included
  kIsNull,     // as kNull, but "COL = <placeholder>" becomes "COL IS NULL" so that it can match
};

enum class PlaceholderKind {
  kNone,
  kQuoted,
  kPlain,
  kRefused,  // a plain placeholder offered a value that is not a plain number: nothing filled
};

// Which form of the column's placeholder the (protected) statement holds: the quoted one wins.
PlaceholderKind FindPlaceholder(std::string_view statement, std::string_view name);

// Fills the first quoted placeholder of `name`, else its first plain one, with `value` (taken
// as it stands and protected here). Returns what was filled (kNone: nothing). A plain
// placeholder stands bare in the statement, so it takes only a plain number (or an empty value):
// any other text would run as SQL, and is refused.
PlaceholderKind FillPlaceholder(std::string& statement, std::string_view name,
                                std::string_view value, EmptyValue empty);

// The look-up to resolve next: the one whose "#REF:" is the last in the statement, so that
// look-ups side by side go from the last to the first and nested ones from the inside out.
struct ReferenceLookup {
  std::size_t begin = 0;   // position of its "#REF:"
  std::string sub_select;  // protected text between "#REF:" and its closing "#"
  // False when the text after the sub-select is not the closing "#": the look-up cannot be
  // replaced, and resolving it again would loop.
  bool closed = false;
  std::size_t Length() const { return kLookupMark.size() + sub_select.size() + 1; }
};
std::optional<ReferenceLookup> LastReferenceLookup(std::string_view statement);

}  // namespace kest
