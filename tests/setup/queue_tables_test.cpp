// The statements of the queue and exclusion tables in each dialect, as the library receives
// them.

#include <gtest/gtest.h>

#include <string>

#include "setup/queue_tables.h"

namespace kest::setup {
namespace {

// The engine numbers choose the dialect. 10 and 6 share the SQL Server form of CREATE TABLE, while
// 2 and 5 both take the Oracle form; the cases pass 5 as a bare number to cover it.
constexpr std::int32_t kSqlServer = 10;
constexpr std::int32_t kSybase = 6;
constexpr std::int32_t kOracle = 2;
constexpr SetupTable kQueue = SetupTable::kNeedsUpdating;
constexpr SetupTable kExclusion = SetupTable::kExclusion;

// Texts are compared to the last character, so a changed line break or trailing space fails a
// case. The statements still carry [OWNER] where the name of the table owner belongs.
TEST(QueueTables, TheQueueTablesAreMadeInEachEnginesDialect) {
  struct Case {
    // Names the case in the failure message, as the statements themselves are long and much alike.
    const char* what;
    std::string sql;
    // A string rather than a literal, because two cases build their expected text with another
    // function: Sybase's queue must equal the SQL Server one, and an added column's row must equal
    // what DocsColumnRow makes.
    std::string expected;
  };
  // Sybase parts from SQL Server at the drop: only 10 gets the guard on sysobjects. Oracle has no
  // index statement, so a caller must expect an empty text there. A column tail ends the VALUES
  // list that DocsColumnRow begins, with name, prompt, type, length and the closing parenthesis.
  // OLD_FOREIGN_KEY is 64 wide in a newly made queue but 128 when added to an existing one.
  const Case cases[] = {
      {"queue, SQL Server form", CreateTableStatement(kQueue, kSqlServer),
       "CREATE TABLE [OWNER].NEEDS_UPDATING \r\n(TABLE_NAME Varchar(32) NULL , \r\n"
       "LOCKED_BY Varchar(32) NULL , \r\nSID Int NULL , \r\nRETRY_COUNT Int NULL , \r\n"
       "STATUS Int NULL , \r\nOLD_CANDIDATE_KEY Varchar(64) NULL, \r\n"
       "OLD_FOREIGN_KEY Varchar(64) NULL, \r\nTARGET_LIBRARY Varchar(32) NULL, \r\n"
       "LOCK_TIME DateTime NULL, \r\nLAST_UPDATE DateTime NULL) \r\n"},
      {"queue, Sybase takes the SQL Server form", CreateTableStatement(kQueue, kSybase),
       CreateTableStatement(kQueue, kSqlServer)},
      {"queue, Oracle form", CreateTableStatement(kQueue, 5),
       "CREATE TABLE [OWNER].NEEDS_UPDATING (TABLE_NAME Varchar2(32) NULL, LOCKED_BY Varchar2(32) "
       "NULL, SID Number NULL, RETRY_COUNT Number NULL, STATUS Number NULL, OLD_CANDIDATE_KEY "
       "Varchar2(64) NULL, OLD_FOREIGN_KEY Varchar2(64) NULL, TARGET_LIBRARY Varchar2(32) NULL, "
       "LOCK_TIME Date NULL, LAST_UPDATE Date NULL) "},
      {"exclusions, SQL Server form", CreateTableStatement(kExclusion, kSqlServer),
       "CREATE TABLE [OWNER].KESTSYNC_EXCLUSION \r\n(TBNAME Varchar(32) NULL , \r\n"
       "COLNAME Varchar(32) NULL) \r\n"},
      {"exclusions, Oracle form", CreateTableStatement(kExclusion, kOracle),
       "CREATE TABLE [OWNER].KESTSYNC_EXCLUSION (TBNAME Varchar2(32) NULL, COLNAME Varchar2(32) "
       "NULL)"},
      {"grant, SQL Server form", GrantStatement(kQueue, kSqlServer),
       "GRANT SELECT, INSERT, UPDATE, DELETE ON [OWNER].NEEDS_UPDATING TO DOCS_USERS\r\n"},
      {"grant, Oracle form", GrantStatement(kExclusion, kOracle),
       "GRANT SELECT, INSERT, UPDATE, DELETE ON [OWNER].KESTSYNC_EXCLUSION TO DOCS_USERS"},
      {"queue index", IndexStatement(kQueue, kSybase),
       "CREATE INDEX NEEDS_UPDATING_INDEX ON [OWNER].NEEDS_UPDATING\r\n(TARGET_LIBRARY, "
       "TABLE_NAME, SID)"},
      {"exclusion index, unique", IndexStatement(kExclusion, kSqlServer),
       "CREATE UNIQUE INDEX KESTSYNC_EXCLUSION_INDEX ON [OWNER].KESTSYNC_EXCLUSION\r\n(TBNAME, "
       "COLNAME)"},
      {"no index on Oracle", IndexStatement(kQueue, kOracle) + IndexStatement(kExclusion, 5), ""},
      {"guarded drop, SQL Server", DropTableStatement(kExclusion, kSqlServer),
       "if exists \r\n(select * from sysobjects \r\nwhere id = "
       "object_id('[OWNER].KESTSYNC_EXCLUSION') \r\nand sysstat & 0xf = 3) \r\ndrop table "
       "[OWNER].KESTSYNC_EXCLUSION"},
      {"plain drop, Sybase", DropTableStatement(kQueue, kSybase),
       "drop table [OWNER].NEEDS_UPDATING"},
      {"plain drop, Oracle", DropTableStatement(kQueue, kOracle),
       "drop table [OWNER].NEEDS_UPDATING"},
      {"DOCSTABLE row", DocsTableRow(kQueue, 900001, "12-14-2026"),
       "INSERT INTO [OWNER].DOCSTABLE (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION, USER_MODIFIABLE, "
       "VALIDATION_TABLE, IMPORT_INTO) VALUES(900001, 'NEEDS_UPDATING', 'KESTSYNC created "
       "12-14-2026', 'Y', 'N', 'N')"},
      {"DOCSCOLUMN row", DocsColumnRow(kExclusion, 7, RegisteredColumnTails(kExclusion)[1]),
       "INSERT INTO [OWNER].DOCSCOLUMN (SYSTEM_ID, TBNAME, FTBNAME, FCOLNAME, CREATOR, PROTECTED, "
       "VISIBLEINLIST, USER_MODIFIABLE, USER_ADDED, REQUIRED, ALLUPPER, ALLOWNULLS, OBJECTTYPE, "
       "CMSKEY, KEYGROUP, COLNAME, PROMPT, CMSTYPE, COL_LENGTH) VALUES (7, 'KESTSYNC_EXCLUSION',  "
       "'', '', '[OWNER]', 'N', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'EDIT', 'N', '', 'COLNAME', 'Column "
       "Name', 0, 32)"},
      {"queue columns registered SID first", RegisteredColumnTails(kQueue).front(),
       "'SID', 'Document Number', 4, 0)"},
      {"an added OLD_FOREIGN_KEY is 128 wide", AddedQueueColumnRow(QueueColumn::kOldForeignKey, 12),
       DocsColumnRow(kQueue, 12, "'OLD_FOREIGN_KEY', 'Original Foreign Key', 0, 128)")},
      {"LAST_UPDATE added, SQL Server", AddQueueColumnStatement(QueueColumn::kLastUpdate, kSybase),
       "ALTER TABLE [OWNER].NEEDS_UPDATING ADD LAST_UPDATE DATETIME NULL"},
      {"LAST_UPDATE added, Oracle", AddQueueColumnStatement(QueueColumn::kLastUpdate, kOracle),
       "ALTER TABLE [OWNER].NEEDS_UPDATING ADD LAST_UPDATE DATE NULL"},
      {"OLD_FOREIGN_KEY added, Oracle", AddQueueColumnStatement(QueueColumn::kOldForeignKey, 5),
       "ALTER TABLE [OWNER].NEEDS_UPDATING ADD OLD_FOREIGN_KEY VARCHAR2(128) NULL"},
      {"OLD_FOREIGN_KEY counted", QueueColumnCountQuery(QueueColumn::kOldForeignKey),
       "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME = 'OLD_FOREIGN_KEY' AND TBNAME = "
       "'NEEDS_UPDATING'"},
  };
  // EXPECT goes on after a mismatch, so one run shows every statement that differs.
  for (const auto& c : cases) EXPECT_EQ(c.sql, c.expected) << c.what;
  // Ten tails for the ten columns of the CREATE TABLE statement: a column added to the one needs
  // its entry in the other. The order is not the same, as SID is third in the table but registered
  // first.
  EXPECT_EQ(RegisteredColumnTails(kQueue).size(), 10u);
  // With the SID case above, this fixes both ends of the list; the tails between them are checked
  // only by their number.
  EXPECT_EQ(RegisteredColumnTails(kQueue).back(), "'LAST_UPDATE', 'Last Update', 2, 0)");
}

}  // namespace
}  // namespace kest::setup
