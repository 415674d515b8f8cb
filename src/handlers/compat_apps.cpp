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
    // application the target lacks cannot stand there yet; it is left out, and that
    // application's own copy brings it, so the other pairs need not wait for it.
    std::vector<std::pair<std::string, std::string>> found;
    bool complete = true;
    for (const auto& pair : pairs) {
      call_.Status("Processing Compat_Apps " + pair[0] + " to " + pair[1]);
      std::vector<std::string> ids;
      if (!call_.Resolve("COMPAT_APPS row " + app_,
                         {{"APPS", "APPLICATION", pair[0]}, {"APPS", "APPLICATION", pair[1]}},
                         ids)) {
        if (call_.Failed()) return false;
        complete = false;
        continue;
      }
      found.emplace_back(ids[0], ids[1]);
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
    return complete;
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
