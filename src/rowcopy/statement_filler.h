#pragma once
// Filling templates with a source row: the key queries that find the target row, the INSERT
// and UPDATE statements, and the look-ups those run in the target.

#include <string>
#include <vector>

#include "rowcopy/statement_assembly.h"
#include "rowcopy/statement_template.h"

namespace kest {

class Program;

// One column of the row read from the source: its name as the row query delivers it and its
// value trimmed with apostrophes doubled. The SYSTEM_ID column keeps an empty name and value.
struct SourceRowEntry {
  std::string name;
  std::string value;
};
using SourceRow = std::vector<SourceRowEntry>;

// The entry that takes an old key in place of its own value.
struct KeyOverride {
  std::string column;     // "" for none
  std::string value;      // as placed (apostrophes doubled)
  std::string log_value;  // as logged: "old candidate key " + the key as given, ...
};

// Fills a key query (protected text) with the row's values, first occurrences only, the
// entries named in `keys` with their old keys, and tells `log` each value set. False, with the
// column in `refused`, when a number column's value is not a plain number (the query is then
// not to be run). An empty `log` is told nothing: its lines are not even built.
bool FillKeyQuery(std::string& query, const SourceRow& row, const std::vector<KeyOverride>& keys,
                  EmptyValue empty, const LogSink& log, std::string& refused);

// Fills an INSERT or UPDATE statement (protected text) with the row's values. On an Oracle
// library an empty date becomes 1753-01-01 12:00:00 (the row's value is changed too). False,
// and `log` as for FillKeyQuery.
bool FillStatement(std::string& statement, SourceRow& row, bool oracle, const LogSink& log,
                   std::string& refused);

// Runs the statement's look-ups in the current library, innermost and last first, and puts
// their results in place. False, with the reason logged, when one fails, returns more than
// one row or cannot be found back in the statement, and when the row (`row` names it in the
// log) refers by a key to a row that the library does not have: written as NULL, the reference
// would be lost for good. An empty key is no reference and gives NULL.
// With `source_library`, a referenced row the target lacks that is queued for it there is waited
// for (ReportQueuedReference) rather than reported missing.
bool ResolveReferenceLookups(Program& p, std::string& statement, const std::string& row,
                             const std::string& source_library = "");

}  // namespace kest
