/*
 * Copies one owner's NETWORK_ALIASES rows from the source library to the target.
 * SyncNetworkAliases builds one NetworkAliasesSync and calls Run, which wraps Sync with failure
 * reporting and echo suppression. Sync works on the source first: it finds the owner's natural key
 * and counts the rows, then goes to NoAliases or CopyAliases. Both send their statements through
 * the single call_, whose current library decides where a statement runs, so the source must be
 * read before ConnectTarget. CopyAliases prepares owner, nodes and keys before it deletes or
 * inserts.
 */
#include "handlers/network_aliases.h"

#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/echo_suppression.h"
#include "handlers/handler_frame.h"
#include "handlers/org_hierarchy.h"

namespace kest {

namespace {

using handlers::HandlerCall;

class NetworkAliasesSync {
 public:
  NetworkAliasesSync(Program& p, const std::string& source, const std::string& target,
                     const std::string& sid)
      : p_(p), call_(p, "SyncNetworkAliases"), source_(source), target_(target), sid_(sid) {}

  // The result needs both a true Sync and a call_ without failure. Echo suppression also follows a
  // failed attempt, provided Sync got as far as setting to_target_, because the natural key and
  // table it is given are known from then on.
  bool Run() {
    const bool result = Sync();
    // Taken before EchoSuppression uses the same call_, so the result speaks for the aliases
    // alone.
    const bool failed = call_.Failed();
    if (failed) call_.ReportFailure();
    if (to_target_) {
      handlers::EchoSuppression(call_, "NETWORK_ALIASES", source_, target_, table_, key_column_,
                                key_);
    }
    call_.End({handlers::kUnableToConnectLower});
    return result && !failed;
  }

 private:
  // Zero means replace, and nonzero means append. A disabled owner is replaced in either mode, so
  // callers test disabled_ beside this.
  bool Appending() const { return p_.KestSync.CheckNetworkAliasReplace.Value() != 0; }

  bool Sync() {
    if (!call_.Connect(source_, handlers::kUnableToConnect)) return false;
    call_.LogWithSeparator("Checking for NETWORK_ALIASES rows in library " +
                           call_.CurrentLibrary());
    // The whole-number form goes into the statements without quotes; sid_ itself is kept for the
    // status text.
    id_ = handlers::WholeKey(sid_);
    if (!FindOwner()) return false;
    std::string count_text;
    if (!call_.Value("SELECT COUNT(*) FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = " + id_,
                     count_text)) {
      return false;
    }
    const std::int32_t count = ValInt(count_text);
    call_.StatusWithSeparator("There are " + FormatWhole(count) +
                              " Network_Aliases found in Library " + call_.CurrentLibrary() +
                              " for PersonOrGroup " + sid_);
    // Set before the count is looked at, so echo suppression also runs when there are no aliases
    // or when the target cannot be reached.
    to_target_ = true;
    if (count == 0) return NoAliases();
    return CopyAliases(count);
  }

  // The person or group the aliases belong to, by its natural key. False when it is neither.
  bool FindOwner() {
    std::vector<std::string> row;
    if (!call_.Row("SELECT USER_ID, DISABLED FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + id_, 2,
                   row)) {
      return false;
    }
    // People are tried first, and an empty USER_ID counts as no person. Only then is the same
    // SYSTEM_ID looked up among the groups, so a number present in both tables is taken as the
    // person's.
    if (row[0].empty()) {
      if (!call_.Row("SELECT GROUP_ID, DISABLED FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + id_, 2,
                     row)) {
        return false;
      }
      if (row[0].empty()) {
        call_.Log(
            "Warning: Unable to identify the Network_Aliases Source Table for the user or group "
            "with system_id " +
            id_);
        return false;
      }
      table_ = "GROUPS";
      key_column_ = "GROUP_ID";
    }
    // Two forms of one key: the trimmed one goes to the log and to the owner's Reference, the
    // untrimmed literal between quotes in the statements.
    shown_key_ = Trim(row[0]);
    key_ = call_.Literal(row[0]);
    const std::string disabled = UCase(row[1]);
    disabled_ = disabled == "Y" || row[1] == "1";
    return true;
  }

  bool ConnectTarget() { return call_.Connect(target_, handlers::kUnableToConnect); }

  // Finds the owner by natural key because its SYSTEM_ID may differ between the libraries. If the
  // target has no such owner, the subquery yields no value and nothing is deleted. The text ends
  // inside an open WHERE clause, so CopyAliases can narrow it with further AND conditions.
  std::string OwnerDelete() const {
    return "DELETE FROM [OWNER].NETWORK_ALIASES WHERE PERSONORGROUP = (SELECT SYSTEM_ID FROM "
           "[OWNER]." +
           table_ + " WHERE " + key_column_ + " = '" + key_ + "')";
  }

  // Appending leaves the target's aliases of an enabled owner untouched, even when the source has
  // none. When replacing, or for a disabled owner, an empty source empties the target too.
  bool NoAliases() {
    if (Appending() && !disabled_) return true;
    if (!ConnectTarget()) return false;
    call_.StatusWithSeparator("Removing NETWORK_ALIASES from library " + call_.CurrentLibrary() +
                              " for " + key_column_ + " " + shown_key_);
    return call_.Execute(OwnerDelete());
  }

  // The type and parent are placed in SQL without quotes, so they must have passed call_.Number
  // first.
  struct Alias {
    std::string network_id;    // as read
    std::string network_type;  // a whole number
    std::string parent_org;    // a whole number
  };

  // How the log names the aliases of the key.
  std::string RowName() const { return "NETWORK_ALIASES row " + id_; }

  bool CopyAliases(std::int32_t count) {
    handlers::Rows rows;
    if (!call_.Query("SELECT NETWORK_ID, NETWORK_TYPE, PARENT_ORG FROM [OWNER].NETWORK_ALIASES "
                     "WHERE PERSONORGROUP = " +
                         id_,
                     3, rows)) {
      return false;
    }
    std::vector<Alias> aliases;
    for (const auto& r : rows) {
      // Holds the copy to the number already logged: with a count of 3 and 4 rows read, the first
      // 3 are taken.
      if (static_cast<std::int32_t>(aliases.size()) == count) break;
      Alias alias{r[0], "", ""};
      // A value that is not a usable number stops the run here, while the target is still
      // untouched.
      if (!call_.Number(RowName(), "NETWORK_TYPE", r[1], alias.network_type) ||
          !call_.Number(RowName(), "PARENT_ORG", r[2], alias.parent_org)) {
        return false;
      }
      aliases.push_back(alias);
    }
    if (!ConnectTarget()) return false;
    const std::string target = call_.CurrentLibrary();
    // The aliases take their owner's SYSTEM_ID in the target: without the owner there they
    // would be dropped unwritten.
    const handlers::Reference owned_by{table_, key_column_, shown_key_};
    std::vector<std::string> owner;
    if (!call_.Resolve(source_, RowName(), {owned_by}, owner)) return false;
    if (owner.front().empty()) {
      call_.Missing(RowName(), owned_by);
      return false;
    }
    call_.StatusWithSeparator("Processing " + FormatWhole(count) + " Network_Aliases in library " +
                              target);
    // Every alias's node and new key first: a mapping or a key that fails then leaves the
    // owner's aliases in the target as they were, rather than deleted and not written again.
    struct Ready {
      // Points into aliases, which must not grow or be reordered once ready is being filled.
      const Alias* alias;
      std::string parent_org;
      std::int32_t key = 0;
    };
    std::vector<Ready> ready;
    for (const auto& alias : aliases) {
      std::string parent_org = "0";
      // Zero means the alias has no node, so it is written as 0 without a mapping.
      if (alias.parent_org != "0") {
        bool mapping_failed = false;
        // A result of 0 alone does not stop the copy. If node 57 is missing in the source, the
        // mapping returns 0 with mapping_failed false, and the alias is written with PARENT_ORG 0.
        // Only mapping_failed ends the run.
        parent_org =
            FormatWhole(MapOrgHierarchy(p_, source_, target_, alias.parent_org, &mapping_failed));
        if (mapping_failed) {
          call_.LogWithSeparator("Error: Unable to map the OrgHierarchy node " + alias.parent_org +
                                 " of alias " + alias.network_id + " into library " + target +
                                 " - the Network_Aliases of " + key_column_ + " " + shown_key_ +
                                 " are left as they are");
          return false;
        }
      }
      ready.push_back({&alias, parent_org});
    }
    // Keys are drawn after all nodes are mapped, so a failed mapping uses up no alias keys.
    for (auto& r : ready) {
      r.key = call_.NewSystemId(target, {"NETWORK_ALIAS", ""});
      if (r.key == 0) return false;
    }
    if (disabled_ || !Appending()) {
      call_.StatusWithSeparator("Removing existing Network_Aliases from library " + target +
                                " for " + key_column_ + " " + shown_key_);
      if (!call_.Execute(OwnerDelete())) return false;
    }
    for (const auto& r : ready) {
      const Alias& alias = *r.alias;
      const std::string id = call_.Literal(alias.network_id);
      // Clears the one alias about to be written, matched by type and name, so that appending
      // refreshes it instead of adding a second row. If the source holds the same type and name
      // twice, the later row therefore replaces the earlier one in this mode.
      if (Appending()) {
        call_.LogWithSeparator("Removing alias " + alias.network_id + " (if it exists)");
        if (!call_.Execute(OwnerDelete() + " AND NETWORK_TYPE = " + alias.network_type +
                           " AND NETWORK_ID = '" + id + "'")) {
          return false;
        }
      }
      call_.LogWithSeparator("Adding alias " + alias.network_id);
      // The SELECT supplies the owner's SYSTEM_ID in the target; the other values are constants,
      // so one matching owner gives one new row.
      if (!call_.Execute("INSERT INTO [OWNER].NETWORK_ALIASES (NETWORK_ID, NETWORK_TYPE, "
                         "PARENT_ORG, PERSONORGROUP, SYSTEM_ID) SELECT '" +
                         id + "', " + alias.network_type + ", " + r.parent_org + ", SYSTEM_ID, " +
                         FormatWhole(r.key) + " FROM [OWNER]." + table_ + " WHERE " + key_column_ +
                         " = '" + key_ + "'")) {
        return false;
      }
    }
    return true;
  }

  Program& p_;
  HandlerCall call_;
  // These three refer to the caller's strings, so the object must not outlive the call that built
  // it.
  const std::string& source_;
  const std::string& target_;
  const std::string& sid_;
  std::string id_;  // the sid as a whole number
  // The person's table and key column are the defaults; FindOwner switches both together for a
  // group.
  std::string table_ = "PEOPLE";
  std::string key_column_ = "USER_ID";
  std::string key_;        // the owner's natural key, a literal
  std::string shown_key_;  // and as it is shown
  bool disabled_ = false;
  bool to_target_ = false;  // the owner was found and its aliases counted
};

}  // namespace

// An empty argument is refused before a HandlerCall exists, so that case logs nothing here.
bool SyncNetworkAliases(Program& p, const std::string& source_library,
                        const std::string& target_library, const std::string& sid) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) return false;
  return NetworkAliasesSync(p, source_library, target_library, sid).Run();
}

}  // namespace kest
