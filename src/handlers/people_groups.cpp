#include "handlers/people_groups.h"

#include <set>
#include <vector>

#include "base/text.h"
#include "core/log.h"
#include "core/program.h"
#include "handlers/echo_suppression.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// Names written per INSERT ... SELECT.
constexpr std::size_t kChunk = 1000;

bool IsZzint(const std::string& name) {
  return UCase(name.substr(0, 5)) == "ZZINT";
}

class PeopleGroupsSync {
 public:
  PeopleGroupsSync(Program& p, const std::string& source, const std::string& target,
                   const std::string& sid)
      : p_(p), call_(p, "SyncPeopleGroups"), source_(source), target_(target), sid_(sid) {}

  bool Run() {
    const bool result = Sync();
    const bool failed = call_.Failed();
    if (failed) ErrorTail();
    // The echo suppression follows every attempt on the target that knew the key's natural key.
    if (!key_.empty() && to_target_) {
      if (person_) {
        handlers::EchoSuppression(call_, "PEOPLEGROUPS", source_, target_, "PEOPLE", "USER_ID",
                                  key_);
      } else {
        handlers::EchoSuppression(call_, "PEOPLEGROUPS", source_, target_, "GROUPS", "GROUP_ID",
                                  key_);
      }
    }
    call_.End({handlers::kUnableToConnect, false, false, false, true});
    return result && !failed;
  }

 private:
  void ErrorTail() {
    call_.Separator();
    call_.LogWithSeparator("Error: Unable to process this item");
    call_.ReportFailure();
    call_.Separator();
  }

  bool Sync() {
    call_.StatusWithSeparator("Fetching PeopleGroups information from library " + source_);
    if (!call_.Connect(source_, handlers::kUnableToConnect)) return false;
    sid_ = handlers::WholeKey(sid_);
    if (!ReadNames()) return false;
    if (names_.empty()) return NoMemberships();
    if (!ReadKeyRow()) return false;
    if (key_.empty()) {
      call_.LogWithSeparator("No matching ID found in library " + source_);
      return false;
    }
    to_target_ = true;
    if (!ConnectTarget()) return false;
    call_.Separator();
    if (!person_ && (key_ == "DOCS_USERS" || key_ == "DM_USERS")) return EveryoneInGroupZero();
    if (!Resolve()) return false;
    return Rebuild();
  }

  const std::string& RowName() const { return row_name_; }

  // The names on the other side of the key's memberships, and whether the key is a person or
  // a group. False when the source cannot be read.
  bool ReadNames() {
    std::vector<std::string> values;
    if (!call_.List("SELECT GROUP_ID FROM [OWNER].GROUPS WHERE GROUP_ID NOT LIKE 'ZZINT%' AND "
                    "SYSTEM_ID IN (SELECT GROUPS_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS WHERE "
                    "PEOPLE_SYSTEM_ID = " +
                        sid_ + ")",
                    values)) {
      return false;
    }
    TakeNames(values);
    if (!names_.empty()) {
      person_ = true;
      return true;
    }
    std::string group;
    if (!call_.Value("SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + sid_, group)) {
      return false;
    }
    group_id_ = UCase(group);
    if (IsZzint(group_id_)) return true;
    if (!call_.List("SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID IN (SELECT "
                    "PEOPLE_SYSTEM_ID FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = " +
                        sid_ + ")",
                    values)) {
      return false;
    }
    TakeNames(values);
    return true;
  }

  void TakeNames(const std::vector<std::string>& values) {
    for (const auto& v : values) {
      if (!v.empty()) names_.push_back(v);
    }
  }

  // Before the memberships change, the key's row is found in the target, and so is every row
  // to be paired with it that is queued for the target: one of those that is missing there will
  // arrive, and the memberships wait for it (a membership left out would be lost). A name that
  // nothing will bring cannot be written and is left out (Rebuild finds it out), so that the
  // names need not be looked up one by one, nor all of them twice.
  bool Resolve() {
    row_name_ = "PEOPLEGROUPS row " + sid_;
    // The queue is short beside a group of thousands: what of it the key is paired with is
    // picked out here.
    std::set<std::string> queued;
    if (!call_.QueuedRows(source_, NamedTable(), NamedColumn(), queued)) return false;
    std::vector<handlers::Reference> references = {
        person_ ? handlers::Reference{"PEOPLE", "USER_ID", key_name_}
                : handlers::Reference{"GROUPS", "GROUP_ID", key_name_}};
    for (const auto& name : names_) {
      if ((person_ && IsZzint(name)) || name.empty()) continue;
      if (queued.count(handlers::MatchKey(name)) != 0) {
        references.push_back({NamedTable(), NamedColumn(), name});
      }
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, RowName(), references, ids)) return false;
    if (ids.front().empty()) {
      // Without the key's own row there is nothing of it in the target to pair.
      call_.Missing(RowName(), references.front());
      return false;
    }
    return true;
  }

  // The table and natural key of the rows the key is paired with.
  const char* NamedTable() const { return person_ ? "GROUPS" : "PEOPLE"; }
  const char* NamedColumn() const { return person_ ? "GROUP_ID" : "USER_ID"; }

  // The names of `chunk` (as read) the target has no row for: each is left out, which the run
  // is told. False when the question could not be asked.
  bool LeftOut(const std::vector<std::string>& chunk) {
    std::string list;
    for (const auto& name : chunk) list += (list.empty() ? "'" : ", '") + call_.Literal(name) + "'";
    std::vector<std::string> found;
    if (!call_.List(std::string("SELECT ") + NamedColumn() + " FROM [OWNER]." + NamedTable() +
                        " WHERE " + NamedColumn() + " IN (" + list + ")",
                    found)) {
      return false;
    }
    std::set<std::string> present;
    for (const auto& name : found) present.insert(handlers::MatchKey(name));
    for (const auto& name : chunk) {
      if (present.count(handlers::MatchKey(name)) == 0 && lacked_.insert(name).second) {
        call_.LeavesOut(RowName(), {NamedTable(), NamedColumn(), name}, true);
      }
    }
    return true;
  }

  // The key's USER_ID or GROUP_ID as a literal, and its disabled flag.
  bool ReadKeyRow() {
    std::vector<std::string> row;
    const bool ran =
        person_
            ? call_.Row("SELECT USER_ID, DISABLED FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + sid_, 2,
                        row)
            : call_.Row(
                  "SELECT GROUP_ID, DISABLED FROM [OWNER].GROUPS WHERE GROUP_ID NOT LIKE "
                  "'ZZINT%' AND SYSTEM_ID = " +
                      sid_,
                  2, row);
    if (!ran) return false;
    key_name_ = row[0];
    key_ = call_.Literal(row[0]);
    const std::string disabled = UCase(row[1]);
    disabled_ = disabled == "Y" || disabled == "1";
    return true;
  }

  bool ConnectTarget() {
    call_.StatusWithSeparator("Processing PeopleGroups information to library " + target_);
    if (call_.Connect(target_, handlers::kUnableToConnect)) return true;
    call_.Separator();
    return false;
  }

  bool Replacing() const { return p_.KestSync.CheckPeopleGroupsReplace.Value() == 0 || disabled_; }

  // No membership left in the source. A ZZINT group is left alone; a person or group whose
  // last membership went has them removed in the target too (when replacing), so that the
  // target matches the source.
  bool NoMemberships() {
    if (IsZzint(group_id_)) {
      call_.LogWithSeparator("NOT processing Group " + group_id_);
      return true;
    }
    call_.LogWithSeparator("No PeopleGroups values found in library " + source_);
    if (group_id_.empty()) {
      std::string user;
      if (!call_.Value("SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + sid_, user)) {
        return false;
      }
      // Neither a person nor a group: nothing in the target can be named.
      if (user.empty()) return true;
      person_ = true;
    }
    if (!ReadKeyRow()) return false;
    if (key_.empty() || !Replacing()) return true;
    to_target_ = true;
    if (!ConnectTarget()) return false;
    call_.Separator();
    return call_.Execute(ReplaceDelete());
  }

  // Every person of the target becomes a member of the group with SYSTEM_ID 0, and memberships
  // of persons that no longer exist go.
  bool EveryoneInGroupZero() {
    call_.LogWithSeparator("Special Handling for " + key_ + ":");
    return call_.Execute(
               "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID NOT IN (SELECT SYSTEM_ID "
               "FROM [OWNER].PEOPLE)") &&
           call_.Execute(
               "INSERT INTO [OWNER].PEOPLEGROUPS (GROUPS_SYSTEM_ID, PEOPLE_SYSTEM_ID) SELECT 0, "
               "SYSTEM_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID NOT IN (SELECT PEOPLE_SYSTEM_ID "
               "FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = 0)");
  }

  std::string ReplaceDelete() const {
    if (person_) {
      return "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT P.SYSTEM_ID FROM "
             "[OWNER].PEOPLE P WHERE P.USER_ID = '" +
             key_ +
             "') AND GROUPS_SYSTEM_ID NOT IN (SELECT G.SYSTEM_ID FROM [OWNER].GROUPS G WHERE "
             "G.GROUP_ID LIKE 'ZZINT%')";
    }
    return "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = (SELECT SYSTEM_ID FROM "
           "[OWNER].GROUPS WHERE GROUP_ID = '" +
           key_ + "')";
  }

  bool Rebuild() {
    const bool replacing = Replacing();
    if (replacing && !call_.Execute(ReplaceDelete())) return false;
    std::int32_t inserted = 0;
    std::string chunk;
    std::vector<std::string> names;  // the chunk's names as read
    std::set<std::string> keys;      // each once, as the libraries compare them
    auto write = [&] {
      if (chunk.empty()) return true;
      std::int32_t added = 0;
      bool written = (replacing || call_.Execute(ChunkDelete(chunk))) &&
                     call_.Execute(ChunkInsert(chunk), &added);
      inserted += added;
      // Fewer memberships than names: the target lacks some of them for good (none it lacks is
      // queued for it, Resolve made sure).
      if (written && added < static_cast<std::int32_t>(keys.size())) written = LeftOut(names);
      chunk.clear();
      names.clear();
      keys.clear();
      return written;
    };
    for (std::size_t position = 1; position <= names_.size(); ++position) {
      const std::string& name = names_[position - 1];
      if (!(person_ && IsZzint(name)) && !name.empty()) {
        chunk += (chunk.empty() ? "'" : ", '") + call_.Literal(name) + "'";
        names.push_back(name);
        keys.insert(handlers::MatchKey(name));
      }
      if (position % kChunk == 0 && !write()) return false;
    }
    if (!write()) return false;
    // Names the target lacks for good were left out: the memberships it can hold are written.
    return inserted != 0 || !lacked_.empty();
  }

  std::string ChunkDelete(const std::string& list) const {
    if (person_) {
      return "DELETE FROM [OWNER].PEOPLEGROUPS WHERE PEOPLE_SYSTEM_ID = (SELECT P.SYSTEM_ID FROM "
             "[OWNER].PEOPLE P WHERE P.USER_ID = '" +
             key_ +
             "') AND GROUPS_SYSTEM_ID IN (SELECT G.SYSTEM_ID FROM [OWNER].GROUPS G WHERE "
             "G.GROUP_ID IN (" +
             list + "))";
    }
    return "DELETE FROM [OWNER].PEOPLEGROUPS WHERE GROUPS_SYSTEM_ID = (SELECT G.SYSTEM_ID FROM "
           "[OWNER].GROUPS G WHERE G.GROUP_ID = '" +
           key_ +
           "') AND PEOPLE_SYSTEM_ID IN (SELECT P.SYSTEM_ID FROM [OWNER].PEOPLE P WHERE P.USER_ID "
           "IN (" +
           list + "))";
  }

  std::string ChunkInsert(const std::string& list) const {
    const std::string head =
        "INSERT INTO [OWNER].PEOPLEGROUPS (PEOPLE_SYSTEM_ID, GROUPS_SYSTEM_ID) SELECT P.SYSTEM_ID, "
        "G.SYSTEM_ID FROM [OWNER].PEOPLE P, [OWNER].GROUPS G WHERE ";
    if (person_) return head + "P.USER_ID = '" + key_ + "' AND G.GROUP_ID IN (" + list + ")";
    return head + "G.GROUP_ID = '" + key_ + "' AND P.USER_ID IN (" + list + ")";
  }

  Program& p_;
  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  std::string sid_;
  bool person_ = false;
  std::string group_id_;            // the key's GROUP_ID upper-cased, when it is a group
  std::vector<std::string> names_;  // as read
  std::string key_name_;            // the key row's USER_ID or GROUP_ID, as read
  std::string key_;                 // and as a literal
  std::set<std::string> lacked_;    // names the target lacks for good, as read
  std::string row_name_;            // how the log names the key's memberships
  bool disabled_ = false;
  bool to_target_ = false;  // the target's memberships of the key were to be written
};

}  // namespace

bool SyncPeopleGroups(Program& p, const std::string& source_library,
                      const std::string& target_library, const std::string& sid) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) return false;
  return PeopleGroupsSync(p, source_library, target_library, sid).Run();
}

}  // namespace kest
