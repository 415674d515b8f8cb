#pragma once
// Making a library current, with its engine, owner and what is learned once about it.

#include <string>

namespace kest {

class Program;

bool ConnectLibrary(Program& p, const std::string& library_name);
bool CheckSQLSettings(Program& p, const std::string& target_library);
bool SelectLibrary(Program& p);
// Forgets which of the optional tables (KEST_SETTINGS, NEEDS_UPDATING, VOZARODE_ZODA) the library
// holds, so that they are learned again: for after a setup or a removal has created or dropped
// one. A current library learns them again at once. An unknown name changes nothing.
void ForgetLibraryTables(Program& p, const std::string& library_name);

// The name of the current library ("" when none).
std::string CurrentLibraryName(Program& p);
// Ticks the Libraries menu entry of `library` and clears the others' ticks.
void MarkLibraryMenu(Program& p, const std::string& library);

inline bool IsOracle(int engine) {
  return engine == 2 || engine == 5;
}
inline bool IsSybase(int engine) {
  return engine == 6;
}

}  // namespace kest
