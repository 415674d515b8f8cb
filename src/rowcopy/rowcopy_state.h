#pragma once
// The module-wide state of the statement builder and the row copier.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace kest {

// One built template, kept for the program's life.
struct StatementCacheEntry {
  std::string key;      // table (without owner) + ":" + mode
  std::string library;  // the library that was current when it was built
  std::string text;
};

// A row that a copied row refers to and that the target lacks for good.
struct LackedReference {
  std::string row;         // the copied row as the log names it: "PEOPLEGROUPS row 1174"
  std::string referenced;  // "the GROUPS row with GROUP_ID = 'LITIGATION'"
  std::string library;     // the target
};

// The templates of one table that the row copier fills.
struct StatementSet {
  std::string SelectStatement;
  std::string UpdateStatement;
  std::string InsertStatement;
  std::string SelSidFromKeyStatement;
};

// The RightFax export settings as the export step found them in the settings store.
struct RightFaxExportSettings {
  bool read = false;  // nothing read yet for the current statement set
  std::string table;  // the export table
  bool enabled = false;
  std::string path;  // the export file
};

// The current statement set is the table being processed: set by the queue processor (and
// saved and restored by the launch-method handler); SyncTableRow reads it.
struct RowCopyState : StatementSet {
  // Appended to by BuildSQLStmt, never pruned; a lookup takes the first matching entry.
  std::vector<StatementCacheEntry> StatementCache;
  std::size_t StatementCacheCount() const { return StatementCache.size(); }
  // Start-up empties the cache once; nothing else does.
  void ResetStatementCache() { StatementCache.clear(); }

  // The candidate-key columns of tables, by "LIBRARY:TABLE", learned from the source's
  // dictionary at their first row and kept for the program's life.
  std::map<std::string, std::vector<std::string>> CandidateKeyColumns;

  // The renames the row copier applied, kept for the program's life: "LIBRARY\tTABLE\tOLD KEY"
  // (upper-cased) -> the new key. A row's old foreign key names its parent by the key the parent
  // had then; the parent may have been renamed in the target since.
  std::map<std::string, std::string> AppliedRenames;

  // The row in hand failed because the target lacks a row it refers to that is queued for it
  // (ReportQueuedReference): the row waits in the queue, its retries kept, until that row has
  // arrived. The queue processor clears it before each row and each follow-up.
  bool MissingReference = false;
  // The rows the target lacks and that nothing queued will bring, which the row in hand was
  // copied without (ReportLackedReference): a copy in part. Cleared as MissingReference is.
  std::vector<LackedReference> LackedReferences;

  // Read at the first export of a statement set, so once per table's batch and not for every
  // copied row: a change in the RightFax dialog counts from the next batch on.
  RightFaxExportSettings RightFaxExport;

  const StatementSet& CurrentStatements() const { return *this; }
  void SetCurrentStatements(const StatementSet& set) {
    static_cast<StatementSet&>(*this) = set;
    RightFaxExport = {};
  }
};

}  // namespace kest
