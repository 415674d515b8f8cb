#include "handlers/launch_methods.h"

#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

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

// Copies the rows through the row copier with the table's templates in force; the set in
// force on entry is put back.
bool CopyRows(HandlerCall& call, const std::string& source, const std::string& target,
              const std::vector<std::string>& rows, const std::string& old_candidate_key) {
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
    for (const auto& sid : rows) {
      if (!copier.SyncTableRow(p, source, target, kTable, sid, old_candidate_key, "")) {
        call.Status("Error: Unable to synchronize Launch_Methods");
        copied = false;
      }
    }
  }
  copier.SetStatementSet(p, saved);
  return copied;
}

// A launch method deleted in the source is queued by its application's key with its
// description as the old key (its own row is gone and names nothing). When `key` names no
// launch method but an application, the method of that name goes from the application in the
// target, unless the source application has one of that name again. `handled` when it was such
// a key; false when the call cannot go on.
bool RemoveDeleted(HandlerCall& call, const std::string& target, const std::string& key,
                   const std::string& description, bool& handled) {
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
  const std::string named = " AND DESCRIPTION = '" + call.Literal(description) + "'";
  if (!call.Value("SELECT COUNT(*) FROM [OWNER].LAUNCH_METHODS WHERE APP_ID = " + key + named,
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
                       const std::string& old_candidate_key) {
  if (handlers::AnyEmpty({source_library, target_library, key})) return false;
  HandlerCall call(p, "SyncLaunchMethods");
  bool result = call.Connect(source_library, handlers::kUnableToConnectLower);
  if (result) {
    std::vector<std::string> rows;
    if (mode == 1) {
      const std::string id = handlers::WholeKey(key);
      bool removed = false;
      if (!old_candidate_key.empty()) {
        result = RemoveDeleted(call, target_library, id, old_candidate_key, removed);
      }
      if (result && !removed) {
        rows.push_back(id);
        result = CopyRows(call, source_library, target_library, rows, old_candidate_key);
      }
    } else if (ApplicationRows(call, handlers::WholeKey(key), rows)) {
      // An application's rows are matched by their own keys: the old key was the application's.
      result = rows.empty() || CopyRows(call, source_library, target_library, rows, "");
    }
  }
  if (call.Failed()) call.ReportFailure();
  call.End({});
  return result && !call.Failed();
}

}  // namespace kest
