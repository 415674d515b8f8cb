#pragma once
// LONDON of the sample installation made a source library the way an administrator makes one:
// KestSync starts on the installation, its setup window is opened on LONDON, the sample's
// synchronised tables are ticked and "&Make Triggers" installs their queue triggers with the
// setup's own code (key discovery, trigger texts, verification, firing order).

#include <string>
#include <vector>

namespace kest::sample {

// The tables whose changes LONDON's queue triggers record.
const std::vector<std::string>& SourceTables();

// Installs the queue triggers of SourceTables() in LONDON, which holds the queue table already.
// False with the reason (the setup's summary and the errors of its log) when not every trigger
// was created.
bool MakeSourceLibrary(const std::string& dir, std::string& error);

}  // namespace kest::sample
