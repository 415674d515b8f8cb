#include "handlers/app_file_extns.h"

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

bool CopyExtensions(HandlerCall& call, const std::string& source, const std::string& target,
                    const std::string& app) {
  if (!call.Connect(source, handlers::kUnableToConnectLower)) return false;
  handlers::Rows read;
  if (!call.Query("SELECT EXTENSION, DESCRIPTION, DISABLED, FILE_FORMAT, LANGUAGE, NEW_DOC_ONLY, "
                  "ORDER_NO FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " +
                      app,
                  7, read)) {
    return false;
  }
  handlers::Rows extensions;
  for (auto& row : read) {
    if (!row[0].empty()) extensions.push_back(std::move(row));
  }
  if (extensions.empty()) return false;
  std::string name;
  if (!call.Value("SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + app, name) ||
      name.empty()) {
    return false;
  }

  if (!call.Connect(target, "")) return false;
  std::string found;
  if (!call.Value(
          "SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = '" + call.Literal(name) + "'",
          found)) {
    return false;
  }
  const std::int32_t target_app = ValInt(found);
  if (target_app == 0) return false;
  const std::string link = FormatWhole(target_app);
  if (!call.Execute("DELETE FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " + link)) return false;
  for (const auto& e : extensions) {
    std::string sql =
        "INSERT INTO [OWNER].APP_FILE_EXTNS (EXTENSION, DESCRIPTION, DISABLED, FILE_FORMAT, "
        "LANGUAGE, NEW_DOC_ONLY, ORDER_NO, APPS_LINK) VALUES(";
    for (std::size_t i = 0; i < 6; ++i) sql += "'" + call.Literal(e[i]) + "', ";
    sql += FormatWhole(Val(e[6])) + ", " + link + ")";
    if (!call.Execute(sql)) return false;
  }
  return true;
}

}  // namespace

bool SyncAppFileExtns(Program& p, const std::string& source_library,
                      const std::string& target_library, std::int32_t apps_system_id) {
  if (handlers::AnyEmpty({source_library, target_library}) || apps_system_id == 0) return false;
  HandlerCall call(p, "SyncAppFileExtns");
  const bool copied =
      CopyExtensions(call, source_library, target_library, FormatWhole(apps_system_id));
  if (call.Failed()) call.ReportFailure();
  call.End({});
  return copied && !call.Failed();
}

}  // namespace kest
