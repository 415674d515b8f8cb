#pragma once
// LONDON of the sample installation made a source library the way an administrator makes one:
// KestSync starts on the installation, its setup window is opened on LONDON, the sample's
// synchronised tables are ticked and "Setup Library" does the rest with the setup's own code:
// the queue table NEEDS_UPDATING and the exclusion table KESTSYNC_EXCLUSION with their
// registration and first exclusions, and the queue triggers (key discovery, trigger texts,
// verification, firing order).

#include <string>
#include <vector>

namespace kest::sample {

// The tables whose changes LONDON's queue triggers record.
const std::vector<std::string>& SourceTables();

// Sets LONDON up as a source library for SourceTables(). False with the reason (the setup's
// boxes and the errors of its log) when not every trigger was created.
bool MakeSourceLibrary(const std::string& dir, std::string& error);

}  // namespace kest::sample
