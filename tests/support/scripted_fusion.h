#pragma once
// A scripted DM installation for unit tests: libraries with names, users, groups, properties
// and engine codes, and an SQL object that records every statement and answers from a script.
// Any call can be made to fail.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fusion/fusion.h"

namespace kest::testing {

// One answer of the scripted SQL object.
struct SqlAnswer {
  std::int32_t status = 0;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::int32_t rows_affected = 0;
  std::int32_t sql_error_code = 0;
  std::int32_t error_number = 0;
  std::string error_description;

  static SqlAnswer Rows(std::vector<std::string> columns,
                        std::vector<std::vector<std::string>> rows);
  static SqlAnswer Value(std::string column, std::string value);
  static SqlAnswer Affected(std::int32_t count);
  static SqlAnswer Error(std::int32_t status, std::string description,
                         std::int32_t sql_error_code = 1);
};

// What ConnectLibrary asks a SQL Server library on its first connection, answered for
// `libraries` that all belong to the owner DOCSADM with the session user dbo: the owner from
// REMOTE_LIBRARIES, the session user, the server version and the compatibility level.
std::optional<SqlAnswer> AnswerConnectionFacts(const std::string& statement,
                                               const std::vector<std::string>& libraries);

class ScriptedInstallation;

// What every scripted object shares: a call named in the installation's `call_failures` fails,
// and its error stays for LastError() until a call that reports its own success clears it.
class ScriptedCalls {
 protected:
  explicit ScriptedCalls(ScriptedInstallation& inst) : inst_(inst) {}
  // True when `call` ("Object.Call") is scripted to fail now; sets the error.
  bool Fails(const std::string& call) const;
  // As Fails, and clears the error when the call goes through.
  bool FailsOrClears(const std::string& call) const;

  ScriptedInstallation& inst_;
  mutable fusion::CallError error_;
};

struct ScriptedLibraryData {
  std::string name;
  std::string user_name;
  std::string primary_group;
  std::int32_t engine_code = 1;  // a SQL Server code unless a test says otherwise
  std::vector<std::pair<std::string, std::string>> properties;
  bool activate_fails = false;
  bool activated = false;
};

class ScriptedLibrary : public fusion::Library, ScriptedCalls {
 public:
  ScriptedLibrary(ScriptedInstallation& inst, std::string name)
      : ScriptedCalls(inst), name_(std::move(name)) {}
  fusion::CallError LastError() const override { return error_; }
  const std::string& Name() const override;
  const std::string& UserName() const override;
  const std::string& PrimaryGroup() const override;
  bool Activate() override;
  std::shared_ptr<fusion::LibraryProperties> Properties() const override;

 private:
  std::string name_;
};

class ScriptedSql : public fusion::PCDSQL, ScriptedCalls {
 public:
  explicit ScriptedSql(ScriptedInstallation& inst) : ScriptedCalls(inst) {}

  // --- script -------------------------------------------------------------------------------
  // The next statements are answered by these, in order, before any rule.
  void Queue(SqlAnswer answer) { queued_.push_back(std::move(answer)); }
  // Statements containing `needle` (case-insensitive) get `answer`; later rules win; `times`
  // limits how often the rule answers (-1: always).
  void On(std::string needle, SqlAnswer answer, int times = -1);
  // A rule deciding by the statement and the library it runs on.
  void OnMatch(
      std::function<std::optional<SqlAnswer>(const std::string& sql, const std::string& library)>
          rule);
  // Keys handed out by GetNextKey; when none is scripted, counts up from next_key_default.
  std::deque<std::int32_t> next_keys;
  std::int32_t next_key_default = 1000;

  // --- record -------------------------------------------------------------------------------
  struct Executed {
    std::string sql;
    std::string library;
  };
  std::vector<Executed> executed;
  std::vector<std::string> Statements() const;
  std::string token;
  std::string library;
  int release_count = 0;
  int get_next_key_calls = 0;

  // --- PCDSQL -------------------------------------------------------------------------------
  fusion::CallError LastError() const override { return error_; }
  void SetDST(const std::string& t) override;
  void SetLibrary(const std::string& l) override;
  std::int32_t Execute(const std::string& sql) override;
  std::int32_t RowsAffected() const override;
  std::int32_t RowCount() const override;
  std::int32_t ColumnCount() const override;
  std::int32_t SetRow(std::int32_t row) override;
  std::int32_t NextRow() override;
  const std::string& ColumnName(std::int32_t column) const override;
  const std::string& ColumnValue(std::int32_t column) const override;
  void ReleaseResults() override;
  std::int32_t EngineCode() const override;
  std::int32_t GetNextKey(const std::string& key_name) override;
  std::int32_t SqlErrorCode() const override;
  std::int32_t ErrorNumber() const override;
  std::string ErrorDescription() const override;

 private:
  struct Rule {
    std::string needle;
    SqlAnswer answer;
    int times;
  };
  std::deque<SqlAnswer> queued_;
  std::vector<Rule> rules_;
  std::vector<std::function<std::optional<SqlAnswer>(const std::string&, const std::string&)>>
      match_rules_;
  SqlAnswer current_;
  bool has_results_ = false;
  std::int32_t row_ = 0;
};

class ScriptedApplication : public fusion::FusionApplication, ScriptedCalls {
 public:
  explicit ScriptedApplication(ScriptedInstallation& inst) : ScriptedCalls(inst) {}
  fusion::CallError LastError() const override { return error_; }
  std::shared_ptr<fusion::Libraries> GetLibraries() override;
  std::shared_ptr<fusion::Library> CurrentLibrary() override;
  std::shared_ptr<fusion::Library> PrimaryLibrary() override;
  const std::string& DST() override;
  void SetParentWindow(std::intptr_t window_handle) override;
  std::shared_ptr<fusion::Library> ChooseLibrary() override;

  std::intptr_t parent_window = 0;
};

class ScriptedBrowser : public fusion::VMBrowser, ScriptedCalls {
 public:
  explicit ScriptedBrowser(ScriptedInstallation& inst);
  ~ScriptedBrowser() override;
  fusion::CallError LastError() const override { return error_; }
  void Start(fusion::BrowserHelper* helper, void* reserved) override;
};

class ScriptedHelper : public fusion::BrowserHelper, ScriptedCalls {
 public:
  explicit ScriptedHelper(ScriptedInstallation& inst) : ScriptedCalls(inst) {}
  fusion::CallError LastError() const override { return error_; }
  void Shutdown() override;
};

// The installation and its factory in one. Tests set the fields, then hand `factory()` to the
// program's ports.
class ScriptedInstallation : public fusion::FusionFactory {
 public:
  ScriptedInstallation();

  ScriptedLibraryData& AddLibrary(std::string name, std::int32_t engine_code = 1,
                                  std::string user_name = "ADMIN",
                                  std::string primary_group = "DOCS_SUPERVISORS");
  ScriptedLibraryData* FindLibrary(const std::string& name);

  std::vector<ScriptedLibraryData> libraries;
  std::string current_library;
  std::string primary_library;
  std::string token = "TOKEN";
  std::optional<std::string> choose_answer;  // nothing: the chooser is cancelled
  bool libraries_fail = false;               // GetLibraries gives null

  // Object creation failures, by what would be created: "application", "sql", "browser",
  // "helper". Each entry fails that many creations (-1: always).
  std::map<std::string, int> create_failures;
  // A failed creation hands back nothing without saying why.
  bool silent_create_failures = false;
  // Calls that fail, by "Object.Call": each entry fails that many calls (-1: always). Every
  // call of every object can fail: "Application." Libraries, CurrentLibrary, PrimaryLibrary,
  // DST, ParentWindow, ChooseLibrary; "Libraries." Count, Item; "Library." Name, UserName,
  // PrimaryGroup, Activate, Properties; "LibraryProperties." Count, Item; "LibraryProperty."
  // Name, Value; "PCDSQL." and any of its calls; "VMBrowser.Start"; "BrowserHelper.Shutdown".
  // A failed call gives null, 0 or "" and does nothing else; LastError() tells what failed.
  std::map<std::string, int> call_failures;
  bool ConsumeFailure(std::map<std::string, int>& failures, const std::string& what);

  // Counts, for tests of the objects' life.
  int applications_created = 0;
  int sql_objects_created = 0;
  int browsers_started = 0;
  int browsers_alive = 0;
  int helpers_shut_down = 0;

  // The most recent SQL object handed out (every test script goes to it), created at once so
  // tests can script it before the program asks for one.
  std::shared_ptr<ScriptedSql> sql;
  std::shared_ptr<ScriptedApplication> application;

  // FusionFactory
  std::shared_ptr<fusion::FusionApplication> CreateApplication(const std::string& prog_id,
                                                               fusion::CallError& error) override;
  std::shared_ptr<fusion::PCDSQL> CreateSql(const std::string& prog_id,
                                            fusion::CallError& error) override;
  std::shared_ptr<fusion::VMBrowser> CreateBrowser(fusion::CallError& error) override;
  std::shared_ptr<fusion::BrowserHelper> CreateBrowserHelper(fusion::CallError& error) override;
};

}  // namespace kest::testing
