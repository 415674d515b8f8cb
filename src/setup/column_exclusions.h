#pragma once
// The column exclusions of the current library's KESTSYNC_EXCLUSION, as both exclusion editors
// (the main window's Exclusions tab and the exclusion dialog) read and save them.

#include <string>
#include <vector>

namespace kest {

class Program;

// The columns of `table` that may be excluded: its dictionary rows (ZR_DOCSCOLUMN for ZR_
// tables) that are no candidate, foreign candidate or parent key and that the table's copy
// leaves to the target when excluded (CopyHonoursExclusion), ordered by name.
std::vector<std::string> EligibleColumns(Program& p, const std::string& table);
// The columns KESTSYNC_EXCLUSION lists for `table`, ordered by name, as stored.
std::vector<std::string> ExcludedColumns(Program& p, const std::string& table);
// Makes `columns` the whole exclusion set of `table`. The new rows go in before the old ones
// go, so a statement that fails leaves a column excluded rather than exposing it to the next
// run. False, with the reason logged and shown, when the set could not be saved in full.
bool SaveExclusions(Program& p, const std::string& table, const std::vector<std::string>& columns);

}  // namespace kest
