#pragma once
// After a person's or group's memberships or aliases have been rebuilt in a target library
// that is itself set up as a source, the target's own queue trigger has queued the rebuild for
// the source library. Those queue rows are dropped so that the change does not travel back.

#include <string>

namespace kest::handlers {

class HandlerCall;

// Makes `target_library` current and, when it holds NEEDS_UPDATING, deletes its queue rows of
// `table` (stored bare or owner-qualified) aimed at `source_library` for the person (owner table
// PEOPLE, key column USER_ID) or group (GROUPS, GROUP_ID) whose natural key is `key_literal`
// (already a literal, see HandlerCall::Literal). Errors are ignored.
void EchoSuppression(HandlerCall& call, const std::string& table, const std::string& source_library,
                     const std::string& target_library, const std::string& owner_table,
                     const std::string& key_column, const std::string& key_literal);

}  // namespace kest::handlers
