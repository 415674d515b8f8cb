#pragma once
// What the process does when the program cannot start at all (no display for its windows, no
// DM installation): the start-up itself is the main window's load event.

#include <string>

namespace kest {

class Program;

// Ends the program with status 1 before the main window loads: `reason` goes to the log as an
// "Error:" line (whatever Verbose Logging says), to whoever started the process, and, where
// windows can be shown and nobody started it with switches, into a box.
void RefuseStart(Program& p, const std::string& reason);

}  // namespace kest
