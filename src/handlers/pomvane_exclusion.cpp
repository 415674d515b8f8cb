#include "handlers/pomvane_exclusion.h"

#include "base/text.h"
#include "core/program.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

constexpr const char* kColumnNames[] = {"DOMAIN_NAME", "TABLE_NAME", "DOMAIN_ITEM",
                                        "DOMAIN_SID",  "PATTERN",    "INCLUDE"};
constexpr std::size_t kColumnCount = std::size(kColumnNames);
constexpr std::size_t kDomainSid = 3;
const std::string kColumns = [] {
  std::string list;
  for (const char* column : kColumnNames) list += (list.empty() ? "" : ", ") + std::string(column);
  return list;
}();

// The rows of the table in the current library, in the copy's order: the six columns, then for
// each a flag that is 1 where it holds NULL, so that NULL is written back as NULL and not as ''
// or 0. False when they cannot be read.
bool ReadRows(HandlerCall& call, handlers::Rows& rows) {
  std::string null_flags;
  for (const char* column : kColumnNames) {
    null_flags += std::string(", CASE WHEN ") + column + " IS NULL THEN 1 ELSE 0 END";
  }
  return call.Query("SELECT " + kColumns + null_flags +
                        " FROM [OWNER].POMVANE_EXCLUSION ORDER BY DOMAIN_NAME, TABLE_NAME, "
                        "DOMAIN_ITEM",
                    2 * kColumnCount, rows);
}

// Column `i` of a row read by ReadRows holds NULL.
bool IsNull(const std::vector<std::string>& row, std::size_t i) {
  return ValInt(row[kColumnCount + i]) == 1;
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
    std::string values;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (!values.empty()) values += ", ";
      values += IsNull(r, i)      ? std::string("NULL")
                : i == kDomainSid ? domain_sid
                                  : "'" + call.Literal(r[i]) + "'";
    }
    std::int32_t added = 0;
    call.Execute("INSERT INTO [OWNER].POMVANE_EXCLUSION (" + kColumns + ") VALUES (" + values + ")",
                 &added);
    return added;
  };
  // A DOMAIN_SID that is there must be a number; one that is NULL stays NULL.
  auto domain_sid_of = [&](const std::vector<std::string>& r, const std::string& row,
                           std::string& domain_sid) {
    return IsNull(r, kDomainSid) || call.Number(row, "DOMAIN_SID", r[kDomainSid], domain_sid);
  };
  std::int32_t inserted = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // A row that cannot be written is reported at the end; the others are still copied, and the
    // target's own row of that key goes back in its place.
    std::string domain_sid;
    const std::int32_t added =
        domain_sid_of(r, "POMVANE_EXCLUSION row " + FormatWhole(static_cast<double>(i + 1)),
                      domain_sid)
            ? write(r, domain_sid)
            : 0;
    inserted += added;
    if (added != 0) continue;
    for (auto& own : kept) {
      if (own.empty() || KeyOf(own) != KeyOf(r)) continue;
      std::string own_sid;
      if (domain_sid_of(own, "POMVANE_EXCLUSION row", own_sid)) write(own, own_sid);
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
