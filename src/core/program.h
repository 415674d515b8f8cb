#pragma once
// The one object that owns the program's state: every subsystem's module state, the form
// models and the ports. main() builds one; each test builds its own.

#include "core/core_state.h"
#include "core/ui_port.h"
#include "fusion/fusion.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/settings_store.h"
#include "platform/system_calls.h"
#include "queue/queue_state.h"
#include "rowcopy/rowcopy_state.h"
#include "run/configuration.h"
#include "run/run_state.h"
#include "setup/setup_state.h"
#include "ui/dialogs/kest_exclude.h"
#include "ui/dialogs/kest_lib_setup.h"
#include "ui/dialogs/kest_options.h"
#include "ui/dialogs/kest_progress.h"
#include "ui/dialogs/kest_rightfax.h"
#include "ui/dialogs/kest_splash.h"
#include "ui/dialogs/kest_sync_summary.h"
#include "ui/main/kest_sync.h"

namespace kest {

// What the program reaches outside itself. Each points to an object that outlives the Program.
struct Ports {
  UiPort* ui = nullptr;
  platform::RegistrySettings* settings = nullptr;
  platform::RegistryKeyFactory* machine_registry = nullptr;
  platform::Clock* clock = nullptr;
  platform::SystemCalls* system = nullptr;
  fusion::FusionFactory* fusion_factory = nullptr;
};

class Program {
 public:
  explicit Program(Ports ports)
      : ports(ports),
        KestSync(*this),
        KestProgress(*this),
        KestSplash(*this),
        KestLibSetup(*this),
        KestSync_Summary(*this),
        KestExclude(*this),
        KestOptions(*this),
        KestRightFax(*this) {
    core.save_configuration_ = &SaveConfiguration;
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Ports ports;
  CoreState core;
  RunState run;
  QueueState queue;
  RowCopyState rowcopy;
  SetupState setup;

  // Windows, named as the system names them.
  ui::KestSync KestSync;
  ui::KestProgress KestProgress;
  ui::KestSplash KestSplash;
  ui::KestLibSetup KestLibSetup;
  ui::KestSync_Summary KestSync_Summary;
  ui::KestExclude KestExclude;
  ui::KestOptions KestOptions;
  ui::KestRightFax KestRightFax;
};

}  // namespace kest
