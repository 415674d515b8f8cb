/*
 * Hands out the client's objects over one shared installation, or refuses with an error and a null
 * pointer. The creations that take a program identifier check it first, and then each goes through
 * the same refusal test, which looks at injected faults before the state of the installation. Only
 * the creation of an application loads the installation; the others go by what its last load left.
 * The application and SQL objects share ownership of the installation, so they can outlive the
 * factory.
 */
#include "fusion/sqlite/sqlite_fusion_factory.h"

#include "base/text.h"
#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/sqlite_objects.h"

namespace kest::fusion::sqlite {

namespace {
// What the platform says when an identifier names no registered object.
constexpr std::int32_t kCannotCreate = 429;
}  // namespace

SqliteFusionFactory::SqliteFusionFactory(std::string dm_home, LibraryChooser* chooser)
    : installation_(std::make_shared<Installation>(std::move(dm_home), chooser)) {}

SqliteFusionFactory::~SqliteFusionFactory() = default;

FaultInjection& SqliteFusionFactory::faults() {
  return installation_->faults;
}

const std::string& SqliteFusionFactory::home() const {
  return installation_->home();
}

// On true, error holds the reason and the caller returns null; on false, error has been reset. The
// fault is tested first, so an injected failure shows even when the installation did not load.
bool SqliteFusionFactory::Refuses(const std::string& what, CallError& error) {
  if (installation_->faults.CreationFails(what)) {
    error = {kCannotCreate, kErrorSource, "ActiveX component can't create object (" + what + ")"};
    return true;
  }
  if (!installation_->loaded()) {
    error = {kCannotCreate, kErrorSource, installation_->load_error()};
    return true;
  }
  error = {};
  return false;
}

std::shared_ptr<FusionApplication> SqliteFusionFactory::CreateApplication(
    const std::string& prog_id, CallError& error) {
  // Loaded before the identifier is looked at, so a call with a wrong one reads the installation
  // again too.
  installation_->Load();
  if (!EqualsNoCase(prog_id, kApplicationProgId)) {
    error = {kCannotCreate, kErrorSource,
             "ActiveX component can't create object (" + prog_id + ")"};
    return nullptr;
  }
  if (Refuses("application", error)) return nullptr;
  return std::make_shared<SqliteApplication>(installation_);
}

std::shared_ptr<PCDSQL> SqliteFusionFactory::CreateSql(const std::string& prog_id,
                                                       CallError& error) {
  if (!EqualsNoCase(prog_id, kSqlProgId)) {
    error = {kCannotCreate, kErrorSource,
             "ActiveX component can't create object (" + prog_id + ")"};
    return nullptr;
  }
  if (Refuses("sql", error)) return nullptr;
  return std::make_shared<SqliteSql>(installation_);
}

std::shared_ptr<VMBrowser> SqliteFusionFactory::CreateBrowser(CallError& error) {
  if (Refuses("browser", error)) return nullptr;
  return std::make_shared<SqliteBrowser>();
}

std::shared_ptr<BrowserHelper> SqliteFusionFactory::CreateBrowserHelper(CallError& error) {
  if (Refuses("helper", error)) return nullptr;
  return std::make_shared<SqliteBrowserHelper>();
}

}  // namespace kest::fusion::sqlite
