#include "queue/row_copier.h"

#include "core/program.h"
#include "rowcopy/row_copier.h"
#include "rowcopy/statement_builder.h"

namespace kest {

RowCopier RealRowCopier() {
  RowCopier copier;
  copier.BuildSQLStmt = &BuildSQLStmt;
  copier.SetStatementSet = [](Program& p, const StatementSet& set) {
    p.rowcopy.SetCurrentStatements(set);
  };
  copier.SyncTableRow = &SyncTableRow;
  return copier;
}

}  // namespace kest
