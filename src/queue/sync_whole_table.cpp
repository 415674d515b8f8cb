#include "queue/sync_whole_table.h"

#include <optional>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"
#include "queue/queue_support.h"
#include "rowcopy/column_catalogue.h"

namespace kest {

using namespace queue_support;

namespace {

struct Column {
  std::string name;
  std::string type;  // CMSTYPE: "4" number, "1" date, anything else text
};

// The value as a literal of its column's type; nothing for a number column whose value is not a
// plain number, which would run as SQL in the target (as "7-2", or "1, X = X --", would).
std::optional<std::string> Literal(const std::string& value, const std::string& type, bool oracle) {
  if (type == "4") {
    const std::string number = Trim(value);
    if (number.empty()) return "NULL";
    if (!IsPlainNumber(number)) return std::nullopt;
    return number;
  }
  if (type == "1") {
    return oracle ? "TO_DATE('" + Quoted(value) + "', 'RRRR-MM-DD HH24:MI:SS')"
                  : "TRY_CAST('" + Quoted(value) + "' AS DATETIME)";
  }
  return "'" + Quoted(value) + "'";
}

class WholeTableCopy {
 public:
  WholeTableCopy(Program& p, const std::string& source, const std::string& target,
                 const std::string& table)
      : p_(p), source_(source), target_(target), table_(table) {}

  void Run() {
    entry_library_ = CurrentLibraryName(p_);
    Copy();
    EndSteps();
  }

 private:
  void Copy() {
    SetStatus(p_,
              "Preparing to synchronize table " + table_ + " from " + source_ + " to " + target_);
    if (!ConnectLibrary(p_, source_)) {
      WriteLog(p_, "Error: Unable to connect to library " + source_);
      return;
    }
    SetStatus(p_, "Synchronizing table " + table_);
    if (!ReadColumns()) return;
    if (!ReadRows()) return;

    if (!ConnectLibrary(p_, target_)) {
      WriteLog(p_, "Error: Unable to connect to library " + target_);
      return;
    }
    // Without the table every insert would fail one by one: say so once and leave it.
    if (!TableExists(p_, table_)) {
      WriteLog(p_, "Error: " + table_ + " table does not exist in library " + target_);
      return;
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
      Undone(true);
      return;
    }
    ShowBatchProgress(p_, table_, source_, target_, static_cast<std::int32_t>(rows_.size()));
    Insert();
  }

  bool ReadColumns() {
    RunSQL(p_, "SELECT DISTINCT COLNAME, CMSTYPE, FCOLNAME, FTBNAME, SYSTEM_ID FROM [OWNER]." +
                   ColumnDictionary(table_) + " WHERE TBNAME = '" + Quoted(table_) + "' ORDER BY SYSTEM_ID");
    for (const auto& row : kest::ReadRows(p_, 4)) {
      if (Trim(row[0]).empty()) continue;
      columns_.push_back({Trim(row[0]), Trim(row[1])});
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
    return true;
  }

  bool ReadRows() {
    const bool oracle = IsOracle(p_.core.DatabaseEngine);
    std::string select_list;
    for (const auto& c : columns_) {
      if (!select_list.empty()) select_list += ", ";
      // Oracle hands dates back in its session format; ask for the form the insert expects.
      select_list += oracle && c.type == "1"
                         ? "TO_CHAR(" + c.name + ", 'YYYY-MM-DD HH24:MI:SS') " + c.name
                         : c.name;
    }
    RunSQL(p_, "SELECT " + select_list + " FROM [OWNER]." + table_);
    auto* sql = Sql(p_);
    if (LastStatementFailed(p_)) {
      // A failed read is no empty table: the target keeps its rows.
      WriteLog(p_, "Error: Unable to read table " + table_ + " in library " + source_);
      Release(p_);
      return false;
    }
    if (sql->ColumnCount() == 0 || sql->RowCount() == 0) {
      WriteLog(p_, "Nothing to synchronize for table " + table_);
      Release(p_);
      return false;
    }
    const std::int32_t column_count = sql->ColumnCount();
    const auto c = static_cast<std::int32_t>(columns_.size());
    if (column_count != c) {
      WriteLog(p_, "Warning: The column count returned from the SELECT statement (" +
                       FormatWhole(column_count) +
                       ") does not match the data dictionary column count (" + FormatWhole(c) +
                       ")");
    }
    do {
      auto& row = rows_.emplace_back();
      for (std::int32_t i = 1; i <= column_count; ++i) {
        const std::string type =
            i <= c ? columns_[static_cast<std::size_t>(i - 1)].type : std::string();
        const std::string value = sql->ColumnValue(i);
        if (i == 1 && c > 0) row.shown = " (" + columns_[0].name + " " + value + ")";
        if (auto literal = Literal(value, type, oracle)) {
          row.values.push_back(std::move(*literal));
        } else if (row.refusal.empty()) {
          row.values.emplace_back();
          row.refusal = "holds '" + value + "' in its number column " +
                        columns_[static_cast<std::size_t>(i - 1)].name + ", which is not a number";
        }
      }
    } while (sql->NextRow() != 0);
    Release(p_);
    return true;
  }

  void Insert() {
    std::string column_list;
    for (const auto& c : columns_) {
      if (!column_list.empty()) column_list += ", ";
      column_list += c.name;
    }
    const std::string head = "INSERT INTO [OWNER]." + table_ + " (" + column_list + ") ";
    const auto r = static_cast<std::int32_t>(rows_.size());
    for (std::int32_t j = 1; j <= r && !p_.core.Ended; ++j) {
      const Row& row = rows_[static_cast<std::size_t>(j - 1)];
      std::string values;
      for (const auto& v : row.values) {
        if (v.empty()) continue;
        if (!values.empty()) values += ", ";
        values += v;
      }
      p_.core.RefusingLibrary.clear();
      bool inserted = false;
      if (row.refusal.empty()) {
        RunSQL(p_, head + "VALUES(" + values + ")");
        inserted = RowsAffected(p_) != 0;
        Release(p_);
      }
      if (!inserted) {
        p_.KestProgress.Load();
        p_.KestProgress.LabelErrorRows.Raise(1);
        ++p_.run.RunRowErrors;
        // The target's own copy of the row was deleted with the table: say so, and let the run
        // count it as work left undone, so that the next pass copies the table again.
        WriteLog(p_, "Error: Row " + FormatWhole(j) + " of table " + table_ + row.shown + " " +
                         (row.refusal.empty()
                              ? "could not be inserted into library " + target_
                              : row.refusal + " - it is not inserted into library " + target_));
        if (!p_.core.RefusingLibrary.empty()) {
          WriteLog(p_, "Error: Library " + p_.core.RefusingLibrary + " refuses the work (" +
                           p_.core.RefusalDescription + ") - the other " + FormatWhole(r - j) +
                           " row(s) of table " + table_ + " are not inserted");
          Undone(true);
          return;
        }
        Undone(false);
      } else {
        ++p_.run.RunRowsProcessed;
      }
      ShowRowProgress(p_, r, j);
    }
  }

  void Undone(bool library_failed) {
    p_.run.SyncHadErrors = true;
    NoteTableUndone(p_, table_, target_,
                    "table " + table_ + " was not copied whole to library " + target_,
                    library_failed && !p_.core.RefusingLibrary.empty());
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
  // A source row: its values as literals, or why it cannot be written, and how the log names it.
  struct Row {
    std::vector<std::string> values;
    std::string refusal;
    std::string shown;  // " (" + first column + " " + its value + ")"
  };
  std::vector<Row> rows_;
};

}  // namespace

void SyncWholeTable(Program& p, const std::string& source_library,
                    const std::string& target_library, const std::string& table_name) {
  if (source_library.empty() || target_library.empty() || table_name.empty()) return;
  WholeTableCopy(p, source_library, target_library, table_name).Run();
}

}  // namespace kest
