#include "handlers/lookup_security.h"

#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/statement_template.h"

namespace kest {

namespace {

using handlers::HandlerCall;

struct Trustee {
  std::string name;    // USER_ID or GROUP_ID, as read
  std::string access;  // a whole number
  std::string table;
  bool person;
};

class LookupSecuritySync {
 public:
  LookupSecuritySync(Program& p, const std::string& source, const std::string& target,
                     std::int32_t lookup_id)
      : p_(p),
        call_(p, "SyncLookupSecurity", handlers::KeptCaption::kNone),
        source_(source),
        target_(target),
        id_(FormatWhole(lookup_id)) {}

  // An unexpected error is left to RunSQL's own log lines: no error report.
  bool Run() {
    const bool result = Sync();
    call_.End({""});
    return result && !call_.Failed();
  }

 private:
  bool Sync() {
    if (!call_.Connect(source_, handlers::kUnableToConnect)) return false;
    const std::string source_name = call_.CurrentLibrary();
    call_.LogWithSeparator("Checking for Lookup_Security item(s) for Lookup_ID " + id_ +
                           " in library " + source_name);
    if (!ReadTrustees(true) || !ReadTrustees(false)) return false;
    std::string table;
    if (trustees_.empty()) {
      call_.LogWithSeparator("No items found for this Lookup entry");
      // The change that took the entry's last trustee was queued to reach the targets: their
      // restriction goes too, when they have one.
      if (!TableOfEntry(table)) return false;
      if (table.empty()) return true;
    } else {
      table = trustees_.front().table;
      call_.StatusWithSeparator("There are " + FormatWhole(static_cast<double>(trustees_.size())) +
                                " Lookup_Security item(s) found in Library " + source_name +
                                " for " + table + " Lookup_ID " + id_);
    }
    handlers::NamedValues keys;
    if (!SourceKeys(table, keys)) return false;
    if (WaitsForRenameOf(p_, "LOOKUP_SECURITY row " + id_, table, id_)) return false;
    // A key of the entry that the target holds as the copy of another row until that row's
    // queued rename arrives (the entry took a key given up): the trustees wait for it, not go
    // onto that row's entry.
    for (const auto& [name, value] : keys) {
      if (WaitsForRename(p_, "LOOKUP_SECURITY row " + id_, table, name, value)) return false;
    }

    if (!call_.Connect(target_, "")) {
      call_.LogWithSeparator("Error: Cannot connect to target library " + target_);
      return false;
    }
    call_.LogWithSeparator("Preparing SQL Statement to find matching row");
    std::string value;
    const bool found_link = call_.Value(
        "SELECT SYSTEM_ID FROM [OWNER].DOCSTABLE WHERE TABLE_NAME = '" + call_.Literal(table) + "'",
        value);
    const std::int32_t link = ValInt(value);
    if (!found_link || link == 0) {
      call_.LogWithSeparator("Error: Unable to locate Dictionary information for table " + table);
      return false;
    }
    const std::int32_t entry = TargetEntry(table, keys);
    if (entry == 0 && trustees_.empty() && !call_.Failed() && !refused_) return true;
    if (entry == 0) {
      // A lookup row queued for the target will arrive: its trustees wait for it.
      bool queued = false;
      if (!call_.Failed() && !refused_ && !call_.Queued(source_, table, id_, queued)) {
        return false;
      }
      if (queued) {
        call_.Waits(RowName(), "the " + table + " row " + id_ + " of library " + source_);
        return false;
      }
      call_.LogWithSeparator("Error: Unable to locate " + table + " target item " + id_);
      return false;
    }

    // Every trustee is found before the entry's trustees go. One that is queued for the target
    // makes them wait for it; one that nothing will bring is left out, which grants less than
    // the source does, never more.
    std::vector<handlers::Reference> references;
    for (const auto& t : trustees_) {
      references.push_back(t.person ? handlers::Reference{"PEOPLE", "USER_ID", t.name}
                                    : handlers::Reference{"GROUPS", "GROUP_ID", t.name});
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, RowName(), references, ids)) return false;
    std::vector<const Trustee*> granted;
    std::vector<handlers::Reference> lacked;
    for (std::size_t i = 0; i < trustees_.size(); ++i) {
      if (ids[i].empty()) {
        lacked.push_back(references[i]);
      } else {
        granted.push_back(&trustees_[i]);
      }
    }
    const std::string target_entry = FormatWhole(entry);
    if (!trustees_.empty() && granted.empty()) {
      call_.NoTrusteeLeft(RowName(), table + " target item " + target_entry, lacked);
      return false;
    }
    for (const auto& r : lacked) call_.LeavesOut(RowName(), r, true);

    const std::string table_link = FormatWhole(link);
    if (!call_.Execute("DELETE FROM [OWNER].LOOKUP_SECURITY WHERE TBL_LINK = " + table_link +
                       " AND LOOKUP_ID = " + target_entry)) {
      return false;
    }
    for (const Trustee* trustee : granted) {
      const Trustee& t = *trustee;
      const std::string from = t.person ? " FROM [OWNER].PEOPLE WHERE USER_ID = '"
                                        : " FROM [OWNER].GROUPS WHERE GROUP_ID = '";
      if (!call_.Execute("INSERT INTO [OWNER].LOOKUP_SECURITY (LOOKUP_ID, PEOPLE_LINK, TBL_LINK, "
                         "ACCESS_VAL) SELECT " +
                         target_entry + ", SYSTEM_ID, " + table_link + ", " + t.access + from +
                         call_.Literal(t.name) + "'")) {
        return false;
      }
    }
    if (trustees_.empty()) {
      call_.LogWithSeparator("Lookup_Security item(s) of " + table + " target item " +
                             target_entry + " removed");
      return true;
    }
    call_.LogWithSeparator(FormatWhole(static_cast<double>(granted.size())) +
                           " Lookup_Security item(s) added");
    return true;
  }

  // How the log names the entry's trustees.
  std::string RowName() const { return "LOOKUP_SECURITY row " + id_; }

  // The lookup table of an entry that has no trustee left in the source: of the tables the
  // target restricts entries of, the one whose source rows hold the entry (a SYSTEM_ID names
  // one row of one table in a library). "" when there is none, so nothing to remove.
  bool TableOfEntry(std::string& table) {
    if (!call_.Connect(target_, "")) {
      call_.LogWithSeparator("Error: Cannot connect to target library " + target_);
      return false;
    }
    std::vector<std::string> restricted;
    if (!call_.List("SELECT DISTINCT D.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS, "
                    "[OWNER].DOCSTABLE D WHERE D.SYSTEM_ID = LS.TBL_LINK",
                    restricted)) {
      return false;
    }
    if (!call_.Connect(source_, handlers::kUnableToConnect)) return false;
    for (const auto& name : restricted) {
      const std::string candidate = Trim(name);
      if (!handlers::IsPlainName(candidate) || !TableExists(p_, candidate)) continue;
      std::string count;
      if (!call_.Value("SELECT COUNT(*) FROM [OWNER]." + candidate + " WHERE SYSTEM_ID = " + id_,
                       count)) {
        return false;
      }
      if (ValInt(count) > 0) {
        table = candidate;
        return true;
      }
    }
    return true;
  }

  // The entry's person or group trustees whose lookup table the source knows.
  bool ReadTrustees(bool people) {
    const std::string sql =
        people ? "SELECT P.USER_ID, LS.ACCESS_VAL, D.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS "
                 "LEFT OUTER JOIN [OWNER].PEOPLE P ON P.SYSTEM_ID = LS.PEOPLE_LINK LEFT OUTER "
                 "JOIN [OWNER].DOCSTABLE D ON D.SYSTEM_ID = LS.TBL_LINK WHERE P.USER_ID IS NOT "
                 "NULL AND LS.LOOKUP_ID = "
               : "SELECT G.GROUP_ID, LS.ACCESS_VAL, D.TABLE_NAME FROM [OWNER].LOOKUP_SECURITY LS "
                 "LEFT OUTER JOIN [OWNER].GROUPS G ON G.SYSTEM_ID = LS.PEOPLE_LINK LEFT OUTER "
                 "JOIN [OWNER].DOCSTABLE D ON D.SYSTEM_ID = LS.TBL_LINK WHERE G.GROUP_ID IS NOT "
                 "NULL AND LS.LOOKUP_ID = ";
    handlers::Rows rows;
    if (!call_.Query(sql + id_, 3, rows)) return false;
    for (auto& row : rows) {
      if (row[2].empty()) continue;
      std::string access;
      if (!call_.Number(RowName(), "ACCESS_VAL", row[1], access)) return false;
      trustees_.push_back({row[0], access, row[2], people});
    }
    return true;
  }

  // The candidate-key values of the source's lookup row, by the names the key query uses.
  bool SourceKeys(const std::string& table, handlers::NamedValues& keys) {
    const std::string all_keys = BuildSQLStmt(table, "SELALLKEYS");
    if (!all_keys.empty() &&
        call_.NamedRow(all_keys + " WHERE [OWNER]." + table + ".SYSTEM_ID = " + id_, keys) &&
        !keys.empty()) {
      return true;
    }
    call_.LogWithSeparator("Error: Unable to locate " + table + " source item " + id_);
    return false;
  }

  // The SYSTEM_ID of the target's lookup row with the source row's key; 0 when none.
  std::int32_t TargetEntry(const std::string& table, const handlers::NamedValues& keys) {
    std::string query = BuildSQLStmt(table, "SELSIDFROMKEY");
    if (query.empty()) return 0;
    for (const auto& [name, value] : keys) {
      const PlaceholderKind kind = FindPlaceholder(query, name);
      if (kind == PlaceholderKind::kNone) continue;
      // An empty value is an empty text between apostrophes, NULL where it stands bare.
      if (FillPlaceholder(
              query, name, ResolveQuotes(p_, value),
              kind == PlaceholderKind::kQuoted ? EmptyValue::kEmptyText : EmptyValue::kNull) ==
          PlaceholderKind::kRefused) {
        // Bare in the key query it would run as SQL.
        call_.LogWithSeparator("Error: " + table + " source item " + id_ + " holds '" + value +
                               "' in its number column " + name + ", which is not a number");
        refused_ = true;
        return 0;
      }
      call_.Log(
          "Setting " + name + " to " +
          (value.empty() && kind == PlaceholderKind::kPlain ? std::string(kNullText) : value));
    }
    call_.Separator();
    std::string found;
    if (!call_.Value(query, found)) return 0;
    return ValInt(found);
  }

  std::string BuildSQLStmt(const std::string& table, const char* mode) {
    const RowCopier& copier = p_.queue.row_copier;
    return copier.BuildSQLStmt ? copier.BuildSQLStmt(p_, table, mode) : "";
  }

  Program& p_;
  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string id_;
  std::vector<Trustee> trustees_;
  bool refused_ = false;  // a key value could not be placed in the key query
};

}  // namespace

bool SyncLookupSecurity(Program& p, const std::string& source_library,
                        const std::string& target_library, std::int32_t lookup_id) {
  if (handlers::AnyEmpty({source_library, target_library}) || lookup_id == 0) return false;
  return LookupSecuritySync(p, source_library, target_library, lookup_id).Run();
}

}  // namespace kest
