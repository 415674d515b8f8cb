/*
 * Turns a table's dictionary rows into catalogue entries and adds, for its foreign columns, the
 * key columns of the tables they refer to. BuildColumnCatalogue makes one builder per call; Build
 * reads the table's own columns, follows the foreign ones and sorts the outcome, stopping early
 * when a query fails. The steps share result_.entries, and foreign_list_ and referred_by_ hold
 * positions in it, so entries are only appended until the final sort. Queries share the program's
 * SQL object, so one result is read and released before the next query runs.
 */
#include "rowcopy/column_catalogue.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/text.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "rowcopy/sql_outcome.h"

namespace kest {

namespace {

constexpr const char* kOwnerPrefix = "[OWNER].";
constexpr const char* kSource = "BuildSQLStmt";

// A blank name stays empty instead of becoming a bare "[OWNER].", so an empty ftbname can stand
// for "refers to no table".
std::string Prefixed(const std::string& name) {
  return Trim(name).empty() ? "" : kOwnerPrefix + name;
}

// One row of a dictionary result: COLNAME, TBNAME, CMSKEY, CMSTYPE, FCOLNAME, FTBNAME.
struct DictionaryRow {
  std::string raw_cmskey;
  CatalogueEntry entry;
};

// CMSKEY is kept twice: untrimmed for ReadOwnColumns, which compares and logs it as stored, and
// trimmed in the entry, which FollowForeignEntry tests.
DictionaryRow ReadRow(const fusion::PCDSQL& sql) {
  DictionaryRow row;
  row.raw_cmskey = sql.ColumnValue(3);
  auto& e = row.entry;
  e.colname = Trim(sql.ColumnValue(1));
  e.tbname = Prefixed(Trim(sql.ColumnValue(2)));
  e.cmskey = Trim(row.raw_cmskey);
  e.cmstype = Trim(sql.ColumnValue(4));
  e.fcolname = Trim(sql.ColumnValue(5));
  e.ftbname = Prefixed(Trim(sql.ColumnValue(6)));
  return row;
}

// The name of the table a foreign entry refers to: its FTBNAME after the first ".".
std::string ReferencedTable(const CatalogueEntry& entry) {
  // "[OWNER].PEOPLE" gives "PEOPLE"; a name without a dot is returned whole, and an empty one
  // stays empty.
  const auto dot = entry.ftbname.find('.');
  return Trim(dot == std::string::npos ? entry.ftbname : entry.ftbname.substr(dot + 1));
}

class CatalogueBuilder {
 public:
  CatalogueBuilder(Program& p, std::string table, std::string mode)
      : p_(p), table_(std::move(table)), mode_(std::move(mode)) {}

  // Call it once per builder, since result_ is moved out. On the early return the entries are
  // unsorted and may be incomplete, so the outcome has to be checked before they are used.
  ColumnCatalogue Build() {
    if (!ReadOwnColumns() || !FollowForeignEntries()) return std::move(result_);
    HandOver();
    return std::move(result_);
  }

 private:
  void Log(const std::string& text) { WriteLog(p_, text); }
  void Separator() { WriteLog(p_, LogSeparator); }

  // Runs a dictionary query; false (with the error noted) when it did not run.
  fusion::PCDSQL* Query(const std::string& sql) {
    RunSQL(p_, sql);
    auto* s = Sql(p_);
    if (!s) {
      Fail(MissingSqlObject(kSource));
      return nullptr;
    }
    // The failure is recorded before ReleaseResults, while the statement still holds its error.
    if (StatementFailed(*s)) {
      // A template built from a partial dictionary would be kept for the program's life and
      // would copy raw keys: give up on this build instead.
      Fail(StatementError(*s, kSource));
      s->ReleaseResults();
      return nullptr;
    }
    return s;
  }

  void Fail(fusion::CallError error) {
    result_.outcome = ColumnCatalogue::Outcome::kFailed;
    result_.error = std::move(error);
  }

  // Only these four modes leave columns out; in another mode, such as SELSIDFROMKEY, the catalogue
  // keeps excluded columns too. The comparison is exact, hence the upper-cased mode.
  std::string ExclusionCondition() {
    if (mode_ != "INSERT" && mode_ != "UPDATE" && mode_ != "UPDATEFROMKEY" && mode_ != "SELECT") {
      return "";
    }
    return UnsentColumnsCondition(p_, table_);
  }

  bool ReadOwnColumns() {
    auto* sql = Query("SELECT COLNAME, TBNAME, CMSKEY, CMSTYPE, FCOLNAME, FTBNAME FROM [OWNER]." +
                      ColumnDictionary(table_) + " WHERE TBNAME = '" + Quoted(table_) + "' " +
                      ExclusionCondition() + "ORDER BY SYSTEM_ID");
    if (!sql) return false;
    // The loop below reads the current row before it asks for the next, so an empty result has to
    // be turned away here.
    if (sql->RowCount() == 0 || sql->ColumnCount() == 0) {
      sql->ReleaseResults();
      result_.outcome = ColumnCatalogue::Outcome::kNoDictionary;
      return false;
    }
    Log("Retrieving " + FormatWhole(sql->ColumnCount()) + " column(s) from " +
        FormatWhole(sql->RowCount()) + " row(s) from " + table_);
    Separator();
    const std::string upper_table = UCase(table_);
    int row_counter = 0;
    // Plain columns take their row number and foreign ones 1100, 1200 and so on, which leaves room
    // for key entries behind each. Columns A (plain), B (foreign) and C (plain) get 1, 1100 and 3;
    // B's key entries then start at 1111, so the sorted order is A, C, B, B's keys.
    int foreign_counter = 1000;
    do {
      // In a do-while, continue still evaluates the condition, so NextRow runs and the loop moves
      // on past a row without a column name.
      if (sql->ColumnValue(1).empty()) continue;
      auto [raw_cmskey, e] = ReadRow(*sql);
      e.order_no = ++row_counter;
      e.join_source = table_;
      e.join_char = p_.core.OuterJoinOperator;
      const std::string upper_column = UCase(e.colname);
      ApplySpecialHandling(upper_table, upper_column, e);
      if (raw_cmskey == "C" || raw_cmskey == "X") e.is_key = "Y";
      // The test uses CMSKEY as stored, not the value ApplySpecialHandling may have put in the
      // entry. That is why APP_ID of LAUNCH_METHODS is named here: it is followed whatever the
      // dictionary says of it.
      const bool foreign = raw_cmskey == "F" || raw_cmskey == "X" ||
                           (upper_table == "LAUNCH_METHODS" && upper_column == "APP_ID");
      if (foreign) {
        e.join_alias = aliases_.Take();
        Log("Foreign column: " + e.colname + " (" + raw_cmskey + ") Alias:" + e.join_alias);
        foreign_counter += 100;
        e.order_no = foreign_counter;
        // The position is taken before push_back, when the size is still the index this entry is
        // about to get.
        foreign_list_.push_back(result_.entries.size());
      } else {
        Log("Column: " + e.colname + " (CMSKEY: '" + raw_cmskey + "' CMSTYPE: '" +
            sql->ColumnValue(4) + "')");
      }
      result_.entries.push_back(std::move(e));
    } while (sql->NextRow() != 0);
    sql->ReleaseResults();
    return true;
  }

  // Overrides the dictionary for columns that identify a row: the entry gets the rule's CMSKEY and
  // counts as a key. Both names must arrive upper-cased, as the rules are compared exactly.
  void ApplySpecialHandling(const std::string& table, const std::string& column,
                            CatalogueEntry& e) {
    struct Rule {
      const char* table;
      const char* column;
      const char* log;
      const char* cmskey;
    };
    static const Rule kRules[] = {
        {"LAUNCH_METHODS", "DESCRIPTION", "Special Handling for Launch Method Description", "C"},
        {"LAUNCH_METHODS", "APP_ID", "Special Handling for Launch Method App_ID", "X"},
        {"FORM_USER", "FORM", "Special Handling for Form User Form", "X"},
        {"FORM_USER", "APP", "Special Handling for Launch Method Application", "X"},
    };
    for (const auto& rule : kRules) {
      if (table == rule.table && column == rule.column) {
        Log(rule.log);
        e.cmskey = rule.cmskey;
        e.is_key = "Y";
      }
    }
  }

  bool FollowForeignEntries() {
    if (foreign_list_.empty()) {
      Log("No foreign table(s) found for " + table_);
      Separator();
      return true;
    }
    Separator();
    // The list grows while it is worked through: 'X' key columns are followed in their turn.
    for (std::size_t i = 0; i < foreign_list_.size(); ++i) {
      if (!FollowForeignEntry(foreign_list_[i])) return false;
    }
    return true;
  }

  // The tables on the chain of references that led to entry `r`, its own included.
  std::set<std::string> ChainOf(std::size_t r) const {
    std::set<std::string> tables = {table_};
    for (auto it = referred_by_.find(r); it != referred_by_.end();
         it = referred_by_.find(it->second)) {
      tables.insert(ReferencedTable(result_.entries[it->second]));
    }
    tables.insert(ReferencedTable(result_.entries[r]));
    return tables;
  }

  // Adds an entry for each key column of the table that entry `r` refers to, and queues 'X' keys
  // for their own turn. False means a query failed; a reference without a table name is left as it
  // is and counts as done.
  bool FollowForeignEntry(std::size_t r) {
    const std::string referenced = ReferencedTable(result_.entries[r]);
    if (referenced.empty()) return true;
    // The gap of 10 places the key entries behind their referring entry: for order_no 1100 they
    // become 1111, 1112 and so on. An 'X' key at 1111 gets its own keys from 1122.
    int key_number = result_.entries[r].order_no + 10;
    Log("Preparing to fetch Key Information for table " + referenced);
    Separator();
    const std::string dictionary = ColumnDictionary(referenced);

    auto* sql = Query("SELECT COLNAME FROM [OWNER]." + dictionary + " WHERE TBNAME = '" +
                      Quoted(referenced) + "' AND CMSKEY = 'P'");
    if (!sql) return false;
    // Copied out before the release, because the next query replaces this result.
    const std::string parent_key = Trim(sql->ColumnValue(1));
    sql->ReleaseResults();

    Log("Fetching Key Information for table " + referenced + " (Source is " +
        result_.entries[r].tbname + ")");
    Separator();
    sql = Query("SELECT COLNAME, TBNAME, CMSKEY, CMSTYPE, FCOLNAME, FTBNAME FROM [OWNER]." +
                dictionary + " WHERE CMSKEY IN ('C', 'X') AND TBNAME = '" + Quoted(referenced) +
                "' ORDER BY SYSTEM_ID");
    if (!sql) return false;
    bool any_key = false;
    // A key column reached through another table's key ('X') still carries the name it is
    // delivered under; its look-up must name the key column of the table it refers to.
    const bool chained = referred_by_.count(r) != 0;
    do {
      // There is no row count check before this loop; an empty first value is skipped, and if no
      // key turns up any_key stays false and the fallback at the end applies.
      if (sql->ColumnValue(1).empty()) continue;
      const bool first_key = !any_key;
      any_key = true;
      auto k = ReadRow(*sql).entry;
      // `r` may move when the list grows; work on copies of what is needed from it.
      const CatalogueEntry referring = result_.entries[r];
      Log("Table: " + referenced + " Key: " + k.colname + " (" + k.cmskey + ")");
      Separator();
      k.order_no = ++key_number;
      k.parent_key = parent_key;
      k.join_source = referring.tbname;
      // The key's value is delivered under the referring column's name. For a column DEPT that
      // refers to a table with key CODE, the key entry gets candidate_key DEPT, and the DEPT entry
      // gets CODE below. If another entry is already named DEPT, the key entry goes by CODE.
      k.candidate_key = NameClashes(r, referring.colname) ? k.colname : referring.colname;
      Log("Changing new ALIAS from '' to '" + k.candidate_key + "' (" + k.cmskey + ")");
      Separator();
      k.join_alias = referring.join_alias;
      k.join_char = p_.core.OuterJoinOperator;
      // Only the first key column is noted on the referring entry. A chained entry already has a
      // candidate_key, its output name, so for it the first key overwrites that value.
      if (referring.candidate_key.empty() || (chained && first_key)) {
        result_.entries[r].candidate_key = k.colname;
        Log("Changing old ALIAS from '" + referring.candidate_key + "' to '" + k.colname + "' (" +
            referring.cmskey + ")");
        Separator();
      }
      bool follow = false;
      // An 'X' key is itself a reference: it is read from the referring entry's alias and takes a
      // new alias for the table it points to. That alias in tbname becomes the join_source of the
      // next level, which ties the joins together.
      if (k.cmskey == "X") {
        result_.entries[r].join_char = " = ";
        if (referring.is_key == "Y") k.is_key = "Y";
        k.tbname = referring.join_alias;
        k.join_alias = aliases_.Take();
        Log("Foreign column: " + k.colname + " (" + k.cmskey + ") Table: " + k.ftbname +
            " Alias:" + k.join_alias);
        Separator();
        // A key that leads back to a table already on this chain would be followed forever.
        follow = ChainOf(r).count(ReferencedTable(k)) == 0;
        if (!follow) {
          Log("Warning: Key column " + k.colname + " of table " + referenced +
              " refers back to table " + ReferencedTable(k) + " - not followed");
          Separator();
        }
      }
      // The entry is added even when it is not followed, so a circular reference ends the chain
      // but keeps the key column.
      result_.entries.push_back(std::move(k));
      if (follow) {
        // Now that the entry is in the list, its index is size() - 1. The referred_by_ link must
        // exist before its turn comes, as it marks the entry as chained and lets ChainOf find the
        // circle.
        referred_by_[result_.entries.size() - 1] = r;
        foreign_list_.push_back(result_.entries.size() - 1);
      }
    } while (sql->NextRow() != 0);
    sql->ReleaseResults();
    // Clearing the reference fields also takes away key status; order_no is kept, so the column
    // stays at its place among the foreign ones.
    if (!any_key) {
      // A referenced table without key columns: the column is copied as a plain one.
      auto& e = result_.entries[r];
      e.cmskey.clear();
      e.fcolname.clear();
      e.ftbname.clear();
      e.candidate_key.clear();
      e.join_alias.clear();
      e.join_char.clear();
      e.is_key.clear();
    }
    return true;
  }

  // Whether an entry made so far, other than the referring entry `r`, is named `colname`.
  bool NameClashes(std::size_t r, const std::string& colname) const {
    // An empty name never clashes. Only colname is compared, not the output names in
    // candidate_key.
    if (colname.empty()) return false;
    for (std::size_t i = 0; i < result_.entries.size(); ++i) {
      if (i != r && result_.entries[i].colname == colname) return true;
    }
    return false;
  }

  void HandOver() {
    auto& entries = result_.entries;
    // Reached when the dictionary's rows had no column names; the outcome remains kBuilt with an
    // empty list.
    if (entries.empty()) {
      Log("Warning: No Link tables found to process");
      Separator();
      return;
    }
    Log("Assembling " + FormatWhole(static_cast<double>(entries.size())) + " item(s) for " + mode_);
    Separator();
    // This must come last, since sorting invalidates the positions in foreign_list_ and
    // referred_by_. A stable sort keeps entries with equal numbers in the order they were made.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.order_no < b.order_no; });
  }

  Program& p_;
  const std::string table_;
  const std::string mode_;
  ColumnCatalogue result_;
  JoinAliasGenerator aliases_;
  std::vector<std::size_t> foreign_list_;
  std::map<std::size_t, std::size_t> referred_by_;  // 'X' key entry -> the entry it came from
};

}  // namespace

// The skip runs after the step, so the stored pair is ready for the next call: AR is followed by
// AT, and BX by BZ, because AS and BY are SQL keywords. AZ is followed by BA.
std::string JoinAliasGenerator::Take() {
  std::string alias{first_, second_};
  Advance();
  while ((first_ == 'A' && second_ == 'S') || (first_ == 'B' && second_ == 'Y')) Advance();
  return alias;
}

void JoinAliasGenerator::Advance() {
  if (second_ == 'Z') {
    ++first_;
    second_ = 'A';
  } else {
    ++second_;
  }
}

std::string UnsentColumnsCondition(Program& p, const std::string& table) {
  std::string condition;
  // The table is tested first because a subquery on a missing table would make the whole
  // dictionary query fail.
  if (TableExists(p, "KESTSYNC_EXCLUSION")) {
    condition = "AND COLNAME NOT IN (" + ExcludedColumnsQuery(table) + ") ";
  }
  if (table == "PEOPLE") condition += "AND COLNAME NOT IN ('LAST_LOGIN_DATE', 'LAST_LOGIN_TIME') ";
  condition += "AND COLNAME <> 'LAST_UPDATE' ";
  return condition;
}

std::string ExcludedColumnsQuery(const std::string& table) {
  // An exclusion row without a column name leaves nothing out; in NOT IN it would leave out
  // every column.
  return "SELECT DISTINCT COLNAME FROM [OWNER].KESTSYNC_EXCLUSION WHERE TBNAME = '" +
         Quoted(table) + "' AND COLNAME IS NOT NULL";
}

// The prefix test is case-sensitive; a name shorter than three characters simply does not match.
std::string ColumnDictionary(const std::string& table) {
  return table.compare(0, 3, "ZR_") == 0 ? "ZR_DOCSCOLUMN" : "DOCSCOLUMN";
}

ColumnCatalogue BuildColumnCatalogue(Program& p, const std::string& table,
                                     const std::string& mode) {
  return CatalogueBuilder(p, table, mode).Build();
}

}  // namespace kest
