/*
 * Binds the copier's three functions to the statement builder, the current statement set and the
 * row copy, and collects a table's four templates through whichever copier it is given.
 */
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

// The set is only returned, not made current, and a mode without a template leaves "" in its
// member.
StatementSet BuildStatementSet(Program& p, const RowCopier& copier, const std::string& table) {
  StatementSet set;
  set.SelectStatement = copier.BuildSQLStmt(p, table, "SELECT");
  set.UpdateStatement = copier.BuildSQLStmt(p, table, "UPDATE");
  set.InsertStatement = copier.BuildSQLStmt(p, table, "INSERT");
  set.SelSidFromKeyStatement = copier.BuildSQLStmt(p, table, "SELSIDFROMKEY");
  return set;
}

}  // namespace kest
