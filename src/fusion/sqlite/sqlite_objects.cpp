/*
 * Carries out the client's calls on libraries, properties and SQL against a shared installation,
 * which holds the configuration, the open databases, the activations and the injected faults. The
 * application object finds libraries in the configuration, and a library opens its database when
 * it is activated. The SQL object needs a token and a library before Execute, and then lets its
 * rows be read through a current row counted from 1. Database pointers are kept between calls and
 * are good only for the installation generation they were noted in, so each use compares
 * generations first.
 */
#include "fusion/sqlite/sqlite_objects.h"

#include "base/text.h"

namespace kest::fusion::sqlite {

namespace {

// What a column that is not there, or a name not given, reads as.
const std::string kNoText;

// No error, as `= {}` leaves it, with the room of its texts kept: cleared by every statement
// and every switch of libraries.
void Clear(CallError& error) {
  error.number = 0;
  error.source.clear();
  error.description.clear();
}

class SqliteProperty : public LibraryProperty {
 public:
  SqliteProperty(std::string name, std::string value)
      : name_(std::move(name)), value_(std::move(value)) {}
  CallError LastError() const override { return {}; }
  std::string Name() const override { return name_; }
  std::string Value() const override { return value_; }

 private:
  std::string name_, value_;
};

class SqliteProperties : public LibraryProperties {
 public:
  // Takes its own copy of the pairs, so the list stays readable whatever becomes of the library it
  // came from.
  explicit SqliteProperties(std::vector<std::pair<std::string, std::string>> items)
      : items_(std::move(items)) {}
  CallError LastError() const override { return {}; }
  std::int32_t Count() const override { return static_cast<std::int32_t>(items_.size()); }
  std::shared_ptr<LibraryProperty> Item(std::int32_t position) const override {
    if (position < 1 || position > Count()) return nullptr;
    const auto& [name, value] = items_[static_cast<std::size_t>(position - 1)];
    return std::make_shared<SqliteProperty>(name, value);
  }
  std::shared_ptr<LibraryProperty> Item(const std::string& name) const override {
    for (const auto& [n, v] : items_) {
      // Only the name asked for is trimmed, and case is ignored; of two properties with equal
      // names the first is found.
      if (EqualsNoCase(n, Trim(name))) return std::make_shared<SqliteProperty>(n, v);
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace

// --- Library ------------------------------------------------------------------------------

SqliteLibrary::SqliteLibrary(std::shared_ptr<Installation> installation,
                             const LibraryConfig& config)
    : installation_(std::move(installation)), config_(config) {}

bool SqliteLibrary::Activated() const {
  // Only a yes is remembered. While the answer is no the installation is asked each time, since
  // another object for the same library may have activated it meanwhile.
  if (!activated_) activated_ = installation_->IsActivated(config_.name);
  return activated_;
}

const std::string& SqliteLibrary::UserName() const {
  return Activated() ? config_.user_name : kNoText;
}

const std::string& SqliteLibrary::PrimaryGroup() const {
  return Activated() ? config_.primary_group : kNoText;
}

// The injected fault is tested on every call, even for a library already open. A failure leaves an
// earlier activation standing and puts the reason in error_.
bool SqliteLibrary::Activate() {
  if (installation_->faults.ActivationFails(config_.name)) {
    error_ = {1, kErrorSource, "Library " + config_.name + " cannot be activated"};
    return false;
  }
  // Activated on every switch of libraries: a database found open stays open while the
  // installation's generation stands (reading it again or closing a database moves it on).
  if (!opened_ || opened_generation_ != installation_->generation()) {
    std::string reason;
    if (installation_->Database(config_.name, reason) == nullptr) {
      error_ = {1, kErrorSource, reason};
      return false;
    }
    opened_ = true;
    // Noted after the opening, so that it is the generation the opening left behind; a later
    // difference makes the next call open the database again.
    opened_generation_ = installation_->generation();
  }
  if (!Activated()) {
    installation_->SetActivated(config_.name);
    activated_ = true;
  }
  Clear(error_);
  return true;
}

std::shared_ptr<LibraryProperties> SqliteLibrary::Properties() const {
  return std::make_shared<SqliteProperties>(config_.properties);
}

std::shared_ptr<Library> SqliteLibraries::Item(std::int32_t position) const {
  if (position < 1 || position > Count()) return nullptr;
  return items_[static_cast<std::size_t>(position - 1)];
}

// --- Application --------------------------------------------------------------------------

std::shared_ptr<Libraries> SqliteApplication::GetLibraries() {
  if (installation_->faults.fail_libraries) {
    error_ = {1, kErrorSource, "The DM installation cannot list its libraries"};
    return nullptr;
  }
  // Each call makes new library objects. What they must have in common, such as the activation,
  // lives in the installation.
  std::vector<std::shared_ptr<Library>> items;
  for (const auto& config : installation_->config().libraries) {
    items.push_back(std::make_shared<SqliteLibrary>(installation_, config));
  }
  error_ = {};
  return std::make_shared<SqliteLibraries>(std::move(items));
}

// The library made here copies its configuration, so it does not depend on the entry that Find
// returned.
std::shared_ptr<Library> SqliteApplication::ByName(const std::string& name) {
  const LibraryConfig* config = installation_->config().Find(name);
  if (config == nullptr) {
    error_ = {1, kErrorSource, "The DM installation has no library named " + name};
    return nullptr;
  }
  error_ = {};
  return std::make_shared<SqliteLibrary>(installation_, *config);
}

std::shared_ptr<Library> SqliteApplication::CurrentLibrary() {
  return ByName(installation_->config().current_library);
}

std::shared_ptr<Library> SqliteApplication::PrimaryLibrary() {
  if (primary_) {
    Clear(error_);
    return primary_;
  }
  // A failed lookup leaves primary_ null, so the next call tries again; a library once found is
  // kept for the life of this object.
  primary_ = ByName(installation_->config().primary_library);
  return primary_;
}

const std::string& SqliteApplication::DST() {
  if (installation_->faults.empty_token) return kNoText;
  return installation_->config().token;
}

std::shared_ptr<Library> SqliteApplication::ChooseLibrary() {
  LibraryChooser* chooser = installation_->chooser();
  // Having no chooser, or a cancelled choice below, gives null without writing error_.
  if (chooser == nullptr) return nullptr;
  std::vector<std::string> names;
  for (const auto& config : installation_->config().libraries) names.push_back(config.name);
  const auto chosen = chooser->Choose(names, installation_->config().current_library);
  if (!chosen) return nullptr;
  return ByName(*chosen);
}

// --- SQL object ---------------------------------------------------------------------------

void SqliteSql::SetLibrary(const std::string& library_name) {
  // Rows of the library set before must not be read as the new one's.
  ReleaseResults();
  if (set_before_generation_ != installation_->generation()) {
    // The entries hold database pointers of an older generation, which must not be used once it
    // has moved on.
    set_before_.clear();
    set_before_generation_ = installation_->generation();
  }
  // A pass switches between its libraries for every row: one set before is found as it was.
  for (const SetBefore& before : set_before_) {
    // Compared exactly with the name as it was asked for, so two spellings of one library have an
    // entry each.
    if (before.asked != library_name) continue;
    library_ = before.name;
    engine_ = before.engine;
    // Null if no statement has needed the database yet; Database opens it then and fills in the
    // entry.
    database_ = before.database;
    database_generation_ = set_before_generation_;
    Clear(error_);
    return;
  }
  database_ = nullptr;
  const LibraryConfig* config = installation_->config().Find(library_name);
  // An unknown name leaves library_ empty, which makes Execute and GetNextKey fail until a known
  // one is set.
  library_ = config ? config->name : "";
  engine_ = config ? config->engine : 0;
  error_ = config ? CallError{}
                  : CallError{1, kErrorSource,
                              "The DM installation has no library named " + library_name};
  if (config == nullptr) return;
  // The seventeenth name drops the sixteen kept and starts afresh; a dropped library is only
  // looked up again.
  if (set_before_.size() >= kSetBeforeKept) set_before_.clear();
  set_before_.push_back({library_name, library_, engine_, nullptr});
}

std::int32_t SqliteSql::EngineCode() const {
  if (library_.empty()) return 0;
  // engine_ was noted in set_before_generation_, so it can be used without a lookup only while
  // that is still the current one.
  if (set_before_generation_ == installation_->generation()) return engine_;
  // The configuration was read again since the library was set.
  const LibraryConfig* config = installation_->config().Find(library_);
  return config == nullptr ? 0 : config->engine;
}

LibraryDatabase* SqliteSql::Database(std::string& reason) {
  // A file that was read-only when it was opened is written again as soon as it allows it.
  if (database_ != nullptr && database_generation_ == installation_->generation() &&
      database_->WritableAgain()) {
    // Closing moves the generation on, so the test below finds the pointer out of date and opens
    // the file again.
    installation_->CloseDatabase(library_);
  }
  if (database_ == nullptr || database_generation_ != installation_->generation()) {
    database_ = installation_->Database(library_, reason);
    database_generation_ = installation_->generation();
    // Entries of an older generation are left alone: the next SetLibrary discards them, and a new
    // pointer among them would be taken for one of their generation.
    if (set_before_generation_ == database_generation_) {
      for (SetBefore& before : set_before_) {
        if (before.name == library_) before.database = database_;
      }
    }
  }
  // The read-only fault may have been set or lifted since the last call.
  if (database_ != nullptr) database_->SetReadOnly(installation_->faults.ReadOnly(library_));
  return database_;
}

// Drops the result and records the failure both ways the client can ask for it, in failure_ and in
// error_. The status is handed back so that a caller can return it directly.
std::int32_t SqliteSql::Fail(std::int32_t status, std::int32_t sql_code,
                             const std::string& description) {
  result_ = QueryResult{};
  row_ = 0;
  rows_affected_ = 0;
  failure_ = {status, sql_code, description};
  error_ = {status, kErrorSource, description};
  return status;
}

std::int32_t SqliteSql::Execute(const std::string& sql) {
  ReleaseResults();
  rows_affected_ = 0;
  FaultInjection& faults = installation_->faults;
  // Counted before any check, so refused statements have a number too, and a fault set for the
  // third statement means the third call of Execute.
  const std::int64_t number = ++faults.statements;
  std::int32_t status = 0;
  const InstallationConfig& config = installation_->config();
  // The object's own refusals name the statement as the library's errors do.
  auto refuse = [&](std::int32_t code, std::int32_t sql_code, const std::string& cause) {
    return Fail(code, sql_code, "[KestSync DM] " + FailureText(cause, sql));
  };
  // The first check that fails names the cause: library, token, server interface, injected fault,
  // and last the opening of the database. Nothing reaches the database until all have passed.
  if (library_.empty()) {
    status = refuse(1, 3, "No library has been set for the SQL object");
  } else if (token_.empty() || token_ != config.token) {
    status = refuse(1, 3, "The security token is not valid: log on to the DM system");
  } else if (faults.server_interface_down) {
    status = refuse(kServerInterfaceError, kServerInterfaceError,
                    "The DM server interface cannot be loaded");
  } else if (faults.StatementFails(number, library_, sql)) {
    status = refuse(1, 3, "Injected failure of statement " + std::to_string(number));
  } else {
    std::string reason;
    LibraryDatabase* db = Database(reason);
    if (db == nullptr) {
      // 14: SQLite's "unable to open database file", a failure of the library.
      status = refuse(14, 3, reason);
    } else if (SqlFailure failure; !db->Execute(sql, result_, failure)) {
      status = Fail(failure.number, failure.sql_code, failure.description);
    } else {
      rows_affected_ = result_.rows_affected;
      failure_.Clear();
      Clear(error_);
      // The first row is current at once, so a caller reads it before the first NextRow; 0 means
      // there is no row to read.
      row_ = result_.rows.empty() ? 0 : 1;
    }
  }
  // Called after failures and refusals as well, with the outcome as its last argument, when the
  // object's state is already settled.
  if (faults.after_statement) faults.after_statement(number, library_, sql, status == 0);
  return status;
}

std::int32_t SqliteSql::ColumnCount() const {
  // Follows the rows, not the columns: a query without rows gives 0 here although ColumnName still
  // answers.
  return result_.rows.empty() ? 0 : static_cast<std::int32_t>(result_.columns.size());
}

std::int32_t SqliteSql::SetRow(std::int32_t row) {
  // A position out of range leaves the current row where it was.
  if (row < 1 || row > RowCount()) return 0;
  row_ = row;
  return 1;
}

std::int32_t SqliteSql::NextRow() {
  // Stops one past the end. With two rows, the calls after Execute give 1 at row 2, then 0 at row
  // 3, and further calls stay there, where ColumnValue reads as empty.
  if (row_ > RowCount()) return 0;
  ++row_;
  return row_ <= RowCount() ? 1 : 0;
}

const std::string& SqliteSql::ColumnName(std::int32_t column) const {
  if (column < 1 || column > static_cast<std::int32_t>(result_.columns.size())) return kNoText;
  return result_.columns[static_cast<std::size_t>(column - 1)];
}

// The reference points into the result, so it must be copied before the next Execute, SetLibrary
// or ReleaseResults.
const std::string& SqliteSql::ColumnValue(std::int32_t column) const {
  if (row_ < 1 || row_ > RowCount() || column < 1 ||
      column > static_cast<std::int32_t>(result_.columns.size())) {
    return kNoText;
  }
  return result_.rows[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column - 1)];
}

// Leaves rows_affected_ alone, so the count of a write can still be read after its results are
// released.
void SqliteSql::ReleaseResults() {
  result_.rows.clear();
  result_.columns.clear();
  row_ = 0;
}

// Gives a key from 1 to INT32_MAX, or 0 when there is none, with the reason in error_.
std::int32_t SqliteSql::GetNextKey(const std::string& key_name) {
  // The failure of the last call: a key the library could not write says why, as a statement's.
  failure_ = {};
  if (installation_->faults.KeyFails()) {
    error_ = {1, kErrorSource, "No key could be allocated from " + key_name};
    return 0;
  }
  std::string reason;
  LibraryDatabase* db = library_.empty() ? nullptr : Database(reason);
  // The same codes Execute gives for a database that cannot be opened.
  if (db == nullptr && !library_.empty()) failure_ = {14, 3, "[KestSync DM] " + reason};
  const std::int64_t key = db ? db->NextKey(key_name, &failure_) : 0;
  // Checked while still 64 bits wide: 2147483647 is the last key given out, and 2147483648 is
  // refused because the cast below could not hold it.
  if (key <= 0 || key > INT32_MAX) {
    error_ = {1, kErrorSource,
              "No key could be allocated from " + key_name +
                  (library_.empty() ? " (no library set)" : " in " + library_)};
    return 0;
  }
  error_ = {};
  return static_cast<std::int32_t>(key);
}

}  // namespace kest::fusion::sqlite
