#pragma once
// The column catalogue: a table's columns read from the data dictionary, with the candidate-key
// columns of every table its foreign columns refer to, followed through key columns that are
// themselves foreign ('X') to any depth. It lives for one build of a template.

#include <string>
#include <vector>

#include "fusion/fusion.h"

namespace kest {

class Program;

struct CatalogueEntry {
  std::string colname;
  std::string tbname;  // "[OWNER]." + table; on a key entry of an 'X' column, the referring alias
  std::string cmskey;
  std::string cmstype;
  std::string fcolname;
  std::string ftbname;        // "[OWNER]." + referenced table
  std::string candidate_key;  // the referenced key column, or the output name of a key entry
  std::string join_alias;
  std::string join_char;
  std::string is_key;  // "Y" or ""
  int order_no = 0;
  std::string parent_key;   // the referenced table's 'P' column (key entries)
  std::string join_source;  // what a key entry's join refers back to
};

// The two-letter correlation names "AA", "AB" ..., skipping "AS" and "BY".
class JoinAliasGenerator {
 public:
  // The current alias; the generator then moves on.
  std::string Take();

 private:
  void Advance();
  char first_ = 'A';
  char second_ = 'A';
};

// The conditions on a dictionary row's COLNAME, each beginning "AND " and ending with a blank,
// that leave out of `table`'s columns those a row copy never sends: the ones KESTSYNC_EXCLUSION
// names for the table (in the current library), LAST_UPDATE, and a person's login columns.
std::string UnsentColumnsCondition(Program& p, const std::string& table);

// The query of the columns KESTSYNC_EXCLUSION leaves out of copies of `table`, as stored.
std::string ExcludedColumnsQuery(const std::string& table);

// "ZR_DOCSCOLUMN" for a table whose name begins "ZR_", else "DOCSCOLUMN".
std::string ColumnDictionary(const std::string& table);

struct ColumnCatalogue {
  enum class Outcome {
    kBuilt,         // entries may still be empty (no usable rows)
    kNoDictionary,  // the dictionary query returned no rows or no columns
    kFailed,        // a dictionary query did not run; `error` says why
  };
  Outcome outcome = Outcome::kBuilt;
  std::vector<CatalogueEntry> entries;  // in ascending order_no
  fusion::CallError error;
};

// Reads the catalogue of `table` for `mode` (upper-cased) in the current library.
ColumnCatalogue BuildColumnCatalogue(Program& p, const std::string& table, const std::string& mode);

}  // namespace kest
