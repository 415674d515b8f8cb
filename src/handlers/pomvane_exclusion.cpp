#include "handlers/pomvane_exclusion.h"

#include "base/text.h"
#include "core/program.h"
#include "core/table_test.h"
#include "handlers/handler_frame.h"

namespace kest {

namespace {

using handlers::HandlerCall;

std::int32_t CopyTable(HandlerCall& call, const std::string& source, const std::string& target) {
  if (!call.Connect(source, handlers::kUnableToConnectLower)) return 0;
  call.Status("Preparing to synchronize POMVANE_EXCLUSION");
  std::string count_text;
  if (!call.Value("SELECT COUNT(*) FROM [OWNER].POMVANE_EXCLUSION", count_text)) return 0;
  const std::int32_t count = ValInt(count_text);
  if (count == 0) return 0;
  handlers::Rows rows;
  if (!call.Query("SELECT DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM, DOMAIN_SID, PATTERN, INCLUDE FROM "
                  "[OWNER].POMVANE_EXCLUSION ORDER BY DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM",
                  6, rows)) {
    return 0;
  }
  if (static_cast<std::int32_t>(rows.size()) > count) rows.resize(static_cast<std::size_t>(count));

  if (!call.Connect(target, handlers::kUnableToConnectLower)) return 0;
  if (!TableExists(call.program(), "POMVANE_EXCLUSION")) {
    call.Log("Error: POMVANE_EXCLUSION table does not exist in library " + call.CurrentLibrary());
    return 0;
  }
  call.Log("Synchronizing " + FormatWhole(static_cast<double>(rows.size())) +
           " row(s) for POMVANE_EXCLUSION");
  // Were the old rows to stay, every row copied would be there twice.
  if (!call.Execute("DELETE FROM [OWNER].POMVANE_EXCLUSION")) return 0;
  std::int32_t inserted = 0;
  for (const auto& r : rows) {
    std::int32_t added = 0;
    // A row that cannot be written is reported at the end; the others are still copied.
    call.Execute(
        "INSERT INTO [OWNER].POMVANE_EXCLUSION (DOMAIN_NAME, TABLE_NAME, DOMAIN_ITEM, "
        "DOMAIN_SID, PATTERN, INCLUDE) VALUES ('" +
            call.Literal(r[0]) + "', '" + call.Literal(r[1]) + "', '" + call.Literal(r[2]) + "', " +
            handlers::WholeKey(r[3]) + ", '" + call.Literal(r[4]) + "', '" + call.Literal(r[5]) +
            "')",
        &added);
    inserted += added;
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
