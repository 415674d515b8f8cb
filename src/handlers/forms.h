#pragma once
// One form definition (a FORMS row) carried into a target library by its FORM_NAME.

#include <string>

namespace kest {

class Program;

// Updates the target's form of the same FORM_NAME with every column of the source form whose
// SYSTEM_ID is `sid` (SYSTEM_ID and LAST_UPDATE excepted), or adds the form with a new
// SYSTEM_ID. A form renamed from `old_candidate_key` is found under that name first, so that the
// target's form is renamed rather than joined by a second one. True when the form was written.
bool SyncForm(Program& p, const std::string& source_library, const std::string& target_library,
              const std::string& sid, const std::string& old_candidate_key = "");

}  // namespace kest
