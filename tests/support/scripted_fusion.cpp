#include "support/scripted_fusion.h"

#include "core/text.h"

namespace kest::testing {

namespace {
fusion::CallError MakeError(const std::string& what) {
  return {-2147467259, what, "Scripted failure of " + what};
}

class ScriptedProperty : public fusion::LibraryProperty {
 public:
  ScriptedProperty(std::string n, std::string v) : name_(std::move(n)), value_(std::move(v)) {}
  fusion::CallError LastError() const override { return {}; }
  std::string Name() const override { return name_; }
  std::string Value() const override { return value_; }

 private:
  std::string name_, value_;
};

class ScriptedProperties : public fusion::LibraryProperties {
 public:
  explicit ScriptedProperties(std::vector<std::pair<std::string, std::string>> p)
      : props_(std::move(p)) {}
  fusion::CallError LastError() const override { return {}; }
  std::int32_t Count() const override { return static_cast<std::int32_t>(props_.size()); }
  std::shared_ptr<fusion::LibraryProperty> Item(std::int32_t position) const override {
    if (position < 1 || position > Count()) return nullptr;
    const auto& p = props_[static_cast<std::size_t>(position - 1)];
    return std::make_shared<ScriptedProperty>(p.first, p.second);
  }
  std::shared_ptr<fusion::LibraryProperty> Item(const std::string& name) const override {
    for (const auto& p : props_) {
      if (EqualsNoCase(p.first, name)) return std::make_shared<ScriptedProperty>(p.first, p.second);
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> props_;
};

class ScriptedLibraries : public fusion::Libraries {
 public:
  explicit ScriptedLibraries(ScriptedInstallation& inst) : inst_(inst) {}
  fusion::CallError LastError() const override { return error_; }
  std::int32_t Count() const override { return static_cast<std::int32_t>(inst_.libraries.size()); }
  std::shared_ptr<fusion::Library> Item(std::int32_t position) const override {
    if (inst_.ConsumeFailure(inst_.call_failures, "Libraries.Item")) {
      error_ = MakeError("Libraries.Item");
      return nullptr;
    }
    error_ = {};
    if (position < 1 || position > Count()) return nullptr;
    return std::make_shared<ScriptedLibrary>(inst_,
                                             inst_.libraries[static_cast<std::size_t>(position - 1)].name);
  }

 private:
  ScriptedInstallation& inst_;
  mutable fusion::CallError error_;
};
}  // namespace

// --- SqlAnswer ----------------------------------------------------------------------------------

SqlAnswer SqlAnswer::Rows(std::vector<std::string> columns,
                          std::vector<std::vector<std::string>> rows) {
  SqlAnswer a;
  a.columns = std::move(columns);
  a.rows = std::move(rows);
  return a;
}

std::optional<SqlAnswer> AnswerConnectionFacts(const std::string& statement,
                                               const std::vector<std::string>& libraries) {
  if (ContainsNoCase(statement, "REMOTE_LIBRARIES WHERE LIBRARY_NAME IN")) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& name : libraries) {
      if (ContainsNoCase(statement, "'" + name + "'")) rows.push_back({name, "DOCSADM"});
    }
    return SqlAnswer::Rows({"LIBRARY_NAME", "OWNER"}, rows);
  }
  if (ContainsNoCase(statement, "SESSION_USER") || ContainsNoCase(statement, "FROM DUAL")) {
    return SqlAnswer::Value("USER", "dbo");
  }
  if (ContainsNoCase(statement, "serverproperty")) return SqlAnswer::Value("V", "13.0.5026.0");
  if (ContainsNoCase(statement, "sys.databases")) return SqlAnswer::Value("L", "130");
  return std::nullopt;
}

SqlAnswer SqlAnswer::Value(std::string column, std::string value) {
  return Rows({std::move(column)}, {{std::move(value)}});
}

SqlAnswer SqlAnswer::Affected(std::int32_t count) {
  SqlAnswer a;
  a.rows_affected = count;
  return a;
}

SqlAnswer SqlAnswer::Error(std::int32_t status, std::string description,
                           std::int32_t sql_error_code) {
  SqlAnswer a;
  a.status = status;
  a.error_number = status;
  a.sql_error_code = sql_error_code;
  a.error_description = std::move(description);
  return a;
}

// --- ScriptedLibrary ----------------------------------------------------------------------------

std::string ScriptedLibrary::UserName() const {
  auto* d = inst_.FindLibrary(name_);
  return d && d->activated ? d->user_name : "";
}

std::string ScriptedLibrary::PrimaryGroup() const {
  auto* d = inst_.FindLibrary(name_);
  return d ? d->primary_group : "";
}

bool ScriptedLibrary::Activate() {
  auto* d = inst_.FindLibrary(name_);
  if (!d || d->activate_fails || inst_.ConsumeFailure(inst_.call_failures, "Library.Activate")) {
    error_ = MakeError("Library.Activate");
    return false;
  }
  error_ = {};
  d->activated = true;
  return true;
}

std::shared_ptr<fusion::LibraryProperties> ScriptedLibrary::Properties() const {
  auto* d = inst_.FindLibrary(name_);
  return std::make_shared<ScriptedProperties>(
      d ? d->properties : std::vector<std::pair<std::string, std::string>>{});
}

// --- ScriptedSql --------------------------------------------------------------------------------

void ScriptedSql::On(std::string needle, SqlAnswer answer, int times) {
  rules_.push_back({std::move(needle), std::move(answer), times});
}

void ScriptedSql::OnMatch(
    std::function<std::optional<SqlAnswer>(const std::string&, const std::string&)> rule) {
  match_rules_.push_back(std::move(rule));
}

std::vector<std::string> ScriptedSql::Statements() const {
  std::vector<std::string> out;
  for (const auto& e : executed) out.push_back(e.sql);
  return out;
}

bool ScriptedSql::Fails(const char* call) {
  if (inst_.ConsumeFailure(inst_.call_failures, std::string("PCDSQL.") + call)) {
    error_ = MakeError(std::string("PCDSQL.") + call);
    return true;
  }
  error_ = {};
  return false;
}

void ScriptedSql::SetDST(const std::string& t) {
  if (!Fails("SetDST")) token = t;
}

void ScriptedSql::SetLibrary(const std::string& l) {
  if (!Fails("SetLibrary")) library = l;
}

std::int32_t ScriptedSql::Execute(const std::string& sql) {
  executed.push_back({sql, library});
  has_results_ = false;
  row_ = 0;
  if (Fails("Execute")) {
    current_ = SqlAnswer::Error(-1, "Scripted failure of PCDSQL.Execute");
    return current_.status;
  }
  current_ = SqlAnswer{};
  bool answered = false;
  if (!queued_.empty()) {
    current_ = std::move(queued_.front());
    queued_.pop_front();
    answered = true;
  }
  for (auto it = match_rules_.rbegin(); !answered && it != match_rules_.rend(); ++it) {
    if (auto a = (*it)(sql, library)) {
      current_ = std::move(*a);
      answered = true;
    }
  }
  for (auto it = rules_.rbegin(); !answered && it != rules_.rend(); ++it) {
    if (it->times == 0 || !ContainsNoCase(sql, it->needle)) continue;
    current_ = it->answer;
    if (it->times > 0) --it->times;
    answered = true;
  }
  has_results_ = current_.status == 0;
  if (has_results_ && !current_.rows.empty()) row_ = 1;
  return current_.status;
}

std::int32_t ScriptedSql::RowsAffected() const {
  return current_.rows.empty() || current_.columns.empty() ? current_.rows_affected : 0;
}

std::int32_t ScriptedSql::RowCount() const {
  return has_results_ ? static_cast<std::int32_t>(current_.rows.size()) : 0;
}

std::int32_t ScriptedSql::ColumnCount() const {
  return has_results_ && !current_.rows.empty() ? static_cast<std::int32_t>(current_.columns.size())
                                                : 0;
}

std::int32_t ScriptedSql::SetRow(std::int32_t row) {
  if (Fails("SetRow")) return 0;
  if (!has_results_ || row < 1 || row > RowCount()) {
    row_ = 0;
    return 0;
  }
  row_ = row;
  return 1;
}

std::int32_t ScriptedSql::NextRow() {
  if (Fails("NextRow")) return 0;
  if (!has_results_ || row_ == 0) return 0;
  ++row_;
  if (row_ > RowCount()) {
    row_ = 0;
    return 0;
  }
  return 1;
}

std::string ScriptedSql::ColumnName(std::int32_t column) const {
  if (column < 1 || column > ColumnCount()) return "";
  return current_.columns[static_cast<std::size_t>(column - 1)];
}

std::string ScriptedSql::ColumnValue(std::int32_t column) const {
  if (row_ < 1 || row_ > RowCount() || column < 1 || column > ColumnCount()) return "";
  const auto& r = current_.rows[static_cast<std::size_t>(row_ - 1)];
  return static_cast<std::size_t>(column) <= r.size() ? r[static_cast<std::size_t>(column - 1)] : "";
}

void ScriptedSql::ReleaseResults() {
  ++release_count;
  has_results_ = false;
  row_ = 0;
}

std::int32_t ScriptedSql::EngineCode() const {
  if (library.empty()) return 0;
  auto* d = inst_.FindLibrary(library);
  return d ? d->engine_code : 0;
}

std::int32_t ScriptedSql::GetNextKey(const std::string& key_name) {
  ++get_next_key_calls;
  if (Fails("GetNextKey")) return 0;
  if (!next_keys.empty()) {
    const auto k = next_keys.front();
    next_keys.pop_front();
    return k;
  }
  return next_key_default++;
}

// --- ScriptedApplication ------------------------------------------------------------------------

std::shared_ptr<fusion::Libraries> ScriptedApplication::GetLibraries() {
  if (inst_.libraries_fail || inst_.ConsumeFailure(inst_.call_failures, "Application.Libraries")) {
    error_ = MakeError("Application.Libraries");
    return nullptr;
  }
  error_ = {};
  return std::make_shared<ScriptedLibraries>(inst_);
}

std::shared_ptr<fusion::Library> ScriptedApplication::CurrentLibrary() {
  if (inst_.current_library.empty()) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, inst_.current_library);
}

std::shared_ptr<fusion::Library> ScriptedApplication::PrimaryLibrary() {
  if (inst_.primary_library.empty()) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, inst_.primary_library);
}

std::string ScriptedApplication::DST() {
  if (inst_.ConsumeFailure(inst_.call_failures, "Application.DST")) {
    error_ = MakeError("Application.DST");
    return "";
  }
  return inst_.token;
}

void ScriptedApplication::SetParentWindow(std::intptr_t window_handle) {
  parent_window = window_handle;
}

std::shared_ptr<fusion::Library> ScriptedApplication::ChooseLibrary() {
  if (!inst_.choose_answer) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, *inst_.choose_answer);
}

void ScriptedBrowser::Start(fusion::BrowserHelper*, void*) { ++inst_.browsers_started; }
void ScriptedHelper::Shutdown() { ++inst_.helpers_shut_down; }

// --- ScriptedInstallation -----------------------------------------------------------------------

ScriptedInstallation::ScriptedInstallation()
    : sql(std::make_shared<ScriptedSql>(*this)),
      application(std::make_shared<ScriptedApplication>(*this)) {}

ScriptedLibraryData& ScriptedInstallation::AddLibrary(std::string name, std::int32_t engine_code,
                                                      std::string user_name,
                                                      std::string primary_group) {
  ScriptedLibraryData d;
  d.name = std::move(name);
  d.engine_code = engine_code;
  d.user_name = std::move(user_name);
  d.primary_group = std::move(primary_group);
  libraries.push_back(std::move(d));
  if (current_library.empty()) current_library = libraries.back().name;
  if (primary_library.empty()) primary_library = libraries.back().name;
  return libraries.back();
}

ScriptedLibraryData* ScriptedInstallation::FindLibrary(const std::string& name) {
  for (auto& l : libraries) {
    if (EqualsNoCase(l.name, name)) return &l;
  }
  return nullptr;
}

bool ScriptedInstallation::ConsumeFailure(std::map<std::string, int>& failures,
                                          const std::string& what) {
  auto it = failures.find(what);
  if (it == failures.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

std::shared_ptr<fusion::FusionApplication> ScriptedInstallation::CreateApplication(
    const std::string& prog_id, fusion::CallError& error) {
  if (prog_id != fusion::kApplicationProgId || ConsumeFailure(create_failures, "application")) {
    error = {429, "ScriptedInstallation", "ActiveX component can't create object"};
    return nullptr;
  }
  ++applications_created;
  return application;
}

std::shared_ptr<fusion::PCDSQL> ScriptedInstallation::CreateSql(const std::string& prog_id,
                                                                fusion::CallError& error) {
  if (prog_id != fusion::kSqlProgId || ConsumeFailure(create_failures, "sql")) {
    if (!silent_create_failures) {
      error = {429, "ScriptedInstallation", "ActiveX component can't create object"};
    }
    return nullptr;
  }
  ++sql_objects_created;
  return sql;
}

std::shared_ptr<fusion::VMBrowser> ScriptedInstallation::CreateBrowser(fusion::CallError& error) {
  if (ConsumeFailure(create_failures, "browser")) {
    error = {429, "ScriptedInstallation", "ActiveX component can't create object"};
    return nullptr;
  }
  return std::make_shared<ScriptedBrowser>(*this);
}

std::shared_ptr<fusion::BrowserHelper> ScriptedInstallation::CreateBrowserHelper(
    fusion::CallError& error) {
  if (ConsumeFailure(create_failures, "helper")) {
    error = {429, "ScriptedInstallation", "ActiveX component can't create object"};
    return nullptr;
  }
  return std::make_shared<ScriptedHelper>(*this);
}

}  // namespace kest::testing
