#include "handlers/form_user.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// A row ready for the target: its values in place, the log text of its addition.
struct NewRow {
  std::string acl;  // as read
  std::string app;
  std::string form;
  std::string person_or_group;
  std::string profile;  // as read
  std::string adding;
};

class FormUserSync {
 public:
  FormUserSync(Program& p, const std::string& source, const std::string& target,
               const std::string& sid)
      : call_(p, "SyncFormUser", handlers::KeptCaption::kStatusForm),
        source_(source),
        target_(target),
        sid_(sid),
        key_(handlers::WholeKey(sid)) {}

  bool Run() {
    const bool result = Sync();
    if (call_.Failed()) call_.ReportFailure();
    call_.End({"", true});
    return result && !call_.Failed();
  }

 private:
  bool Sync() {
    if (!call_.Connect(source_, handlers::kUnableToConnect)) return false;
    source_name_ = call_.CurrentLibrary();
    if (!call_.ExcludedColumns("FORM_USER", excluded_)) return false;
    call_.LogWithSeparator("Checking for Form_User PersonOrGroup items in source library " +
                           source_name_);
    std::string counted;
    if (!call_.Value("SELECT COUNT(*) FROM [OWNER].FORM_USER WHERE PERSONORGROUP = " + key_,
                     counted)) {
      return false;
    }
    const std::int32_t count = ValInt(counted);
    if (count > 0) return PersonOrGroup(count);
    call_.LogWithSeparator("No FORM_USER item(s) for this personorgroup in library " +
                           source_name_);
    return Form();
  }

  // --- person-or-group mode --------------------------------------------------------------------

  bool PersonOrGroup(std::int32_t count) {
    if (!FindOwner()) return false;
    if (owner_.empty()) {
      call_.Log("Error: Unable to identify the form user or group with system_id " + sid_);
      return false;
    }
    handlers::Rows rows;
    if (!call_.Query("SELECT A.ACL_DEFAULTS, B.APPLICATION, C.FORM_NAME, A.PROFILE_DEFAULTS FROM "
                     "[OWNER].FORM_USER A, [OWNER].APPS B, [OWNER].FORMS C WHERE "
                     "A.PERSONORGROUP = " +
                         key_ + " AND B.SYSTEM_ID = A.APP AND C.SYSTEM_ID = A.FORM",
                     4, rows)) {
      return false;
    }
    Limit(rows, count);

    if (!call_.Connect(target_, handlers::kUnableToConnect)) return false;
    // The owner and every row's application and form are found before the owner's rows go. One
    // that is queued for the target makes the rows wait for it: a row left out would be lost
    // there. A row whose application or form nothing will bring is left out.
    std::vector<handlers::Reference> references = {
        group_ ? handlers::Reference{"GROUPS", "GROUP_ID", owner_}
               : handlers::Reference{"PEOPLE", "USER_ID", owner_}};
    for (const auto& row : rows) {
      if (!row[1].empty()) references.push_back({"APPS", "APPLICATION", row[1]});
      if (!row[2].empty()) references.push_back({"FORMS", "FORM_NAME", row[2]});
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, RowName(), references, ids)) return false;
    const std::string owner = ids.front();
    if (owner.empty()) {
      call_.Log("Error: Unable to identify the target system_id for for this form_user");
      return false;
    }
    std::vector<NewRow> writes;
    std::size_t next = 1;
    for (const auto& row : rows) {
      const std::string app = row[1].empty() ? "0" : ids[next++];
      const std::string form = row[2].empty() ? "0" : ids[next++];
      if (app.empty()) {
        call_.LogWithSeparator("Error: Unable to identify the target application " + row[1]);
        call_.LeavesOut(RowName(), {"APPS", "APPLICATION", row[1]}, false);
        continue;
      }
      if (form.empty()) {
        call_.LogWithSeparator("Error: Unable to identify the target form " + row[2]);
        call_.LeavesOut(RowName(), {"FORMS", "FORM_NAME", row[2]}, false);
        continue;
      }
      writes.push_back({row[0], app, form, owner, row[3], "Adding Form_User row " + row[2]});
    }
    return Replace(
        "Removing Form_User items for this PersonOrGroup from library " + call_.CurrentLibrary(),
        "PERSONORGROUP = " + owner, writes);
  }

  // The key's USER_ID, or its GROUP_ID, in the source; "" when it is neither.
  bool FindOwner() { return Name(key_, owner_, group_); }

  // The USER_ID or GROUP_ID of the person or group with SYSTEM_ID `id` in the source ("" when
  // neither); 0 and 1 stand for the groups DOCS_USERS and DOCS_SUPERVISORS.
  bool Name(const std::string& id, std::string& name, bool& group) {
    group = true;
    if (id == "0" || id == "1") {
      name = id == "0" ? "DOCS_USERS" : "DOCS_SUPERVISORS";
      return true;
    }
    if (!call_.Value("SELECT USER_ID FROM [OWNER].PEOPLE WHERE SYSTEM_ID = " + id, name)) {
      return false;
    }
    if (!name.empty()) {
      group = false;
      return true;
    }
    return call_.Value("SELECT GROUP_ID FROM [OWNER].GROUPS WHERE SYSTEM_ID = " + id, name);
  }

  bool TargetOwner(std::string& id) {
    return group_ ? call_.KeyByName("GROUPS", "GROUP_ID", owner_, id)
                  : call_.KeyByName("PEOPLE", "USER_ID", owner_, id);
  }

  // --- form mode -------------------------------------------------------------------------------

  bool Form() {
    call_.LogWithSeparator("Checking for Form_User Form items in source library " + source_name_);
    std::string form = key_;
    std::string form_text = sid_;
    std::string counted;
    if (!CountFormRows(form, counted)) return false;
    if (ValInt(counted) == 0) {
      // The key may be a FORM_USER row: its form's rows are the ones to copy.
      if (!call_.Value("SELECT FORM FROM [OWNER].FORM_USER WHERE SYSTEM_ID = " + key_, form_text)) {
        return false;
      }
      if (!call_.Number(RowName(), "FORM", form_text, form)) return false;
      if (form != "0" && !CountFormRows(form, counted)) return false;
    }
    const std::int32_t count = ValInt(counted);
    if (count == 0) {
      call_.LogWithSeparator("No FORM_USER item(s) for this form in library " + source_name_);
      return RemoveLastRows();
    }
    std::string form_name;
    if (!call_.Value("SELECT FORM_NAME FROM [OWNER].FORMS WHERE SYSTEM_ID = " + form, form_name)) {
      return false;
    }
    if (form_name.empty()) {
      call_.Log("Error: Unable to identify the form name with system_id " + form_text);
      return false;
    }
    call_.LogWithSeparator("Copying form " + form_name);
    handlers::Rows rows;
    if (!call_.Query("SELECT A.ACL_DEFAULTS, B.APPLICATION, A.PERSONORGROUP, A.PROFILE_DEFAULTS "
                     "FROM [OWNER].FORM_USER A, [OWNER].APPS B WHERE A.FORM = " +
                         form + " AND B.SYSTEM_ID = A.APP",
                     4, rows)) {
      return false;
    }
    Limit(rows, count);
    if (rows.empty()) {
      call_.LogWithSeparator("No FORM_USER item(s) for this form in library " + source_name_);
      return true;
    }
    for (auto& row : rows) {
      if (!Tag(row[2])) return false;
    }

    if (!call_.Connect(target_, handlers::kUnableToConnect)) return false;
    call_.LogWithSeparator("Identifying form " + form_name + " in library " +
                           call_.CurrentLibrary());
    // The form and every row's person or group and application are found before the form's
    // rows go: one queued for the target makes them wait, a row whose person, group or
    // application nothing will bring is left out. A row whose PERSONORGROUP is neither in the
    // source names nobody the target could hold.
    std::vector<handlers::Reference> references = {{"FORMS", "FORM_NAME", form_name}};
    for (const auto& row : rows) {
      const std::string& tag = row[2];
      if (tag.empty()) continue;
      references.push_back(StartsWith(tag, "G:")
                               ? handlers::Reference{"GROUPS", "GROUP_ID", tag.substr(2)}
                               : handlers::Reference{"PEOPLE", "USER_ID", tag.substr(2)});
      if (!row[1].empty()) references.push_back({"APPS", "APPLICATION", row[1]});
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, RowName(), references, ids)) return false;
    const std::string target_form = ids.front();
    if (target_form.empty()) {
      call_.Log("Error: Unable to identify the target form " + form_name);
      return false;
    }
    std::vector<NewRow> writes;
    std::size_t next = 1;
    const std::string of = FormatWhole(static_cast<double>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      call_.LogWithSeparator("Processing form item #" + FormatWhole(static_cast<double>(i + 1)) +
                             " of " + of);
      const std::string& tag = row[2];
      if (tag.empty()) {
        call_.LogWithSeparator("Unable to identify PersonOrGroup ");
        continue;
      }
      const handlers::Reference& person_or_group = references[next];
      const std::string who = ids[next++];
      const std::string app = row[1].empty() ? "0" : ids[next++];
      if (who.empty()) {
        call_.LogWithSeparator("Unable to identify PersonOrGroup " + person_or_group.name);
        call_.LeavesOut(RowName(), person_or_group, false);
        continue;
      }
      if (app.empty()) {
        call_.LogWithSeparator("Error: Unable to identify the target application " + row[1]);
        call_.LeavesOut(RowName(), {"APPS", "APPLICATION", row[1]}, false);
        continue;
      }
      writes.push_back({row[0], app, target_form, who, row[3], "Adding Form_User row " + tag});
    }
    return Replace("Removing Form_User items for form " + form_name + " from library " +
                       call_.CurrentLibrary(),
                   "FORM = " + target_form, writes);
  }

  bool CountFormRows(const std::string& form, std::string& counted) {
    return call_.Value("SELECT COUNT(*) FROM [OWNER].FORM_USER WHERE FORM = " + form, counted);
  }

  // A PERSONORGROUP of the source in place as "P:" + USER_ID or "G:" + GROUP_ID; "" when it is
  // neither.
  bool Tag(std::string& person_or_group) {
    const std::string n = Trim(person_or_group);
    person_or_group.clear();
    if (n.empty()) return true;
    std::string id;
    if (!call_.Number(RowName(), "PERSONORGROUP", n, id)) return false;
    std::string name;
    bool group = true;
    if (!Name(id, name, group)) return false;
    if (!name.empty()) person_or_group = (group ? "G:" : "P:") + name;
    return true;
  }

  // The source holds no form user for the key. When the key is a person or group known on both
  // sides, its rows in the target go too: the removal of its last row was queued to reach the
  // targets like any other.
  bool RemoveLastRows() {
    if (!FindOwner()) return false;
    if (owner_.empty()) return true;
    if (!call_.Connect(target_, handlers::kUnableToConnect)) return false;
    std::string owner;
    if (!TargetOwner(owner)) return false;
    if (owner.empty()) return true;
    call_.LogWithSeparator("Removing Form_User items for this PersonOrGroup from library " +
                           call_.CurrentLibrary());
    return call_.Execute("DELETE FROM [OWNER].FORM_USER WHERE PERSONORGROUP = " + owner);
  }

  // --- both modes ------------------------------------------------------------------------------

  // How the log names the rows of the key.
  std::string RowName() const { return "FORM_USER row " + key_; }

  static void Limit(handlers::Rows& rows, std::int32_t count) {
    if (static_cast<std::int32_t>(rows.size()) > count)
      rows.resize(static_cast<std::size_t>(count));
  }

  // Replaces the target's rows that `owned` selects: every new key is drawn first, so that
  // without one the target stays as it was. An excluded column keeps the target's own value of
  // the row (the same person or group, application and form), and is not written for a new one.
  bool Replace(const std::string& removing, const std::string& owned,
               const std::vector<NewRow>& writes) {
    const std::string library = call_.CurrentLibrary();
    std::vector<std::string> kept_columns;
    for (const char* column : {"ACL_DEFAULTS", "PROFILE_DEFAULTS"}) {
      if (excluded_.count(column) != 0) kept_columns.push_back(column);
    }
    std::map<std::string, std::vector<std::string>> kept;
    if (!call_.OwnValues("FORM_USER", {"PERSONORGROUP", "APP", "FORM"}, kept_columns, owned,
                         kept)) {
      return false;
    }
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const std::int32_t key = call_.NewSystemId(
          library,
          {"FORM_USER",
           "Error: Unable to retrieve System_ID for inserting new row - cannot continue."});
      if (key <= 0) return false;
      keys.push_back(key);
    }
    call_.LogWithSeparator(removing);
    if (!call_.Execute("DELETE FROM [OWNER].FORM_USER WHERE " + owned)) return false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const NewRow& w = writes[i];
      const auto own = kept.find(handlers::RowKey({w.person_or_group, w.app, w.form}));
      // The columns in the order they are written, each with its value.
      std::vector<std::pair<std::string, std::string>> values = {
          {"ACL_DEFAULTS", "'" + call_.Literal(w.acl) + "'"},
          {"APP", w.app},
          {"FORM", w.form},
          {"PERSONORGROUP", w.person_or_group},
          {"PROFILE_DEFAULTS", "'" + call_.Literal(w.profile) + "'"},
          {"SYSTEM_ID", FormatWhole(keys[i])}};
      std::string names, literals;
      for (auto& [column, value] : values) {
        const auto excluded = std::find(kept_columns.begin(), kept_columns.end(), column);
        if (excluded != kept_columns.end()) {
          if (own == kept.end()) continue;
          value = own->second[static_cast<std::size_t>(excluded - kept_columns.begin())];
        }
        names += (names.empty() ? "" : ", ") + column;
        literals += (literals.empty() ? "" : ", ") + value;
      }
      call_.LogWithSeparator(w.adding);
      if (!call_.Execute("INSERT INTO [OWNER].FORM_USER (" + names + ") VALUES (" + literals +
                         ")")) {
        return false;
      }
      call_.Separator();
    }
    return true;
  }

  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string& sid_;
  const std::string key_;
  std::string source_name_;
  std::string owner_;  // the key's USER_ID or GROUP_ID in the source
  bool group_ = true;
  std::set<std::string> excluded_;  // the columns the source's exclusions leave out
};

}  // namespace

bool SyncFormUser(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& sid) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) return false;
  return FormUserSync(p, source_library, target_library, sid).Run();
}

}  // namespace kest
