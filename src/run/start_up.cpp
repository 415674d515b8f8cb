// The program's start: the main window's load event, from the version texts to the first run
// that "/G" asks for, and its activation event.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <tuple>

#include "base/text.h"
#include "core/date_text.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "platform/machine_registry.h"
#include "run/command_line.h"
#include "run/configuration.h"
#include "run/screen_fit.h"
#include "run/start_up.h"
#include "run/version_info.h"

namespace kest {

namespace {

const char* const kDayNodes[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// The DM client's installation value: the PowerDOCS key, else the DM Extensions API's.
std::string DmClientValue(Program& p, const std::string& value_name) {
  for (const char* key : {"HKEY_LOCAL_MACHINE\\Software\\Hummingbird\\PowerDOCS\\",
                          "HKEY_LOCAL_MACHINE\\Software\\Hummingbird\\Hummingbird DM Extensions "
                          "API\\"}) {
    const auto v = platform::ReadRegistryValue(*p.ports.machine_registry, key + value_name);
    if (v && !v->empty()) return *v;
  }
  return "";
}

std::string Setting(Program& p, const char* section, const char* key, const std::string& def) {
  return p.ports.settings->GetSetting(kProductName, section, key, def);
}

// The product name up to its first blank: the default log file's name.
std::string ProductShortName() {
  const std::string name = kProductName;
  return Trim(name.substr(0, name.find(' ')));
}

// The default log file: beside the program.
std::string LogBesideProgram(Program& p) {
  const std::string name = ProductShortName() + ".LOG";
  return p.run.ProgramFolder.empty() ? name : p.run.ProgramFolder + "/" + name;
}

// The log beside the program, unless that folder cannot be written (a system-wide
// installation): then the same name in the user's own data folder, made when missing.
std::string WritableLogFile(Program& p) {
  const std::string& folder = p.run.ProgramFolder;
  auto& system = *p.ports.system;
  if (system.CanWriteFolder(folder.empty() ? "." : folder)) return LogBesideProgram(p);
  const std::string own = system.UserDataFolder();
  if (own.empty()) return LogBesideProgram(p);
  std::error_code ec;
  std::filesystem::create_directories(own, ec);
  if (!system.CanWriteFolder(own)) return LogBesideProgram(p);
  return own + "/" + ProductShortName() + ".LOG";
}

// The window takes its normal state and designed size; where it stands is settled once the
// configuration is restored (KeepMainWindowOnScreen).
void PlaceMainWindow(Program& p) {
  auto& w = p.KestSync;
  const auto g = w.Geometry();
  w.SetWindowState(0);
  w.SetGeometry(g.left, g.top, 4860, 8385);
}

// After the configuration is restored: a window with no stored position (the first start) is
// centred on the screen; a stored one is moved as little as needed for all of the window to lie
// on the screen (it may come from a larger screen, or the window may have been left half off).
void KeepMainWindowOnScreen(Program& p, bool position_stored) {
  auto& w = p.KestSync;
  auto g = w.Geometry();
  if (position_stored) {
    std::tie(g.left, g.top) = KeptOnScreen(*p.ports.ui, g.left, g.top, g.width, g.height);
  } else {
    const auto [screen_width, screen_height] = p.ports.ui->ScreenSizeTwips();
    if (screen_width > 0) g.left = std::max(0, screen_width / 2 - g.width / 2);
    if (screen_height > 0) g.top = std::max(0, screen_height / 2 - g.height / 2);
  }
  w.SetGeometry(g.left, g.top, g.width, g.height);
}

// The DM client's version and patch level as the start's texts name them: " 16.7 patch 3"
// (the patch level in parentheses for the failure text). A value the registry does not give
// is empty between the fixed parts (" 16.7 patch ", "  patch ").
std::string DmClientText(const CoreState& core, bool patch_in_parentheses) {
  return " " + core.DmVersion +
         (patch_in_parentheses ? " (patch " + core.DmPatchLevel + ")"
                               : " patch " + core.DmPatchLevel);
}

void SplashStatus(Program& p, const std::string& text) {
  p.KestSplash.LabelStatus.SetCaption(text);
}

// Start-up is abandoned: the stop text goes to the log and the program ends with a failure
// status. The settings are not saved, as none were restored.
void AbortStartup(Program& p, bool after_dm_start_failure) {
  p.run.StartupFailed = true;
  WriteLog(p, LogSeparator);
  std::string where;
  if (p.core.StatusLabel) where = p.core.StatusLabel->Caption();
  if (where.empty()) where = std::string("Starting ") + kProductName;
  const std::string stop =
      std::string(kProductName) + " stopped at point where the program was " + where;
  if (EndReason(p).empty()) NoteEndReason(p, "start", stop);
  WriteLogWithSeparator(p, stop);
  if (!after_dm_start_failure) {
    WriteLogWithSeparator(p, stop);
    ShowRunPathMessage(p, stop, mb::kExclamation);
  }
  std::int16_t cancel = 0;
  p.KestSync.Form_Unload(cancel);
}

// The version texts, with the main window disabled and out of sight.
void ReadVersions(Program& p) {
  auto& w = p.KestSync;
  auto& core = p.core;
  auto& ui = *p.ports.ui;
  SetStatusForm(p, w, w.LabelStatus);
  core.MessageTitle = FormMessageTitle();
  w.SetCaption(core.MessageTitle);
  ui.SetBusyPointer(true);
  w.SetEnabled(false);
  ui.PumpEvents();
  core.ReleaseDate = FormReleaseDate(kVersionMajor, kVersionMinor, kVersionRevision);
  core.BuildNumber = FormBuildNumber(kVersionMajor, kVersionMinor, kVersionRevision);
  core.DmVersion = DmClientValue(p, "CurrentVersion");
  core.DmPatchLevel = DmClientValue(p, "PatchLevel");
  core.LibraryOwner = "DOCSADM";
  w.SetVisible(false);
  ui.PumpEvents();
}

// The splash window takes the status line while the start-up works.
void ShowSplash(Program& p) {
  auto& splash = p.KestSplash;
  splash.Load();
  SetStatusForm(p, splash, splash.LabelStatus);
  splash.AddDmVersionText();
  splash.KestVersion.SetCaption("Build " + p.core.BuildNumber + " - " + p.core.ReleaseDate);
  splash.Show();
  p.ports.ui->PumpEvents();
  splash.SetFocus();
  SplashStatus(p, "One moment...");
  p.ports.ui->PumpEvents();
}

void PrepareMainWindow(Program& p) {
  auto& w = p.KestSync;
  p.run.SettingsLocked = Val(Setting(p, "General", "Locked", "0")) != 0;
  w.ApplyLockState();
  w.TVPause.Clear();
  for (const char* day : kDayNodes) w.TVPause.Add(day, false);
  PlaceMainWindow(p);
}

// The log the settings name, and its options.
void ReadLogSettings(Program& p) {
  auto& w = p.KestSync;
  auto& core = p.core;
  core.LogFileName = Setting(p, "General", "LogFile", LogBesideProgram(p));
  if (core.LogFileName == LogBesideProgram(p)) core.LogFileName = WritableLogFile(p);
  w.ButtonLogDir.SetToolTipText(core.LogFileName);
  w.MNTimeStampLogFile.SetChecked(Val(Setting(p, "General", "TimeStampLogFile", "0")) != 0);
  w.CheckLogMethod.SetValue(ValInt(Setting(p, "General", "LogMethod", "0")) == 1 ? 1 : 0);
}

// The switches, and the log they and the settings name ("/P" empties it).
void ReadCommandLineAndLog(Program& p) {
  auto& core = p.core;
  SplashStatus(p, "Getting Command Line Parameters");
  p.ports.ui->PumpEvents();
  core.CommandLine = FormCommandLine(p.ports.ui->ProcessArguments());
  ReadLogSettings(p);
  if (HasSwitch(core.CommandLine, "/P")) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(core.LogFileName, ec)) {
      std::filesystem::remove(core.LogFileName, ec);
    }
  }
}

// The DM connection; false when it cannot start, and the start-up has been abandoned (or the
// program has ended).
bool StartDm(Program& p) {
  auto& core = p.core;
  auto& ui = *p.ports.ui;
  SplashStatus(p, "Connecting to OpenText eDOCS" + DmClientText(core, false));
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  const auto now = p.ports.clock->Now();
  WriteLog(p, std::string(kProductName) + " Build " + core.BuildNumber + " (" + core.ReleaseDate +
                  ") initiating startup on " + LongDate(now) + " at " + LongTime(now) +
                  " using DM" + DmClientText(core, false));
  WriteLog(p, LogSeparator);
  if (StartFusion(p)) return true;
  if (core.Ended) return false;
  const std::string text = "Error: Unable to start the DM" + DmClientText(core, true) +
                           " application (" + p.KestSplash.LabelStatus.Caption() +
                           ") - I will end the program now";
  WriteLogWithSeparator(p, text);
  // The box and the end status name the cause (a library file that is no database, ...),
  // which the log has in the error report before.
  const std::string cause = Trim(ReplaceAll(core.last_error_, "\r\n", " "));
  ShowRunPathMessage(p, cause.empty() ? text : text + "\r\n\r\n" + core.last_error_,
                     mb::kExclamation);
  NoteEndReason(p, "start",
                text.substr(std::string("Error: ").size()) + (cause.empty() ? "" : ": " + cause));
  AbortStartup(p, true);
  return false;
}

// The library lists and the stored configuration; false when the program ended in them.
bool PlaceLibrariesAndConfiguration(Program& p) {
  auto& w = p.KestSync;
  w.ForceSourceReload = true;
  p.rowcopy.ResetStatementCache();
  SplashStatus(p, "Placing Libraries");
  p.KestSplash.SetFocus();
  p.ports.ui->PumpEvents();
  w.PlaceLibraries();
  if (p.core.Ended) return false;
  p.ports.ui->PumpEvents();
  const bool position_stored = RestoreConfiguration(p);
  if (p.core.Ended) return false;
  KeepMainWindowOnScreen(p, position_stored);
  return true;
}

// Told once: the settings are stored another way since an earlier version.
void CheckParametersNotice(Program& p) {
  if (Val(Setting(p, "Messages", "Check parameters", "0")) != 0) return;
  const std::string notice =
      "With this update, please check all your parameters and settings, as the method to save "
      "and retrieve them has changed. "
      "If you are updating from a version dated after September 14, 2020 you can ignore this "
      "message.";
  WriteLogWithSeparator(p, notice);
  ShowRunPathMessage(p, notice, mb::kExclamation);
  p.ports.settings->SaveSetting(kProductName, "Messages", "Check parameters", "1");
}

void ApplySwitches(Program& p) {
  SplashStatus(p, "Getting command-line parameters");
  p.ports.ui->PumpEvents();
  ApplyOptionSwitches(p);
  SplashStatus(p, "Checking Lock Status");
  p.ports.ui->PumpEvents();
  p.KestSync.ApplyLockState();
}

// The splash goes, the main window comes up and says it has started; then the loop switches.
void ActivateMainWindow(Program& p) {
  auto& w = p.KestSync;
  auto& core = p.core;
  auto& ui = *p.ports.ui;
  SplashStatus(p, "Activating main form");
  ui.PumpEvents();
  p.KestSplash.Unload();
  SetStatusForm(p, w, w.LabelStatus);
  w.SetVisible(true);
  w.Form_Activate();
  w.SetEnabled(true);
  w.SetFocus();
  ui.PumpEvents();

  const auto started = p.ports.clock->Now();
  WriteLog(p, std::string(kProductName) + " Build " + core.BuildNumber + " Started on " +
                  LongDate(started) + " at " + LongTime(started));
  WriteLog(p, LogSeparator);
  // Without a source the window says why; the operator chooses one before Go! can run.
  w.LabelStatus.SetCaption(w.UnreachableSource.empty()
                               ? "Waiting for user input"
                               : "Error! Unable to connect to source library " +
                                     w.UnreachableSource);
  ui.SetBusyPointer(false);
  ui.PumpEvents();
  ApplyLoopSwitches(p);
  // Told where the window would have come up, with "/V" already in force.
  if (!p.run.NoDisplay.empty()) {
    WriteLogWithSeparator(p, "Notice: No display is available (" + p.run.NoDisplay + ") - " +
                                 kProductName + " runs unattended under the offscreen platform");
  }
}

// An installation of one library can do nothing; otherwise "/G" starts the run.
void FirstRun(Program& p) {
  auto& w = p.KestSync;
  auto& core = p.core;
  if (core.Libs && core.Libs->Count() == 1) {
    const std::string warning = std::string("I'm letting you start ") + kProductName +
                                ", but you can't do anything because you only have one library!";
    if (UnattendedRun(p)) {
      // Nobody is there to close a box, and no run can start: the program would wait for ever.
      WriteLogWithSeparator(p, "Warning: " + warning);
      p.run.RunHadFailures = true;
      NoteEndReason(p, "run",
                    "the run was refused: the DM installation has only one library, so there is "
                    "nothing to synchronise");
      std::int16_t cancel = 0;
      w.Form_Unload(cancel);
      return;
    }
    // Shown whatever else the switches say: with "/G" alone somebody may be there.
    p.ports.ui->MessageBox(warning, mb::kExclamation, core.MessageTitle);
    w.MNSetupMain.SetEnabled(false);
    w.EnableGo();
  } else if (HasSwitch(core.CommandLine, "/G") && !w.SourceLibraryCombo.Text().empty()) {
    w.Button_Go_Click();
  }
}

void Start(Program& p) {
  ReadVersions(p);
  ShowSplash(p);
  PrepareMainWindow(p);
  ReadCommandLineAndLog(p);
  if (!StartDm(p)) return;
  if (!PlaceLibrariesAndConfiguration(p)) return;
  CheckParametersNotice(p);
  ApplySwitches(p);
  ActivateMainWindow(p);
  // A request to end from the system may have come while the start-up served events.
  if (p.core.Ended) return;
  FirstRun(p);
}

}  // namespace

void RefuseStart(Program& p, const std::string& reason) {
  auto& core = p.core;
  core.MessageTitle = FormMessageTitle();
  core.ReleaseDate = FormReleaseDate(kVersionMajor, kVersionMinor, kVersionRevision);
  core.BuildNumber = FormBuildNumber(kVersionMajor, kVersionMinor, kVersionRevision);
  core.CommandLine = FormCommandLine(p.ports.ui->ProcessArguments());
  ReadLogSettings(p);
  p.run.StartupFailed = true;
  NoteEndReason(p, "start", reason);
  // Where windows can be shown and somebody may be there, a box says it too.
  ShowRunPathMessage(p, "Error: " + reason, mb::kCritical);
  EndProgram(p, 1);
}

void ui::KestSync::Form_Load() {
  Program& p = program();
  try {
    Start(p);
  } catch (const std::exception& e) {
    if (p.core.Ended) return;
    WriteLog(p, LogSeparator);
    WriteLog(p, "Form_Load:");
    ReportError(p, -1, kProgramName, e.what());
    AbortStartup(p, false);
  }
}

void ui::KestSync::Form_Activate() {
  Program& p = program();
  SetStatusForm(p, *this, LabelStatus);
  p.ports.ui->SetBusyPointer(false);
  p.ports.ui->PumpEvents();
}

}  // namespace kest
