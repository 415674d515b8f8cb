#pragma once
// Reading the outcome of a statement from the DM SQL object after RunSQL.

#include <string>

#include "core/sql_results.h"
#include "fusion/fusion.h"

namespace kest {

class Program;

// The run-time errors the copier and the builder report: the last statement's failure, and a
// missing SQL object.
fusion::CallError StatementError(const fusion::PCDSQL& sql, const std::string& source);
fusion::CallError MissingSqlObject(const std::string& source);

}  // namespace kest
