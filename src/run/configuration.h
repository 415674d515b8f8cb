#pragma once
// The operator's configuration: the main window's options, list ticks, source library, position
// and settings lock, kept in the per-user settings store and, when the user's primary library
// has it, in KEST_SETTINGS.

namespace kest {

class Program;

// Puts the stored settings into the main window; true when they held a position for it.
bool RestoreConfiguration(Program& p);
// Writes the main window's settings. Does nothing until a configuration has been restored, so
// that a start-up that fails early cannot overwrite the stored settings with window defaults.
void SaveConfiguration(Program& p);

}  // namespace kest
