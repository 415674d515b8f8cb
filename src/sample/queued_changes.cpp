/*
 * Makes a fixed set of changes in LONDON and writes the queue rows that belong to them with
 * statements of its own. MakeSampleChanges opens the library, checks for the queue table and
 * starts a transaction, in which ChangeLondon records the triggers and then makes and queues one
 * change after another. Queuing goes through QueueChange, which runs the two statements of
 * QueueTriggerStatements in their order. A Runner carries the first error through all of this, and
 * that error decides between COMMIT and ROLLBACK.
 */
#include "sample/queued_changes.h"

#include "base/text.h"
#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/library_database.h"
#include "fusion/sqlite/sql_tokenizer.h"
#include "sample/sample_schema.h"

namespace kest::sample {

using namespace fusion::sqlite;

namespace {

// Counts the columns whose cmskey equals the role. The callers read the result differently: "C"
// must occur exactly once to matter, while for "X" one or more is enough.
int CountKeys(const TableDef& table, const char* role) {
  int n = 0;
  for (const auto& c : table.columns) n += c.cmskey == role ? 1 : 0;
  return n;
}

// An old key as the trigger writes it: NULL for an inserted row, else the value or ''.
std::string OldKey(bool used, const QueuedChange& change, const std::string& value) {
  // A key the table does not use gives '' even for an inserted row, so NULL appears just where the
  // table has that key.
  if (change.inserted && used) return "NULL";
  return used ? QuoteString(value) : "''";
}

// Runs the demo's statements and keeps the first error, so that ChangeLondon can go through its
// steps and look at the outcome once at the end. It holds a reference to the database, which must
// outlive it.
class Runner {
 public:
  explicit Runner(LibraryDatabase& db) : db_(db) {}

  bool Run(const std::string& sql) {
    QueryResult result;
    SqlFailure failure;
    if (db_.Execute(sql, result, failure)) {
      // The last result is replaced on success only; after a failure it is still that of an
      // earlier query, which is why Value returns before reading it.
      last_ = std::move(result);
      return true;
    }
    // The description names the statement.
    if (error_.empty()) error_ = failure.description;
    return false;
  }
  // The first value of a query, "" (and an error) when it gives none.
  std::string Value(const std::string& sql) {
    if (!Run(sql)) return "";
    // No row, no column and an empty first value all count as not found, since the callers paste
    // the value into a WHERE clause as a key.
    if (last_.rows.empty() || last_.rows[0].empty() || last_.rows[0][0].empty()) {
      if (error_.empty()) error_ = "Nothing found by " + sql;
      return "";
    }
    return last_.rows[0][0];
  }
  // Returns the key as text, ready for a statement. A key of 0 or less is still returned, but the
  // error set with it makes ChangeLondon report failure.
  std::string NewKey() {
    const auto key = db_.NextKey("SYSTEMKEY");
    if (key <= 0 && error_.empty()) error_ = "The library gives no new SYSTEM_ID";
    return std::to_string(key);
  }
  bool Queue(const QueuedChange& change) {
    std::string why;
    // Once a statement has failed its change must not be queued, so any earlier error ends this at
    // once and stays the one reported.
    if (!error_.empty()) return false;
    if (QueueChange(db_, change, why)) return true;
    error_ = why;
    return false;
  }
  bool Trigger(const std::string& table) {
    std::string why;
    if (!error_.empty()) return false;
    if (InstallQueueTrigger(db_, table, why)) return true;
    error_ = why;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  LibraryDatabase& db_;
  QueryResult last_;
  std::string error_;
};

// The demo's changes; each is queued as the table's trigger would queue it.
bool ChangeLondon(Runner& r, std::vector<std::string>& done) {
  const std::string o = std::string(kSampleOwner) + ".";
  for (const auto& table : SampleChangeTables()) {
    if (!r.Trigger(table)) return false;
  }

  // Each change is a statement, the queue rows its trigger writes, and a line for the operator.
  auto change = [&](const std::string& sql, const QueuedChange& queued, const std::string& line) {
    // Both results can be ignored here because the runner remembers the first error. The line is
    // added in either case, but the caller receives the lines only after a successful COMMIT.
    r.Run(sql);
    r.Queue(queued);
    done.push_back(line);
  };

  // The key is fetched before the INSERT because it is needed twice: as the row's SYSTEM_ID and as
  // the SID of its queue rows.
  const std::string person = r.NewKey();
  change("INSERT INTO " + o +
             "PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED, PRIMARY_GROUP, PRIMARY_LIB, "
             "TARGET_DOCSRVR, EMAIL_ADDRESS, PHONE, LAST_UPDATE) VALUES (" +
             person + ", 'ANGUYEN', 'Anh Nguyễn', 'N', (SELECT SYSTEM_ID FROM " + o +
             "GROUPS WHERE GROUP_ID = 'DOCS_USERS'), 'LONDON', (SELECT SYSTEM_ID FROM " + o +
             "DOCSERVERS WHERE LOCATION = 'LONDON_DS1'), 'anh.nguyen@example.com', "
             "'+44 20 7946 0042', GETUTCDATE())",
         {"PEOPLE", person, true, "", ""},
         "PEOPLE: new person ANGUYEN (Anh Nguyễn), primary group DOCS_USERS");

  // The key must be read while the group is still called LITIGATION; after the rename this query
  // would find nothing. The old name then goes into the queue rows as the old candidate key.
  const std::string group =
      r.Value("SELECT SYSTEM_ID FROM " + o + "GROUPS WHERE GROUP_ID = 'LITIGATION'");
  change("UPDATE " + o +
             "GROUPS SET GROUP_ID = 'DISPUTES', GROUP_NAME = 'Disputes & Litigation', "
             "LAST_UPDATE = GETUTCDATE() WHERE SYSTEM_ID = " + group,
         {"GROUPS", group, false, "LITIGATION", ""},
         "GROUPS: LITIGATION renamed DISPUTES (Disputes & Litigation)");

  // This update leaves TYPE_ID alone, so the change is queued with empty old keys.
  const std::string memo =
      r.Value("SELECT SYSTEM_ID FROM " + o + "DOCUMENTTYPES WHERE TYPE_ID = 'MEMO'");
  change("UPDATE " + o +
             "DOCUMENTTYPES SET DESCRIPTION = 'Internal memorandum', RETENTION_DAYS = 1095, "
             "LAST_UPDATE = GETUTCDATE() WHERE SYSTEM_ID = " + memo,
         {"DOCUMENTTYPES", memo, false, "", ""},
         "DOCUMENTTYPES: MEMO now 'Internal memorandum', kept 1095 days");

  const std::string brief = r.NewKey();
  change("INSERT INTO " + o +
             "DOCUMENTTYPES (SYSTEM_ID, TYPE_ID, DESCRIPTION, RETENTION_DAYS, DISABLED, "
             "LAST_UPDATE) VALUES (" + brief + ", 'BRIEF', 'Brief to counsel', 1825, 'N', "
             "GETUTCDATE())",
         {"DOCUMENTTYPES", brief, true, "", ""}, "DOCUMENTTYPES: new type BRIEF (Brief to counsel)");

  // The client comes before its matter, whose CLIENT_ID column takes this SYSTEM_ID and not the
  // visible id C004.
  const std::string client = r.NewKey();
  change("INSERT INTO " + o +
             "CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED, LAST_UPDATE) VALUES (" +
             client + ", 'C004', 'Nordström & Ørsted AB', 'N', GETUTCDATE())",
         {"CLIENT", client, true, "", ""}, "CLIENT: new client C004 (Nordström & Ørsted AB)");

  // M001 exists for other clients too: the matter's key is its id with its client's.
  const std::string matter = r.NewKey();
  change("INSERT INTO " + o +
             "MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID, OPEN_DATE, LAST_UPDATE) "
             "VALUES (" + matter + ", 'M001', 'Licence of the Nordic patents', " + client +
             ", '2026-12-01 00:00:00', GETUTCDATE())",
         {"MATTER", matter, true, "", ""},
         "MATTER: new matter M001 of client C004 (Licence of the Nordic patents)");
  // The one place where failures of the changes above come to light; false makes MakeSampleChanges
  // roll back.
  return r.error().empty();
}

}  // namespace

std::vector<std::string> QueueTriggerStatements(const TableDef& table, const QueuedChange& change,
                                                const std::string& owner) {
  // Just a single "C" column counts: a table with two of them is treated like one with none, and
  // its OLD_CANDIDATE_KEY is written as ''.
  const bool candidate = CountKeys(table, "C") == 1;
  const bool foreign = CountKeys(table, "X") > 0;
  const std::string queue = owner + ".NEEDS_UPDATING";
  const std::string name = QuoteString(owner + "." + table.name);
  std::string remove =
      "DELETE FROM " + queue + " WHERE TABLE_NAME = " + name + " AND SID = " + change.sid;
  // Entries that hold an old key stay, as they carry the value from before an earlier change. Say
  // library A has a row with 'LITIGATION' and library B one with '': only B's is deleted, and the
  // INSERT then adds a row for B alone, since A still has its own.
  if (candidate) remove += " AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL)";
  if (foreign) remove += " AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL)";
  // Gives one row to each remote library that is not disabled, where NULL counts as enabled, and
  // leaves out the entry with SYSTEM_ID 0. The closing NOT IN keeps a library from getting a
  // second row for the same table and SID.
  const std::string add =
      "INSERT INTO " + queue +
      " (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
      "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE) SELECT RL.LIBRARY_NAME, " +
      name + ", " + change.sid + ", 0, '', " + OldKey(candidate, change, change.old_candidate_key) +
      ", " + OldKey(foreign, change, change.old_foreign_key) + ", 0, GETUTCDATE() FROM " + owner +
      ".REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 AND (RL.DISABLED IS NULL OR RL.DISABLED NOT "
      "IN ('Y', '1')) AND RL.LIBRARY_NAME NOT IN (SELECT TARGET_LIBRARY FROM " +
      queue + " WHERE SID = " + change.sid + " AND TABLE_NAME = " + name + ")";
  // The order matters: with the INSERT first, libraries with an old entry would be skipped and the
  // DELETE would then take that entry away.
  return {remove, add};
}

bool QueueChange(LibraryDatabase& db, const QueuedChange& change, std::string& error) {
  const TableDef* table = FindTable(change.table);
  if (table == nullptr) {
    error = "No queue trigger is known for the table " + change.table;
    return false;
  }
  // The sid goes into the statements unquoted, so a blank one would leave "SID = " without a
  // value.
  if (Trim(change.sid).empty()) {
    error = "A queued change needs the row's key";
    return false;
  }
  // Opens no transaction of its own. If the INSERT fails, the DELETE has already run, so a caller
  // who wants both or neither must hold a transaction, as MakeSampleChanges does.
  for (const auto& sql : QueueTriggerStatements(*table, change, db.context().owner)) {
    QueryResult result;
    SqlFailure failure;
    if (!db.Execute(sql, result, failure)) {
      error = failure.description;
      return false;
    }
  }
  return true;
}

bool InstallQueueTrigger(LibraryDatabase& db, const std::string& table, std::string& error) {
  const std::string owner = db.context().owner;
  // At most 15 characters of the table name plus the 15 of the suffix keep the name within 30:
  // DOCUMENTTYPES has 13 and stays whole.
  const std::string trigger = UCase(table).substr(0, 15) + "_NEEDS_UPDATING";
  QueryResult result;
  SqlFailure failure;
  if (!db.Execute("SELECT COUNT(*) FROM sysobjects WHERE NAME = " + QuoteString(trigger) +
                      " AND TYPE = 'TR'",
                  result, failure)) {
    error = failure.description;
    return false;
  }
  if (!result.rows.empty() && result.rows[0][0] != "0") return true;
  const TableDef* def = FindTable(table);
  // Follows the candidate rule of QueueTriggerStatements; a table unknown to the schema gets a
  // trigger for INSERT alone.
  const bool updates = def != nullptr && CountKeys(*def, "C") == 1;
  if (!db.Execute("CREATE TRIGGER " + owner + "." + trigger + " ON " + owner + "." + UCase(table) +
                      (updates ? " FOR INSERT, UPDATE AS " : " FOR INSERT AS ") +
                      "\r\nSET NOCOUNT ON \r\n/* queues each changed row in " + owner +
                      ".NEEDS_UPDATING for every remote library */\r\n",
                  result, failure)) {
    error = failure.description;
    return false;
  }
  return true;
}

const std::vector<std::string>& SampleChangeTables() {
  static const std::vector<std::string> tables = {"PEOPLE", "GROUPS", "DOCUMENTTYPES", "CLIENT",
                                                  "MATTER"};
  return tables;
}

bool MakeSampleChanges(const std::string& dir, std::vector<std::string>* done, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  Installation installation(dir, nullptr);
  if (!installation.Load()) return fail(installation.load_error());
  std::string why;
  LibraryDatabase* db = installation.Database("LONDON", why);
  if (db == nullptr) return fail(why);
  QueryResult result;
  SqlFailure failure;
  if (!db->Execute("SELECT COUNT(*) FROM sysobjects WHERE NAME = 'NEEDS_UPDATING'", result,
                   failure) ||
      result.rows.empty() || result.rows[0][0] == "0") {
    return fail("LONDON has no queue table NEEDS_UPDATING (create the sample with --with-queue)");
  }
  // All or nothing, as each change and its queue rows are one statement with its trigger.
  if (!db->Exec("BEGIN", why)) return fail(why);
  Runner runner(*db);
  std::vector<std::string> lines;
  if (!ChangeLondon(runner, lines)) {
    // The outcome of the ROLLBACK lands in why and is not reported, so the caller sees the error
    // that caused it.
    db->Exec("ROLLBACK", why);
    return fail(runner.error());
  }
  if (!db->Exec("COMMIT", why)) return fail(why);
  if (done) *done = lines;
  return true;
}

}  // namespace kest::sample
