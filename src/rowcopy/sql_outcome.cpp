#include "rowcopy/sql_outcome.h"

namespace kest {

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
