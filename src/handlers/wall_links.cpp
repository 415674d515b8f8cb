/*
 * Copies the access rows of one item (a client, matter, person or the like) from a source library
 * to a target and queues the item's documents there for securing. System keys differ between
 * libraries, so the item and its trustees are turned into natural keys while the source is
 * connected and looked up again by those keys in the target. The data dictionary supplies both the
 * columns that identify the item and the path from it to its documents. The steps share members
 * and depend on their order: everything the source has to give is read before the one switch of
 * connection, and the target's rows are deleted only after the item and its trustees have been
 * settled there.
 */
#include "handlers/wall_links.h"

#include <set>
#include <vector>

#include "base/text.h"
#include "core/copied_values.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;
// Names taken from the data dictionary and from VOZARODE_ZODA.TABLE_NAME stand in statements
// as they are; only plain names are taken.
using handlers::IsPlainName;

// Keys per IN list: very long lists are split so that no library refuses the statement.
constexpr std::size_t kKeysPerStatement = 1000;

// The prefix decides which dictionary table describes a table, in any letter case: zr_abc is
// looked up in ZR_DOCSCOLUMN, CLIENT in DOCSCOLUMN.
std::string Dictionary(const std::string& table) {
  return StartsWith(UCase(table), "ZR_") ? "ZR_DOCSCOLUMN" : "DOCSCOLUMN";
}

// The range may run past the end of the keys and is then cut short, so callers can step by a fixed
// size. The keys go into the statement unquoted and must therefore already be whole numbers.
std::string Joined(const std::vector<std::string>& keys, std::size_t from, std::size_t count) {
  std::string list;
  for (std::size_t i = from; i < from + count && i < keys.size(); ++i) {
    list += (list.empty() ? "" : ", ") + keys[i];
  }
  return list;
}

// Changes meaning halfway through: `value` starts as the source's number and TranslateTrustees
// overwrites it with a USER_ID or GROUP_ID, setting `table` and `key_column` with it. A negative
// number is never translated and goes to the target unchanged.
struct Trustee {
  std::string value;   // PERSONORGROUP as a whole number, then the natural key
  std::string rights;  // ACCESSRIGHTS as a whole number
  std::string table;   // PEOPLE or GROUPS; empty for a value below 0
  std::string key_column;
  bool Translated() const { return !table.empty(); }
};

// One key column from the dictionary: `colname` in table `tbname`. For an 'X' column `ftbname` is
// the table whose SYSTEM_ID it holds; only there is it checked and used.
struct KeyColumn {
  std::string tbname, colname, ftbname;
};

// Serves a single run for one item. Each step leaves its result in the members for the next, so
// the private methods work only in the order in which Sync calls them.
class WallLinkSync {
 public:
  // The three strings are kept by reference and must outlive the object, which SyncKestWallLinks
  // ensures by running it within a single expression.
  WallLinkSync(Program& p, const std::string& source, const std::string& target,
               const std::string& thing)
      : p_(p), call_(p, "SyncKestWallLinks"), source_(source), target_(target), thing_(thing) {}

  // Sync also returns false for reasons that are no failed statement, such as an item that waits
  // for its target row; ReportFailure is called only when Failed() says so.
  bool Run() {
    const bool result = Sync();
    const bool failed = call_.Failed();
    if (failed) call_.ReportFailure();
    call_.End({handlers::kUnableToConnectLower, true, false, false, true});
    return result && !failed;
  }

 private:
  // A nonzero setting adds to the target's trustees; zero replaces them.
  bool Appending() const { return p_.KestSync.CheckKestWallLinkReplace.Value() != 0; }

  bool Sync() {
    n_ = handlers::WholeKey(thing_);
    if (!call_.Connect(source_, handlers::kUnableToConnectLower)) return false;
    if (!ReadTrustees()) return false;
    if (usable_ && !TranslateTrustees()) return false;
    if (!IdentifySourceItem()) return false;
    std::vector<std::string> candidates;
    // The item's natural key values, in the order of c_list_. They must be fetched now, because n_
    // identifies the item only in the source.
    if (!call_.Row("SELECT " + select_list_ + " FROM " + from_list_ + " WHERE " + SourceCondition(),
                   static_cast<int>(c_list_.size()), candidates)) {
      return false;
    }
    // From here on the target is the current library; what came from the source lives on in the
    // members and in `candidates`.
    if (!call_.Connect(target_, handlers::kUnableToConnectLower)) return false;
    if (!p_.core.HasWallLink) {
      call_.LogWithSeparator("Error: The VozaRode_Zoda table does not exist in library " +
                             call_.CurrentLibrary());
      return false;
    }
    if (!FindTargetItem(candidates)) return false;
    if (usable_ && !ResolveTrustees()) return false;
    // Without usable source rows there is nothing to append or insert, so the removal is done in
    // both modes and is then the whole job.
    if (!Appending() || !usable_) {
      call_.StatusWithSeparator(
          "Removing any existing row(s) in target library from VozaRode_Zoda");
      // THING alone does not identify an item, since rows of different tables can share a
      // SYSTEM_ID; the table name has to match too. It must be spelled with '{OWNER}.' exactly as
      // WriteTrustees stores it, or old rows would not be found.
      if (!call_.Execute("DELETE FROM [OWNER].VOZARODE_ZODA WHERE THING = " + target_item_ +
                         " AND TABLE_NAME = '{OWNER}." + item_table_ + "'")) {
        return false;
      }
      if (!usable_) return true;
    }
    if (!WriteTrustees()) return false;
    return QueueDocuments();
  }

  // --- the source's trustees ------------------------------------------------------------------
  bool ReadTrustees() {
    std::string count_text;
    if (!call_.Value("SELECT COUNT(*) FROM [OWNER].VOZARODE_ZODA WHERE THING = " + n_,
                     count_text)) {
      return false;
    }
    const std::int32_t count = ValInt(count_text);
    // No rows is a success: usable_ stays false and item_table_ empty, which makes
    // IdentifySourceItem try its own list of tables.
    if (count == 0) {
      call_.StatusWithSeparator("No rows in VozaRode_Zoda for this Thing in source library " +
                                call_.CurrentLibrary());
      return true;
    }
    handlers::Rows rows;
    if (!call_.Query("SELECT PERSONORGROUP, ACCESSRIGHTS, TABLE_NAME FROM [OWNER].VOZARODE_ZODA "
                     "WHERE THING = " +
                         n_,
                     3, rows)) {
      return false;
    }
    std::string table_name;
    for (const auto& r : rows) {
      // Rows that appear between the count and this query are not taken beyond the number counted.
      if (static_cast<std::int32_t>(trustees_.size()) == count) break;
      Trustee t;
      // A value that is not accepted as a number ends the run here, before the target has been
      // touched.
      if (!call_.Number(RowName(), "PERSONORGROUP", r[0], t.value) ||
          !call_.Number(RowName(), "ACCESSRIGHTS", r[1], t.rights)) {
        return false;
      }
      trustees_.push_back(t);
      table_name = r[2];
    }
    // The name after the first dot is the item's table: '{OWNER}.CLIENT' gives CLIENT. The last
    // row read supplies it. If nothing is left, the rows count as unusable and the trustees read
    // are not used.
    const auto dot = table_name.find('.');
    item_table_ = dot == std::string::npos ? table_name : Trim(table_name.substr(dot + 1));
    usable_ = !item_table_.empty();
    if (usable_ && !IsPlainName(item_table_)) {
      call_.LogWithSeparator("Error: The VozaRode_Zoda row names the table '" + table_name +
                             "', which is not a table name - cannot continue");
      return false;
    }
    return true;
  }

  // Replaces each source number by the natural key behind it. PEOPLE is asked first and GROUPS
  // only when it gives nothing: 1234 with USER_ID ADMIN becomes value ADMIN, table PEOPLE, key
  // column USER_ID. A number found in neither ends the run.
  bool TranslateTrustees() {
    for (auto& t : trustees_) {
      // An empty `table` marks these values as untranslated, and ResolveTrustees passes them on as
      // they are.
      if (Val(t.value) < 0) continue;
      call_.StatusWithSeparator("Getting Source PersonOrGroup ID for " + t.value);
      std::string key;
      if (!call_.Value("SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + t.value, key)) {
        return false;
      }
      if (!key.empty()) {
        t.table = "PEOPLE";
        t.key_column = "USER_ID";
      } else {
        if (!call_.Value("SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + t.value, key)) {
          return false;
        }
        if (key.empty()) {
          call_.Log("Error: Could not determine the PersonOrGroup for this VozaRode_Zoda row");
          return false;
        }
        t.table = "GROUPS";
        t.key_column = "GROUP_ID";
      }
      // Overwritten only now, because both lookups above need the number.
      t.value = key;
      call_.LogWithSeparator(t.key_column + " " + t.value + " has been found in " + t.table);
    }
    return true;
  }

  // --- the walled item ------------------------------------------------------------------------
  // Finds the item in the source through its table's candidate key: the table from the rows, or
  // without usable rows first CLIENT, then MATTER.
  bool IdentifySourceItem() {
    const std::vector<std::string> attempts = usable_
                                                  ? std::vector<std::string>{item_table_}
                                                  : std::vector<std::string>{"CLIENT", "MATTER"};
    for (const auto& table : attempts) {
      // DescribeKey and SourceCondition work on item_table_, so each attempt sets it; after a
      // match it stays on the table that holds the item.
      item_table_ = table;
      call_.LogWithSeparator("Getting Key information for Thing " + thing_ + " in table " + table);
      if (!DescribeKey()) return false;
      call_.StatusWithSeparator("Getting source System_ID for Thing from table " + table);
      std::string count;
      // The count runs over the joined tables, so an item whose 'X' column points to no row counts
      // as not found.
      if (!call_.Value("SELECT COUNT(*) FROM " + from_list_ + " WHERE " + SourceCondition(),
                       count)) {
        return false;
      }
      if (Val(count) != 0) return true;
    }
    call_.LogWithSeparator("Error: Unable to identify the source row in library " +
                           call_.CurrentLibrary());
    return false;
  }

  // The item table's candidate-key columns from the data dictionary, following each 'X' column
  // to the table it refers to, and the select list, FROM list and joins built from them.
  bool DescribeKey() {
    // With two attempts this runs twice, and columns left from CLIENT would spoil the key of
    // MATTER.
    c_list_.clear();
    x_list_.clear();
    std::set<std::string> read;
    std::string table = item_table_;
    std::size_t next_x = 0;
    // x_list_ is both a result and the queue of tables still to read, with next_x as the read
    // position. If MATTER has the 'C' column MATTER_ID and the 'X' column CLIENT_ID, the next
    // round reads CLIENT and adds its 'C' columns; the loop ends when no 'X' column is left to
    // follow.
    while (true) {
      // Stops circular references, which would keep the loop going forever. A table reached by two
      // paths is refused as well: the FROM list has no aliases and cannot name it twice.
      if (!read.insert(UCase(table)).second) {
        call_.LogWithSeparator("Error: The key columns of table " + item_table_ +
                               " lead to table " + table + " more than once - cannot continue");
        return false;
      }
      handlers::Rows rows;
      if (!call_.Query("SELECT COLNAME, TBNAME, FTBNAME, CMSKEY FROM [OWNER]." + Dictionary(table) +
                           " WHERE TBNAME = '" + call_.Literal(table) +
                           "' AND CMSKEY IN ('C', 'X')",
                       4, rows)) {
        return false;
      }
      for (const auto& r : rows) {
        if (r[0].empty()) continue;
        const KeyColumn column{Trim(r[1]), Trim(r[0]), Trim(r[2])};
        // These names enter the statements unquoted, so each one used must be plain. A 'C' column
        // refers to no other table, and its `ftbname` is not looked at.
        if (!IsPlainName(column.tbname) || !IsPlainName(column.colname) ||
            (r[3] == "X" && !IsPlainName(column.ftbname))) {
          call_.LogWithSeparator("Error: The data dictionary describes the key of table " + table +
                                 " with names that are not plain - cannot continue");
          return false;
        }
        (r[3] == "C" ? c_list_ : x_list_).push_back(column);
      }
      if (next_x == x_list_.size()) break;
      table = x_list_[next_x++].ftbname;
    }
    if (c_list_.empty()) {
      call_.LogWithSeparator(
          "Error: Unable to identify SQL List syntax for selecting this item - cannot continue");
      return false;
    }
    select_list_.clear();
    for (const auto& c : c_list_) {
      select_list_ +=
          (select_list_.empty() ? "" : ", ") + std::string("[OWNER].") + c.tbname + "." + c.colname;
    }
    // For MATTER with an 'X' column CLIENT_ID this gives FROM [OWNER].MATTER, [OWNER].CLIENT and
    // the join AND [OWNER].CLIENT.SYSTEM_ID = [OWNER].MATTER.CLIENT_ID. joins_ begins with AND, so
    // it can only follow another condition.
    from_list_ = "[OWNER]." + item_table_;
    joins_.clear();
    for (const auto& x : x_list_) {
      from_list_ += ", [OWNER]." + x.ftbname;
      joins_ += " AND [OWNER]." + x.ftbname + ".SYSTEM_ID = [OWNER]." + x.tbname + "." + x.colname;
    }
    return true;
  }

  // Valid in the source only, as n_ is the source's SYSTEM_ID; FindTargetItem builds its condition
  // from natural keys instead.
  std::string SourceCondition() const {
    return "[OWNER]." + item_table_ + ".SYSTEM_ID = " + n_ + joins_;
  }

  // Looks the item up by its natural key, pairing candidates[i] with c_list_[i], and stores its
  // SYSTEM_ID in target_item_. The FROM list and joins were built from the source's dictionary and
  // are used unchanged here.
  bool FindTargetItem(const std::vector<std::string>& candidates) {
    std::string condition;
    for (std::size_t i = 0; i < c_list_.size(); ++i) {
      condition += (i ? " AND " : "") + std::string("[OWNER].") + c_list_[i].tbname + "." +
                   c_list_[i].colname + " = '" + call_.Literal(candidates[i]) + "'";
    }
    condition += joins_;
    call_.StatusWithSeparator("Getting target System_ID for Thing from table " + item_table_);
    std::string count;
    if (!call_.Value("SELECT COUNT(*) FROM " + from_list_ + " WHERE " + condition, count)) {
      return false;
    }
    if (Val(count) == 0) {
      // An item queued for the target will arrive: its trustees wait for it.
      bool queued = false;
      if (!call_.Queued(source_, item_table_, n_, queued)) return false;
      if (queued) {
        call_.Waits(RowName(), "the " + item_table_ + " row " + n_ + " of library " + source_);
        return false;
      }
      call_.StatusWithSeparator("Error: Could not identify the target " + item_table_ +
                                " for this VozaRode_Zoda row where " + Unprotect(condition));
      return false;
    }
    std::string id;
    if (!call_.Value("SELECT [OWNER]." + item_table_ + ".SYSTEM_ID FROM " + from_list_ + " WHERE " +
                         condition,
                     id)) {
      return false;
    }
    target_item_ = handlers::WholeKey(id);
    return true;
  }

  // --- the target's trustees ------------------------------------------------------------------
  // Every trustee is found in the target before the item's trustees change there. One that is
  // queued for the target makes them wait for it. One that nothing will bring is left out,
  // which opens the item to fewer than the source allows; but an item left without a trustee
  // would be open to everyone, and keeps what it has.
  bool ResolveTrustees() {
    // Fills target_trustees_ with one entry per trustee, at the same index as in trustees_. `ids`
    // has entries for the translated ones only, so its iterator moves only for those: trustees -1,
    // ADMIN and STAFF with ids 1001 and empty give -1, 1001 and empty.
    std::vector<handlers::Reference> references;
    for (const auto& t : trustees_) {
      if (t.Translated()) references.push_back({t.table, t.key_column, t.value});
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, RowName(), references, ids)) return false;
    std::vector<handlers::Reference> lacked;
    auto id = ids.begin();
    for (auto& t : trustees_) {
      if (!t.Translated()) {
        target_trustees_.push_back(t.value);
        continue;
      }
      call_.StatusWithSeparator("Getting Target System_ID for " + t.key_column + " " + t.value);
      target_trustees_.push_back(*id++);
      // The empty entry stays in the list to keep the indexes aligned; WriteTrustees skips it.
      if (target_trustees_.back().empty()) {
        call_.StatusWithSeparator("Error: could not identify the target " + t.table +
                                  " for this VozaRode_Zoda row where " + t.key_column + " = '" +
                                  t.value + "'");
        lacked.push_back({t.table, t.key_column, t.value});
      }
    }
    // An untranslated trustee is never counted as lacking, so one negative value is enough to go
    // on. The list is not empty here, because usable_ requires a row that names the table.
    if (lacked.size() == trustees_.size()) {
      call_.NoTrusteeLeft(RowName(), item_table_ + " target item " + target_item_, lacked);
      return false;
    }
    for (const auto& r : lacked) call_.Lacks(RowName(), r, false);
    return true;
  }

  // False when a statement did not run; the loop stops there (see call_.Failed()).
  bool WriteTrustees() {
    const std::string table_name = "'{OWNER}." + item_table_ + "'";
    for (std::size_t i = 0; i < trustees_.size(); ++i) {
      const Trustee& t = trustees_[i];
      const std::string& trustee = target_trustees_[i];
      if (trustee.empty()) continue;
      // Replace mode has already emptied the item's rows. When appending, the trustee's old row
      // must go first, or it would stand beside the new one with possibly different rights.
      if (Appending()) {
        call_.StatusWithSeparator(
            "Deleting any matching row that exists in target library from VozaRode_Zoda");
        if (!call_.Execute("DELETE FROM [OWNER].VOZARODE_ZODA WHERE THING = " + target_item_ +
                           " AND TABLE_NAME = " + table_name + " AND PERSONORGROUP = " + trustee)) {
          return false;
        }
      }
      call_.StatusWithSeparator("Inserting new row into VozaRode_Zoda in target library.");
      // Where the target has the origin columns, the row also records the item's key in the source
      // and the SYSTEM_ID under which REMOTE_LIBRARIES lists the source. That number has to be
      // looked up, which is why this form inserts from a SELECT.
      const std::string insert =
          p_.queue.LinkOrgColumnsCount != 0
              ? "INSERT INTO [OWNER].VOZARODE_ZODA (PERSONORGROUP, ACCESSRIGHTS, THING, "
                "TABLE_NAME, ORG_THING, ORG_LIBRARY) SELECT " +
                    trustee + ", " + t.rights + ", " + target_item_ + ", " + table_name + ", " +
                    n_ + ", SYSTEM_ID FROM [OWNER].REMOTE_LIBRARIES WHERE LIBRARY_NAME = '" +
                    call_.Literal(source_) + "'"
              : "INSERT INTO [OWNER].VOZARODE_ZODA (PERSONORGROUP, ACCESSRIGHTS, THING, "
                "TABLE_NAME) VALUES(" +
                    trustee + ", " + t.rights + ", " + target_item_ + ", " + table_name + ")";
      if (!call_.Execute(insert)) return false;
      call_.Separator();
    }
    return true;
  }

  // How the log names the trustees of the item.
  std::string RowName() const { return "VOZARODE_ZODA row " + n_; }

  // --- the documents --------------------------------------------------------------------------
  // The keys read by `query_head` + " IN (" + keys + ")" for all keys, a list at a time; each
  // value as a whole number, empty values left out.
  bool ReadKeys(const std::string& query_head, const std::vector<std::string>& keys,
                std::vector<std::string>& found) {
    // Cleared before `keys` is read, so the two must not be the same vector; QueueDocuments uses a
    // separate one and assigns it afterwards.
    found.clear();
    // 2500 keys take three statements, with 1000, 1000 and 500 keys.
    for (std::size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
      std::vector<std::string> values;
      if (!call_.List(query_head + " IN (" + Joined(keys, from, kKeysPerStatement) + ")", values)) {
        return false;
      }
      for (const auto& v : values) {
        if (!v.empty()) found.push_back(handlers::WholeKey(v));
      }
    }
    return true;
  }

  // Walks from the item's table along 'X' columns to PROFILE and queues the documents found.
  bool QueueDocuments() {
    call_.LogWithSeparator("Adding documents to Needs_Securing for this thing in library " +
                           call_.CurrentLibrary());
    std::string walk = item_table_;
    std::vector<std::string> keys = {target_item_};
    // People reach their documents through PROFILE.AUTHOR rather than through the dictionary walk.
    if (UCase(walk) == "PEOPLE") {
      std::vector<std::string> documents;
      if (!call_.List("SELECT DOCNUMBER FROM [OWNER].PROFILE WHERE AUTHOR = " + target_item_,
                      documents)) {
        return false;
      }
      // A person without documents has none to queue: the person's own key is no document.
      keys.clear();
      for (const auto& d : documents) {
        if (!d.empty()) keys.push_back(handlers::WholeKey(d));
      }
      walk = "PROFILE";
    } else {
      std::set<std::string> walked;
      while (!walk.empty() && !keys.empty() && UCase(walk) != "PROFILE") {
        // Ends the walk when the references lead back to a table already visited.
        if (!walked.insert(UCase(walk)).second) break;
        handlers::Rows rows;
        // Goes the opposite way from DescribeKey: it looks for a table whose 'X' column refers to
        // the current one. From CLIENT that may be MATTER by its CLIENT_ID, and from there
        // PROFILE.
        if (!call_.Query("SELECT COLNAME, TBNAME FROM [OWNER]." + Dictionary(walk) +
                             " WHERE FCOLNAME = 'SYSTEM_ID' AND FTBNAME = '" + call_.Literal(walk) +
                             "' AND CMSKEY = 'X'",
                         2, rows)) {
          return false;
        }
        if (rows.empty()) break;
        const std::string key_column = Trim(rows[0][0]);
        const std::string next = Trim(rows[0][1]);
        if (!IsPlainName(key_column) || !IsPlainName(next)) break;
        walk = next;
        // Each round turns the keys of one table into those of the next; documents are known by
        // DOCNUMBER, rows of other tables by SYSTEM_ID.
        const std::string id_column = UCase(walk) == "PROFILE" ? "DOCNUMBER" : "SYSTEM_ID";
        std::vector<std::string> found;
        if (!ReadKeys("SELECT " + id_column + " FROM [OWNER]." + walk + " WHERE " + key_column,
                      keys, found)) {
          return false;
        }
        keys = found;
      }
    }
    // A walk that broke off before PROFILE ends here too. It still counts as success, since the
    // trustees are already written.
    if (UCase(walk) != "PROFILE" || keys.empty()) {
      call_.StatusWithSeparator(
          "No documents found for this wall - nothing to add to NEEDS_SECURING");
      return true;
    }
    for (std::size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
      const std::string list = Joined(keys, from, kKeysPerStatement);
      // Entries already waiting are removed first so that no document is queued twice; the new
      // ones start with STATUS and RETRY_COUNT at 0.
      if (!call_.Execute("DELETE FROM [OWNER].NEEDS_SECURING WHERE SID IN (" + list + ")") ||
          !call_.Execute("INSERT INTO [OWNER].NEEDS_SECURING (SID, DOCSTATUS, STATUS, LOCKED_BY, "
                         "RETRY_COUNT, TABLE_NAME) SELECT DOCNUMBER, STATUS, 0, '', 0, "
                         "'[OWNER].PROFILE' FROM [OWNER].PROFILE WHERE DOCNUMBER IN (" +
                         list + ")")) {
        return false;
      }
    }
    return true;
  }

  Program& p_;
  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string& thing_;
  std::string n_;  // thing as a whole number
  std::vector<Trustee> trustees_;
  // Runs parallel to trustees_; an empty entry is a trustee the target lacks.
  std::vector<std::string> target_trustees_;  // each trustee's PERSONORGROUP in the target
  std::string item_table_;
  bool usable_ = false;  // the source holds trustee rows that name the item's table
  // The 'C' columns, whose values identify the item, and the 'X' columns, which join the tables
  // holding them.
  std::vector<KeyColumn> c_list_, x_list_;
  std::string select_list_, from_list_, joins_;
  // The item's SYSTEM_ID in the target, set by FindTargetItem; the deletes and inserts are keyed
  // on it.
  std::string target_item_;
};

}  // namespace

bool SyncKestWallLinks(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& thing) {
  // Returns before a HandlerCall exists, so an empty argument yields false without connecting or
  // reporting.
  if (handlers::AnyEmpty({source_library, target_library, thing})) return false;
  return WallLinkSync(p, source_library, target_library, thing).Run();
}

}  // namespace kest
