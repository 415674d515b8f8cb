#pragma once
// The statement builder and row copier as the queue processor reaches them. Tests put a scripted
// copier here; a Program starts with the real one.

#include <functional>
#include <string>

#include "rowcopy/rowcopy_state.h"

namespace kest {

class Program;

struct RowCopier {
  // The table's template for a mode; "" when none can be built.
  std::function<std::string(Program& p, const std::string& table_name, const std::string& mode)>
      BuildSQLStmt;
  // Makes `set` the current statement set.
  std::function<void(Program& p, const StatementSet& set)> SetStatementSet;
  // Copies one queued row through the current statement set.
  std::function<bool(Program& p, const std::string& source_library,
                     const std::string& target_library, const std::string& table_name,
                     const std::string& sid, const std::string& old_candidate_key,
                     const std::string& old_foreign_key)>
      SyncTableRow;

  bool Available() const { return BuildSQLStmt && SetStatementSet && SyncTableRow; }
};

// The statement builder and row copier of this program.
RowCopier RealRowCopier();

// The SELECT, UPDATE, INSERT and SELSIDFROMKEY templates of `table` in the current library.
StatementSet BuildStatementSet(Program& p, const RowCopier& copier, const std::string& table);

}  // namespace kest
