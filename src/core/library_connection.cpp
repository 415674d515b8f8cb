#include "core/library_connection.h"

#include <optional>
#include <string_view>

#include "base/text.h"
#include "core/date_text.h"
#include "core/dm_connection.h"
#include "core/log.h"
#include "core/message_box.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"

namespace kest {

namespace {

// What a switch changes, kept so that a failed switch leaves the library object, the SQL object
// and every published value on the library that was current before: a statement after a failed
// switch must not run in one library while the log names another. The library's values are
// taken on entry; a control of the window is kept only when the switch changes it (Publish),
// which a switch between two libraries of one user does for few of them.
struct KeptLibrary {
  std::shared_ptr<fusion::Library> lib;
  std::string connected;
  std::string owner;
  std::int32_t engine = 0;
  std::string engine_name, outer_join, session_user, database_version, compatibility_level;
  bool has_settings_table = false, has_needs_updating = false, has_wall_link = false;
  std::optional<std::string> user_caption, user_tip, group_caption, library_caption, kest_status;
  std::optional<bool> alternate_date_visible;
};

KeptLibrary Keep(Program& p) {
  const auto& c = p.core;
  KeptLibrary kept;
  kept.lib = c.Lib;
  kept.connected = c.connected_library_;
  kept.owner = c.LibraryOwner;
  kept.engine = c.DatabaseEngine;
  kept.engine_name = c.DatabaseEngineName;
  kept.outer_join = c.OuterJoinOperator;
  kept.session_user = c.SessionUser;
  kept.database_version = c.DatabaseVersion;
  kept.compatibility_level = c.CompatibilityLevel;
  kept.has_settings_table = c.HasSettingsTable;
  kept.has_needs_updating = c.HasNeedsUpdating;
  kept.has_wall_link = c.HasWallLink;
  return kept;
}

// Shows `text` in a caption, keeping the caption it replaces (the first time) in `kept`.
void Publish(ui::Label& label, std::string_view text, std::optional<std::string>& kept) {
  if (label.Caption() == text) return;
  if (!kept) kept = label.Caption();
  label.SetCaption(std::string(text));
}

void PutBack(Program& p, const KeptLibrary& kept) {
  auto& c = p.core;
  auto& w = p.KestSync;
  c.Lib = kept.lib;
  // Without a SQL object the next switch, or RunSQL's check, makes one for Lib.
  if (c.pSQL) c.pSQL->SetLibrary(kept.lib->Name());
  c.connected_library_ = c.pSQL ? kept.connected : "";
  c.LibraryOwner = kept.owner;
  c.DatabaseEngine = kept.engine;
  c.DatabaseEngineName = kept.engine_name;
  c.OuterJoinOperator = kept.outer_join;
  c.SessionUser = kept.session_user;
  c.DatabaseVersion = kept.database_version;
  c.CompatibilityLevel = kept.compatibility_level;
  c.HasSettingsTable = kept.has_settings_table;
  c.HasNeedsUpdating = kept.has_needs_updating;
  c.HasWallLink = kept.has_wall_link;
  if (kept.user_caption) w.LabelUserName.SetCaption(*kept.user_caption);
  if (kept.user_tip) w.LabelUserName.SetToolTipText(*kept.user_tip);
  if (kept.group_caption) w.LabelPrimaryGroup.SetCaption(*kept.group_caption);
  if (kept.library_caption) w.LabelLibraryName.SetCaption(*kept.library_caption);
  if (kept.kest_status) w.LabelKestStatus.SetCaption(*kept.kest_status);
  if (kept.alternate_date_visible) {
    w.CheckUseAlternateDateFormat.SetVisible(*kept.alternate_date_visible);
  }
  MarkLibraryMenu(p, kept.lib->Name());
}

// Every failed switch ends here. The library current before stays current; with none (the
// first switch) the DM connection's own current library becomes Lib.
bool Fallback(Program& p, const std::string& name, const KeptLibrary& kept) {
  auto& core = p.core;
  if (kept.lib) {
    PutBack(p, kept);
  } else if (core.Fusion) {
    core.Lib = core.Fusion->CurrentLibrary();
    core.LibraryOwner = kept.owner;
  }
  WriteLog(p, LogSeparator);
  if (!core.Lib) {
    WriteLog(p,
             "Error: Unable to set library object to " + name + " - library object set to nothing");
  } else if (UCase(core.Lib->Name()) == name) {
    WriteLog(p, "Library object is set to " + core.Lib->Name());
  } else {
    WriteLog(p, "Error: Unable to set library object to " + name + " - library object set to " +
                    core.Lib->Name());
  }
  WriteLog(p, LogSeparator);
  return false;
}

bool Trapped(Program& p, const fusion::CallError& error, const std::string& name,
             const KeptLibrary& kept) {
  WriteLog(p, LogSeparator);
  WriteLog(p, "ConnectLibrary:");
  ReportError(p, error.number, error.source, error.description);
  return Fallback(p, name, kept);
}

// The first column of a one-statement look-up, its result set released.
std::string LookUp(Program& p, const std::string& sql) {
  RunSQL(p, sql);
  if (!p.core.pSQL) return "";
  std::string value = p.core.pSQL->ColumnValue(1);
  p.core.pSQL->ReleaseResults();
  return value;
}

// A flag learned once: asked of the library while its field is empty, then read from it.
bool LearnFlag(Program& p, std::string& field, const char* table) {
  if (field == "-1") return true;
  if (field == "0") return false;
  const bool flag = field.empty() ? TableExists(p, table) : Val(field) != 0;
  field = flag ? "-1" : "0";
  return flag;
}

// The optional tables of the current library, published from its record.
void PublishTableFlags(Program& p, LibraryInfo& info) {
  auto& core = p.core;
  core.HasSettingsTable = LearnFlag(p, info.HasSettingsTable, "KEST_SETTINGS");
  core.HasNeedsUpdating = LearnFlag(p, info.HasNeedsUpdating, "NEEDS_UPDATING");
  core.HasWallLink = LearnFlag(p, info.HasWallLink, "VOZARODE_ZODA");
}

void ShowInstalled(Program& p, std::optional<std::string>& kept) {
  Publish(p.KestSync.LabelKestStatus, p.core.HasNeedsUpdating ? "KestSync Installed" : "", kept);
}

std::string_view EngineName(std::int32_t engine) {
  if (engine == 0) return "*Unknown*";
  if (IsOracle(engine)) return "Oracle";
  if (IsSybase(engine)) return "Sybase";
  return "MSSQL";
}

// One switch of the current library to another. Each step goes on or ends the switch on the
// library current before (Fallback), so that a failed switch changes nothing.
class LibrarySwitch {
 public:
  LibrarySwitch(Program& p, std::string name) : p_(p), name_(std::move(name)), kept_(Keep(p)) {}

  bool Run() {
    p_.core.connected_library_.clear();
    if (!FindRecord()) return false;
    if (!LearnOwner()) return false;
    // A run switches libraries several times a row: the lines of a switch are built only when
    // they are to be written.
    if (LogWrites(p_, "Connecting to library ")) WriteLog(p_, "Connecting to library " + name_);
    WriteLog(p_, LogSeparator);
    if (!SetLibObject()) return false;
    if (!Activate()) return false;
    if (!MakeSqlObject()) return false;
    if (!PointSqlAtLibrary()) return false;
    if (!LearnEngine()) return false;
    LearnSession();
    MarkLibraryMenu(p_, lib_name_);
    PublishTableFlags(p_, *info_);
    if (!oracle_) LearnServerVersion();
    ShowInstalled(p_, kept_.kest_status);
    if (p_.core.Ended) return false;
    Connected();
    return true;
  }

 private:
  bool Fail() { return Fallback(p_, name_, kept_); }
  bool Trap(const fusion::CallError& error) { return Trapped(p_, error, name_, kept_); }

  // The library's record in LibraryArray, which is filled on the first switch.
  bool FindRecord() {
    auto& core = p_.core;
    if (core.LibraryArray.empty()) {
      const std::int32_t count = core.Libs->Count();
      for (std::int32_t i = 1; i <= count; ++i) {
        auto item = core.Libs->Item(i);
        core.LibraryArray.emplace_back().Name = item ? UCase(item->Name()) : "";
      }
    }
    std::size_t record = 0;
    while (record < core.LibraryArray.size() && core.LibraryArray[record].Name != name_) ++record;
    if (record == core.LibraryArray.size()) {
      WriteLog(p_, "Warning: Unable to define library " + name_ + " in requisite Library Array");
      WriteLog(p_, LogSeparator);
      return Fail();
    }
    // LibraryArray is never resized from here on, so the record stays put.
    info_ = &core.LibraryArray[record];
    return true;
  }

  // The owner comes from the record, or once from the current library's REMOTE_LIBRARIES.
  bool LearnOwner() {
    auto& core = p_.core;
    if (info_->Owner.empty()) {
      CheckSQLSettings(p_, name_);
      if (core.Ended) return false;
    } else {
      core.LibraryOwner = info_->Owner;
    }
    if (!core.LibraryOwner.empty()) info_->Owner = core.LibraryOwner;
    return true;
  }

  bool SetLibObject() {
    auto& core = p_.core;
    core.Lib.reset();
    const std::int32_t count = core.Libs->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
      auto item = core.Libs->Item(i);
      if (!item || core.Libs->LastError().Failed()) {
        const std::string text = std::string(
                                     "Error: The LIBS object is not set - this indicates a "
                                     "problem with how ") +
                                 kProductName + " accesses the Fusion API on your computer";
        WriteLog(p_, text);
        WriteLog(p_, LogSeparator);
        ShowRunPathMessage(p_, text, mb::kExclamation);
        return Fail();
      }
      if (EqualsNoCase(item->Name(), name_)) {
        if (LogWrites(p_, "Setting Lib object to ")) {
          WriteLog(p_, "Setting Lib object to " + item->Name());
        }
        core.Lib = item;
        WriteLog(p_, LogSeparator);
        break;
      }
    }
    if (!core.Lib) {
      WriteLog(p_, "Error: Unable to set LIB object to " + name_);
      WriteLog(p_, LogSeparator);
      return Fail();
    }
    lib_name_ = core.Lib->Name();
    return true;
  }

  // The library is activated and its user shown in the window.
  bool Activate() {
    auto& lib = *p_.core.Lib;
    auto& form = p_.KestSync;
    if (!lib.Activate()) return Trap(lib.LastError());
    const std::string user = lib.UserName();
    if (user.empty()) {
      WriteLog(p_, "Error: Library UserName not identified");
      WriteLog(p_, LogSeparator);
      return Fail();
    }
    Publish(form.LabelUserName, user, kept_.user_caption);
    Publish(form.LabelPrimaryGroup, lib.PrimaryGroup(), kept_.group_caption);
    Publish(form.LabelLibraryName, lib_name_, kept_.library_caption);
    auto primary = p_.core.Fusion->PrimaryLibrary();
    const std::string primary_name = primary ? primary->Name() : std::string();
    // Built only when it changes: a switch between two libraries of one user leaves it.
    constexpr std::string_view kPrimaryIs = " primary library is ";
    const std::string_view tip = form.LabelUserName.ToolTipText();
    if (tip.size() != user.size() + kPrimaryIs.size() + primary_name.size() ||
        !tip.starts_with(user) || !tip.ends_with(primary_name) ||
        tip.substr(user.size(), kPrimaryIs.size()) != kPrimaryIs) {
      if (!kept_.user_tip) kept_.user_tip = form.LabelUserName.ToolTipText();
      form.LabelUserName.SetToolTipText(user + std::string(kPrimaryIs) + primary_name);
    }
    return true;
  }

  // The SQL object, made on the first switch with the session's security token.
  bool MakeSqlObject() {
    auto& core = p_.core;
    if (core.pSQL) return true;
    WriteLog(p_, "Setting PCDClient.PCDSQL Object");
    fusion::CallError error;
    core.pSQL = p_.ports.fusion_factory->CreateSql(fusion::kSqlProgId, error);
    WriteLog(p_, LogSeparator);
    if (!core.pSQL) {
      if (error.Failed()) return Trap(error);
      WriteLog(p_, std::string("Error: Unable to set SQL object - cannot start ") + kProductName);
      WriteLog(p_, LogSeparator);
      return Trap({});
    }
    WriteLog(p_, "Setting pSQL Security Token");
    core.pSQL->SetDST(core.Fusion->DST());
    if (core.pSQL->LastError().Failed()) return Trap(core.pSQL->LastError());
    WriteLog(p_, LogSeparator);
    return true;
  }

  bool PointSqlAtLibrary() {
    auto& sql = *p_.core.pSQL;
    if (LogWrites(p_, "Setting pSQL library to ")) {
      WriteLog(p_, "Setting pSQL library to " + lib_name_);
    }
    sql.SetLibrary(lib_name_);
    if (sql.LastError().Failed()) return Trap(sql.LastError());
    WriteLog(p_, LogSeparator);
    return true;
  }

  // The database engine, from the SQL object or else REMOTE_LIBRARIES; none ends the switch.
  bool LearnEngine() {
    auto& core = p_.core;
    core.DatabaseEngine = core.pSQL->EngineCode();
    if (core.DatabaseEngine == 0) {
      core.DatabaseEngine = ValInt(
          LookUp(p_, "SELECT DATABASE_ENGINE FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                         Quoted(lib_name_) + "'"));
      WriteLog(p_, "SQL Database_Engine value for library " + lib_name_ + " is " +
                       std::to_string(core.DatabaseEngine));
      WriteLog(p_, LogSeparator);
    }
    core.LibraryOwner = info_->Owner;
    engine_ = core.DatabaseEngine;
    oracle_ = IsOracle(engine_);
    core.DatabaseEngineName = EngineName(engine_);
    if (engine_ == 0) {
      WriteLog(p_, "Warning: Unable to determine the SQL Server for library " + lib_name_);
      WriteLog(p_, LogSeparator);
      return Fail();
    }
    core.OuterJoinOperator = oracle_ ? " (+) = " : " =* ";
    return true;
  }

  void LearnSession() {
    auto& core = p_.core;
    if (info_->SessionUser.empty()) {
      info_->SessionUser = LookUp(p_, oracle_ ? "SELECT USER FROM DUAL" : "SELECT SESSION_USER");
      WriteLog(p_, "Session_User is " + info_->SessionUser);
      WriteLog(p_, LogSeparator);
    }
    core.SessionUser = info_->SessionUser;
    if (LogWrites(p_, "Database_Engine is ")) {
      WriteLog(p_, "Database_Engine is " + std::to_string(engine_) + " (" +
                       core.DatabaseEngineName + ")");
    }
    WriteLog(p_, LogSeparator);
    auto& alternate_date = p_.KestSync.CheckUseAlternateDateFormat;
    if (alternate_date.Visible() != oracle_) {
      if (!kept_.alternate_date_visible) kept_.alternate_date_visible = alternate_date.Visible();
      alternate_date.SetVisible(oracle_);
    }
  }

  // The server's version and the database's compatibility level, learned once.
  void LearnServerVersion() {
    auto& core = p_.core;
    LibraryInfo& info = *info_;
    if (info.DatabaseVersion.empty()) {
      info.DatabaseVersion = LookUp(p_, "select serverproperty('ProductVersion')");
      WriteLog(p_, "Database Version is " + info.DatabaseVersion);
      WriteLog(p_, LogSeparator);
    }
    core.DatabaseVersion = info.DatabaseVersion;
    if (info.CompatibilityLevel.empty()) {
      const std::string database =
          LookUp(p_, "SELECT DATABASE_NAME FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                         Quoted(lib_name_) + "'");
      info.CompatibilityLevel =
          LookUp(p_, "SELECT compatibility_level FROM sys.databases WHERE name = '" +
                         Quoted(database) + "'");
      WriteLog(p_, "Database Compatibility Level is " + info.CompatibilityLevel);
      WriteLog(p_, LogSeparator);
    }
    core.CompatibilityLevel = info.CompatibilityLevel;
  }

  void Connected() {
    auto& core = p_.core;
    if (LogWrites(p_, "Connected to ")) {
      WriteLog(p_, "Connected to " + core.DatabaseEngineName + " Library Object " + lib_name_ +
                       " at " + TimeOfDay(p_.ports.clock->Now()));
    }
    WriteLog(p_, LogSeparator);
    core.connected_library_ = name_;
  }

  Program& p_;
  const std::string name_;
  KeptLibrary kept_;
  LibraryInfo* info_ = nullptr;
  std::string lib_name_;
  std::int32_t engine_ = 0;
  bool oracle_ = false;
};

}  // namespace

void MarkLibraryMenu(Program& p, const std::string& library) {
  auto& menu = p.KestSync.MNLibList;
  for (int i = 0; i < menu.Count(); ++i) {
    auto& entry = menu.Item(i);
    entry.SetChecked(EqualsNoCase(entry.Caption(), library));
  }
}

std::string CurrentLibraryName(Program& p) {
  return p.core.Lib ? p.core.Lib->Name() : "";
}

bool ConnectLibrary(Program& p, const std::string& library_name) {
  if (!CheckFusion(p, "ConnectLibrary")) return false;
  // Already current: only when the SQL object and the published values belong to it too. The
  // recorded name is upper-cased, so that no name is made for the question.
  auto& core = p.core;
  const std::string_view wanted = TrimView(library_name);
  if (core.Lib && !wanted.empty() && EqualsNoCase(wanted, core.connected_library_) &&
      EqualsNoCase(core.Lib->Name(), wanted)) {
    return true;
  }
  std::string name = UCase(wanted);
  if (name.empty()) return Fallback(p, name, Keep(p));
  return LibrarySwitch(p, std::move(name)).Run();
}

void ForgetLibraryTables(Program& p, const std::string& library_name) {
  auto& core = p.core;
  const std::string name = UCase(Trim(library_name));
  for (LibraryInfo& info : core.LibraryArray) {
    if (info.Name != name) continue;
    info.HasSettingsTable.clear();
    info.HasNeedsUpdating.clear();
    info.HasWallLink.clear();
    // The current library's published flags are its record's: learn them now, on its own SQL
    // object, so that nobody reads the old ones until the next switch.
    if (core.connected_library_ == name) {
      PublishTableFlags(p, info);
      std::optional<std::string> replaced;
      ShowInstalled(p, replaced);
    }
    return;
  }
}

bool CheckSQLSettings(Program& p, const std::string& target_library) {
  auto& core = p.core;
  if (core.LibraryOwner.empty()) core.LibraryOwner = "DOCSADM";
  if (!CheckFusion(p, "CheckSQLSettings")) return false;
  if (!core.Lib) return false;
  const std::string current = core.Lib->Name();
  if (target_library == current) return true;

  WriteLog(p, "Checking SQL connection settings in " + current + " to " + target_library);
  WriteLog(p, LogSeparator);
  RunSQL(p, "SELECT LIBRARY_NAME, OWNER FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME IN ('" +
                Quoted(current) + "', '" + Quoted(UCase(target_library)) + "')");
  auto trapped = [&](const fusion::CallError& error) {
    WriteLog(p, LogSeparator);
    WriteLog(p, "CheckSQLSettings:");
    ReportError(p, error.number, error.source, error.description);
    WriteLog(p, LogSeparator);
    return false;
  };
  if (!core.pSQL) {
    return trapped({91, kProgramName, "Object variable or With block variable not set"});
  }
  auto& sql = *core.pSQL;
  if (sql.RowCount() == 0) {
    WriteLog(p, "Error: Unable to obtain results from SQL statement in library " + current);
    WriteLog(p, LogSeparator);
    sql.ReleaseResults();
    return false;
  }
  bool found = false;
  std::string owner;
  do {
    const std::string row_name = Trim(sql.ColumnValue(1));
    if (row_name.empty() || EqualsNoCase(row_name, current)) continue;
    if (EqualsNoCase(row_name, target_library)) {
      found = true;
      owner = Trim(sql.ColumnValue(2));
    }
  } while (sql.NextRow() != 0);
  if (sql.LastError().Failed()) return trapped(sql.LastError());
  sql.ReleaseResults();
  if (!found) {
    WriteLog(p, "Error: The library you are attempting to connect to (" + target_library +
                    ") is not properly configured in the REMOTE_LIBRARIES table in your current "
                    "library (" +
                    current + ")");
    WriteLog(p, LogSeparator);
    return true;
  }
  if (!owner.empty()) core.LibraryOwner = owner;
  return true;
}

bool SelectLibrary(Program& p) {
  auto& core = p.core;
  if (!core.Libs) {
    const std::string text =
        "Error: The LIBS API object is no longer defined - this could be a bug in the API itself";
    WriteLog(p, text);
    WriteLog(p, LogSeparator);
    ShowMessageBox(p, text, mb::kCritical, core.MessageTitle);
    return false;
  }
  if (core.Libs->Count() < 2) return true;
  auto chosen = core.Fusion ? core.Fusion->ChooseLibrary() : nullptr;
  if (!chosen) {
    ShowMessageBox(p, "Selection canceled", mb::kInformation, core.MessageTitle);
    return false;
  }
  const std::string name = chosen->Name();
  if (name.empty()) {
    WriteLog(p, LogSeparator);
    ShowMessageBox(p, "Error: Unable to determine the name for the selected library", mb::kCritical,
                   core.MessageTitle);
    return false;
  }
  if (ConnectLibrary(p, name)) return true;
  WriteLog(p, LogSeparator);
  ShowMessageBox(p, "Error: Unable to connect to library " + name, mb::kCritical,
                 core.MessageTitle);
  return false;
}

}  // namespace kest
