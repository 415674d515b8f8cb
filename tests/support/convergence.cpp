#include "support/convergence.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "base/text.h"
#include "support/embedded_program.h"
#include "support/log_lines.h"

namespace kest::testing::convergence {

namespace {

constexpr const char* kSource = "LONDON";
const char* const kTargets[] = {"NEWYORK", "SYDNEY"};

// A statement the generator needed did not run: the seed cannot go on.
struct GeneratorFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quote(const std::string& value) {
  return "'" + ReplaceAll(value, "'", "''") + "'";
}

// --- what each library holds, by natural key --------------------------------------------------

// A person or group named by the column `column` of the row aliased `row`: "P:" + USER_ID or
// "G:" + GROUP_ID ("#" + the number when it names neither).
std::string Owner(const std::string& row, const std::string& column) {
  return "COALESCE('P:' || OP.USER_ID, 'G:' || OG.GROUP_ID, '#' || " + row + "." + column + ")";
}
std::string OwnerJoins(const std::string& row, const std::string& column) {
  return " LEFT JOIN DOCSADM.PEOPLE OP ON OP.SYSTEM_ID = " + row + "." + column +
         " LEFT JOIN DOCSADM.GROUPS OG ON OG.SYSTEM_ID = " + row + "." + column;
}

struct View {
  std::string table;
  std::string sql;  // every row of the table, each reference as the key of the row it names
};

const std::vector<View>& Views() {
  static const std::vector<View> views = {
      {"GROUPS", "SELECT GROUP_ID, GROUP_NAME, DISABLED FROM DOCSADM.GROUPS"},
      {"PEOPLE",
       "SELECT P.USER_ID, P.FULL_NAME, P.DISABLED, G.GROUP_ID, P.PRIMARY_LIB, D.LOCATION, "
       "P.EMAIL_ADDRESS, P.PHONE, P.LAST_LOGIN_DATE, P.LAST_LOGIN_TIME FROM DOCSADM.PEOPLE P LEFT "
       "JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = P.PRIMARY_GROUP LEFT JOIN DOCSADM.DOCSERVERS D ON "
       "D.SYSTEM_ID = P.TARGET_DOCSRVR"},
      {"PEOPLEGROUPS",
       "SELECT P.USER_ID, G.GROUP_ID FROM DOCSADM.PEOPLEGROUPS M LEFT JOIN DOCSADM.PEOPLE P ON "
       "P.SYSTEM_ID = M.PEOPLE_SYSTEM_ID LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = "
       "M.GROUPS_SYSTEM_ID"},
      {"NETWORK_ALIASES",
       "SELECT " + Owner("A", "PERSONORGROUP") +
           ", A.NETWORK_ID, A.NETWORK_TYPE, O.NAME FROM DOCSADM.NETWORK_ALIASES A" +
           OwnerJoins("A", "PERSONORGROUP") +
           " LEFT JOIN DOCSADM.ORGHIERARCHY O ON O.SYSTEM_ID = A.PARENT_ORG"},
      {"FORMS",
       "SELECT FORM_NAME, FORM_TITLE, FORM_TYPE, FORM_DEFINITION, DISABLED FROM "
       "DOCSADM.FORMS"},
      {"FORM_USER",
       "SELECT " + Owner("U", "PERSONORGROUP") +
           ", F.FORM_NAME, A.APPLICATION, U.ACL_DEFAULTS, U.PROFILE_DEFAULTS FROM "
           "DOCSADM.FORM_USER U" +
           OwnerJoins("U", "PERSONORGROUP") +
           " LEFT JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = U.FORM LEFT JOIN DOCSADM.APPS A ON "
           "A.SYSTEM_ID = U.APP"},
      {"SEARCH_FORM",
       "SELECT F.FORM_NAME, G.GROUP_ID FROM DOCSADM.SEARCH_FORM S LEFT JOIN DOCSADM.FORMS F ON "
       "F.SYSTEM_ID = S.FORM_ID LEFT JOIN DOCSADM.GROUPS G ON G.SYSTEM_ID = S.GROUP_ID"},
      {"USER_ENTRY_FORM",
       "SELECT A.APPLICATION, F.FORM_NAME, P.USER_ID FROM DOCSADM.USER_ENTRY_FORM E LEFT JOIN "
       "DOCSADM.APPS A ON A.SYSTEM_ID = E.APP_ID LEFT JOIN DOCSADM.FORMS F ON F.SYSTEM_ID = "
       "E.FORM_ID LEFT JOIN DOCSADM.PEOPLE P ON P.SYSTEM_ID = E.USER_ID"},
      {"APPS", "SELECT APPLICATION, DESCRIPTION, DEFAULT_EXTENSION, DISABLED FROM DOCSADM.APPS"},
      {"APP_FILE_EXTNS",
       "SELECT A.APPLICATION, E.EXTENSION, E.DESCRIPTION, E.DISABLED, E.FILE_FORMAT, E.LANGUAGE, "
       "E.NEW_DOC_ONLY, E.ORDER_NO FROM DOCSADM.APP_FILE_EXTNS E LEFT JOIN DOCSADM.APPS A ON "
       "A.SYSTEM_ID = E.APPS_LINK"},
      {"LAUNCH_METHODS",
       "SELECT A.APPLICATION, L.DESCRIPTION, L.LOCATION, L.EXECUTABLE, L.DISABLED FROM "
       "DOCSADM.LAUNCH_METHODS L LEFT JOIN DOCSADM.APPS A ON A.SYSTEM_ID = L.APP_ID"},
      {"COMPAT_APPS",
       "SELECT A.APPLICATION, B.APPLICATION FROM DOCSADM.COMPAT_APPS C LEFT JOIN DOCSADM.APPS A "
       "ON A.SYSTEM_ID = C.COMPAT_APP LEFT JOIN DOCSADM.APPS B ON B.SYSTEM_ID = C.MAIN_APP"},
      {"CLIENT", "SELECT CLIENT_ID, CLIENT_NAME, DISABLED FROM DOCSADM.CLIENT"},
      {"MATTER",
       "SELECT M.MATTER_ID, M.MATTER_NAME, C.CLIENT_ID, M.OPEN_DATE FROM DOCSADM.MATTER M LEFT "
       "JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = M.CLIENT_ID"},
      {"DOCUMENTTYPES",
       "SELECT TYPE_ID, DESCRIPTION, RETENTION_DAYS, DISABLED FROM DOCSADM.DOCUMENTTYPES"},
      {"DEPARTMENT", "SELECT DEPT_ID, DEPT_NAME, DISABLED FROM DOCSADM.DEPARTMENT"},
      {"ZR_OFFICES", "SELECT OFFICE_ID, OFFICE_NAME, DISABLED FROM DOCSADM.ZR_OFFICES"},
      {"LOOKUP_SECURITY",
       "SELECT D.TABLE_NAME, COALESCE(C.CLIENT_ID, '#' || LS.LOOKUP_ID), " +
           Owner("LS", "PEOPLE_LINK") +
           ", LS.ACCESS_VAL FROM DOCSADM.LOOKUP_SECURITY LS LEFT JOIN DOCSADM.DOCSTABLE D ON "
           "D.SYSTEM_ID = LS.TBL_LINK LEFT JOIN DOCSADM.CLIENT C ON C.SYSTEM_ID = LS.LOOKUP_ID" +
           OwnerJoins("LS", "PEOPLE_LINK")},
  };
  return views;
}

// The rows of a view, each as one text, sorted.
std::vector<std::string> Natural(TempInstallation& inst, const std::string& library,
                                 const View& view) {
  std::vector<std::string> rows;
  for (const auto& row : inst.Rows(library, view.sql)) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) text += (i == 0 ? "" : "|") + row[i];
    rows.push_back(text);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// What a seed makes of the installation besides its changes.
struct Shape {
  bool memberships = false;  // /IPG: memberships follow their people and groups
  int batch_size = 0;        // 0: a pass takes every queued row of a table and target
  // A column of LONDON that the targets do not receive ("" none): TABLE.COLUMN.
  std::string excluded;
  std::string lacking_table;   // a target without ZR_OFFICES ("" none)
  std::string lacking_column;  // a target whose DOCUMENTTYPES has no RETENTION_DAYS ("" none)
  bool looping = false;        // rounds run by a looping run, with changes made while it runs
  int away_percent = 0;        // the chance that a target is away for a round's first pass
  // The chance that a round's first pass (after one a target was away for) ticks only some
  // tables.
  int untick_percent = 0;
  std::vector<Change> favoured;  // kinds of change drawn more often than the rest
};

// A view with the excluded column left out, as the targets do not receive it.
View Shaped(const View& view, const Shape& shape) {
  View shaped = view;
  if (shape.excluded == "DEPARTMENT.DEPT_NAME" && view.table == "DEPARTMENT") {
    shaped.sql = ReplaceAll(view.sql, "DEPT_NAME, ", "");
  } else if (shape.excluded == "PEOPLE.PHONE" && view.table == "PEOPLE") {
    shaped.sql = ReplaceAll(view.sql, "P.PHONE, ", "");
  }
  return shaped;
}

// The tables a target cannot hold as LONDON does, by its shape.
bool Lacks(const Shape& shape, const std::string& target, const std::string& table) {
  return (table == "ZR_OFFICES" && target == shape.lacking_table) ||
         (table == "DOCUMENTTYPES" && target == shape.lacking_column);
}

// What differs between LONDON and a target, one line per row ("" when nothing does). A row of
// LONDON whose key is empty cannot arrive and is left out, as are the tables the target lacks
// (or lacks a column of); so is, in the target that never has it (`never_target`), the group
// kNeverGroup and every row that names it.
std::string Differences(TempInstallation& inst, const std::string& target, const Shape& shape,
                        const std::string& never_target) {
  std::string out;
  for (const auto& unshaped : Views()) {
    if (Lacks(shape, target, unshaped.table)) continue;
    const View view = Shaped(unshaped, shape);
    auto source = Natural(inst, kSource, view);
    if (view.table == "DOCUMENTTYPES") {
      source.erase(std::remove_if(source.begin(), source.end(),
                                  [](const std::string& r) { return StartsWith(r, "|"); }),
                   source.end());
    }
    if (target == never_target) {
      source.erase(std::remove_if(source.begin(), source.end(),
                                  [](const std::string& r) { return Contains(r, kNeverGroup); }),
                   source.end());
    }
    const auto copy = Natural(inst, target, view);
    std::vector<std::string> missing, extra;
    std::set_difference(source.begin(), source.end(), copy.begin(), copy.end(),
                        std::back_inserter(missing));
    std::set_difference(copy.begin(), copy.end(), source.begin(), source.end(),
                        std::back_inserter(extra));
    for (const auto& r : missing) out += "  " + view.table + " only in LONDON: " + r + "\n";
    for (const auto& r : extra) out += "  " + view.table + " only in " + target + ": " + r + "\n";
  }
  return out;
}

// --- the changes ----------------------------------------------------------------------------

// A table whose rows the generator knows by one candidate-key column and edits in a text column.
struct Keyed {
  const char* table;
  const char* key;
  const char* text;
  const char* prefix;  // of new keys
  const char* others;  // the rows the generator leaves alone ("" none)
};

const Keyed kGroups = {"GROUPS", "GROUP_ID", "GROUP_NAME", "G",
                       "GROUP_ID IN ('DOCS_USERS', 'DOCS_SUPERVISORS', 'NEVER_HERE')"};
const Keyed kPeople = {"PEOPLE", "USER_ID", "FULL_NAME", "U", ""};
const Keyed kForms = {"FORMS", "FORM_NAME", "FORM_TITLE", "F", ""};
const Keyed kApps = {"APPS", "APPLICATION", "DESCRIPTION", "A", ""};
const Keyed kClients = {"CLIENT", "CLIENT_ID", "CLIENT_NAME", "C", ""};
const Keyed kValidation[] = {
    {"DOCUMENTTYPES", "TYPE_ID", "DESCRIPTION", "T", "TYPE_ID IS NULL OR TYPE_ID = ''"},
    {"DEPARTMENT", "DEPT_ID", "DEPT_NAME", "D", ""},
    {"ZR_OFFICES", "OFFICE_ID", "OFFICE_NAME", "O", ""},
};

class Generator {
 public:
  Generator(TempInstallation& inst, std::uint32_t seed, const Shape& shape)
      : inst_(inst), rng_(seed), shape_(shape) {}

  // Every row of LONDON queued for both targets, as an administrator brings new libraries in
  // step: keyed rows touched by an edit that changes nothing, the handlers' rows written anew.
  void TouchEverything() {
    for (const auto& [table, column, where] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"GROUPS", "GROUP_NAME", "GROUP_ID <> 'DOCS_USERS'"},
             {"PEOPLE", "FULL_NAME", ""},
             {"FORMS", "FORM_TITLE", ""},
             {"APPS", "DESCRIPTION", ""},
             {"LAUNCH_METHODS", "EXECUTABLE", ""},
             {"CLIENT", "CLIENT_NAME", ""},
             {"MATTER", "MATTER_NAME", ""},
             {"DOCUMENTTYPES", "DESCRIPTION", ""},
             {"DEPARTMENT", "DEPT_NAME", ""},
             {"ZR_OFFICES", "OFFICE_NAME", ""}}) {
      Exec("UPDATE DOCSADM." + table + " SET " + column + " = " + column +
           (where.empty() ? "" : " WHERE " + where));
    }
    for (const char* table : {"PEOPLEGROUPS", "NETWORK_ALIASES", "FORM_USER", "SEARCH_FORM",
                              "USER_ENTRY_FORM", "APP_FILE_EXTNS", "LOOKUP_SECURITY"}) {
      const std::string copy = std::string("DOCSADM.KEEP_") + table;
      Exec("CREATE TABLE " + copy + " AS SELECT * FROM DOCSADM." + table);
      Exec(std::string("DELETE FROM DOCSADM.") + table);
      Exec(std::string("INSERT INTO DOCSADM.") + table + " SELECT * FROM " + copy);
      Exec("DROP TABLE " + copy);
    }
  }

  // The group `target` never has: added to LONDON, its queue rows for `target` taken away (as
  // when a change of it was given up for that library), and taken away again before each pass.
  void AddNeverGroup(const std::string& target) {
    never_target_ = target;
    Exec("INSERT INTO DOCSADM.GROUPS (SYSTEM_ID, GROUP_ID, GROUP_NAME, DISABLED) VALUES (" +
         NewId() + ", '" + kNeverGroup + "', 'Never in " + target + "', 'N')");
    KeepNeverGroupAway();
    // From the start it has members, and a client's entry names it beside another trustee.
    JoinNeverGroup();
    JoinNeverGroup();
    GrantNeverGroup();
  }
  void KeepNeverGroupAway() {
    Exec("DELETE FROM DOCSADM.NEEDS_UPDATING WHERE TARGET_LIBRARY = '" + never_target_ +
         "' AND TABLE_NAME IN ('GROUPS', 'DOCSADM.GROUPS') AND SID = " + NeverGroupId());
  }

  // A round: BeginRound, changes made one at a time (One), and EndRound, which gives what was
  // done, a line each.
  void BeginRound() {
    done_.clear();
    renamed_.clear();
  }
  void One() {
    if (!shape_.favoured.empty() && Chance(20)) return Make(Any(shape_.favoured));
    Change kind = static_cast<Change>(Below(static_cast<std::size_t>(Change::kCount)));
    // A row that cannot arrive now and then, not in every round.
    while (kind == Change::kRowWithoutKey && Below(4) != 0) {
      kind = static_cast<Change>(Below(static_cast<std::size_t>(Change::kCount)));
    }
    Make(kind);
  }
  std::vector<std::string> EndRound() {
    for (auto& [table, keys] : freed_now_) {
      auto& pool = freed_[table];
      pool.insert(pool.end(), keys.begin(), keys.end());
    }
    freed_now_.clear();
    return done_;
  }
  // Marks the changes that follow as made while a run works.
  void Note(const std::string& line) { Did(line); }
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }

  // The document types made without a key, by SID.
  const std::set<std::string>& keyless() const { return keyless_; }

  // Drops the triggers that refuse a change for one pass, but those of `away` (a target the
  // pass did not reach): they wait for the pass that reaches it.
  void DropObstacles(const std::string& away) {
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& [target, trigger] : obstacles_) {
      if (target == away) {
        kept.emplace_back(target, trigger);
      } else if (inst_.Exec(target, "DROP TRIGGER DOCSADM." + trigger) < 0) {
        throw GeneratorFailure("DROP TRIGGER " + trigger + " in " + target + ": " +
                               inst_.last_error());
      }
    }
    obstacles_ = std::move(kept);
  }

 private:
  // --- plumbing -----------------------------------------------------------------------------
  int Exec(const std::string& sql) {
    const int changed = inst_.Exec(kSource, sql);
    if (changed < 0) throw GeneratorFailure(sql + ": " + inst_.last_error());
    return changed;
  }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    return inst_.Rows(kSource, sql);
  }
  std::string Value(const std::string& sql) { return inst_.Value(kSource, sql); }
  std::size_t Below(std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  template <typename T>
  const T& Any(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
  // A new SYSTEM_ID of LONDON, as the DM system hands them out.
  std::string NewId() {
    Exec("UPDATE _dm_keys SET value = value + 1 WHERE name = 'SYSTEMKEY'");
    return Value("SELECT value FROM _dm_keys WHERE name = 'SYSTEMKEY'");
  }
  // A name not used before; now and then with an apostrophe.
  std::string Fresh(const std::string& prefix) {
    return (Chance(15) ? "O'" : "") + prefix + std::to_string(++names_);
  }
  std::string Text() {
    static const char* const kWords[] = {"North",      "O'Brien", "Nordström", "Ørsted",  "Tax",
                                         "Litigation", "Archive", "Nguyễn",    "[OWNER]", "#1#"};
    return std::string(kWords[Below(std::size(kWords))]) + " " + std::to_string(++names_);
  }
  void Did(const std::string& what) { done_.push_back(what); }

  // (SYSTEM_ID, key) of the rows of a keyed table the generator may change.
  std::vector<std::vector<std::string>> Candidates(const Keyed& k) {
    return Rows(std::string("SELECT SYSTEM_ID, ") + k.key + " FROM DOCSADM." + k.table +
                (*k.others ? std::string(" WHERE NOT (") + k.others + ")" : "") +
                " ORDER BY SYSTEM_ID");
  }
  std::vector<std::string> Ids(const std::string& sql) {
    std::vector<std::string> ids;
    for (const auto& r : Rows(sql)) ids.push_back(r[0]);
    return ids;
  }
  bool Used(const std::string& table, const std::string& where) {
    return Value("SELECT COUNT(*) FROM DOCSADM." + table + " WHERE " + where) != "0";
  }
  // A key for a row of `pool` (a table, or a table within its parent row): now and then one that
  // another row gave up, else a new one.
  std::string KeyFor(const std::string& pool, const std::string& prefix,
                     const std::function<bool(const std::string&)>& free) {
    std::vector<std::string> given_up;
    for (const auto* keys : {&freed_[pool], &freed_now_[pool]}) {
      for (const auto& key : *keys) {
        if (free(key)) given_up.push_back(key);
      }
    }
    if (!given_up.empty() && Chance(40)) return Any(given_up);
    return Fresh(prefix);
  }
  std::string KeyFor(const Keyed& k) {
    return KeyFor(k.table, k.prefix, [&](const std::string& key) {
      return !Used(k.table, std::string(k.key) + " = " + Quote(key));
    });
  }

  // --- keyed tables ---------------------------------------------------------------------------
  void Add(const Keyed& k, const std::string& columns, const std::string& values,
           std::string key = "") {
    const std::string id = NewId();
    if (key.empty()) key = KeyFor(k);
    Exec("INSERT INTO DOCSADM." + std::string(k.table) + " (SYSTEM_ID, " + k.key + ", " + k.text +
         columns + ") VALUES (" + id + ", " + Quote(key) + ", " + Quote(Text()) + values + ")");
    Did(std::string(k.table) + ": added " + key + " (" + id + ")");
  }
  void Edit(const Keyed& k) {
    const auto rows = Candidates(k);
    if (rows.empty()) return;
    const auto& row = Any(rows);
    Exec("UPDATE DOCSADM." + std::string(k.table) + " SET " + k.text + " = " + Quote(Text()) +
         " WHERE SYSTEM_ID = " + row[0]);
    Did(std::string(k.table) + ": edited " + row[1]);
  }
  // A row renamed, each at most once a round: renames made before a run then need no order but
  // the one they were made in.
  void Rename(const Keyed& k) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Candidates(k)) {
      if (renamed_.count(std::string(k.table) + r[0]) == 0) rows.push_back(r);
    }
    if (rows.empty()) return;
    const auto row = Any(rows);
    RenameRow(k, row[0], row[1], KeyFor(k));
  }
  void RenameRow(const Keyed& k, const std::string& id, const std::string& old_key,
                 const std::string& new_key) {
    Exec("UPDATE DOCSADM." + std::string(k.table) + " SET " + k.key + " = " + Quote(new_key) +
         " WHERE SYSTEM_ID = " + id);
    renamed_.insert(std::string(k.table) + id);
    freed_now_[k.table].push_back(old_key);
    Did(std::string(k.table) + ": renamed " + old_key + " to " + new_key);
  }
  // A row renamed, then renamed again: the targets know it by the key it had before both.
  void RenameTwice() {
    static const Keyed* const kTables[] = {&kGroups,        &kPeople,       &kForms,
                                           &kApps,          &kClients,      &kValidation[0],
                                           &kValidation[1], &kValidation[2]};
    const Keyed& k = *kTables[Below(std::size(kTables))];
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Candidates(k)) {
      if (renamed_.count(std::string(k.table) + r[0]) == 0) rows.push_back(r);
    }
    if (rows.empty()) return;
    const auto row = Any(rows);
    const std::string between = Fresh(k.prefix);
    RenameRow(k, row[0], row[1], between);
    RenameRow(k, row[0], between, KeyFor(k));
  }
  // A row added and renamed, then an older row renamed to the key the new one gave up.
  void ReuseGivenUpKey() {
    static const Keyed* const kTables[] = {&kGroups,        &kPeople,       &kForms,
                                           &kApps,          &kClients,      &kValidation[0],
                                           &kValidation[1], &kValidation[2]};
    const Keyed& k = *kTables[Below(std::size(kTables))];
    const auto older = Candidates(k);
    std::vector<std::vector<std::string>> movable;
    for (const auto& r : older) {
      if (renamed_.count(std::string(k.table) + r[0]) == 0) movable.push_back(r);
    }
    if (movable.empty()) return;
    const auto old_row = Any(movable);
    if (&k == &kPeople) {
      AddPerson();
    } else {
      Add(k, ExtraColumns(k), ExtraValues(k));
    }
    const std::string id = Value("SELECT MAX(SYSTEM_ID) FROM DOCSADM." + std::string(k.table));
    const std::string given_up = Value("SELECT " + std::string(k.key) + " FROM DOCSADM." + k.table +
                                       " WHERE SYSTEM_ID = " + id);
    RenameRow(k, id, given_up, Fresh(k.prefix));
    RenameRow(k, old_row[0], old_row[1], given_up);
  }
  std::string ExtraColumns(const Keyed& k) {
    if (&k == &kApps) return ", DEFAULT_EXTENSION, DISABLED";
    if (&k == &kForms) return ", FORM_TYPE, FORM_DEFINITION, DISABLED";
    if (&k == &kValidation[0]) return ", RETENTION_DAYS, DISABLED";
    return ", DISABLED";
  }
  std::string ExtraValues(const Keyed& k) {
    if (&k == &kApps) return ", 'DOCX', 'N'";
    if (&k == &kForms) return ", 'P', " + Quote("<form>" + Text() + "</form>") + ", 'N'";
    if (&k == &kValidation[0]) return ", " + std::to_string(Below(4000)) + ", 'N'";
    return std::string(", ") + (Chance(20) ? "'Y'" : "'N'");
  }

  // Any group but the one a target never has: a row it owns, or a person's primary group,
  // could never arrive there.
  std::string AnyGroupId() {
    return Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID <> '" +
                   std::string(kNeverGroup) + "'"));
  }
  std::string AnyOwner() {
    return Chance(50) ? AnyGroupId() : Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.PEOPLE"));
  }
  std::string NeverGroupId() {
    return Value("SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = '" +
                 std::string(kNeverGroup) + "'");
  }
  std::string AnyApp() { return Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.APPS")); }
  std::string AnyForm() { return Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.FORMS")); }
  std::string AnyClient() { return Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.CLIENT")); }

  void AddPerson() {
    const std::string docsrvr =
        Chance(70) ? Value("SELECT SYSTEM_ID FROM DOCSADM.DOCSERVERS WHERE LOCATION = 'LONDON_DS1'")
                   : "NULL";
    Add(kPeople, ", DISABLED, PRIMARY_GROUP, PRIMARY_LIB, TARGET_DOCSRVR, EMAIL_ADDRESS",
        ", 'N', " + AnyGroupId() + ", 'LONDON', " + docsrvr + ", " +
            Quote("user" + std::to_string(++names_) + "@example.com"));
  }
  void EditPerson(bool stamp) {
    const auto rows =
        Rows(std::string("SELECT SYSTEM_ID, USER_ID FROM DOCSADM.PEOPLE") +
             (stamp ? " WHERE LAST_LOGIN_DATE IS NOT NULL" : "") + " ORDER BY SYSTEM_ID");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    std::string set;
    switch (Below(3)) {
      case 0:
        set = "FULL_NAME = " + Quote(Text());
        break;
      case 1:
        set = "PRIMARY_GROUP = " + AnyGroupId();
        break;
      default: {
        const std::string mail = "mail" + std::to_string(++names_) + "@example.com";
        set = "EMAIL_ADDRESS = " + Quote(mail) +
              ", PHONE = " + Quote("+44 20 " + std::to_string(++names_));
      }
    }
    if (stamp) set += ", LAST_UPDATE = GETUTCDATE()";
    Exec("UPDATE DOCSADM.PEOPLE SET " + set + " WHERE SYSTEM_ID = " + row[0]);
    Did("PEOPLE: edited " + row[1] + (stamp ? ", stamping LAST_UPDATE" : ""));
  }

  // --- the handlers' tables -------------------------------------------------------------------
  void AddMembership() {
    const std::string person = Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.PEOPLE"));
    const auto groups =
        Ids("SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE SYSTEM_ID NOT IN (SELECT "
            "GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " +
            person + ")");
    if (groups.empty()) return;
    const std::string group = Any(groups);
    Exec("INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" + person +
         ", " + group + ")");
    Did("PEOPLEGROUPS: person " + person + " joined group " + group);
  }
  void RemoveMembership() {
    const auto rows = Rows("SELECT PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    Exec("DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + row[0] +
         " AND GROUPS_SYSTEM_ID = " + row[1]);
    Did("PEOPLEGROUPS: person " + row[0] + " left group " + row[1]);
  }
  void UpdateMembership() {
    const auto rows = Rows("SELECT PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    const auto groups =
        Ids("SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE SYSTEM_ID NOT IN (SELECT "
            "GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " +
            row[0] + ")");
    if (groups.empty()) return;
    Exec("UPDATE DOCSADM.PEOPLEGROUPS SET GROUPS_SYSTEM_ID = " + Any(groups) +
         " WHERE PEOPLE_SYSTEM_ID = " + row[0] + " AND GROUPS_SYSTEM_ID = " + row[1]);
    Did("PEOPLEGROUPS: person " + row[0] + " moved from group " + row[1]);
  }
  void AddAlias() {
    const std::string owner = AnyOwner();
    const std::string corp =
        Value("SELECT SYSTEM_ID FROM DOCSADM.ORGHIERARCHY WHERE NAME = 'CORP'");
    const std::string id = NewId();
    const std::string network_id = "CORP\\" + Fresh("n");
    const std::string parent = Chance(60) ? corp : "0";
    Exec(
        "INSERT INTO DOCSADM.NETWORK_ALIASES (SYSTEM_ID, PERSONORGROUP, NETWORK_ID, "
        "NETWORK_TYPE, PARENT_ORG) VALUES (" +
        id + ", " + owner + ", " + Quote(network_id) + ", 8, " + parent + ")");
    Did("NETWORK_ALIASES: added alias " + id + " of " + owner);
  }
  void RemoveAlias() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.NETWORK_ALIASES");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec("DELETE FROM DOCSADM.NETWORK_ALIASES WHERE SYSTEM_ID = " + id);
    Did("NETWORK_ALIASES: removed alias " + id);
  }
  void UpdateAlias() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.NETWORK_ALIASES");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec("UPDATE DOCSADM.NETWORK_ALIASES SET NETWORK_ID = " + Quote("CORP\\" + Fresh("m")) +
         " WHERE SYSTEM_ID = " + id);
    Did("NETWORK_ALIASES: changed alias " + id);
  }
  void AddFormUser() {
    const std::string owner = AnyOwner(), form = AnyForm(), app = AnyApp();
    if (Used("FORM_USER",
             "PERSONORGROUP = " + owner + " AND FORM = " + form + " AND APP = " + app)) {
      return;
    }
    const std::string id = NewId();
    const std::string acl = Chance(50) ? "'Y'" : "'N'";
    const std::string profile = Chance(50) ? "'Y'" : "'N'";
    Exec(
        "INSERT INTO DOCSADM.FORM_USER (SYSTEM_ID, PERSONORGROUP, FORM, APP, ACL_DEFAULTS, "
        "PROFILE_DEFAULTS) VALUES (" +
        id + ", " + owner + ", " + form + ", " + app + ", " + acl + ", " + profile + ")");
    Did("FORM_USER: form " + form + " given to " + owner);
  }
  void RemoveFormUser() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.FORM_USER");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec("DELETE FROM DOCSADM.FORM_USER WHERE SYSTEM_ID = " + id);
    Did("FORM_USER: removed " + id);
  }
  void UpdateFormUser() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.FORM_USER");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec(
        "UPDATE DOCSADM.FORM_USER SET ACL_DEFAULTS = CASE WHEN ACL_DEFAULTS = 'Y' THEN 'N' ELSE "
        "'Y' END WHERE SYSTEM_ID = " +
        id);
    Did("FORM_USER: changed " + id);
  }
  void AddSearchForm() {
    const std::string group = AnyGroupId(), form = AnyForm();
    if (Used("SEARCH_FORM", "GROUP_ID = " + group + " AND FORM_ID = " + form)) return;
    Exec("INSERT INTO DOCSADM.SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" + form + ", " + group +
         ")");
    Did("SEARCH_FORM: form " + form + " given to group " + group);
  }
  void RemoveSearchForm() {
    const auto rows = Rows("SELECT FORM_ID, GROUP_ID FROM DOCSADM.SEARCH_FORM");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    Exec("DELETE FROM DOCSADM.SEARCH_FORM WHERE FORM_ID = " + row[0] + " AND GROUP_ID = " + row[1]);
    Did("SEARCH_FORM: form " + row[0] + " taken from group " + row[1]);
  }
  void UpdateSearchForm() {
    const auto rows = Rows("SELECT FORM_ID, GROUP_ID FROM DOCSADM.SEARCH_FORM");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    const std::string form = AnyForm();
    if (Used("SEARCH_FORM", "GROUP_ID = " + row[1] + " AND FORM_ID = " + form)) return;
    Exec("UPDATE DOCSADM.SEARCH_FORM SET FORM_ID = " + form + " WHERE FORM_ID = " + row[0] +
         " AND GROUP_ID = " + row[1]);
    Did("SEARCH_FORM: group " + row[1] + " changed a form");
  }
  // Deleting an entry form is queued by nothing; the person's next new one brings the whole set.
  void ReplaceEntryForms() {
    const std::string person = Any(Ids("SELECT SYSTEM_ID FROM DOCSADM.PEOPLE"));
    for (const auto& row : Rows("SELECT APP_ID, FORM_ID FROM DOCSADM.USER_ENTRY_FORM WHERE "
                                "USER_ID = " +
                                person)) {
      if (Chance(50)) {
        Exec("DELETE FROM DOCSADM.USER_ENTRY_FORM WHERE USER_ID = " + person +
             " AND APP_ID = " + row[0] + " AND FORM_ID = " + row[1]);
      }
    }
    const std::string app = AnyApp(), form = AnyForm();
    if (!Used("USER_ENTRY_FORM",
              "USER_ID = " + person + " AND APP_ID = " + app + " AND FORM_ID = " + form)) {
      Exec("INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" + app + ", " +
           form + ", " + person + ")");
    } else {
      // Written anew, so that the change is queued.
      Exec("DELETE FROM DOCSADM.USER_ENTRY_FORM WHERE USER_ID = " + person +
           " AND APP_ID = " + app + " AND FORM_ID = " + form);
      Exec("INSERT INTO DOCSADM.USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) VALUES (" + app + ", " +
           form + ", " + person + ")");
    }
    Did("USER_ENTRY_FORM: entry forms of person " + person + " changed");
  }
  void UpdateEntryForm() {
    const auto rows = Rows("SELECT APP_ID, FORM_ID, USER_ID FROM DOCSADM.USER_ENTRY_FORM");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    const std::string form = AnyForm();
    if (Used("USER_ENTRY_FORM",
             "USER_ID = " + row[2] + " AND APP_ID = " + row[0] + " AND FORM_ID = " + form)) {
      return;
    }
    Exec("UPDATE DOCSADM.USER_ENTRY_FORM SET FORM_ID = " + form + " WHERE USER_ID = " + row[2] +
         " AND APP_ID = " + row[0] + " AND FORM_ID = " + row[1]);
    Did("USER_ENTRY_FORM: person " + row[2] + " changed a form");
  }
  void AddExtension(const std::string& app) {
    const std::string extension = Fresh("E");
    const std::string description = Text();
    const std::string new_only = Chance(50) ? "'Y'" : "'N'";
    const std::string order = std::to_string(Below(9) + 1);
    Exec(
        "INSERT INTO DOCSADM.APP_FILE_EXTNS (APPS_LINK, EXTENSION, DESCRIPTION, DISABLED, "
        "FILE_FORMAT, LANGUAGE, NEW_DOC_ONLY, ORDER_NO) VALUES (" +
        app + ", " + Quote(extension) + ", " + Quote(description) + ", 'N', 'Format', 'ENGLISH', " +
        new_only + ", " + order + ")");
  }
  // Deleting an extension is queued by nothing; a new one of the same application brings the set.
  void ReplaceExtensions() {
    const std::string app = AnyApp();
    for (const auto& ext :
         Ids("SELECT EXTENSION FROM DOCSADM.APP_FILE_EXTNS WHERE APPS_LINK = " + app)) {
      if (Chance(40)) {
        Exec("DELETE FROM DOCSADM.APP_FILE_EXTNS WHERE APPS_LINK = " + app +
             " AND EXTENSION = " + Quote(ext));
      }
    }
    AddExtension(app);
    Did("APP_FILE_EXTNS: extensions of application " + app + " changed");
  }
  void RemoveLastExtension() {
    const std::string app = AnyApp();
    AddExtension(app);
    Exec("DELETE FROM DOCSADM.APP_FILE_EXTNS WHERE APPS_LINK = " + app);
    Did("APP_FILE_EXTNS: application " + app + " left without extensions");
  }
  void UpdateExtension() {
    const auto rows = Rows("SELECT APPS_LINK, EXTENSION FROM DOCSADM.APP_FILE_EXTNS");
    if (rows.empty()) return;
    const auto& row = Any(rows);
    Exec("UPDATE DOCSADM.APP_FILE_EXTNS SET DESCRIPTION = " + Quote(Text()) +
         " WHERE APPS_LINK = " + row[0] + " AND EXTENSION = " + Quote(row[1]));
    Did("APP_FILE_EXTNS: changed extension " + row[1]);
  }
  void AddLaunchMethod() {
    const std::string app = AnyApp(), id = NewId();
    const std::string description = LaunchKey(app);
    Exec(
        "INSERT INTO DOCSADM.LAUNCH_METHODS (SYSTEM_ID, APP_ID, DESCRIPTION, LOCATION, "
        "EXECUTABLE, DISABLED) VALUES (" +
        id + ", " + app + ", " + Quote(description) + ", 'LOCAL', " + Quote(Text() + ".EXE") +
        ", 'N')");
    Did("LAUNCH_METHODS: added " + description + " to application " + app);
  }
  std::string LaunchKey(const std::string& app) {
    return KeyFor("LAUNCH_METHODS " + app, "L", [&](const std::string& key) {
      return !Used("LAUNCH_METHODS", "APP_ID = " + app + " AND DESCRIPTION = " + Quote(key));
    });
  }
  void EditLaunchMethod() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.LAUNCH_METHODS");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec("UPDATE DOCSADM.LAUNCH_METHODS SET EXECUTABLE = " + Quote(Text() + ".EXE") +
         " WHERE SYSTEM_ID = " + id);
    Did("LAUNCH_METHODS: edited " + id);
  }
  // (SYSTEM_ID, APP_ID, DESCRIPTION) of the launch methods whose key this round left alone.
  std::vector<std::vector<std::string>> UnrenamedLaunchMethods() {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r :
         Rows("SELECT SYSTEM_ID, APP_ID, DESCRIPTION FROM DOCSADM.LAUNCH_METHODS")) {
      if (renamed_.count("LAUNCH_METHODS" + r[0]) == 0) rows.push_back(r);
    }
    return rows;
  }
  void RenameLaunchMethod() {
    const auto rows = UnrenamedLaunchMethods();
    if (rows.empty()) return;
    const auto row = Any(rows);
    const std::string key = LaunchKey(row[1]);
    Exec("UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = " + Quote(key) +
         " WHERE SYSTEM_ID = " + row[0]);
    renamed_.insert("LAUNCH_METHODS" + row[0]);
    freed_now_["LAUNCH_METHODS " + row[1]].push_back(row[2]);
    Did("LAUNCH_METHODS: renamed " + row[2] + " to " + key);
    // Now and then with an edit of its application in the same round.
    if (Chance(50)) {
      Exec("UPDATE DOCSADM.APPS SET DESCRIPTION = " + Quote(Text()) +
           " WHERE SYSTEM_ID = " + row[1]);
      Did("APPS: edited application " + row[1]);
    }
  }
  // A launch method moved to another application, and with `rename` renamed before or after.
  void MoveLaunchMethod(bool rename) {
    const auto rows = UnrenamedLaunchMethods();
    if (rows.empty()) return;
    const auto row = Any(rows);
    const std::string app = AnyApp();
    if (app == row[1]) return;
    const std::string key = rename ? LaunchKey(app) : row[2];
    if (Used("LAUNCH_METHODS", "APP_ID = " + app + " AND DESCRIPTION = " + Quote(key))) return;
    const std::string move =
        "UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = " + app + " WHERE SYSTEM_ID = " + row[0];
    const std::string renaming = "UPDATE DOCSADM.LAUNCH_METHODS SET DESCRIPTION = " + Quote(key) +
                                 " WHERE SYSTEM_ID = " + row[0];
    // Renamed first, the method must not take a name its old application has; moved first, it
    // must not bring its old name to an application that has it.
    const bool may_rename_first =
        !Used("LAUNCH_METHODS", "APP_ID = " + row[1] + " AND DESCRIPTION = " + Quote(key));
    const bool may_move_first =
        !Used("LAUNCH_METHODS", "APP_ID = " + app + " AND DESCRIPTION = " + Quote(row[2]));
    if (rename && !may_rename_first && !may_move_first) return;
    const bool rename_first = rename && may_rename_first && (!may_move_first || Chance(50));
    if (rename_first) Exec(renaming);
    Exec(move);
    if (rename && !rename_first) Exec(renaming);
    renamed_.insert("LAUNCH_METHODS" + row[0]);
    freed_now_["LAUNCH_METHODS " + row[1]].push_back(row[2]);
    Did("LAUNCH_METHODS: " + row[2] + " of application " + row[1] + " is now " + key +
        " of application " + app +
        (rename ? (rename_first ? " (renamed, then moved)" : " (moved, then renamed)") : ""));
  }
  void RemoveLaunchMethod() {
    const auto ids = Ids("SELECT SYSTEM_ID FROM DOCSADM.LAUNCH_METHODS");
    if (ids.empty()) return;
    const std::string id = Any(ids);
    Exec("DELETE FROM DOCSADM.LAUNCH_METHODS WHERE SYSTEM_ID = " + id);
    Did("LAUNCH_METHODS: removed " + id);
  }
  // Compatible pairs are copied after their application: the application is edited with them.
  void ChangePairs() {
    const std::string app = AnyApp(), other = AnyApp();
    const auto pairs = Rows(
        "SELECT COMPAT_APP, MAIN_APP FROM DOCSADM.COMPAT_APPS WHERE "
        "COMPAT_APP = " +
        app + " OR MAIN_APP = " + app);
    if (!pairs.empty() && Chance(50)) {
      const auto& pair = Any(pairs);
      Exec("DELETE FROM DOCSADM.COMPAT_APPS WHERE COMPAT_APP = " + pair[0] +
           " AND MAIN_APP = " + pair[1]);
      Did("COMPAT_APPS: pair " + pair[0] + "/" + pair[1] + " removed");
    } else if (other != app && !Used("COMPAT_APPS", "(COMPAT_APP = " + app + " AND MAIN_APP = " +
                                                        other + ") OR (COMPAT_APP = " + other +
                                                        " AND MAIN_APP = " + app + ")")) {
      Exec("INSERT INTO DOCSADM.COMPAT_APPS (COMPAT_APP, MAIN_APP) VALUES (" + app + ", " + other +
           ")");
      Did("COMPAT_APPS: pair " + app + "/" + other + " added");
    }
    Exec("UPDATE DOCSADM.APPS SET DESCRIPTION = " + Quote(Text()) + " WHERE SYSTEM_ID = " + app);
    Did("APPS: edited application " + app);
  }
  std::string MatterKey(const std::string& client) {
    return KeyFor("MATTER " + client, "M", [&](const std::string& key) {
      return !Used("MATTER", "CLIENT_ID = " + client + " AND MATTER_ID = " + Quote(key));
    });
  }
  void AddMatter() {
    const std::string client = AnyClient(), id = NewId(), key = MatterKey(client);
    const std::string name = Text();
    std::string opened = "NULL";
    if (Chance(70)) {
      const std::string month = std::to_string(Below(9) + 1);
      opened = "'2026-0" + month + "-1" + std::to_string(Below(10)) + " 09:30:00'";
    }
    Exec(
        "INSERT INTO DOCSADM.MATTER (SYSTEM_ID, MATTER_ID, MATTER_NAME, CLIENT_ID, OPEN_DATE) "
        "VALUES (" +
        id + ", " + Quote(key) + ", " + Quote(name) + ", " + client + ", " + opened + ")");
    Did("MATTER: added " + key + " of client " + client);
  }
  void ChangeMatter(Change how) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Rows("SELECT SYSTEM_ID, MATTER_ID, CLIENT_ID FROM DOCSADM.MATTER")) {
      if (how == Change::kEditMatter || renamed_.count("MATTER" + r[0]) == 0) rows.push_back(r);
    }
    if (rows.empty()) return;
    const auto row = Any(rows);
    if (how == Change::kEditMatter) {
      Exec("UPDATE DOCSADM.MATTER SET MATTER_NAME = " + Quote(Text()) +
           " WHERE SYSTEM_ID = " + row[0]);
      Did("MATTER: edited " + row[1]);
      return;
    }
    const bool moves = how != Change::kRenameMatter;
    const std::string client = moves ? AnyClient() : row[2];
    if (client == row[2] && moves) return;
    const std::string key = how == Change::kMoveMatter ? row[1] : MatterKey(client);
    if (Used("MATTER", "CLIENT_ID = " + client + " AND MATTER_ID = " + Quote(key))) return;
    std::string order;
    if (how == Change::kMoveAndRenameMatter) {
      // Two statements before a run, in either order, each leaving a key no other matter holds.
      const bool rename_first =
          Chance(50) && !Used("MATTER", "CLIENT_ID = " + row[2] + " AND MATTER_ID = " + Quote(key));
      if (!rename_first &&
          Used("MATTER", "CLIENT_ID = " + client + " AND MATTER_ID = " + Quote(row[1]))) {
        return;
      }
      const std::string renaming = "MATTER_ID = " + Quote(key), move = "CLIENT_ID = " + client;
      Exec("UPDATE DOCSADM.MATTER SET " + (rename_first ? renaming : move) +
           " WHERE SYSTEM_ID = " + row[0]);
      Exec("UPDATE DOCSADM.MATTER SET " + (rename_first ? move : renaming) +
           " WHERE SYSTEM_ID = " + row[0]);
      order = rename_first ? " (renamed, then moved)" : " (moved, then renamed)";
    } else {
      Exec("UPDATE DOCSADM.MATTER SET MATTER_ID = " + Quote(key) + ", CLIENT_ID = " + client +
           " WHERE SYSTEM_ID = " + row[0]);
    }
    renamed_.insert("MATTER" + row[0]);
    freed_now_["MATTER " + row[2]].push_back(row[1]);
    Did("MATTER: " + row[1] + " of client " + row[2] + " is now " + key + " of client " + client +
        order);
  }
  void Lookup(Change how) {
    const std::string client = AnyClient();
    const std::string table = Value(
        "SELECT SYSTEM_ID FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = "
        "'CLIENT'");
    const std::string of = "LOOKUP_ID = " + client + " AND TBL_LINK = " + table;
    if (how == Change::kRevokeLookup) {
      const auto trustees = Ids("SELECT PEOPLE_LINK FROM DOCSADM.LOOKUP_SECURITY WHERE " + of);
      if (trustees.empty()) return;
      Exec("DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE " + of +
           " AND PEOPLE_LINK = " + Any(trustees));
      // The never group does not stay a client's only trustee: that entry could not be
      // restricted in the target that lacks it (it keeps its own trustees, and says so).
      const std::string never = NeverGroupId();
      if (Value("SELECT COUNT(*) FROM DOCSADM.LOOKUP_SECURITY WHERE " + of +
                " AND PEOPLE_LINK <> " + never) == "0") {
        Exec("DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE " + of);
      }
      Did("LOOKUP_SECURITY: a trustee of client " + client + " revoked");
      return;
    }
    if (how == Change::kTightenLookup) Exec("DELETE FROM DOCSADM.LOOKUP_SECURITY WHERE " + of);
    const std::string trustee = AnyOwner();
    if (Used("LOOKUP_SECURITY", of + " AND PEOPLE_LINK = " + trustee)) return;
    Exec(
        "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
        "VALUES (" +
        client + ", " + trustee + ", " + table + ", " + std::to_string(Below(3) + 1) + ")");
    Did(std::string("LOOKUP_SECURITY: client ") + client +
        (how == Change::kTightenLookup ? " restricted to " : " granted to ") + trustee);
  }
  // A person joins the group one target never has: the memberships arrive there without it.
  void JoinNeverGroup() {
    const std::string never = NeverGroupId();
    const auto people =
        Ids("SELECT SYSTEM_ID FROM DOCSADM.PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PEOPLE_SYSTEM_ID "
            "FROM DOCSADM.PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = " +
            never + ")");
    if (people.empty()) return;
    const std::string person = Any(people);
    Exec("INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" + person +
         ", " + never + ")");
    Did("PEOPLEGROUPS: person " + person + " joined " + kNeverGroup);
  }
  // The group one target never has becomes a trustee of a client beside the ones it has.
  void GrantNeverGroup() {
    const std::string never = NeverGroupId();
    const std::string table =
        Value("SELECT SYSTEM_ID FROM DOCSADM.DOCSTABLE WHERE TABLE_NAME = 'CLIENT'");
    const auto clients = Ids(
        "SELECT DISTINCT LOOKUP_ID FROM DOCSADM.LOOKUP_SECURITY WHERE TBL_LINK = " + table +
        " AND LOOKUP_ID NOT IN (SELECT LOOKUP_ID FROM DOCSADM.LOOKUP_SECURITY WHERE PEOPLE_LINK "
        "= " +
        never + ")");
    if (clients.empty()) return;
    const std::string client = Any(clients);
    Exec(
        "INSERT INTO DOCSADM.LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, ACCESS_VAL) "
        "VALUES (" +
        client + ", " + never + ", " + table + ", 1)");
    Did(std::string("LOOKUP_SECURITY: client ") + client + " granted to " + kNeverGroup);
  }

  // --- changes a target refuses, and swaps ---------------------------------------------------

  // A trigger of `target` that refuses every `events` ("INSERT", "UPDATE", "DELETE", or some
  // with commas) on `table` that `rows` (a query of INSERTED or DELETED) finds, until
  // DropObstacles: its statement fails, and so the change.
  void Refuse(const std::string& target, const std::string& table, const std::string& events,
              const std::string& rows) {
    const std::string trigger = "KEST_REFUSE_" + std::to_string(++names_);
    const std::string sql = "CREATE TRIGGER DOCSADM." + trigger + " ON DOCSADM." + table +
                            " FOR " + events + " AS IF EXISTS (" + rows +
                            ") INSERT INTO DOCSADM.REFUSED_BY_" + trigger +
                            " (NOTE) VALUES ('refused')";
    if (inst_.Exec(target, sql) < 0) {
      throw GeneratorFailure(sql + " in " + target + ": " + inst_.last_error());
    }
    obstacles_.emplace_back(target, trigger);
  }
  std::string AnyTarget() { return kTargets[Below(std::size(kTargets))]; }

  // Two rows' keys swapped through a temporary one, A -> TMP, B -> A, TMP -> B, before a run.
  void SwapKeys() {
    const Keyed& k = Chance(50) ? kClients : kGroups;
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Candidates(k)) {
      if (renamed_.count(std::string(k.table) + r[0]) == 0 && r[1] != kNeverGroup) {
        rows.push_back(r);
      }
    }
    if (rows.size() < 2) return;
    const auto a = Any(rows);
    auto b = Any(rows);
    if (a[0] == b[0]) return;
    const std::string temporary = Fresh("TMP");
    RenameRow(k, a[0], a[1], temporary);
    RenameRow(k, b[0], b[1], a[1]);
    RenameRow(k, a[0], temporary, b[1]);
  }

  // A rename that one target refuses for one pass (an update or insert bringing the new key);
  // now and then a new row takes the key the renamed one gave up.
  void RefusedRename() {
    static const Keyed* const kTables[] = {&kGroups, &kForms,         &kApps,
                                           &kClients, &kValidation[1], &kValidation[2]};
    const Keyed& k = *kTables[Below(std::size(kTables))];
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Candidates(k)) {
      if (renamed_.count(std::string(k.table) + r[0]) == 0) rows.push_back(r);
    }
    if (rows.empty()) return;
    const auto row = Any(rows);
    const std::string new_key = KeyFor(k), target = AnyTarget();
    if (Lacks(shape_, target, k.table)) return;
    RenameRow(k, row[0], row[1], new_key);
    Refuse(target, k.table, "INSERT, UPDATE",
           std::string("SELECT * FROM INSERTED WHERE ") + k.key + " = " + Quote(new_key));
    Did(target + " refuses " + new_key + " for one pass");
    if (Chance(50)) Add(k, ExtraColumns(k), ExtraValues(k), row[1]);
  }

  // A launch method deleted, and another renamed (or moved) to its application and name before
  // a run.
  void HandOnLaunchName() {
    const auto rows = UnrenamedLaunchMethods();
    if (rows.size() < 2) return;
    const auto gone = Any(rows);
    const auto heir = Any(rows);
    if (gone[0] == heir[0]) return;
    Exec("DELETE FROM DOCSADM.LAUNCH_METHODS WHERE SYSTEM_ID = " + gone[0]);
    Exec("UPDATE DOCSADM.LAUNCH_METHODS SET APP_ID = " + gone[1] +
         ", DESCRIPTION = " + Quote(gone[2]) + " WHERE SYSTEM_ID = " + heir[0]);
    renamed_.insert("LAUNCH_METHODS" + heir[0]);
    freed_now_["LAUNCH_METHODS " + heir[1]].push_back(heir[2]);
    Did("LAUNCH_METHODS: removed " + gone[2] + " of application " + gone[1] + " (" + gone[0] +
        "), and " + heir[2] + " of application " + heir[1] + " took its name");
  }

  // A person's membership added or revoked, or an alias changed or removed, and one target
  // refuses the change for one pass.
  void RefusedMembershipOrAlias() {
    const std::string target = AnyTarget();
    if (Chance(50)) {
      const auto people = Rows("SELECT SYSTEM_ID, USER_ID FROM DOCSADM.PEOPLE");
      if (people.empty()) return;
      const auto person = Any(people);
      const bool revoke = Chance(50) && Used("PEOPLEGROUPS", "PEOPLE_SYSTEM_ID = " + person[0]);
      if (revoke) {
        const auto groups =
            Ids("SELECT GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " +
                person[0]);
        const std::string group = Any(groups);
        Exec("DELETE FROM DOCSADM.PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = " + person[0] +
             " AND GROUPS_SYSTEM_ID = " + group);
        Did("PEOPLEGROUPS: person " + person[0] + " left group " + group);
      } else {
        const auto groups =
            Ids("SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID <> '" +
                std::string(kNeverGroup) +
                "' AND SYSTEM_ID NOT IN (SELECT GROUPS_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS WHERE "
                "PEOPLE_SYSTEM_ID = " +
                person[0] + ")");
        if (groups.empty()) return;
        const std::string group = Any(groups);
        Exec("INSERT INTO DOCSADM.PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) VALUES (" +
             person[0] + ", " + group + ")");
        Did("PEOPLEGROUPS: person " + person[0] + " joined group " + group);
      }
      Refuse(target, "PEOPLEGROUPS", revoke ? "DELETE" : "INSERT",
             std::string("SELECT * FROM ") + (revoke ? "DELETED" : "INSERTED") +
                 " M, DOCSADM.PEOPLE P WHERE P.SYSTEM_ID = M.PEOPLE_SYSTEM_ID AND P.USER_ID = " +
                 Quote(person[1]));
      Did(target + " refuses the memberships of " + person[1] + " for one pass");
      return;
    }
    const auto aliases = Rows("SELECT SYSTEM_ID, NETWORK_ID FROM DOCSADM.NETWORK_ALIASES");
    if (aliases.empty()) return;
    const auto alias = Any(aliases);
    const bool remove = Chance(50);
    if (remove) {
      Exec("DELETE FROM DOCSADM.NETWORK_ALIASES WHERE SYSTEM_ID = " + alias[0]);
      Did("NETWORK_ALIASES: removed alias " + alias[0]);
    } else {
      Exec("UPDATE DOCSADM.NETWORK_ALIASES SET NETWORK_ID = " + Quote("CORP\\" + Fresh("r")) +
           " WHERE SYSTEM_ID = " + alias[0]);
      Did("NETWORK_ALIASES: changed alias " + alias[0]);
    }
    Refuse(target, "NETWORK_ALIASES", "UPDATE, DELETE",
           "SELECT * FROM DELETED WHERE NETWORK_ID = " + Quote(alias[1]));
    Did(target + " refuses changes of alias " + alias[1] + " for one pass");
  }

  void RowWithoutKey() {
    const std::string id = NewId();
    Exec(
        "INSERT INTO DOCSADM.DOCUMENTTYPES (SYSTEM_ID, TYPE_ID, DESCRIPTION, RETENTION_DAYS, "
        "DISABLED) VALUES (" +
        id + ", NULL, " + Quote(Text()) + ", 30, 'N')");
    keyless_.insert(id);
    Did("DOCUMENTTYPES: added " + id + " without a type id");
  }

  void Make(Change kind) {
    const Keyed& validation = kValidation[Below(std::size(kValidation))];
    switch (kind) {
      case Change::kAddGroup:
        return Add(kGroups, ExtraColumns(kGroups), ExtraValues(kGroups));
      case Change::kEditGroup:
        return Edit(kGroups);
      case Change::kRenameGroup:
        return Rename(kGroups);
      case Change::kAddPerson:
        return AddPerson();
      case Change::kEditPerson:
        return EditPerson(false);
      case Change::kEditPersonStampingLastUpdate:
        return EditPerson(true);
      case Change::kRenamePerson:
        return Rename(kPeople);
      case Change::kAddMembership:
        return AddMembership();
      case Change::kRemoveMembership:
        return RemoveMembership();
      case Change::kUpdateMembership:
        return UpdateMembership();
      case Change::kAddAlias:
        return AddAlias();
      case Change::kRemoveAlias:
        return RemoveAlias();
      case Change::kUpdateAlias:
        return UpdateAlias();
      case Change::kAddForm:
        return Add(kForms, ExtraColumns(kForms), ExtraValues(kForms));
      case Change::kEditForm:
        return Edit(kForms);
      case Change::kRenameForm:
        return Rename(kForms);
      case Change::kAddFormUser:
        return AddFormUser();
      case Change::kRemoveFormUser:
        return RemoveFormUser();
      case Change::kUpdateFormUser:
        return UpdateFormUser();
      case Change::kAddSearchForm:
        return AddSearchForm();
      case Change::kRemoveSearchForm:
        return RemoveSearchForm();
      case Change::kUpdateSearchForm:
        return UpdateSearchForm();
      case Change::kReplaceEntryForms:
        return ReplaceEntryForms();
      case Change::kUpdateEntryForm:
        return UpdateEntryForm();
      case Change::kAddApplication:
        return Add(kApps, ExtraColumns(kApps), ExtraValues(kApps));
      case Change::kEditApplication:
        return Edit(kApps);
      case Change::kRenameApplication:
        return Rename(kApps);
      case Change::kReplaceExtensions:
        return ReplaceExtensions();
      case Change::kRemoveLastExtension:
        return RemoveLastExtension();
      case Change::kUpdateExtension:
        return UpdateExtension();
      case Change::kAddLaunchMethod:
        return AddLaunchMethod();
      case Change::kEditLaunchMethod:
        return EditLaunchMethod();
      case Change::kRenameLaunchMethod:
        return RenameLaunchMethod();
      case Change::kRemoveLaunchMethod:
        return RemoveLaunchMethod();
      case Change::kChangePairs:
        return ChangePairs();
      case Change::kAddClient:
        return Add(kClients, ExtraColumns(kClients), ExtraValues(kClients));
      case Change::kEditClient:
        return Edit(kClients);
      case Change::kRenameClient:
        return Rename(kClients);
      case Change::kAddMatter:
        return AddMatter();
      case Change::kEditMatter:
      case Change::kRenameMatter:
      case Change::kMoveMatter:
      case Change::kMoveAndRenameMatter:
        return ChangeMatter(kind);
      case Change::kAddValidationRow:
        return Add(validation, ExtraColumns(validation), ExtraValues(validation));
      case Change::kEditValidationRow:
        return Edit(validation);
      case Change::kRenameValidationRow:
        return Rename(validation);
      case Change::kGrantLookup:
      case Change::kRevokeLookup:
      case Change::kTightenLookup:
        return Lookup(kind);
      case Change::kReuseGivenUpKey:
        return ReuseGivenUpKey();
      case Change::kRowWithoutKey:
        return RowWithoutKey();
      case Change::kRenameTwice:
        return RenameTwice();
      case Change::kMoveLaunchMethod:
        return MoveLaunchMethod(false);
      case Change::kMoveAndRenameLaunchMethod:
        return MoveLaunchMethod(true);
      case Change::kJoinNeverGroup:
        return JoinNeverGroup();
      case Change::kGrantNeverGroup:
        return GrantNeverGroup();
      case Change::kSwapKeys:
        return SwapKeys();
      case Change::kRefusedRename:
        return RefusedRename();
      case Change::kHandOnLaunchName:
        return HandOnLaunchName();
      case Change::kRefusedMembershipOrAlias:
        return RefusedMembershipOrAlias();
      case Change::kCount:
        return;
    }
  }

  TempInstallation& inst_;
  std::mt19937 rng_;
  int names_ = 0;
  std::vector<std::string> done_;
  std::set<std::string> renamed_;  // table + SYSTEM_ID of the rows renamed this round
  // Keys given up by renames, per table (or table and parent row): in earlier rounds, this one.
  std::map<std::string, std::vector<std::string>> freed_, freed_now_;
  std::set<std::string> keyless_;
  std::string never_target_;
  const Shape& shape_;
  // The triggers refusing a change for one pass: (target, trigger).
  std::vector<std::pair<std::string, std::string>> obstacles_;
};

// --- a run and what it must leave -------------------------------------------------------------

struct Pass {
  int status = -1;
  std::string log;
};

// The program as each pass starts it, a computer of its own named `computer`.
std::unique_ptr<EmbeddedProgram> PassProgram(TempInstallation& inst, const std::string& computer,
                                             const Shape& shape) {
  auto program = std::make_unique<EmbeddedProgram>(inst, computer);
  if (shape.batch_size > 0) {
    program->settings.SaveSetting(kProductName, "General", "BatchSize",
                                  std::to_string(shape.batch_size));
  }
  return program;
}

// The tables a pass may tick, as the source lists them.
const char* const kTickable[] = {
    "GROUPS",   "PEOPLE",          "PEOPLEGROUPS", "NETWORK_ALIASES", "FORMS",
    "FORM_USER", "SEARCH_FORM",    "USER_ENTRY_FORM", "APPS",          "APP_FILE_EXTNS",
    "LAUNCH_METHODS", "CLIENT",    "MATTER",       "DOCUMENTTYPES",   "DEPARTMENT",
    "ZR_OFFICES", "LOOKUP_SECURITY"};

// `ticked` empty: the tables as stored, every one of them on a computer's first start.
std::vector<std::string> Switches(const Shape& shape, bool loop,
                                  const std::vector<std::string>& ticked = {}) {
  std::vector<std::string> switches = {"/S=LONDON", "/T=NEWYORK", "/T=SYDNEY", "/G",
                                       loop ? "/L" : "/X"};
  for (const auto& table : ticked) switches.push_back("/A=" + table);
  if (shape.memberships) switches.push_back("/IPG");
  if (std::getenv("KEST_SOAK_LOGS")) switches.push_back("/V");
  return switches;
}

// One unattended pass, with `away` (if any) unreachable, ticking `ticked` (all when empty). The
// triggers refusing a change for one pass are dropped after it, but those of `away`.
Pass RunOnce(TempInstallation& inst, int number, const Shape& shape, const std::string& away,
             Generator& generator, const std::vector<std::string>& ticked = {}) {
  auto program = PassProgram(inst, "PASS" + std::to_string(number), shape);
  if (!away.empty()) program->faults().fail_activate = {away};
  program->Start(Switches(shape, false, ticked));
  generator.DropObstacles(away);
  if (const char* dump = std::getenv("KEST_SOAK_LOGS")) {
    std::ofstream(std::string(dump) + "/pass" + std::to_string(number) + ".log") << program->Log();
  }
  return {program->ui.ended_with.value_or(-1), program->Log()};
}

// The queue rows left for the targets: "TABLE SID TARGET".
std::vector<std::string> QueueLeft(TempInstallation& inst) {
  std::vector<std::string> rows;
  for (const auto& r : inst.Rows(kSource,
                                 "SELECT TABLE_NAME, SID, TARGET_LIBRARY FROM "
                                 "DOCSADM.NEEDS_UPDATING ORDER BY 1, 2, 3")) {
    rows.push_back(r[0] + " " + r[1] + " " + r[2]);
  }
  return rows;
}

// Whether the log line `line` warns that a row was copied to `never_target` without kNeverGroup,
// which the memberships' and lookup entries' rules leave out as normal work.
bool LeftOutNeverGroup(const std::string& line, const std::string& never_target) {
  return StartsWith(line, "Warning:") &&
         Contains(line, std::string(" refers to the GROUPS row with GROUP_ID = '") + kNeverGroup +
                            "', which library " + never_target +
                            " does not have and nothing queued will bring - the row is copied "
                            "without it");
}

// What may be left after a pass: rows that cannot arrive (a document type without a key, a
// table or column the target lacks), and the rows of a target that was away. Rows copied to
// `never_target` without kNeverGroup are done, with a warning, and fail nothing.
struct Allowed {
  const std::set<std::string>* keyless = nullptr;
  const Shape* shape = nullptr;
  std::string never_target;
  std::string away;

  bool Row(const std::string& row) const {
    const auto parts = Split(row, ' ');
    if (parts.size() != 3) return false;
    const auto dot = parts[0].find('.');
    const std::string table = dot == std::string::npos ? parts[0] : parts[0].substr(dot + 1);
    return parts[2] == away || (table == "DOCUMENTTYPES" && keyless->count(parts[1]) != 0) ||
           Lacks(*shape, parts[2], table);
  }
  // A reason a run gives for ending with status 2 that these rows explain.
  bool Reason(const std::string& reason) const {
    if (!away.empty() && Contains(reason, away)) return true;
    for (const char* target : kTargets) {
      if (Contains(reason, std::string("of DOCUMENTTYPES failed for library ") + target)) {
        return true;
      }
      if (Lacks(*shape, target, "ZR_OFFICES") &&
          Contains(reason, std::string("table ZR_OFFICES does not exist in library ") + target)) {
        return true;
      }
    }
    return false;
  }
  bool Unexplained(TempInstallation& inst) const {
    for (const auto& row : QueueLeft(inst)) {
      if (!Row(row)) return true;
    }
    return false;
  }
};

// What the pass left that it should not have: "" when nothing. Only the allowed rows may wait;
// a run that ends with status 2 gives only reasons they explain, and one whose rows all arrived
// ends with 0. A row copied without the group the target never has is left out of it as normal
// work, with a warning, and changes no status; nothing else is copied in part. `in_part` learns
// whether the pass left the group out of a row.
std::string Check(TempInstallation& inst, const Pass& pass, const Allowed& allowed, bool& in_part) {
  std::string problems;
  std::string end_line;
  for (const auto& line : LogLinesOf(pass.log)) {
    if (Contains(line, " ends with status ")) {
      end_line = line;
    } else if (StartsWith(line, "Error:") && Contains(line, " was copied to library ")) {
      problems += "  copied in part: " + line + "\n";
    } else if (LeftOutNeverGroup(line, allowed.never_target)) {
      in_part = true;
    }
  }
  const auto left = QueueLeft(inst);
  if (pass.status == 2) {
    const auto colon = end_line.find(": ", end_line.find(" ends with status "));
    const std::string reasons = colon == std::string::npos ? "" : end_line.substr(colon + 2);
    for (const auto& reason : Split(reasons, ';')) {
      if (!allowed.Reason(Trim(reason))) {
        problems +=
            "  the run ended with status 2 for an unexplained reason: " + Trim(reason) + "\n";
      }
    }
  } else if (pass.status != 0) {
    problems += "  the run ended with status " + std::to_string(pass.status) + "\n";
  }
  for (const auto& row : left) {
    if (!allowed.Row(row)) problems += "  still queued and not explained: " + row + "\n";
  }
  for (const char* target : kTargets) {
    if (target != allowed.away) {
      problems += Differences(inst, target, *allowed.shape, allowed.never_target);
    }
  }
  if (!problems.empty()) {
    for (const auto& line : LogLinesOf(pass.log)) {
      if (StartsWith(line, "Error:")) problems += "  log: " + line + "\n";
    }
  }
  return problems;
}

// A seed's shape, drawn from the seed.
Shape ShapeOf(std::uint32_t seed) {
  std::seed_seq seeds{seed, 0x51ed270bu};
  std::mt19937 rng(seeds);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  Shape shape;
  // Odd seeds run with memberships following their people and groups (/IPG).
  shape.memberships = seed % 2 == 1;
  const int batch = below(10);
  shape.batch_size = batch < 4 ? 0 : 1 + batch % 3;
  if (below(4) == 0) shape.excluded = below(2) == 0 ? "DEPARTMENT.DEPT_NAME" : "PEOPLE.PHONE";
  if (below(5) == 0) shape.lacking_table = kTargets[below(2)];
  if (below(5) == 0) shape.lacking_column = kTargets[below(2)];
  shape.looping = below(4) == 0;
  shape.away_percent = below(3) == 0 ? 30 : 0;
  shape.untick_percent = below(3) == 0 ? 40 : 0;
  for (const Change kind : {Change::kSwapKeys, Change::kRefusedRename, Change::kHandOnLaunchName,
                            Change::kRefusedMembershipOrAlias}) {
    if (below(3) == 0) shape.favoured.push_back(kind);
  }
  return shape;
}

std::string Describe(const Shape& shape) {
  std::string text = shape.memberships ? "with /IPG" : "without /IPG";
  if (shape.batch_size > 0) text += ", Batch Size " + std::to_string(shape.batch_size);
  if (!shape.excluded.empty()) text += ", " + shape.excluded + " excluded";
  if (!shape.lacking_table.empty()) text += ", " + shape.lacking_table + " without ZR_OFFICES";
  if (!shape.lacking_column.empty()) {
    text += ", " + shape.lacking_column + " without DOCUMENTTYPES.RETENTION_DAYS";
  }
  if (shape.looping) text += ", looping runs";
  if (shape.away_percent > 0) text += ", targets away now and then";
  if (shape.untick_percent > 0) text += ", tables left out of a round's first pass now and then";
  for (const Change kind : shape.favoured) {
    switch (kind) {
      case Change::kSwapKeys:
        text += ", key swaps";
        break;
      case Change::kRefusedRename:
        text += ", renames refused for a pass";
        break;
      case Change::kHandOnLaunchName:
        text += ", launch method names handed on";
        break;
      case Change::kRefusedMembershipOrAlias:
        text += ", memberships and aliases refused for a pass";
        break;
      default:
        break;
    }
  }
  return text;
}

// The installation as the shape has it, before the first round.
void Prepare(TempInstallation& inst, const Shape& shape) {
  auto exec = [&](const std::string& library, const std::string& sql) {
    if (inst.Exec(library, sql) < 0) throw GeneratorFailure(sql + ": " + inst.last_error());
  };
  if (!shape.excluded.empty()) {
    const auto dot = shape.excluded.find('.');
    exec(kSource, "INSERT INTO DOCSADM.KESTSYNC_EXCLUSION (TBNAME, COLNAME) VALUES (" +
                      Quote(shape.excluded.substr(0, dot)) + ", " +
                      Quote(shape.excluded.substr(dot + 1)) + ")");
  }
  if (!shape.lacking_table.empty()) exec(shape.lacking_table, "DROP TABLE DOCSADM.ZR_OFFICES");
  if (!shape.lacking_column.empty()) {
    exec(shape.lacking_column, "ALTER TABLE DOCSADM.DOCUMENTTYPES DROP COLUMN RETENTION_DAYS");
  }
}

// A looping run during which the rest of the round's changes are made, at target writes chosen
// by the generator; it is ended once they are all made and the queue is drained (or after many
// passes). What it left is for the passes that follow.
void LoopingRun(TempInstallation& inst, int number, const Shape& shape, Generator& generator,
                int during, const Allowed& allowed) {
  auto program = PassProgram(inst, "LOOP" + std::to_string(number), shape);
  program->settings.SaveSetting(kProductName, "General", "Loop_Delay", "1");
  std::string failure;
  int made = 0;
  if (during > 0) generator.Note("(while a looping run works:)");
  program->faults().after_statement = [&](std::int64_t, const std::string& library,
                                          const std::string& sql, bool ran) {
    if (!ran || library == kSource || made >= during || !failure.empty()) return;
    if (!StartsWith(sql, "INSERT") && !StartsWith(sql, "UPDATE") && !StartsWith(sql, "DELETE")) {
      return;
    }
    if (!generator.Chance(30)) return;
    ++made;
    try {
      generator.One();
      generator.KeepNeverGroupAway();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  };
  int passes = 0;
  bool waiting = false;
  program->ui.on_pump = [&] {
    const bool now_waiting =
        StartsWith(program->program->KestSync.LabelStatus.Caption(), "Waiting ");
    if (now_waiting && !waiting) {
      ++passes;
      try {
        generator.DropObstacles("");
      } catch (const std::exception& e) {
        if (failure.empty()) failure = e.what();
      }
      if ((made >= during && !allowed.Unexplained(inst)) || passes >= 30 || !failure.empty()) {
        program->program->run.CancelRequested = true;
      }
    }
    waiting = now_waiting;
  };
  program->Start(Switches(shape, true));
  if (const char* dump = std::getenv("KEST_SOAK_LOGS")) {
    std::ofstream(std::string(dump) + "/loop" + std::to_string(number) + ".log") << program->Log();
  }
  if (!failure.empty()) throw GeneratorFailure(failure);
  // Changes the run gave no moment for are made after it.
  while (made++ < during) generator.One();
  generator.KeepNeverGroupAway();
}

}  // namespace

std::string DescribeSeed(std::uint32_t seed) {
  return Describe(ShapeOf(seed));
}

std::string RunSeed(std::uint32_t seed, const Options& options) {
  const Shape shape = ShapeOf(seed);
  const std::string name = "seed " + std::to_string(seed) + " (" + Describe(shape) + ")";
  try {
    TempInstallation inst;
    Prepare(inst, shape);
    Generator generator(inst, seed, shape);
    std::mt19937 rounds_rng(seed ^ 0x5bd1e995u);
    std::mt19937 untick_rng(seed ^ 0x2545f491u);
    // Each target in turn lacks a group for good.
    const std::string never_target = kTargets[(seed / 2) % std::size(kTargets)];
    int passes = 0;
    for (int round = 0; round <= options.rounds; ++round) {
      generator.BeginRound();
      const bool looping = shape.looping && round > 0;
      std::vector<std::string> done;
      Allowed allowed{&generator.keyless(), &shape, never_target, ""};
      if (round == 0) {
        generator.TouchEverything();
        generator.AddNeverGroup(never_target);
      } else {
        const int before = looping ? options.changes_per_round / 2 : options.changes_per_round;
        for (int i = 0; i < before; ++i) generator.One();
        if (looping) {
          LoopingRun(inst, round, shape, generator, options.changes_per_round - before, allowed);
        }
      }
      generator.KeepNeverGroupAway();
      done = generator.EndRound();
      if (round == 0) {
        done.insert(done.begin(), "every row of LONDON queued, to bring the targets in step; " +
                                      std::string(kNeverGroup) + " added, and kept from " +
                                      never_target);
      }
      // Rows queued for the target that never has the group, whose copy names the group: a
      // person's memberships (and with /IPG the person), a client's entry. One of the round's
      // passes must say it copied one without the group.
      const std::string never = "(SELECT SYSTEM_ID FROM DOCSADM.GROUPS WHERE GROUP_ID = '" +
                                std::string(kNeverGroup) + "')";
      const bool names_never_group =
          inst.Value(kSource,
                     "SELECT COUNT(*) FROM DOCSADM.NEEDS_UPDATING N WHERE TARGET_LIBRARY = '" +
                         never_target + "' AND ((N.TABLE_NAME IN ('DOCSADM.PEOPLEGROUPS'" +
                         (shape.memberships ? ", 'DOCSADM.PEOPLE'" : "") +
                         ") AND N.SID IN (SELECT PEOPLE_SYSTEM_ID FROM DOCSADM.PEOPLEGROUPS WHERE "
                         "GROUPS_SYSTEM_ID = " +
                         never +
                         ")) OR (N.TABLE_NAME = 'DOCSADM.LOOKUP_SECURITY' AND N.SID IN (SELECT "
                         "LOOKUP_ID FROM DOCSADM.LOOKUP_SECURITY WHERE PEOPLE_LINK = " +
                         never + ")))") != "0";
      bool in_part = false;
      // A target away for the round's first pass.
      if (shape.away_percent > 0 &&
          std::uniform_int_distribution<int>(0, 99)(rounds_rng) < shape.away_percent) {
        allowed.away = kTargets[std::uniform_int_distribution<int>(0, 1)(rounds_rng)];
      }
      // Passes until nothing but what may wait is left: a pass takes one batch per table and
      // target.
      auto report = [&](int pass_count, const std::string& problems) {
        std::string text = name + ", round " + std::to_string(round) + ":\n changes:\n";
        for (const auto& d : done) text += "  " + d + "\n";
        return text + " after " + std::to_string(pass_count) + " pass(es):\n" + problems;
      };
      if (!allowed.away.empty()) {
        // The away target's rows wait for it, untouched.
        auto of_away = [&] {
          std::vector<std::string> rows;
          for (const auto& row : QueueLeft(inst)) {
            if (EndsWith(row, " " + allowed.away)) rows.push_back(row);
          }
          return rows;
        };
        const auto before = of_away();
        const Pass pass = RunOnce(inst, ++passes, shape, allowed.away, generator);
        for (const auto& line : LogLinesOf(pass.log)) {
          in_part = in_part || LeftOutNeverGroup(line, never_target);
        }
        if (of_away() != before) {
          return report(1,
                        "  the rows queued for " + allowed.away + " changed while it was away\n");
        }
        allowed.away.clear();
      }
      // The round's first pass (after one a target was away for) ticks only some tables now and
      // then: what it leaves out arrives with the passes that follow, which tick them all.
      std::vector<std::string> ticked;
      if (std::uniform_int_distribution<int>(0, 99)(untick_rng) < shape.untick_percent) {
        for (const char* table : kTickable) {
          if (std::uniform_int_distribution<int>(0, 1)(untick_rng) == 0) ticked.push_back(table);
        }
        if (ticked.empty() || ticked.size() == std::size(kTickable)) ticked = {"PEOPLE"};
        std::string named;
        for (const auto& table : ticked) named += (named.empty() ? "" : ", ") + table;
        done.push_back("(the round's first pass ticks only " + named + ")");
      }
      for (int pass_in_round = 1;; ++pass_in_round) {
        const Pass pass = RunOnce(inst, ++passes, shape, "", generator,
                                  pass_in_round == 1 ? ticked : std::vector<std::string>{});
        const bool more = allowed.Unexplained(inst) && pass_in_round < 40;
        std::string problems = more ? "" : Check(inst, pass, allowed, in_part);
        if (more) {
          for (const auto& line : LogLinesOf(pass.log)) {
            in_part = in_part || LeftOutNeverGroup(line, never_target);
          }
          continue;
        }
        if (names_never_group && !in_part) {
          problems += "  rows naming " + std::string(kNeverGroup) + " were queued for " +
                      never_target + ", and no row was copied without it\n";
        }
        if (!problems.empty()) return report(pass_in_round, problems);
        break;
      }
    }
  } catch (const std::exception& e) {
    return name + ": " + e.what();
  }
  return "";
}

}  // namespace kest::testing::convergence
