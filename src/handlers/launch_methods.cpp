#include "handlers/launch_methods.h"

#include <map>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/rename_order.h"

namespace kest {

namespace {

using handlers::HandlerCall;

constexpr const char* kTable = "LAUNCH_METHODS";

// The launch methods of one application in the source, as whole numbers.
bool ApplicationRows(HandlerCall& call, const std::string& app, std::vector<std::string>& rows) {
  std::string counted;
  if (!call.Value("SELECT COUNT(*) FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + app, counted)) {
    return false;
  }
  const std::int32_t count = ValInt(counted);
  if (count == 0) return true;
  std::vector<std::string> ids;
  if (!call.List("SELECT SYSTEM_ID FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + app, ids)) {
    return false;
  }
  for (const auto& id : ids) {
    if (static_cast<std::int32_t>(rows.size()) == count) break;
    if (!id.empty()) rows.push_back(handlers::WholeKey(id));
  }
  return true;
}

// The old keys a row's own queued rename or move for `target` carries ("" for none), from the
// source's queue (current). Copied without them, a renamed or moved row would be added a second
// time.
bool QueuedOldKeys(HandlerCall& call, const std::string& target, const std::string& sid,
                   std::string& old_key, std::string& old_parent) {
  handlers::Rows keys;
  if (!call.Query("SELECT OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY FROM [OWNER].NEEDS_UPDATING WHERE "
                  "(TABLE_NAME = 'LAUNCH_METHODS' OR TABLE_NAME = '[OWNER].LAUNCH_METHODS') AND "
                  "TARGET_LIBRARY = '" +
                      call.Literal(target) + "' AND SID = " + sid,
                  2, keys)) {
    return false;
  }
  old_key.clear();
  old_parent.clear();
  for (const auto& row : keys) {
    if (old_key.empty()) old_key = Trim(row[0]);
    if (old_parent.empty()) old_parent = Trim(row[1]);
  }
  return true;
}

// The application's methods in the order to copy them: a method renamed from a description
// another method of the application holds now goes first (RenameOrder).
bool OrderRenames(HandlerCall& call, const std::string& app, std::vector<std::string>& rows,
                  std::vector<std::string>& old_keys, std::vector<std::string>& old_parents) {
  bool renamed = false;
  for (const auto& key : old_keys) renamed = renamed || !key.empty();
  if (!renamed) return true;
  handlers::Rows described;
  if (!call.Query("SELECT SYSTEM_ID, DESCRIPTION FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + app,
                  2, described)) {
    return false;
  }
  std::map<std::string, std::string> description;
  for (const auto& row : described) description[handlers::WholeKey(row[0])] = UCase(Trim(row[1]));
  std::vector<std::string> holds, gave_up;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    holds.push_back(description[rows[i]]);
    gave_up.push_back(UCase(old_keys[i]));
  }
  std::vector<std::string> ordered_rows, ordered_keys, ordered_parents;
  for (const std::size_t i : RenameOrder(holds, gave_up)) {
    ordered_rows.push_back(rows[i]);
    ordered_keys.push_back(old_keys[i]);
    ordered_parents.push_back(old_parents[i]);
  }
  rows = std::move(ordered_rows);
  old_keys = std::move(ordered_keys);
  old_parents = std::move(ordered_parents);
  return true;
}

// Copies the rows through the row copier with the table's templates in force, each with its old
// candidate key and its old application's key; the set in force on entry is put back.
bool CopyRows(HandlerCall& call, const std::string& source, const std::string& target,
              const std::vector<std::string>& rows, const std::vector<std::string>& old_keys,
              const std::vector<std::string>& old_parents) {
  Program& p = call.program();
  const RowCopier& copier = p.queue.row_copier;
  if (!copier.Available()) {
    call.Log("Error: SQL Statements NOT created to process the current row");
    return false;
  }
  const StatementSet saved = p.rowcopy.CurrentStatements();
  const StatementSet own = BuildStatementSet(p, copier, kTable);
  copier.SetStatementSet(p, own);
  bool copied = true;
  if (own.SelectStatement.empty() || own.UpdateStatement.empty() || own.InsertStatement.empty() ||
      own.SelSidFromKeyStatement.empty()) {
    call.Log("Error: SQL Statements NOT created to process the current row");
    copied = false;
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!copier.SyncTableRow(p, source, target, kTable, rows[i], old_keys[i], old_parents[i])) {
        call.Status("Error: Unable to synchronize Launch_Methods");
        copied = false;
      }
    }
  }
  copier.SetStatementSet(p, saved);
  return copied;
}

// A launch method deleted in the source is queued by its application's key with its
// description as the old key (its own row is gone and names nothing), and, when a move of it
// was queued, with the name of the application it left as the old foreign key. When `key` names
// no launch method but an application, the method of that name goes from that application (or
// the one it left) in the target, unless the source application of that name has one of that
// name again. `handled` when it was such a key; false when the call cannot go on.
bool RemoveDeleted(HandlerCall& call, const std::string& target, const std::string& key,
                   const std::string& description, const std::string& left_application,
                   bool& handled) {
  handled = false;
  std::string count, application;
  if (!call.Value("SELECT COUNT(*) FROM [OWNER].LAUNCH_METHODS WHERE SYSTEM_ID = " + key, count)) {
    return false;
  }
  if (ValInt(count) != 0) return true;
  if (!call.Value("SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + key, application)) {
    return false;
  }
  if (Trim(application).empty()) return true;
  handled = true;
  // Known by its application's old name while a rename of the application waits.
  if (left_application.empty() &&
      WaitsForRenameOf(call.program(), "LAUNCH_METHODS row " + key, "APPS", key)) {
    return false;
  }
  // The name the method is known by is its candidate key, as the trigger that queued it took it.
  std::string column;
  if (!call.Value("SELECT COLNAME FROM [OWNER].DOCSCOLUMN WHERE TBNAME = 'LAUNCH_METHODS' AND "
                  "CMSKEY = 'C'",
                  column)) {
    return false;
  }
  column = Trim(column);
  if (!handlers::IsPlainName(column)) column = "DESCRIPTION";
  const std::string named = " AND " + column + " = '" + call.Literal(description) + "'";
  if (!left_application.empty()) application = left_application;
  // A method of that name whose rename or move to it is queued for the target is known there by
  // another name or application: it is not the target's method of that name.
  const std::string app_literal = call.Literal(Trim(application));
  const std::string description_literal = call.Literal(UCase(Trim(description)));
  if (!call.Value(
          "SELECT COUNT(*) FROM [OWNER].LAUNCH_METHODS L WHERE L.APP_ID IN (SELECT SYSTEM_ID "
          "FROM [OWNER].APPS WHERE APPLICATION = '" +
              app_literal + "')" + named +
              " AND NOT EXISTS (SELECT 1 FROM [OWNER].NEEDS_UPDATING Q WHERE Q.TABLE_NAME IN "
              "('LAUNCH_METHODS', '[OWNER].LAUNCH_METHODS') AND Q.TARGET_LIBRARY = '" +
              call.Literal(target) +
              "' AND Q.SID = L.SYSTEM_ID AND ((Q.OLD_CANDIDATE_KEY <> '' AND "
              "UPPER(LTRIM(RTRIM(Q.OLD_CANDIDATE_KEY))) <> '" +
              description_literal +
              "') OR (Q.OLD_FOREIGN_KEY <> '' AND UPPER(LTRIM(RTRIM(Q.OLD_FOREIGN_KEY))) <> '" +
              call.Literal(UCase(Trim(application))) + "')))",
          count)) {
    return false;
  }
  if (ValInt(count) != 0) return true;
  if (!call.Connect(target, handlers::kUnableToConnectLower)) return false;
  std::string target_app;
  if (!call.KeyByName("APPS", "APPLICATION", application, target_app)) return false;
  if (target_app.empty()) return true;  // nor has the target the method
  call.LogWithSeparator("Removing launch method " + description + " of application " +
                        Trim(application) + " from library " + target);
  return call.Execute("DELETE FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + target_app + named);
}

}  // namespace

bool SyncLaunchMethods(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& key, std::int32_t mode,
                       const std::string& old_candidate_key, const std::string& old_foreign_key) {
  if (handlers::AnyEmpty({source_library, target_library, key})) return false;
  HandlerCall call(p, "SyncLaunchMethods");
  bool result = call.Connect(source_library, handlers::kUnableToConnectLower);
  if (result) {
    std::vector<std::string> rows;
    if (mode == 1) {
      const std::string id = handlers::WholeKey(key);
      bool removed = false;
      if (!old_candidate_key.empty()) {
        result =
            RemoveDeleted(call, target_library, id, old_candidate_key, old_foreign_key, removed);
      }
      if (result && !removed) {
        rows.push_back(id);
        result = CopyRows(call, source_library, target_library, rows, {old_candidate_key},
                          {old_foreign_key});
      }
    } else if (ApplicationRows(call, handlers::WholeKey(key), rows)) {
      // An application's rows are found as their own queued rows would find them: the old key
      // given was the application's, a row's own is in the queue.
      std::vector<std::string> old_keys(rows.size()), old_parents(rows.size());
      for (std::size_t i = 0; i < rows.size() && result; ++i) {
        result = QueuedOldKeys(call, target_library, rows[i], old_keys[i], old_parents[i]);
      }
      result = result && OrderRenames(call, handlers::WholeKey(key), rows, old_keys, old_parents) &&
               (rows.empty() ||
                CopyRows(call, source_library, target_library, rows, old_keys, old_parents));
    }
  }
  if (call.Failed()) call.ReportFailure();
  call.End({});
  return result && !call.Failed();
}

}  // namespace kest
