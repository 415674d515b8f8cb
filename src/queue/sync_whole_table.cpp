#include "queue/sync_whole_table.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "queue/queue_rows.h"
#include "queue/queue_support.h"
#include "rowcopy/column_catalogue.h"

namespace kest {

using namespace queue_support;

namespace {

struct Column {
  std::string name;
  std::string type;  // CMSTYPE: "4" number, "1" date, anything else text
  std::string cmskey;
  // Left out by KESTSYNC_EXCLUSION: not read from the source; the target keeps its own value.
  bool excluded = false;
  // A text column: the SQL object reads NULL as '', so the row query asks which values are NULL.
  bool Text() const { return type != "4" && type != "1"; }
};

// The value as a literal of its column's type; nothing for a number column whose value is not a
// plain number, which would run as SQL in the target (as "7-2", or "1, X = X --", would).
std::optional<std::string> Literal(const std::string& value, bool null, const Column& column,
                                   bool oracle) {
  if (column.type == "4") {
    const std::string number = Trim(value);
    if (number.empty()) return "NULL";
    if (!IsPlainNumber(number)) return std::nullopt;
    return number;
  }
  if (column.type == "1") {
    return oracle ? "TO_DATE('" + Quoted(value) + "', 'RRRR-MM-DD HH24:MI:SS')"
                  : "TRY_CAST('" + Quoted(value) + "' AS DATETIME)";
  }
  if (null) return "NULL";
  return "'" + Quoted(value) + "'";
}

class WholeTableCopy {
 public:
  WholeTableCopy(Program& p, const std::string& source, const std::string& target,
                 const std::string& table)
      : p_(p), source_(source), target_(target), table_(table) {}

  void Run() {
    entry_library_ = CurrentLibraryName(p_);
    const bool complete = Copy();
    AnswerForQueuedRows(complete);
    EndSteps();
  }

 private:
  // A row of either library: its values as literals (or why it cannot be written), its natural
  // key and how the log names it.
  struct Row {
    std::vector<std::string> values;  // one per column; "" for one not read
    std::string refusal;
    std::string key;
    std::string copied;  // the values of the columns a copy writes: a row's key without a key
    std::string shown;   // " (" + first column + " " + its value + ")"
  };

  // True when the target now holds exactly the rows the source held when it was read.
  bool Copy() {
    SetStatus(p_,
              "Preparing to synchronize table " + table_ + " from " + source_ + " to " + target_);
    if (!ConnectLibrary(p_, source_)) {
      WriteLog(p_, "Error: Unable to connect to library " + source_);
      return false;
    }
    SetStatus(p_, "Synchronizing table " + table_);
    // What a run of this computer that ended left locked waits again, as for any other table:
    // no live run of the computer holds rows beside this one.
    ReleaseNeedsUpdatingRows(p_, source_, table_, target_, -1, p_.run.LockOwner, 0);
    GiveBackExpiredLocks(p_, table_, target_);
    // A source that cannot be read leaves the target as it was; the run says so.
    const std::string unread =
        "table " + table_ + " could not be read in library " + source_ + ": it was not copied";
    if (!ReadColumns()) {
      Undone(unread);
      return false;
    }
    // The queued rows this copy answers for: those waiting before the source is read.
    queue_locked_ = LockWaitingRows(p_, table_, target_, p_.run.LockOwner) > 0;
    if (!ReadRows(source_, rows_)) {
      Undone(unread);
      return false;
    }
    if (rows_.empty()) {
      WriteLog(p_, "Nothing to synchronize for table " + table_);
      return false;
    }

    if (!ConnectLibrary(p_, target_)) {
      WriteLog(p_, "Error: Unable to connect to library " + target_);
      p_.run.TargetConnectFailed = true;
      Undone("library " + target_ + " could not be reached: table " + table_ + " was not copied");
      return false;
    }
    // Without the table every insert would fail one by one: say so once and leave it.
    if (!TableExists(p_, table_)) {
      WriteLog(p_, "Error: " + table_ + " table does not exist in library " + target_);
      Undone("table " + table_ + " does not exist in library " + target_);
      return false;
    }
    // The target's rows are read before they go: a row the target cannot take from the source is
    // put back. A target that cannot give them (a column the source has and it lacks) could not
    // take the source's rows either, and keeps its own.
    std::vector<Row> kept;
    p_.core.RefusingLibrary.clear();
    if (!ReadRows(target_, kept)) {
      WriteLog(p_, "Error: Table " + table_ + " in library " + target_ +
                       " cannot take the rows of library " + source_ +
                       "; the table was left as it was");
      Undone("table " + table_ + " was not copied whole to library " + target_);
      return false;
    }
    const std::string r = FormatWhole(static_cast<double>(rows_.size()));
    SetStatus(p_,
              "Processing " + r + " row(s) in " + table_ + " from " + source_ + " to " + target_);
    p_.core.RefusingLibrary.clear();
    RunSQL(p_, "DELETE FROM [OWNER]." + table_);
    // Inserting on top of rows that could not be deleted would duplicate them.
    const bool emptied = !LastStatementFailed(p_);
    Release(p_);
    if (!emptied) {
      WriteLog(p_, "Error: Unable to empty table " + table_ + " in library " + target_ +
                       "; the table was left as it was");
      Undone("table " + table_ + " was not copied whole to library " + target_);
      return false;
    }
    ShowBatchProgress(p_, table_, source_, target_, static_cast<std::int32_t>(rows_.size()));
    return Insert(kept);
  }

  bool ReadColumns() {
    RunSQL(p_,
           "SELECT DISTINCT COLNAME, CMSTYPE, FCOLNAME, FTBNAME, SYSTEM_ID, CMSKEY FROM [OWNER]." +
               ColumnDictionary(table_) + " WHERE TBNAME = '" + Quoted(table_) +
               "' ORDER BY SYSTEM_ID");
    for (const auto& row : kest::ReadRows(p_, 6)) {
      if (Trim(row[0]).empty()) continue;
      columns_.push_back({Trim(row[0]), Trim(row[1]), UCase(Trim(row[5]))});
      if (row[3] == "PROFILE") {
        WriteLog(p_, "A link to the profile table (" + row[2] + ") has been found for table name " +
                         table_);
        Separator(p_);
      }
    }
    if (columns_.empty()) {
      WriteLog(p_, "Error: No columns found for table " + table_);
      return false;
    }
    // A row is known by its candidate key; without one, by its parent key.
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].cmskey == "C" || columns_[i].cmskey == "X") key_columns_.push_back(i);
    }
    for (std::size_t i = 0; i < columns_.size() && key_columns_.empty(); ++i) {
      if (columns_[i].cmskey == "P") key_columns_.push_back(i);
    }
    return ReadExclusions();
  }

  // Marks the columns the source's KESTSYNC_EXCLUSION leaves out; a key column always goes.
  // False when they could not be read: copied whole, they would be overwritten.
  bool ReadExclusions() {
    if (!TableExists(p_, "KESTSYNC_EXCLUSION")) return true;
    RunSQL(p_, ExcludedColumnsQuery(table_));
    if (LastStatementFailed(p_)) {
      Release(p_);
      WriteLog(p_, "Error: Unable to read the column exclusions of table " + table_ +
                       " in library " + source_);
      return false;
    }
    std::set<std::string> excluded;
    for (const auto& row : kest::ReadRows(p_, 1)) excluded.insert(UCase(Trim(row[0])));
    for (auto& c : columns_) {
      const bool key = c.cmskey == "C" || c.cmskey == "X" || c.cmskey == "P";
      c.excluded = !key && excluded.count(UCase(c.name)) != 0;
      any_excluded_ = any_excluded_ || c.excluded;
    }
    return true;
  }

  // Every row of the table in the current library, `library`. False when the table cannot be
  // read. The source's excluded columns are not read: their values stay empty.
  bool ReadRows(const std::string& library, std::vector<Row>& rows) {
    const bool oracle = IsOracle(p_.core.DatabaseEngine);
    const bool own = library != source_;
    std::vector<std::size_t> read;  // the columns asked for, in the result's order
    std::string select_list, null_flags;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const auto& c = columns_[i];
      if (c.excluded && !own) continue;
      read.push_back(i);
      if (!select_list.empty()) select_list += ", ";
      // Oracle hands dates back in its session format; ask for the form the insert expects.
      select_list += oracle && c.type == "1"
                         ? "TO_CHAR(" + c.name + ", 'YYYY-MM-DD HH24:MI:SS') " + c.name
                         : c.name;
      if (c.Text()) null_flags += ", CASE WHEN " + c.name + " IS NULL THEN 1 ELSE 0 END";
    }
    RunSQL(p_, "SELECT " + select_list + null_flags + " FROM [OWNER]." + table_);
    auto* sql = Sql(p_);
    if (LastStatementFailed(p_)) {
      // A failed read is no empty table: the target keeps its rows.
      if (library == source_) {
        WriteLog(p_, "Error: Unable to read table " + table_ + " in library " + source_);
      }
      Release(p_);
      return false;
    }
    if (sql->ColumnCount() == 0 || sql->RowCount() == 0) {
      Release(p_);
      return true;
    }
    const auto c = static_cast<std::int32_t>(read.size());
    std::int32_t flags = 0;
    for (const std::size_t i : read) flags += columns_[i].Text() ? 1 : 0;
    const std::int32_t column_count = sql->ColumnCount() - flags;
    if (column_count != c && library == source_) {
      WriteLog(p_, "Warning: The column count returned from the SELECT statement (" +
                       FormatWhole(column_count) +
                       ") does not match the data dictionary column count (" + FormatWhole(c) +
                       ")");
    }
    do {
      auto& row = rows.emplace_back();
      row.values.assign(columns_.size(), "");
      std::int32_t flag = column_count;
      for (std::int32_t i = 1; i <= column_count; ++i) {
        const std::size_t at = i <= c ? read[static_cast<std::size_t>(i - 1)] : columns_.size();
        const Column column = at < columns_.size() ? columns_[at] : Column{};
        const std::string value = sql->ColumnValue(i);
        const bool null = column.Text() && i <= c && sql->ColumnValue(++flag) == "1";
        if (i == 1 && c > 0) row.shown = " (" + column.name + " " + value + ")";
        if (at >= columns_.size()) continue;
        if (auto literal = Literal(value, null, column, oracle)) {
          row.values[at] = std::move(*literal);
        } else if (row.refusal.empty()) {
          row.refusal = "holds '" + value + "' in its number column " + column.name +
                        ", which is not a number";
        }
        if (!column.excluded) row.copied += UCase(Trim(value)) + "\t";
      }
      for (const std::size_t k : key_columns_) {
        const auto pos = std::find(read.begin(), read.end(), k);
        const auto at = static_cast<std::int32_t>(pos - read.begin());
        if (pos != read.end() && at < column_count) {
          row.key += UCase(Trim(sql->ColumnValue(at + 1))) + "\t";
        }
      }
    } while (sql->NextRow() != 0);
    Release(p_);
    return true;
  }

  // Inserts the source's rows into the emptied table, putting back the target's own row of a
  // source row it could not take. True when every source row arrived.
  bool Insert(const std::vector<Row>& kept) {
    std::map<std::string, std::vector<const Row*>> kept_by_key;
    if (!key_columns_.empty()) {
      for (const auto& row : kept) kept_by_key[row.key].push_back(&row);
    }
    // An excluded column keeps the value of the target's own row of the same key (without a
    // key, of the same copied values); a row the target did not have gets NULL there.
    std::map<std::string, const Row*> own_by_key;
    if (any_excluded_) {
      for (const auto& row : kept) {
        own_by_key.emplace(key_columns_.empty() ? row.copied : row.key, &row);
      }
    }
    auto with_own_values = [&](const Row& row) {
      Row filled = row;
      const auto own = own_by_key.find(key_columns_.empty() ? row.copied : row.key);
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (!columns_[i].excluded) continue;
        filled.values[i] = own != own_by_key.end() ? own->second->values[i] : "NULL";
      }
      return filled;
    };
    std::string column_list;
    for (const auto& c : columns_) {
      if (!column_list.empty()) column_list += ", ";
      column_list += c.name;
    }
    const std::string head = "INSERT INTO [OWNER]." + table_ + " (" + column_list + ") ";
    auto write = [&](const Row& row) {
      std::string values;
      for (const auto& v : row.values) {
        if (v.empty()) continue;
        if (!values.empty()) values += ", ";
        values += v;
      }
      p_.core.RefusingLibrary.clear();
      RunSQL(p_, head + "VALUES(" + values + ")");
      const bool inserted = RowsAffected(p_) != 0;
      Release(p_);
      return inserted;
    };
    bool complete = true;
    const auto r = static_cast<std::int32_t>(rows_.size());
    for (std::int32_t j = 1; j <= r && !p_.core.Ended; ++j) {
      const Row& row = rows_[static_cast<std::size_t>(j - 1)];
      if (row.refusal.empty() && write(any_excluded_ ? with_own_values(row) : row)) {
        ++p_.run.RunRowsProcessed;
        ShowRowProgress(p_, r, j);
        continue;
      }
      complete = false;
      p_.KestProgress.Load();
      p_.KestProgress.LabelErrorRows.Raise(1);
      ++p_.run.RunRowErrors;
      WriteLog(p_, "Error: Row " + FormatWhole(j) + " of table " + table_ + row.shown + " " +
                       (row.refusal.empty()
                            ? "could not be inserted into library " + target_
                            : row.refusal + " - it is not inserted into library " + target_));
      if (!p_.core.RefusingLibrary.empty()) {
        WriteLog(p_, "Error: Library " + p_.core.RefusingLibrary + " refuses the work (" +
                         p_.core.RefusalDescription + ") - the other " + FormatWhole(r - j) +
                         " row(s) of table " + table_ + " are not inserted");
        Refused();
        return false;
      }
      // The target's own row of that key goes back rather than being lost with the DELETE.
      const auto it = kept_by_key.find(row.key);
      if (it != kept_by_key.end()) {
        for (const Row* own : it->second) {
          WriteLog(p_, write(*own) ? "Warning: The row" + own->shown + " that library " + target_ +
                                         " held in its place is put back"
                                   : "Error: The row" + own->shown + " that library " + target_ +
                                         " held in its place could not be put back");
        }
        kept_by_key.erase(it);
      }
      Undone("table " + table_ + " was not copied whole to library " + target_);
      ShowRowProgress(p_, r, j);
    }
    return complete && !p_.core.Ended;
  }

  void Undone(const std::string& text) {
    p_.run.SyncHadErrors = true;
    NoteTableUndone(p_, table_, target_, text, /*refused=*/false);
  }

  void Refused() {
    p_.run.SyncHadErrors = true;
    NoteRefusal(p_, source_, table_, target_);
  }

  // A complete copy answers for the queued rows it took: they go. Otherwise they wait, their
  // retries untouched, for the next copy.
  void AnswerForQueuedRows(bool complete) {
    if (!queue_locked_ || p_.core.Ended) return;
    ReleaseNeedsUpdatingRows(p_, source_, table_, target_, -1, p_.run.LockOwner, complete ? 1 : 0);
  }

  void EndSteps() {
    EndBatchProgress(p_);
    Separator(p_);
    if (!entry_library_.empty() && !ConnectLibrary(p_, entry_library_)) {
      WriteLog(p_, "Error: Unable to connect to library " + entry_library_);
    }
  }

  Program& p_;
  const std::string source_;
  const std::string target_;
  const std::string table_;
  std::string entry_library_;
  std::vector<Column> columns_;
  std::vector<std::size_t> key_columns_;  // the positions that make a row's key
  bool any_excluded_ = false;
  std::vector<Row> rows_;
  bool queue_locked_ = false;
};

}  // namespace

void SyncWholeTable(Program& p, const std::string& source_library,
                    const std::string& target_library, const std::string& table_name) {
  if (source_library.empty() || target_library.empty() || table_name.empty()) return;
  WholeTableCopy(p, source_library, target_library, table_name).Run();
}

}  // namespace kest
