#include "handlers/pomvane_exclusion.h"

#include "base/text.h"
#include "core/program.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

constexpr const char* kColumns =
    "DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM, DOMAIN_SID, PATTERN, INCLUDE";

// The rows of the table in the current library, in the copy's order. False when they cannot be
// read.
bool ReadRows(HandlerCall& call, handlers::Rows& rows) {
  return call.Query(std::string("SELECT ") + kColumns +
                        " FROM [OWNER].POMVANE_EXCLUSION ORDER BY DOMAIN_NAME, TABLE_NAME, "
                        "DOMAIN_ITEM",
                    6, rows);
}

// A row is known by its domain, table and item.
std::string KeyOf(const std::vector<std::string>& row) {
  return UCase(Trim(row[0])) + "\t" + UCase(Trim(row[1])) + "\t" + UCase(Trim(row[2]));
}

std::int32_t CopyTable(HandlerCall& call, const std::string& source, const std::string& target) {
  if (!call.Connect(source, handlers::kUnableToConnectLower)) return 0;
  call.Status("Preparing to synchronize POMVANE_EXCLUSION");
  std::string count_text;
  if (!call.Value("SELECT COUNT(*) FROM [OWNER].POMVANE_EXCLUSION", count_text)) return 0;
  const std::int32_t count = ValInt(count_text);
  if (count == 0) return 0;
  handlers::Rows rows;
  if (!ReadRows(call, rows)) return 0;
  if (static_cast<std::int32_t>(rows.size()) > count) rows.resize(static_cast<std::size_t>(count));

  if (!call.Connect(target, handlers::kUnableToConnectLower)) return 0;
  if (!TableExists(call.program(), "POMVANE_EXCLUSION")) {
    call.Log("Error: POMVANE_EXCLUSION table does not exist in library " + call.CurrentLibrary());
    return 0;
  }
  // The target's rows are read before they go: one the source cannot replace is put back. A
  // table that cannot give them (a column missing) could not take the source's either.
  handlers::Rows kept;
  if (!ReadRows(call, kept)) {
    call.Log("Error: POMVANE_EXCLUSION in library " + call.CurrentLibrary() +
             " cannot take the rows of library " + source + "; the table was left as it was");
    return 0;
  }
  call.Log("Synchronizing " + FormatWhole(static_cast<double>(rows.size())) +
           " row(s) for POMVANE_EXCLUSION");
  // Were the old rows to stay, every row copied would be there twice.
  if (!call.Execute("DELETE FROM [OWNER].POMVANE_EXCLUSION")) return 0;
  auto write = [&](const std::vector<std::string>& r, const std::string& domain_sid) {
    std::int32_t added = 0;
    call.Execute(std::string("INSERT INTO [OWNER].POMVANE_EXCLUSION (") + kColumns + ") VALUES ('" +
                     call.Literal(r[0]) + "', '" + call.Literal(r[1]) + "', '" +
                     call.Literal(r[2]) + "', " + domain_sid + ", '" + call.Literal(r[4]) + "', '" +
                     call.Literal(r[5]) + "')",
                 &added);
    return added;
  };
  std::int32_t inserted = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // A row that cannot be written is reported at the end; the others are still copied, and the
    // target's own row of that key goes back in its place.
    std::string domain_sid;
    const std::int32_t added =
        call.Number("POMVANE_EXCLUSION row " + FormatWhole(static_cast<double>(i + 1)),
                    "DOMAIN_SID", r[3], domain_sid)
            ? write(r, domain_sid)
            : 0;
    inserted += added;
    if (added != 0) continue;
    for (auto& own : kept) {
      if (own.empty() || KeyOf(own) != KeyOf(r)) continue;
      std::string own_sid;
      if (call.Number("POMVANE_EXCLUSION row", "DOMAIN_SID", own[3], own_sid)) write(own, own_sid);
      own.clear();
    }
  }
  return inserted;
}

}  // namespace

std::int32_t SyncPomvaneExclusion(Program& p, const std::string& source_library,
                                  const std::string& target_library) {
  if (handlers::AnyEmpty({source_library, target_library})) return 0;
  HandlerCall call(p, "SyncPomvaneExclusion");
  const std::int32_t inserted = CopyTable(call, source_library, target_library);
  if (call.Failed()) call.ReportFailure();
  call.End({handlers::kUnableToConnectLower, false, true, true, true});
  return inserted;
}

}  // namespace kest
