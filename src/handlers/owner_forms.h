#pragma once
// The form lists of one owner, carried into a target library by natural keys: the search forms
// (SEARCH_FORM) of a group and the entry forms (USER_ENTRY_FORM, each within an application)
// of a person. The two share one sequence of steps.

#include <string>

namespace kest {

class Program;

// Replaces the target's search forms of the group whose SYSTEM_ID in the source is
// `group_sid` with the source's. True when the group needed no work or its forms were written;
// a form the target lacks is left out.
bool SyncSearchForms(Program& p, const std::string& source_library,
                     const std::string& target_library, const std::string& group_sid);

// As SyncSearchForms for the entry forms of the person whose SYSTEM_ID in the source is
// `people_sid`.
bool SyncUserEntryForms(Program& p, const std::string& source_library,
                        const std::string& target_library, const std::string& people_sid);

}  // namespace kest
