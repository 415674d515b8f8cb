#pragma once
// The demo's changes in LONDON of the sample installation, made with plain statements as an
// administrator makes them; LONDON's queue triggers queue each of them.

#include <string>
#include <vector>

namespace kest::sample {

// The changes: a new person, a renamed group, a changed and a new document type, and a new
// client with its first matter. `done` receives one line per change. False with the reason in
// `error` when the changes have been made already, LONDON is no source library (no queue table,
// or no queue trigger on a changed table) or a change fails; nothing is changed then.
bool MakeSampleChanges(const std::string& dir, std::vector<std::string>* done = nullptr,
                       std::string* error = nullptr);

// The tables MakeSampleChanges changes, in the order a run should take them.
const std::vector<std::string>& SampleChangeTables();

}  // namespace kest::sample
