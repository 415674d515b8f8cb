#pragma once
// What a library's SQLite connection needs to compare, match and compute as a SQL Server
// library does, installed on the connection only: nothing of it is written into the file, which
// a stock sqlite3 reads as it stands.
//
// - NOCASE, the collation of every text column, compares as the server's default collation
//   (collation.h);
// - LIKE knows the server's sets ([a-z], [^0-9]); UPPER and LOWER change every letter;
// - kest_datetime(value, strict, date_only): CAST (strict) and TRY_CAST to DATETIME or DATE.

#include <string>

struct sqlite3;

namespace kest::fusion::sqlite {

// False with SQLite's message when the connection refuses one of them.
bool InstallLibraryFunctions(sqlite3* db, std::string& error);

// SQL Server's message for a text that is no date.
inline constexpr const char* kNoDateMessage =
    "Conversion failed when converting date and/or time from character string.";

}  // namespace kest::fusion::sqlite
