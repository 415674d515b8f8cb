/*
 * Opens, checks and closes the DM connection, whose objects live in the shared core state.
 * StartFusion builds it up in order: browser object, application, security token, library list,
 * then the connection to the current library. CheckFusion verifies those objects for a named
 * caller, makes some of them anew when they are missing, and otherwise ends the program.
 * EndProgram lets go of them all once and settles the exit status, and the end reasons noted along
 * the way explain that status in the log.
 */
#include "core/dm_connection.h"

#include "base/text.h"
#include "core/date_text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"

namespace kest {

namespace {

std::string ProductName() {
  return kProductName;
}

// What a start failure writes: the text, a separator and the box on the run path.
void StartFailure(Program& p, const std::string& text) {
  WriteLog(p, text);
  WriteLog(p, LogSeparator);
  ShowRunPathMessage(p, text, mb::kExclamation);
}

// No library and a library without a name both give "", so a caller needs only one test.
std::string LibraryName(const std::shared_ptr<fusion::Library>& lib) {
  return lib ? lib->Name() : std::string();
}

// Returns false in every case, so that CheckFusion can hand the result straight to its caller.
bool FatalEnd(Program& p, std::string_view caller) {
  WriteLog(p, LogSeparator);
  const auto now = p.ports.clock->Now();
  const std::string text = "Error: CheckFusion failed on " + std::string(caller) + " on " +
                           LongDate(now) + " at " + Time12(now);
  WriteLog(p, text);
  WriteLog(p, LogSeparator);
  ShowRunPathMessage(p, text + "\r\n\r\nI will exit " + ProductName() + " now", mb::kExclamation);
  // Noted before EndProgram, which writes the collected reasons to the log.
  NoteEndReason(p, "dm",
                "the DM connection was lost (CheckFusion failed on " + std::string(caller) + ")");
  EndProgram(p, 1);
  return false;
}

// The DM browser object, started; the caller keeps it until the DM session is open. Up to the
// token a failing action is skipped and the start goes on.
std::shared_ptr<fusion::VMBrowser> StartBrowser(Program& p) {
  auto& core = p.core;
  auto& factory = *p.ports.fusion_factory;
  fusion::CallError error;
  SetStatus(p, "Starting DM Browser Object");
  auto browser = factory.CreateBrowser(error);
  // The helper is kept in the core state and used again by a later start, until EndProgram shuts
  // it down. The browser gets only a plain pointer to it.
  if (!core.BrowserHelper) core.BrowserHelper = factory.CreateBrowserHelper(error);
  if (browser) browser->Start(core.BrowserHelper.get(), nullptr);
  WriteLog(p, LogSeparator);
  if (!browser) StartFailure(p, "Unable to start VMBrowser");
  return browser;
}

// The Fusion application with its token, its libraries, and its current library connected.
// `step` tells how far a failed session came (0 before the current library is asked for).
bool OpenSession(Program& p, int& step) {
  auto& core = p.core;
  auto& ui = *p.ports.ui;
  // Lets go of an earlier application before a new one is asked for.
  core.Fusion.reset();
  SetStatus(p, "Creating Fusion Application Object");
  fusion::CallError error;
  core.Fusion = p.ports.fusion_factory->CreateApplication(fusion::kApplicationProgId, error);
  WriteLog(p, LogSeparator);
  if (!core.Fusion) {
    StartFailure(p, "Error: Unable to set FUSION object - cannot start " + ProductName());
    return false;
  }
  core.Fusion->SetParentWindow(ui.MainWindowHandle());
  ui.SetBusyPointer(true);
  // Without a current library only this status line is left out; its absence ends the start
  // further down, at step 8.
  if (auto current = core.Fusion->CurrentLibrary()) {
    SetStatus(p, "Logging on to DM Session library " + current->Name());
  }
  core.DST = core.Fusion->DST();
  WriteLog(p, LogSeparator);
  if (core.DST.empty()) {
    StartFailure(p, "Error: Unable to set Fusion Security Token - cannot start " + ProductName());
    // An application without a token is not kept. CheckFusion then finds none and makes a new one
    // when the caller is ConnectLibrary.
    core.Fusion.reset();
    return false;
  }

  ui.SetBusyPointer(true);
  SetStatus(p, "Setting Fusion Libraries Object");
  core.Libs = core.Fusion->GetLibraries();
  WriteLog(p, LogSeparator);
  if (!core.Libs) {
    StartFailure(p, "Error: Unable to set Libs object - cannot start " + ProductName());
    return false;
  }

  ui.SetBusyPointer(true);
  SetStatus(p, "Identifying CurrentLibrary Object");
  // Failures before this point leave the step at 0, and StartFusion then names no step in its
  // message.
  step = 8;
  const std::string current = LibraryName(core.Fusion->CurrentLibrary());
  if (current.empty()) {
    StartFailure(p,
                 "Error: Unable to identify CurrentLibrary object - cannot start " + ProductName());
    return false;
  }

  WriteLog(p, LogSeparator);
  ui.SetBusyPointer(true);
  step = 9;
  // A failure here leaves the step at 9, so the status line ends in "stopped at step 9".
  if (!ConnectLibrary(p, current)) return false;

  step = 10;
  SetStatus(p, ProductName() + " started with connection to " + current);
  WriteLog(p, LogSeparator);
  return true;
}

}  // namespace

bool StartFusion(Program& p) {
  if (p.core.Ended) return false;
  auto& ui = *p.ports.ui;
  // The pointer and the caption are put back at the end, whether the start succeeds or not,
  // because the steps between change both.
  const bool kept_busy = ui.BusyPointer();
  ui::Label* label = StatusFormLabel(p);
  const std::string kept_caption = label ? label->Caption() : std::string();
  p.core.last_error_.clear();
  WriteLog(p, LogSeparator);

  // The browser object lives until the start returns, the DM session opened under it.
  const auto browser = StartBrowser(p);
  int step = 0;
  const bool started = OpenSession(p, step);

  // When the program has ended meanwhile, nothing more is logged and neither pointer nor caption
  // is touched.
  if (p.core.Ended) return false;
  if (!started) {
    std::string text = ProductName() + " NOT started in StartFusion function";
    if (step > 0) text += " - stopped at step " + std::to_string(step);
    SetStatus(p, text);
    WriteLog(p, LogSeparator);
  }
  WriteLog(p, LogSeparator);
  ui.SetBusyPointer(kept_busy);
  if (label) label->SetCaption(kept_caption);
  ui.PumpEvents();
  return started;
}

// The caller's name does more than fill the messages: compared without case, it decides what may
// be made anew. A missing application is created again for "ConnectLibrary" but is fatal for
// "RunSQL". True means that the application, a token that is not blank and at least one library
// are there; after false no DM work may follow, as the program has ended or is ending.
bool CheckFusion(Program& p, std::string_view caller) {
  if (p.core.Ended) return false;
  auto& core = p.core;
  auto& factory = *p.ports.fusion_factory;
  fusion::CallError error;

  if (!core.Fusion && EqualsNoCase(caller, "CONNECTLIBRARY")) {
    SetStatus(p, "CheckFusion is Re-Creating Fusion Application Object");
    core.Fusion = factory.CreateApplication(fusion::kApplicationProgId, error);
    WriteLog(p, LogSeparator);
    if (!core.Fusion) {
      StartFailure(p, "Error: Unable to set FUSION object for " + std::string(caller));
      return FatalEnd(p, caller);
    }
    core.Fusion->SetParentWindow(p.ports.ui->MainWindowHandle());
    SetStatus(p, "Logging in to the DM Server for " + std::string(caller));
    WriteLog(p, LogSeparator);
  }
  if (!core.Fusion) {
    WriteLog(p, LogSeparator);
    SetStatus(p, "Error: Fusion object is not set for " + std::string(caller));
    return FatalEnd(p, caller);
  }
  // An empty token and one of spaces only both count as blank. An application made just above is
  // tested here too.
  if (core.Fusion->DST().find_first_not_of(' ') == std::string::npos) {  // blank
    WriteLog(p, LogSeparator);
    SetStatus(p, "Error: Fusion object security token is blank for " + std::string(caller));
    return FatalEnd(p, caller);
  }
  if (!core.Libs) {
    SetStatus(p, "Resetting Libs Object for " + std::string(caller));
    core.Libs = core.Fusion->GetLibraries();
    WriteLog(p, LogSeparator);
  }
  if (!core.Libs) {
    SetStatus(p, "Error: Libs object is not set for " + std::string(caller));
    return FatalEnd(p, caller);
  }
  // An empty list is as fatal as a missing one.
  if (core.Libs->Count() <= 0) {
    SetStatus(p, "Error: Libs object returns no libraries for " + std::string(caller));
    return FatalEnd(p, caller);
  }
  // Only RunSQL has the SQL object checked; any other caller gets true even while it is missing.
  if (!core.pSQL && EqualsNoCase(caller, "RUNSQL")) {
    WriteLog(p, "CheckFusion is Re-Setting PCDClient.PCDSQL Object");
    core.pSQL = factory.CreateSql(fusion::kSqlProgId, error);
    WriteLog(p, LogSeparator);
    if (!core.pSQL) {
      WriteLog(p, "Error: Unable to set SQL object for " + std::string(caller));
      WriteLog(p, LogSeparator);
      return FatalEnd(p, caller);
    }
    WriteLog(p, "Setting pSQL DST for " + std::string(caller));
    core.pSQL->SetDST(core.Fusion->DST());
    WriteLog(p, LogSeparator);
    // Takes the library being worked on, and the session's own current library only when none is
    // set.
    const std::string name =
        core.Lib ? core.Lib->Name() : LibraryName(core.Fusion->CurrentLibrary());
    WriteLog(p, "Setting pSQL library to " + name + " for " + std::string(caller));
    // Token and library are both set before the engine code is read from the new object.
    core.pSQL->SetLibrary(name);
    WriteLog(p, LogSeparator);
    core.DatabaseEngine = core.pSQL->EngineCode();
  }
  return true;
}

void EndProgram(Program& p, int exit_code) {
  auto& core = p.core;
  // The event loop runs below; a close event that arrives meanwhile must not end twice.
  if (core.Ended || core.ending_) return;
  // Set before events are first pumped, while Ended stays false until the last step, so that work
  // done on the way out is not turned away by a test of Ended such as CheckFusion's.
  core.ending_ = true;
  auto& ui = *p.ports.ui;
  // Whoever started the program (a scheduler, with "/G /X") learns from the exit status that
  // the start failed, or that the last run was refused or left work undone.
  if (exit_code == 0 && p.run.StartupFailed) exit_code = 1;
  // A status given by the caller wins, then the failed start with 1, then the run's failures with
  // 2, since each test applies only while the status is still 0.
  if (exit_code == 0 && p.run.RunHadFailures) exit_code = 2;

  ui::Label* label = StatusFormLabel(p);
  if (label) label->SetCaption("Ending program - please wait...");
  ui.SetBusyPointer(true);
  ui.PumpEvents();
  if (label) label->SetCaption("Ending program - please wait (Closing DM objects)...");
  if (core.save_configuration_) core.save_configuration_(p);
  ui.PumpEvents();

  // The libraries and the SQL object go before the application whose session they use.
  core.Libs.reset();
  core.Lib.reset();
  core.pSQL.reset();
  core.Fusion.reset();
  // With the objects gone, no library may pass for the one already connected.
  core.connected_library_.clear();
  if (core.BrowserHelper) {
    core.BrowserHelper->Shutdown();
    core.BrowserHelper.reset();
  }

  // Whatever Verbose Logging says, the log tells why the status is not 0.
  if (exit_code != 0) {
    const std::string reason = EndReason(p);
    WriteLog(p, "Error: " + ProductName() + " ends with status " + std::to_string(exit_code) +
                    (reason.empty() ? "" : ": " + reason));
  }
  const auto now = p.ports.clock->Now();
  SetStatus(p, ProductName() + " Build " + core.BuildNumber + " (" + core.ReleaseDate +
                   ") Ended on " + LongDate(now) + " at " + LongTime(now));
  WriteLog(p, LogSeparator);
  // Every log line is closed as it is written, so no file is open here.
  core.Ended = true;
  // Comes last, with Ended already set, so that code still to return through the event loop finds
  // the program ended.
  ui.EndProcess(exit_code);
}

// A replaced text keeps the place of its key, so EndReason lists the reasons in the order in which
// their keys first came up.
void NoteEndReason(Program& p, const std::string& key, const std::string& text) {
  for (auto& [k, t] : p.core.end_reasons_) {
    if (k == key) {
      t = text;
      return;
    }
  }
  p.core.end_reasons_.emplace_back(key, text);
}

// Gives "" when nothing was noted under the key.
std::string NotedEndReason(const Program& p, const std::string& key) {
  for (const auto& [k, text] : p.core.end_reasons_) {
    if (k == key) return text;
  }
  return "";
}

// Joins the texts without their keys: "a" and "b" give "a; b", and no reasons give "".
std::string EndReason(const Program& p) {
  std::string joined;
  for (const auto& [key, text] : p.core.end_reasons_) {
    joined += (joined.empty() ? "" : "; ") + text;
  }
  return joined;
}

}  // namespace kest
