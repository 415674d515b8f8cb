#include "rowcopy/row_copier.h"

#include <algorithm>
#include <cctype>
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
#include "rowcopy/column_catalogue.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/old_key_holder.h"
#include "rowcopy/rightfax_export.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

using namespace std::string_view_literals;

namespace {

constexpr const char* kSource = "SyncTableRow";

// Where the template's first "FROM [OWNER].<table> " ends; npos when it has none. Found
// without building that text: the query is made for every row read.
std::size_t AfterFromTable(std::string_view select, std::string_view table) {
  constexpr std::string_view kFrom = "FROM [OWNER].";
  for (std::size_t at = select.find(kFrom); at != std::string_view::npos;
       at = select.find(kFrom, at + 1)) {
    const std::size_t name = at + kFrom.size();
    const std::size_t end = name + table.size();
    if (end < select.size() && select[end] == ' ' && select.substr(name, table.size()) == table) {
      return end + 1;
    }
  }
  return std::string_view::npos;
}

// Appends how the row query names the table: by its alias when the template gives it one
// ("FROM [OWNER].FOLDER F, ..."), since the table's own name is then not in scope.
void AppendRowQueryTable(std::string& query, std::string_view select, std::string_view table) {
  if (const std::size_t start = AfterFromTable(select, table); start != std::string_view::npos) {
    auto end = start;
    while (end < select.size() &&
           (std::isalnum(static_cast<unsigned char>(select[end])) || select[end] == '_')) {
      ++end;
    }
    const std::string_view word = select.substr(start, end - start);
    const bool ends_item = end == select.size() || select[end] == ',' || select[end] == ' ';
    static constexpr std::string_view kKeywords[] = {"LEFT",  "RIGHT", "INNER", "OUTER", "FULL",
                                                     "CROSS", "JOIN",  "WHERE", "ORDER", "GROUP"};
    bool keyword = false;
    for (const std::string_view k : kKeywords) keyword = keyword || EqualsNoCase(word, k);
    if (!word.empty() && ends_item && !keyword) {
      query += word;
      return;
    }
  }
  query += "[OWNER]."sv;
  query += table;
}

// Whether the row query has a WHERE clause of its own (" WHERE "). Looked for by its W: a
// search by its first byte would stop at every blank.
bool HasWhere(std::string_view select) {
  constexpr std::string_view kWhere = " WHERE ";
  for (std::size_t at = select.find('W', 1); at != std::string_view::npos;
       at = select.find('W', at + 1)) {
    if (select.compare(at - 1, kWhere.size(), kWhere) == 0) return true;
  }
  return false;
}

// The key a target's copy of the row `sid` is set aside under while another row takes its key
// (two rows that swapped their keys): no administrator's key, and the row's own.
std::string ParkingKey(const std::string& sid) {
  return "~" + sid;
}

// A column name that can stand bare in a statement.
bool handlers_plain_name(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// Keys under which a target may know a row: its old candidate key and its old parent's key,
// "" where it has the current one.
struct OldKeys {
  std::string candidate;
  std::string parent;
};

class RowCopy {
 public:
  RowCopy(Program& p, const std::string& source_library, const std::string& target_library,
          const std::string& table, const std::string& sid, const std::string& old_candidate_key,
          const std::string& old_foreign_key)
      : p_(p),
        source_library_(source_library),
        target_library_(target_library),
        table_(table),
        sid_(sid),
        old_candidate_key_(old_candidate_key),
        old_foreign_key_(old_foreign_key) {}

  bool Run() {
    if (p_.rowcopy.SelectStatement.empty()) return false;
    entry_library_ = CurrentLibraryName(p_);
    const bool result = Copy();
    // The common end: errors here are of no consequence to the result.
    Separator();
    if (!entry_library_.empty()) ConnectLibrary(p_, entry_library_);
    return result;
  }

 private:
  void Log(const std::string& text) { WriteLog(p_, text); }
  // A fixed line is made into a text only when it is to be written.
  void Log(const char* text) {
    if (LogWrites(p_, text)) WriteLog(p_, text);
  }
  // Whether a line beginning with `start` may be written: any with Verbose Logging, else only an
  // error or warning text (LogWrites), which begins with E or W. The lines of every row read or
  // written are built only then.
  bool MayLog(std::string_view start) const {
    if (p_.KestSync.CheckLogMethod.Value() == 1) return true;
    const auto first = start.find_first_not_of(' ');
    if (first == std::string_view::npos) return true;
    const char initial = static_cast<char>(start[first] | 0x20);
    return initial == 'e' || initial == 'w';
  }
  void Separator() { WriteLog(p_, LogSeparator); }
  LogSink Sink() {
    return [this](const std::string& line) { Log(line); };
  }
  // The sink of the lines that tell the values put in a statement ("Setting ... to ..."), or
  // none when they are not to be written: they are built for every column of every row.
  LogSink ValuesSink() {
    if (!MayLog("Setting ")) return {};
    return Sink();
  }

  // The error report with no run-time error pending.
  bool FailWithReport() {
    ReportError(p_, 0, "", "");
    return false;
  }
  bool FailWith(const fusion::CallError& error) {
    ReportError(p_, error.number, error.source, error.description);
    return false;
  }

  fusion::PCDSQL* Query(const std::string& sql, CopiedValues values = CopiedValues::kNone) {
    RunSQL(p_, sql, values);
    return Sql(p_);
  }

  bool Copy() {
    if (!ConnectLibrary(p_, source_library_)) {
      Log("Error: Unable to connect to library " + source_library_);
      return FailWithReport();
    }
    if (MayLog("Preparing to retrieve row ")) {
      Log("Preparing to retrieve row from table " + table_ + " in source library " +
          CurrentLibraryName(p_));
    }
    Separator();
    const auto read = ReadSourceRow();
    if (read != Read::kRow) return read == Read::kGone;
    if (!HasNaturalKey()) return false;

    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    bool settled = false;
    // A copy set aside under its parking key is this row's own, whatever its old keys say.
    if (!old_candidate_key_.empty() || queued_old_keys_ != 0) {
      if (!FindByOldKeys({{ParkingKey(sid_), old_foreign_key_}},
                         " (the key its copy was set aside under)", settled, /*parked=*/true)) {
        return false;
      }
    }
    if (!settled && (!old_candidate_key_.empty() || !old_foreign_key_.empty())) {
      if (!FindByOldKeys({{old_candidate_key_, old_foreign_key_}}, "", settled)) return false;
    }
    if (!settled && !FindByCurrentKeys()) return false;
    // A row about to be added may be known to the target by the old keys of another of its
    // changes queued since this one was locked (a rename made while a run held an edit). The
    // read of the row counted them where it could: none, and there is nothing to ask.
    if (!match_.Found && queued_old_keys_ != 0) {
      std::vector<OldKeys> queued;
      if (!QueuedOldKeys(queued)) return false;
      if (!queued.empty() && !FindByOldKeys(queued, " in a change queued for the row", settled)) {
        return false;
      }
    }
    return Write();
  }

  // --- the source row -------------------------------------------------------------------------
  enum class Read { kRow, kGone, kFailed };

  // Whether the row query `select` (with its condition on the row) gets two first columns that
  // count the changes of the row queued for the target with old keys, one for each form of the
  // table's name (an IN list of the two would build a table of its values for every row read);
  // not when the query's form leaves no place for them. Read in the same statement as the row,
  // the counts hold every change made before the row's values were read: a rename made later
  // changes nothing the copy writes. They spare a question to the source, and two library
  // switches, for each row the target lacks.
  bool CountsQueuedOldKeys(std::string_view select) const {
    // Oracle reads '' as NULL: "<> ''" would hold for no key there.
    if (!p_.core.HasNeedsUpdating || IsOracle(p_.core.DatabaseEngine)) return false;
    // The condition appended to the query begins with a blank, so a query of the bare verb
    // begins with "SELECT " too, and has no first word after it.
    if (select.size() < 7) return select.size() == 6 && EqualsNoCase(select, "SELECT");
    if (!StartsWithNoCase(select, "SELECT ")) return false;
    const std::string_view word = select.substr(7, select.find(' ', 7) - 7);
    return !EqualsNoCase(word, "DISTINCT") && !EqualsNoCase(word, "ALL") &&
           !EqualsNoCase(word, "TOP");
  }
  // The counts' columns, each followed by ", ", appended to the query after its "SELECT ".
  void AppendQueuedOldKeysColumns(std::string& query) const {
    const std::string target = Quoted(target_library_);
    const std::string table = Quoted(table_);
    for (const std::string_view owner : {""sv, "[OWNER]."sv}) {
      query += "(SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '"sv;
      query += target;
      query += "' AND TABLE_NAME = '"sv;
      query += owner;
      query += table;
      query += "' AND SID = "sv;
      query += sid_;
      query += kQueuedOldKeysEnd;
    }
  }
  // The end of each count, with the name of its column.
  static constexpr std::string_view kQueuedOldKeysEnd =
      " AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '')) AS KEST_QUEUED_OLD_KEYS, ";
  static constexpr std::int32_t kQueuedOldKeysColumns = 2;

  Read ReadSourceRow() {
    const std::string& select = p_.rowcopy.SelectStatement;
    const bool counts = CountsQueuedOldKeys(select);
    // Built in one string: the query is made for every row read. With the counts, their
    // "SELECT " stands for the query's own: the first seven bytes of the query go.
    std::string query;
    query.reserve(select.size() + 2 * table_.size() + sid_.size() + 32 +
                  (counts ? 2 * (target_library_.size() + table_.size() + sid_.size() + 200) : 0));
    std::size_t skip = 0;
    if (counts) {
      query += "SELECT "sv;
      AppendQueuedOldKeysColumns(query);
      skip = 7;
    }
    const auto put = [&](std::string_view piece) {
      const std::size_t n = std::min(skip, piece.size());
      query += piece.substr(n);
      skip -= n;
    };
    put(select);
    put(HasWhere(select) ? " AND "sv : " WHERE "sv);
    AppendRowQueryTable(query, select, table_);
    query += ".SYSTEM_ID = "sv;
    query += sid_;
    auto* sql = Query(query);
    if (!sql) {
      FailWith(MissingSqlObject(kSource));
      return Read::kFailed;
    }
    const std::string library = CurrentLibraryName(p_);
    if (StatementFailed(*sql)) {
      // Only a query that ran and found nothing says the row is gone; a failed one is retried.
      const auto error = StatementError(*sql, kSource);
      sql->ReleaseResults();
      Log("Error: Unable to read row " + sid_ + " from table " + table_ + " in library " + library +
          " - it stays in NEEDS_UPDATING");
      FailWith(error);
      return Read::kFailed;
    }
    const std::int32_t first = counts ? kQueuedOldKeysColumns + 1 : 1;
    const std::int32_t columns = sql->ColumnCount() - (first - 1);
    if (columns <= 0) {
      Log("Warning: Unable to retrieve information on row " + sid_ + " from table " + table_ +
          " in library " + library + " - will remove from NEEDS_UPDATING");
      sql->ReleaseResults();
      return Read::kGone;
    }
    if (MayLog("Retrieving values from ")) {
      Log("Retrieving values from " + FormatWhole(columns) + " columns in source library " +
          library);
    }
    Separator();
    if (counts) queued_old_keys_ = ValInt(sql->ColumnValue(1)) + ValInt(sql->ColumnValue(2));
    row_.assign(static_cast<std::size_t>(columns), {});
    for (std::int32_t i = first; i < first + columns; ++i) {
      std::string column = sql->ColumnName(i);
      if (column == "SYSTEM_ID") continue;
      auto& entry = row_[static_cast<std::size_t>(i - first)];
      entry.name = std::move(column);
      const std::string& name = entry.name;
      entry.value = ResolveQuotes(p_, sql->ColumnValue(i));
      if (table_ == "MATTER" && name == "CLIENT_ID" && entry.value.empty()) {
        sql->ReleaseResults();
        Log("Error: CLIENT_ID cannot be blank for this Matter");
        FailWithReport();
        return Read::kFailed;
      }
      if (MayLog(name)) Log(name + " value is " + entry.value);
    }
    sql->ReleaseResults();
    Separator();
    return Read::kRow;
  }

  // Whether the row can be told from the other rows of its table by its candidate key. A row
  // whose candidate-key columns are all empty cannot: looked up by them, it would be written onto
  // whichever target row has an empty key too, and rows that differ would become one. False,
  // with an error naming the row, when it cannot.
  bool HasNaturalKey() {
    const std::vector<std::string>& columns = CandidateColumns();
    if (columns.empty()) return true;
    std::string names;
    for (const auto& column : columns) {
      for (const auto& entry : row_) {
        if (UCase(entry.name) == column && !entry.value.empty()) return true;
      }
      names += (names.empty() ? "" : ", ") + column;
    }
    Log("Error: " + table_ + " row " + sid_ + " holds no value in its candidate key (" + names +
        ") - it cannot be told from the other rows of the table and is not copied");
    Separator();
    return false;
  }

  // Keys the target no longer knows the row by: it is known by its candidate key now. Noted for
  // the queue processor, which follows them in the queue.
  void NoteGivenUpKeys() {
    auto& pending = p_.rowcopy.PendingRenamesInTarget;
    // The key the row holds now, where its old keys were looked at or a rename of another row of
    // the table waits for the target (most rows need neither).
    std::string key;
    if (!candidate_column_.empty()) {
      for (const auto& entry : row_) {
        if (UCase(entry.name) == UCase(candidate_column_)) {
          key = ReplaceAll(entry.value, "''", "'");
        }
      }
    } else if (pending.AnyKeyGivenUp(table_)) {
      key = CandidateValue();
    }
    if (key.empty()) return;
    // The target's row under the key is this row's copy, whatever of the row is queued again.
    p_.rowcopy.WrittenKeys[RowCopyState::DroppedKey(target_library_, table_, sid_)] =
        UCase(Trim(key));
    // The target's row under the key the row holds now is its own copy, written just now (added
    // or updated): a rename queued away from that key by a row the target never had under it
    // (added and renamed before it arrived) makes nothing that names the key wait for it in
    // this pass, the row's own follow-ups and pairs among them.
    pending.KeyTaken(table_, key);
    if (!match_.Found || given_up_keys_.empty()) return;
    for (const auto& old_key : given_up_keys_) {
      if (UCase(Trim(old_key)) == UCase(key)) continue;
      p_.rowcopy.GivenUpKeys.push_back({table_, old_key, key});
    }
  }

  // The table's candidate-key columns in the source's dictionary (current), learned once.
  const std::vector<std::string>& CandidateColumns() {
    const std::string key = UCase(CurrentLibraryName(p_)) + ":" + UCase(table_);
    auto& known = p_.rowcopy.CandidateKeyColumns;
    if (const auto it = known.find(key); it != known.end()) return it->second;
    RunSQL(p_, "SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table_) + " WHERE TBNAME = '" +
                   Quoted(table_) + "' AND CMSKEY = 'C'");
    const bool read = !LastStatementFailed(p_);
    std::vector<std::string> columns;
    for (const auto& name : ReadColumn(p_)) {
      if (!Trim(name).empty()) columns.push_back(UCase(Trim(name)));
    }
    Release(p_);
    // A dictionary that could not be read is asked again next time.
    if (!read) {
      static const std::vector<std::string> none;
      return none;
    }
    return known.emplace(key, std::move(columns)).first->second;
  }

  // --- the target row -------------------------------------------------------------------------
  // The first value of a one-column dictionary query in the target, trimmed.
  bool DictionaryValue(const std::string& query, std::string& value) {
    auto* sql = Query(query);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    value = Trim(sql->ColumnValue(1));
    sql->ReleaseResults();
    return true;
  }

  // Fills a key query with the old keys of `keys` in place of the row's own values.
  bool FillWithOldKeys(std::string& key_query, const std::vector<KeyOverride>& keys) {
    std::string refused;
    if (FillKeyQuery(key_query, row_, keys, EmptyValue::kEmptyText, ValuesSink(), refused)) {
      return true;
    }
    for (const auto& key : keys) {
      if (key.column == refused) {
        const std::string given = ReplaceAll(key.value, "''", "'");
        return NotANumber(refused, &given);
      }
    }
    return NotANumber(refused);
  }

  // A value that would stand bare in a statement but is no number: written, it would run as
  // SQL in the target. `given` is the value when it is not the row's own (an old key).
  bool NotANumber(const std::string& column, const std::string* given = nullptr) {
    std::string value;
    for (const auto& entry : row_) {
      if (entry.name == column) value = entry.value;
    }
    if (given != nullptr) value = *given;
    Log("Error: " + table_ + " row " + sid_ + " holds '" + value + "' in its number column " +
        column + ", which is not a number - the row is not copied");
    Separator();
    return false;
  }

  // The old keys of the row's changes queued for the target, as far as this queue row lacks
  // them: a change made while this one was held, or left by a run that could not copy it, may
  // carry keys the target still knows the row by. Read from the source; false when it cannot be
  // asked.
  bool QueuedOldKeys(std::vector<OldKeys>& tries) {
    if (!ConnectLibrary(p_, source_library_)) {
      Log("Error: Unable to connect to library " + source_library_);
      return FailWithReport();
    }
    auto* sql = Query(
        "SELECT DISTINCT OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM "
        "[OWNER].NEEDS_UPDATING WHERE TABLE_NAME IN ('" +
        Quoted(table_) + "', '[OWNER]." + Quoted(table_) + "') AND TARGET_LIBRARY = '" +
        Quoted(target_library_) + "' AND SID = " + sid_);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    if (StatementFailed(*sql)) {
      const auto error = StatementError(*sql, kSource);
      sql->ReleaseResults();
      return FailWith(error);
    }
    auto add = [&](const OldKeys& keys) {
      if (keys.candidate.empty() && keys.parent.empty()) return;
      if (UCase(keys.candidate) == UCase(old_candidate_key_) &&
          UCase(keys.parent) == UCase(old_foreign_key_)) {
        return;  // tried already
      }
      for (const auto& k : tries) {
        if (UCase(k.candidate) == UCase(keys.candidate) && UCase(k.parent) == UCase(keys.parent))
          return;
      }
      tries.push_back(keys);
    };
    for (const auto& row : ReadRows(p_, 2)) {
      const OldKeys keys{Trim(row[0]), Trim(row[1])};
      add({old_candidate_key_.empty() ? keys.candidate : old_candidate_key_,
           old_foreign_key_.empty() ? keys.parent : old_foreign_key_});
      add(keys);
    }
    Release(p_);
    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    return true;
  }

  // The target's candidate column of the table and of the table its foreign key part refers to,
  // as far as `tries` need them. False when the copy cannot go on.
  bool OldKeyColumns(const std::vector<OldKeys>& tries) {
    const std::string dictionary = ColumnDictionary(table_);
    for (const auto& keys : tries) {
      if (!keys.candidate.empty() && !candidate_read_) {
        candidate_read_ = true;
        if (!DictionaryValue("SELECT COLNAME FROM [OWNER]." + dictionary + " WHERE TBNAME = '" +
                                 Quoted(table_) + "' AND CMSKEY = 'C'",
                             candidate_column_)) {
          return false;
        }
      }
      if (!keys.parent.empty() && !parent_read_) {
        parent_read_ = true;
        std::string referenced, own_column;
        if (!DictionaryValue("SELECT FTBNAME FROM [OWNER]." + dictionary + " WHERE TBNAME = '" +
                                 Quoted(table_) + "' AND CMSKEY = 'X'",
                             referenced) ||
            !DictionaryValue("SELECT COLNAME FROM [OWNER]." + dictionary + " WHERE TBNAME = '" +
                                 Quoted(table_) + "' AND CMSKEY = 'X'",
                             own_column)) {
          return false;
        }
        parent_table_ = Trim(referenced);
        if (!referenced.empty() &&
            !DictionaryValue("SELECT COLNAME FROM [OWNER]." + dictionary + " WHERE TBNAME = '" +
                                 Quoted(referenced) + "' AND CMSKEY = 'C'",
                             parent_column_)) {
          return false;
        }
        // The row's entry that carries the parent's key is named after that key, or, where the
        // row query names it after the row's own column (a launch method's APP_ID), after that.
        bool named = false;
        for (const auto& entry : row_) named = named || UCase(entry.name) == UCase(parent_column_);
        if (!named && !parent_column_.empty()) {
          for (const auto& entry : row_) {
            if (UCase(entry.name) == UCase(own_column)) parent_column_ = entry.name;
          }
        }
      }
    }
    return true;
  }

  // Looks for the target row under each set of old keys in turn (`from` tells where they come
  // from in the log); the first row found is the row's copy. `settled` when a row was found;
  // false when the copy cannot go on.
  bool FindByOldKeys(const std::vector<OldKeys>& tries, const std::string& from, bool& settled,
                     bool parked = false) {
    if (!OldKeyColumns(tries)) return false;
    for (const OldKeys& keys : tries) {
      std::vector<KeyOverride> overrides;
      if (!keys.candidate.empty()) {
        Log("Old_Candidate_Key identified as " + keys.candidate + from);
        Separator();
        if (!candidate_column_.empty()) {
          overrides.push_back({candidate_column_, ResolveQuotes(p_, keys.candidate),
                               "old candidate key " + keys.candidate});
        }
      }
      if (!keys.parent.empty()) {
        Log("Old_Foreign_Key identified as " + keys.parent + from);
        Separator();
        if (!parent_column_.empty()) {
          overrides.push_back(
              {parent_column_, ResolveQuotes(p_, keys.parent), "old foreign key " + keys.parent});
        }
      }
      if (overrides.empty()) continue;
      std::string key_query = p_.rowcopy.SelSidFromKeyStatement;
      if (!FillWithOldKeys(key_query, overrides)) return false;
      if (key_query.empty()) return true;
      std::string found;
      bool none = false;
      if (parked) {
        if (!FindParked(key_query, found)) return false;
        none = found.empty();
      } else if (!FindUnderOldKey(key_query, keys.candidate, keys.parent, found, none)) {
        return false;
      }
      // A key no row of the target holds any more: the row is known by its new one there.
      if ((none || !found.empty()) && !keys.candidate.empty()) {
        given_up_keys_.push_back(keys.candidate);
      }
      if (found.empty()) continue;
      match_.Found = true;
      match_.SystemId = found;
      settled = true;
      return true;
    }
    return true;
  }

  // The target's row under the old key in `key_query` (with `old_candidate` in its candidate
  // column, where that is one of the keys), when it is this row's own copy: its SYSTEM_ID, else
  // "". `parent` is the old key's foreign part. False when the copy cannot go on.
  bool FindUnderOldKey(const std::string& key_query, const std::string& old_candidate,
                       const std::string& parent, std::string& found, bool& none) {
    Log("Retrieving row in table " + table_ + " from target " + CurrentLibraryName(p_) +
        " by its Old Candidate Key");
    Separator();
    auto* sql = Query(key_query, CopiedValues::kProtected);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    // A look-up that fails counts as not found: the current keys are tried next.
    const std::string value = sql->ColumnValue(1);
    sql->ReleaseResults();
    found.clear();
    none = value.empty();
    if (value.empty()) {
      Log("Old Candidate Key not found");
      Separator();
      return true;
    }
    std::string holder;
    // A parent key the target holds as the copy of a parent whose rename away from it is queued
    // there names another parent in the source now (two parents that swapped their keys): the
    // source's row under the old keys is not the one the target's row stands for.
    const bool parent_renamed = !parent.empty() && !parent_table_.empty() &&
                                p_.rowcopy.PendingRenamesInTarget.KeyGivenUp(parent_table_, parent);
    if (!parent_renamed && !OldKeyHolder(old_candidate, key_query, holder)) return false;
    if (!holder.empty()) {
      Log("The row with the Old Candidate Key is the copy of row " + holder + " of library " +
          source_library_ + ", which holds that key now - it is not updated");
      Separator();
      return true;
    }
    // A key with a parent part (a matter's, under its client) is given up by another row only
    // under the same parent, which the queue's old keys do not always tell.
    bool parent_part = false;
    if (!old_candidate.empty() && !KeyHasParentPart(parent_part)) return false;
    if (!parent_part && !EarlierRenameAway(old_candidate, holder)) return false;
    if (!holder.empty()) {
      old_key_of_another_ = UCase(Trim(old_candidate));
      Log("The row with the Old Candidate Key is the copy of row " + holder + " of library " +
          source_library_ +
          ", whose change giving up that key was queued first - it is not "
          "updated");
      Separator();
      return true;
    }
    Log("Row with Old Candidate Key found - it will be updated");
    Separator();
    found = FormatWhole(Val(value));
    return true;
  }

  // The target's row under the row's parking key: only ever this row's copy, set aside there.
  bool FindParked(const std::string& key_query, std::string& found) {
    auto* sql = Query(key_query, CopiedValues::kProtected);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    const std::string value = StatementFailed(*sql) ? "" : sql->ColumnValue(1);
    sql->ReleaseResults();
    found = Trim(value).empty() ? "" : FormatWhole(Val(value));
    if (!found.empty()) {
      Log("Row set aside under its parking key found - it will be updated");
      Separator();
    }
    return true;
  }

  // The row's value in its candidate column ("" when the table has not one such column).
  std::string CandidateValue() {
    const std::vector<std::string>& columns = CandidateColumns();
    if (columns.size() != 1) return "";
    for (const auto& entry : row_) {
      if (UCase(entry.name) == columns.front()) return ReplaceAll(entry.value, "''", "'");
    }
    return "";
  }

  // The condition on the source's queue rows of this table and target, other than this row's,
  // whose rename gives up `key`.
  std::string OthersGivingUp(const std::string& key) const {
    return GivingUpKey(table_, target_library_, key) + " AND SID <> " + sid_;
  }

  // The key the row holds now is the key the target knows another row by until that row's
  // queued rename arrives (or while its failed rename waits): the target's row under it is that
  // row's copy, and the row waits for the rename rather than take it.
  bool KeyHeldForRename() {
    const std::string key = CandidateValue();
    if (key.empty()) return false;
    // The row's own old key is its own copy there, unless the copy under it was found to be
    // another row's (the row gave the key up and took it back).
    const std::string upper = UCase(Trim(key));
    if (upper == UCase(Trim(old_candidate_key_)) && upper != old_key_of_another_) return false;
    if (!p_.rowcopy.PendingRenamesInTarget.KeyGivenUp(table_, key) &&
        !GivenUpSinceTheBatchBegan(key)) {
      return false;
    }
    if (GivenUpOnlyUnderOtherParents(key)) return false;
    const std::string row = table_ + " row " + sid_;
    const std::string holder = ReferencedRow(table_, CandidateColumns().front(), key);
    // The rename given up at the retry limit since the batch began: the target keeps the key
    // as that row's copy for good, and this row cannot arrive without taking it.
    if (OthersQueuedGivingUp(key, 1) == 0) {
      Log("Error: " + row + " holds the key of " + holder + ", which library " + target_library_ +
          " holds as the copy of another row whose rename failed and was removed from "
          "NEEDS_UPDATING - the row is not copied and is removed from NEEDS_UPDATING too");
      Separator();
      p_.rowcopy.DroppedRows.insert(RowCopyState::DroppedKey(target_library_, table_, sid_));
      return true;
    }
    ReportKeyHeldForRename(p_, row, holder);
    return true;
  }

  // The renames the batch knows were read as it began. A row with a change of its own queued
  // with old keys since (renamed while the batch held it, say) was read as the source is now,
  // where another row may have given up the key it holds meanwhile: the source is asked. The
  // target is current again afterwards.
  bool GivenUpSinceTheBatchBegan(const std::string& key) {
    return queued_old_keys_ > 0 && OthersQueuedGivingUp(key, 0) > 0;
  }

  // The source's changes of other rows of the table queued for the target that give up `key`;
  // `unknown` when the source cannot be asked. The target is current again afterwards.
  std::int32_t OthersQueuedGivingUp(const std::string& key, std::int32_t unknown) {
    std::int32_t queued = unknown;
    if (ConnectLibrary(p_, source_library_)) {
      RunSQL(p_, "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE " + OthersGivingUp(key),
             CopiedValues::kProtected);
      if (!LastStatementFailed(p_)) queued = ValInt(FirstValue(p_));
      Release(p_);
    }
    ConnectLibrary(p_, target_library_);
    return queued;
  }

  // A key with a parent part (a matter's name under its client) is given up under a parent:
  // a rename away from `key` under another client leaves this row's copy under its own client
  // alone. True when every change of another row queued for the target that gives up `key`
  // does so under another parent than this row's. The parents' keys are compared as the target
  // knows them, so only while no rename of the parent table is queued for it. The target is
  // current again afterwards.
  bool GivenUpOnlyUnderOtherParents(const std::string& key) {
    if (bool parent_part = false; !KeyHasParentPart(parent_part) || !parent_part) return false;
    if (!ConnectLibrary(p_, source_library_)) {
      ConnectLibrary(p_, target_library_);
      return false;
    }
    const auto only = [&](const std::string& sql, int columns) {
      RunSQL(p_, sql, CopiedValues::kProtected);
      auto rows =
          LastStatementFailed(p_) ? std::vector<std::vector<std::string>>{} : ReadRows(p_, columns);
      Release(p_);
      if (rows.size() != 1) rows.clear();
      for (auto& row : rows) {
        for (auto& value : row) value = Trim(value);
      }
      return rows;
    };
    const auto count = [&](const std::string& sql) {
      const auto rows = only(sql, 1);
      return rows.empty() ? -1 : ValInt(rows.front().front());
    };
    bool others = false;
    const auto parent = only("SELECT COLNAME, FTBNAME FROM [OWNER]." + ColumnDictionary(table_) +
                                 " WHERE TBNAME = '" + Quoted(table_) + "' AND CMSKEY = 'X'",
                             2);
    if (!parent.empty() && handlers_plain_name(parent[0][0]) && handlers_plain_name(parent[0][1]) &&
        handlers_plain_name(table_)) {
      const std::string& own_column = parent[0][0];
      const std::string& parent_table = parent[0][1];
      const auto key_column =
          only("SELECT COLNAME FROM [OWNER]." + ColumnDictionary(parent_table) +
                   " WHERE TBNAME = '" + Quoted(parent_table) + "' AND CMSKEY = 'C'",
               1);
      std::string parent_key;
      bool named = false;
      if (!key_column.empty() && handlers_plain_name(key_column[0][0])) {
        for (const auto& entry : row_) {
          if (UCase(entry.name) == UCase(key_column[0][0]) ||
              UCase(entry.name) == UCase(own_column)) {
            parent_key = ReplaceAll(entry.value, "''", "'");
            named = true;
          }
        }
      }
      const std::string quoted_key = "'" + ProtectValue(Quoted(Trim(parent_key))) + "'";
      if (named && !Trim(parent_key).empty() &&
          count("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TARGET_LIBRARY = '" +
                ProtectValue(Quoted(target_library_)) + "' AND TABLE_NAME IN ('" +
                Quoted(parent_table) + "', '[OWNER]." + Quoted(parent_table) +
                "') AND OLD_CANDIDATE_KEY <> ''") == 0 &&
          count("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE " + OthersGivingUp(key)) > 0) {
        others =
            count("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING N WHERE " +
                  GivingUpKey(table_, target_library_, key, "N.") + " AND N.SID <> " + sid_ +
                  " AND (N.OLD_FOREIGN_KEY = " + quoted_key +
                  " OR ((N.OLD_FOREIGN_KEY = '' OR N.OLD_FOREIGN_KEY IS NULL) AND N.SID IN "
                  "(SELECT T.SYSTEM_ID FROM [OWNER]." +
                  table_ + " T JOIN [OWNER]." + parent_table + " R ON R.SYSTEM_ID = T." +
                  own_column + " WHERE R." + key_column[0][0] + " = " + quoted_key + ")))") == 0;
      }
    }
    ConnectLibrary(p_, target_library_);
    return others;
  }

  // Another row of the source that holds the old key now (OldKeyHolder): "" when there is none.
  // The target is current again afterwards. False when the source cannot be asked.
  bool OldKeyHolder(const std::string& old_key, const std::string& key_query, std::string& holder) {
    fusion::CallError error;
    if (!kest::OldKeyHolder(p_, source_library_, target_library_, table_, sid_, old_key, key_query,
                            holder, error)) {
      return FailWith(error);
    }
    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    return true;
  }

  // Whether the table's natural key has a part that is its parent's key, as the target's
  // dictionary (current) says. False when the copy cannot go on.
  bool KeyHasParentPart(bool& parent_part) {
    if (parent_part_read_.empty()) {
      std::string parent;
      if (!DictionaryValue("SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table_) +
                               " WHERE TBNAME = '" + Quoted(table_) + "' AND CMSKEY = 'X'",
                           parent)) {
        return false;
      }
      parent_part_read_ = parent.empty() ? "N" : "Y";
    }
    parent_part = parent_part_read_ == "Y";
    return true;
  }

  // Another row whose queued change gave up `old_key` first (EarlierRenameAway): "" when there
  // is none. The target is current again afterwards. False when the source cannot be asked.
  bool EarlierRenameAway(const std::string& old_key, std::string& holder) {
    fusion::CallError error;
    if (!kest::EarlierRenameAway(p_, source_library_, target_library_, table_, sid_, old_key,
                                 holder, error)) {
      return FailWith(error);
    }
    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    // That row's copy set aside under its parking key is not the one under the old key.
    if (!holder.empty() && handlers_plain_name(candidate_column_)) {
      auto* sql = Query("SELECT COUNT(*) FROM [OWNER]." + table_ + " WHERE " + candidate_column_ +
                            " = '" + ParkingKey(holder) + "'",
                        CopiedValues::kProtected);
      if (!sql) return FailWith(MissingSqlObject(kSource));
      const bool parked = !StatementFailed(*sql) && ValInt(sql->ColumnValue(1)) != 0;
      sql->ReleaseResults();
      if (parked) holder.clear();
    }
    return true;
  }

  bool FindByCurrentKeys() {
    Log("Preparing SQL Statement to find matching row");
    Separator();
    std::string key_query = p_.rowcopy.SelSidFromKeyStatement;
    // An empty key value must match an empty column: compared with IS NULL, not "= NULL".
    if (std::string refused;
        !FillKeyQuery(key_query, row_, {}, EmptyValue::kIsNull, ValuesSink(), refused)) {
      return NotANumber(refused);
    }
    Separator();
    if (key_query.empty()) {
      // A table without candidate-key columns: there is nothing to match, the row is added.
      Log("Row not found - it will be added");
      Separator();
      return true;
    }
    auto* sql = Query(key_query, CopiedValues::kProtected);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    // Codes 3, 12 and 13, and any other failure: a failed look-up must not add a second row.
    if (StatementFailed(*sql)) {
      sql->ReleaseResults();
      Log("Error: SQL problem attempting to retrieve a matching row - cannot continue");
      Separator();
      return false;
    }
    if (sql->RowCount() > 0) {
      sql->SetRow(1);
      const std::string found = sql->ColumnValue(1);
      if (KeyHeldForRename()) {
        sql->ReleaseResults();
        return false;
      }
      if (MayLog("Row found ")) Log("Row found with System_ID " + found + " - it will be updated");
      Separator();
      match_.Found = true;
      match_.SystemId = FormatWhole(Val(found));
    } else {
      Log("Row not found - it will be added");
      Separator();
    }
    sql->ReleaseResults();
    return true;
  }

  // --- the write ------------------------------------------------------------------------------
  // The first entry whose upper-cased name begins with `column`; null when there is none.
  SourceRowEntry* EntryFor(const std::string& column) {
    for (auto& entry : row_) {
      if (StartsWith(UCase(entry.name), column)) return &entry;
    }
    return nullptr;
  }

  // A person without a primary group gets DOCS_USERS; the two options of the main window force
  // the primary library and the document server to the target's. False when the copy cannot
  // go on.
  bool PeopleRules() {
    if (table_ != "PEOPLE") return true;
    if (auto* group = EntryFor("PRIMARY_GROUP"); group && group->value.empty()) {
      Log("Forcing Primary Group to DOCS_USERS");
      Separator();
      group->value = "DOCS_USERS";
    }
    const auto& w = p_.KestSync;
    if (auto* lib = EntryFor("PRIMARY_LIB"); lib && w.CheckForcePrimaryLib.Ticked()) {
      if (UCase(target_library_) != UCase(lib->value)) {
        Log("Forcing Primary Library to " + target_library_);
        lib->value = ResolveQuotes(p_, target_library_);
      } else {
        Log("Not Overriding Primary Library - set to " + lib->value);
      }
      Separator();
    }
    if (auto* docsrvr = EntryFor("TARGET_DOCSRVR"); docsrvr && w.CheckForceTargetDocsrvr.Ticked()) {
      auto* sql = Query(
          "SELECT LOCATION FROM [OWNER].DOCSERVERS WHERE SYSTEM_ID = (SELECT PRIMARY_DOCSRVR "
          "FROM [OWNER].DOCSPARMS)");
      if (!sql) return FailWith(MissingSqlObject(kSource));
      if (StatementFailed(*sql)) {
        const auto error = StatementError(*sql, kSource);
        sql->ReleaseResults();
        return FailWith(error);
      }
      const std::string location = ResolveQuotes(p_, sql->ColumnValue(1));
      sql->ReleaseResults();
      // A target without a default document server keeps the person's own.
      if (!location.empty()) {
        Log("Forcing Default Docsrvr to " + location);
        docsrvr->value = location;
      }
      Separator();
    }
    return true;
  }

  // A row found under an old key whose new key another row of the target holds: when that row
  // is the copy of a row whose rename away from the key is queued for the target (two rows that
  // swapped their keys), it is set aside under its own parking key, where its rename finds it,
  // so that the key is free for this row. Otherwise nothing is done, and the update meets the
  // target's unique key as it would. False when the copy cannot go on.
  bool SetAsideHolderOfNewKey() {
    // Only a row whose rename is queued changes its key here.
    if (old_candidate_key_.empty() && queued_old_keys_ == 0) return true;
    const std::string key = CandidateValue();
    if (key.empty() || !p_.rowcopy.PendingRenamesInTarget.KeyGivenUp(table_, key)) return true;
    std::string key_query = p_.rowcopy.SelSidFromKeyStatement;
    if (std::string refused; !FillKeyQuery(
            key_query, row_, {}, EmptyValue::kIsNull, [](const std::string&) {}, refused)) {
      return true;
    }
    if (key_query.empty()) return true;
    auto* sql = Query(key_query, CopiedValues::kProtected);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    const std::string value = StatementFailed(*sql) ? "" : sql->ColumnValue(1);
    sql->ReleaseResults();
    if (Trim(value).empty()) return true;
    const std::string holder_copy = FormatWhole(Val(value));
    if (holder_copy == match_.SystemId) return true;
    // The row of the source whose queued rename gives the key up.
    if (!ConnectLibrary(p_, source_library_)) {
      Log("Error: Unable to connect to library " + source_library_);
      return FailWithReport();
    }
    RunSQL(p_, "SELECT DISTINCT SID FROM [OWNER].NEEDS_UPDATING WHERE " + OthersGivingUp(key),
           CopiedValues::kProtected);
    std::vector<std::string> holders;
    for (const auto& id : ReadColumn(p_)) {
      if (!Trim(id).empty()) holders.push_back(FormatWhole(Val(id)));
    }
    Release(p_);
    // A launch method's deletion is queued by its application's key, with the method's name as
    // the old key: no rename. The copy under the name goes with that row's own turn (its
    // handler deletes it), and is not set aside where nothing would find it.
    bool renamed = holders.size() == 1;
    if (renamed && UCase(table_) == "LAUNCH_METHODS") {
      RunSQL(p_, "SELECT COUNT(*) FROM [OWNER]." + table_ + " WHERE SYSTEM_ID = " + holders.front(),
             CopiedValues::kProtected);
      renamed = !LastStatementFailed(p_) && ValInt(FirstValue(p_)) != 0;
      Release(p_);
    }
    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    // Two rows that gave the key up (which of them the copy is cannot be told), or a deletion.
    if (!renamed) return true;
    if (candidate_column_.empty() &&
        !DictionaryValue("SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table_) +
                             " WHERE TBNAME = '" + Quoted(table_) + "' AND CMSKEY = 'C'",
                         candidate_column_)) {
      return false;
    }
    if (!handlers_plain_name(candidate_column_)) return true;
    const std::string parking = ParkingKey(holders.front());
    Log("Setting row " + holder_copy + " of table " + table_ + " in library " +
        CurrentLibraryName(p_) + " aside under the key " + parking + ": it is the copy of row " +
        holders.front() + " of library " + source_library_ +
        ", whose rename queued for it gives up the key " + key);
    Separator();
    auto* park = Query("UPDATE [OWNER]." + table_ + " SET " + candidate_column_ + " = '" + parking +
                           "' WHERE SYSTEM_ID = " + holder_copy,
                       CopiedValues::kProtected);
    if (!park) return FailWith(MissingSqlObject(kSource));
    const bool parked = !StatementFailed(*park) && park->RowsAffected() == 1;
    park->ReleaseResults();
    if (!parked) {
      Log("Error: Row " + holder_copy + " of table " + table_ + " could not be set aside");
      Separator();
      return true;
    }
    // The target holds the key as the set-aside row's copy no more: what names the key in the
    // rest of the pass names this row there, as it does in the source (its follow-ups, pairs
    // and launch methods among them).
    p_.rowcopy.PendingRenamesInTarget.KeyTaken(table_, key);
    // So do the set-aside row's own changes queued for the target: the key it gave up is this
    // row's there now. A change of a row referring to it, queued while they wait (or while a run
    // holds them after writing it), takes the key the target knows it by from them.
    // Changes another run holds are left to it: they are known to it by their old keys.
    if (ConnectLibrary(p_, source_library_)) {
      RunSQL(p_,
             "UPDATE [OWNER].NEEDS_UPDATING SET OLD_CANDIDATE_KEY = '" + parking + "' WHERE " +
                 GivingUpKey(table_, target_library_, key) + " AND SID = " + holders.front() +
                 " AND (((STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR LOCKED_BY IS "
                 "NULL)) OR LOCKED_BY = '" +
                 ProtectValue(Quoted(p_.run.LockOwner)) + "')",
             CopiedValues::kProtected);
      Release(p_);
      p_.rowcopy.ParkedKeys[RowCopyState::DroppedKey(target_library_, table_, holders.front())] = {
          UCase(Trim(key)), parking};
    }
    if (!ConnectLibrary(p_, target_library_)) {
      Log("Error: Unable to connect to library " + target_library_);
      return FailWithReport();
    }
    // The changes queued for the target of rows that name the set-aside row by the key it gave
    // up (their old parent's key) name it by its parking key now, as the target does: else they
    // would find this row under that key. Its rename takes them on to its new key.
    FollowGivenUpKeys(p_, source_library_, target_library_, {{table_, key, parking}});
    return true;
  }

  static bool WriteSucceeded(const fusion::PCDSQL& sql) {
    return sql.RowsAffected() != 0 || sql.ErrorNumber() == 0 || sql.ErrorNumber() == 9;
  }

  // Runs the INSERT or UPDATE and counts what it wrote; false when it failed.
  bool RunWrite(const std::string& statement, bool insert) {
    auto* sql = Query(statement, CopiedValues::kProtected);
    if (!sql) return FailWith(MissingSqlObject(kSource));
    const bool written = WriteSucceeded(*sql);
    if (written) {
      auto& progress = p_.KestProgress;
      progress.Load();
      ui::KestProgress::RaiseCounter(insert ? progress.LabelInserts : progress.LabelUpdates,
                                     sql->RowsAffected());
    } else {
      Log(std::string("Error: Row not ") + (insert ? "inserted" : "updated") +
          " (Error code:" + FormatWhole(sql->ErrorNumber()) + ")");
      Separator();
    }
    sql->ReleaseResults();
    return written;
  }

  bool Write() {
    std::string statement = match_.Found ? p_.rowcopy.UpdateStatement : p_.rowcopy.InsertStatement;
    if (!PeopleRules()) return false;
    if (std::string refused;
        !FillStatement(statement, row_, IsOracle(p_.core.DatabaseEngine), ValuesSink(), refused)) {
      return NotANumber(refused);
    }
    if (!ResolveReferenceLookups(p_, statement, table_ + " row " + sid_, source_library_))
      return false;
    if (TrimView(statement).empty()) {
      Log("Error: SQL Text is incomplete or empty - cannot process this row");
      Separator();
      return false;
    }
    const std::string library = CurrentLibraryName(p_);
    if (!match_.Found) {
      if (Contains(statement, kNewKeyPlaceholder)) {
        if (MayLog("Obtaining a System_ID ")) {
          Log("Obtaining a System_ID for inserting a new " + table_ + " row into library " +
              library);
        }
        Separator();
        auto* sql = Sql(p_);
        if (!sql) return FailWith(MissingSqlObject(kSource));
        const std::int32_t key = NextSystemKey(p_);
        match_.SystemId = FormatWhole(key);
        if (MayLog("GetNextKey ")) Log("GetNextKey returned " + match_.SystemId);
        Separator();
        if (key <= 0) {
          Log("Error: Unable to retrieve System_ID for inserting new row - cannot continue.\r\n"
              "(Note: This is a known OpenText issue described in SD017875)");
          Separator();
          return false;
        }
        ReplaceFirst(statement, kNewKeyPlaceholder, match_.SystemId);
      }
      if (MayLog("Adding new row ")) Log("Adding new row with System_ID " + match_.SystemId);
      Separator();
    } else {
      if (!SetAsideHolderOfNewKey()) return false;
      statement += " WHERE [OWNER]."sv;
      statement += table_;
      statement += ".SYSTEM_ID = "sv;
      statement += match_.SystemId;
      if (MayLog("Updating existing ")) {
        Log("Updating existing " + table_ + " row with System_ID " + match_.SystemId +
            " in library " + library);
      }
      Separator();
    }
    if (!RunWrite(statement, !match_.Found)) return false;
    NoteGivenUpKeys();
    // Followed at once, so that a run that ends here leaves no queued change naming the old key.
    FollowGivenUpKeys(p_, source_library_, target_library_, p_.rowcopy.GivenUpKeys);
    const auto export_error = ExportRightFaxLine(p_, table_, match_.Found, match_.SystemId);
    if (export_error.Failed()) return FailWith(export_error);
    return true;
  }

  Program& p_;
  const std::string& source_library_;
  const std::string& target_library_;
  const std::string& table_;
  const std::string& sid_;
  const std::string& old_candidate_key_;
  const std::string& old_foreign_key_;
  std::string entry_library_;
  SourceRow row_;
  TargetMatch match_;
  // The target's candidate column of the table and of its parent, read when old keys need them.
  std::string candidate_column_;
  std::string parent_column_;
  std::string parent_table_;  // the table the parent's key names
  bool candidate_read_ = false;
  bool parent_read_ = false;
  std::string parent_part_read_;            // "Y" or "N" once KeyHasParentPart has read it
  std::vector<std::string> given_up_keys_;  // old candidate keys the target holds no more
  // An old key of the row's own whose copy in the target is another row's, whose change giving
  // it up was queued first (upper-cased; "" when none).
  std::string old_key_of_another_;
  // The row's changes queued for the target with old keys as its read counted them; -1 when
  // the read did not count them.
  std::int32_t queued_old_keys_ = -1;
};

}  // namespace

void FollowGivenUpKeys(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::vector<GivenUpKey>& keys) {
  if (keys.empty()) return;
  const std::string entry_library = CurrentLibraryName(p);
  if (ConnectLibrary(p, source_library)) {
    for (const auto& given_up : keys) {
      std::set<std::string> children;
      for (const std::string& dictionary :
           std::set<std::string>{"DOCSCOLUMN", ColumnDictionary(given_up.table)}) {
        RunSQL(p, "SELECT DISTINCT TBNAME FROM [OWNER]." + dictionary +
                      " WHERE CMSKEY = 'X' AND FTBNAME = '" + Quoted(given_up.table) + "'");
        for (const auto& child : ReadColumn(p)) {
          if (!Trim(child).empty()) children.insert(UCase(Trim(child)));
        }
        Release(p);
      }
      for (const auto& child : children) {
        RunSQL(p,
               "UPDATE [OWNER].NEEDS_UPDATING SET OLD_FOREIGN_KEY = '" +
                   ProtectValue(Quoted(given_up.new_key)) + "' WHERE TARGET_LIBRARY = '" +
                   ProtectValue(Quoted(target_library)) + "' AND TABLE_NAME IN ('" + Quoted(child) +
                   "', '[OWNER]." + Quoted(child) + "') AND OLD_FOREIGN_KEY = '" +
                   ProtectValue(Quoted(given_up.old_key)) + "'",
               CopiedValues::kProtected);
        Release(p);
      }
    }
  }
  if (!entry_library.empty()) ConnectLibrary(p, entry_library);
}

bool SyncTableRow(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table, const std::string& sid,
                  const std::string& old_candidate_key, const std::string& old_foreign_key) {
  return RowCopy(p, source_library, target_library, table, sid, old_candidate_key, old_foreign_key)
      .Run();
}

}  // namespace kest
