#include "handlers/forms.h"

#include "base/text.h"
#include "core/log.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// Reads the source form and writes it into the target. False when it was not written.
bool CopyForm(HandlerCall& call, const std::string& source, const std::string& target,
              const std::string& sid) {
  if (!call.Connect(source, handlers::kUnableToConnect)) return false;
  call.LogWithSeparator("Checking for Form in source library " + call.CurrentLibrary());
  handlers::NamedValues row;
  if (!call.NamedRow("SELECT * FROM [OWNER].FORMS WHERE SYSTEM_ID = " + handlers::WholeKey(sid),
                     row)) {
    return false;
  }
  // The target keeps its own key, and the DM system stamps LAST_UPDATE itself.
  handlers::NamedValues columns;
  std::string name;
  bool named = false;
  for (const auto& column : row) {
    if (column.first.empty() || column.first == "SYSTEM_ID" || column.first == "LAST_UPDATE") {
      continue;
    }
    columns.push_back(column);
    if (!named && column.first == "FORM_NAME") {
      name = column.second;
      named = true;
    }
  }
  if (columns.empty()) {
    call.LogWithSeparator("Error: Cannot locate form in Source Library " + call.CurrentLibrary());
    return false;
  }
  if (name.empty()) {
    call.LogWithSeparator("Error: Cannot identify the Form Name value");
    return false;
  }

  if (!call.Connect(target, "")) {
    call.LogWithSeparator("Error: Cannot connect to target library " + target);
    return false;
  }
  std::string found;
  if (!call.Value(
          "SELECT SYSTEM_ID FROM [OWNER].FORMS WHERE FORM_NAME = '" + call.Literal(name) + "'",
          found)) {
    return false;
  }
  const std::int32_t target_id = ValInt(found);
  std::string sql;
  if (target_id == 0) {
    call.LogWithSeparator("Form not found - it will be added");
    const std::int32_t key = call.NewSystemId(call.CurrentLibrary(), {});
    if (key == 0) return false;
    std::string names, values;
    for (const auto& [column, value] : columns) {
      names += column + ", ";
      values += "'" + call.Literal(value) + "', ";
    }
    sql = "INSERT INTO [OWNER].FORMS (" + names + "SYSTEM_ID)" + " VALUES(" + values +
          FormatWhole(key) + ")";
  } else {
    call.LogWithSeparator("Form found - it will be updated");
    std::string assignments;
    for (const auto& [column, value] : columns) {
      if (!assignments.empty()) assignments += ", ";
      assignments += column + " = '" + call.Literal(value) + "'";
    }
    sql =
        "UPDATE [OWNER].FORMS SET " + assignments + " WHERE SYSTEM_ID = " + FormatWhole(target_id);
  }
  return call.Execute(sql);
}

}  // namespace

bool SyncForm(Program& p, const std::string& source_library, const std::string& target_library,
              const std::string& sid) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) {
    WriteLogWithSeparator(p, "Error: Unable to identify source, targhet, or system_id");
    return false;
  }
  // This handler keeps the status form's caption and puts it back there.
  ui::Label* status = StatusFormLabel(p);
  const std::string caption = status != nullptr ? status->Caption() : "";
  HandlerCall call(p, "SyncForm", handlers::KeptCaption::kNone);
  const bool written = CopyForm(call, source_library, target_library, sid);
  if (call.Failed()) call.ReportFailure();
  call.End({"", true});
  if (status != nullptr) status->SetCaption(caption);
  return written && !call.Failed();
}

}  // namespace kest
