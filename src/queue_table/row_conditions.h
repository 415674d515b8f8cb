#pragma once
// The queue table NEEDS_UPDATING as statements name its rows: what the queue processor, the
// triggers and the seeding agree on.

#include <string>
#include <string_view>

namespace kest::queue_table {

// "TABLE_NAME IN ('T', '[OWNER].T')": the queue's table name, bare or owner-qualified.
std::string TableNameIn(const std::string& table_name, std::string_view column_prefix = "");
// A waiting queue row: neither locked nor owned. `prefix` qualifies the columns
// ("NEEDS_UPDATING.").
std::string WaitingCondition(std::string_view prefix = "");

}  // namespace kest::queue_table
