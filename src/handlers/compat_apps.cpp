#include "handlers/compat_apps.h"

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

class CompatAppsSync {
 public:
  CompatAppsSync(Program& p, const std::string& source, const std::string& target,
                 const std::string& app_sid)
      : call_(p, "SyncCompatApps"),
        source_(source),
        target_(target),
        app_sid_(app_sid),
        app_(handlers::WholeKey(app_sid)) {}

  bool Run() {
    const bool result = Sync();
    if (call_.Failed()) call_.ReportFailure();
    call_.End({handlers::kUnableToConnectLower, false, false, false, true});
    return result && !call_.Failed();
  }

 private:
  bool Sync() {
    if (!call_.Connect(source_, handlers::kUnableToConnectLower)) return false;
    std::string counted;
    if (!call_.Value("SELECT COUNT(*) FROM [OWNER].Compat_Apps WHERE COMPAT_APP = " + app_ +
                         " OR MAIN_APP = " + app_,
                     counted)) {
      return false;
    }
    const std::int32_t count = ValInt(counted);
    handlers::Rows pairs;
    if (count > 0) {
      call_.Status("Reading Source Compat_Apps rows");
      handlers::Rows read;
      if (!call_.Query("SELECT A.APPLICATION, B.APPLICATION FROM [OWNER].COMPAT_APPS C, "
                       "[OWNER].APPS A, [OWNER].APPS B WHERE (C.COMPAT_APP = " +
                           app_ + " OR C.MAIN_APP = " + app_ +
                           ") AND A.SYSTEM_ID = C.COMPAT_APP AND B.SYSTEM_ID = C.MAIN_APP",
                       2, read)) {
        return false;
      }
      // No more pairs than were counted: one added in between waits for the next change.
      for (auto& row : read) {
        if (static_cast<std::int32_t>(pairs.size()) == count) break;
        if (!row[0].empty() && !row[1].empty()) pairs.push_back(std::move(row));
      }
    }
    // The target's pairs are replaced by the source's, also by none: the source's last pair of
    // the application may have gone. The name is used as the library holds it: a library that
    // tells case apart would not find an upper-cased one.
    if (pairs.empty()) call_.StatusWithSeparator("No Compat_Apps rows for System_ID " + app_sid_);
    std::string name;
    if (!call_.Value("SELECT APPLICATION FROM [OWNER].APPS WHERE SYSTEM_ID = " + app_, name)) {
      return false;
    }
    if (Trim(name).empty()) {
      call_.StatusWithSeparator("Unable to identify Application ID for System_ID " + app_sid_);
      return true;
    }

    if (!call_.Connect(target_, "")) {
      call_.Status(std::string(handlers::kUnableToConnect) + target_);
      return false;
    }
    // Both applications of every pair are found before the old pairs go. A pair naming an
    // application that is queued for the target is left out: that application's own copy
    // brings it, so the other pairs need not wait for it. A pair naming one that nothing will
    // bring is left out too, and the copy is one in part.
    std::vector<handlers::Reference> references;
    for (const auto& pair : pairs) {
      references.push_back({"APPS", "APPLICATION", pair[0]});
      references.push_back({"APPS", "APPLICATION", pair[1]});
    }
    const std::string row = "COMPAT_APPS row " + app_;
    std::vector<std::string> ids;
    std::vector<bool> queued;
    if (!call_.Resolve(source_, row, references, ids, &queued)) return false;
    std::vector<std::pair<std::string, std::string>> found;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& pair = pairs[i];
      call_.Status("Processing Compat_Apps " + pair[0] + " to " + pair[1]);
      const std::string& compat = ids[2 * i];
      const std::string& main = ids[2 * i + 1];
      if (!compat.empty() && !main.empty()) {
        found.emplace_back(compat, main);
        continue;
      }
      if (queued[2 * i] || queued[2 * i + 1]) {
        call_.LogWithSeparator("Notice: Compat_Apps " + pair[0] + " to " + pair[1] +
                               " follows the application queued for library " + target_);
        continue;
      }
      call_.Log("Error: one or both of the applications are not found");
      for (std::size_t j : {2 * i, 2 * i + 1}) {
        if (ids[j].empty()) call_.LeavesOut(row, references[j], false);
      }
    }
    call_.Log("Removing Existing Compat_Apps Rows for Application " + name);
    const std::string named =
        "(SELECT SYSTEM_ID FROM [OWNER].APPS WHERE APPLICATION = '" + call_.Literal(name) + "')";
    if (!call_.Execute("DELETE FROM [OWNER].COMPAT_APPS WHERE COMPAT_APP  = " + named +
                       " OR MAIN_APP = " + named)) {
      return false;
    }
    for (const auto& [compat, main] : found) {
      if (!call_.Execute("INSERT INTO [OWNER].COMPAT_APPS (COMPAT_APP, MAIN_APP) VALUES(" + compat +
                         ", " + main + ")")) {
        return false;
      }
    }
    return true;
  }

  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string& app_sid_;
  const std::string app_;
};

}  // namespace

bool SyncCompatApps(Program& p, const std::string& source_library,
                    const std::string& target_library, const std::string& app_sid) {
  if (handlers::AnyEmpty({source_library, target_library, app_sid})) return false;
  return CompatAppsSync(p, source_library, target_library, app_sid).Run();
}

}  // namespace kest
