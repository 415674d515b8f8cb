#include "handlers/form_user.h"

#include <vector>

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// A row ready for the target: its values in place, the log text of its addition.
struct NewRow {
  std::string acl;  // literal
  std::string app;
  std::string form;
  std::string person_or_group;
  std::string profile;  // literal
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
    std::string owner;
    if (!TargetOwner(owner)) return false;
    if (owner.empty()) {
      call_.Log("Error: Unable to identify the target system_id for for this form_user");
      return false;
    }
    std::vector<NewRow> writes;
    for (const auto& row : rows) {
      std::string app, form;
      if (!TargetApplication(row[1], app)) return false;
      if (app.empty()) continue;
      if (row[2].empty()) {
        form = "0";
      } else {
        if (!call_.KeyByName("FORMS", "FORM_NAME", row[2], form)) return false;
        if (form.empty()) {
          call_.LogWithSeparator("Error: Unable to identify the target form " + row[2]);
          continue;
        }
      }
      writes.push_back({call_.Literal(row[0]), app, form, owner, call_.Literal(row[3]),
                        "Adding Form_User row " + row[2]});
    }
    return Replace(
        "Removing Form_User items for this PersonOrGroup from library " + call_.CurrentLibrary(),
        "DELETE FROM [OWNER].FORM_USER WHERE PERSONORGROUP = " + owner, writes);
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
      form = handlers::WholeKey(form_text);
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
    std::string target_form;
    if (!call_.KeyByName("FORMS", "FORM_NAME", form_name, target_form)) return false;
    if (target_form.empty()) {
      call_.Log("Error: Unable to identify the target form " + form_name);
      return false;
    }
    std::vector<NewRow> writes;
    const std::string of = FormatWhole(static_cast<double>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      call_.LogWithSeparator("Processing form item #" + FormatWhole(static_cast<double>(i + 1)) +
                             " of " + of);
      const std::string& tag = row[2];
      const std::string name = tag.size() > 2 ? tag.substr(2) : "";
      std::string who;
      if (StartsWith(tag, "G:")) {
        if (!call_.KeyByName("GROUPS", "GROUP_ID", name, who)) return false;
      } else if (StartsWith(tag, "P:")) {
        if (!call_.KeyByName("PEOPLE", "USER_ID", name, who)) return false;
      }
      if (who.empty()) {
        call_.LogWithSeparator("Unable to identify PersonOrGroup " + name);
        continue;
      }
      std::string app;
      if (!TargetApplication(row[1], app)) return false;
      if (app.empty()) continue;
      writes.push_back({call_.Literal(row[0]), app, target_form, who, call_.Literal(row[3]),
                        "Adding Form_User row " + tag});
    }
    return Replace("Removing Form_User items for form " + form_name + " from library " +
                       call_.CurrentLibrary(),
                   "DELETE FROM [OWNER].FORM_USER WHERE FORM = " + target_form, writes);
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
    std::string name;
    bool group = true;
    if (!Name(handlers::WholeKey(n), name, group)) return false;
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

  static void Limit(handlers::Rows& rows, std::int32_t count) {
    if (static_cast<std::int32_t>(rows.size()) > count)
      rows.resize(static_cast<std::size_t>(count));
  }

  // The target's SYSTEM_ID of an application; "0" for none named, "" (logged) when the target
  // lacks it.
  bool TargetApplication(const std::string& application, std::string& id) {
    if (application.empty()) {
      id = "0";
      return true;
    }
    if (!call_.KeyByName("APPS", "APPLICATION", application, id)) return false;
    if (id.empty()) {
      call_.LogWithSeparator("Error: Unable to identify the target application " + application);
    }
    return true;
  }

  // Replaces the target's rows: every new key is drawn first, so that without one the target
  // stays as it was.
  bool Replace(const std::string& removing, const std::string& remove,
               const std::vector<NewRow>& writes) {
    const std::string library = call_.CurrentLibrary();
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
    if (!call_.Execute(remove)) return false;
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const NewRow& w = writes[i];
      call_.LogWithSeparator(w.adding);
      if (!call_.Execute("INSERT INTO [OWNER].FORM_USER (ACL_DEFAULTS, APP, FORM, PERSONORGROUP, "
                         "PROFILE_DEFAULTS, SYSTEM_ID) VALUES ('" +
                         w.acl + "', " + w.app + ", " + w.form + ", " + w.person_or_group + ", '" +
                         w.profile + "', " + FormatWhole(keys[i]) + ")")) {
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
};

}  // namespace

bool SyncFormUser(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& sid) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) return false;
  return FormUserSync(p, source_library, target_library, sid).Run();
}

}  // namespace kest
