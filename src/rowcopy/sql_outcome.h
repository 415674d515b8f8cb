#pragma once
// Reading the outcome of a statement from the DM SQL object after RunSQL.

#include <string>

#include "fusion/fusion.h"

namespace kest {

class Program;

// The SQL object of the current library; null when the DM objects are gone.
fusion::PCDSQL* CurrentSql(Program& p);

// Whether the last statement sent to the SQL object failed: its SQL error code is neither 0 nor
// 9 (the codes that report no error).
bool StatementFailed(const fusion::PCDSQL& sql);

// The run-time errors the copier and the builder report: the last statement's failure, and a
// missing SQL object.
fusion::CallError StatementError(const fusion::PCDSQL& sql, const std::string& source);
fusion::CallError MissingSqlObject(const std::string& source);

}  // namespace kest
