/*
 * Plays a DM client from a script that the test writes into a ScriptedInstallation: its libraries,
 * the answers to SQL statements and the calls that are to fail. The installation's create calls
 * hand out the objects, which keep a reference to it and consult it when called, so it must
 * outlive them. Calls ask ScriptedCalls whether a failure is scripted under their name, such as
 * Library.Name, before they answer. SQL goes through one shared ScriptedSql: Execute picks an
 * answer, and the row, column and error calls read from it until the next Execute.
 */
#include "support/scripted_fusion.h"

#include "base/text.h"

namespace kest::testing {

namespace {
// What a call that fails, or a column that is not there, reads as.
const std::string kNoText;

// The name of the failed call goes into the error twice, so that a test can tell from a message
// which scripted failure it met.
fusion::CallError MakeError(const std::string& what) {
  return {-2147467259, what, "Scripted failure of " + what};
}

class ScriptedProperty : public fusion::LibraryProperty, ScriptedCalls {
 public:
  ScriptedProperty(ScriptedInstallation& inst, std::string n, std::string v)
      : ScriptedCalls(inst), name_(std::move(n)), value_(std::move(v)) {}
  fusion::CallError LastError() const override { return error_; }
  std::string Name() const override { return Fails("LibraryProperty.Name") ? "" : name_; }
  std::string Value() const override { return Fails("LibraryProperty.Value") ? "" : value_; }

 private:
  std::string name_, value_;
};

class ScriptedProperties : public fusion::LibraryProperties, ScriptedCalls {
 public:
  ScriptedProperties(ScriptedInstallation& inst, std::vector<std::pair<std::string, std::string>> p)
      : ScriptedCalls(inst), props_(std::move(p)) {}
  fusion::CallError LastError() const override { return error_; }
  std::int32_t Count() const override {
    return Fails("LibraryProperties.Count") ? 0 : static_cast<std::int32_t>(props_.size());
  }
  std::shared_ptr<fusion::LibraryProperty> Item(std::int32_t position) const override {
    if (Fails("LibraryProperties.Item")) return nullptr;
    // Positions count from 1. One out of range gives null but records no error, unlike a scripted
    // failure, which gives null and sets LastError.
    if (position < 1 || position > static_cast<std::int32_t>(props_.size())) return nullptr;
    const auto& p = props_[static_cast<std::size_t>(position - 1)];
    return std::make_shared<ScriptedProperty>(inst_, p.first, p.second);
  }
  std::shared_ptr<fusion::LibraryProperty> Item(const std::string& name) const override {
    if (Fails("LibraryProperties.Item")) return nullptr;
    for (const auto& p : props_) {
      if (EqualsNoCase(p.first, name)) {
        return std::make_shared<ScriptedProperty>(inst_, p.first, p.second);
      }
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> props_;
};

class ScriptedLibraries : public fusion::Libraries, ScriptedCalls {
 public:
  explicit ScriptedLibraries(ScriptedInstallation& inst) : ScriptedCalls(inst) {}
  fusion::CallError LastError() const override { return error_; }
  std::int32_t Count() const override {
    return Fails("Libraries.Count") ? 0 : static_cast<std::int32_t>(inst_.libraries.size());
  }
  std::shared_ptr<fusion::Library> Item(std::int32_t position) const override {
    // Each item is checked for an error as it is fetched.
    if (FailsOrClears("Libraries.Item")) return nullptr;
    if (position < 1 || position > static_cast<std::int32_t>(inst_.libraries.size())) {
      return nullptr;
    }
    // Only the name is handed over. ScriptedLibrary looks its data up by that name when it is
    // called, so what the test changes in the installation later still shows.
    return std::make_shared<ScriptedLibrary>(
        inst_, inst_.libraries[static_cast<std::size_t>(position - 1)].name);
  }
};
}  // namespace

// --- ScriptedCalls ------------------------------------------------------------------------------

bool ScriptedCalls::Fails(const std::string& call) const {
  // Asking uses up one scripted failure of this name, so a method should ask once for each call it
  // stands for. When nothing fails, an error left by an earlier call stays in LastError.
  if (!inst_.ConsumeFailure(inst_.call_failures, call)) return false;
  error_ = MakeError(call);
  return true;
}

// For calls whose success must also wipe the error of the call before, so that a caller checking
// LastError afterwards sees only this one.
bool ScriptedCalls::FailsOrClears(const std::string& call) const {
  if (Fails(call)) return true;
  error_ = {};
  return false;
}

// --- SqlAnswer ----------------------------------------------------------------------------------

SqlAnswer SqlAnswer::Rows(std::vector<std::string> columns,
                          std::vector<std::vector<std::string>> rows) {
  SqlAnswer a;
  a.columns = std::move(columns);
  a.rows = std::move(rows);
  return a;
}

// Answers the questions about libraries, user and server version that a connection asks, and gives
// nothing for any other statement, so that a rule for OnMatch can return its result as it is and
// let other rules have their turn.
std::optional<SqlAnswer> AnswerConnectionFacts(const std::string& statement,
                                               const std::vector<std::string>& libraries) {
  if (ContainsNoCase(statement, "REMOTE_LIBRARIES WHERE LIBRARY_NAME IN")) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& name : libraries) {
      // The quotes belong to the search: a library LON is not found in a statement that lists only
      // 'LONDON'. When no name matches, the answer is a successful one without rows.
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

// Leaves rows and columns empty, which is what makes RowsAffected report the count.
SqlAnswer SqlAnswer::Affected(std::int32_t count) {
  SqlAnswer a;
  a.rows_affected = count;
  return a;
}

// The status must not be 0, since Execute takes 0 for success and would then offer results. The
// same number serves as the error number.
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

const std::string& ScriptedLibrary::Name() const {
  // A reference is returned, so the empty text must be an object that outlives the call; kNoText
  // is there for that.
  return Fails("Library.Name") ? kNoText : name_;
}

const std::string& ScriptedLibrary::UserName() const {
  if (Fails("Library.UserName")) return kNoText;
  auto* d = inst_.FindLibrary(name_);
  // The user name reads as empty until Activate has succeeded for this library, whichever object
  // activated it, because the flag lies in the installation.
  return d && d->activated ? d->user_name : kNoText;
}

const std::string& ScriptedLibrary::PrimaryGroup() const {
  if (Fails("Library.PrimaryGroup")) return kNoText;
  auto* d = inst_.FindLibrary(name_);
  return d ? d->primary_group : kNoText;
}

bool ScriptedLibrary::Activate() {
  auto* d = inst_.FindLibrary(name_);
  if (FailsOrClears("Library.Activate")) return false;
  // A name the installation does not have fails like one marked activate_fails. That mark holds
  // until the test clears it, while a failure scripted by call name can be limited to a number of
  // calls.
  if (!d || d->activate_fails) {
    error_ = MakeError("Library.Activate");
    return false;
  }
  d->activated = true;
  return true;
}

std::shared_ptr<fusion::LibraryProperties> ScriptedLibrary::Properties() const {
  if (Fails("Library.Properties")) return nullptr;
  auto* d = inst_.FindLibrary(name_);
  // An unknown library gets an empty collection; null is kept for the scripted failure.
  return std::make_shared<ScriptedProperties>(
      inst_, d ? d->properties : std::vector<std::pair<std::string, std::string>>{});
}

// --- ScriptedSql --------------------------------------------------------------------------------

void ScriptedSql::On(std::string needle, SqlAnswer answer, int times) {
  // Execute counts times down: 2 answers two matching statements and then no more, and a negative
  // number never runs out. A rule at 0 stays in the list but is passed over.
  rules_.push_back({std::move(needle), std::move(answer), times});
}

// The rule gets the statement and the library set at that moment. Returning nothing passes the
// statement on to older rules and then to those made with On.
void ScriptedSql::OnMatch(
    std::function<std::optional<SqlAnswer>(const std::string&, const std::string&)> rule) {
  match_rules_.push_back(std::move(rule));
}

std::vector<std::string> ScriptedSql::Statements() const {
  std::vector<std::string> out;
  for (const auto& e : executed) out.push_back(e.sql);
  return out;
}

void ScriptedSql::SetDST(const std::string& t) {
  // When the call is scripted to fail, the old token stays in place.
  if (!FailsOrClears("PCDSQL.SetDST")) token = t;
}

void ScriptedSql::SetLibrary(const std::string& l) {
  if (!FailsOrClears("PCDSQL.SetLibrary")) library = l;
}

// Picks the answer in a fixed order: a scripted failure of the call, the next queued answer, the
// OnMatch rules, the On rules, and last a default SqlAnswer. Both kinds of rules are searched from
// the newest back, so a test can override what its fixture set up by adding a rule later.
std::int32_t ScriptedSql::Execute(const std::string& sql) {
  // Recorded before anything can fail, so Statements also lists those that were refused. The
  // library is noted too, as it may change before the next statement.
  executed.push_back({sql, library});
  has_results_ = false;
  row_ = 0;
  // A failure here returns before the queue and the rules are touched, so the answer meant for
  // this statement is still there for a retry.
  if (FailsOrClears("PCDSQL.Execute")) {
    current_ = SqlAnswer::Error(-1, "Scripted failure of PCDSQL.Execute");
    return current_.status;
  }
  current_ = SqlAnswer{};
  bool answered = false;
  // A queued answer goes to whatever statement comes next, without a look at its text.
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
    // With a standing rule and a newer one of times 1 for the same text, the first statement gets
    // the newer answer and the second falls back to the standing one.
    if (it->times == 0 || !ContainsNoCase(sql, it->needle)) continue;
    current_ = it->answer;
    if (it->times > 0) --it->times;
    answered = true;
  }
  has_results_ = current_.status == 0;
  // The first row is current at once, so values can be read without SetRow. A row_ of 0 means that
  // no row is current.
  if (has_results_ && !current_.rows.empty()) row_ = 1;
  return current_.status;
}

std::int32_t ScriptedSql::RowsAffected() const {
  if (Fails("PCDSQL.RowsAffected")) return 0;
  // An answer that carries rows reports 0 here, whatever its rows_affected says; Affected(3),
  // which has none, reports 3.
  return current_.rows.empty() || current_.columns.empty() ? current_.rows_affected : 0;
}

std::int32_t ScriptedSql::RowCount() const {
  if (Fails("PCDSQL.RowCount")) return 0;
  return has_results_ ? static_cast<std::int32_t>(current_.rows.size()) : 0;
}

std::int32_t ScriptedSql::ColumnCount() const {
  if (Fails("PCDSQL.ColumnCount")) return 0;
  // A result without rows reports no columns either, so ColumnName gives empty text for it even
  // when the answer names its columns.
  return has_results_ && !current_.rows.empty() ? static_cast<std::int32_t>(current_.columns.size())
                                                : 0;
}

// Returns 1 when the row exists and is now current. Otherwise it returns 0 and leaves no row
// current, so that NextRow cannot go on from the old place.
std::int32_t ScriptedSql::SetRow(std::int32_t row) {
  if (FailsOrClears("PCDSQL.SetRow")) return 0;
  if (!has_results_ || row < 1 || row > RowCount()) {
    row_ = 0;
    return 0;
  }
  row_ = row;
  return 1;
}

std::int32_t ScriptedSql::NextRow() {
  if (FailsOrClears("PCDSQL.NextRow")) return 0;
  // Once past the end there is no current row, and further calls keep returning 0 until SetRow or
  // Execute. With two rows, the first NextRow after Execute moves to row 2 and returns 1, the
  // second returns 0.
  if (!has_results_ || row_ == 0) return 0;
  ++row_;
  if (row_ > RowCount()) {
    row_ = 0;
    return 0;
  }
  return 1;
}

const std::string& ScriptedSql::ColumnName(std::int32_t column) const {
  if (Fails("PCDSQL.ColumnName")) return kNoText;
  if (column < 1 || column > ColumnCount()) return kNoText;
  return current_.columns[static_cast<std::size_t>(column - 1)];
}

const std::string& ScriptedSql::ColumnValue(std::int32_t column) const {
  if (Fails("PCDSQL.ColumnValue")) return kNoText;
  if (row_ < 1 || row_ > RowCount() || column < 1 || column > ColumnCount()) return kNoText;
  const auto& r = current_.rows[static_cast<std::size_t>(row_ - 1)];
  // A scripted row may be shorter than the list of columns; the values it lacks read as empty.
  return static_cast<std::size_t>(column) <= r.size() ? r[static_cast<std::size_t>(column - 1)]
                                                      : kNoText;
}

void ScriptedSql::ReleaseResults() {
  if (Fails("PCDSQL.ReleaseResults")) return;
  // Counted so that a test can compare releases with statements run. The answer itself is kept:
  // RowsAffected and the error calls still read it, while rows and columns are gone.
  ++release_count;
  has_results_ = false;
  row_ = 0;
}

std::int32_t ScriptedSql::EngineCode() const {
  if (Fails("PCDSQL.EngineCode")) return 0;
  // The code belongs to the library named by SetLibrary; with none set, or one the installation
  // lacks, it is 0.
  if (library.empty()) return 0;
  auto* d = inst_.FindLibrary(library);
  return d ? d->engine_code : 0;
}

// Hands out the keys the test queued, in order, and then counts up from next_key_default. The key
// name makes no difference, and calls that fail are counted too.
std::int32_t ScriptedSql::GetNextKey(const std::string& key_name) {
  ++get_next_key_calls;
  if (FailsOrClears("PCDSQL.GetNextKey")) return 0;
  if (!next_keys.empty()) {
    const auto k = next_keys.front();
    next_keys.pop_front();
    return k;
  }
  return next_key_default++;
}

std::int32_t ScriptedSql::SqlErrorCode() const {
  return Fails("PCDSQL.SqlErrorCode") ? 0 : current_.sql_error_code;
}

std::int32_t ScriptedSql::ErrorNumber() const {
  return Fails("PCDSQL.ErrorNumber") ? 0 : current_.error_number;
}

std::string ScriptedSql::ErrorDescription() const {
  return Fails("PCDSQL.ErrorDescription") ? "" : current_.error_description;
}

// --- ScriptedApplication ------------------------------------------------------------------------

std::shared_ptr<fusion::Libraries> ScriptedApplication::GetLibraries() {
  if (FailsOrClears("Application.Libraries")) return nullptr;
  // A standing switch beside the scripted failure: it refuses every call until the test turns it
  // off.
  if (inst_.libraries_fail) {
    error_ = MakeError("Application.Libraries");
    return nullptr;
  }
  return std::make_shared<ScriptedLibraries>(inst_);
}

std::shared_ptr<fusion::Library> ScriptedApplication::CurrentLibrary() {
  // With no current library set, the result is null and no new error is recorded; only the
  // scripted failure sets one.
  if (Fails("Application.CurrentLibrary") || inst_.current_library.empty()) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, inst_.current_library);
}

std::shared_ptr<fusion::Library> ScriptedApplication::PrimaryLibrary() {
  if (Fails("Application.PrimaryLibrary") || inst_.primary_library.empty()) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, inst_.primary_library);
}

const std::string& ScriptedApplication::DST() {
  return Fails("Application.DST") ? kNoText : inst_.token;
}

void ScriptedApplication::SetParentWindow(std::intptr_t window_handle) {
  if (!Fails("Application.ParentWindow")) parent_window = window_handle;
}

std::shared_ptr<fusion::Library> ScriptedApplication::ChooseLibrary() {
  // Without an answer from the test the result is null and no error is recorded, so the caller can
  // tell this from a failure only by LastError.
  if (Fails("Application.ChooseLibrary") || !inst_.choose_answer) return nullptr;
  return std::make_shared<ScriptedLibrary>(inst_, *inst_.choose_answer);
}

// Constructor and destructor keep the count of living browsers in step, which lets a test see
// whether the program let go of them.
ScriptedBrowser::ScriptedBrowser(ScriptedInstallation& inst) : ScriptedCalls(inst) {
  ++inst_.browsers_alive;
}

ScriptedBrowser::~ScriptedBrowser() {
  --inst_.browsers_alive;
}

void ScriptedBrowser::Start(fusion::BrowserHelper*, void*) {
  // The helper and the second argument are ignored; only starts that were not scripted to fail are
  // counted.
  if (!Fails("VMBrowser.Start")) ++inst_.browsers_started;
}

void ScriptedHelper::Shutdown() {
  if (!Fails("BrowserHelper.Shutdown")) ++inst_.helpers_shut_down;
}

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
  // The first library added becomes both the current and the primary one unless the test has
  // already named others; later ones change neither.
  if (current_library.empty()) current_library = libraries.back().name;
  if (primary_library.empty()) primary_library = libraries.back().name;
  return libraries.back();
}

// Case is ignored, as in LibraryProperties, and the first match wins when a name was added twice.
// Null means unknown, which callers must check.
ScriptedLibraryData* ScriptedInstallation::FindLibrary(const std::string& name) {
  for (auto& l : libraries) {
    if (EqualsNoCase(l.name, name)) return &l;
  }
  return nullptr;
}

// A count of 2 fails the next two calls and lets the third through; a negative count fails every
// call. A name that is absent or has reached 0 does not fail.
bool ScriptedInstallation::ConsumeFailure(std::map<std::string, int>& failures,
                                          const std::string& what) {
  auto it = failures.find(what);
  if (it == failures.end() || it->second == 0) return false;
  if (it->second > 0) --it->second;
  return true;
}

std::shared_ptr<fusion::FusionApplication> ScriptedInstallation::CreateApplication(
    const std::string& prog_id, fusion::CallError& error) {
  // A wrong program id is refused first, without using up a scripted failure.
  if (prog_id != fusion::kApplicationProgId || ConsumeFailure(create_failures, "application")) {
    error = {429, "ScriptedInstallation", "ActiveX component can't create object"};
    return nullptr;
  }
  ++applications_created;
  // Each creation returns the same object, so the test can reach through the installation what the
  // program is using; the counter tells how often it was asked for.
  return application;
}

std::shared_ptr<fusion::PCDSQL> ScriptedInstallation::CreateSql(const std::string& prog_id,
                                                                fusion::CallError& error) {
  if (prog_id != fusion::kSqlProgId || ConsumeFailure(create_failures, "sql")) {
    // With silent_create_failures the caller gets null and an untouched error, the case where
    // creation fails without saying why.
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
  // Unlike the application and the SQL object, a browser is made new each time, so that its
  // lifetime can be counted.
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
