/*
 * Drives the program through the click handlers of its menus and buttons and reads the outcome
 * back from the libraries by SQL. Configure comes first, then Start, then Open or MakeTriggers,
 * which work on the one setup window. Prompts pile up in the scripted UI, and Boxes keeps an index
 * into that list, so a test sees only what appeared since it last asked.
 */
#include "setup/setup_fixture.h"

#include "base/text.h"
#include "core/program.h"
#include "support/log_lines.h"

namespace kest::testing {

// The other members are references reached through e, so e must stay the first member declared.
SetupTest::SetupTest(sample::LondonSetup london)
    : e(london), p(*e.program), inst(e.inst), ui(e.ui), w(p.KestLibSetup) {}

void SetupTest::Configure(const std::string& library,
                          const std::function<void(fusion::sqlite::LibraryConfig&)>& change) {
  ASSERT_TRUE(inst.Configure([&](fusion::sqlite::InstallationConfig& config) {
    for (auto& l : config.libraries) {
      if (l.name == library) change(l);
    }
  })) << inst.last_error();
}

void SetupTest::Start() {
  e.settings.SaveSetting(kProductName, "General", "LogMethod", "1");
  e.Start({});
  ASSERT_FALSE(p.core.Ended);
  ui.default_answer = mb::kAnswerYes;
  // Drops the prompts of startup, so a test's first call returns only its own.
  Boxes();
}

void SetupTest::Open(const std::string& library, bool initialize) {
  inst.chooser.answer = library;
  if (initialize) {
    p.KestSync.MNInitialize_Click();
  } else {
    p.KestSync.MNSetup_Click();
  }
}

void SetupTest::MakeTriggers(const std::string& library, const std::set<std::string>& tables,
                             const std::optional<std::set<std::string>>& targets) {
  // With a window already open, library is not looked at: the build goes to the source that window
  // shows.
  if (!w.Loaded()) Open(library);
  ASSERT_TRUE(w.Visible());
  TickOnly(w.TableBox, tables);
  if (targets) TickOnly(w.LibBox, *targets);
  w.ButtonBuildTriggers_Click();
}

void SetupTest::TickOnly(ui::CheckBoxArray& list, const std::set<std::string>& names) {
  for (int i = 0; i < list.Count(); ++i) {
    list.Item(i).SetValue(names.count(list.Item(i).Caption()) ? 1 : 0);
  }
}

std::vector<std::string> SetupTest::Captions(const ui::CheckBoxArray& list, bool ticked_only) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.Count(); ++i) {
    // A greyed box has the value 2 and so counts as ticked here.
    if (!ticked_only || list.Item(i).Value() != 0) captions.push_back(list.Item(i).Caption());
  }
  return captions;
}

std::vector<std::vector<std::string>> SetupTest::Triggers(const std::string& library) {
  return inst.Rows(library,
                   "SELECT name, table_name, COALESCE(firing_order, '') FROM _dm_triggers "
                   "ORDER BY name");
}

std::string SetupTest::TriggerText(const std::string& library, const std::string& trigger) {
  return inst.Value(library, "SELECT body FROM _dm_triggers WHERE name = '" + trigger + "'");
}

std::vector<std::string> SetupTest::Boxes() {
  std::vector<std::string> prompts;
  for (std::size_t i = boxes_seen_; i < ui.boxes.size(); ++i) prompts.push_back(ui.boxes[i].prompt);
  boxes_seen_ = ui.boxes.size();
  return prompts;
}

std::string SetupTest::Log() const {
  std::string log;
  for (const auto& line : LogLinesOf(e.Log())) log += UnstampedLogLine(line) + "\r\n";
  return log;
}

std::vector<std::string> SetupTest::Columns(const std::string& library, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row :
       inst.Rows(library, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid")) {
    names.push_back(row[0]);
  }
  return names;
}

}  // namespace kest::testing
