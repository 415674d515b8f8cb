#pragma once
// Form users (FORM_USER rows: a person or group allowed one form within one application),
// carried into a target library by natural keys: USER_ID or GROUP_ID, APPLICATION and
// FORM_NAME. Every added row gets a new SYSTEM_ID of the target.

#include <string>

namespace kest {

class Program;

// `sid` names a person or group (0 and 1 stand for DOCS_USERS and DOCS_SUPERVISORS), a form or
// a FORM_USER row of the source; the source's counts tell which. The target's rows of that
// person or group, or of that form, are replaced with the source's; a row whose application,
// form or person the target lacks is left out. True when the key needed no work or its rows were
// written; false, with the target unchanged, when no new SYSTEM_ID can be had.
bool SyncFormUser(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& sid);

}  // namespace kest
