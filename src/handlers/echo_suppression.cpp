/*
 * Deletes from the target's queue the changes of one table that are aimed back at the source
 * library, for a single owner found by natural key.
 */
#include "handlers/echo_suppression.h"

#include "core/program.h"
#include "handlers/handler_frame.h"

namespace kest::handlers {

void EchoSuppression(HandlerCall& call, const std::string& table, const std::string& source_library,
                     const std::string& target_library, const std::string& owner_table,
                     const std::string& key_column, const std::string& key_literal) {
  // Comes first because the flag and owner name read below, and the subselect for SYSTEM_ID, must
  // be those of the target.
  if (!call.Connect(target_library, "")) return;
  Program& p = call.program();
  if (!p.core.HasNeedsUpdating) return;
  // RunSQL puts the target's owner in place of the placeholder inside the literal too.
  call.Execute("DELETE FROM " + p.core.LibraryOwner + ".NEEDS_UPDATING WHERE (TABLE_NAME = '" +
               table + "' OR TABLE_NAME = '[OWNER]." + table + "') AND TARGET_LIBRARY = '" +
               call.Literal(source_library) + "' AND SID = (SELECT SYSTEM_ID FROM [OWNER]." +
               owner_table + " WHERE " + key_column + " = '" + key_literal + "')");
}

}  // namespace kest::handlers
