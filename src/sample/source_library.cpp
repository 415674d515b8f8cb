/*
 * Runs the product's own setup window in-process on an installation folder, with ports that answer
 * in the operator's place. MakeSourceLibrary wires those ports into a Program, starts the main
 * form, opens the setup window, sets its table boxes from SourceTables and presses the build
 * button. The build's outcome comes back as message boxes: UnwatchedUi collects their prompts, and
 * success means one of them equals the expected trigger summary. LogFolder keeps the setup's log
 * for the length of the call, so a failure can quote its error lines.
 */
#include "sample/source_library.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "base/text.h"
#include "core/program.h"
#include "fusion/library_chooser.h"
#include "fusion/sqlite/machine_registry_file.h"
#include "fusion/sqlite/sqlite_fusion_factory.h"
#include "platform/clock.h"
#include "platform/machine_registry.h"
#include "platform/memory_settings.h"
#include "platform/system_calls.h"

namespace kest::sample {

namespace {

constexpr const char* kSource = "LONDON";

// The window system of a setup nobody watches: every question is answered Yes but the offer to
// take the product out of the other libraries, which have none; the boxes are kept to tell what
// happened.
class UnwatchedUi : public UiPort {
 public:
  void PumpEvents() override {}
  std::int32_t MessageBox(const std::string& prompt, std::int32_t style,
                          const std::string&) override {
    prompts.push_back(prompt);
    // Only the low three bits name the button set. Without the mask, the icon and default-button
    // bits of kYesNo | kQuestion would keep a question from matching kYesNo.
    const std::int32_t buttons = style & 7;
    // Told by its text, because its buttons are those of the other questions, and tested before
    // the general Yes. The wording must stay in step with the question LibraryBuild asks.
    if (Contains(prompt, "do not exist in any other libraries")) return mb::kAnswerNo;
    if (buttons == mb::kYesNo || buttons == mb::kYesNoCancel) return mb::kAnswerYes;
    if (buttons == mb::kRetryCancel) return mb::kAnswerCancel;
    return mb::kAnswerOk;
  }
  void SetBusyPointer(bool) override {}
  std::string SaveFileDialog(const std::string&, const std::string&, const std::string&,
                             const std::string&) override {
    return "";
  }
  std::vector<std::string> ProcessArguments() override { return {}; }
  void EndProcess(int) override {}

  std::vector<std::string> prompts;
};

// The DM library chooser, answered with the source library.
class SourceChooser : public fusion::LibraryChooser {
 public:
  std::optional<std::string> Choose(const std::vector<std::string>&, const std::string&) override {
    return kSource;
  }
};

// A folder of its own for the setup's log, removed afterwards.
class LogFolder {
 public:
  LogFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestsync-sample-setup-XXXXXX").string();
    // mkdtemp fills in the X's within the buffer itself. On failure path_ stays empty, which
    // MakeSourceLibrary tests before it goes on.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~LogFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;
  const std::string& path() const { return path_; }

  // The error lines of every log in the folder.
  std::string Errors() const {
    std::string errors;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        // The binary read leaves the carriage return of a CRLF ending on the line, so it is taken
        // off here.
        if (StartsWithNoCase(line, "Error")) errors += "\n" + Trim(ReplaceAll(line, "\r", ""));
      }
    }
    return errors;
  }

 private:
  std::string path_;
};

}  // namespace

const std::vector<std::string>& SourceTables() {
  // The length of this list is also the number of triggers the summary must report, so a name
  // listed twice would make the setup count as failed.
  static const std::vector<std::string> tables = {
      "APP_FILE_EXTNS",  "APPS",          "CLIENT",
      "DEPARTMENT",      "DOCUMENTTYPES", "FORM_USER",
      "FORMS",           "GROUPS",        "LAUNCH_METHODS",
      "LOOKUP_SECURITY", "MATTER",        "NETWORK_ALIASES",
      "PEOPLE",          "PEOPLEGROUPS",  "SEARCH_FORM",
      "USER_ENTRY_FORM", "ZR_OFFICES"};
  return tables;
}

bool MakeSourceLibrary(const std::string& dir, std::string& error) {
  // Declared first and so destroyed last: the folder outlives the Program that is told to log into
  // it.
  LogFolder log;
  if (log.path().empty()) {
    error = "No folder for the setup's log can be made";
    return false;
  }
  SourceChooser chooser;
  fusion::sqlite::SqliteFusionFactory factory(dir, &chooser);
  platform::IniRegistry registry(fusion::sqlite::MachineRegistryPath(dir));
  platform::MemorySettings settings;
  settings.SaveSetting(kProductName, "General", "LogFile", log.path() + "/Setup.LOG");
  // The notice a first start shows about earlier versions' settings is not for this setup.
  settings.SaveSetting(kProductName, "Messages", "Check parameters", "1");
  platform::SystemClock clock;
  platform::PosixSystemCalls system;
  UnwatchedUi ui;
  // Ports takes the addresses of the locals above, which must therefore be declared before the
  // Program and outlive it.
  Ports ports;
  ports.ui = &ui;
  ports.settings = &settings;
  ports.machine_registry = &registry;
  ports.clock = &clock;
  ports.system = &system;
  ports.fusion_factory = &factory;

  auto fail = [&](const std::string& why) {
    error = why + log.Errors();
    return false;
  };
  Program p(ports);
  p.run.ProgramFolder = log.path();
  p.KestSync.Form_Load();
  if (p.core.Ended || p.run.StartupFailed) {
    return fail("KestSync did not start on the installation in " + dir);
  }
  p.KestSync.MNSetup_Click();
  ui::KestLibSetup& w = p.KestLibSetup;
  if (!w.Visible()) return fail("The setup window did not open on " + std::string(kSource));

  std::set<std::string> wanted(SourceTables().begin(), SourceTables().end());
  for (int i = 0; i < w.TableBox.Count(); ++i) {
    ui::CheckBox& box = w.TableBox.Item(i);
    // erase returns 1 for a wanted caption and takes it off the set, so what is left after the
    // loop are the tables the window lacks. Captions must match exactly.
    const bool tick = wanted.erase(box.Caption()) > 0;
    box.SetValue(tick ? 1 : 0);
  }
  // Checked before the build button is pressed, so a missing table stops the run before the build
  // changes the library.
  if (!wanted.empty()) {
    return fail("The setup window does not offer the table " + *wanted.begin() + " of " + kSource);
  }
  // Drops the boxes shown while starting, so that the search and the failure text below cover the
  // build alone.
  ui.prompts.clear();
  // Setup Library: the queue and exclusion tables, their registration, the first exclusions and
  // the queue triggers; the window closes afterwards.
  w.ButtonBuildLib_Click();
  // With the 17 tables listed this is "17 trigger(s) created with 0 error(s)." A refused table
  // adds its reason to that box, and a table skipped without an error lowers the first number;
  // either way the comparison fails.
  const std::string expected = FormatWhole(static_cast<double>(SourceTables().size())) +
                               " trigger(s) created with 0 error(s).";
  bool done = false;
  std::string boxes;
  for (const auto& prompt : ui.prompts) {
    done = done || prompt == expected;
    boxes += "\n" + prompt;
  }
  if (w.Loaded()) w.ButtonCancel_Click();
  if (!done) return fail("LONDON was not set up as a source library:" + boxes);
  return true;
}

}  // namespace kest::sample
