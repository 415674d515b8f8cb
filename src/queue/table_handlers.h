#pragma once
// The table handlers as the queue processor calls them: one signature, and one list
// (HandlerList) that the dispatch, every Program's handlers and the tests' scripted handlers
// all follow. A table without a handler of its own goes to the row copier.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kest {

class Program;

// The queue row a handler copies, as it takes it.
struct HandlerRow {
  std::string source_library;
  std::string target_library;
  // The row's SID as a whole number; for a follow-up, the SID of the person, group or
  // application whose rows are copied.
  std::string sid = {};
  std::string old_candidate_key = {};
  std::string old_foreign_key = {};
  // Launch methods: 1 the method `sid` (or a deleted one of the application `sid`), 0 every
  // method of the application `sid`.
  std::int32_t mode = 1;
};

// True when the target now matches the source for the key (also when the source holds nothing
// for it). A whole-table copy answers whether it copied any row, which nothing reads.
using TableHandler = std::function<bool(Program& p, const HandlerRow& row)>;

// Every handler of HandlerList, by its name. Every Program starts with RealTableHandlers(); a
// test may replace or clear a member, and a cleared member means the table has no handler: its
// queued rows stay in place.
struct TableHandlers {
  TableHandler SyncLookupSecurity;
  TableHandler SyncForm;
  TableHandler SyncPeopleGroups;
  TableHandler SyncNetworkAliases;
  TableHandler SyncFormUser;
  TableHandler SyncSearchForms;
  TableHandler SyncUserEntryForms;
  TableHandler SyncLaunchMethods;
  TableHandler SyncKestWallLinks;
  TableHandler SyncAppFileExtns;
  TableHandler SyncCompatApps;
  TableHandler SyncPomvaneExclusion;
};

// When the queue processor calls a handler.
enum class HandlerUse {
  kRows,        // for each queued row of its table, in place of the row copier
  kWholeTable,  // once before a batch of its table, whose rows the row copier then copies
  kFollowUp,    // only after a row of another table (FollowUps in queue/process_table.cpp)
};

// One handler of this program.
struct HandlerEntry {
  const char* name;   // as its member of TableHandlers is named
  const char* table;  // the table it writes, upper case
  HandlerUse use;
  // It finds the target's row under the key the row had (the queue row's OLD_CANDIDATE_KEY), so
  // a batch with renames is put in rename order for it, as for the row copier.
  bool by_old_key;
  // The tables of the owner whose key its queue rows carry (none: null), where it finds the
  // owner in the target by the owner's key: a row waits while a rename of its owner is queued
  // for the target.
  std::array<const char*, 2> owners;
  TableHandler TableHandlers::*member;
  bool (*call)(Program& p, const HandlerRow& row);  // the handler of this program
};

// Every handler, once.
std::span<const HandlerEntry> HandlerList();

// The handler that takes the queued rows of `table_name` (any case) in place of the row copier,
// or the one that copies the table whole before its batch; null when there is none.
const HandlerEntry* HandlerOf(const std::string& table_name, HandlerUse use);

// Every member set to its handler of HandlerList.
TableHandlers RealTableHandlers();

}  // namespace kest
