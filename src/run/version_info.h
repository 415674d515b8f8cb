#pragma once
// The program's version texts.

#include <string>

#include "platform/clock.h"

namespace kest {

// The program's version numbers are the release date: year, month, day.
inline constexpr int kVersionMajor = 2026;
inline constexpr int kVersionMinor = 12;
inline constexpr int kVersionRevision = 12;

// "KestSync" + the trademark sign + " for OpenText eDOCS".
std::string FormMessageTitle();
// The release date as "MMM D, YYYY" ("May 4, 2022").
std::string FormReleaseDate(int major, int minor, int revision);
// The release date's serial day number (44685 for 4 May 2022).
std::string FormBuildNumber(int major, int minor, int revision);
// The splash window's DM text: a line break + "(eDOCS " + version [+ " build " + patch] + ")",
// "" without a version or patch level; "(Release)" is taken out with the blanks around it.
std::string FormSplashDmText(const std::string& dm_version, const std::string& dm_patch_level);

// "2026-12-14".
std::string DateYyyyMmDd(const platform::DateTime& t);

}  // namespace kest
