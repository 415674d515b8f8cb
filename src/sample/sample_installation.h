#pragma once
// A ready embedded DM installation for trying KestSync out and for tests: three libraries,
// LONDON (the DM client's current and primary library), NEWYORK and SYDNEY, each with a DM data
// dictionary and sample rows (fewer in the two targets), owner DOCSADM, a SQL Server engine.

#include <string>

namespace kest::sample {

// What LONDON is made.
enum class LondonSetup {
  kPlain,
  // The queue table NEEDS_UPDATING, registered in the data dictionary, and no queue trigger yet.
  kQueueTable,
  // A source library, set up by the setup window: the queue table, the exclusion table with its
  // first rows and the queue triggers of its synchronised tables (source_library.h).
  kSource,
};

// Writes the installation into `dir` (created when missing). Refuses a folder that already
// holds an installation. False with a reason in `error` (when given) on failure.
bool CreateSampleInstallation(const std::string& dir, LondonSetup london,
                              std::string* error = nullptr);

// The security token and user of the sample installation.
inline constexpr const char* kSampleUser = "ADMIN";
inline constexpr const char* kSampleToken = "DST-5A3F-SAMPLE";
inline constexpr const char* kSampleDmVersion = "16.7";
inline constexpr const char* kSampleDmPatchLevel = "3";

}  // namespace kest::sample
