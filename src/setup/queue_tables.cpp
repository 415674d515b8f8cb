/*
 * Builds the SQL text for the queue and exclusion tables, and runs none of it. A table choice and,
 * where the dialects differ, an engine number go in, and a statement comes out for the caller to
 * execute. Table names come from SetupTableName, and the dictionary rows are put together by
 * DocsColumnRow from a shared front part and a tail per column. The column layout is held twice,
 * in kQueueColumns for the create statement and in RegisteredColumnTails for the dictionary, so a
 * change to one needs the same change in the other.
 */
#include "setup/queue_tables.h"

#include "core/library_connection.h"

namespace kest::setup {

namespace {

constexpr const char* kCrLf = "\r\n";

// Every engine that is not Oracle gets this form, Sybase included; only DropTableStatement treats
// Sybase apart.
bool SqlServerForm(std::int32_t engine) {
  return !IsOracle(engine);
}

// One column in both dialects. The pieces are joined as they stand and carry their own
// punctuation: the first opens the bracket and the last closes it, so a column added at either end
// must take that bracket over.
struct ColumnPieces {
  const char* sql_server;
  const char* oracle;
};

// NEEDS_UPDATING in the order of the create statement.
constexpr ColumnPieces kQueueColumns[] = {
    {"(TABLE_NAME Varchar(32) NULL , ", "(TABLE_NAME Varchar2(32) NULL, "},
    {"LOCKED_BY Varchar(32) NULL , ", "LOCKED_BY Varchar2(32) NULL, "},
    {"SID Int NULL , ", "SID Number NULL, "},
    {"RETRY_COUNT Int NULL , ", "RETRY_COUNT Number NULL, "},
    {"STATUS Int NULL , ", "STATUS Number NULL, "},
    {"OLD_CANDIDATE_KEY Varchar(64) NULL, ", "OLD_CANDIDATE_KEY Varchar2(64) NULL, "},
    {"OLD_FOREIGN_KEY Varchar(64) NULL, ", "OLD_FOREIGN_KEY Varchar2(64) NULL, "},
    {"TARGET_LIBRARY Varchar(32) NULL, ", "TARGET_LIBRARY Varchar2(32) NULL, "},
    {"LOCK_TIME DateTime NULL, ", "LOCK_TIME Date NULL, "},
    {"LAST_UPDATE DateTime NULL) ", "LAST_UPDATE Date NULL) "},
};

std::string Qualified(SetupTable table) {
  return std::string("[OWNER].") + SetupTableName(table);
}

}  // namespace

const char* SetupTableName(SetupTable table) {
  return table == SetupTable::kNeedsUpdating ? "NEEDS_UPDATING" : "KESTSYNC_EXCLUSION";
}

std::string CreateTableStatement(SetupTable table, std::int32_t engine) {
  const bool sql_server = SqlServerForm(engine);
  std::string sql = "CREATE TABLE " + Qualified(table) + " ";
  // The exclusion table returns inside this branch, so the loop over kQueueColumns serves the
  // queue alone.
  if (table == SetupTable::kExclusion) {
    if (!sql_server) return sql + "(TBNAME Varchar2(32) NULL, COLNAME Varchar2(32) NULL)";
    return sql + kCrLf + "(TBNAME Varchar(32) NULL , " + kCrLf + "COLNAME Varchar(32) NULL) " +
           kCrLf;
  }
  if (sql_server) sql += kCrLf;
  for (const auto& column : kQueueColumns) {
    sql += sql_server ? column.sql_server : column.oracle;
    if (sql_server) sql += kCrLf;
  }
  return sql;
}

std::string GrantStatement(SetupTable table, std::int32_t engine) {
  return "GRANT SELECT, INSERT, UPDATE, DELETE ON " + Qualified(table) + " TO DOCS_USERS" +
         (SqlServerForm(engine) ? kCrLf : "");
}

// The exclusion index allows each TBNAME and COLNAME pair once, so inserting a pair already
// present fails. The queue index is not unique, because a key may have several rows for one
// library; its columns are ones that NotWaitingAlready compares when seeding.
std::string IndexStatement(SetupTable table, std::int32_t engine) {
  if (!SqlServerForm(engine)) return "";
  if (table == SetupTable::kExclusion) {
    return "CREATE UNIQUE INDEX KESTSYNC_EXCLUSION_INDEX ON " + Qualified(table) + kCrLf +
           "(TBNAME, COLNAME)";
  }
  return "CREATE INDEX NEEDS_UPDATING_INDEX ON " + Qualified(table) + kCrLf +
         "(TARGET_LIBRARY, TABLE_NAME, SID)";
}

std::string DropTableStatement(SetupTable table, std::int32_t engine) {
  if (IsOracle(engine) || IsSybase(engine)) return "drop table " + Qualified(table);
  return std::string("if exists ") + kCrLf + "(select * from sysobjects " + kCrLf +
         "where id = object_id('" + Qualified(table) + "') " + kCrLf + "and sysstat & 0xf = 3) " +
         kCrLf + "drop table " + Qualified(table);
}

// The fixed text is 17 characters, so a ten-character date gives 27 and the cut at 60 only touches
// a longer one. The date goes between quotes unescaped and must hold no apostrophe.
std::string DocsTableRow(SetupTable table, std::int32_t key, const std::string& date) {
  const std::string description = ("KESTSYNC created " + date).substr(0, 60);
  return "INSERT INTO [OWNER].DOCSTABLE (SYSTEM_ID, TABLE_NAME, TBL_DESCRIPTION, USER_MODIFIABLE, "
         "VALIDATION_TABLE, IMPORT_INTO) VALUES(" +
         std::to_string(key) + ", '" + SetupTableName(table) + "', '" + description +
         "', 'Y', 'N', 'N')";
}

// Text columns are registered with type 0 and their width, Int columns with 4 and 0, DateTime
// columns with 2 and 0. The lists are built on first use and stay valid until the program ends.
const std::vector<std::string>& RegisteredColumnTails(SetupTable table) {
  static const std::vector<std::string> queue = {
      "'SID', 'Document Number', 4, 0)",
      "'TABLE_NAME', 'Source Table', 0, 32)",
      "'STATUS', 'Update Status', 4, 0)",
      "'LOCKED_BY', 'Update User', 0, 32)",
      "'RETRY_COUNT', 'Retry Count', 4, 0)",
      "'OLD_CANDIDATE_KEY', 'Original Candidate Key', 0, 64)",
      "'OLD_FOREIGN_KEY', 'Original Foreign Key', 0, 64)",
      "'TARGET_LIBRARY', 'Target Library', 0, 32)",
      "'LOCK_TIME', 'Lock Time', 2, 0)",
      "'LAST_UPDATE', 'Last Update', 2, 0)",
  };
  static const std::vector<std::string> exclusion = {
      "'TBNAME', 'Table Name', 0, 32)",
      "'COLNAME', 'Column Name', 0, 32)",
  };
  return table == SetupTable::kNeedsUpdating ? queue : exclusion;
}

// The tail supplies the last four values and the closing bracket, so it must follow the order
// COLNAME, PROMPT, CMSTYPE, COL_LENGTH. CMSKEY is 'N' in every row, so the search for 'P' in
// SeedKeyColumn does not match these columns.
std::string DocsColumnRow(SetupTable table, std::int32_t key, const std::string& tail) {
  return "INSERT INTO [OWNER].DOCSCOLUMN (SYSTEM_ID, TBNAME, FTBNAME, FCOLNAME, CREATOR, "
         "PROTECTED, VISIBLEINLIST, USER_MODIFIABLE, USER_ADDED, REQUIRED, ALLUPPER, ALLOWNULLS, "
         "OBJECTTYPE, CMSKEY, KEYGROUP, COLNAME, PROMPT, CMSTYPE, COL_LENGTH) VALUES (" +
         std::to_string(key) + ", '" + SetupTableName(table) +
         "',  '', '', '[OWNER]', 'N', 'Y', 'Y', 'Y', 'N', 'N', 'Y', 'EDIT', 'N', '', " + tail;
}

// The order matters: each delete clears the pairs the insert after it would repeat, which the
// unique index would otherwise reject on a second run.
const std::vector<std::string>& ExclusionSeedStatements() {
  static const std::vector<std::string> statements = {
      "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE COLNAME = 'LAST_UPDATE'",
      "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) SELECT TBNAME, COLNAME FROM "
      "[OWNER].DOCSCOLUMN WHERE COLNAME = 'LAST_UPDATE'",
      "DELETE FROM [OWNER].KESTSYNC_EXCLUSION WHERE COLNAME IN (SELECT COLNAME FROM "
      "[OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS') AND TBNAME IN (SELECT TBNAME FROM "
      "[OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS')",
      "INSERT INTO [OWNER].KESTSYNC_EXCLUSION (TBNAME, COLNAME) SELECT TBNAME, COLNAME FROM "
      "[OWNER].DOCSCOLUMN WHERE FTBNAME = 'FORMS' AND (TBNAME IN (SELECT TABLE_NAME FROM "
      "[OWNER].DOCSTABLE WHERE VALIDATION_TABLE = 'Y')  OR TBNAME IN ('PEOPLE', 'GROUPS'))",
  };
  return statements;
}

const char* QueueColumnName(QueueColumn column) {
  return column == QueueColumn::kOldForeignKey ? "OLD_FOREIGN_KEY" : "LAST_UPDATE";
}

// This asks the dictionary, not the table itself; a count of 0 means the column is unregistered.
std::string QueueColumnCountQuery(QueueColumn column) {
  return std::string("SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME = '") +
         QueueColumnName(column) + "' AND TBNAME = 'NEEDS_UPDATING'";
}

// The column is added as NULL because rows already queued have no value for it.
std::string AddQueueColumnStatement(QueueColumn column, std::int32_t engine) {
  const bool oracle = IsOracle(engine);
  const char* type = column == QueueColumn::kOldForeignKey
                         ? (oracle ? "VARCHAR2(128)" : "VARCHAR(128)")
                         : (oracle ? "DATE" : "DATETIME");
  return std::string("ALTER TABLE [OWNER].NEEDS_UPDATING ADD ") + QueueColumnName(column) + " " +
         type + " NULL";
}

std::string AddedQueueColumnRow(QueueColumn column, std::int32_t key) {
  // An added OLD_FOREIGN_KEY is wider than a created one.
  return DocsColumnRow(SetupTable::kNeedsUpdating, key,
                       column == QueueColumn::kOldForeignKey
                           ? "'OLD_FOREIGN_KEY', 'Original Foreign Key', 0, 128)"
                           : "'LAST_UPDATE', 'Last Update', 2, 0)");
}

}  // namespace kest::setup
