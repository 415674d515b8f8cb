/*
 * Runs SQL against the library that is current on the shared Program to clear orphaned rows, alter
 * the data dictionary temporarily and put parent rows back in the queue. The orphan steps collect
 * names in the source, switch the connection to delete by those names in the target, then switch
 * back, so the order of ConnectLibrary calls decides which database a statement hits. The
 * dictionary switch is a pair: applying it records what it changed, and the undo relies on that
 * record alone. Results and row counts are read from Program before Release is called.
 */
#include "queue/queue_steps.h"

#include <set>

#include "base/text.h"
#include "core/library_connection.h"
#include "core/log.h"
#include "core/program.h"
#include "core/run_sql.h"
#include "core/sql_results.h"
#include "core/table_test.h"

namespace kest {

namespace {

// Non-empty values of a one-column result as quoted SQL literals, joined by ", ". With `table`,
// a key the target holds as another row's, whose rename waits for it, is left out: the target's
// row of that key is not this row's.
std::string QuotedList(Program& p, const std::vector<std::string>& values,
                       const std::string& table = "") {
  std::string list;
  for (const auto& v : values) {
    // Blank values never reach the list, so a result of only blanks gives "" and callers can test
    // for empty before building an IN clause, which must not be empty.
    if (Trim(v).empty()) continue;
    if (!table.empty() && p.rowcopy.PendingRenamesInTarget.KeyGivenUp(table, v)) continue;
    if (!list.empty()) list += ", ";
    list += "'" + ResolveQuotes(p, v) + "'";
  }
  return list;
}

// Doubles as the column filter for both the switch and its undo; DOCTYPELINK and MATTEMPLINK give
// 'DOCTYPELINK', 'MATTEMPLINK'.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) {
    if (!list.empty()) list += ", ";
    list += "'" + Quoted(n) + "'";
  }
  return list;
}

void DropQueuedOrphans(Program& p, const std::string& table_name) {
  const std::string t = Quoted(table_name);
  // The queue may hold the table name plain or with the [OWNER]. prefix, so both forms are
  // matched. There is no condition on target or status: a row goes for every target library once
  // its SID is neither a person nor a group.
  RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING WHERE (TABLE_NAME = '" + t +
                "' OR TABLE_NAME = '[OWNER]." + t +
                "') AND SID NOT IN (SELECT SYSTEM_ID FROM [OWNER].PEOPLE) AND SID NOT IN (SELECT "
                "SYSTEM_ID FROM [OWNER].GROUPS)");
  Release(p);
}

// The link columns that the dictionary switch makes part of each table's candidate key.
const std::vector<std::string> kSubcatmapLinks = {"DOCTYPELINK", "SUBCATLINK", "MATLINK"};
const std::vector<std::string> kDtmapLinks = {"DOCTYPELINK", "MATTEMPLINK"};

// Marks the foreign columns `columns` of `table` as part of its candidate key; returns the
// columns the switch changed, in the order of `columns`.
std::vector<std::string> SwitchColumns(Program& p, const std::string& table,
                                       const std::vector<std::string>& columns) {
  // The look-up and the update share this condition, so the names read are those the update is
  // about to change.
  const std::string where =
      " WHERE TBNAME = '" + table + "' AND CMSKEY = 'F' AND COLNAME IN (" + NameList(columns) + ")";
  // Has to run before the update: afterwards these rows carry 'X' and the condition on 'F' would
  // no longer find them.
  RunSQL(p, "SELECT COLNAME FROM [OWNER].DOCSCOLUMN" + where);
  std::set<std::string> found;
  for (const auto& name : ReadColumn(p)) found.insert(UCase(Trim(name)));
  RunSQL(p, "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'X'" + where);
  const bool changed = RowsAffected(p) != 0;
  Release(p);
  // Columns that were already 'X' are not reported, so the undo leaves them alone. If DOCTYPELINK
  // is 'F' and MATTEMPLINK already 'X', only DOCTYPELINK is returned and later set back to 'F'.
  if (!changed) return {};
  std::vector<std::string> noted;
  for (const auto& c : columns) {
    if (found.count(c) != 0) noted.push_back(c);
  }
  // The look-up failed but the switch ran: undo it for every column it may have changed.
  return noted.empty() ? columns : noted;
}

}  // namespace

// Finds the source groups that have no members and removes the memberships of the same groups in
// the target. Groups are matched by GROUP_ID, and the target's own SYSTEM_ID is looked up there,
// so the two libraries need not number their groups alike.
void CleanUpMembershipOrphans(Program& p, const std::string& source_library,
                              const std::string& target_library, const std::string& table_name) {
  SetStatus(p, "Preparing " + table_name);
  Separator(p);
  DropQueuedOrphans(p, table_name);
  RunSQL(p,
         "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID NOT IN (SELECT GROUPS_SYSTEM_ID FROM "
         "[OWNER].PEOPLEGROUPS)");
  const std::string groups = QuotedList(p, ReadColumn(p), "GROUPS");
  // Returns before the connection is switched, so the source is still current.
  if (groups.empty()) return;
  ConnectLibrary(p, target_library);
  RunSQL(p,
         "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID IN (SELECT SYSTEM_ID FROM "
         "[OWNER].GROUPS WHERE GROUP_ID IN (" +
             groups + "))");
  Release(p);
  ConnectLibrary(p, source_library);
}

void CleanUpLookupSecurityOrphans(Program& p) {
  WriteLog(p, "Cleaning up Lookup_Security item(s) in library " + CurrentLibraryName(p));
  Separator(p);
  RunSQL(p,
         "SELECT DISTINCT DT.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS LEFT OUTER JOIN "
         "[OWNER].DOCSTABLE DT ON DT.SYSTEM_ID = LS.TBL_LINK");
  std::vector<std::string> tables;
  for (const auto& name : ReadColumn(p)) {
    // The outer join yields a NULL table name for a TBL_LINK without a DOCSTABLE row; such entries
    // are skipped, as there is no table to check them against.
    if (!Trim(name).empty()) tables.push_back(Trim(name));
  }
  // The names were gathered in full first, because the loop runs its own statements on the same
  // Program.
  for (const auto& table : tables) {
    RunSQL(p,
           "DELETE FROM [OWNER].LOOKUP_SECURITY WHERE TBL_LINK = (SELECT SYSTEM_ID FROM "
           "[OWNER].DOCSTABLE WHERE TABLE_NAME = '" +
               Quoted(table) + "') AND LOOKUP_ID NOT IN (SELECT SYSTEM_ID FROM [OWNER]." + table +
               ")");
    Release(p);
  }
}

void CleanUpAliasOrphans(Program& p, const std::string& source_library,
                         const std::string& target_library, const std::string& table_name) {
  SetStatus(p, "Preparing " + table_name);
  Separator(p);
  DropQueuedOrphans(p, table_name);
  RunSQL(p,
         "SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID NOT IN (SELECT PERSONORGROUP FROM "
         "[OWNER].NETWORK_ALIASES)");
  // Both lists are read while the source is current; the deletes below run in the target.
  const std::string groups = QuotedList(p, ReadColumn(p), "GROUPS");
  RunSQL(p,
         "SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PERSONORGROUP FROM "
         "[OWNER].NETWORK_ALIASES)");
  const std::string users = QuotedList(p, ReadColumn(p), "PEOPLE");
  // One empty list is not enough to stop: the other kind may still have aliases to remove, so each
  // delete has its own check.
  if (groups.empty() && users.empty()) return;
  ConnectLibrary(p, target_library);
  if (!groups.empty()) {
    RunSQL(p,
           "DELETE FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP IN (SELECT SYSTEM_ID FROM "
           "[OWNER].GROUPS WHERE GROUP_ID IN (" +
               groups + "))");
    Release(p);
  }
  if (!users.empty()) {
    RunSQL(p,
           "DELETE FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP IN (SELECT SYSTEM_ID FROM "
           "[OWNER].PEOPLE WHERE USER_ID IN (" +
               users + "))");
    Release(p);
  }
  ConnectLibrary(p, source_library);
}

void ApplyDictionarySwitch(Program& p, const std::string& table_name, DictionarySwitch& changed) {
  const std::string table = UCase(table_name);
  if (table == "SUBCATMAP") {
    changed.subcatmap_columns = SwitchColumns(p, "SUBCATMAP", kSubcatmapLinks);
  } else if (table == "DTMAP") {
    changed.dtmap_columns = SwitchColumns(p, "DTMAP", kDtmapLinks);
    RunSQL(p,
           "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = '' WHERE TBNAME = 'DTMAP' AND CMSKEY = 'C' AND "
           "COLNAME = 'DTMAP_ID'");
    // Remembered only if a row really changed from 'C', so the undo does not make DTMAP_ID a key
    // where it was none before.
    changed.dtmap_id = RowsAffected(p) != 0;
    Release(p);
  }
}

void UndoDictionarySwitch(Program& p, const std::string& source_library,
                          const std::string& table_name, DictionarySwitch& changed) {
  if (!changed.Active()) return;
  // The batch may have left another library current, and the switched rows are in the source.
  ConnectLibrary(p, source_library);
  auto undo_links = [&](const std::string& table, const std::vector<std::string>& columns) {
    if (columns.empty()) return;
    // Only rows still at 'X' are put back, so a column given another key type in the meantime
    // keeps it.
    RunSQL(p, "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'F' WHERE TBNAME = '" + table +
                  "' AND CMSKEY = 'X' AND COLNAME IN (" + NameList(columns) + ")");
    Release(p);
  };
  undo_links("SUBCATMAP", changed.subcatmap_columns);
  undo_links("DTMAP", changed.dtmap_columns);
  if (changed.dtmap_id) {
    // Oracle stores the empty key as NULL: find the row in either form.
    RunSQL(p,
           "UPDATE [OWNER].DOCSCOLUMN SET CMSKEY = 'C' WHERE TBNAME = 'DTMAP' AND (CMSKEY = '' OR "
           "CMSKEY IS NULL) AND COLNAME = 'DTMAP_ID'");
    Release(p);
  }
  // Clearing the record makes a second call return at once.
  changed = {};
}

// Compares the source's THING values with the ORG_THING values the target recorded for that
// source. Once connected to the target it does not switch back, so a caller needing the source
// must reconnect.
void RemoveObsoleteWallLinks(Program& p, const std::string& source_library,
                             const std::string& target_library, const std::string& table_name) {
  if (table_name != "VOZARODE_ZODA" || !ConnectLibrary(p, source_library)) return;
  SetStatus(p, "Fetching " + table_name + " items from source library " + CurrentLibraryName(p));
  Separator(p);
  RunSQL(p, "SELECT DISTINCT THING FROM [OWNER].VOZARODE_ZODA ORDER BY THING");
  std::set<std::int32_t> source_things;
  for (const auto& thing : ReadColumn(p)) {
    if (!Trim(thing).empty()) source_things.insert(ValInt(thing));
  }
  // With an empty set every linked target row would count as obsolete and be deleted, so nothing
  // is removed.
  if (source_things.empty()) return;
  if (!ConnectLibrary(p, target_library)) return;

  RunSQL(p,
         "SELECT COUNT(*) FROM [OWNER].DOCSCOLUMN WHERE COLNAME IN ('ORG_THING', 'ORG_LIBRARY')");
  p.queue.LinkOrgColumnsCount = ValInt(FirstValue(p));
  Release(p);
  // The count is stored before this exit, so it is refreshed even when the clean-up stops here;
  // the next query needs those columns.
  if (p.queue.LinkOrgColumnsCount == 0) return;

  SetStatus(p, "Fetching " + table_name + " items from target library " + CurrentLibraryName(p));
  Separator(p);
  RunSQL(p,
         "SELECT DISTINCT ORG_THING, THING FROM [OWNER].VOZARODE_ZODA WHERE ORG_LIBRARY = (SELECT "
         "SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
             Quoted(source_library) + "') ORDER BY ORG_THING");
  std::string obsolete;
  for (const auto& row : ReadRows(p, 2)) {
    // With source things 5 and 7, target rows (ORG_THING 5, THING 105) and (6, 106) leave only 106
    // in the list: the test uses the source's number, the delete the target's.
    if (Trim(row[0]).empty() || source_things.count(ValInt(row[0])) != 0) continue;
    if (!obsolete.empty()) obsolete += ", ";
    obsolete += FormatWhole(Val(row[1]));
  }
  if (obsolete.empty()) return;
  SetStatus(
      p, "Removing obsolete " + table_name + " rows from target library " + CurrentLibraryName(p));
  Separator(p);
  RunSQL(p, "DELETE FROM [OWNER].VOZARODE_ZODA WHERE THING IN(" + obsolete +
                ") AND ORG_THING IS NOT NULL");
  Release(p);
}

// PEOPLE is tried first and GROUPS only when no person has the SID. The SID goes into the SQL
// unquoted, so it must be a whole number.
std::string RequeueParent(Program& p, const std::string& target_library, const std::string& sid) {
  std::string parent;
  RunSQL(p, "SELECT COUNT(*) FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + sid);
  if (ValInt(FirstValue(p)) != 0) parent = "PEOPLE";
  Release(p);
  if (parent.empty()) {
    RunSQL(p, "SELECT COUNT(*) FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + sid);
    if (ValInt(FirstValue(p)) != 0) parent = "GROUPS";
    Release(p);
  }
  const std::string target = Quoted(target_library);
  if (parent.empty()) {
    RunSQL(p, "DELETE FROM [OWNER].NEEDS_UPDATING WHERE SID = " + sid +
                  " AND TABLE_NAME = '[OWNER].PEOPLEGROUPS' AND TARGET_LIBRARY = '" + target + "'");
    Release(p);
    return "";
  }
  return QueueForTarget(p, target_library, parent, sid) ? parent : "";
}

bool QueueForTarget(Program& p, const std::string& target_library, const std::string& table,
                    const std::string& sid) {
  const std::string target = Quoted(target_library);
  RunSQL(p, "SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE SID = " + sid +
                " AND TABLE_NAME = '[OWNER]." + table + "' AND TARGET_LIBRARY = '" + target + "'");
  // A row of any status counts, including a locked one, so no second row is added beside it.
  const bool queued = ValInt(FirstValue(p)) != 0;
  Release(p);
  if (queued) return true;
  RunSQL(p,
         "INSERT INTO [OWNER].NEEDS_UPDATING (TARGET_LIBRARY, SID, STATUS, LOCKED_BY, TABLE_NAME, "
         "OLD_CANDIDATE_KEY, RETRY_COUNT, LAST_UPDATE) VALUES('" +
             target + "', " + sid + ", 0, '', '[OWNER]." + table + "', '', 0, GETUTCDATE())");
  // Read before Release, while the insert is still the last statement.
  const bool failed = LastStatementFailed(p);
  Release(p);
  return !failed;
}

}  // namespace kest
