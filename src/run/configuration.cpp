#include "run/configuration.h"

#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "run/pause_fields.h"
#include "run/settings_table.h"

namespace kest {

namespace {

// How a run option is stored and shown.
enum class Kind { kCheck, kNumber, kTime };

struct Option {
  const char* key;
  Kind kind;
  ui::CheckBox* check;
  ui::TextBox* text;
  // What a restore from KEST_SETTINGS uses when no row is found; null: the control's state.
  const char* table_default;
};

// The seventeen run options of section "General", in the order they are read and written.
std::vector<Option> RunOptions(ui::KestSync& w) {
  auto check = [](const char* key, ui::CheckBox& box, const char* table_default = nullptr) {
    return Option{key, Kind::kCheck, &box, nullptr, table_default};
  };
  auto number = [](const char* key, ui::TextBox& box) {
    return Option{key, Kind::kNumber, nullptr, &box, nullptr};
  };
  auto time = [](const char* key, ui::TextBox& box) {
    return Option{key, Kind::kTime, nullptr, &box, "12:00"};
  };
  return {
      check("Loop", w.CheckLoop),
      number("Loop_Delay", w.TextLoopDelay),
      number("Retry_Count", w.TextRetryCount),
      check("KeepLibs", w.CheckKeepLibs),
      number("BatchSize", w.TextBatchSize),
      check("Lock_Computer", w.CheckLockComputer),
      check("UseAlternateDateFormat", w.CheckUseAlternateDateFormat),
      check("PeopleGroupsReplace", w.CheckPeopleGroupsReplace),
      check("NetworkAliasReplace", w.CheckNetworkAliasReplace),
      check("KestWallLinkReplace", w.CheckKestWallLinkReplace),
      check("ForcePrimaryLib", w.CheckForcePrimaryLib),
      check("ForceTargetDocsrvr", w.CheckForceTargetDocsrvr),
      check("IncludePGs", w.CheckIncludePGs),
      check("RMMethod", w.CheckRMMethod),
      check("UsePauseTime", w.CheckPauseTime, "0"),
      time("PauseStart", w.TextPauseStart),
      time("PauseEnd", w.TextPauseEnd),
  };
}

// What a restore uses when no value is stored: the control stays as it is (the pause times
// are put in "HH:MM" form).
std::string CurrentForm(const Option& o) {
  switch (o.kind) {
    case Kind::kCheck:
      return std::to_string(o.check->Value());
    case Kind::kNumber:
      return o.text->Text();
    case Kind::kTime:
      return FormatTimeHhMm(o.text->Text());
  }
  return "";
}

// The stored form of an option: a number box as a whole number, anything else as it stands.
std::string StoredForm(const Option& o) {
  return o.kind == Kind::kNumber ? FormatWhole(Val(o.text->Text())) : CurrentForm(o);
}

bool IsWholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

void ApplyOption(const Option& o, const std::string& stored) {
  switch (o.kind) {
    case Kind::kCheck:
      // A text that is not a check box value leaves the box as it is.
      if (IsWholeNumber(stored)) {
        const int v = ValInt(stored);
        if (v >= 0 && v <= 2) o.check->SetValue(v);
      }
      return;
    case Kind::kNumber:
      o.text->SetText(IsWholeNumber(stored) ? FormatWhole(Val(stored)) : stored);
      return;
    case Kind::kTime:
      o.text->SetText(stored);
      return;
  }
}

std::string Bool(bool v) {
  return v ? "-1" : "0";
}
bool IsTrue(const std::string& stored) {
  return Val(stored) != 0;
}

std::string TableTickKey(const std::string& source, const std::string& table) {
  return "[" + Trim(source) + "]Table[" + Trim(table) + "]";
}

std::string LibraryTickKey(const std::string& library) {
  return "Library " + library;
}

// Makes the user's primary library current; true when it is, so that HasSettingsTable
// describes that library.
bool ConnectPrimaryLibrary(Program& p) {
  if (!p.core.Fusion) return false;
  const auto primary = p.core.Fusion->PrimaryLibrary();
  if (!primary) return false;
  return ConnectLibrary(p, primary->Name()) && !p.core.Ended;
}

class RegistryAccess {
 public:
  explicit RegistryAccess(Program& p) : store_(*p.ports.settings) {}
  std::string Get(const char* section, const std::string& key, const std::string& def) {
    return store_.GetSetting(kProductName, section, key, def);
  }
  void Save(const char* section, const std::string& key, const std::string& value) {
    store_.SaveSetting(kProductName, section, key, value);
  }

 private:
  platform::RegistrySettings& store_;
};

void RestoreTableTicks(Program& p, RegistryAccess& reg) {
  auto& w = p.KestSync;
  const std::string source = w.SourceLibraryCombo.Text();
  for (int i = 1; i <= w.TableBox.Count(); ++i) {
    w.TableBox.SetChecked(
        i, IsTrue(reg.Get("General", TableTickKey(source, w.TableBox.At(i).text), "1")));
  }
}

}  // namespace

bool RestoreConfiguration(Program& p) {
  auto& w = p.KestSync;
  RegistryAccess reg(p);
  const int kept_verbose = w.CheckLogMethod.Value();
  w.CheckLogMethod.SetValue(0);
  const std::string kept_library = CurrentLibraryName(p);

  // An empty value is no position: the window stays where it is along that direction.
  const auto g = w.Geometry();
  const std::string stored_top = reg.Get("General", "Screen.Top", "");
  const std::string stored_left = reg.Get("General", "Screen.Left", "");
  const bool position_stored = !stored_top.empty() || !stored_left.empty();
  w.SetGeometry(stored_left.empty() ? g.left : ValInt(stored_left),
                stored_top.empty() ? g.top : ValInt(stored_top), g.width, g.height);
  p.run.SettingsLocked = IsTrue(reg.Get("General", "Locked", "0"));

  // KEST_SETTINGS is used only when the primary library itself is current: after a failed
  // switch the table flag would describe some other library.
  const bool use_table = ConnectPrimaryLibrary(p) && p.core.HasSettingsTable;
  if (p.core.Ended) return position_stored;
  const auto options = RunOptions(w);
  if (use_table) {
    SetStatus(p, "Retrieving configuration from KEST_SETTINGS");
    WriteLog(p, LogSeparator);
    for (const auto& o : options) {
      const std::string def = o.table_default ? o.table_default : CurrentForm(o);
      ApplyOption(o, GetKestSetting(p, kProductName, "General", o.key,
                                    o.kind == Kind::kTime ? kKeyTypeText : kKeyTypeWhole, def));
    }
    for (int i = 1; i <= w.TVPause.Count(); ++i) {
      w.TVPause.SetChecked(i, IsTrue(GetKestSetting(p, kProductName, "PauseTimer",
                                                    w.TVPause.At(i).text, kKeyTypeWhole, "1")));
    }
  } else {
    SetStatus(p, "Retrieving configuration from the Registry");
    WriteLog(p, LogSeparator);
    for (const auto& o : options) ApplyOption(o, reg.Get("General", o.key, CurrentForm(o)));
    for (int i = 1; i <= w.TVPause.Count(); ++i) {
      w.TVPause.SetChecked(i, IsTrue(reg.Get("PauseTimer", w.TVPause.At(i).text, "1")));
    }
  }

  // Switches on the command line win over the stored lists: "/A=" over the table ticks, "/T="
  // over the target ticks, "/S=" over the source.
  const std::string& cl = p.core.CommandLine;
  const bool tables_by_switch = Contains(cl, "/A=");
  if (!tables_by_switch) RestoreTableTicks(p, reg);
  if (!Contains(cl, "/T=")) {
    for (int i = 1; i <= w.LibBox.Count(); ++i) {
      w.LibBox.SetChecked(i, IsTrue(reg.Get("General", LibraryTickKey(w.LibBox.At(i).text), "1")));
    }
  }
  // A stored source that start-up could not connect is not chosen again: it would only be
  // refused a second time.
  const std::string stored_source =
      reg.Get("General", "SourceLibrary", w.SourceLibraryCombo.Text());
  if (!Contains(cl, "/S=") && !EqualsNoCase(stored_source, w.UnreachableSource)) {
    const std::string before = w.SourceLibraryCombo.Text();
    w.SourceLibraryCombo.SetText(stored_source);
    if (p.core.Ended) return position_stored;
    // Another source lists its own tables; their ticks are stored under its name.
    if (w.SourceLibraryCombo.Text() != before && !tables_by_switch) RestoreTableTicks(p, reg);
  }

  ConnectLibrary(p, kept_library);
  if (p.core.Ended) return position_stored;
  SetStatus(p, "Finished restoring configuration settings");
  WriteLog(p, LogSeparator);
  w.CheckLogMethod.SetValue(kept_verbose);
  p.run.ConfigurationRestored = true;
  return position_stored;
}

void SaveConfiguration(Program& p) {
  if (!p.run.ConfigurationRestored || p.run.SavingConfiguration) return;
  p.run.SavingConfiguration = true;
  auto& w = p.KestSync;
  RegistryAccess reg(p);
  const int kept_verbose = w.CheckLogMethod.Value();
  w.CheckLogMethod.SetValue(0);
  const std::string kept_library = CurrentLibraryName(p);
  const bool use_table = ConnectPrimaryLibrary(p) && p.core.HasSettingsTable;

  SetStatus(p, "Saving configuration to the Registry");
  WriteLog(p, LogSeparator);
  const auto options = RunOptions(w);
  for (const auto& o : options) reg.Save("General", o.key, StoredForm(o));
  for (int i = 1; i <= w.TVPause.Count(); ++i) {
    reg.Save("PauseTimer", w.TVPause.At(i).text, Bool(w.TVPause.At(i).checked));
  }

  const std::string source = w.SourceLibraryCombo.Text();
  if (use_table) {
    SetStatus(p, "Saving configuration to KEST_SETTINGS");
    WriteLog(p, LogSeparator);
    for (int i = 1; i <= w.TableBox.Count(); ++i) {
      SetKestSetting(p, kProductName, "General", TableTickKey(source, w.TableBox.At(i).text),
                     kKeyTypeWhole, Bool(w.TableBox.At(i).checked));
    }
    for (int i = 1; i <= w.LibBox.Count(); ++i) {
      SetKestSetting(p, kProductName, "General", LibraryTickKey(w.LibBox.At(i).text), kKeyTypeWhole,
                     Bool(w.LibBox.At(i).checked));
    }
    SetKestSetting(p, kProductName, "General", "SourceLibrary", kKeyTypeText, source);
    for (const auto& o : options) {
      SetKestSetting(p, kProductName, "General", o.key,
                     o.kind == Kind::kTime ? kKeyTypeText : kKeyTypeWhole, StoredForm(o));
    }
    for (int i = 1; i <= w.TVPause.Count(); ++i) {
      SetKestSetting(p, kProductName, "PauseTimer", w.TVPause.At(i).text, kKeyTypeWhole,
                     Bool(w.TVPause.At(i).checked));
    }
  }
  if (!kept_library.empty()) ConnectLibrary(p, kept_library);

  for (int i = 1; i <= w.TableBox.Count(); ++i) {
    reg.Save("General", TableTickKey(source, w.TableBox.At(i).text),
             Bool(w.TableBox.At(i).checked));
  }
  for (int i = 1; i <= w.LibBox.Count(); ++i) {
    reg.Save("General", LibraryTickKey(w.LibBox.At(i).text), Bool(w.LibBox.At(i).checked));
  }
  reg.Save("General", "SourceLibrary", source);
  // A window nobody sees stands wherever its screen of no size put it: the operator's place
  // for it stays.
  if (!p.ports.ui->Offscreen()) {
    reg.Save("General", "Screen.Top", std::to_string(w.Geometry().top));
    reg.Save("General", "Screen.Left", std::to_string(w.Geometry().left));
  }
  reg.Save("General", "Locked", Bool(p.run.SettingsLocked));

  SetStatus(p, "Finished Saving configuration settings");
  WriteLog(p, LogSeparator);
  w.CheckLogMethod.SetValue(kept_verbose);
  reg.Save("General", "TimeStampLogFile", Bool(w.MNTimeStampLogFile.Checked()));
  reg.Save("General", "LogMethod", std::to_string(w.CheckLogMethod.Value()));
  p.run.SavingConfiguration = false;
}

namespace {

// The File menu's configuration commands: the hourglass around the operation, the status line
// put back after it, and a word that it is done. The window shows the lock the operation leaves,
// so that a restored lock is seen and the first click of Lock/Unlock turns it the other way.
void ConfigurationCommand(Program& p, void (*operation)(Program&), const char* done) {
  auto& w = p.KestSync;
  p.ports.ui->SetBusyPointer(true);
  const std::string kept_caption = w.LabelStatus.Caption();
  operation(p);
  if (p.core.Ended) return;
  w.ApplyLockState();
  ShowMessageBox(p, done, mb::kInformation, p.core.MessageTitle);
  p.ports.ui->SetBusyPointer(false);
  w.LabelStatus.SetCaption(kept_caption);
}

}  // namespace

void ui::KestSync::MNFileRestoreConfig_Click() {
  // A run keeps some settings of its start and puts them back at its end.
  if (RefusedWhileARunIsUnderWay()) return;
  ConfigurationCommand(
      program(), [](Program& p) { RestoreConfiguration(p); }, "Settings restored");
}

void ui::KestSync::MNFileSaveConfig_Click() {
  ConfigurationCommand(program(), SaveConfiguration, "Settings saved");
}

}  // namespace kest
