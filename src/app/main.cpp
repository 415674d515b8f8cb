// KestSync: keeps the administrative tables of a DM installation's libraries in step.
//
// main() puts the program together: the DM client's objects over the installation that DM_HOME
// names, the per-user settings store, the machine registry, the clock, the operating-system
// calls and the Qt windows. The main window's load event is the whole start; the process ends
// when the program ends (closing the main window, "/X" after its run, or SIGTERM, SIGINT or
// SIGHUP), with status 0, 1 when the start failed (no display, no DM installation, the DM
// client would not start), or 2 when the last run was refused or left work undone; standard
// error and the log then say why.

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/dm_connection.h"
#include "core/message_box.h"
#include "core/program.h"
#include "fusion/sqlite/installation_config.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "fusion/sqlite/qt/library_chooser_dialog.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/qt/display_probe.h"
#include "platform/qt/qsettings_store.h"
#include "platform/qt/qt_clock.h"
#include "platform/qt/qt_termination_notifier.h"
#include "platform/system_calls.h"
#include "platform/termination_signals.h"
#include "run/start_up.h"
#include "ui/dialogs/kest_exclude_view.h"
#include "ui/dialogs/kest_lib_setup_view.h"
#include "ui/dialogs/kest_options_view.h"
#include "ui/dialogs/kest_progress_view.h"
#include "ui/dialogs/kest_rightfax_view.h"
#include "ui/dialogs/kest_splash_view.h"
#include "ui/dialogs/kest_sync_summary_view.h"
#include "ui/main/kest_sync_view.h"
#include "ui/qt/qt_ui_port.h"
#include "ui/qt/view_support.h"

namespace {

// Why the program cannot start at all ("" when it can): no DM installation where DM_HOME points.
std::string DmHomeRefusal(const std::string& dm_home) {
  if (dm_home.empty()) {
    return "no DM installation is set up. Set DM_HOME to the folder of a DM installation "
           "(kestsync-dm create-sample DIR makes one)";
  }
  kest::fusion::sqlite::InstallationConfig config;
  std::string error;
  if (kest::fusion::sqlite::ReadInstallation(dm_home, config, error)) return "";
  return "DM_HOME=" + dm_home + " holds no usable DM installation: " + error;
}

QtMessageHandler qt_messages = nullptr;

// A scheduler's job has no desktop session: Qt's note that it made a runtime folder of its own
// tells the operator nothing, and standard error is for what KestSync has to say. Every other
// message of Qt goes where Qt sends it.
void LeaveOutSessionNotes(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (qt_messages != nullptr) qt_messages(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  qt_messages = qInstallMessageHandler(LeaveOutSessionNotes);
  // Without a display Qt would end the process at once, with no word in the log. A scheduler's
  // "/G /X" needs no window: it runs under the offscreen platform. Any other start ends, saying
  // why.
  std::string no_display;
  bool windows = kest::platform::DisplayAvailable(arguments, no_display);
  std::string refusal;
  if (!windows && kest::UnattendedArguments(arguments)) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    windows = true;
  } else if (!windows) {
    refusal = "no display is available (" + no_display +
              "): start KestSync on a desktop, or with /G and /X to run it unattended";
  }
  const char* dm_home_env = std::getenv("DM_HOME");
  const std::string dm_home = dm_home_env != nullptr ? dm_home_env : "";
  if (refusal.empty()) refusal = DmHomeRefusal(dm_home);

  // Without a display there is no window system to start, only the log to write.
  std::unique_ptr<QCoreApplication> app;
  if (windows) {
    app = std::make_unique<QApplication>(argc, argv);
    // The program decides when it ends (EndProgram), not the last window to close: the splash
    // closes before the main window shows.
    QApplication::setQuitOnLastWindowClosed(false);
  } else {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }

  kest::fusion::sqlite::QtLibraryChooser chooser;
  kest::fusion::sqlite::SqliteFusionFactory fusion_factory(dm_home, &chooser);
  kest::platform::IniRegistry machine_registry(kest::fusion::sqlite::MachineRegistryPath(dm_home));
  kest::platform::QSettingsStore settings;
  kest::platform::QtClock clock;
  // The runs of one computer on one DM installation share their locks, kept beside the
  // installation's libraries where the user may write there (and go with it).
  std::error_code ignored;
  const std::filesystem::path installation = std::filesystem::weakly_canonical(dm_home, ignored);
  const std::string scope = installation.empty() ? dm_home : installation.string();
  const bool writable = kest::platform::PosixSystemCalls().CanWriteFolder(scope);
  kest::platform::PosixSystemCalls system_calls("xdg-open", scope, writable ? scope : "");
  kest::ui::qt::QtUiPort ui;

  kest::Ports ports;
  ports.ui = &ui;
  ports.settings = &settings;
  ports.machine_registry = &machine_registry;
  ports.clock = &clock;
  ports.system = &system_calls;
  ports.fusion_factory = &fusion_factory;

  kest::platform::TerminationSignals termination;
  termination.Install();

  kest::Program program(ports);
  program.run.ProgramFolder = QCoreApplication::applicationDirPath().toStdString();
  if (windows && !no_display.empty()) program.run.NoDisplay = no_display;

  int exit_code = 0;
  if (!refusal.empty()) {
    kest::RefuseStart(program, refusal);
    exit_code = ui.Exec();
  } else {
    kest::ui::KestSyncView main_window(program);
    kest::ui::KestSplashView splash(program, &main_window);
    kest::ui::KestProgressView progress(program.KestProgress, &main_window);
    kest::ui::KestLibSetupView setup_window(program);
    kest::ui::KestSync_SummaryView pending_rows(program, &main_window);
    kest::ui::KestExcludeView exclusions(program, &main_window);
    kest::ui::KestOptionsView dm_settings(program, &main_window);
    kest::ui::KestRightFaxView rightfax(program, &main_window);
    ui.SetMainWindow(&main_window);
    chooser.SetParent(&main_window);
    // Where the platform shows windows to nobody (the offscreen platform of an unattended run),
    // painting them is work for nobody: they keep their state and their controls, unpainted.
    if (!kest::ui::qt::ShowsWindows()) {
      for (QWidget* window :
           std::initializer_list<QWidget*>{&main_window, &splash, &progress, &setup_window,
                                           &pending_rows, &exclusions, &dm_settings, &rightfax}) {
        window->setUpdatesEnabled(false);
      }
    }

    // A scheduler's stop, Ctrl+C or a closed terminal ends the program as the Exit button and
    // closing the window do; a second signal ends it at once.
    kest::platform::QtTerminationNotifier termination_notifier(
        termination, [&program](int signal_number) {
          program.KestSync.EndRequestedBySystem(kest::platform::SignalName(signal_number));
        });

    // The load event runs inside the event loop, so that the windows it shows are served.
    QTimer::singleShot(0, &main_window, [&program] { program.KestSync.Form_Load(); });
    exit_code = ui.Exec();
  }

  if (exit_code != 0) {
    std::cerr << "KestSync: ended with status " << exit_code;
    if (const std::string reason = kest::EndReason(program); !reason.empty()) {
      std::cerr << ": " << reason;
    }
    if (!program.core.CurrentLogFile.empty()) {
      std::cerr << "; see the log " << program.core.CurrentLogFile;
    }
    std::cerr << "\n";
  }
  // A pass that did all it took may still leave a long queue: a scheduler hears of it too.
  if (!program.run.RowsLeftWaiting.empty()) {
    std::cerr << "KestSync: " << program.run.RowsLeftWaiting << "\n";
  }
  return exit_code;
}
