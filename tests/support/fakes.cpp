/*
 * Holds the parts of the fakes that need more than a line: named locks, an in-memory registry and
 * the wiring of a TestRig. Locks and registry keys are small objects that point back to state held
 * by the fake that made them, so a test sees what the program did and the program sees what the
 * test sets.
 */
#include "support/fakes.h"

#include "base/text.h"
#include "core/log.h"

namespace kest::testing {

namespace {
// The name stays taken for as long as this object lives. It shares ownership of the set, so the
// release in the destructor works even when the fake that made it is gone.
class NamedLock : public platform::HeldLock {
 public:
  NamedLock(std::shared_ptr<std::set<std::string>> held, std::string name)
      : held_(std::move(held)), name_(std::move(name)) {}
  ~NamedLock() override { held_->erase(name_); }

 private:
  std::shared_ptr<std::set<std::string>> held_;
  std::string name_;
};
}  // namespace

std::unique_ptr<platform::HeldLock> FakeSystemCalls::HoldLock(const std::string& name) {
  // The insertion fails when the name is already held; the caller then gets null.
  if (!held_locks->insert(name).second) return nullptr;
  return std::make_unique<NamedLock>(held_locks, name);
}

namespace {
class FakeRegistryKey : public platform::RegistryKey {
 public:
  FakeRegistryKey(FakeRegistry& reg, std::string path) : reg_(reg), path_(std::move(path)) {}
  void SetRoot(platform::Hive hive, const std::string&) override {
    // Indexed by the number of the hive, so the order must follow platform::Hive.
    static const char* kNames[] = {"",
                                   "HKEY_CLASSES_ROOT",
                                   "HKEY_CURRENT_CONFIG",
                                   "HKEY_CURRENT_USER",
                                   "HKEY_LOCAL_MACHINE",
                                   "HKEY_USERS"};
    path_ = kNames[static_cast<int>(hive)];
  }
  std::unique_ptr<platform::RegistryKey> OpenKey(const std::string& name) override {
    const std::string child = path_ + "\\" + UCase(name);
    // A key exists when it has values or lies above one that has: values set under A\B\C make A\B
    // open too. The added backslash keeps A\BC from doing so.
    for (const auto& [key, vals] : reg_.values) {
      if (key == child || StartsWith(key, child + "\\")) {
        return std::make_unique<FakeRegistryKey>(reg_, child);
      }
    }
    return nullptr;
  }
  std::optional<std::string> ReadValue(const std::string& name) override {
    auto k = reg_.values.find(path_);
    if (k == reg_.values.end()) return std::nullopt;
    auto v = k->second.find(UCase(name));
    if (v == k->second.end()) return std::nullopt;
    return v->second;
  }

 private:
  FakeRegistry& reg_;
  std::string path_;
};
}  // namespace

void FakeRegistry::Set(const std::string& key_path, const std::string& name,
                       const std::string& value) {
  values[UCase(key_path)][UCase(name)] = value;
}

std::unique_ptr<platform::RegistryKey> FakeRegistry::NewKey() {
  ++keys_created;
  return std::make_unique<FakeRegistryKey>(*this, "");
}

void ScriptedUi::WatchStatus(Program& program) {
  // The label is looked up at each call, and a missing one reads as empty text, which PumpEvents
  // does not record.
  status_caption_ = [&program] {
    const ui::Label* label = StatusFormLabel(program);
    return label ? label->Caption() : std::string();
  };
}

TestRig::TestRig() {
  program = std::make_unique<Program>(MakePorts());
  program->core.LogFileName = log_dir.File("Sync.LOG");
  ui.WatchStatus(*program);
}

Ports TestRig::MakePorts() {
  Ports p;
  p.ui = &ui;
  p.settings = &settings;
  p.machine_registry = &registry;
  p.clock = &clock;
  p.system = &system;
  p.fusion_factory = &dm;
  return p;
}

}  // namespace kest::testing
