#include "handlers/app_file_extns.h"

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// The application's extensions in the target made those of the source, also when the source
// has none left: its last one went.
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
  const std::string row = "APP_FILE_EXTNS row " + app;
  handlers::Rows extensions;
  for (auto& e : read) {
    if (e[0].empty()) continue;
    if (!call.Number(row, "ORDER_NO", e[6], e[6])) return false;
    extensions.push_back(std::move(e));
  }
  std::string name;
  if (!call.Value("SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + app, name) ||
      name.empty()) {
    return false;
  }

  if (!call.Connect(target, "")) return false;
  std::string link;
  if (!call.KeyByName("APPS", "APPLICATION", name, link)) return false;
  if (link.empty()) {
    // Without the application the target holds none of its extensions to take away.
    if (extensions.empty()) return true;
    call.Missing(row, {"APPS", "APPLICATION", name});
    return false;
  }
  if (!call.Execute("DELETE FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " + link)) return false;
  for (const auto& e : extensions) {
    std::string sql =
        "INSERT INTO [OWNER].APP_FILE_EXTNS (EXTENSION, DESCRIPTION, DISABLED, FILE_FORMAT, "
        "LANGUAGE, NEW_DOC_ONLY, ORDER_NO, APPS_LINK) VALUES(";
    for (std::size_t i = 0; i < 6; ++i) sql += "'" + call.Literal(e[i]) + "', ";
    sql += e[6] + ", " + link + ")";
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
