#include "core/library_connection.h"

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

// What a switch changes, taken on entry, so that a failed switch leaves the library object,
// the SQL object and every published value on the library that was current before: a statement
// after a failed switch must not run in one library while the log names another.
struct KeptLibrary {
  std::shared_ptr<fusion::Library> lib;
  std::string connected;
  std::string owner;
  std::int32_t engine = 0;
  std::string engine_name, outer_join, session_user, database_version, compatibility_level;
  bool has_settings_table = false, has_needs_updating = false, has_wall_link = false;
  std::string user_caption, user_tip, group_caption, library_caption, kest_status;
  bool alternate_date_visible = false;
};

KeptLibrary Keep(Program& p) {
  const auto& c = p.core;
  const auto& w = p.KestSync;
  return {c.Lib,
          c.connected_library_,
          c.LibraryOwner,
          c.DatabaseEngine,
          c.DatabaseEngineName,
          c.OuterJoinOperator,
          c.SessionUser,
          c.DatabaseVersion,
          c.CompatibilityLevel,
          c.HasSettingsTable,
          c.HasNeedsUpdating,
          c.HasWallLink,
          w.LabelUserName.Caption(),
          w.LabelUserName.ToolTipText(),
          w.LabelPrimaryGroup.Caption(),
          w.LabelLibraryName.Caption(),
          w.LabelKestStatus.Caption(),
          w.CheckUseAlternateDateFormat.Visible()};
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
  w.LabelUserName.SetCaption(kept.user_caption);
  w.LabelUserName.SetToolTipText(kept.user_tip);
  w.LabelPrimaryGroup.SetCaption(kept.group_caption);
  w.LabelLibraryName.SetCaption(kept.library_caption);
  w.LabelKestStatus.SetCaption(kept.kest_status);
  w.CheckUseAlternateDateFormat.SetVisible(kept.alternate_date_visible);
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

void ShowInstalled(Program& p) {
  p.KestSync.LabelKestStatus.SetCaption(p.core.HasNeedsUpdating ? "KestSync Installed" : "");
}

std::string EngineName(std::int32_t engine) {
  if (engine == 0) return "*Unknown*";
  if (IsOracle(engine)) return "Oracle";
  if (IsSybase(engine)) return "Sybase";
  return "MSSQL";
}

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
  auto& core = p.core;
  auto& form = p.KestSync;
  const std::string name = UCase(Trim(library_name));
  if (name.empty()) return Fallback(p, name, Keep(p));

  // Already current: only when the SQL object and the published values belong to it too.
  if (core.Lib && core.connected_library_ == name && EqualsNoCase(core.Lib->Name(), name)) {
    return true;
  }
  const KeptLibrary kept = Keep(p);
  core.connected_library_.clear();

  if (core.LibraryArray.empty()) {
    const std::int32_t count = core.Libs->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
      auto item = core.Libs->Item(i);
      core.LibraryArray.emplace_back().Name = item ? UCase(item->Name()) : "";
    }
  }
  std::size_t record = 0;
  while (record < core.LibraryArray.size() && core.LibraryArray[record].Name != name) ++record;
  if (record == core.LibraryArray.size()) {
    WriteLog(p, "Warning: Unable to define library " + name + " in requisite Library Array");
    WriteLog(p, LogSeparator);
    return Fallback(p, name, kept);
  }
  // LibraryArray is never resized from here on, so the record stays put.
  LibraryInfo& info = core.LibraryArray[record];

  if (info.Owner.empty()) {
    CheckSQLSettings(p, name);
    if (core.Ended) return false;
  } else {
    core.LibraryOwner = info.Owner;
  }
  if (!core.LibraryOwner.empty()) info.Owner = core.LibraryOwner;
  // A run switches libraries several times a row: the lines of a switch are built only when
  // they are to be written.
  if (LogWrites(p, "Connecting to library ")) WriteLog(p, "Connecting to library " + name);
  WriteLog(p, LogSeparator);

  core.Lib.reset();
  const std::int32_t count = core.Libs->Count();
  for (std::int32_t i = 1; i <= count; ++i) {
    auto item = core.Libs->Item(i);
    if (!item || core.Libs->LastError().Failed()) {
      const std::string text = std::string(
                                   "Error: The LIBS object is not set - this indicates a "
                                   "problem with how ") +
                               kProductName + " accesses the Fusion API on your computer";
      WriteLog(p, text);
      WriteLog(p, LogSeparator);
      ShowRunPathMessage(p, text, mb::kExclamation);
      return Fallback(p, name, kept);
    }
    if (EqualsNoCase(item->Name(), name)) {
      if (LogWrites(p, "Setting Lib object to ")) {
        WriteLog(p, "Setting Lib object to " + item->Name());
      }
      core.Lib = item;
      WriteLog(p, LogSeparator);
      break;
    }
  }
  if (!core.Lib) {
    WriteLog(p, "Error: Unable to set LIB object to " + name);
    WriteLog(p, LogSeparator);
    return Fallback(p, name, kept);
  }
  auto& lib = *core.Lib;
  const std::string lib_name = lib.Name();

  if (!lib.Activate()) return Trapped(p, lib.LastError(), name, kept);
  const std::string user = lib.UserName();
  if (user.empty()) {
    WriteLog(p, "Error: Library UserName not identified");
    WriteLog(p, LogSeparator);
    return Fallback(p, name, kept);
  }
  form.LabelUserName.SetCaption(user);
  form.LabelPrimaryGroup.SetCaption(lib.PrimaryGroup());
  form.LabelLibraryName.SetCaption(lib_name);
  auto primary = core.Fusion->PrimaryLibrary();
  form.LabelUserName.SetToolTipText(user + " primary library is " +
                                    (primary ? primary->Name() : std::string()));

  if (!core.pSQL) {
    WriteLog(p, "Setting PCDClient.PCDSQL Object");
    fusion::CallError error;
    core.pSQL = p.ports.fusion_factory->CreateSql(fusion::kSqlProgId, error);
    WriteLog(p, LogSeparator);
    if (!core.pSQL) {
      if (error.Failed()) return Trapped(p, error, name, kept);
      WriteLog(p, std::string("Error: Unable to set SQL object - cannot start ") + kProductName);
      WriteLog(p, LogSeparator);
      return Trapped(p, {}, name, kept);
    }
    WriteLog(p, "Setting pSQL Security Token");
    core.pSQL->SetDST(core.Fusion->DST());
    if (core.pSQL->LastError().Failed()) return Trapped(p, core.pSQL->LastError(), name, kept);
    WriteLog(p, LogSeparator);
  }
  auto& sql = *core.pSQL;
  if (LogWrites(p, "Setting pSQL library to ")) WriteLog(p, "Setting pSQL library to " + lib_name);
  sql.SetLibrary(lib_name);
  if (sql.LastError().Failed()) return Trapped(p, sql.LastError(), name, kept);
  WriteLog(p, LogSeparator);

  core.DatabaseEngine = sql.EngineCode();
  if (core.DatabaseEngine == 0) {
    core.DatabaseEngine = ValInt(
        LookUp(p, "SELECT DATABASE_ENGINE FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                      Quoted(lib_name) + "'"));
    WriteLog(p, "SQL Database_Engine value for library " + lib_name + " is " +
                    std::to_string(core.DatabaseEngine));
    WriteLog(p, LogSeparator);
  }
  core.LibraryOwner = info.Owner;
  const std::int32_t engine = core.DatabaseEngine;
  const bool oracle = IsOracle(engine);
  core.DatabaseEngineName = EngineName(engine);
  if (engine == 0) {
    WriteLog(p, "Warning: Unable to determine the SQL Server for library " + lib_name);
    WriteLog(p, LogSeparator);
    return Fallback(p, name, kept);
  }
  core.OuterJoinOperator = oracle ? " (+) = " : " =* ";

  if (info.SessionUser.empty()) {
    info.SessionUser = LookUp(p, oracle ? "SELECT USER FROM DUAL" : "SELECT SESSION_USER");
    WriteLog(p, "Session_User is " + info.SessionUser);
    WriteLog(p, LogSeparator);
  }
  core.SessionUser = info.SessionUser;
  if (LogWrites(p, "Database_Engine is ")) {
    WriteLog(p,
             "Database_Engine is " + std::to_string(engine) + " (" + core.DatabaseEngineName + ")");
  }
  WriteLog(p, LogSeparator);
  form.CheckUseAlternateDateFormat.SetVisible(oracle);

  MarkLibraryMenu(p, lib_name);
  PublishTableFlags(p, info);

  if (!oracle) {
    if (info.DatabaseVersion.empty()) {
      info.DatabaseVersion = LookUp(p, "select serverproperty('ProductVersion')");
      WriteLog(p, "Database Version is " + info.DatabaseVersion);
      WriteLog(p, LogSeparator);
    }
    core.DatabaseVersion = info.DatabaseVersion;
    if (info.CompatibilityLevel.empty()) {
      const std::string database =
          LookUp(p, "SELECT DATABASE_NAME FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                        Quoted(lib_name) + "'");
      info.CompatibilityLevel =
          LookUp(p, "SELECT compatibility_level FROM sys.databases WHERE name = '" +
                        Quoted(database) + "'");
      WriteLog(p, "Database Compatibility Level is " + info.CompatibilityLevel);
      WriteLog(p, LogSeparator);
    }
    core.CompatibilityLevel = info.CompatibilityLevel;
  }
  ShowInstalled(p);
  if (core.Ended) return false;

  if (LogWrites(p, "Connected to ")) {
    WriteLog(p, "Connected to " + core.DatabaseEngineName + " Library Object " + lib_name + " at " +
                    TimeOfDay(p.ports.clock->Now()));
  }
  WriteLog(p, LogSeparator);
  core.connected_library_ = name;
  return true;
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
      ShowInstalled(p);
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
