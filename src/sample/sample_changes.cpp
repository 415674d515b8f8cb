/*
 * Makes a fixed set of changes in LONDON with plain statements and leaves the queuing to the
 * library's triggers. MakeSampleChanges opens the library and wraps ChangeLondon in one
 * transaction. ChangeLondon first checks that the changes are still to be made and that the queue
 * table and triggers exist, then runs the statements and reports by how much NEEDS_UPDATING grew.
 * Both share a Runner, whose first error stops later statements and leads to the ROLLBACK.
 */
#include "sample/sample_changes.h"

#include "base/text.h"
#include "fusion/sqlite/dialect/sql_tokenizer.h"
#include "fusion/sqlite/installation.h"
#include "fusion/sqlite/library_database.h"
#include "sample/sample_schema.h"

namespace kest::sample {

using namespace fusion::sqlite;

namespace {

// Sends statements to one library and stops at the first error: from then on Run does nothing and
// Value returns "". Callers can therefore run a series of steps and test error() once at the end.
class Runner {
 public:
  explicit Runner(LibraryDatabase& db) : db_(db) {}

  bool Run(const std::string& sql) {
    if (!error_.empty()) return false;
    QueryResult result;
    SqlFailure failure;
    if (db_.Execute(sql, result, failure)) {
      // Kept for Value, which reads the first cell of the latest successful result.
      last_ = std::move(result);
      return true;
    }
    // The description names the statement.
    error_ = failure.description;
    return false;
  }
  // The first value of a query, "" (and an error) when it gives none.
  std::string Value(const std::string& sql) {
    if (!Run(sql)) return "";
    if (last_.rows.empty() || last_.rows[0].empty() || last_.rows[0][0].empty()) {
      if (error_.empty()) error_ = "Nothing found by " + sql;
      return "";
    }
    return last_.rows[0][0];
  }
  std::string NewKey() {
    // Unlike Run, this asks for a key even after an error; the statement built with it is then not
    // sent.
    const auto key = db_.NextKey("SYSTEMKEY");
    if (key <= 0 && error_.empty()) error_ = "The library gives no new SYSTEM_ID";
    return std::to_string(key);
  }
  void Fail(const std::string& why) {
    // An earlier error wins. When a checking query itself fails, Value returns "", the comparison
    // in ChangeLondon goes the failing way, and the caller still reads the database's message and
    // not the one passed here.
    if (error_.empty()) error_ = why;
  }
  const std::string& error() const { return error_; }

 private:
  LibraryDatabase& db_;
  QueryResult last_;
  std::string error_;
};

// The demo's changes; LONDON's queue triggers queue each one.
bool ChangeLondon(Runner& r, std::vector<std::string>& done) {
  const std::string o = std::string(kSampleOwner) + ".";
  // The changes add the person ANGUYEN: made once, they cannot be made again.
  if (r.Value("SELECT COUNT(*) FROM " + o + "PEOPLE WHERE USER_ID = 'ANGUYEN'") != "0") {
    r.Fail(
        "the sample changes have already been made in LONDON (its PEOPLE hold ANGUYEN); nothing "
        "was changed. Create a new sample installation to make them again.");
    return false;
  }
  // The type is checked too, so that only a user table of this name counts.
  if (r.Value("SELECT COUNT(*) FROM sysobjects WHERE NAME = 'NEEDS_UPDATING' AND TYPE = 'U'") !=
      "1") {
    r.Fail("LONDON has no queue table NEEDS_UPDATING (create the sample with --with-queue)");
    return false;
  }
  for (const auto& table : SampleChangeTables()) {
    // Finds the trigger through its parent table and not by its name, so any trigger on the table
    // satisfies the check.
    if (r.Value("SELECT COUNT(*) FROM sysobjects T, sysobjects U WHERE T.TYPE = 'TR' AND "
                "T.PARENT_OBJ = U.ID AND U.NAME = " +
                QuoteString(table)) == "0") {
      // The loop goes on after a failure, but Value then returns "", which is not "0", so the
      // first table without a trigger is the one named. The statements further down are skipped
      // for the same reason.
      r.Fail("LONDON has no queue trigger on " + table +
             ": its changes would not be queued (create the sample with --with-queue)");
    }
  }
  // The queue may hold rows from before, so the count is taken ahead of the first change and
  // subtracted at the end.
  const std::string queued_before = r.Value("SELECT COUNT(*) FROM " + o + "NEEDS_UPDATING");

  // Each change is a statement and a line for the operator.
  auto change = [&](const std::string& sql, const std::string& line) {
    // A line is added only for a statement that ran, so the list never names a change that failed.
    if (r.Run(sql)) done.push_back(line);
  };

  const std::string person = r.NewKey();
  change("INSERT INTO " + o +
             "PEOPLE (SYSTEM_ID, USER_ID, FULL_NAME, DISABLED, PRIMARY_GROUP, PRIMARY_LIB, "
             "TARGET_DOCSRVR, EMAIL_ADDRESS, PHONE, LAST_UPDATE) VALUES (" +
             person + ", 'ANGUYEN', 'Anh Nguyễn', 'N', (SELECT SYSTEM_ID FROM " + o +
             "GROUPS WHERE GROUP_ID = 'DOCS_USERS'), 'LONDON', (SELECT SYSTEM_ID FROM " + o +
             "DOCSERVERS WHERE LOCATION = 'LONDON_DS1'), 'anh.nguyen@example.com', "
             "'+44 20 7946 0042', GETUTCDATE())",
         "PEOPLE: new person ANGUYEN (Anh Nguyễn), primary group DOCS_USERS");

  change("UPDATE " + o +
             "GROUPS SET GROUP_ID = 'DISPUTES', GROUP_NAME = 'Disputes & Litigation', "
             "LAST_UPDATE = GETUTCDATE() WHERE GROUP_ID = 'LITIGATION'",
         "GROUPS: LITIGATION renamed DISPUTES (Disputes & Litigation)");

  change("UPDATE " + o +
             "DOCUMENTTYPES SET DESCRIPTION = 'Internal memorandum', RETENTION_DAYS = 1095, "
             "LAST_UPDATE = GETUTCDATE() WHERE TYPE_ID = 'MEMO'",
         "DOCUMENTTYPES: MEMO now 'Internal memorandum', kept 1095 days");

  const std::string brief = r.NewKey();
  change("INSERT INTO " + o +
             "DOCUMENTTYPES (SYSTEM_ID, TYPE_ID, DESCRIPTION, RETENTION_DAYS, DISABLED, "
             "LAST_UPDATE) VALUES (" +
             brief + ", 'BRIEF', 'Brief to counsel', 1825, 'N', GETUTCDATE())",
         "DOCUMENTTYPES: new type BRIEF (Brief to counsel)");

  // Used twice: as the client's own SYSTEM_ID and as CLIENT_ID of the matter below, which is why
  // the client goes first.
  const std::string client = r.NewKey();
  change("INSERT INTO " + o +
             "CLIENT (SYSTEM_ID, CLIENT_ID, CLIENT_NAME, DISABLED, LAST_UPDATE) VALUES (" + client +
             ", 'C004', 'Nordström & Ørsted AB', 'N', GETUTCDATE())",
         "CLIENT: new client C004 (Nordström & Ørsted AB)");

  // M001 exists for other clients too: the matter's key is its id with its client's.
  const std::string matter = r.NewKey();
  change("INSERT INTO " + o +
             "MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID, OPEN_DATE, LAST_UPDATE) "
             "VALUES (" +
             matter + ", 'M001', 'Licence of the Nordic patents', " + client +
             ", '2026-12-01 00:00:00', GETUTCDATE())",
         "MATTER: new matter M001 of client C004 (Licence of the Nordic patents)");

  const std::string queued = r.Value("SELECT COUNT(*) FROM " + o + "NEEDS_UPDATING");
  if (r.error().empty()) {
    // With 3 rows before and 15 after, the line says 12. This needs the count from inside the
    // transaction, after the last change.
    done.push_back("LONDON's queue triggers wrote " +
                   FormatWhole(Val(queued) - Val(queued_before)) + " queue row(s)");
  }
  return r.error().empty();
}

}  // namespace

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
  // All or nothing: each change commits with the queue rows its trigger writes, and the set of
  // them together.
  if (!db->Exec("BEGIN", why)) return fail(why);
  Runner runner(*db);
  std::vector<std::string> lines;
  if (!ChangeLondon(runner, lines)) {
    // The runner's error is returned whatever becomes of the ROLLBACK, whose own message stays in
    // why.
    db->Exec("ROLLBACK", why);
    return fail(runner.error());
  }
  if (!db->Exec("COMMIT", why)) return fail(why);
  // The lines are handed over only after the COMMIT; on failure the caller's list is left as it
  // was.
  if (done) *done = lines;
  return true;
}

}  // namespace kest::sample
