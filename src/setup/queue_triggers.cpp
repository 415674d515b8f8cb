#include "setup/queue_triggers.h"

#include <utility>
#include <vector>

#include "base/text.h"
#include "core/library_connection.h"
#include "handlers/handler_frame.h"
#include "queue_table/row_conditions.h"

namespace kest::setup {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kQueueColumns =
    "(TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, OLD_FOREIGN_KEY, "
    "RETRY_COUNT, LAST_UPDATE)";
// A remote library that is not disabled.
constexpr const char* kEnabled = "(RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1'))";
const std::string kNotDisabled = std::string("AND ") + kEnabled;

// A Transact-SQL text, a line at a time, each line ended by CR LF.
class Text {
 public:
  Text& Line(const std::string& line = "") {
    text_ += line;
    text_ += kCrLf;
    return *this;
  }
  Text& LineIf(bool present, const std::string& line = "") {
    if (present) Line(line);
    return *this;
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string First15(const std::string& table_name) {
  return table_name.substr(0, 15);
}

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (name == n) return true;
  }
  return false;
}

// The target-list condition, when only some targets were ticked.
bool RestrictsTargets(const TriggerRun& run) {
  return !run.AllTargetsTicked && !run.TargetList.empty();
}

// The tables whose handler rebuilds every row of the queued key's owner in the target. Their
// key is the owner's, not the row's: a change is queued for the owner the row had and the one
// it has, with no old keys.
bool RebuildsByOwner(const TriggerPlan& plan) {
  return IsOneOf(plan.TableName, {"NETWORK_ALIASES", "FORM_USER", "SEARCH_FORM", "USER_ENTRY_FORM",
                                  "APP_FILE_EXTNS"});
}

// Those, the memberships and the launch methods: a change by UPDATE or DELETE reaches the
// targets only when the trigger fires on it.
bool FiresOnEveryChange(const TriggerPlan& plan) {
  return RebuildsByOwner(plan) || IsOneOf(plan.TableName, {"PEOPLEGROUPS", "LAUNCH_METHODS"});
}

std::string ForClause(const TriggerPlan& plan) {
  if (FiresOnEveryChange(plan)) return "FOR INSERT, UPDATE, DELETE AS ";
  if (plan.SingleCandidateKey) return "FOR INSERT, UPDATE AS ";
  return "FOR INSERT AS ";
}

// A key's variable holds the whole key, as long as a key column can be: a key cut short would
// be queued as another key, or a rename past the cut taken for no rename at all.
const std::string kKeyType = "VARCHAR(8000) ";

// A column the dictionary names, as it stands in a statement.
std::string ColumnName(const std::string& column) {
  return handlers::IsPlainName(column) ? column : "[" + ReplaceAll(column, "]", "]]") + "]";
}
std::string ColumnRef(const std::string& alias, const std::string& column) {
  return alias + "." + ColumnName(column);
}

// Whether a column of the changed row has the value it had (NULL as a value of its own).
std::string Unchanged(const std::string& column) {
  const std::string i = ColumnRef("I", column), d = ColumnRef("D", column);
  return "(" + i + " = " + d + " OR (" + i + " IS NULL AND " + d + " IS NULL))";
}
std::string Changed(const std::string& column) {
  const std::string i = ColumnRef("I", column), d = ColumnRef("D", column);
  return "(" + i + " <> " + d + " OR (" + i + " IS NULL AND " + d + " IS NOT NULL) OR (" + i +
         " IS NOT NULL AND " + d + " IS NULL))";
}

// The lines every generic and membership text begins with.
void Head(Text& t, const TriggerPlan& plan, const std::string& release_date) {
  t.Line("CREATE TRIGGER [OWNER]." + QueueTriggerName(plan.TableName) + " ON [OWNER]." +
         plan.TableName + " ")
      .Line(ForClause(plan))
      .Line()
      .Line("/* CREATED WITH VERSION " + release_date + " */")
      .Line()
      .Line("SET NOCOUNT ON ")
      .Line("SET XACT_ABORT ON ")
      .Line("SET LOCK_TIMEOUT 1800 ")
      .Line();
}

std::string QueueDelete() {
  return "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = @TBNAME";
}

// Only a waiting row counts as queued already: a row a run has locked is deleted as done when
// the run ends, so a change made while it is held needs a row of its own. A row without a target
// names no library (and would make NOT IN unknown for every library).
constexpr const char* kWaiting =
    "AND TARGET_LIBRARY IS NOT NULL AND (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR "
    "LOCKED_BY IS NULL)";

// The libraries that hold a waiting queue row of the record (with `old_key` and `old_parent`
// when given): two lines, the second closing the sub-select.
void QueuedAlready(Text& t, const std::string& sid, const std::string& old_key = "",
                   const std::string& old_parent = "") {
  t.Line("(SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID = " + sid +
         " AND TABLE_NAME = @TBNAME" +
         (old_key.empty() ? "" : " AND OLD_CANDIDATE_KEY = " + old_key) +
         (old_parent.empty() ? "" : " AND COALESCE(OLD_FOREIGN_KEY, '') = " + old_parent))
      .Line(std::string(kWaiting) + ")");
}

// The cursor select of the deleted rows' keys that the inserted rows do not hold: the keys a
// DELETE (or an UPDATE that moved a row to another key) leaves without their row.
std::string DeletedKeys(const std::string& key) {
  return "SELECT DISTINCT DELETED." + key + " FROM DELETED WHERE DELETED." + key +
         " NOT IN (SELECT INSERTED." + key + " FROM INSERTED WHERE INSERTED." + key +
         " IS NOT NULL)";
}

// The membership text's walk over the inserted ("I") or the deleted ("D") rows.
void MembershipPart(Text& t, const TriggerPlan& plan, char which) {
  const bool inserted = which == 'I';
  const std::string w(1, which);
  const std::string cursor = inserted ? "IC" : "DC";
  const std::string psid = "@" + w + "PSID";
  const std::string gsid = "@" + w + "GSID";
  const bool walls = plan.WallGroupCount != 0;
  const bool audit = plan.HasAuditTable;
  t.Line("/* --------------------- */")
      .Line(inserted ? "/* PROCESS INSERTED ROWS */" : "/* PROCESS DELETED ROWS  */")
      .Line("/* --------------------- */")
      .Line()
      .Line("DECLARE " + cursor + " CURSOR LOCAL FORWARD_ONLY STATIC FOR ")
      .Line("SELECT " + w + ".PEOPLE_SYSTEM_ID, " + w + ".GROUPS_SYSTEM_ID ")
      .Line(inserted ? "FROM INSERTED I " : "FROM DELETED D ")
      .Line()
      .Line("BEGIN ")
      .Line()
      .Line("OPEN " + cursor + " ")
      .Line("FETCH NEXT FROM " + cursor + " ")
      .Line("INTO " + psid + ", " + gsid + " ")
      .Line()
      .Line("WHILE @@FETCH_STATUS = 0 ")
      .Line()
      .Line("BEGIN ")
      .Line()
      .Line("IF " + psid + " IS NULL ")
      .Line("BEGIN ")
      .Line("GOTO SKIP" + w + "LINE ")
      .Line("END ")
      .Line()
      .LineIf(walls, "/* ----------------------- */")
      .LineIf(walls, "/* Skip Tobrick Groups */")
      .LineIf(walls, "/* ----------------------- */")
      .LineIf(walls)
      .LineIf(walls, "IF " + gsid + " IS NULL ")
      .LineIf(walls, "BEGIN ")
      .LineIf(walls, "GOTO SKIP" + w + "WB ")
      .LineIf(walls, "END ")
      .LineIf(walls)
      .LineIf(walls, "IF (SELECT GROUP_ID FROM [OWNER].GROUPS G ")
      .LineIf(walls, "WHERE SYSTEM_ID = " + gsid + ") ")
      .LineIf(walls, "LIKE 'ZZINT%'")
      .LineIf(walls, "BEGIN ")
      .LineIf(walls, "GOTO SKIP" + w + "LINE ")
      .LineIf(walls, "END ")
      .LineIf(walls)
      .LineIf(walls, "SKIP" + w + "WB: ")
      .LineIf(walls)
      .LineIf(audit, "/* ----------------- */")
      .LineIf(audit, "/* Add KEST_AUDIT_PG */")
      .LineIf(audit, "/* ----------------- */")
      .LineIf(audit)
      .LineIf(audit, "IF " + gsid + " IS NOT NULL AND " + psid + " IS NOT NULL ")
      // An UPDATE that leaves a membership as it was neither ends nor begins it.
      .LineIf(audit, std::string("AND NOT EXISTS (SELECT * FROM ") +
                         (inserted ? "DELETED O" : "INSERTED O") + " WHERE O.PEOPLE_SYSTEM_ID = " +
                         psid + " AND O.GROUPS_SYSTEM_ID = " + gsid + ") ")
      .LineIf(audit, "BEGIN ")
      .LineIf(audit, "INSERT INTO [OWNER].KEST_AUDIT_PG ")
      .LineIf(audit,
              "(AUDIT_DATE, AUDIT_STATUS, AUDIT_TYPE, GROUPS_SYSTEM_ID, PEOPLE_SYSTEM_ID, "
              "USER_APPLICATION, USER_SYSTEM_ID) ")
      .LineIf(audit, std::string("VALUES(GETUTCDATE(), 0, ") + (inserted ? "1" : "-1") + ", " +
                         gsid + ", " + psid + ", 'Maintenance', 0) ")
      .LineIf(audit, "END ")
      .LineIf(audit)
      .Line("BEGIN ")
      .Line(QueueDelete())
      .Line("AND SID = " + psid)
      .Line("END ")
      .Line()
      .Line("BEGIN ")
      .Line("INSERT INTO [OWNER].NEEDS_UPDATING")
      .Line(kQueueColumns)
      .Line("SELECT RL.LIBRARY_NAME, @TBNAME, " + psid + ", 0, '', '', '', 0, GETUTCDATE() ")
      .Line("FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ")
      .Line(kNotDisabled + " ")
      .Line("AND RL.LIBRARY_NAME NOT IN ");
  QueuedAlready(t, psid);
  t.Line("END ")
      .Line()
      .Line("SKIP" + w + "LINE: ")
      .Line()
      .Line("FETCH NEXT FROM " + cursor + " ")
      .Line("INTO " + psid + ", " + gsid + " ")
      .Line()
      .Line("END ")
      .Line("CLOSE " + cursor + " ")
      .Line("END ")
      .Line("DEALLOCATE " + cursor + " ")
      .Line();
}

}  // namespace

std::string QueueTriggerName(const std::string& table_name) {
  return First15(table_name) + "_NEEDS_UPDATING";
}

bool HasFixedTrigger(const std::string& table_name) {
  return IsOneOf(table_name, {"LOOKUP_SECURITY", "VOZARODE_ZODA"});
}

std::string MappedParentKey(const std::string& table_name) {
  static const std::pair<const char*, const char*> kMap[] = {
      {"PEOPLEGROUPS", "PEOPLE_SYSTEM_ID"}, {"NETWORK_ALIASES", "PERSONORGROUP"},
      {"FORM_USER", "PERSONORGROUP"},       {"VOZARODE_ZODA", "THING"},
      {"SEARCH_FORM", "GROUP_ID"},          {"USER_ENTRY_FORM", "USER_ID"},
      {"APP_FILE_EXTNS", "APPS_LINK"},      {"LOOKUP_SECURITY", "LOOKUP_ID"},
  };
  for (const auto& [table, column] : kMap) {
    if (table_name == table) return column;
  }
  return "";
}

std::string OracleTriggerText(const TriggerRun& run, const TriggerPlan& plan) {
  const std::string& ck = plan.CandidateKey;
  const std::string sid = ":NEW." + plan.ParentKey;
  std::string t = "CREATE OR REPLACE TRIGGER [OWNER]." + QueueTriggerName(plan.TableName) + " ";
  t += (ck.empty() ? "AFTER INSERT ON " : "AFTER INSERT OR UPDATE ON ");
  t += "[OWNER]." + plan.TableName + " ";
  t += "FOR EACH ROW ";
  if (UCase(plan.TableName) == "PEOPLE") {
    t += "WHEN ((NEW.LAST_LOGIN_TIME = OLD.LAST_LOGIN_TIME) OR (OLD.LAST_LOGIN_TIME IS NULL)) ";
  } else if (plan.HasLastUpdate != 0) {
    t += "WHEN ((NEW.LAST_UPDATE = OLD.LAST_UPDATE) OR OLD.LAST_UPDATE IS NULL) ";
  }
  t += "DECLARE TBNAME VARCHAR2(32); OLDKEY VARCHAR2(128); BEGIN ";
  t += "TBNAME := '[OWNER]." + plan.TableName + "'; ";
  if (!ck.empty()) {
    t += "IF OLDKEY = '' OR OLDKEY IS NULL OR :OLD." + ck + " <> :NEW." + ck +
         " THEN OLDKEY := :OLD." + ck + "; END IF; ";
  } else {
    t += "OLDKEY := ''; ";
  }
  t += "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = TBNAME AND SID = " + sid;
  if (!ck.empty()) t += " AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL)";
  t += "; ";
  t += "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, "
       "OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) ";
  t += "SELECT RL.LIBRARY_NAME, TBNAME, " + sid + ", 0, NULL, OLDKEY, 0, SYSDATE ";
  t += "FROM [OWNER].REMOTE_LIBRARIES RL ";
  t += "WHERE (RL.SYSTEM_ID <> 0 ";
  if (run.ArchiveAnswer == mb::kAnswerYes) {
    // Enabled libraries or the hot site, in brackets: without them AND would bind first and the
    // enabled libraries would escape the conditions that follow.
    t += std::string("AND (") + kEnabled + " OR (RL.LIBRARY_GROUP = 'HOTSITE')) ";
  }
  t += " AND RL.LIBRARY_NAME NOT IN (SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID "
       "= " +
       sid + " AND TABLE_NAME = TBNAME " + kWaiting + ") ";
  if (RestrictsTargets(run)) t += "AND RL.LIBRARY_NAME IN (" + run.TargetList + ")" + kCrLf;
  t += "); END; ";
  return t;
}

// The generic text's queue insert for @SID with these old keys: a row for every remote library
// that holds no waiting row for it (nor, with `queued_by_old_key`, one with these old keys), and
// for which `only_where` (a condition, when given) holds.
void GenericQueueInsert(Text& t, const TriggerRun& run, const std::string& old_candidate_key,
                        const std::string& old_foreign_key, bool queued_by_old_key,
                        const std::string& only_where = "") {
  t.Line("BEGIN ")
      .Line()
      .Line("INSERT INTO [OWNER].NEEDS_UPDATING")
      .Line(kQueueColumns)
      .Line("SELECT RL.LIBRARY_NAME, @TBNAME, @SID, 0, '', ")
      .Line(old_candidate_key + ", " + old_foreign_key + ", 0, GETUTCDATE() ")
      .Line("FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ")
      .LineIf(run.ArchiveAnswer != mb::kAnswerYes, kNotDisabled)
      .LineIf(RestrictsTargets(run), " AND RL.LIBRARY_NAME IN (" + run.TargetList + ")")
      .LineIf(!only_where.empty(), "AND " + only_where)
      .Line("AND RL.LIBRARY_NAME NOT IN ");
  QueuedAlready(t, "@SID", queued_by_old_key ? old_candidate_key : "",
                queued_by_old_key && old_foreign_key != "''" ? old_foreign_key : "");
  t.Line().Line("END ");
}

// The key a target knows the row's old parent by, for the target named by `library` (an
// expression): while a rename of the parent waits for that target, the key the rename carries.
std::string KnownOldParent(const TriggerPlan& plan, const std::string& library) {
  const std::string parent = "[OWNER]." + plan.ForeignTable;
  return "CASE WHEN @OLDFKEY IS NULL OR @OLDFKEY = '' THEN @OLDFKEY ELSE COALESCE((SELECT "
         "MAX(P.OLD_CANDIDATE_KEY) FROM [OWNER].NEEDS_UPDATING P WHERE P.SID = @OLDFSID AND "
         "P.TABLE_NAME IN ('" +
         parent + "', '" + plan.ForeignTable + "') AND P.TARGET_LIBRARY = " + library +
         " AND P.OLD_CANDIDATE_KEY <> ''), @OLDFKEY) END";
}

// A row changed again while a change of it waits: the waiting row keeps the keys the targets
// still know, and takes from this change only an old key it lacks (a move after a rename, a
// rename after a move).
void MergeIntoWaitingRows(Text& t, const TriggerPlan& plan, bool ck, bool fk) {
  // A change that keeps the row's keys has none to give: most changes, and most rows of a
  // statement that changes many, skip the update.
  t.Line("/* a waiting change keeps the keys the targets know */")
      .Line(std::string("IF ") + (ck ? "@OLDCKEY <> ''" : "") + (ck && fk ? " OR " : "") +
            (fk ? "@OLDFKEY <> ''" : ""))
      .Line("BEGIN ")
      .Line("UPDATE [OWNER].NEEDS_UPDATING SET")
      .LineIf(ck, std::string("OLD_CANDIDATE_KEY = CASE WHEN OLD_CANDIDATE_KEY IS NULL OR "
                              "OLD_CANDIDATE_KEY = '' THEN @OLDCKEY ELSE OLD_CANDIDATE_KEY END") +
                      (fk ? "," : ""))
      .LineIf(fk,
              "OLD_FOREIGN_KEY = CASE WHEN OLD_FOREIGN_KEY IS NULL OR OLD_FOREIGN_KEY = '' "
              "THEN " +
                  (fk ? KnownOldParent(plan, "NEEDS_UPDATING.TARGET_LIBRARY") : "") +
                  " ELSE OLD_FOREIGN_KEY END")
      .Line("WHERE TABLE_NAME = @TBNAME AND SID = @SID")
      .Line(std::string(kWaiting))
      .Line(std::string("AND (") + (ck ? "OLD_CANDIDATE_KEY <> ''" : "") +
            (ck && fk ? " OR " : "") + (fk ? "OLD_FOREIGN_KEY <> ''" : "") + ")")
      .Line("END ")
      .Line();
}

// The generic text's queue rows for @SID: its waiting rows without old keys go, and every
// remote library that holds no waiting row for it gets one, with these old keys.
void GenericQueueRows(Text& t, const TriggerRun& run, bool ck, bool fk,
                      const std::string& old_candidate_key, const std::string& old_foreign_key) {
  t.Line("BEGIN ")
      .Line()
      .Line(QueueDelete())
      .Line("AND SID = @SID")
      .LineIf(ck, "AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL)")
      .LineIf(fk, "AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL)")
      .Line("END ")
      .Line();
  GenericQueueInsert(t, run, old_candidate_key, old_foreign_key, false);
}

// The walk over the launch methods a statement deleted. The row is gone from the source, so its
// own key would tell the run nothing: it is queued by its application, with the candidate key
// (the description) the target knows as the old key, which the launch-method handler removes
// from that application in the target. A target still waiting for a rename of the method knows
// it by the old name the rename carries, not by the name it was deleted under; one for which a
// move of the method to this application is queued may know it under the application it left,
// whose name the move carries: the deletion is queued with that name too.
void DeletedLaunchMethods(Text& t, const TriggerRun& run, const TriggerPlan& plan) {
  const std::string& key = plan.ParentKey;
  const std::string name = ColumnRef("DELETED", plan.CandidateKey);
  const std::string own_rows =
      "FROM [OWNER].NEEDS_UPDATING R WHERE R.SID = @MSID AND R.TABLE_NAME = @TBNAME AND "
      "R.TARGET_LIBRARY = RL.LIBRARY_NAME AND ";
  const std::string known_name = "COALESCE((SELECT MAX(R.OLD_CANDIDATE_KEY) " + own_rows +
                                 "R.OLD_CANDIDATE_KEY <> '' AND " +
                                 queue_table::WaitingCondition("R.") + "), @OLDCKEY)";
  const std::string left_application =
      "(SELECT MAX(R.OLD_FOREIGN_KEY) " + own_rows + "R.OLD_FOREIGN_KEY <> '')";
  t.Line("/* queue the application of each deleted launch method, with its description */")
      .Line("DECLARE DC CURSOR LOCAL FORWARD_ONLY STATIC FOR ")
      .Line("SELECT DISTINCT DELETED.APP_ID, " + name + ", DELETED." + key +
            " FROM DELETED WHERE DELETED." + key + " NOT IN (SELECT INSERTED." + key +
            " FROM INSERTED WHERE INSERTED." + key + " IS NOT NULL)")
      .Line("AND DELETED.APP_ID IS NOT NULL AND " + name + " IS NOT NULL")
      .Line("BEGIN ")
      .Line("OPEN DC")
      .Line("FETCH NEXT FROM DC INTO @SID, @OLDCKEY, @MSID")
      .Line()
      .Line("WHILE @@FETCH_STATUS = 0")
      .Line("BEGIN ")
      .Line();
  GenericQueueInsert(t, run, known_name, "''", true);
  if (plan.HasForeignKey) {
    GenericQueueInsert(t, run, known_name, left_application, true,
                       left_application + " IS NOT NULL");
  }
  t.Line("FETCH NEXT FROM DC INTO @SID, @OLDCKEY, @MSID")
      .Line("END ")
      .Line("CLOSE DC ")
      .Line("END ")
      .Line("DEALLOCATE DC ")
      .Line();
}

std::string GenericTriggerText(const TriggerRun& run, const TriggerPlan& plan,
                               const std::string& release_date, bool login_time_listed) {
  // A table rebuilt by owner is queued by the owner's key, which many rows share: the old keys
  // of "the row" with that key are no single row's.
  const bool ck = !plan.CandidateKey.empty() && !RebuildsByOwner(plan);
  const bool fk = plan.HasForeignKey && !RebuildsByOwner(plan);
  const bool people = plan.TableName == "PEOPLE" && !plan.PeopleColumns.empty();
  const std::string& key = plan.ParentKey;
  const std::string join =
      "LEFT OUTER JOIN [OWNER]." + plan.ForeignTable + " ON " + plan.ForeignTable + ".SYSTEM_ID = ";
  const std::string foreign_key = plan.ForeignTable + "." + plan.ForeignCandidateKey;
  const std::string into =
      std::string("@SID") + (ck ? ", @CANDIDATE_KEY" : "") + (fk ? ", @FOREIGN_KEY" : "");
  // The row's own old values: DELETED holds every row of the statement.
  const std::string deleted_row = " FROM DELETED WHERE " + key + " = @SID)";
  // A login: the login columns changed and nothing the targets receive did; the row's own old
  // and new values decide, whatever columns the statement set (LAST_UPDATE too).
  std::string login_changed = "AND (" + Changed("LAST_LOGIN_DATE");
  if (login_time_listed) login_changed += " OR " + Changed("LAST_LOGIN_TIME");
  login_changed += ")";
  std::vector<std::string> others;
  std::string not_set;
  for (const auto& column : plan.PeopleColumns) {
    if (UCase(column) == UCase(key)) continue;
    bool large = false;
    for (const auto& l : plan.PeopleLargeColumns) large = large || UCase(l) == UCase(column);
    if (large) {
      not_set += "NOT UPDATE(" + ColumnName(column) + ") AND ";
    } else {
      others.push_back("AND " + Unchanged(column));
    }
  }
  if (!others.empty()) others.back() += ")";
  Text t;
  Head(t, plan, release_date);
  t.Line()
      .Line("/* declare variables */")
      .Line("DECLARE @SID INT ")
      .Line("DECLARE @TBNAME VARCHAR(32) ")
      .Line("DECLARE @CANDIDATE_KEY " + kKeyType)
      .Line("DECLARE @OLDCKEY " + kKeyType)
      .LineIf(fk, "DECLARE @FOREIGN_KEY " + kKeyType)
      .LineIf(fk, "DECLARE @OLDFKEY " + kKeyType)
      .LineIf(fk, "DECLARE @OLDFSID INT ")
      .LineIf(plan.TableName == "LAUNCH_METHODS", "DECLARE @MSID INT ")
      .Line("SET @TBNAME = '[OWNER]." + plan.TableName + "' ")
      .Line()
      .Line("DECLARE IC CURSOR LOCAL FORWARD_ONLY STATIC FOR ")
      .Line("SELECT INSERTED." + key + (ck ? ", INSERTED." + plan.CandidateKey : "") +
            (fk ? ", " + foreign_key : "") + " FROM INSERTED ")
      .Line(fk ? join + "INSERTED." + plan.ForeignKeyColumn : "")
      // A row without its key cannot be found by a run: it is not queued.
      .Line("WHERE INSERTED." + key + " IS NOT NULL")
      .Line("BEGIN ")
      .Line("OPEN IC")
      .Line("FETCH NEXT FROM IC")
      .Line("INTO " + into)
      .Line()
      .Line("WHILE @@FETCH_STATUS = 0")
      .Line("BEGIN ")
      .Line()
      // An inserted person has no old values and is never a login.
      .LineIf(people, "/* do not process if this is a login */")
      .LineIf(people, "IF " + not_set + "EXISTS (SELECT * FROM INSERTED I, DELETED D WHERE " +
                          ColumnRef("I", key) + " = @SID AND " + ColumnRef("D", key) + " = @SID")
      .LineIf(people, login_changed + (others.empty() ? ")" : ""));
  for (const auto& line : others) t.LineIf(people, line);
  t.LineIf(people, "BEGIN ")
      .LineIf(people, "GOTO SKIPTOEND")
      .LineIf(people, "END ")
      .LineIf(people)
      .LineIf(ck, "SET @OLDCKEY = (SELECT " + plan.CandidateKey + deleted_row)
      .LineIf(ck)
      .LineIf(ck, "IF @OLDCKEY = @CANDIDATE_KEY")
      .LineIf(ck, "BEGIN ")
      .LineIf(ck, "SET @OLDCKEY = ''")
      .LineIf(ck, "END ")
      .LineIf(ck)
      .LineIf(fk, "SET @OLDFKEY = (SELECT " + foreign_key + " FROM DELETED")
      .LineIf(fk, join + "DELETED." + plan.ForeignKeyColumn)
      .LineIf(fk, "WHERE DELETED." + key + " = @SID)")
      .LineIf(fk)
      .LineIf(fk, "IF @OLDFKEY = @FOREIGN_KEY")
      .LineIf(fk, "BEGIN ")
      .LineIf(fk, "SET @OLDFKEY = ''")
      .LineIf(fk, "END ")
      .LineIf(fk)
      // Only a move names the old parent by the key a rename of it carries (KnownOldParent).
      .LineIf(fk, "IF @OLDFKEY <> ''")
      .LineIf(fk, "BEGIN ")
      .LineIf(fk, "SET @OLDFSID = (SELECT " + plan.ForeignKeyColumn + deleted_row)
      .LineIf(fk, "END ")
      .LineIf(fk);
  if (ck || fk) MergeIntoWaitingRows(t, plan, ck, fk);
  GenericQueueRows(t, run, ck, fk, ck ? "@OLDCKEY" : "''",
                   fk ? KnownOldParent(plan, "RL.LIBRARY_NAME") : "''");
  t.LineIf(people, "SKIPTOEND:")
      .LineIf(people)
      .Line("FETCH NEXT FROM IC INTO " + into)
      .Line("END ")
      .Line("CLOSE IC ")
      .Line("END ")
      .Line("DEALLOCATE IC ")
      .Line();
  if (plan.TableName == "LAUNCH_METHODS") {
    // Without a single candidate key in the dictionary a deleted method has no name to be
    // removed by: its deletion is not queued, and the rest of the trigger stands.
    if (ck) DeletedLaunchMethods(t, run, plan);
  } else if (FiresOnEveryChange(plan)) {
    // A deleted row (or one moved to another owner) is queued by the key it had, so that the
    // table's handler rebuilds what the target holds for the key from what the source holds.
    t.Line("/* queue the key of each deleted row */")
        .Line("DECLARE DC CURSOR LOCAL FORWARD_ONLY STATIC FOR ")
        .Line(DeletedKeys(key))
        .Line("AND DELETED." + key + " IS NOT NULL")
        .Line("BEGIN ")
        .Line("OPEN DC")
        .Line("FETCH NEXT FROM DC INTO @SID")
        .Line()
        .Line("WHILE @@FETCH_STATUS = 0")
        .Line("BEGIN ")
        .Line();
    GenericQueueRows(t, run, ck, fk, "''", "''");
    t.Line("FETCH NEXT FROM DC INTO @SID")
        .Line("END ")
        .Line("CLOSE DC ")
        .Line("END ")
        .Line("DEALLOCATE DC ")
        .Line();
  }
  return t.Take();
}

std::string MembershipTriggerText(const TriggerPlan& plan, const std::string& release_date) {
  Text t;
  Head(t, plan, release_date);
  t.Line("/* --------------------- */")
      .Line("/* declare variables     */")
      .Line("/* --------------------- */")
      .Line()
      .Line("DECLARE @TBNAME VARCHAR(32)")
      .Line("DECLARE @DPSID INT")
      .Line("DECLARE @IPSID INT")
      .Line("DECLARE @DGSID INT")
      .Line("DECLARE @IGSID INT")
      .Line()
      .Line("SET @TBNAME = '[OWNER].PEOPLEGROUPS'")
      .Line();
  MembershipPart(t, plan, 'I');
  MembershipPart(t, plan, 'D');
  return t.Take();
}

// The fixed text's walk over the keys of one cursor: every queue row of the key goes, and every
// remote library that holds no waiting row for it gets one.
void FixedWalk(Text& t, const std::string& cursor, const std::vector<std::string>& select,
               const std::string& label) {
  t.Line("DECLARE " + cursor + " CURSOR LOCAL FORWARD_ONLY STATIC FOR ");
  for (const auto& line : select) t.Line(line);
  t.Line()
      .Line("BEGIN ")
      .Line()
      .Line("OPEN " + cursor + " ")
      .Line("FETCH NEXT FROM " + cursor + " INTO @SID ")
      .Line()
      .Line("WHILE @@FETCH_STATUS = 0 ")
      .Line("BEGIN ")
      .Line()
      .Line("IF @SID IS NULL ")
      .Line("BEGIN ")
      .Line("GOTO " + label + " ")
      .Line("END ")
      .Line()
      .Line("BEGIN ")
      .Line(QueueDelete() + " AND SID = @SID")
      .Line("END ")
      .Line()
      .Line("BEGIN ")
      .Line("INSERT INTO [OWNER].NEEDS_UPDATING ")
      .Line(std::string(kQueueColumns) + " ")
      .Line("SELECT RL.LIBRARY_NAME, @TBNAME, @SID, 0, '', '', '', 0, GETUTCDATE() ")
      .Line("FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ")
      .Line(kNotDisabled + " ")
      .Line("AND RL.LIBRARY_NAME NOT IN ");
  QueuedAlready(t, "@SID");
  t.Line("END ")
      .Line()
      .Line(label + ": ")
      .Line()
      .Line("FETCH NEXT FROM " + cursor + " INTO @SID ")
      .Line()
      .Line("END ")
      .Line()
      .Line("CLOSE " + cursor + " ")
      .Line()
      .Line("END ");
}

std::string FixedTriggerText(const std::string& table_name) {
  const bool lookup = table_name == "LOOKUP_SECURITY";
  const std::string key = lookup ? "LOOKUP_ID" : "THING";
  Text t;
  t.Line("CREATE TRIGGER [OWNER]." + table_name + "_NEEDS_UPDATING ON [OWNER]." + table_name)
      .Line("AFTER INSERT, UPDATE, DELETE AS ")
      .Line()
      .Line("SET NOCOUNT ON ")
      .Line("SET XACT_ABORT ON ")
      .Line("SET LOCK_TIMEOUT 1800 ")
      .Line()
      .Line("/* declare variables */")
      .Line("DECLARE @SID INT ")
      .Line("DECLARE @TBNAME VARCHAR(32) ")
      .Line("SET @TBNAME = '[OWNER]." + table_name + "'")
      .Line();
  FixedWalk(t, "IC", {"SELECT INSERTED." + key + " FROM INSERTED"}, "SKIPLINE");
  // A deleted row is queued by its key too, so that the handler rebuilds the key's rows.
  t.Line("DEALLOCATE IC ").Line().Line("/* queue the key of each deleted row */");
  FixedWalk(t, "DC", {DeletedKeys(key)}, "SKIPDLINE");
  // The fixed texts end without a line break.
  return t.Take() + "DEALLOCATE DC ";
}

std::string DropTriggerStatement(std::int32_t engine, const std::string& table_name) {
  const std::string trigger = "[OWNER]." + QueueTriggerName(table_name);
  if (IsOracle(engine) || IsSybase(engine)) return "drop trigger " + trigger;
  return std::string("if exists (select * from sysobjects ") + kCrLf + "where id = object_id('" +
         trigger + "') " + kCrLf + "and sysstat & 0xf = 8) " + kCrLf + "drop trigger " + trigger;
}

std::string TriggerCountQuery(std::int32_t engine, const std::string& table_name) {
  const std::string trigger = "[OWNER]." + QueueTriggerName(table_name);
  if (engine == 4) {
    return std::string("Select Count(*) From Systriggers ") + kCrLf + "where trigname = '" +
           trigger + "'";
  }
  return std::string("Select Count(*) from sysobjects ") + kCrLf + "where id = object_id('" +
         trigger + "') " + kCrLf + "and sysstat & 0xf = 8 ";
}

std::string FiringOrderStatement(const std::string& table_name) {
  return "exec sp_settriggerorder @triggername = '[OWNER]." + QueueTriggerName(table_name) +
         "', @order = '" + (table_name == "PEOPLE" ? "First" : "Last") + "', @stmttype = 'INSERT'";
}

}  // namespace kest::setup
