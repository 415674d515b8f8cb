/*
 * Logs why a row has to wait, or what it was copied without, and keeps the same facts in the
 * row-copy state for the end of the pass. Waits end in MarkWaiting, which sets MissingReference
 * and fills Awaited; references given up go to LackedReferences, a list CopiedInPart can turn into
 * one sentence. Whether a rename makes a row wait is asked of PendingRenames, whose sets shrink as
 * KeyTaken and RenameArrived are called.
 */
#include "rowcopy/missing_reference.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"

namespace kest {

// MarkWaiting cuts the table name out of this text again, so it has to go on beginning with "the
// ", the table and a blank.
std::string ReferencedRow(const std::string& table, const std::string& column,
                          const std::string& key) {
  return "the " + table + " row with " + column + " = '" + key + "'";
}

// Only logs: MissingReference and Awaited stay as they are, so keeping the row unwritten is up to
// the caller.
void ReportMissingReference(Program& p, const std::string& row, const std::string& referenced) {
  WriteLog(p, "Error: " + row + " refers to " + referenced + ", which library " +
                  CurrentLibraryName(p) + " does not have - the row is not copied until it has");
  WriteLog(p, LogSeparator);
}

namespace {

// The target whose queued renames the batch in hand read, else the current library: a
// rename's wait is told while the source may be the current library.
std::string RenameTarget(Program& p) {
  const std::string& target = p.rowcopy.PendingRenamesInTarget.target;
  return target.empty() ? CurrentLibraryName(p) : target;
}

// The row in hand waits for `referenced` ("the GROUPS row ..."), in `library`: kept, so that
// the end of the pass can tell what the row waits for.
void MarkWaiting(Program& p, const std::string& row, const std::string& referenced,
                 const std::string& library) {
  p.rowcopy.MissingReference = true;
  if (!p.rowcopy.Awaited.row.empty()) return;
  std::string table;
  // In "the GROUPS row with ..." the name starts at 4 and the next blank is at 10, so six
  // characters, "GROUPS", are taken. A text that does not begin with "the " leaves the table
  // empty.
  if (StartsWith(referenced, "the ")) table = referenced.substr(4, referenced.find(' ', 4) - 4);
  p.rowcopy.Awaited = {row, referenced, UCase(table), library};
}

// `row` waits for a change queued for `library`, which will arrive: a warning, and the row in
// hand is marked as one that waits.
void ReportWait(Program& p, const std::string& row, const std::string& referenced,
                const std::string& library, const std::string& until) {
  WriteLog(p, "Warning: " + row + " refers to " + referenced + ", which library " + library +
                  " " + until + " - the row waits until it has arrived");
  WriteLog(p, LogSeparator);
  MarkWaiting(p, row, referenced, library);
}

}  // namespace

void ReportQueuedReference(Program& p, const std::string& row, const std::string& referenced) {
  ReportWait(p, row, referenced, CurrentLibraryName(p),
             "does not have yet and which is queued for it");
}

void ReportLackedReference(Program& p, const std::string& row, const std::string& referenced,
                           bool log) {
  const std::string library = CurrentLibraryName(p);
  if (log) {
    WriteLog(p, "Error: " + row + " refers to " + referenced + ", which library " + library +
                    " does not have and nothing queued will bring - the row is copied without it");
    WriteLog(p, LogSeparator);
  }
  // Recorded with or without `log`, which governs the message alone. MissingReference is not set,
  // since the row does not wait.
  p.rowcopy.LackedReferences.push_back({row, referenced, library});
}

void ReportLeftOutReference(Program& p, const std::string& row, const std::string& referenced,
                            bool log) {
  const std::string library = CurrentLibraryName(p);
  if (log) {
    WriteLog(p, "Warning: " + row + " refers to " + referenced + ", which library " + library +
                    " does not have and nothing queued will bring - the row is copied without it");
    WriteLog(p, LogSeparator);
  }
  p.rowcopy.LackedReferences.push_back({row, referenced, library, /*left_out=*/true});
}

std::string CopiedInPart(const std::vector<LackedReference>& lacked) {
  if (lacked.empty()) return "";
  // A few name what is missing; the end line of a run must stay readable.
  constexpr std::size_t kNamed = 3;
  // Four rows are all named, as "1 other row(s)" would save next to nothing; five give three names
  // and "and 2 other row(s)".
  const std::size_t named = lacked.size() <= kNamed + 1 ? lacked.size() : kNamed;
  std::string without;
  for (std::size_t i = 0; i < named; ++i) {
    // The " and " here comes before the last row of the whole list. In a list cut short that row
    // is never reached, so the names are parted by commas and the count below brings its own " and
    // ".
    if (i > 0) without += i + 1 == lacked.size() ? " and " : ", ";
    without += lacked[i].referenced;
  }
  if (named < lacked.size()) {
    without += " and " + std::to_string(lacked.size() - named) + " other row(s)";
  }
  return lacked.front().row + " was copied to library " + lacked.front().library + " without " +
         without + ", which it lacks";
}

bool WaitsForRename(Program& p, const std::string& row, const std::string& table,
                    const std::string& column, const std::string& key) {
  // A false answer leaves no trace: nothing is logged and the row is not marked.
  if (!p.rowcopy.PendingRenamesInTarget.KeyGivenUp(table, key)) return false;
  ReportWait(p, row, ReferencedRow(table, column, key), RenameTarget(p),
             "knows as another row until a rename queued for it arrives");
  return true;
}

void ReportKeyHeldForRename(Program& p, const std::string& row, const std::string& key_holder) {
  WriteLog(p, "Warning: " + row + " holds the key of " + key_holder + ", which library " +
                  RenameTarget(p) +
                  " holds as the copy of another row until a rename queued for it arrives - the "
                  "row waits until it has arrived");
  WriteLog(p, LogSeparator);
  // The holder is stored as what the row waits for, so `key_holder` needs the form ReferencedRow
  // gives for its table to be found.
  MarkWaiting(p, row, key_holder, RenameTarget(p));
}

void ReportWaitForRenameOf(Program& p, const std::string& row, const std::string& table,
                           const std::string& sid) {
  // There is no column and key to name here, but the text opens as ReferencedRow's does, so
  // MarkWaiting still finds the table.
  ReportWait(p, row, "the " + table + " row " + sid, RenameTarget(p),
             "knows by another key until a rename queued for it arrives");
}

bool WaitsForRenameOf(Program& p, const std::string& row, const std::string& table,
                      const std::string& sid) {
  if (!p.rowcopy.PendingRenamesInTarget.Renamed(table, sid)) return false;
  ReportWaitForRenameOf(p, row, table, sid);
  return true;
}

// Keys are compared trimmed and upper-cased, so " lit_team" matches LIT_TEAM. KeyTaken folds its
// key the same way; if the two differed, its erase would miss.
bool PendingRenames::KeyGivenUp(const std::string& table, const std::string& key) const {
  ReadAgain(UCase(table));
  const auto it = keys.find(UCase(table));
  return it != keys.end() && it->second.count(UCase(Trim(key))) != 0;
}

// Answers from the sets as they stand, without the ReadAgain the other two lookups make. A table
// whose last key was taken keeps an empty set, hence the second test.
bool PendingRenames::AnyKeyGivenUp(const std::string& table) const {
  if (keys.empty()) return false;
  const auto it = keys.find(UCase(table));
  return it != keys.end() && !it->second.empty();
}

// The SYSTEM_ID is compared as it is, neither trimmed nor reformatted, so it must be written as in
// the set.
bool PendingRenames::Renamed(const std::string& table, const std::string& sid) const {
  ReadAgain(UCase(table));
  const auto it = rows.find(UCase(table));
  return it != rows.end() && it->second.count(sid) != 0;
}

void PendingRenames::KeyTaken(const std::string& table, const std::string& key) {
  keys[UCase(table)].erase(UCase(Trim(key)));
}

// Touches `rows` alone; the key the row gave up stays in `keys` until KeyTaken removes it.
void PendingRenames::RenameArrived(const std::string& table, const std::string& sid) {
  rows[UCase(table)].erase(sid);
}

// Makes one lookup key from target, table and row, parted by tabs. The owner goes, as a table may
// be named with or without it: "east", "[OWNER].Matter" and "42" give EAST, MATTER and 42.
std::string RowCopyState::DroppedKey(const std::string& target, const std::string& table,
                                     const std::string& sid) {
  std::string name = UCase(Trim(table));
  if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(0, dot + 1);
  return UCase(Trim(target)) + "\t" + name + "\t" + sid;
}

}  // namespace kest
