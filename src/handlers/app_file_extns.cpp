/*
 * Replaces one application's APP_FILE_EXTNS rows in a target library with those of the source. The
 * source is read in full first: excluded columns, rows, then the application's name. That name
 * finds the application's key in the target, since SYSTEM_ID values differ between libraries. The
 * target's own values of excluded columns are read next, and after that the old rows are deleted
 * and the new ones inserted. The call object holds the current connection, so each query runs
 * against the library connected last.
 */
#include "handlers/app_file_extns.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

constexpr const char* kColumns[] = {"EXTENSION", "DESCRIPTION",  "DISABLED", "FILE_FORMAT",
                                    "LANGUAGE",  "NEW_DOC_ONLY", "ORDER_NO"};
// Position of ORDER_NO both in kColumns and in a row read, so the SELECT list has to keep the
// order of kColumns. It is the one column written without quotes.
constexpr std::size_t kOrderNo = 6;

// The application's extensions in the target made those of the source, also when the source
// has none left: its last one went. An excluded column keeps the target's own value of the
// extension, and is not written for a new one.
bool CopyExtensions(HandlerCall& call, const std::string& source, const std::string& target,
                    const std::string& app) {
  if (!call.Connect(source, handlers::kUnableToConnectLower)) return false;
  std::set<std::string> excluded;
  if (!call.ExcludedColumns("APP_FILE_EXTNS", excluded)) return false;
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
    // An excluded ORDER_NO is never written from the source, so its text is not checked. Otherwise
    // a value that fails here ends the copy before the target is touched.
    if (excluded.count("ORDER_NO") == 0 && !call.Number(row, "ORDER_NO", e[6], e[6])) {
      return false;
    }
    extensions.push_back(std::move(e));
  }
  std::string name;
  if (!call.Value("SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + app, name) ||
      name.empty()) {
    return false;
  }

  if (!call.Connect(target, "")) return false;
  const handlers::Reference application{"APPS", "APPLICATION", name};
  std::vector<std::string> ids;
  if (!call.Resolve(source, row, {application}, ids)) return false;
  const std::string link = ids.front();
  if (link.empty()) {
    // Without the application the target holds none of its extensions to take away.
    if (extensions.empty()) return true;
    call.Missing(row, application);
    return false;
  }
  std::vector<std::string> kept_columns;
  // Starts at 1 because EXTENSION is the key that matches old rows to new ones: it is written even
  // when excluded.
  for (std::size_t i = 1; i < std::size(kColumns); ++i) {
    if (excluded.count(kColumns[i]) != 0) kept_columns.push_back(kColumns[i]);
  }
  std::map<std::string, std::vector<std::string>> kept;
  // Has to come before the DELETE, which removes the rows these values are read from.
  if (!call.OwnValues("APP_FILE_EXTNS", {"EXTENSION"}, kept_columns, "APPS_LINK = " + link, kept)) {
    return false;
  }
  if (!call.Execute("DELETE FROM [OWNER].APP_FILE_EXTNS WHERE APPS_LINK = " + link)) return false;
  for (const auto& e : extensions) {
    const auto own = kept.find(handlers::RowKey({e[0]}));
    std::string names, values;
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      std::string value = i == kOrderNo ? e[i] : "'" + call.Literal(e[i]) + "'";
      const auto it = std::find(kept_columns.begin(), kept_columns.end(), kColumns[i]);
      if (it != kept_columns.end()) {
        if (own == kept.end()) continue;
        // Own values stand in the order of kept_columns. With DISABLED and LANGUAGE excluded,
        // LANGUAGE is at index 1 there and takes own->second[1], though its index in kColumns is
        // 4.
        value = own->second[static_cast<std::size_t>(it - kept_columns.begin())];
      }
      names += std::string(kColumns[i]) + ", ";
      values += value + ", ";
    }
    // Both lists end in a comma and a space, which APPS_LINK and its value complete.
    if (!call.Execute("INSERT INTO [OWNER].APP_FILE_EXTNS (" + names + "APPS_LINK) VALUES(" +
                      values + link + ")")) {
      return false;
    }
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
