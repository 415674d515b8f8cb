#include "core/message_box.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "core/log.h"
#include "core/program.h"

namespace kest {

namespace {

// The choice of default button does not change what kind of box it is.
bool IsQuestion(std::int32_t style) {
  style &= ~mb::kDefaultButton2;
  return style == mb::kYesNoCancel || style == mb::kYesNo || style == mb::kYesNo + mb::kQuestion;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Looping or started with arguments: nobody may be there to answer.
bool QuietRun(Program& p) {
  return p.KestSync.CheckLoop.Value() == 1 || !p.core.CommandLine.empty();
}

// Logged, then shown on the run path.
void PurgeMessage(Program& p, const std::string& text) {
  WriteLog(p, text);
  WriteLog(p, LogSeparator);
  ShowRunPathMessage(p, text, mb::kExclamation);
}

// The viewer could not show the file: the log and a box say so, with the viewer's reason.
void ViewerFailed(Program& p, const std::string& path, const std::string& reason) {
  const std::string text = "Error: Unable to show the log file " + path + " - " +
                           (reason.empty() ? "the viewer could not be started" : reason);
  WriteLogWithSeparator(p, text);
  ShowMessageBox(p, text, mb::kCritical, p.core.MessageTitle);
}

}  // namespace

bool UnattendedRun(Program& p) {
  return UnattendedArguments(p.ports.ui->ProcessArguments());
}

bool UnattendedArguments(const std::vector<std::string>& arguments) {
  std::string args;
  for (const auto& a : arguments) args += " " + a;
  args = UCase(args);
  return Contains(args, "/G") && Contains(args, "/X");
}

std::int32_t ShowMessageBox(Program& p, const std::string& prompt, std::int32_t style,
                            const std::string& title) {
  if (UnattendedRun(p)) {
    if (IsQuestion(style)) return mb::kAnswerYes;
    if (style == mb::kRetryCancel) return mb::kAnswerCancel;
    return mb::kAnswerNone;
  }
  const std::int32_t answer = p.ports.ui->MessageBox(prompt, style, title);
  return IsQuestion(style) || style == mb::kRetryCancel ? answer : mb::kAnswerNone;
}

void ShowRunPathMessage(Program& p, const std::string& text, std::int32_t style) {
  if (QuietRun(p)) return;
  p.ports.ui->MessageBox(text, style, p.core.MessageTitle);
}

void PurgeLogFile(Program& p, const std::string& path) {
  if (path.empty()) {
    PurgeMessage(p, "File not specified");
    return;
  }
  if (!IsRegularFile(path)) {
    PurgeMessage(p, path + " not found");
    return;
  }
  const std::int32_t answer =
      QuietRun(p) ? mb::kAnswerYes
                  : ShowMessageBox(p, "Are you sure you want to purge the file " + path + "?",
                                   mb::kYesNo | mb::kDefaultButton2, p.core.MessageTitle);
  if (answer != mb::kAnswerYes) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) {
    ReportError(p, ec.value(), kProgramName, ec.message());
    return;
  }
  if (IsRegularFile(path)) PurgeMessage(p, "File " + path + " has NOT been removed.");
}

void ViewLogFile(Program& p, const std::string& path) {
  if (path.empty()) return;
  if (!IsRegularFile(path)) {
    ShowMessageBox(p, "Log file " + path + " not found", mb::kExclamation, p.core.MessageTitle);
    return;
  }
  p.ports.ui->SetBusyPointer(true);
  ui::Label* label = StatusFormLabel(p);
  const std::string kept = label ? label->Caption() : std::string();
  p.ports.ui->PumpEvents();
  if (label) label->SetCaption("Viewing File " + path + " using Notepad");
  // The path goes to the viewer as one argument, so a path with blanks opens. The window does
  // not wait for the viewer: its failure is told whenever it comes.
  std::string reason;
  const int viewer = p.ports.system->StartViewer(path, reason);
  p.ports.ui->SetBusyPointer(false);
  if (label) label->SetCaption(kept);
  if (viewer == 0) {
    ViewerFailed(p, path, reason);
    return;
  }
  p.core.log_viewers_.emplace_back(viewer, path);
  p.KestSync.ViewerTimer.SetEnabled(true);
}

void WatchLogViewers(Program& p) {
  auto& viewers = p.core.log_viewers_;
  // Taken first: a failure's box serves events, this timer's included.
  const auto watched = viewers;
  for (const auto& [viewer, path] : watched) {
    std::string reason;
    const auto state = p.ports.system->CheckViewer(viewer, reason);
    if (state == platform::SystemCalls::ViewerState::kRunning) continue;
    std::erase_if(viewers, [id = viewer](const auto& v) { return v.first == id; });
    if (state == platform::SystemCalls::ViewerState::kFailed) ViewerFailed(p, path, reason);
    if (p.core.Ended) return;
  }
  if (viewers.empty()) p.KestSync.ViewerTimer.SetEnabled(false);
}

}  // namespace kest
