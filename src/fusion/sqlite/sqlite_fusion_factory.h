#pragma once
// The DM client's objects over an embedded installation: a folder (DM_HOME) holding
// installation.ini and one SQLite file per library.

#include <memory>
#include <string>

#include "fusion/fusion.h"
#include "fusion/library_chooser.h"
#include "fusion/sqlite/fault_injection.h"

namespace kest::fusion::sqlite {

class Installation;

class SqliteFusionFactory : public FusionFactory {
 public:
  // `chooser` answers ChooseLibrary (null: every choice is cancelled); it must outlive the
  // objects made here. A folder without a usable installation.ini makes every creation fail
  // with the reason.
  explicit SqliteFusionFactory(std::string dm_home, LibraryChooser* chooser = nullptr);
  ~SqliteFusionFactory() override;

  // Reads installation.ini at every application made, so a restarted DM connection sees
  // changes (a new token, a library added).
  std::shared_ptr<FusionApplication> CreateApplication(const std::string& prog_id,
                                                       CallError& error) override;
  std::shared_ptr<PCDSQL> CreateSql(const std::string& prog_id, CallError& error) override;
  std::shared_ptr<VMBrowser> CreateBrowser(CallError& error) override;
  std::shared_ptr<BrowserHelper> CreateBrowserHelper(CallError& error) override;

  // Faults for tests; shared by every object this factory made.
  FaultInjection& faults();
  const std::string& home() const;

 private:
  bool Refuses(const std::string& what, CallError& error);
  std::shared_ptr<Installation> installation_;
};

}  // namespace kest::fusion::sqlite
