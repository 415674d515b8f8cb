#include "queue/process_table.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"
#include "platform/clock.h"
#include "queue/queue_rows.h"
#include "queue/queue_steps.h"
#include "queue/queue_support.h"
#include "queue/table_handlers.h"
#include "queue_table/row_conditions.h"
#include "rowcopy/column_catalogue.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/old_key_holder.h"
#include "rowcopy/rename_order.h"
#include "rowcopy/row_copier.h"
#include "rowcopy/rowcopy_state.h"

namespace kest {

using namespace queue_support;
using namespace queue_table;

namespace {

// The key a stored SID stands for: a whole number from 0 to 2147483647, written plainly; ""
// when the text is none (letters, a fraction, trailing text, out of range), so that one reading
// decides both the row handled and the queue row released.
std::string SidKey(std::string_view stored) {
  const std::string text = Trim(stored);
  if (!IsPlainNumber(text) || text.find_first_of("eE") != std::string::npos) return "";
  const double value = Val(text);
  if (value < 0 || value > 2147483647.0 ||
      value != static_cast<double>(static_cast<std::int64_t>(value))) {
    return "";
  }
  return FormatWhole(value);
}

class TableBatch {
 public:
  TableBatch(Program& p, const std::string& source, const std::string& target,
             const std::string& table)
      : p_(p),
        source_(source),
        target_(target),
        table_(table),
        upper_(UCase(table)),
        row_handler_(HandlerOf(table, HandlerUse::kRows)),
        whole_table_(HandlerOf(table, HandlerUse::kWholeTable)) {}
  // The renames' reader calls back into this batch.
  ~TableBatch() { p_.rowcopy.PendingRenamesInTarget.reread = nullptr; }
  TableBatch(const TableBatch&) = delete;
  TableBatch& operator=(const TableBatch&) = delete;

  void Run() {
    entry_library_ = CurrentLibraryName(p_);
    entry_status_ = p_.KestSync.LabelStatus.Caption();
    entry_verbose_ = p_.KestSync.CheckLogMethod.Value();
    MainRoad();
    // A row copied in part has its own reason (NoteCopiedInPart).
    if (const std::int32_t failed = errors_ - waiting_ - told_; failed > 0) {
      NoteUndone(FormatWhole(failed) + " row(s) of " + table_ + " failed for library " + target_);
    } else if (waiting_ > 0) {
      NoteUndone(FormatWhole(waiting_) + " row(s) of " + table_ +
                 " wait for rows queued for library " + target_);
    }
    // A batch left before its end (a cancel, a failed fetch) gives back the rows this computer
    // still holds, so that they do not wait for it to come back.
    if (locked_ && !released_ && !p_.core.Ended) {
      ReleaseNeedsUpdatingRows(p_, source_, table_, target_, -1, p_.run.LockOwner, 0);
    }
    EndSteps();
  }

 private:
  bool Cancelled() const { return p_.run.CancelRequested || p_.core.Ended; }

  // The program's handler of `entry`; empty when the program has none.
  const TableHandler& Handler(const HandlerEntry& entry) const {
    return p_.queue.handlers.*entry.member;
  }

  void ConnectFailed(const std::string& library) {
    WriteLog(p_, "Error: Unable to connect to library " + library);
  }

  void NoteUndone(const std::string& text) {
    NoteTableUndone(p_, table_, target_, text, /*refused=*/false);
  }

  // A table whose handler or row copier is not part of the program keeps its queued rows.
  bool CanProcess(std::int32_t pending) {
    std::string missing;
    if (row_handler_ != nullptr) {
      if (!Handler(*row_handler_)) missing = "its table handler";
    } else if (!p_.queue.row_copier.Available()) {
      missing = "the row copier";
    } else if (whole_table_ != nullptr && !Handler(*whole_table_)) {
      missing = "its whole-table copy";
    }
    if (missing.empty()) return true;
    p_.run.SyncHadErrors = true;
    WriteLog(p_, "Error: Table " + table_ + " cannot be processed: " + missing +
                     " is not available. Its queued rows stay in NEEDS_UPDATING.");
    Separator(p_);
    NoteUndone(FormatWhole(pending) + " row(s) of " + table_ + " for library " + target_ +
               " wait: " + missing + " is not available");
    return false;
  }

  // A statement on the source's queue that did not run: the rows wait, and the run says why
  // (a library that refused the work, or the statement's own failure).
  void QueueFailed(const std::string& what) {
    if (!p_.core.RefusingLibrary.empty()) {
      WriteLog(p_, "Error: Library " + p_.core.RefusingLibrary + " refuses the work (" +
                       p_.core.RefusalDescription + ") - the rows of table " + table_ +
                       " for library " + target_ + " could not be " + what +
                       " and stay in NEEDS_UPDATING");
      Separator(p_);
      return NoteRefusal(p_, source_, table_, target_);
    }
    WriteLog(p_, "Error: The rows of table " + table_ + " for library " + target_ +
                     " could not be " + what + " in library " + source_ +
                     " - they stay in NEEDS_UPDATING");
    Separator(p_);
    NoteUndone("the rows of " + table_ + " for library " + target_ + " could not be " + what +
               " in library " + source_);
  }

  void MainRoad() {
    if (!ConnectLibrary(p_, source_)) return ConnectFailed(source_);
    p_.core.RefusingLibrary.clear();
    ReleaseNeedsUpdatingRows(p_, source_, table_, target_, -1, p_.run.LockOwner, 0);
    GiveBackExpiredLocks(p_, table_, target_);
    const std::int32_t pending = Count_Needs_Updating(p_, table_, target_, 0);
    // A count that did not run is no count of 0.
    if (pending == 0 && LastStatementFailed(p_)) return QueueFailed("counted");
    if (pending == 0 || Cancelled()) return;
    if (!CanProcess(pending)) return;

    if (whole_table_ != nullptr) {
      const TableHandler& copy_whole = Handler(*whole_table_);
      copy_whole(p_, {source_, target_});
    }

    WriteLog(p_, "Table " + table_ + " from source library " + CurrentLibraryName(p_) +
                     " to target library " + target_ + " will be processed");
    Separator(p_);
    p_.KestSync.LabelTotal.SetCaption("");
    p_.KestSync.LabelRemaining.SetCaption("");
    EventLoop(p_);
    if (Cancelled()) return;

    if (!ConnectLibrary(p_, target_)) {
      ConnectFailed(target_);
      p_.run.TargetConnectFailed = true;
      NoteUndone("library " + target_ + " could not be reached: " + FormatWhole(pending) +
                 " row(s) of " + table_ + " wait");
      return;
    }
    if (!TableExists(p_, table_)) {
      // Logged as a warning so that it reaches the log without Verbose Logging; the rows wait
      // for the table, and the run says so.
      WriteLog(p_,
               "Warning: " + table_ + " table does not exist in library " + CurrentLibraryName(p_));
      Separator(p_);
      NoteUndone("table " + table_ + " does not exist in library " + target_ + ": " +
                 FormatWhole(pending) + " row(s) of " + table_ + " wait");
      return;
    }
    if (!ConnectLibrary(p_, source_)) return ConnectFailed(source_);

    LoadPendingRenames();
    if (upper_ == "PEOPLEGROUPS" && p_.KestSync.CheckPeopleGroupsReplace.Value() == 0) {
      CleanUpMembershipOrphans(p_, source_, target_, upper_);
    }
    if (upper_ == "LOOKUP_SECURITY") CleanUpLookupSecurityOrphans(p_);
    if (upper_ == "NETWORK_ALIASES" && p_.KestSync.CheckNetworkAliasReplace.Value() == 0) {
      CleanUpAliasOrphans(p_, source_, target_, upper_);
    }

    // A full batch whose rows wait for rows queued for the target is followed by the rows behind
    // it: taken first again by every batch, waiting rows would hold them up for good.
    while (Batch()) {
    }
  }

  // Locks, fetches and copies one batch. True when a full batch had rows that wait, so that the
  // next batch, which passes them over, is to follow.
  bool Batch() {
    const std::int32_t locked =
        LockNeedsUpdatingRows(p_, table_, target_, p_.run.LockOwner, passed_over_);
    // A lock that did not run is no lock of nothing.
    if (locked == 0 && LastStatementFailed(p_)) {
      QueueFailed("locked");
      return false;
    }
    if (locked == 0) return false;
    locked_ = true;
    released_ = false;
    rows_.clear();
    p_.rowcopy.ParkedKeys.clear();
    const std::int32_t waited_before = waiting_;
    const std::int32_t batch_size = ValInt(p_.KestSync.TextBatchSize.Text());
    const bool full = batch_size > 0 && locked >= batch_size;
    if (full) p_.run.BatchWasFull = true;
    EventLoop(p_);
    if (Cancelled()) return false;
    EventLoop(p_);

    WriteLog(p_, "Fetching " + FormatWhole(locked) + " row(s) from Needs_Updating for Table " +
                     table_ + " for Target Library " + target_);
    Separator(p_);
    if (!switch_applied_) {
      ApplyDictionarySwitch(p_, table_, switched_);
      switch_applied_ = true;
    }
    if (!Fetch()) return false;
    // The batch's rows may have been queued after renames that the pass has not read yet (the
    // first batch follows the pass's own reading).
    if (batches_++ > 0) LoadPendingRenames();
    OrderRenames();

    EventLoop(p_);
    if (Cancelled()) return false;
    const std::string k = FormatWhole(static_cast<double>(rows_.size()));
    p_.KestSync.LabelTotal.SetCaption(k);
    p_.KestSync.LabelRemaining.SetCaption(k);
    SetStatus(p_, "Processing " + k + " row(s) in table " + table_ + " from library " + source_ +
                      " to library " + target_);
    Separator(p_);
    EventLoop(p_);

    ShowBatchProgress(p_, table_, source_, target_, static_cast<std::int32_t>(rows_.size()));
    EventLoop(p_);
    if (row_handler_ == nullptr) BuildStatementSet();
    p_.queue.LinkOrgColumnsCount = 0;
    RemoveObsoleteWallLinks(p_, source_, target_, upper_);
    ConnectLibrary(p_, source_);

    if (!RowLoop()) return false;
    // Only this computer's rows: another computer's batch of the same table and target is still
    // being copied, and freed now it would be taken and copied a second time.
    ReleaseNeedsUpdatingRows(p_, source_, table_, target_, -1, p_.run.LockOwner, 0);
    released_ = true;
    SetStatus(p_,
              "Table " + table_ + " processed from library " + source_ + " to library " + target_);
    SetStatus(p_, "Results: " + FormatWhole(processed_) + " row(s) processed and " +
                      FormatWhole(errors_) + " error(s).");
    Separator(p_);
    // A statement of a thousand SIDs is as long as a library takes.
    return full && waiting_ > waited_before && !p_.core.Ended && !Cancelled() &&
           p_.core.RefusingLibrary.empty() && passed_over_.size() < 1000;
  }

  // The renames queued for the target: its rows and the keys they gave up, by table. A row that
  // refers to such a key waits for the rename (WaitsForRename).
  void LoadPendingRenames() {
    auto& pending = p_.rowcopy.PendingRenamesInTarget;
    pending.Clear();
    pending.target = target_;
    ReadPendingRenames("");
    pending.reread = [this](const std::string& table) { RereadPendingRenames(table); };
  }

  // A rename queued while the batch works gives up its key as one queued before it does: the
  // renames of another table are read again the first time a row asks about that table (a
  // look-up of the queue's index by table, so that a row's cost does not grow with the queue of
  // its own table). A row renamed into a key its own table gave up meanwhile finds its copy by
  // its queued old keys, and the target's unique key stops it until the next pass.
  void RefreshPendingRenames() { p_.rowcopy.PendingRenamesInTarget.fresh.clear(); }

  // The renames of `table` (upper-cased, without its owner) read again, in the source, and the
  // library that was current made current again.
  void RereadPendingRenames(const std::string& table) {
    if (table == upper_) return;
    const std::string current = CurrentLibraryName(p_);
    if (!ConnectLibrary(p_, source_)) return;
    ReadPendingRenames(TableNameIn(table) + " AND ");
    if (!current.empty()) ConnectLibrary(p_, current);
  }

  // Adds the renames queued for the target that `where` (a condition followed by AND, or "")
  // selects.
  void ReadPendingRenames(const std::string& where) {
    auto& pending = p_.rowcopy.PendingRenamesInTarget;
    RunSQL(p_,
           "SELECT DISTINCT TABLE_NAME, SID, OLD_CANDIDATE_KEY FROM [OWNER].NEEDS_UPDATING "
           "WHERE TARGET_LIBRARY = '" +
               Quoted(target_) + "' AND " + where + "OLD_CANDIDATE_KEY <> ''");
    for (const auto& row : ReadRows(p_, 3)) {
      std::string table = UCase(Trim(row[0]));
      if (const auto dot = table.find('.'); dot != std::string::npos) table.erase(0, dot + 1);
      pending.keys[table].insert(UCase(Trim(row[2])));
      const std::string sid = SidKey(row[1]);
      if (!sid.empty()) pending.rows[table].insert(sid);
    }
    Release(p_);
  }

  // Whether a change of another row of the table, queued for the target, gives up the old key
  // `row` gave up too. A source that cannot be asked counts as one.
  bool OtherRenameAway(const QueueEntry& row) {
    if (!ConnectLibrary(p_, source_)) return true;
    RunSQL(p_,
           "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE " +
               GivingUpKey(table_, target_, row.old_candidate_key) + " AND SID <> " + row.sid,
           CopiedValues::kProtected);
    const bool failed = LastStatementFailed(p_);
    const bool other = failed || ValInt(FirstValue(p_)) != 0;
    Release(p_);
    return other;
  }

  // Reads the batch this computer locked, in SID order. False ends the call.
  bool Fetch() {
    RunSQL(p_,
           "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM [OWNER].NEEDS_UPDATING "
           "WHERE " +
               TableNameIn(table_) + " AND TARGET_LIBRARY = '" + Quoted(target_) +
               "' AND STATUS = 1 AND LOCKED_BY = '" + Quoted(p_.run.LockOwner) +
               "' ORDER BY SID ASC");
    auto* sql = Sql(p_);
    const std::int32_t row_count = sql ? sql->RowCount() : 0;
    if (row_count == 0) {
      WriteLog(p_, "No rows found in NEEDS_UPDATING for table " + table_ + " to target library " +
                       target_);
      Release(p_);
      return false;
    }
    rows_.reserve(static_cast<std::size_t>(row_count));
    std::vector<std::string> unusable;
    std::int32_t k = 0;
    do {
      if (k % 200 == 0) {
        p_.KestSync.LabelStatus.SetCaption("Fetching row " + FormatWhole(k) +
                                           " from Needs_Updating for Table " + table_ +
                                           " for Target Library " + target_);
        EventLoop(p_);
      }
      if (Cancelled()) return false;
      sql = Sql(p_);
      if (!sql) return false;
      const std::string stored = sql->ColumnValue(1);
      if (!Trim(stored).empty()) {
        ++k;
        const std::string sid = SidKey(stored);
        if (sid.empty()) {
          unusable.push_back(stored);
        } else {
          rows_.push_back({sid, Trim(sql->ColumnValue(2)), Trim(sql->ColumnValue(3))});
        }
      }
    } while (k < row_count && sql->NextRow() != 0);
    Release(p_);
    // A SID that is no key names no row: copying it could only fail, or copy another row.
    for (const auto& stored : unusable) {
      WriteLog(p_, "Warning: The NEEDS_UPDATING row of table " + table_ + " for library " +
                       target_ + " holds the SID '" + stored +
                       "', which is not a SYSTEM_ID - will remove from NEEDS_UPDATING");
      Separator(p_);
      DeleteRowsWithStoredSid(p_, table_, target_, stored, p_.run.LockOwner);
    }
    if (rows_.empty()) {
      WriteLog(p_, "No rows found in NEEDS_UPDATING for table " + table_);
      return false;
    }
    return true;
  }

  // The batch in RenameOrder by the rows' natural keys (a row that gave up a key before the row
  // that took it), else in SID order.
  void OrderRenames() {
    // The rows the row copier finds by their keys, and those of the handlers that find their row
    // under the key it had (forms, launch methods).
    if (row_handler_ != nullptr && !row_handler_->by_old_key) return;
    bool renames = false;
    for (const auto& row : rows_) {
      renames = renames || !row.old_candidate_key.empty() || !row.old_foreign_key.empty();
    }
    // Renames and moves that wait outside the batch (a batch takes at most Batch Size rows).
    RunSQL(p_, "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE " + WaitingCondition() +
                   " AND TARGET_LIBRARY = '" + Quoted(target_) + "' AND " + TableNameIn(table_) +
                   " AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '')");
    const bool waiting_renames = ValInt(FirstValue(p_)) > 0;
    Release(p_);
    if (!renames && !waiting_renames) return;
    // The natural key: the candidate column, and the candidate column of the table its one
    // foreign key part refers to.
    const std::string dictionary = "[OWNER]." + ColumnDictionary(upper_);
    const auto candidate = KeyColumns(dictionary, upper_, "C", "COLNAME");
    const auto part = KeyColumns(dictionary, upper_, "X", "COLNAME, FTBNAME");
    if (candidate.size() != 1 || part.size() > 1) return;
    std::string select = "SELECT T.SYSTEM_ID, T." + candidate[0][0];
    std::string from = " FROM [OWNER]." + table_ + " T";
    std::string parent_select;
    if (part.size() == 1) {
      const auto parent =
          KeyColumns("[OWNER]." + ColumnDictionary(part[0][1]), part[0][1], "C", "COLNAME");
      if (parent.size() != 1) return;
      select += ", R." + parent[0][0];
      from += " LEFT JOIN [OWNER]." + part[0][1] + " R ON R.SYSTEM_ID = T." + part[0][0];
      parent_select = "SELECT SYSTEM_ID, " + parent[0][0] + " FROM [OWNER]." + part[0][1];
    }
    // The key each row holds now, by SID.
    std::map<std::string, std::pair<std::string, std::string>> key_of;
    // A handler's row deleted in the source whose change is queued by its owner's key with its
    // own name as the old key (a launch method): the owner's key, by SID. The row gave up its
    // name under that owner.
    std::map<std::string, std::string> owner_of;
    auto learn_keys = [&](std::size_t from_row) {
      for (std::size_t first = from_row; first < rows_.size(); first += 1000) {
        std::string ids;
        for (std::size_t i = first; i < rows_.size() && i < first + 1000; ++i) {
          ids += (ids.empty() ? "" : ", ") + rows_[i].sid;
        }
        RunSQL(p_, select + from + " WHERE T.SYSTEM_ID IN (" + ids + ")");
        for (const auto& row : ReadRows(p_, 3)) {
          key_of[FormatWhole(Val(row[0]))] = {UCase(Trim(row[1])), UCase(Trim(row[2]))};
        }
        Release(p_);
        if (row_handler_ == nullptr || parent_select.empty()) continue;
        std::string owners;
        for (std::size_t i = first; i < rows_.size() && i < first + 1000; ++i) {
          const auto& row = rows_[i];
          if (row.old_candidate_key.empty() || key_of.count(row.sid) != 0) continue;
          owners += (owners.empty() ? "" : ", ") + row.sid;
        }
        if (owners.empty()) continue;
        RunSQL(p_, parent_select + " WHERE SYSTEM_ID IN (" + owners + ")");
        for (const auto& row : ReadRows(p_, 2)) {
          owner_of[FormatWhole(Val(row[0]))] = UCase(Trim(row[1]));
        }
        Release(p_);
      }
    };
    // The key a row gave up: the one it holds now, or its deleted row's under its owner, with
    // its old values where its change altered them.
    auto gave_up = [&](const QueueEntry& row) {
      std::pair<std::string, std::string> key;
      if (const auto owner = owner_of.find(row.sid); owner != owner_of.end()) {
        key.second = owner->second;
      } else if (const auto held = key_of.find(row.sid); held != key_of.end()) {
        key = held->second;
      }
      if (!row.old_candidate_key.empty()) key.first = UCase(row.old_candidate_key);
      if (!row.old_foreign_key.empty()) key.second = UCase(row.old_foreign_key);
      return key;
    };
    learn_keys(0);
    // A row that gave up the key a row of the batch holds now goes before it, into the batch:
    // left for a later batch, its copy would keep the key in the target, and the row holding it
    // could neither take it nor be told from it. Those it depends on in turn follow it.
    if (waiting_renames) {
      std::vector<QueueEntry> outside;
      RunSQL(p_,
             "SELECT DISTINCT SID, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM "
             "[OWNER].NEEDS_UPDATING WHERE " +
                 WaitingCondition() + " AND TARGET_LIBRARY = '" + Quoted(target_) + "' AND " +
                 TableNameIn(table_) + " AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '')");
      for (const auto& row : ReadRows(p_, 3)) {
        const std::string sid = SidKey(row[0]);
        if (!sid.empty()) outside.push_back({sid, Trim(row[1]), Trim(row[2])});
      }
      Release(p_);
      const std::size_t batch = rows_.size();
      rows_.insert(rows_.end(), outside.begin(), outside.end());
      learn_keys(batch);
      rows_.resize(batch);
      for (bool joined = true; joined;) {
        joined = false;
        std::set<std::pair<std::string, std::string>> held;
        for (const auto& row : rows_) held.insert(key_of[row.sid]);
        for (const auto& row : outside) {
          if (held.count(gave_up(row)) == 0 || gave_up(row) == key_of[row.sid]) continue;
          // A row an earlier batch of the pass passed over waits for the next pass.
          if (std::find(passed_over_.begin(), passed_over_.end(), row.sid) != passed_over_.end()) {
            continue;
          }
          bool have = false;
          for (const auto& r : rows_) {
            have = have || (r.sid == row.sid && r.old_candidate_key == row.old_candidate_key &&
                            r.old_foreign_key == row.old_foreign_key);
          }
          if (have || LockQueueEntry(p_, table_, target_, row, p_.run.LockOwner) <= 0) continue;
          rows_.push_back(row);
          joined = true;
        }
      }
    }
    // The key each row holds now and the key it gave up: its old values where its change
    // altered them.
    std::vector<std::string> holds, given_up;
    for (const auto& row : rows_) {
      const auto& key = key_of[row.sid];
      holds.push_back(key.first + "\t" + key.second);
      const auto given = gave_up(row);
      given_up.push_back(given.first + "\t" + given.second);
    }
    std::vector<QueueEntry> ordered;
    for (const std::size_t i : RenameOrder(holds, given_up)) ordered.push_back(rows_[i]);
    rows_ = std::move(ordered);
  }

  // The plainly named `columns` of `table`'s key columns of role `role` in `dictionary`.
  std::vector<std::vector<std::string>> KeyColumns(const std::string& dictionary,
                                                   const std::string& table, const char* role,
                                                   const std::string& columns) {
    RunSQL(p_, "SELECT " + columns + " FROM " + dictionary + " WHERE TBNAME = '" + Quoted(table) +
                   "' AND CMSKEY = '" + role + "'");
    const int width = columns.find(',') == std::string::npos ? 1 : 2;
    std::vector<std::vector<std::string>> rows;
    for (auto& row : ReadRows(p_, width)) {
      for (auto& value : row) value = Trim(value);
      bool plain = true;
      for (const auto& value : row) plain = plain && handlers::IsPlainName(value);
      if (plain) rows.push_back(row);
    }
    Release(p_);
    return rows;
  }

  void BuildStatementSet() {
    auto& copier = p_.queue.row_copier;
    copier.SetStatementSet(p_, kest::BuildStatementSet(p_, copier, table_));
  }

  // False when a cancel ended the batch before a row: the final release and results are skipped.
  bool RowLoop() {
    const std::int32_t k = static_cast<std::int32_t>(rows_.size());
    std::int64_t renewed = p_.ports.clock->UtcNow().ToSeconds();
    for (std::int32_t i = 1; i <= k; ++i) {
      if (Cancelled()) return false;
      QueueEntry& entry = rows_[static_cast<std::size_t>(i - 1)];
      // Its copy set aside by a row before it, the entry carries its parking key in the queue.
      if (const auto parked = p_.rowcopy.ParkedKeys.empty()
                                  ? p_.rowcopy.ParkedKeys.end()
                                  : p_.rowcopy.ParkedKeys.find(
                                        RowCopyState::DroppedKey(target_, table_, entry.sid));
          parked != p_.rowcopy.ParkedKeys.end() &&
          UCase(entry.old_candidate_key) == parked->second.first) {
        entry.old_candidate_key = parked->second.second;
      }
      const QueueEntry& row = entry;
      p_.core.RefusingLibrary.clear();
      p_.rowcopy.GivenUpKeys.clear();
      p_.rowcopy.Awaited = {};
      RefreshPendingRenames();
      const Outcome outcome = Handled([&] { return HandleRow(row); });
      // A library that refuses all work failed the row, not the row's values: the row keeps
      // its retries and waits with the rest of the batch.
      const bool refused = !p_.core.RefusingLibrary.empty();
      if (outcome.ok) {
        if (outcome.lacked.empty()) {
          ++processed_;
          ++p_.run.RunRowsProcessed;
        } else {
          // Copied in part: the row is done, since nothing queued will bring what it lacks,
          // and the pass says so.
          CopiedInPart(outcome.lacked);
        }
        // The rename has arrived: the target holds the row by its key now, and the old key no
        // more as this row's (its follow-ups find it so). Another row's rename queued away from
        // the same key still waits: the target holds the key as that row's copy.
        if (!row.old_candidate_key.empty()) {
          auto& pending = p_.rowcopy.PendingRenamesInTarget;
          if (!OtherRenameAway(row)) pending.KeyTaken(table_, row.old_candidate_key);
          pending.RenameArrived(table_, row.sid);
        }
        const bool requeue = FollowUps(row);
        // Only the queue rows of this entry that this computer locked: another entry of the
        // key, or a change queued for it while it was being copied, waits for its own turn.
        ReleaseQueueEntry(p_, source_, table_, target_, row, p_.run.LockOwner, 1);
        // Again, now that the row's own queue rows are gone: a change of a row that referred to
        // it queued meanwhile took the key it gave up from them.
        FollowGivenUpKeys(p_, source_, target_, p_.rowcopy.GivenUpKeys);
        // A follow-up that failed comes back with its person or group, now that this entry
        // has gone from the queue.
        if (requeue && ConnectLibrary(p_, source_)) RequeueParent(p_, target_, row.sid);
      } else if (!refused) {
        p_.run.SyncHadErrors = true;
        WriteLog(p_, "Error: Unable to process " + table_ + " row " + row.sid);
        Separator(p_);
        CountError();
        if (outcome.waits) {
          // It waits for a row queued for the target, which will arrive: its retries are kept,
          // and the batch's end gives it back to the queue.
          ++waiting_;
          passed_over_.push_back(row.sid);
          // The end of the pass tells a wait that this run cannot end.
          if (!p_.rowcopy.Awaited.table.empty()) p_.queue.PassWaits.push_back(p_.rowcopy.Awaited);
        } else {
          // A failed row keeps its retries, memberships and aliases too: dropped, a revoked
          // membership or a removed alias would never arrive. A row the copy gave up (it can
          // only arrive on another row's copy) goes at once.
          const bool given_up =
              p_.rowcopy.DroppedRows.count(RowCopyState::DroppedKey(target_, upper_, row.sid)) != 0;
          ReleaseQueueEntry(p_, source_, table_, target_, row, p_.run.LockOwner, given_up ? 1 : 0);
          // Its next try is the next pass's: taken again by a later batch of this one (a batch
          // that takes in the rows giving up its rows' keys), a row refused for this pass would
          // spend all its retries in it.
          passed_over_.push_back(row.sid);
        }
      }
      Separator(p_);
      if (!p_.core.RefusingLibrary.empty()) {
        EndForRefusal();
        break;
      }
      if (i % 100 == 0) EventLoop(p_);
      if (Cancelled()) break;
      // Keep the lease of the rows still to do, so that no other computer takes them back.
      const std::int64_t now = p_.ports.clock->UtcNow().ToSeconds();
      if (now - renewed >= kLockRenewalSeconds && ConnectLibrary(p_, source_)) {
        RenewLocks(p_, table_, target_, p_.run.LockOwner);
        renewed = now;
      }

      p_.KestProgress.Load();
      p_.KestProgress.LabelErrorRows.SetCount(errors_);
      ShowRowProgress(p_, k, i);
    }
    return true;
  }

  // Every further row would meet the same refusal: the batch ends, its rows wait untouched, and
  // the run counts the target as one it could not serve (the DM connection is restarted after
  // the pass).
  void EndForRefusal() {
    WriteLog(p_, "Error: Library " + p_.core.RefusingLibrary + " refuses the work (" +
                     p_.core.RefusalDescription + ") - the batch of table " + table_ +
                     " for library " + target_ + " ends and its rows stay in NEEDS_UPDATING");
    Separator(p_);
    NoteRefusal(p_, source_, table_, target_);
  }

  // What a row's handler (or a follow-up) met: its result, whether it waits for a row queued
  // for the target, and the rows the target lacks for good that it was copied without and that
  // the table's rules do not leave out.
  struct Outcome {
    bool ok = false;
    bool waits = false;
    std::vector<LackedReference> lacked;
  };
  template <typename Call>
  Outcome Handled(const Call& call) {
    p_.rowcopy.MissingReference = false;
    p_.rowcopy.LackedReferences.clear();
    Outcome outcome;
    outcome.ok = call();
    outcome.waits = p_.rowcopy.MissingReference;
    // What the table's rules leave out is normal work: the handler has said so, and the row (or
    // follow-up) is done all the same.
    for (auto& lacked : p_.rowcopy.LackedReferences) {
      if (!lacked.left_out) outcome.lacked.push_back(std::move(lacked));
    }
    p_.rowcopy.MissingReference = false;
    p_.rowcopy.LackedReferences.clear();
    return outcome;
  }

  void CountError() {
    ++errors_;
    ++p_.run.RunRowErrors;
  }

  // An error of the pass: the row (or a follow-up's rows) copied without what the target lacks.
  void CopiedInPart(const std::vector<LackedReference>& lacked) {
    NoteCopiedInPart(p_, lacked);
    CountError();
    ++told_;
  }

  // The owner table of the row `sid` when a rename of it is queued for the target, else "".
  std::string OwnerRenameQueued(const std::string& sid) {
    std::string tables;
    for (const char* owner : row_handler_->owners) {
      if (owner == nullptr) continue;
      tables +=
          std::string(tables.empty() ? "" : ", ") + "'" + owner + "', '[OWNER]." + owner + "'";
    }
    if (tables.empty()) return "";
    RunSQL(p_, "SELECT TABLE_NAME FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '" +
                   Quoted(target_) + "' AND SID = " + sid + " AND OLD_CANDIDATE_KEY <> '' AND " +
                   "TABLE_NAME IN (" + tables + ")");
    std::string owner = UCase(Trim(FirstValue(p_)));
    Release(p_);
    if (const auto dot = owner.find('.'); dot != std::string::npos) owner.erase(0, dot + 1);
    return owner;
  }

  bool HandleRow(const QueueEntry& row) {
    if (row_handler_ == nullptr) {
      return p_.queue.row_copier.SyncTableRow(p_, source_, target_, table_, row.sid,
                                              row.old_candidate_key, row.old_foreign_key);
    }
    // Until a rename of the owner queued for the target arrives, the target knows the owner by
    // its old key: found by its new one, it would seem to have nothing to rebuild. Asked as the
    // row is taken, so that a rename made while the batch runs counts too.
    if (const std::string owner = OwnerRenameQueued(row.sid); !owner.empty()) {
      ReportWaitForRenameOf(p_, table_ + " row " + row.sid, owner, row.sid);
      return false;
    }
    const bool ok = Handler(*row_handler_)(
        p_, {source_, target_, row.sid, row.old_candidate_key, row.old_foreign_key});
    if (ok) {
      p_.KestProgress.Load();
      p_.KestProgress.LabelInserts.Raise(RowsAffected(p_));
    } else if (upper_ == "PEOPLEGROUPS" && !p_.rowcopy.MissingReference &&
               ConnectLibrary(p_, source_)) {
      // A row that waits stays queued itself.
      const std::string parent = RequeueParent(p_, target_, row.sid);
      if (!parent.empty()) WaitForParent(row.sid, parent);
    }
    return ok;
  }

  // The memberships of a person (or group) the target lacks: now that it is queued for the
  // target, they wait for it with their retries kept, as any row waits for a row queued for
  // its target; counted as failures, they would be dropped before it arrives whenever its own
  // copy takes a few runs, and nothing would bring them (without Include PeopleGroups).
  void WaitForParent(const std::string& sid, const std::string& parent) {
    const std::string column = parent == "PEOPLE" ? "USER_ID" : "GROUP_ID";
    RunSQL(p_, "SELECT " + column + " FROM [OWNER]." + parent + " WHERE SYSTEM_ID = " + sid);
    const std::string key = FirstValue(p_);
    Release(p_);
    if (Trim(key).empty() || !ConnectLibrary(p_, target_)) return;
    RunSQL(p_,
           "SELECT COUNT(*) FROM [OWNER]." + parent + " WHERE " + column + " = " +
               ProtectedLiteral(key),
           CopiedValues::kProtected);
    const bool lacks = !LastStatementFailed(p_) && ValInt(FirstValue(p_)) == 0;
    Release(p_);
    if (lacks) {
      ReportQueuedReference(p_, table_ + " row " + sid, ReferencedRow(parent, column, key));
    }
    ConnectLibrary(p_, source_);
  }

  // A follow-up whose handler is not part of the program is skipped; its table's own queue
  // rows wait for it.
  template <typename Handler>
  bool Have(const Handler& handler, const char* table) {
    if (handler) return true;
    if (missing_follow_ups_.insert(table).second) {
      WriteLog(p_, std::string("Warning: No handler is available for ") + table + "; the " + table +
                       " rows of " + table_ + " are not synchronized.");
    }
    return false;
  }

  // Runs a follow-up that copies the key's rows of `table` with their owner. The queue rows it
  // answers for are those waiting when it starts: held meanwhile, they go when it succeeds and
  // wait again when it fails; a change queued while it copies waits for its own turn.
  template <typename FollowUp>
  bool Covering(const char* table, std::int32_t sid, const FollowUp& follow_up,
                bool without_old_keys = false, const std::string& parent_column = "") {
    HoldFollowUpRows(p_, source_, table, target_, sid, p_.run.LockOwner, without_old_keys,
                     parent_column);
    const bool ok = follow_up();
    ReleaseNeedsUpdatingRows(p_, source_, table, target_, -1, p_.run.LockOwner, ok ? 1 : 0);
    return ok;
  }

  // A follow-up's rows copied in part are an error of the pass, as are the memberships or
  // pairs it failed to copy (what the table's rules leave out is neither); one that waits for a
  // row queued for the target is none: that row's own copy brings them. Memberships are the
  // exception: a group's copy brings only its own members, so the key's memberships that wait
  // are queued for the target themselves and wait there with their retries kept. True when the
  // memberships failed and their person or group is to be queued again once this entry has gone.
  template <typename Call>
  bool FollowUp(const QueueEntry& row, const char* table, bool counts, const Call& call) {
    const Outcome outcome = Handled(call);
    if (!outcome.lacked.empty()) CopiedInPart(outcome.lacked);
    if (outcome.waits && std::string_view(table) == "PEOPLEGROUPS" && ConnectLibrary(p_, source_)) {
      QueueForTarget(p_, target_, table, row.sid);
    }
    if (outcome.ok || outcome.waits || !counts) return false;
    p_.run.SyncHadErrors = true;
    WriteLog(p_, std::string("Error: The ") + table + " rows of " + table_ + " row " + row.sid +
                     " could not be copied to library " + target_);
    Separator(p_);
    CountError();
    ++told_;
    NoteTableUndone(p_, table, target_,
                    std::string("the ") + table + " rows of " + table_ + " row " + row.sid +
                        " could not be copied to library " + target_,
                    /*refused=*/false);
    return true;
  }

  bool FollowUps(const QueueEntry& row) {
    // Only people, groups and applications have rows that follow them.
    const bool person_or_group = upper_ == "PEOPLE" || upper_ == "GROUPS";
    if (!person_or_group && upper_ != "APPS") return false;
    const auto& h = p_.queue.handlers;
    const std::int32_t sid = ValInt(row.sid);
    bool requeue = false;
    // What the follow-ups but the launch methods take: the key, without its old keys.
    const HandlerRow key{source_, target_, row.sid};
    if (person_or_group) {
      if (p_.KestSync.CheckIncludePGs.Value() == 1 && Have(h.SyncPeopleGroups, "PEOPLEGROUPS")) {
        requeue = FollowUp(row, "PEOPLEGROUPS", true, [&] {
          return Covering("PEOPLEGROUPS", sid, [&] { return h.SyncPeopleGroups(p_, key); });
        });
      }
      if (Have(h.SyncNetworkAliases, "NETWORK_ALIASES")) {
        FollowUp(row, "NETWORK_ALIASES", false, [&] {
          return Covering("NETWORK_ALIASES", sid, [&] { return h.SyncNetworkAliases(p_, key); });
        });
      }
      if (Have(h.SyncFormUser, "FORM_USER")) {
        FollowUp(row, "FORM_USER", false, [&] { return h.SyncFormUser(p_, key); });
      }
      if (upper_ == "GROUPS") {
        if (Have(h.SyncSearchForms, "SEARCH_FORM")) {
          FollowUp(row, "SEARCH_FORM", false, [&] { return h.SyncSearchForms(p_, key); });
        }
      } else if (Have(h.SyncUserEntryForms, "USER_ENTRY_FORM")) {
        FollowUp(row, "USER_ENTRY_FORM", false, [&] { return h.SyncUserEntryForms(p_, key); });
      }
    } else if (upper_ == "APPS") {
      if (Have(h.SyncLaunchMethods, "LAUNCH_METHODS")) {
        // Every method of the application is copied with it: their own queued rows (whose SID
        // is the method's) are done, and so are the application's own without an old key. A
        // method deleted in the source waits under the application's key with its description
        // as the old key: copying the application's methods does not remove it.
        Covering(
            "LAUNCH_METHODS", sid,
            [&] {
              return h.SyncLaunchMethods(p_,
                                         {source_, target_, row.sid, row.old_candidate_key, "", 0});
            },
            /*without_old_keys=*/true, "APP_ID");
      }
      if (Have(h.SyncCompatApps, "COMPAT_APPS")) {
        FollowUp(row, "COMPAT_APPS", true, [&] { return h.SyncCompatApps(p_, key); });
      }
    }
    return requeue;
  }

  void EndSteps() {
    p_.rowcopy.PendingRenamesInTarget.Clear();
    p_.KestSync.CheckLogMethod.SetValue(entry_verbose_);
    Separator(p_);
    UndoDictionarySwitch(p_, source_, table_, switched_);
    if (!entry_library_.empty() && !ConnectLibrary(p_, entry_library_)) {
      WriteLog(p_, "Error: Unable to connect to library " + entry_library_);
    }
    EndBatchProgress(p_);
    p_.KestSync.LabelTotal.SetCaption("");
    p_.KestSync.LabelRemaining.SetCaption("");
    p_.KestSync.LabelStatus.SetCaption(entry_status_);
  }

  Program& p_;
  const std::string source_;
  const std::string target_;
  const std::string table_;
  const std::string upper_;  // the table's rules go by the upper-cased name, as the dispatch does
  const HandlerEntry* row_handler_;  // takes the rows in place of the row copier
  const HandlerEntry* whole_table_;  // copies the table whole before the batch

  std::string entry_library_;
  std::string entry_status_;
  int entry_verbose_ = 0;
  std::vector<QueueEntry> rows_;
  bool locked_ = false;    // this call locked a batch
  bool released_ = false;  // and gave it back at its end
  std::int32_t processed_ = 0;
  std::int32_t errors_ = 0;   // rows that failed, wait or were copied in part, and follow-ups
  std::int32_t waiting_ = 0;  // of which rows that wait for rows queued for the target
  std::int32_t batches_ = 0;  // batches fetched in this pass
  std::int32_t told_ = 0;     // of which errors the end reason tells on their own
  DictionarySwitch switched_;
  bool switch_applied_ = false;
  // SIDs of rows that waited or failed: later batches of the pass leave them.
  std::vector<std::string> passed_over_;
  std::set<std::string> missing_follow_ups_;
};

}  // namespace

void ProcessTable(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table_name) {
  TableBatch(p, source_library, target_library, table_name).Run();
}

}  // namespace kest
