#pragma once
// The module-wide state of the core services: the log, the DM objects, the current library
// and the texts set once at start-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sql_rewriter.h"
#include "fusion/fusion.h"

namespace kest {

class Program;
namespace ui {
class Form;
class Label;
}  // namespace ui

// The product name: the settings' application name and part of several messages.
inline constexpr const char* kProductName = "KestSync for OpenText eDOCS";
// The program's short name: the source named in the reports of errors the program traps itself.
inline constexpr const char* kProgramName = "KestSync";

// What is learned once about one library; an empty field has not been learned yet.
struct LibraryInfo {
  std::string Name;  // upper-cased
  std::string Owner;
  std::string SessionUser;
  std::string HasSettingsTable;  // "-1" or "0"
  std::string HasNeedsUpdating;
  std::string HasWallLink;
  std::string DatabaseVersion;
  std::string CompatibilityLevel;
};

struct CoreState {
  // --- DM objects ---------------------------------------------------------------------------
  std::shared_ptr<fusion::FusionApplication> Fusion;
  std::shared_ptr<fusion::Libraries> Libs;
  std::shared_ptr<fusion::Library> Lib;
  std::shared_ptr<fusion::PCDSQL> pSQL;
  std::shared_ptr<fusion::BrowserHelper> BrowserHelper;
  std::string DST;

  // --- The current library ------------------------------------------------------------------
  std::string LibraryOwner = "DOCSADM";
  std::int32_t DatabaseEngine = 0;
  std::string DatabaseEngineName;
  std::string OuterJoinOperator;
  std::string SessionUser;
  std::string DatabaseVersion;
  std::string CompatibilityLevel;
  bool HasSettingsTable = false;
  bool HasNeedsUpdating = false;
  bool HasWallLink = false;
  // One record per DM library, built at the first switch; LibraryCount is its size.
  std::vector<LibraryInfo> LibraryArray;
  // The upper-cased name of the library that the last complete switch made current: the SQL
  // object and every published value belong to it. Empty after a failed switch, so the
  // "already current" shortcut is only taken when Lib and pSQL agree.
  std::string connected_library_;
  // The rewriting RunSQL used last, with the context it was made for. RunSQL compares that
  // context with the current library's values before every statement and makes a new one when
  // any differs, so a statement is never rewritten for another library's context.
  std::optional<SqlDialect> dialect_;

  // A statement that failed because its library refused the work (PCDSQL::LibraryFailed): the
  // library and the SQL object's description. Kept until someone clears it to watch for the
  // next one.
  std::string RefusingLibrary;
  std::string RefusalDescription;

  // --- Log and status line ------------------------------------------------------------------
  std::string LogFileName;
  std::string CurrentLogFile;
  std::string LastLogLine;
  // The log viewers started and not yet ended (the number the system gave each, and the file
  // it shows): a viewer's failure is told whenever it comes.
  std::vector<std::pair<int, std::string>> log_viewers_;
  // The window whose LabelStatus carries the status line; null means the main window.
  ui::Form* StatusForm = nullptr;
  ui::Label* StatusLabel = nullptr;

  // A scratch name an operation may keep the library it works on in; nobody else reads it.
  std::string WorkLibrary;

  // --- Texts set once at start-up -----------------------------------------------------------
  std::string MessageTitle;
  std::string CommandLine;  // trimmed and upper-cased
  std::string ReleaseDate;
  std::string BuildNumber;
  std::string DmVersion;
  std::string DmPatchLevel;

  // Why the process is to end with a failure status, in the administrator's words: key (what
  // it is about: the start, the run, a target library and table) and text. A later word on a
  // key replaces the earlier one. EndProgram writes them to the log.
  std::vector<std::pair<std::string, std::string>> end_reasons_;

  // The description of the last error report (ReportError): what the DM client or the library
  // said went wrong, for a box that has to name the cause. StartFusion empties it first.
  std::string last_error_;

  // Set once EndProgram has run: every loop unwinds and no further work starts.
  bool Ended = false;
  bool ending_ = false;  // EndProgram is under way (it hands control to the event loop)
  // What EndProgram saves before it lets go of the DM objects: the operator's configuration.
  // The run subsystem owns that step; Program wires it in, so the core needs no knowledge of it.
  void (*save_configuration_)(Program&) = nullptr;
};

}  // namespace kest
