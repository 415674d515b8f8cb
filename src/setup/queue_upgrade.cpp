/*
 * Adds a missing queue column in two steps: first the column itself, then the DOCSCOLUMN row that
 * registers it. The registration count decides whether there is anything to do, and the owner
 * check comes before the first change, so both early results leave the library as it was.
 */
#include "setup/queue_upgrade.h"

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"

namespace kest {

QueueUpgrade UpgradeQueueColumn(Program& p, setup::QueueColumn column, double& registered) {
  registered = 0;
  RunSQL(p, setup::QueueColumnCountQuery(column));
  auto* sql = Sql(p);
  if (!sql) return QueueUpgrade::kNoSqlObject;
  // The count has to be read before ReleaseResults gives up the result it comes from.
  registered = Val(sql->ColumnValue(1));
  sql->ReleaseResults();
  if (registered != 0) return QueueUpgrade::kPresent;
  if (UCase(p.core.SessionUser) != UCase(p.core.LibraryOwner)) return QueueUpgrade::kNotOwner;

  const std::string library = CurrentLibraryName(p);
  WriteLogWithSeparator(
      p, std::string("Adding ") + setup::QueueColumnName(column) + " column to NEEDS_UPDATING");
  RunSQL(p, setup::AddQueueColumnStatement(column, p.core.DatabaseEngine));
  Release(p);
  // The SQL object is fetched again because it may be gone after the statement; by this point the
  // add statement has already been issued.
  if (!(sql = Sql(p))) return QueueUpgrade::kNoSqlObject;
  WriteLogWithSeparator(
      p, "Obtaining a System_ID for inserting a new DOCSCOLUMN row into library " + library);
  const std::int32_t key = sql->GetNextKey("SYSTEMKEY");
  if (key == 0) {
    WriteLogWithSeparator(
        p, "Error: Unable to retrieve System_ID for inserting new row into library " + library +
               ".\r\n(Note: This is a known OpenText issue described in "
               "SD017875)");
    return QueueUpgrade::kNoKey;
  }
  RunSQL(p, setup::AddedQueueColumnRow(column, key));
  Release(p);
  return QueueUpgrade::kAdded;
}

}  // namespace kest
