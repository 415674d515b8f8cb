/*
 * Finds, or creates, the target's counterpart of a source ORGHIERARCHY node. ReadPath climbs from
 * the node to the top in the source and collects the names; WalkDown then follows them from the
 * top in the target, adding the levels it does not find. The two share path_ and network_type_, so
 * ReadPath must finish before the connection moves to the target. Run separates a failure from a
 * node that merely cannot be mapped, though both give 0.
 */
#include "handlers/org_hierarchy.h"

#include <set>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

class OrgMapping {
 public:
  OrgMapping(Program& p, const std::string& source, const std::string& target,
             const std::string& org_sid)
      : call_(p, "MapOrgHierarchy"), source_(source), target_(target), org_sid_(org_sid) {}

  // Two sources of failure are joined: failed_ for those noted in this class, and call_.Failed()
  // for those the call noted itself. Only the latter are reported through ReportFailure. A failure
  // forces the result to 0.
  std::int32_t Run(bool& failed) {
    const std::int32_t result = Map();
    failed = failed_ || call_.Failed();
    if (call_.Failed()) call_.ReportFailure();
    call_.End({handlers::kUnableToConnectLower, false, false, false, true});
    return failed ? 0 : result;
  }

 private:
  // Returns 0 so that a caller can mark the failure and leave in one statement.
  std::int32_t Fail() {
    failed_ = true;
    return 0;
  }

  std::int32_t Map() {
    if (!call_.Connect(source_, handlers::kUnableToConnectLower)) return Fail();
    // False without failed_ set covers a loop, a missing ancestor or an empty name, which leave
    // the alias without a node but are no failure.
    if (!ReadPath()) return 0;
    if (path_.empty()) return 0;
    if (!call_.Connect(target_, handlers::kUnableToConnectLower)) return Fail();
    call_.Status("Setting Target OrgHierarchy to " + PathText());
    return WalkDown();
  }

  // The NAMEs from the top node down to the node, and the top node's network type. False when
  // the source cannot be read or the node cannot be named.
  bool ReadPath() {
    call_.Status("Retrieving Source OrgHierarchy");
    std::set<std::string> visited;
    // Climbs by PARENT; 0 marks the end above the top node.
    std::string current = handlers::WholeKey(org_sid_);
    while (current != "0") {
      // Without this check a chain such as 5, 7, 5 would never reach 0 and the loop would not end.
      if (!visited.insert(current).second) {
        call_.LogWithSeparator("Warning: OrgHierarchy node " + current +
                               " is its own ancestor in library " + source_ +
                               " - the node cannot be mapped");
        path_.clear();
        return false;
      }
      handlers::Rows rows;
      if (!call_.Query("SELECT NAME, NETWORK_TYPE, PARENT FROM [OWNER].ORGHIERARCHY WHERE "
                       "SYSTEM_ID = " +
                           current,
                       3, rows)) {
        return false;
      }
      // The node itself missing: nothing to map. A missing ancestor or a node without a name
      // would map the alias to another node than its own.
      if (rows.empty() && path_.empty()) return true;
      if (rows.empty() || Trim(rows[0][0]).empty()) {
        call_.LogWithSeparator("Warning: OrgHierarchy node " + current +
                               (rows.empty() ? " does not exist" : " has no name") +
                               " in library " + source_ + " - node " +
                               handlers::WholeKey(org_sid_) + " cannot be mapped");
        path_.clear();
        return false;
      }
      const auto& row = rows[0];
      const std::string node = "ORGHIERARCHY row " + current;
      // Both values are overwritten at each level: current moves to the parent, and network_type_
      // ends as the top node's. With node 12 of type 3 under node 4 of type 1, whose parent is 0,
      // type 1 remains and is used for the whole path.
      if (!call_.Number(node, "NETWORK_TYPE", row[1], network_type_) ||
          !call_.Number(node, "PARENT", row[2], current)) {
        path_.clear();
        failed_ = true;
        return false;
      }
      call_.Status("Found Source OrgHierarchy - Name: " + row[0] + " Network_Type: " + row[1] +
                   " Parent:" + row[2]);
      // Each ancestor goes in front, which leaves the top node first, as WalkDown needs.
      path_.insert(path_.begin(), Trim(row[0]));
    }
    return true;
  }

  std::string PathText() const {
    std::string text;
    for (const auto& name : path_) text += (text.empty() ? "" : "<>") + name;
    return text;
  }

  // Carries the SYSTEM_ID of the level above as parent. For the path A, B with A found as 10 and B
  // absent under 10, B is inserted with PARENT 10 and a new key, say 25, and 25 is returned.
  std::int32_t WalkDown() {
    std::string parent = "0";
    for (const auto& name : path_) {
      const std::string literal = call_.Literal(name);
      handlers::Rows rows;
      // A look-up that fails must not be taken for a missing node: it would add a second one.
      if (!call_.Query("SELECT SYSTEM_ID FROM [OWNER].ORGHIERARCHY WHERE NAME = '" + literal +
                           "' AND PARENT = " + parent + " AND NETWORK_TYPE = " + network_type_,
                       1, rows)) {
        return 0;
      }
      // If several nodes match, the first row returned is used.
      if (!rows.empty()) {
        parent = handlers::WholeKey(rows[0][0]);
        call_.Status("Found Target OrgHierarchy - Name: " + name +
                     " Network_Type: " + network_type_ + " System_ID: " + parent);
        continue;
      }
      call_.StatusWithSeparator("Adding OrgHierarchy - Name: " + name +
                                " Network_Type: " + network_type_ + " Parent:" + parent);
      const std::string library = call_.CurrentLibrary();
      const std::int32_t key = call_.NewSystemId(library, {"NETWORK_ALIAS.ORGHIERARCHY", ""});
      if (key == 0) return Fail();
      const std::string id = FormatWhole(key);
      if (!call_.Execute("INSERT INTO [OWNER].ORGHIERARCHY (NAME, NETWORK_TYPE, PARENT, "
                         "SYSTEM_ID) VALUES ('" +
                         literal + "', " + network_type_ + ", " + parent + ", " + id + ")")) {
        return 0;
      }
      // The next level is sought, and if need be added, beneath the node just created.
      parent = id;
    }
    return ValInt(parent);
  }

  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string& org_sid_;
  std::vector<std::string> path_;  // trimmed NAMEs, top first
  std::string network_type_ = "0";
  bool failed_ = false;
};

}  // namespace

std::int32_t MapOrgHierarchy(Program& p, const std::string& source_library,
                             const std::string& target_library, const std::string& org_sid,
                             bool* failed) {
  // Cleared first, so the early return below also leaves the caller a defined value.
  if (failed) *failed = false;
  // No node or an empty library name gives 0 without counting as a failure.
  if (handlers::WholeKey(org_sid) == "0" || handlers::AnyEmpty({source_library, target_library})) {
    return 0;
  }
  bool f = false;
  const std::int32_t id = OrgMapping(p, source_library, target_library, org_sid).Run(f);
  if (failed) *failed = f;
  return id;
}

}  // namespace kest
