#pragma once
// Changes in a source library, queued as its queue triggers queue them. The embedded
// installation records trigger texts without running them, so whoever changes a row there (the
// demo, the tests, an administrator trying things out) writes the queue rows the trigger would
// have written: the row's queue entries without an old key are removed, then one waiting row
// is added for every remote library that holds none for the row, with the owner-qualified table
// name, the parent key as SID and, where the change altered the candidate key, its old value.

#include <string>
#include <vector>

namespace kest::fusion::sqlite {
class LibraryDatabase;
}

namespace kest::sample {

using fusion::sqlite::LibraryDatabase;
struct TableDef;

// One changed row of an ordinary table (the trigger's generic form).
struct QueuedChange {
  std::string table;
  std::string sid;  // the row's parent key
  // An INSERT leaves both old keys NULL; an UPDATE writes the old value of a key it changed,
  // else ''.
  bool inserted = false;
  std::string old_candidate_key;
  std::string old_foreign_key;  // the candidate key of the row the old foreign key named
};

// The statements, in the SQL Server form, with which `table`'s queue trigger queues `change`
// in a library whose tables belong to `owner`.
std::vector<std::string> QueueTriggerStatements(const TableDef& table, const QueuedChange& change,
                                                const std::string& owner);

// Queues `change` in `db` (a table of the sample schema); false with the reason.
bool QueueChange(LibraryDatabase& db, const QueuedChange& change, std::string& error);

// Records the queue trigger of `table` in `db` as the setup names it, unless one is there.
bool InstallQueueTrigger(LibraryDatabase& db, const std::string& table, std::string& error);

// The demo's changes, made in LONDON of the sample installation in `dir` and queued for every
// remote library: a new person, a renamed group, a changed and a new document type, and a new
// client with its first matter. The tables get their queue triggers first. `done` receives one
// line per change. False with the reason in `error`; nothing is changed then.
bool MakeSampleChanges(const std::string& dir, std::vector<std::string>* done = nullptr,
                       std::string* error = nullptr);

// The tables MakeSampleChanges changes, in the order a run should take them.
const std::vector<std::string>& SampleChangeTables();

}  // namespace kest::sample
