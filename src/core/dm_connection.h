#pragma once
// The DM connection's life: start, check and the orderly end of the program.

#include <string>
#include <string_view>

namespace kest {

class Program;

// Creates the DM objects and connects the DM client's current library; false when the
// connection could not be started.
bool StartFusion(Program& p);
// Makes sure the DM objects are usable before library or SQL work, re-creating what the
// caller may re-create ("ConnectLibrary": the application object, "RunSQL": the SQL object).
// When they cannot be restored the program ends: p.core.Ended is set and false is returned so
// that callers unwind. The caller's name is read only when a check fails, so that the calls that
// pass (several a queue row) make no string of it.
bool CheckFusion(Program& p, std::string_view caller);
// The orderly end: saves the configuration, releases the DM objects, writes the end line and
// ends the process through the UI port with `exit_code` (1 when start-up failed). It does not
// exit here: it sets p.core.Ended, and callers unwind. Later calls do nothing.
void EndProgram(Program& p, int exit_code = 0);
// Keeps the reason why the process is to end with a failure status under `key` (a later
// reason for the same key replaces the earlier one).
void NoteEndReason(Program& p, const std::string& key, const std::string& text);
// The reasons kept so far, joined by "; "; empty when there are none.
std::string EndReason(const Program& p);
// The reason kept under `key`; empty when there is none (also after a new run cleared them).
std::string NotedEndReason(const Program& p, const std::string& key);

}  // namespace kest
