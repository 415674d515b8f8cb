#include "handlers/forms.h"

#include <set>
#include <vector>

#include "base/text.h"
#include "core/log.h"
#include "core/program.h"
#include "handlers/handler_frame.h"
#include "rowcopy/missing_reference.h"
#include "rowcopy/old_key_holder.h"

namespace kest {

namespace {

using handlers::HandlerCall;

// Which of the columns whose value reads empty hold NULL in the source row: the SQL object reads
// NULL and '' alike, and a NULL number or date written as '' would become 0 or a date. False
// when the question could not be asked.
bool NullColumns(HandlerCall& call, const std::string& sid, const handlers::NamedValues& columns,
                 std::set<std::string>& nulls) {
  std::vector<std::string> asked;
  std::string list;
  for (const auto& [column, value] : columns) {
    if (!value.empty() || !handlers::IsPlainName(column)) continue;
    asked.push_back(column);
    list += (list.empty() ? "" : ", ") + ("CASE WHEN " + column + " IS NULL THEN 1 ELSE 0 END");
  }
  if (asked.empty()) return true;
  std::vector<std::string> flags;
  if (!call.Row(
          "SELECT " + list + " FROM [OWNER].FORMS WHERE SYSTEM_ID = " + handlers::WholeKey(sid),
          static_cast<int>(asked.size()), flags)) {
    return false;
  }
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (ValInt(flags[i]) == 1) nulls.insert(asked[i]);
  }
  return true;
}

// The number of other forms' changes queued for the target in the source that give up `name`,
// in `queued`. The target is current again afterwards; false when the source cannot be asked.
bool OthersGivingUpName(HandlerCall& call, const std::string& source, const std::string& target,
                        const std::string& sid, const std::string& name, std::int32_t& queued) {
  std::string count;
  if (!call.Connect(source, handlers::kUnableToConnect) ||
      !call.Value("SELECT COUNT(*) FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME IN ('FORMS', "
                  "'[OWNER].FORMS') AND TARGET_LIBRARY = '" +
                      call.Literal(target) + "' AND SID <> " + handlers::WholeKey(sid) +
                      " AND UPPER(LTRIM(RTRIM(OLD_CANDIDATE_KEY))) = '" +
                      call.Literal(UCase(Trim(name))) + "'",
                  count) ||
      !call.Connect(target, handlers::kUnableToConnect)) {
    return false;
  }
  queued = ValInt(count);
  return true;
}

// The form's name is the one the target knows another form by until that form's rename, queued
// for it, arrives: the target's form under the name is that form's copy, with the form users
// that name it, and this form waits for the rename rather than take the copy. A rename given up
// at the retry limit since the batch began leaves the name to that copy for good: this form
// cannot arrive without taking it, and is given up too. Always false: the form is not written.
bool HeldForRename(HandlerCall& call, const std::string& source, const std::string& target,
                   const std::string& sid, const std::string& name) {
  const std::string row = "FORMS row " + handlers::WholeKey(sid);
  const std::string holder = ReferencedRow("FORMS", "FORM_NAME", name);
  std::int32_t queued = 0;
  if (!OthersGivingUpName(call, source, target, sid, name, queued)) return false;
  Program& p = call.program();
  if (queued == 0) {
    call.LogWithSeparator("Error: " + row + " holds the key of " + holder + ", which library " +
                          target +
                          " holds as the copy of another row whose rename failed and was removed "
                          "from NEEDS_UPDATING - the row is not copied and is removed from "
                          "NEEDS_UPDATING too");
    p.rowcopy.DroppedRows.insert(
        RowCopyState::DroppedKey(target, "FORMS", handlers::WholeKey(sid)));
    return false;
  }
  ReportKeyHeldForRename(p, row, holder);
  return false;
}

// The target's form under `old_name`, when that form is this form's copy (not the copy of
// another form that holds the name now, nor of one whose change giving it up was queued first):
// its SYSTEM_ID in `found`, else "". `from` tells where the old name comes from in the log. False
// when the copy cannot go on.
bool UnderOldName(HandlerCall& call, const std::string& source, const std::string& target,
                  const std::string& sid, const std::string& old_name, const std::string& from,
                  std::string& found) {
  const std::string by_old_name =
      "SELECT SYSTEM_ID FROM [OWNER].FORMS WHERE FORM_NAME = '" + call.Literal(old_name) + "'";
  if (!call.Value(by_old_name, found)) return false;
  if (found.empty()) return true;
  std::string holder;
  fusion::CallError error;
  // Held now by another form, or given up first by another form's queued rename: that form's
  // copy.
  const bool asked =
      OldKeyHolder(call.program(), source, target, "FORMS", handlers::WholeKey(sid), old_name,
                   by_old_name, holder, error) &&
      (!holder.empty() || EarlierRenameAway(call.program(), source, target, "FORMS",
                                            handlers::WholeKey(sid), old_name, holder, error));
  if (!call.Connect(target, "") || !asked) {
    if (!asked) call.LogWithSeparator("Error: " + error.description);
    return false;
  }
  if (!holder.empty()) {
    found.clear();
    return true;
  }
  call.LogWithSeparator("Form found under its old name " + old_name + from);
  return true;
}

// The old names of the form's changes queued for the target other than `tried`: a rename made
// while this change was held (after its batch began) names the form as the target still knows it.
// Read from the source; the target is current again afterwards. False when they cannot be read.
bool QueuedOldNames(HandlerCall& call, const std::string& source, const std::string& target,
                    const std::string& sid, const std::vector<std::string>& tried,
                    std::vector<std::string>& names) {
  names.clear();
  std::vector<std::string> read;
  if (!call.Connect(source, handlers::kUnableToConnect) ||
      !call.List("SELECT DISTINCT OLD_CANDIDATE_KEY FROM [OWNER].NEEDS_UPDATING WHERE TABLE_NAME "
                 "IN ('FORMS', '[OWNER].FORMS') AND TARGET_LIBRARY = '" +
                     call.Literal(target) + "' AND SID = " + handlers::WholeKey(sid),
                 read) ||
      !call.Connect(target, handlers::kUnableToConnect)) {
    return false;
  }
  for (const auto& value : read) {
    const std::string name = Trim(value);
    if (name.empty()) continue;
    bool seen = false;
    for (const auto& other : tried) seen = seen || UCase(Trim(other)) == UCase(name);
    for (const auto& other : names) seen = seen || UCase(other) == UCase(name);
    if (!seen) names.push_back(name);
  }
  return true;
}

// The target's form to update: the one under the form's old name, when it was renamed and that
// form is this form's copy (UnderOldName), else the one under its name (unless that is the copy
// of another form whose rename has not arrived: HeldForRename), else the one under an old name
// of another change of the form queued for the target. "" when there is none.
bool TargetForm(HandlerCall& call, const std::string& source, const std::string& target,
                const std::string& sid, const std::string& name, const std::string& old_name,
                std::string& found) {
  found.clear();
  if (!old_name.empty() && old_name != name) {
    if (!UnderOldName(call, source, target, sid, old_name, "", found)) return false;
    if (!found.empty()) return true;
  }
  bool given_up = call.program().rowcopy.PendingRenamesInTarget.KeyGivenUp("FORMS", name);
  // The renames the batch knows were read as it began. A form with a change of its own queued
  // with an old name (renamed while the batch held it, say) was read as the source is now, where
  // another form whose copy the target holds under the name may have given it up meanwhile: the
  // source is asked.
  std::vector<std::string> queued;
  const bool looked_up = !given_up;  // the target's form under the name is in `found`
  if (!given_up) {
    if (!call.KeyByName("FORMS", "FORM_NAME", name, found)) return false;
    if (!found.empty() && !QueuedOldNames(call, source, target, sid, {}, queued)) return false;
    std::int32_t others = 0;
    if (!queued.empty() && !OthersGivingUpName(call, source, target, sid, name, others)) {
      return false;
    }
    given_up = others > 0;
  }
  if (given_up) {
    // The form's own old name is its own copy there, unless another form's change giving the
    // name up was queued first (the form gave its name up and took it back).
    bool own_name = UCase(Trim(name)) == UCase(Trim(old_name));
    if (own_name) {
      std::string holder;
      fusion::CallError error;
      const bool asked = EarlierRenameAway(call.program(), source, target, "FORMS",
                                           handlers::WholeKey(sid), old_name, holder, error);
      if (!call.Connect(target, "") || !asked) {
        if (!asked) call.LogWithSeparator("Error: " + error.description);
        return false;
      }
      own_name = holder.empty();
    }
    if (!own_name) return HeldForRename(call, source, target, sid, name);
  }
  if (!looked_up && !call.KeyByName("FORMS", "FORM_NAME", name, found)) return false;
  if (!found.empty()) return true;
  if (!QueuedOldNames(call, source, target, sid, {name, old_name}, queued)) return false;
  for (const auto& queued_name : queued) {
    if (!UnderOldName(call, source, target, sid, queued_name, " in a change queued for the form",
                      found)) {
      return false;
    }
    if (!found.empty()) return true;
  }
  return true;
}

// Reads the source form and writes it into the target. False when it was not written.
bool CopyForm(HandlerCall& call, const std::string& source, const std::string& target,
              const std::string& sid, const std::string& old_name) {
  if (!call.Connect(source, handlers::kUnableToConnect)) return false;
  call.LogWithSeparator("Checking for Form in source library " + call.CurrentLibrary());
  std::set<std::string> excluded;
  if (!call.ExcludedColumns("FORMS", excluded)) return false;
  handlers::NamedValues row;
  if (!call.NamedRow("SELECT * FROM [OWNER].FORMS WHERE SYSTEM_ID = " + handlers::WholeKey(sid),
                     row)) {
    return false;
  }
  // The target keeps its own key, and the DM system stamps LAST_UPDATE itself. An excluded
  // column keeps the target's own value, and is not written for a new form; the name is the
  // form's key and always goes.
  handlers::NamedValues columns;
  std::string name;
  bool named = false;
  bool found_row = false;
  for (const auto& column : row) {
    if (column.first.empty() || column.first == "SYSTEM_ID" || column.first == "LAST_UPDATE") {
      continue;
    }
    found_row = true;
    if (!named && column.first == "FORM_NAME") {
      name = column.second;
      named = true;
    } else if (excluded.count(UCase(column.first)) != 0) {
      continue;
    }
    columns.push_back(column);
  }
  if (!found_row) {
    call.LogWithSeparator("Error: Cannot locate form in Source Library " + call.CurrentLibrary());
    return false;
  }
  if (name.empty()) {
    call.LogWithSeparator("Error: Cannot identify the Form Name value");
    return false;
  }
  std::set<std::string> nulls;
  if (!NullColumns(call, sid, columns, nulls)) return false;
  auto literal = [&](const std::string& column, const std::string& value) {
    return nulls.count(column) != 0 ? std::string("NULL") : "'" + call.Literal(value) + "'";
  };

  if (!call.Connect(target, "")) {
    call.LogWithSeparator("Error: Cannot connect to target library " + target);
    return false;
  }
  std::string found;
  if (!TargetForm(call, source, target, sid, name, old_name, found)) return false;
  const std::int32_t target_id = ValInt(found);
  std::string sql;
  if (target_id == 0) {
    call.LogWithSeparator("Form not found - it will be added");
    const std::int32_t key = call.NewSystemId(call.CurrentLibrary(), {});
    if (key == 0) return false;
    std::string names, values;
    for (const auto& [column, value] : columns) {
      names += column + ", ";
      values += literal(column, value) + ", ";
    }
    sql = "INSERT INTO [OWNER].FORMS (" + names + "SYSTEM_ID)" + " VALUES(" + values +
          FormatWhole(key) + ")";
  } else {
    call.LogWithSeparator("Form found - it will be updated");
    std::string assignments;
    for (const auto& [column, value] : columns) {
      if (!assignments.empty()) assignments += ", ";
      assignments += column + " = " + literal(column, value);
    }
    sql =
        "UPDATE [OWNER].FORMS SET " + assignments + " WHERE SYSTEM_ID = " + FormatWhole(target_id);
  }
  return call.Execute(sql);
}

}  // namespace

bool SyncForm(Program& p, const std::string& source_library, const std::string& target_library,
              const std::string& sid, const std::string& old_candidate_key) {
  if (handlers::AnyEmpty({source_library, target_library, sid})) {
    WriteLogWithSeparator(p, "Error: Unable to identify source, targhet, or system_id");
    return false;
  }
  // This handler keeps the status form's caption and puts it back there.
  ui::Label* status = StatusFormLabel(p);
  const std::string caption = status != nullptr ? status->Caption() : "";
  HandlerCall call(p, "SyncForm", handlers::KeptCaption::kNone);
  const bool written = CopyForm(call, source_library, target_library, sid, old_candidate_key);
  if (call.Failed()) call.ReportFailure();
  call.End({"", true});
  if (status != nullptr) status->SetCaption(caption);
  return written && !call.Failed();
}

}  // namespace kest
