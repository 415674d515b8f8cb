#include "rowcopy/sql_outcome.h"

#include "core/program.h"

namespace kest {

namespace {
bool NoError(std::int32_t code) {
  return code == 0 || code == 9;
}
}  // namespace

fusion::PCDSQL* CurrentSql(Program& p) {
  return p.core.pSQL.get();
}

bool StatementFailed(const fusion::PCDSQL& sql) {
  return !NoError(sql.SqlErrorCode());
}

fusion::CallError StatementError(const fusion::PCDSQL& sql, const std::string& source) {
  fusion::CallError error;
  error.number = sql.ErrorNumber() != 0 ? sql.ErrorNumber() : sql.SqlErrorCode();
  error.source = source;
  error.description = sql.ErrorDescription();
  if (error.description.empty()) error.description = "The SQL statement could not be run";
  return error;
}

fusion::CallError MissingSqlObject(const std::string& source) {
  // The number the system gives an object variable that is not set.
  return {91, source, "Object variable or With block variable not set"};
}

}  // namespace kest
