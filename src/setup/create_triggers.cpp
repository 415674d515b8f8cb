// Installing the queue triggers in a source library: the queue table is checked and brought up
// to date, the trigger of every listed table is dropped, and for every ticked table the keys
// are worked out from the data dictionary and the trigger is created in the library's dialect,
// then verified and ordered; a summary ends the installation.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/sql_rewriter.h"
#include "core/table_test.h"
#include "rowcopy/column_catalogue.h"
#include "setup/queue_tables.h"
#include "setup/queue_triggers.h"
#include "setup/queue_upgrade.h"

namespace kest {

namespace {

using setup::TriggerPlan;
using setup::TriggerRun;

// A run-time error that ends the installation through its error handler.
using Failure = std::optional<fusion::CallError>;

fusion::CallError NoSqlObject() {
  return {91, kProgramName, "Object variable or With block variable not set"};
}

class TriggerInstallation {
 public:
  explicit TriggerInstallation(ui::KestLibSetup& window)
      : w_(window), p_(window.program()), engine_(p_.core.DatabaseEngine) {}

  bool Run() {
    bool result = false;
    Failure error;
    try {
      error = Steps(result);
    } catch (const std::exception& e) {
      error = fusion::CallError{-1, kProgramName, e.what()};
    }
    if (error && !p_.core.Ended) {
      Separator();
      SetStatus(p_, "Error: Unable to process this item");
      ReportError(p_, static_cast<std::int16_t>(error->number), error->source, error->description);
      result = false;
      Separator();
    }
    Separator();
    return result;
  }

 private:
  void Separator() { WriteLog(p_, LogSeparator); }
  void Status(const std::string& text) {
    SetStatus(p_, text);
    Separator();
  }
  int Box(const std::string& text, std::int32_t style) {
    return ShowMessageBox(p_, text, style, p_.core.MessageTitle);
  }

  // The first value of a query, read as the installation reads it; the results released.
  Failure QueryValue(const std::string& sql, std::string& value) {
    RunSQL(p_, sql);
    auto* s = Sql(p_);
    if (!s) return NoSqlObject();
    value = s->ColumnValue(1);
    s->ReleaseResults();
    return std::nullopt;
  }
  Failure QueryNumber(const std::string& sql, double& number) {
    std::string value;
    Failure error = QueryValue(sql, value);
    number = Val(value);
    return error;
  }
  // Runs a statement whose outcome the catalogue decides later; the results released.
  void Execute(const std::string& sql) {
    RunSQL(p_, sql);
    Release(p_);
  }
  // Runs a trigger text; the library's reason when it refused the text, else "".
  std::string Create(const std::string& text) {
    RunSQL(p_, text);
    std::string reason;
    if (auto* s = Sql(p_); s && StatementFailed(*s)) reason = Trim(s->ErrorDescription());
    Release(p_);
    return reason;
  }
  // A table whose trigger is not in place: counted, and told in the summary with its reason.
  void Refused(const std::string& line) {
    ++run_.ErrorCount;
    refusals_.push_back(line);
  }

  Failure Steps(bool& result) {
    CoreState& core = p_.core;
    const std::string library = CurrentLibraryName(p_);
    if (!TableExists(p_, "NEEDS_UPDATING")) {
      if (core.Ended) return std::nullopt;
      const std::string text =
          "Error: Unable to create KestSync triggers because the NEEDS_UPDATING table does not "
          "exist in library " +
          library;
      WriteLog(p_, text);
      Separator();
      Box(text, mb::kCritical);
      return std::nullopt;
    }
    if (IsOracle(engine_)) {
      Status("Checking Oracle Database");
      const std::string text =
          "In order to setup the Oracle triggers, you will first need to make sure that your "
          "Oracle DBA has given [OWNER] the right to create triggers in the current library. "
          "The syntax for this would be:\r\n\r\nGRANT CREATE TRIGGER TO " +
          core.LibraryOwner + "\r\n\r\nHas this been done?";
      if (ShowMessageBox(p_, text, mb::kYesNo | mb::kQuestion,
                         core.MessageTitle + " Oracle setup") != mb::kAnswerYes) {
        return std::nullopt;
      }
    }
    for (const auto column :
         {setup::QueueColumn::kOldForeignKey, setup::QueueColumn::kLastUpdate}) {
      double registered = 0;
      const QueueUpgrade upgrade = UpgradeQueueColumn(p_, column, registered);
      if (column == setup::QueueColumn::kOldForeignKey)
        run_.OldForeignKeyRegistered = registered == 1;
      if (upgrade == QueueUpgrade::kNoSqlObject) return NoSqlObject();
      if (upgrade == QueueUpgrade::kNoKey) return std::nullopt;
      if (upgrade == QueueUpgrade::kNotOwner) {
        Box(std::string("Warning! KestSync needs to add a new ") + setup::QueueColumnName(column) +
                " column to the NEEDS_UPDATING table in library " + library +
                " but cannot because you are not logged in as the SQL databsae owner. "
                "You cannot continue to use this version of KestSync until this column is "
                "added.",
            mb::kExclamation);
        return std::nullopt;
      }
    }

    run_.ArchiveAnswer = mb::kAnswerNo;
    if (TableExists(p_, "NEEDS_ARCHIVING")) {
      run_.ArchiveAnswer =
          Box("Are you setting up KestSync to process changes to an Archive library?",
              mb::kYesNo | mb::kQuestion);
    }
    for (int i = 0; i < w_.LibBox.Count(); ++i) {
      const ui::CheckBox& box = w_.LibBox.Item(i);
      if (box.Value() == 1) {
        if (!run_.TargetList.empty()) run_.TargetList += ", ";
        run_.TargetList += "'" + Quoted(box.Caption()) + "'";
      } else {
        run_.AllTargetsTicked = false;
      }
    }

    for (int i = 0; i < w_.TableBox.Count(); ++i) {
      if (core.Ended) return std::nullopt;
      const ui::CheckBox& box = w_.TableBox.Item(i);
      if (Failure error = Table(box.Caption(), box.Value() != 0)) return error;
    }
    if (core.Ended) return std::nullopt;

    const std::string summary = FormatWhole(run_.CreatedCount) + " trigger(s) created with " +
                                FormatWhole(run_.ErrorCount) + " error(s).";
    WriteLog(p_, summary);
    Separator();
    // The operator reads why a table is left without its trigger where the count is.
    std::string reasons;
    for (const auto& line : refusals_) reasons += "\r\n" + line;
    Box(summary + (reasons.empty() ? "" : "\r\n" + reasons),
        run_.ErrorCount == 0 ? mb::kInformation : mb::kExclamation);
    result = true;
    w_.FetchTables(CurrentLibraryName(p_));
    return std::nullopt;
  }

  // Drops the table's trigger and, when it is ticked, creates it anew.
  Failure Table(const std::string& table, bool ticked) {
    TriggerPlan plan;
    plan.TableName = table;
    if (table == "PEOPLEGROUPS") plan.HasAuditTable = TableExists(p_, "KEST_AUDIT_PG");
    // Two tables whose names agree in their first 15 characters share one trigger name: the
    // table that got the trigger in this installation keeps it, rather than lose it silently to
    // the other table's drop and create.
    const std::string trigger = setup::QueueTriggerName(table);
    const auto holder = trigger_tables_.find(trigger);
    const bool taken = holder != trigger_tables_.end() && holder->second != table;
    if (!taken) {
      Status("Dropping any existing trigger for " + table);
      Execute(setup::DropTriggerStatement(engine_, table));
    }
    if (!ticked) {
      WriteLog(p_, "Trigger for table " + table + " will not be created");
      Separator();
      return std::nullopt;
    }
    if (table == "POMVANE_EXCLUSION") return std::nullopt;
    WriteLog(p_, "Creating trigger for table " + table);
    Separator();
    if (taken) {
      const std::string text = "Error: Cannot create trigger - " + table +
                               " would take over the trigger " + trigger + " of table " +
                               holder->second;
      Status(text);
      Refused(text);
      return std::nullopt;
    }
    // The queue rows name the table with its owner, in a column of fixed width: a longer name
    // would be cut, and its rows never found by it.
    const std::string queued_name = std::string(OwnerOf(table, p_.core.LibraryOwner)) + "." + table;
    if (queued_name.size() > setup::kQueueTableNameWidth) {
      const std::string text = "Error: Cannot create trigger - " + table + " is queued as " +
                               queued_name + ", longer than the " +
                               FormatWhole(setup::kQueueTableNameWidth) +
                               " characters NEEDS_UPDATING.TABLE_NAME holds";
      Status(text);
      Refused(text);
      return std::nullopt;
    }
    if (setup::HasFixedTrigger(table)) {
      const std::string reason = Create(setup::FixedTriggerText(table));
      return Verify(table, reason);
    }

    plan.ParentKey = setup::MappedParentKey(table);
    if (plan.ParentKey.empty()) {
      Status("Verifying Parent Key for " + table);
      if (Failure error = QueryValue("SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table) +
                                         " WHERE TBNAME = '" + Quoted(table) + "' AND CMSKEY = 'P'",
                                     plan.ParentKey)) {
        return error;
      }
      plan.ParentKey = UCase(plan.ParentKey);
      if (plan.ParentKey.empty()) {
        Status("Error: Cannot create trigger - " + table + " has no Parent Key (ie, SYSTEM_ID)");
        return std::nullopt;
      }
      Status("Parent Key for " + table + " is " + plan.ParentKey);
    }

    if (table != "PEOPLEGROUPS" && table != "NETWORK_ALIASES") {
      if (Failure error = Keys(plan)) return error;
    }
    if (table == "PEOPLEGROUPS") {
      Status("Checking for TOBRICK groups");
      double walls = 0;
      if (Failure error = QueryNumber(
              "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE GROUP_ID LIKE 'ZZINT%'", walls)) {
        return error;
      }
      plan.WallGroupCount = static_cast<std::int32_t>(walls);
    }
    Status("Creating new trigger for " + table);

    if (IsOracle(engine_)) {
      trigger_tables_[trigger] = table;
      RunSQL(p_, setup::OracleTriggerText(run_, plan));
      if (auto* s = Sql(p_)) {
        run_.CreatedCount += s->RowsAffected();
        s->ReleaseResults();
      }
      return std::nullopt;
    }
    std::string text;
    if (table == "PEOPLEGROUPS") {
      text = setup::MembershipTriggerText(plan, p_.core.ReleaseDate);
    } else {
      bool login_time_listed = false;
      if (table == "PEOPLE") {
        double listed = 0;
        RunSQL(p_,
               "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PEOPLE' AND COLNAME = "
               "'LAST_LOGIN_TIME'");
        if (auto* s = Sql(p_)) {
          listed = Val(s->ColumnValue(1));
          s->ReleaseResults();
        }
        login_time_listed = listed == 1;
        // What else the targets receive of a person, as the row copier reads it: a login
        // changes none of it.
        RunSQL(p_, "SELECT DISTINCT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'PEOPLE' " +
                       UnsentColumnsCondition(p_, "PEOPLE") + "ORDER BY COLNAME");
        for (auto& column : ReadColumn(p_)) {
          if (!Trim(column).empty()) plan.PeopleColumns.push_back(Trim(column));
        }
        // The server compares no text, ntext, image or xml value: those columns are told by
        // the statement that sets them. A catalogue that cannot be read leaves every column
        // compared.
        RunSQL(p_,
               "SELECT name FROM syscolumns WHERE id = object_id('[OWNER].PEOPLE') AND xtype "
               "IN (34, 35, 99, 241)");
        for (auto& column : ReadColumn(p_)) {
          if (!Trim(column).empty()) plan.PeopleLargeColumns.push_back(Trim(column));
        }
      }
      text = setup::GenericTriggerText(run_, plan, p_.core.ReleaseDate, login_time_listed);
    }
    const std::string reason = Create(text);
    return Verify(table, reason);
  }

  // The candidate key, the foreign candidate key and the LAST_UPDATE column of the table.
  Failure Keys(TriggerPlan& plan) {
    const std::string& table = plan.TableName;
    const std::string where = " WHERE TBNAME = '" + Quoted(table) + "'";
    Status("Identifying Candidate Key for " + table);
    RunSQL(p_, "SELECT COLNAME FROM [OWNER]." + ColumnDictionary(table) + where +
                   " AND CMSKEY IN ('C')");
    if (!Sql(p_)) return NoSqlObject();
    const auto candidate_keys = ReadRows(p_, 1);

    if (run_.OldForeignKeyRegistered) {
      RunSQL(p_, "SELECT FTBNAME, FCOLNAME, COLNAME FROM [OWNER]." + ColumnDictionary(table) +
                     where + " AND CMSKEY IN ('X')");
      const auto foreign = ReadRows(p_, 3);
      if (foreign.size() == 1) {
        plan.ForeignTable = foreign[0][0];
        plan.ForeignColumn = foreign[0][1];
        plan.ForeignKeyColumn = foreign[0][2];
        if (Failure error = QueryValue(
                "SELECT COLNAME FROM [OWNER]." + ColumnDictionary(plan.ForeignTable) +
                    " WHERE TBNAME = '" + Quoted(plan.ForeignTable) + "' AND CMSKEY IN ('C')",
                plan.ForeignCandidateKey)) {
          return error;
        }
        plan.HasForeignKey = !plan.ForeignCandidateKey.empty();
      }
      if (!plan.HasForeignKey) plan.ForeignKeyColumn.clear();
    }

    if (candidate_keys.empty()) {
      Status("No Candidate Key Found for " + table);
    } else if (candidate_keys.size() == 1) {
      plan.CandidateKey = candidate_keys[0][0];
      plan.SingleCandidateKey = true;
    } else {
      Status("More than one key was found for " + table +
             " - cannot use the Old_Candidate_Key feature for this table");
    }
    if (plan.HasForeignKey) {
      Status("Foreign Candidate Key " + plan.ForeignKeyColumn + " found with link to " +
             plan.ForeignTable + "." + plan.ForeignColumn);
    }

    if (table != "APP_FILE_EXTNS") {
      Status("Checking for existence of LAST_UPDATE column for " + table);
      double count = 0;
      if (Failure error = QueryNumber("SELECT COUNT(*) FROM [OWNER]." + ColumnDictionary(table) +
                                          where + " AND COLNAME = 'LAST_UPDATE'",
                                      count)) {
        return error;
      }
      plan.HasLastUpdate = static_cast<std::int32_t>(count);
    }
    return std::nullopt;
  }

  // Whether a Transact-SQL trigger now exists; an existing one is ordered among the table's
  // insert triggers (not on engine 4). `reason`: why the library refused the text, if it did.
  Failure Verify(const std::string& table, const std::string& reason) {
    Status("Verifying trigger for " + table + " was created");
    double count = 0;
    if (Failure error = QueryNumber(setup::TriggerCountQuery(engine_, table), count)) return error;
    if (count != 0) {
      ++run_.CreatedCount;
      trigger_tables_[setup::QueueTriggerName(table)] = table;
      SetStatus(p_, "Trigger for " + table + " was created successfully");
      if (engine_ != 4) {
        Separator();
        Execute(setup::FiringOrderStatement(table));
      }
    } else {
      const std::string text = "Error: Trigger for " + table + " was NOT created";
      SetStatus(p_, text);
      Refused(text + (reason.empty() ? "" : ": " + reason));
    }
    Release(p_);
    Separator();
    return std::nullopt;
  }

  ui::KestLibSetup& w_;
  Program& p_;
  const std::int32_t engine_;
  TriggerRun run_;
  // The trigger names created in this installation, with the table each queues.
  std::map<std::string, std::string> trigger_tables_;
  // A line for each table left without its trigger, for the summary.
  std::vector<std::string> refusals_;
};

}  // namespace

bool ui::KestLibSetup::CreateTriggers(const std::string&) {
  return TriggerInstallation(*this).Run();
}

}  // namespace kest
