/*
 * Turns version numbers and dates into display texts; a release's major, minor and revision are
 * read as its year, month and day.
 */
#include "run/version_info.h"

#include <cstdio>

#include "base/text.h"

namespace kest {

namespace {
const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
}  // namespace

std::string FormMessageTitle() {
  return "KestSync\xE2\x84\xA2 for OpenText eDOCS";
}

std::string FormReleaseDate(int major, int minor, int revision) {
  // The month indexes the name table at minor - 1, so a value outside 1 to 12 must stop here;
  // 2026, 12, 12 gives "Dec 12, 2026".
  if (minor < 1 || minor > 12) return "";
  return std::string(kMonthNames[minor - 1]).substr(0, 3) + " " + std::to_string(revision) + ", " +
         std::to_string(major);
}

std::string FormBuildNumber(int major, int minor, int revision) {
  platform::DateTime t;
  t.year = major;
  t.month = minor;
  t.day = revision;
  return FormatWhole(t.ToSerial());
}

std::string FormSplashDmText(const std::string& dm_version, const std::string& dm_patch_level) {
  std::string t = dm_version;
  if (!dm_patch_level.empty()) t += " build " + dm_patch_level;
  if (t.empty()) return "";
  t = "\r\n(eDOCS " + t + ")";
  const auto at = t.find("(Release)");
  if (at != std::string::npos) {
    // The 9 is the length of "(Release)": version "16.1 (Release)" without a patch level ends as
    // "(eDOCS 16.1)" after its line break.
    t = RTrim(t.substr(0, at)) + LTrim(t.substr(at + 9));
  }
  return t;
}

std::string DateYyyyMmDd(const platform::DateTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

}  // namespace kest
