/*
 * Turns the program's arguments into one upper-cased string and answers questions about the
 * switches in it. The lookups keep no state: each searches the string it is handed, so switch
 * texts must be given in upper case. The two Apply functions read the line from the program's core
 * and set check boxes and the settings lock; a switch that is absent leaves its setting as it was.
 */
#include "run/command_line.h"

#include <algorithm>

#include "base/text.h"
#include "core/program.h"

namespace kest {

std::string FormCommandLine(const std::vector<std::string>& arguments) {
  std::string joined;
  for (const auto& a : arguments) {
    if (!joined.empty()) joined += ' ';
    joined += a;
  }
  // The searches below compare case exactly, so a line that skipped this step would lose switches
  // typed in lower case.
  return UCase(Trim(joined));
}

bool HasSwitch(std::string_view command_line, std::string_view switch_text) {
  return Contains(command_line, switch_text);
}

namespace {
// A position at or past the end counts as an end, which also keeps the index below in range.
bool EndsName(std::string_view text, std::size_t at) {
  return at >= text.size() || text[at] == ' ' || text[at] == '/';
}
}  // namespace

bool BeginsWithName(std::string_view text, std::string_view name) {
  // Only the name is upper-cased here; the text must be already. An empty name would otherwise
  // match an empty text.
  if (name.empty() || !StartsWith(text, UCase(name))) return false;
  return EndsName(text, name.size());
}

std::string SwitchValue(std::string_view command_line, std::string_view switch_text) {
  const auto at = command_line.find(switch_text);
  if (at == std::string_view::npos) return "";
  // The rest of the line stays attached, later switches included: "/S=FOO /G" gives "FOO /G",
  // which SwitchName cuts to "FOO".
  return Trim(command_line.substr(at + switch_text.size()));
}

std::string SwitchName(std::string_view value) {
  return std::string(value.substr(0, value.find_first_of(" /")));
}

std::vector<std::string> SwitchValues(std::string_view command_line,
                                      std::string_view switch_text) {
  std::vector<std::string> values;
  for (auto at = command_line.find(switch_text); at != std::string_view::npos;
       at = command_line.find(switch_text, at + 1)) {
    // Values overlap: "/T=A /T=B" gives "A /T=B" and "B", so callers must test only how each
    // begins.
    values.push_back(Trim(command_line.substr(at + switch_text.size())));
  }
  return values;
}

bool SomeSwitchNames(std::string_view command_line, std::string_view switch_text,
                     std::string_view name) {
  const auto values = SwitchValues(command_line, switch_text);
  return std::any_of(values.begin(), values.end(),
                     [name](const std::string& value) { return BeginsWithName(value, name); });
}

bool TableSwitchNames(std::string_view command_line, std::string_view table_name) {
  if (table_name.empty()) return false;
  const std::string name = UCase(table_name);
  for (const char* sw : {"/A=", "/A-"}) {
    const std::string needle = sw + name;
    // A longer name must not end the search: in "/A=ORDERS2 /A=ORDERS", table ORDERS fails at the
    // "2" and matches at the second switch.
    for (auto at = command_line.find(needle); at != std::string_view::npos;
         at = command_line.find(needle, at + 1)) {
      if (EndsName(command_line, at + needle.size())) return true;
    }
  }
  return false;
}

void ApplyOptionSwitches(Program& p) {
  auto& w = p.KestSync;
  const std::string& cl = p.core.CommandLine;
  struct Option {
    const char* switch_text;
    ui::CheckBox& box;
  };
  const Option options[] = {
      {"/RPG", w.CheckPeopleGroupsReplace},
      {"/RNA", w.CheckNetworkAliasReplace},
      {"/RWW", w.CheckKestWallLinkReplace},
      {"/IPG", w.CheckIncludePGs},
      {"/FPL", w.CheckForcePrimaryLib},
      {"/FTD", w.CheckForceTargetDocsrvr},
      {"/RMM", w.CheckRMMethod},
  };
  // These only tick; none of them unticks its box.
  for (const auto& o : options) {
    if (HasSwitch(cl, o.switch_text)) o.box.SetValue(1);
  }
  // When both are given, "/W" wins. "/NW" does not contain "/W", so the two tests cannot be
  // confused.
  if (HasSwitch(cl, "/W")) {
    w.CheckLockComputer.SetValue(1);
  } else if (HasSwitch(cl, "/NW")) {
    w.CheckLockComputer.SetValue(0);
  }
  // "/K" is part of "/KX", so "/KX" is tested first.
  if (HasSwitch(cl, "/KX")) {
    p.run.SettingsLocked = false;
  } else if (HasSwitch(cl, "/K")) {
    p.run.SettingsLocked = true;
  }
}

void ApplyLoopSwitches(Program& p) {
  auto& w = p.KestSync;
  const std::string& cl = p.core.CommandLine;
  // As with the lock switches, the ticking form wins over its "/N" counterpart, and with neither
  // the box keeps its value.
  if (HasSwitch(cl, "/L")) {
    w.CheckLoop.SetValue(1);
  } else if (HasSwitch(cl, "/NL")) {
    w.CheckLoop.SetValue(0);
  }
  if (HasSwitch(cl, "/V")) {
    w.CheckLogMethod.SetValue(1);
  } else if (HasSwitch(cl, "/NV")) {
    w.CheckLogMethod.SetValue(0);
  }
}

}  // namespace kest
