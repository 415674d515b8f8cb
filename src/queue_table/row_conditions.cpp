/*
 * Builds WHERE fragments as plain text; the table name passes through Quoted before it goes
 * between quotes, and WaitingCondition brackets its ORs so further conditions can follow with AND.
 */
#include "queue_table/row_conditions.h"

#include "core/sql_results.h"

namespace kest::queue_table {

std::string TableNameIn(const std::string& table_name, std::string_view column_prefix) {
  const std::string t = Quoted(table_name);
  return std::string(column_prefix) + "TABLE_NAME IN ('" + t + "', '[OWNER]." + t + "')";
}

std::string WaitingCondition(std::string_view prefix) {
  const std::string p(prefix);
  return "(" + p + "STATUS = 0 OR " + p + "STATUS IS NULL) AND (" + p + "LOCKED_BY = '' OR " + p +
         "LOCKED_BY IS NULL)";
}

}  // namespace kest::queue_table
