#pragma once
// The module-wide state of the statement builder and the row copier.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kest {

// A key a row of `table` gave up in a target for `new_key`.
struct GivenUpKey {
  std::string table;
  std::string old_key;
  std::string new_key;
};

// The rows of each table that a change queued for a batch's target renames, and the keys they
// give up, read from the queue's old candidate keys as the batch begins: until such a change
// arrives, the target knows the row by its old key, and holds that key as the row's copy.
// The source goes on changing while a batch works: the first time a row asks about a table,
// the queue processor's `reread` reads that table's renames again.
struct PendingRenames {
  std::string target;  // the target they are queued for ("" outside a batch)
  std::map<std::string, std::set<std::string>> keys;  // table -> old keys, upper-cased
  std::map<std::string, std::set<std::string>> rows;  // table -> SIDs
  std::function<void(const std::string& table)> reread;
  mutable std::set<std::string> fresh;  // tables read again for the row in hand, upper-cased
  void Clear() {
    target.clear();
    keys.clear();
    rows.clear();
    reread = nullptr;
    fresh.clear();
  }
  // Whether the target holds `key` of `table` as the copy of a row whose rename waits.
  bool KeyGivenUp(const std::string& table, const std::string& key) const;
  // Whether the target holds any key of `table` as the copy of a row whose rename waits, as
  // far as the renames read so far tell (the batch's own table's are read as it begins).
  bool AnyKeyGivenUp(const std::string& table) const;
  // Whether the target knows the row `sid` of `table` by a key it has given up since.
  bool Renamed(const std::string& table, const std::string& sid) const;
  // The target's row under `key` of `table` is the copy of the row that holds the key now: no
  // queued rename holds the key there any more.
  void KeyTaken(const std::string& table, const std::string& key);
  // The rename of the row `sid` of `table` has arrived: the target knows it by its key now.
  void RenameArrived(const std::string& table, const std::string& sid);

 private:
  void ReadAgain(const std::string& table) const {
    if (reread && fresh.insert(table).second) reread(table);
  }
};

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
  // The table's rules leave such a row out: the copied row is done all the same, and the pass
  // is not failed by it (ReportLeftOutReference).
  bool left_out = false;
};

// What a row waits for: a row queued for its target, or a rename queued there.
struct AwaitedRow {
  std::string row;         // the waiting row as the log names it: "PEOPLE row 1174"
  std::string referenced;  // "the GROUPS row with GROUP_ID = 'ARCHIVISTS'"
  std::string table;       // the table of the awaited row: "GROUPS"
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

  // The keys the row in hand gave up in its target (the row copier renamed it there, or found
  // it renamed already): queued changes of rows that name it by one of them as their old parent
  // are to name it by its new key. The queue processor clears them before each row.
  std::vector<GivenUpKey> GivenUpKeys;

  // The row in hand failed because the target lacks a row it refers to that is queued for it
  // (ReportQueuedReference): the row waits in the queue, its retries kept, until that row has
  // arrived. The queue processor clears it before each row and each follow-up.
  bool MissingReference = false;
  // The rows the target lacks and that nothing queued will bring, which the row in hand was
  // copied without (ReportLackedReference): a copy in part. Cleared as MissingReference is.
  std::vector<LackedReference> LackedReferences;

  // What the row in hand waits for, as its first wait was told (MissingReference). The queue
  // processor clears it before each row.
  AwaitedRow Awaited;

  // The renames queued for the target of the batch in hand (the queue processor's).
  PendingRenames PendingRenamesInTarget;

  // The rows whose queued changes this run removed at the retry limit, by "TARGET\tTABLE\tSID"
  // (upper-cased): gone from the queue, they did not arrive, and their copies in the target are
  // as they were (DroppedKey).
  std::set<std::string> DroppedRows;
  // The key each row's copy was written under by this run (upper-cased), by DroppedKey: a row
  // queued again after its copy arrived (a follow-up failed) still owns its copy under that key.
  std::map<std::string, std::string> WrittenKeys;
  static std::string DroppedKey(const std::string& target, const std::string& table,
                                const std::string& sid);
  // The rows whose copies this run set aside under their parking keys, by DroppedKey: the key
  // each gave up there (upper-cased) and its parking key, which its queued changes that carried
  // that key as their old key carry from then on.
  std::map<std::string, std::pair<std::string, std::string>> ParkedKeys;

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
