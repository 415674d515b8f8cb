#pragma once
// Values copied from one library into a statement for another. While such a statement is put
// together and rewritten for its library, the values stand in it in a protected form that holds
// no "#", "[" or "{": neither a template's marks ("#COL#", "#REF:") nor the owner placeholder
// ("[OWNER]", "{OWNER}") can then be read into a value, and RunSQL gives the values back as
// they were after its rewriting.

#include <string>
#include <string_view>

namespace kest {

// A value as it is put into a statement being built, and the text with its values back.
std::string ProtectValue(std::string_view value);
std::string Unprotect(std::string_view text);
// The same, the text given back where it stands (without a copy when it holds no value so).
void UnprotectInPlace(std::string& text);
// A whole quoted literal ('...', apostrophes doubled) whose value is protected so: for RunSQL
// with CopiedValues::kProtected.
std::string ProtectedLiteral(std::string_view value);

}  // namespace kest
