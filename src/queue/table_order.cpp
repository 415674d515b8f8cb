#include "queue/table_order.h"

#include <map>
#include <set>

#include "base/text.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"

namespace kest {

namespace {

// What the table handlers carry by natural key, whatever the data dictionary says: the rows a
// handler's table refers to, and for PEOPLE and GROUPS what their follow-ups write (their form
// users name forms and applications).
const std::map<std::string, std::vector<std::string>>& HandlerReferences() {
  static const std::map<std::string, std::vector<std::string>> references = {
      {"PEOPLE", {"GROUPS", "FORMS", "APPS"}},
      {"GROUPS", {"FORMS", "APPS"}},
      {"PEOPLEGROUPS", {"PEOPLE", "GROUPS"}},
      {"NETWORK_ALIASES", {"PEOPLE", "GROUPS"}},
      {"FORM_USER", {"PEOPLE", "GROUPS", "FORMS", "APPS"}},
      {"SEARCH_FORM", {"GROUPS", "FORMS"}},
      {"USER_ENTRY_FORM", {"PEOPLE", "APPS", "FORMS"}},
      {"APP_FILE_EXTNS", {"APPS"}},
      {"LAUNCH_METHODS", {"APPS"}},
  };
  return references;
}

// Lookup security names entries of any lookup table, and wall links items of any table: both
// come after every other table (and neither after the other).
bool RefersToEveryTable(const std::string& table) {
  return table == "LOOKUP_SECURITY" || table == "VOZARODE_ZODA";
}

// Table -> the tables its foreign columns name, from one dictionary of the current library.
void ReadDictionary(Program& p, const std::string& dictionary,
                    std::map<std::string, std::set<std::string>>& references) {
  RunSQL(p, "SELECT TBNAME, FTBNAME FROM [OWNER]." + dictionary +
                " WHERE CMSKEY IN ('F', 'X') AND FTBNAME IS NOT NULL");
  // A dictionary that cannot be read leaves the handlers' knowledge and the list's order.
  if (!LastStatementFailed(p)) {
    for (const auto& row : ReadRows(p, 2)) {
      const std::string from = UCase(Trim(row[0])), to = UCase(Trim(row[1]));
      if (!from.empty() && !to.empty() && from != to) references[from].insert(to);
    }
  }
  Release(p);
}

}  // namespace

std::vector<std::size_t> ProcessingOrder(Program& p, const std::vector<std::string>& tables) {
  std::vector<std::string> names;
  bool any_zr = false;
  for (const auto& t : tables) {
    names.push_back(UCase(Trim(t)));
    any_zr = any_zr || StartsWith(names.back(), "ZR_");
  }
  std::map<std::string, std::set<std::string>> references;
  ReadDictionary(p, "DOCSCOLUMN", references);
  if (any_zr && TableExists(p, "ZR_DOCSCOLUMN")) ReadDictionary(p, "ZR_DOCSCOLUMN", references);
  for (const auto& [table, named] : HandlerReferences()) {
    references[table].insert(named.begin(), named.end());
  }

  auto refers_to = [&](const std::string& from, const std::string& to) {
    if (from == to) return false;
    if (RefersToEveryTable(from)) return !RefersToEveryTable(to);
    const auto it = references.find(from);
    return it != references.end() && it->second.count(to) != 0;
  };

  // reaches[i][j]: table i refers to table j, directly or through other tables.
  const std::size_t n = names.size();
  std::vector<std::vector<bool>> reaches(n, std::vector<bool>(n, false));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) reaches[i][j] = refers_to(names[i], names[j]);
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) {
        if (reaches[i][k] && reaches[k][j]) reaches[i][j] = true;
      }
    }
  }
  // Each time the first table in the list that needs no table still to come; tables in one
  // circle do not wait for one another.
  std::vector<std::size_t> order;
  std::vector<bool> placed(n, false);
  while (order.size() < n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (placed[i]) continue;
      bool ready = true;
      for (std::size_t j = 0; j < n && ready; ++j) {
        ready = placed[j] || !reaches[i][j] || reaches[j][i];
      }
      if (!ready) continue;
      placed[i] = true;
      order.push_back(i);
      break;
    }
  }
  return order;
}

}  // namespace kest
