// The queue triggers' texts, line by line as a library receives them: the generic, membership
// and fixed Transact-SQL forms and the Oracle form, and the statements that drop, count and
// order a trigger.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/text.h"
#include "setup/queue_triggers.h"

namespace kest::setup {
namespace {

// Lines, each ended by CR LF.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(text.substr(start));  // what follows the last line break
  return lines;
}

TriggerPlan Matter() {
  TriggerPlan plan;
  plan.TableName = "MATTER";
  plan.ParentKey = "SYSTEM_ID";
  plan.CandidateKey = "MATTER_ID";
  plan.SingleCandidateKey = true;
  plan.HasForeignKey = true;
  plan.ForeignKeyColumn = "CLIENT_ID";
  plan.ForeignTable = "CLIENT";
  plan.ForeignColumn = "SYSTEM_ID";
  plan.ForeignCandidateKey = "CLIENT_ID";
  plan.HasLastUpdate = 1;
  return plan;
}

// Only waiting rows with a target count as queued already.
const std::string kWaiting =
    "AND TARGET_LIBRARY IS NOT NULL AND (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR "
    "LOCKED_BY IS NULL))";

// The key a target (named by `library`) knows a matter's old client by.
std::string KnownOldClient(const std::string& library) {
  return "CASE WHEN @OLDFKEY IS NULL OR @OLDFKEY = '' THEN @OLDFKEY ELSE COALESCE((SELECT "
         "MAX(P.OLD_CANDIDATE_KEY) FROM [OWNER].NEEDS_UPDATING P WHERE P.SID = @OLDFSID AND "
         "P.TABLE_NAME IN ('[OWNER].CLIENT', 'CLIENT') AND P.TARGET_LIBRARY = " +
         library + " AND P.OLD_CANDIDATE_KEY <> ''), @OLDFKEY) END";
}

const std::string kHead =
    Lines({"", "/* CREATED WITH VERSION May 4, 2022 */", "", "SET NOCOUNT ON ",
           "SET XACT_ABORT ON ", "SET LOCK_TIMEOUT 1800 ", ""});

TEST(GenericTrigger, CandidateAndForeignKeysWithSomeTargets) {
  TriggerRun run;
  run.TargetList = "'NEWYORK', 'O''BRIEN'";
  run.AllTargetsTicked = false;
  // A row changed again while its change waits keeps the keys the targets know.
  const std::string waiting = kWaiting.substr(0, kWaiting.size() - 1);
  const std::string merged_client =
      "OLD_FOREIGN_KEY = CASE WHEN OLD_FOREIGN_KEY IS NULL OR OLD_FOREIGN_KEY = '' THEN " +
      KnownOldClient("NEEDS_UPDATING.TARGET_LIBRARY") + " ELSE OLD_FOREIGN_KEY END";
  // The old client as each target knows it: by the key a rename of it waiting for that target
  // carries.
  const std::string old_keys =
      "@OLDCKEY, " + KnownOldClient("RL.LIBRARY_NAME") + ", 0, GETUTCDATE() ";
  const std::string expected =
      Lines({"CREATE TRIGGER [OWNER].MATTER_NEEDS_UPDATING ON [OWNER].MATTER ",
             "FOR INSERT, UPDATE AS "}) +
      kHead +
      Lines({"",
             "/* declare variables */",
             "DECLARE @SID INT ",
             "DECLARE @TBNAME VARCHAR(32) ",
             "DECLARE @CANDIDATE_KEY VARCHAR(8000) ",
             "DECLARE @OLDCKEY VARCHAR(8000) ",
             "DECLARE @FOREIGN_KEY VARCHAR(8000) ",
             "DECLARE @OLDFKEY VARCHAR(8000) ",
             "DECLARE @OLDFSID INT ",
             "SET @TBNAME = '[OWNER].MATTER' ",
             "",
             "DECLARE IC CURSOR LOCAL FORWARD_ONLY STATIC FOR ",
             "SELECT INSERTED.SYSTEM_ID, INSERTED.MATTER_ID, CLIENT.CLIENT_ID FROM INSERTED ",
             "LEFT OUTER JOIN [OWNER].CLIENT ON CLIENT.SYSTEM_ID = INSERTED.CLIENT_ID",
             "WHERE INSERTED.SYSTEM_ID IS NOT NULL",
             "BEGIN ",
             "OPEN IC",
             "FETCH NEXT FROM IC",
             "INTO @SID, @CANDIDATE_KEY, @FOREIGN_KEY",
             "",
             "WHILE @@FETCH_STATUS = 0",
             "BEGIN ",
             "",
             "SET @OLDCKEY = (SELECT MATTER_ID FROM DELETED WHERE SYSTEM_ID = @SID)",
             "",
             "IF @OLDCKEY = @CANDIDATE_KEY",
             "BEGIN ",
             "SET @OLDCKEY = ''",
             "END ",
             "",
             "SET @OLDFKEY = (SELECT CLIENT.CLIENT_ID FROM DELETED",
             "LEFT OUTER JOIN [OWNER].CLIENT ON CLIENT.SYSTEM_ID = DELETED.CLIENT_ID",
             "WHERE DELETED.SYSTEM_ID = @SID)",
             "",
             "IF @OLDFKEY = @FOREIGN_KEY",
             "BEGIN ",
             "SET @OLDFKEY = ''",
             "END ",
             "",
             "IF @OLDFKEY <> ''",
             "BEGIN ",
             "SET @OLDFSID = (SELECT CLIENT_ID FROM DELETED WHERE SYSTEM_ID = @SID)",
             "END ",
             "",
             "/* a waiting change keeps the keys the targets know */",
             "IF @OLDCKEY <> '' OR @OLDFKEY <> ''",
             "BEGIN ",
             "UPDATE [OWNER].NEEDS_UPDATING SET",
             "OLD_CANDIDATE_KEY = CASE WHEN OLD_CANDIDATE_KEY IS NULL OR OLD_CANDIDATE_KEY = '' "
             "THEN @OLDCKEY ELSE OLD_CANDIDATE_KEY END,",
             merged_client,
             "WHERE TABLE_NAME = @TBNAME AND SID = @SID",
             waiting,
             "AND (OLD_CANDIDATE_KEY <> '' OR OLD_FOREIGN_KEY <> '')",
             "END ",
             "",
             "BEGIN ",
             "",
             "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = @TBNAME",
             "AND SID = @SID",
             "AND (OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL)",
             "AND (OLD_FOREIGN_KEY = '' OR OLD_FOREIGN_KEY IS NULL)",
             "END ",
             "",
             "BEGIN ",
             "",
             "INSERT INTO [OWNER].NEEDS_UPDATING",
             "(TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
             "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE)",
             "SELECT RL.LIBRARY_NAME, @TBNAME, @SID, 0, '', ",
             old_keys,
             "FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ",
             "AND (RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1'))",
             " AND RL.LIBRARY_NAME IN ('NEWYORK', 'O''BRIEN')",
             "AND RL.LIBRARY_NAME NOT IN ",
             "(SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID = @SID AND TABLE_NAME "
             "= @TBNAME",
             kWaiting,
             "",
             "END ",
             "FETCH NEXT FROM IC INTO @SID, @CANDIDATE_KEY, @FOREIGN_KEY",
             "END ",
             "CLOSE IC ",
             "END ",
             "DEALLOCATE IC ",
             ""});
  EXPECT_EQ(GenericTriggerText(run, Matter(), "May 4, 2022", false), expected);
}

TEST(GenericTrigger, ATableWithoutKeysInAnArchiveLibraryQueuesForEveryTarget) {
  TriggerRun run;
  run.ArchiveAnswer = mb::kAnswerYes;
  run.TargetList = "'NEWYORK', 'SYDNEY'";  // every one ticked: no list in the text
  TriggerPlan plan;
  plan.TableName = "DEPARTMENT_LOCATIONS";  // longer than 15 characters
  plan.ParentKey = "SYSTEM_ID";
  const std::string expected =
      Lines({"CREATE TRIGGER [OWNER].DEPARTMENT_LOCA_NEEDS_UPDATING ON "
             "[OWNER].DEPARTMENT_LOCATIONS ",
             "FOR INSERT AS "}) +
      kHead +
      Lines({"",
             "/* declare variables */",
             "DECLARE @SID INT ",
             "DECLARE @TBNAME VARCHAR(32) ",
             "DECLARE @CANDIDATE_KEY VARCHAR(8000) ",
             "DECLARE @OLDCKEY VARCHAR(8000) ",
             "SET @TBNAME = '[OWNER].DEPARTMENT_LOCATIONS' ",
             "",
             "DECLARE IC CURSOR LOCAL FORWARD_ONLY STATIC FOR ",
             "SELECT INSERTED.SYSTEM_ID FROM INSERTED ",
             "",
             "WHERE INSERTED.SYSTEM_ID IS NOT NULL",
             "BEGIN ",
             "OPEN IC",
             "FETCH NEXT FROM IC",
             "INTO @SID",
             "",
             "WHILE @@FETCH_STATUS = 0",
             "BEGIN ",
             "",
             "BEGIN ",
             "",
             "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = @TBNAME",
             "AND SID = @SID",
             "END ",
             "",
             "BEGIN ",
             "",
             "INSERT INTO [OWNER].NEEDS_UPDATING",
             "(TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
             "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE)",
             "SELECT RL.LIBRARY_NAME, @TBNAME, @SID, 0, '', ",
             "'', '', 0, GETUTCDATE() ",
             "FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ",
             "AND RL.LIBRARY_NAME NOT IN ",
             "(SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID = @SID AND TABLE_NAME "
             "= @TBNAME",
             kWaiting,
             "",
             "END ",
             "FETCH NEXT FROM IC INTO @SID",
             "END ",
             "CLOSE IC ",
             "END ",
             "DEALLOCATE IC ",
             ""});
  EXPECT_EQ(GenericTriggerText(run, plan, "May 4, 2022", false), expected);
}

TEST(GenericTrigger, PeoplePassesOverLogins) {
  TriggerPlan plan;
  plan.TableName = "PEOPLE";
  plan.ParentKey = "SYSTEM_ID";
  plan.CandidateKey = "USER_ID";
  plan.SingleCandidateKey = true;
  plan.PeopleColumns = {"FULL_NAME", "SYSTEM_ID", "USER_ID", "ODD]NAME"};
  const std::string date_changed =
      "(I.LAST_LOGIN_DATE <> D.LAST_LOGIN_DATE OR (I.LAST_LOGIN_DATE IS NULL AND "
      "D.LAST_LOGIN_DATE IS NOT NULL) OR (I.LAST_LOGIN_DATE IS NOT NULL AND D.LAST_LOGIN_DATE "
      "IS NULL))";
  const std::string time_changed =
      "(I.LAST_LOGIN_TIME <> D.LAST_LOGIN_TIME OR (I.LAST_LOGIN_TIME IS NULL AND "
      "D.LAST_LOGIN_TIME IS NOT NULL) OR (I.LAST_LOGIN_TIME IS NOT NULL AND D.LAST_LOGIN_TIME "
      "IS NULL))";
  struct Case {
    bool login_time_listed;
    std::string login_line;
  };
  const Case cases[] = {
      {true, "AND (" + date_changed + " OR " + time_changed + ")"},
      {false, "AND (" + date_changed + ")"},
  };
  for (const auto& c : cases) {
    const std::string text = GenericTriggerText({}, plan, "May 4, 2022", c.login_time_listed);
    SCOPED_TRACE(text);
    // The row's own old and new values decide; the parent key is not compared, and a name
    // that is not plain is bracketed.
    EXPECT_TRUE(Contains(
        text,
        Lines({"WHILE @@FETCH_STATUS = 0", "BEGIN ", "", "/* do not process if this is a login */",
               "IF EXISTS (SELECT * FROM INSERTED I, DELETED D WHERE I.SYSTEM_ID = @SID AND "
               "D.SYSTEM_ID = @SID",
               c.login_line,
               "AND (I.FULL_NAME = D.FULL_NAME OR (I.FULL_NAME IS NULL AND D.FULL_NAME IS NULL))",
               "AND (I.USER_ID = D.USER_ID OR (I.USER_ID IS NULL AND D.USER_ID IS NULL))",
               "AND (I.[ODD]]NAME] = D.[ODD]]NAME] OR (I.[ODD]]NAME] IS NULL AND D.[ODD]]NAME] IS "
               "NULL)))",
               "BEGIN ", "GOTO SKIPTOEND", "END ", "",
               "SET @OLDCKEY = (SELECT USER_ID FROM DELETED WHERE SYSTEM_ID = @SID)"})));
    EXPECT_TRUE(Contains(text, Lines({"", "END ", "SKIPTOEND:", "",
                                      "FETCH NEXT FROM IC INTO @SID, @CANDIDATE_KEY"})));
    EXPECT_FALSE(Contains(text, "UPDATE(")) << "the statement's columns decide nothing";
  }
  // A column the server cannot compare (text, ntext, image, xml) is not compared: a statement
  // that sets it is no login.
  plan.PeopleColumns.push_back("NOTES");
  plan.PeopleLargeColumns = {"NOTES"};
  const std::string with_notes = GenericTriggerText({}, plan, "May 4, 2022", true);
  EXPECT_TRUE(Contains(with_notes,
                       "\r\nIF NOT UPDATE(NOTES) AND EXISTS (SELECT * FROM INSERTED I, "
                       "DELETED D WHERE I.SYSTEM_ID = @SID"))
      << with_notes;
  EXPECT_FALSE(Contains(with_notes, "I.NOTES")) << with_notes;
  plan.PeopleColumns.pop_back();
  plan.PeopleLargeColumns.clear();
  // Only PEOPLE has the exception, and only when its columns are known: without them no change
  // is taken for a login.
  plan.TableName = "PEOPLE_NOTES";
  EXPECT_FALSE(Contains(GenericTriggerText({}, plan, "May 4, 2022", true), "SKIPTOEND"));
  plan.TableName = "PEOPLE";
  plan.PeopleColumns.clear();
  EXPECT_FALSE(Contains(GenericTriggerText({}, plan, "May 4, 2022", true), "SKIPTOEND"));
}

TEST(GenericTrigger, TheTablesThatRebuildAnOwnersRowsFireOnEveryChange) {
  struct Case {
    const char* table;
    bool single_key;
    const char* clause;
  };
  // Every table whose handler rebuilds an owner's rows fires on every change, whatever keys the
  // dictionary gives it.
  const Case cases[] = {
      {"NETWORK_ALIASES", false, "FOR INSERT, UPDATE, DELETE AS "},
      {"FORM_USER", true, "FOR INSERT, UPDATE, DELETE AS "},
      {"LAUNCH_METHODS", true, "FOR INSERT, UPDATE, DELETE AS "},
      {"SEARCH_FORM", true, "FOR INSERT, UPDATE, DELETE AS "},
      {"USER_ENTRY_FORM", false, "FOR INSERT, UPDATE, DELETE AS "},
      {"APP_FILE_EXTNS", false, "FOR INSERT, UPDATE, DELETE AS "},
      {"GROUPS", true, "FOR INSERT, UPDATE AS "},
      {"SUBCATMAP", false, "FOR INSERT AS "},
  };
  for (const auto& c : cases) {
    TriggerPlan plan;
    plan.TableName = c.table;
    plan.ParentKey = "SYSTEM_ID";
    plan.SingleCandidateKey = c.single_key;
    EXPECT_EQ(SplitLines(GenericTriggerText({}, plan, "d", false))[1], c.clause) << c.table;
  }
}

// A table rebuilt by owner is queued by the owner's key: with a candidate key in the dictionary
// it still reads no old key by that key, which many rows share.
TEST(GenericTrigger, TablesRebuiltByOwnerCarryNoOldKeys) {
  TriggerPlan plan;
  plan.TableName = "APP_FILE_EXTNS";
  plan.ParentKey = "APPS_LINK";
  plan.CandidateKey = "EXTENSION";
  plan.SingleCandidateKey = true;
  const std::string text = GenericTriggerText({}, plan, "d", false);
  EXPECT_FALSE(Contains(text, "@OLDCKEY = (SELECT")) << text;
  EXPECT_FALSE(Contains(text, "OLD_CANDIDATE_KEY = ''")) << text;
  EXPECT_TRUE(Contains(text, "SELECT INSERTED.APPS_LINK FROM INSERTED \r\n")) << text;
  EXPECT_TRUE(Contains(text, "SELECT DISTINCT DELETED.APPS_LINK FROM DELETED ")) << text;
}

// The inserted-row part of the membership text with both optional blocks; the deleted-row part
// is the same with the replacements below.
std::string InsertedPart(bool walls, bool audit) {
  std::string t = Lines({"/* --------------------- */",
                         "/* PROCESS INSERTED ROWS */",
                         "/* --------------------- */",
                         "",
                         "DECLARE IC CURSOR LOCAL FORWARD_ONLY STATIC FOR ",
                         "SELECT I.PEOPLE_SYSTEM_ID, I.GROUPS_SYSTEM_ID ",
                         "FROM INSERTED I ",
                         "",
                         "BEGIN ",
                         "",
                         "OPEN IC ",
                         "FETCH NEXT FROM IC ",
                         "INTO @IPSID, @IGSID ",
                         "",
                         "WHILE @@FETCH_STATUS = 0 ",
                         "",
                         "BEGIN ",
                         "",
                         "IF @IPSID IS NULL ",
                         "BEGIN ",
                         "GOTO SKIPILINE ",
                         "END ",
                         ""});
  if (walls) {
    t += Lines({"/* ----------------------- */", "/* Skip Tobrick Groups */",
                "/* ----------------------- */", "", "IF @IGSID IS NULL ", "BEGIN ",
                "GOTO SKIPIWB ", "END ", "", "IF (SELECT GROUP_ID FROM [OWNER].GROUPS G ",
                "WHERE SYSTEM_ID = @IGSID) ", "LIKE 'ZZINT%'", "BEGIN ", "GOTO SKIPILINE ", "END ",
                "", "SKIPIWB: ", ""});
  }
  if (audit) {
    t += Lines({"/* ----------------- */", "/* Add KEST_AUDIT_PG */", "/* ----------------- */", "",
                "IF @IGSID IS NOT NULL AND @IPSID IS NOT NULL ",
                "AND NOT EXISTS (SELECT * FROM DELETED O WHERE O.PEOPLE_SYSTEM_ID = @IPSID AND "
                "O.GROUPS_SYSTEM_ID = @IGSID) ",
                "BEGIN ", "INSERT INTO [OWNER].KEST_AUDIT_PG ",
                "(AUDIT_DATE, AUDIT_STATUS, AUDIT_TYPE, GROUPS_SYSTEM_ID, PEOPLE_SYSTEM_ID, "
                "USER_APPLICATION, USER_SYSTEM_ID) ",
                "VALUES(GETUTCDATE(), 0, 1, @IGSID, @IPSID, 'Maintenance', 0) ", "END ", ""});
  }
  t += Lines({"BEGIN ",
              "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = @TBNAME",
              "AND SID = @IPSID",
              "END ",
              "",
              "BEGIN ",
              "INSERT INTO [OWNER].NEEDS_UPDATING",
              "(TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
              "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE)",
              "SELECT RL.LIBRARY_NAME, @TBNAME, @IPSID, 0, '', '', '', 0, GETUTCDATE() ",
              "FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ",
              "AND (RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1')) ",
              "AND RL.LIBRARY_NAME NOT IN ",
              "(SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID = @IPSID AND "
              "TABLE_NAME = @TBNAME",
              kWaiting,
              "END ",
              "",
              "SKIPILINE: ",
              "",
              "FETCH NEXT FROM IC ",
              "INTO @IPSID, @IGSID ",
              "",
              "END ",
              "CLOSE IC ",
              "END ",
              "DEALLOCATE IC ",
              ""});
  return t;
}

std::string DeletedPart(std::string t) {
  const std::pair<const char*, const char*> replacements[] = {
      {"/* PROCESS INSERTED ROWS */", "/* PROCESS DELETED ROWS  */"},
      {"DECLARE IC ", "DECLARE DC "},
      {"SELECT I.PEOPLE_SYSTEM_ID, I.GROUPS_SYSTEM_ID ",
       "SELECT D.PEOPLE_SYSTEM_ID, D.GROUPS_SYSTEM_ID "},
      {"FROM INSERTED I ", "FROM DELETED D "},
      {"OPEN IC ", "OPEN DC "},
      {"FETCH NEXT FROM IC ", "FETCH NEXT FROM DC "},
      {"CLOSE IC ", "CLOSE DC "},
      {"DEALLOCATE IC ", "DEALLOCATE DC "},
      {"@IPSID", "@DPSID"},
      {"@IGSID", "@DGSID"},
      {"SKIPILINE", "SKIPDLINE"},
      {"SKIPIWB", "SKIPDWB"},
      {"VALUES(GETUTCDATE(), 0, 1, ", "VALUES(GETUTCDATE(), 0, -1, "},
      {"FROM DELETED O ", "FROM INSERTED O "},
  };
  for (const auto& [from, to] : replacements) t = ReplaceAll(t, from, to);
  return t;
}

TEST(MembershipTrigger, TheMembershipTriggerWalksBothRowSetsWithItsOptionalBlocks) {
  const std::string head =
      Lines({"CREATE TRIGGER [OWNER].PEOPLEGROUPS_NEEDS_UPDATING ON [OWNER].PEOPLEGROUPS ",
             "FOR INSERT, UPDATE, DELETE AS "}) +
      kHead +
      Lines({"/* --------------------- */", "/* declare variables     */",
             "/* --------------------- */", "", "DECLARE @TBNAME VARCHAR(32)", "DECLARE @DPSID INT",
             "DECLARE @IPSID INT", "DECLARE @DGSID INT", "DECLARE @IGSID INT", "",
             "SET @TBNAME = '[OWNER].PEOPLEGROUPS'", ""});
  for (const bool walls : {false, true}) {
    for (const bool audit : {false, true}) {
      TriggerPlan plan;
      plan.TableName = "PEOPLEGROUPS";
      plan.ParentKey = "PEOPLE_SYSTEM_ID";
      plan.WallGroupCount = walls ? 2 : 0;
      plan.HasAuditTable = audit;
      const std::string inserted = InsertedPart(walls, audit);
      EXPECT_EQ(MembershipTriggerText(plan, "May 4, 2022"), head + inserted + DeletedPart(inserted))
          << "walls " << walls << ", audit " << audit;
    }
  }
}

TEST(FixedTrigger, TheLookupSecurityTriggerQueuesTheEntriesItWalks) {
  const std::string head =
      Lines({"CREATE TRIGGER [OWNER].LOOKUP_SECURITY_NEEDS_UPDATING ON [OWNER].LOOKUP_SECURITY",
             "AFTER INSERT, UPDATE, DELETE AS ", "", "SET NOCOUNT ON ", "SET XACT_ABORT ON ",
             "SET LOCK_TIMEOUT 1800 ", "", "/* declare variables */", "DECLARE @SID INT ",
             "DECLARE @TBNAME VARCHAR(32) ", "SET @TBNAME = '[OWNER].LOOKUP_SECURITY'", ""});
  // The walk over the inserted rows' keys.
  const std::string walk =
      Lines({"DECLARE IC CURSOR LOCAL FORWARD_ONLY STATIC FOR ",
             "SELECT INSERTED.LOOKUP_ID FROM INSERTED",
             "",
             "BEGIN ",
             "",
             "OPEN IC ",
             "FETCH NEXT FROM IC INTO @SID ",
             "",
             "WHILE @@FETCH_STATUS = 0 ",
             "BEGIN ",
             "",
             "IF @SID IS NULL ",
             "BEGIN ",
             "GOTO SKIPLINE ",
             "END ",
             "",
             "BEGIN ",
             "DELETE FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME = @TBNAME AND SID = @SID",
             "END ",
             "",
             "BEGIN ",
             "INSERT INTO [OWNER].NEEDS_UPDATING ",
             "(TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, OLD_CANDIDATE_KEY, "
             "OLD_FOREIGN_KEY, RETRY_COUNT, LAST_UPDATE) ",
             "SELECT RL.LIBRARY_NAME, @TBNAME, @SID, 0, '', '', '', 0, GETUTCDATE() ",
             "FROM [OWNER].REMOTE_LIBRARIES RL WHERE RL.SYSTEM_ID <> 0 ",
             "AND (RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1')) ",
             "AND RL.LIBRARY_NAME NOT IN ",
             "(SELECT TARGET_LIBRARY FROM [OWNER].NEEDS_UPDATING WHERE SID = @SID AND TABLE_NAME "
             "= @TBNAME",
             kWaiting,
             "END ",
             "",
             "SKIPLINE: ",
             "",
             "FETCH NEXT FROM IC INTO @SID ",
             "",
             "END ",
             "",
             "CLOSE IC ",
             "",
             "END "});
  // The same walk over the keys that the deleted rows leave without a row.
  std::string deleted_walk = walk;
  for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
           {"SELECT INSERTED.LOOKUP_ID FROM INSERTED",
            "SELECT DISTINCT DELETED.LOOKUP_ID FROM DELETED WHERE DELETED.LOOKUP_ID NOT IN (SELECT "
            "INSERTED.LOOKUP_ID FROM INSERTED WHERE INSERTED.LOOKUP_ID IS NOT NULL)"},
           {" IC ", " DC "},
           {"SKIPLINE", "SKIPDLINE"}}) {
    deleted_walk = ReplaceAll(deleted_walk, from, to);
  }
  const std::string expected =
      head + walk + Lines({"DEALLOCATE IC ", "", "/* queue the key of each deleted row */"}) +
      deleted_walk + "DEALLOCATE DC ";
  const std::string lookup = FixedTriggerText("LOOKUP_SECURITY");
  EXPECT_EQ(lookup, expected);

  // The wall links' trigger differs in its names and key only.
  std::string walls = ReplaceAll(expected, "LOOKUP_SECURITY", "VOZARODE_ZODA");
  walls = ReplaceAll(walls, "LOOKUP_ID", "THING");
  EXPECT_EQ(FixedTriggerText("VOZARODE_ZODA"), walls);
}

TEST(OracleTrigger, AnOracleTriggerIsOneLineThatKeepsTheOldKey) {
  TriggerPlan plan = Matter();
  EXPECT_EQ(OracleTriggerText({}, plan),
            "CREATE OR REPLACE TRIGGER [OWNER].MATTER_NEEDS_UPDATING AFTER INSERT OR UPDATE ON "
            "[OWNER].MATTER FOR EACH ROW WHEN ((NEW.LAST_UPDATE = OLD.LAST_UPDATE) OR "
            "OLD.LAST_UPDATE IS NULL) DECLARE TBNAME VARCHAR2(32); OLDKEY VARCHAR2(128); BEGIN "
            "TBNAME := '[OWNER].MATTER'; IF OLDKEY = '' OR OLDKEY IS NULL OR :OLD.MATTER_ID <> "
            ":NEW.MATTER_ID THEN OLDKEY := :OLD.MATTER_ID; END IF; DELETE FROM "
            "[OWNER].NEEDS_UPDATING WHERE TABLE_NAME = TBNAME AND SID = :NEW.SYSTEM_ID AND "
            "(OLD_CANDIDATE_KEY = '' OR OLD_CANDIDATE_KEY IS NULL); INSERT INTO "
            "[OWNER].NEEDS_UPDATING (TARGET_LIBRARY, TABLE_NAME, SID, STATUS, LOCKED_BY, "
            "OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) SELECT RL.LIBRARY_NAME, TBNAME, "
            ":NEW.SYSTEM_ID, 0, NULL, OLDKEY, 0, SYSDATE FROM [OWNER].REMOTE_LIBRARIES RL WHERE "
            "(RL.SYSTEM_ID <> 0  AND RL.LIBRARY_NAME NOT IN (SELECT TARGET_LIBRARY FROM "
            "[OWNER].NEEDS_UPDATING WHERE SID = :NEW.SYSTEM_ID AND TABLE_NAME = TBNAME AND "
            "TARGET_LIBRARY IS NOT NULL AND (STATUS = 0 OR STATUS IS NULL) AND (LOCKED_BY = '' OR "
            "LOCKED_BY IS NULL)) ); END; ");
}

TEST(OracleTrigger, EachOracleTriggerFormHasItsOwnClauses) {
  TriggerPlan no_key;
  no_key.TableName = "DEPARTMENT_LOCATIONS";
  no_key.ParentKey = "SYSTEM_ID";
  TriggerPlan people;
  people.TableName = "PEOPLE";
  people.ParentKey = "SYSTEM_ID";
  people.CandidateKey = "USER_ID";
  people.HasLastUpdate = 1;
  TriggerPlan memberships;
  memberships.TableName = "PEOPLEGROUPS";
  memberships.ParentKey = "PEOPLE_SYSTEM_ID";
  TriggerRun archive;
  archive.ArchiveAnswer = mb::kAnswerYes;
  archive.TargetList = "'NEWYORK'";
  archive.AllTargetsTicked = false;

  struct Case {
    const char* what;
    TriggerRun run;
    TriggerPlan plan;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"no candidate key, long name",
       {},
       no_key,
       {"CREATE OR REPLACE TRIGGER [OWNER].DEPARTMENT_LOCA_NEEDS_UPDATING AFTER INSERT ON "
        "[OWNER].DEPARTMENT_LOCATIONS FOR EACH ROW DECLARE ",
        "TBNAME := '[OWNER].DEPARTMENT_LOCATIONS'; OLDKEY := ''; DELETE FROM "
        "[OWNER].NEEDS_UPDATING WHERE TABLE_NAME = TBNAME AND SID = :NEW.SYSTEM_ID; INSERT"},
       {"OLD_CANDIDATE_KEY = ''", "WHEN", "\r\n"}},
      {"login clause whatever LAST_UPDATE says",
       {},
       people,
       {"FOR EACH ROW WHEN ((NEW.LAST_LOGIN_TIME = OLD.LAST_LOGIN_TIME) OR "
        "(OLD.LAST_LOGIN_TIME IS NULL)) DECLARE "},
       {"LAST_UPDATE = OLD"}},
      {"membership SID",
       {},
       memberships,
       {"SID = :NEW.PEOPLE_SYSTEM_ID", ", :NEW.PEOPLE_SYSTEM_ID, 0"},
       {}},
      // The enabled libraries or the hot site, grouped: every library also passes the queue
      // and target tests.
      {"archive library and some targets",
       archive,
       no_key,
       {"WHERE (RL.SYSTEM_ID <> 0 AND ((RL.DISABLED IS NULL OR RL.DISABLED NOT IN ('Y', '1')) OR "
        "(RL.LIBRARY_GROUP = 'HOTSITE'))  AND RL.LIBRARY_NAME NOT IN (",
        "(LOCKED_BY = '' OR LOCKED_BY IS NULL)) AND RL.LIBRARY_NAME IN ('NEWYORK')\r\n); END; "},
       {}},
  };
  for (const auto& c : cases) {
    const std::string text = OracleTriggerText(c.run, c.plan);
    for (const auto& piece : c.present)
      EXPECT_TRUE(Contains(text, piece)) << c.what << "\n" << text;
    for (const auto& piece : c.absent)
      EXPECT_FALSE(Contains(text, piece)) << c.what << "\n" << text;
  }
}

TEST(TriggerStatements, TriggerNamesDropsCountsAndOrderTakeEachEnginesForm) {
  struct Case {
    std::string what;
    std::string sql;
    std::string expected;
  };
  const Case cases[] = {
      {"name of a long table", QueueTriggerName("REMOTE_LIBRARIES"),
       "REMOTE_LIBRARIE_NEEDS_UPDATING"},
      {"name of a short table", QueueTriggerName("GROUPS"), "GROUPS_NEEDS_UPDATING"},
      {"guarded drop, SQL Server", DropTriggerStatement(10, "REMOTE_LIBRARIES"),
       "if exists (select * from sysobjects \r\nwhere id = "
       "object_id('[OWNER].REMOTE_LIBRARIE_NEEDS_UPDATING') \r\nand sysstat & 0xf = 8) \r\ndrop "
       "trigger [OWNER].REMOTE_LIBRARIE_NEEDS_UPDATING"},
      {"guarded drop, engine 4", DropTriggerStatement(4, "GROUPS"),
       "if exists (select * from sysobjects \r\nwhere id = "
       "object_id('[OWNER].GROUPS_NEEDS_UPDATING') "
       "\r\nand sysstat & 0xf = 8) \r\ndrop trigger [OWNER].GROUPS_NEEDS_UPDATING"},
      {"plain drop, Oracle", DropTriggerStatement(2, "GROUPS"),
       "drop trigger [OWNER].GROUPS_NEEDS_UPDATING"},
      {"plain drop, Oracle 5", DropTriggerStatement(5, "GROUPS"),
       "drop trigger [OWNER].GROUPS_NEEDS_UPDATING"},
      {"plain drop, Sybase", DropTriggerStatement(6, "GROUPS"),
       "drop trigger [OWNER].GROUPS_NEEDS_UPDATING"},
      {"count, engine 4", TriggerCountQuery(4, "ZR_OFFICES"),
       "Select Count(*) From Systriggers \r\nwhere trigname = '[OWNER].ZR_OFFICES_NEEDS_UPDATING'"},
      {"count, every other engine", TriggerCountQuery(6, "ZR_OFFICES"),
       "Select Count(*) from sysobjects \r\nwhere id = "
       "object_id('[OWNER].ZR_OFFICES_NEEDS_UPDATING') "
       "\r\nand sysstat & 0xf = 8 "},
      {"PEOPLE fires first", FiringOrderStatement("PEOPLE"),
       "exec sp_settriggerorder @triggername = '[OWNER].PEOPLE_NEEDS_UPDATING', @order = 'First', "
       "@stmttype = 'INSERT'"},
      {"every other table last", FiringOrderStatement("LOOKUP_SECURITY"),
       "exec sp_settriggerorder @triggername = '[OWNER].LOOKUP_SECURITY_NEEDS_UPDATING', @order = "
       "'Last', @stmttype = 'INSERT'"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.sql, c.expected) << c.what;
}

}  // namespace
}  // namespace kest::setup
