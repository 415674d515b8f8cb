/*
 * Replaces one owner's form list in the target with the source's, for a group's search forms or a
 * person's entry forms. An OwnerList holds the table names, messages and query parts that differ,
 * and OwnerFormsSync runs the same steps over either. Sync reads the source, resolves the owner,
 * applications and forms in the target, prepares the inserts, and only then deletes and writes. An
 * empty source list goes to RemoveLastForms instead. The shared call_ has one current library, so
 * the source owner must be read before connecting to the target.
 */
#include "handlers/owner_forms.h"

#include "base/text.h"
#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// What differs between the two lists. Statements end where the key or a name follows.
struct OwnerList {
  const char* handler;
  bool entry;  // entry forms: each row also names an application
  const char* table;
  const char* owner_column;  // of the list's table
  const char* owner_table;
  const char* owner_key;  // the owner's natural key
  const char* checking;
  const char* empty_notice;
  const char* owner_error;
  const char* target_owner_error;
  // The owner's key is placed between this and list_join, so this ends after the equals sign and
  // list_join begins with a space.
  const char* list_query;
  const char* list_join;
};

// The values follow the member order of OwnerList. The form name is column 0 of the query, and its
// join passes over rows whose FORM_ID has no FORMS row.
constexpr OwnerList kSearchForms = {
    "SyncSearchForms",
    false,
    "SEARCH_FORM",
    "GROUP_ID",
    "GROUPS",
    "GROUP_ID",
    "Checking for SEARCH_FORM items in library ",
    "No SEARCH_FORM items found for this group",
    "Error: Unable to identify the SEARCH_FORM group with system_id ",
    "Error: Unable to identify the target system_id for for this SEARCH_FORM's Group ",
    "SELECT C.FORM_NAME FROM [OWNER].SEARCH_FORM A, [OWNER].FORMS C WHERE A.GROUP_ID = ",
    " AND C.SYSTEM_ID = A.FORM_ID",
};

// The query must give the application first and the form name second, since Sync reads them as
// row[0] and row[1]. Rows without a matching application or form in the source are not returned by
// the join.
constexpr OwnerList kEntryForms = {
    "SyncUserEntryForms",
    true,
    "USER_ENTRY_FORM",
    "USER_ID",
    "PEOPLE",
    "USER_ID",
    "Checking for USER_ENTRY_FORM items in library ",
    "No USER_ENTRY_FORM items for this user",
    "Error: Unable to identify the form user with system_id ",
    "Error: Unable to identify the target system_id for for this USER_ENTRY_FORM",
    "SELECT B.APPLICATION, C.FORM_NAME FROM [OWNER].USER_ENTRY_FORM A, [OWNER].APPS B, "
    "[OWNER].FORMS C WHERE A.USER_ID = ",
    " AND B.SYSTEM_ID = A.APP_ID AND C.SYSTEM_ID = A.FORM_ID",
};

class OwnerFormsSync {
 public:
  OwnerFormsSync(Program& p, const OwnerList& list, const std::string& source,
                 const std::string& target, const std::string& sid)
      : list_(list),
        call_(p, list.handler),
        source_(source),
        target_(target),
        sid_(sid),
        key_(handlers::WholeKey(sid)) {}

  // Failed() is asked again after End, so the result also takes in a failure noted by then.
  bool Run() {
    const bool result = Sync();
    if (call_.Failed()) call_.ReportFailure();
    call_.End({});
    return result && !call_.Failed();
  }

 private:
  bool Sync() {
    if (!call_.Connect(source_, handlers::kUnableToConnectLower)) return false;
    call_.LogWithSeparator(list_.checking + call_.CurrentLibrary());
    std::string counted;
    if (!call_.Value(std::string("SELECT COUNT(*) FROM [OWNER].") + list_.table + " WHERE " +
                         list_.owner_column + " = " + key_,
                     counted)) {
      return false;
    }
    const std::int32_t count = ValInt(counted);
    // Counts the list's own table without the join. Rows that exist but join to nothing therefore
    // do not lead to RemoveLastForms; they go on as an ordinary list that may turn out empty.
    if (count == 0) {
      call_.LogWithSeparator(list_.empty_notice);
      return RemoveLastForms();
    }
    if (!list_.entry) {
      call_.LogWithSeparator(FormatWhole(count) + " SEARCH_FORM items found for this group");
    }
    if (!SourceOwner()) return false;
    // Rows with no identifiable owner are an error here, whereas RemoveLastForms takes the same
    // finding as nothing to do.
    if (owner_.empty()) {
      call_.Log(list_.owner_error + sid_);
      if (list_.entry) call_.Separator();
      return false;
    }
    handlers::Rows read;
    if (!call_.Query(list_.list_query + key_ + list_.list_join, list_.entry ? 2 : 1, read)) {
      return false;
    }
    handlers::Rows rows;
    // Takes no more rows than were counted. Column 0 is the application for entry forms and the
    // form for search forms; a row where it is empty is skipped and does not use up the count.
    for (auto& row : read) {
      if (static_cast<std::int32_t>(rows.size()) == count) break;
      if (!row[0].empty()) rows.push_back(std::move(row));
    }

    if (!call_.Connect(target_, handlers::kUnableToConnectLower)) return false;
    // The owner and every row's application and form are found before the owner's old rows go.
    // One that is queued for the target makes the rows wait for it: a row left out would be
    // lost there. A row whose application or form nothing will bring is left out.
    const std::string row_name = std::string(list_.table) + " row " + key_;
    // The owner comes first, then each row's names in row order. The ids come back in this order,
    // and the loop that builds the inserts depends on it.
    std::vector<handlers::Reference> references = {{list_.owner_table, list_.owner_key, owner_}};
    for (const auto& row : rows) {
      if (list_.entry) references.push_back({"APPS", "APPLICATION", row[0]});
      const std::string& form_name = row[list_.entry ? 1 : 0];
      if (!form_name.empty()) references.push_back({"FORMS", "FORM_NAME", form_name});
    }
    std::vector<std::string> ids;
    if (!call_.Resolve(source_, row_name, references, ids)) return false;
    const std::string target_owner = ids.front();
    // Stops before the delete, which needs this id to complete its WHERE clause.
    if (target_owner.empty()) {
      call_.Log(list_.entry ? list_.target_owner_error : list_.target_owner_error + owner_);
      if (list_.entry) call_.Separator();
      return false;
    }
    std::vector<std::string> inserts;
    // Position 0 is the owner. For entry rows (A1, F1) and (A2, no form), the references are
    // owner, A1, F1, A2: the first row takes ids 1 and 2, the second takes id 3 and uses 0 for its
    // form.
    std::size_t next = 1;
    for (const auto& row : rows) {
      // Both ids of a row are taken before either is checked. Skipping the row earlier would leave
      // next behind and give the following rows the wrong ids.
      const std::string app = list_.entry ? ids[next++] : "";
      const std::string& form_name = row[list_.entry ? 1 : 0];
      // An entry row without a form name keeps its application and is written with FORM_ID 0.
      // Search rows cannot get here without a name, as they were dropped above.
      const std::string form = form_name.empty() ? "0" : ids[next++];
      if (list_.entry && app.empty()) {
        call_.LogWithSeparator("Error: Unable to identify the target application " + row[0]);
        call_.LeavesOut(row_name, {"APPS", "APPLICATION", row[0]}, false);
        continue;
      }
      if (form.empty()) {
        const std::string text = "Error: Unable to identify the target form " + form_name;
        if (list_.entry) {
          call_.Log(text);
        } else {
          call_.LogWithSeparator(text);
        }
        call_.LeavesOut(row_name, {"FORMS", "FORM_NAME", form_name}, false);
        continue;
      }
      inserts.push_back(list_.entry
                            ? "INSERT INTO [OWNER].USER_ENTRY_FORM (APP_ID, FORM_ID, USER_ID) "
                              "VALUES (" +
                                  app + ", " + form + ", " + target_owner + ")"
                            : "INSERT INTO [OWNER].SEARCH_FORM (FORM_ID, GROUP_ID) VALUES (" +
                                  form + ", " + target_owner + ")");
    }
    // Runs even when inserts is empty, so an owner whose rows were all left out ends with no forms
    // in the target.
    if (!call_.Execute(DeleteOwnerRows(target_owner))) return false;
    for (const auto& sql : inserts) {
      if (!call_.Execute(sql)) return false;
    }
    return true;
  }

  // The source holds no form for the key. When the key is an owner known on both sides, the
  // owner's forms in the target go too: the removal of the last form was queued to reach the
  // targets like any other.
  bool RemoveLastForms() {
    if (!SourceOwner()) return false;
    // The key names no owner, so there is nothing to look for in the target.
    if (owner_.empty()) return true;
    if (!call_.Connect(target_, handlers::kUnableToConnectLower)) return false;
    std::string target_owner;
    if (!TargetOwner(target_owner)) return false;
    // An owner the target does not have holds no forms there, which counts as done. That is why a
    // plain look-up by name is enough here, without Resolve.
    if (target_owner.empty()) return true;
    call_.LogWithSeparator(std::string("Removing ") + list_.table + " items of " + owner_ +
                           " from library " + call_.CurrentLibrary());
    return call_.Execute(DeleteOwnerRows(target_owner));
  }

  // The owner's id ends the statement without quotes, so it must not be empty; both callers check
  // that first.
  std::string DeleteOwnerRows(const std::string& target_owner) const {
    return std::string("DELETE FROM [OWNER].") + list_.table + " WHERE " + list_.owner_column +
           " = " + target_owner;
  }

  // Must run while call_ is connected to the source. True with an empty owner_ means the query ran
  // but gave no owner.
  bool SourceOwner() {
    return call_.Value(std::string("SELECT ") + list_.owner_key + " FROM [OWNER]." +
                           list_.owner_table + " WHERE SYSTEM_ID = " + key_,
                       owner_);
  }

  // The counterpart of SourceOwner, to be called once call_ is connected to the target; an empty
  // id means not found.
  bool TargetOwner(std::string& id) {
    return call_.KeyByName(list_.owner_table, list_.owner_key, owner_, id);
  }

  // Refers to one of the two constant lists above, which last as long as the program.
  const OwnerList& list_;
  HandlerCall call_;
  const std::string& source_;
  const std::string& target_;
  const std::string& sid_;
  // The whole-number form of sid_ used in the statements, and in the row name the log shows.
  const std::string key_;
  std::string owner_;  // the owner's natural key in the source
};

}  // namespace

// Refuses empty arguments before any connection is made; the SYSTEM_ID given is looked up in
// GROUPS.
bool SyncSearchForms(Program& p, const std::string& source_library,
                     const std::string& target_library, const std::string& group_sid) {
  if (handlers::AnyEmpty({source_library, target_library, group_sid})) return false;
  return OwnerFormsSync(p, kSearchForms, source_library, target_library, group_sid).Run();
}

// Differs from SyncSearchForms only in the list passed, which makes the SYSTEM_ID a person's.
bool SyncUserEntryForms(Program& p, const std::string& source_library,
                        const std::string& target_library, const std::string& people_sid) {
  if (handlers::AnyEmpty({source_library, target_library, people_sid})) return false;
  return OwnerFormsSync(p, kEntryForms, source_library, target_library, people_sid).Run();
}

}  // namespace kest
