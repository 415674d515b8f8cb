#pragma once
// The two tables a source library holds: the queue NEEDS_UPDATING and the column exclusions
// KESTSYNC_EXCLUSION. Their create, grant, index and drop statements in each dialect, the rows
// that register them in the data dictionary, the first rows of a new exclusion table, and the
// columns an older queue table is given. Every statement is in the form RunSQL takes, with
// "[OWNER]" before each table name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kest::setup {

enum class SetupTable { kNeedsUpdating, kExclusion };

// The width of NEEDS_UPDATING.TABLE_NAME, which holds the owner-qualified name of a queued
// table.
inline constexpr std::size_t kQueueTableNameWidth = 32;

// "NEEDS_UPDATING" or "KESTSYNC_EXCLUSION".
const char* SetupTableName(SetupTable table);

// The create statement: the Oracle form (engine 2 or 5) on one line, else the SQL Server form
// with a line per column.
std::string CreateTableStatement(SetupTable table, std::int32_t engine);
std::string GrantStatement(SetupTable table, std::int32_t engine);
// The index of the SQL Server form (unique for the exclusions); "" on Oracle, which gets none.
std::string IndexStatement(SetupTable table, std::int32_t engine);
// A plain drop on Oracle and Sybase; on SQL Server one that does nothing when the table is gone.
std::string DropTableStatement(SetupTable table, std::int32_t engine);

// The table's DOCSTABLE row; `date` is today as "MM-DD-YYYY".
std::string DocsTableRow(SetupTable table, std::int32_t key, const std::string& date);
// The table's registered columns as their DOCSCOLUMN rows end (COLNAME, PROMPT, CMSTYPE,
// COL_LENGTH), in the order they are registered.
const std::vector<std::string>& RegisteredColumnTails(SetupTable table);
// One DOCSCOLUMN row of the table's column with the given tail.
std::string DocsColumnRow(SetupTable table, std::int32_t key, const std::string& tail);

// The four statements that give a new KESTSYNC_EXCLUSION its first rows: every LAST_UPDATE
// column, and the columns that refer to FORMS in the validation tables, PEOPLE and GROUPS.
const std::vector<std::string>& ExclusionSeedStatements();

// The columns a queue table made by an older version may lack.
enum class QueueColumn { kOldForeignKey, kLastUpdate };
const char* QueueColumnName(QueueColumn column);
// How many DOCSCOLUMN rows register the column.
std::string QueueColumnCountQuery(QueueColumn column);
std::string AddQueueColumnStatement(QueueColumn column, std::int32_t engine);
// The DOCSCOLUMN row of an added column.
std::string AddedQueueColumnRow(QueueColumn column, std::int32_t key);

}  // namespace kest::setup
