#pragma once
// The whole-table copy of PD_ tables: the target table becomes an image of the source table.

#include <string>

namespace kest {

class Program;

// Reads the table's columns from the source's data dictionary and every source row into memory,
// then empties the target table and inserts the rows with their source values.
void SyncWholeTable(Program& p, const std::string& source_library,
                    const std::string& target_library, const std::string& table_name);

}  // namespace kest
