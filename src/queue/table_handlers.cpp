/*
 * Keeps one constant list that ties a table name and a use to the function that copies its rows,
 * and serves lookups from it. HandlerOf finds an entry by table and use, and RealTableHandlers
 * fills a TableHandlers from the same entries, so the two cannot drift apart. Each entry's call
 * takes the same program and row arguments and passes on just the fields its function needs. A
 * compile-time check ties the list to the members of TableHandlers.
 */
#include "queue/table_handlers.h"

#include <iterator>

#include "base/text.h"
#include "handlers/app_file_extns.h"
#include "handlers/compat_apps.h"
#include "handlers/form_user.h"
#include "handlers/forms.h"
#include "handlers/launch_methods.h"
#include "handlers/lookup_security.h"
#include "handlers/network_aliases.h"
#include "handlers/owner_forms.h"
#include "handlers/people_groups.h"
#include "handlers/pomvane_exclusion.h"
#include "handlers/wall_links.h"

namespace kest {

namespace {

using H = TableHandlers;
using R = HandlerRow;

// Each: name, table, use, by_old_key, owners, member, call.
constexpr HandlerEntry kHandlers[] = {
    {"SyncLookupSecurity",
     "LOOKUP_SECURITY",
     HandlerUse::kRows,
     false,
     {},
     &H::SyncLookupSecurity,
     [](Program& p, const R& r) {
       // Inside the lambda the plain name finds the free function, not the member of TableHandlers
       // with the same name. This function takes the sid as a number, so the row's text is
       // converted first.
       return SyncLookupSecurity(p, r.source_library, r.target_library, ValInt(r.sid));
     }},
    {"SyncForm",
     "FORMS",
     HandlerUse::kRows,
     true,
     {},
     &H::SyncForm,
     [](Program& p, const R& r) {
       // The two entries whose by_old_key is true, this one and LAUNCH_METHODS, are also the ones
       // that pass on the old candidate key.
       return SyncForm(p, r.source_library, r.target_library, r.sid, r.old_candidate_key);
     }},
    {"SyncPeopleGroups",
     "PEOPLEGROUPS",
     HandlerUse::kRows,
     false,
     {"PEOPLE", "GROUPS"},
     &H::SyncPeopleGroups,
     [](Program& p, const R& r) {
       return SyncPeopleGroups(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncNetworkAliases",
     "NETWORK_ALIASES",
     HandlerUse::kRows,
     false,
     {"PEOPLE", "GROUPS"},
     &H::SyncNetworkAliases,
     [](Program& p, const R& r) {
       return SyncNetworkAliases(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncFormUser",
     "FORM_USER",
     HandlerUse::kRows,
     false,
     {"PEOPLE", "GROUPS"},
     &H::SyncFormUser,
     [](Program& p, const R& r) {
       return SyncFormUser(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncSearchForms",
     "SEARCH_FORM",
     HandlerUse::kRows,
     false,
     {"GROUPS"},
     &H::SyncSearchForms,
     [](Program& p, const R& r) {
       return SyncSearchForms(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncUserEntryForms",
     "USER_ENTRY_FORM",
     HandlerUse::kRows,
     false,
     {"PEOPLE"},
     &H::SyncUserEntryForms,
     [](Program& p, const R& r) {
       return SyncUserEntryForms(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncLaunchMethods",
     "LAUNCH_METHODS",
     HandlerUse::kRows,
     true,
     {},
     &H::SyncLaunchMethods,
     [](Program& p, const R& r) {
       // The one call that needs the row's mode and old foreign key as well.
       return SyncLaunchMethods(p, r.source_library, r.target_library, r.sid, r.mode,
                                r.old_candidate_key, r.old_foreign_key);
     }},
    {"SyncKestWallLinks",
     "VOZARODE_ZODA",
     HandlerUse::kRows,
     false,
     {},
     &H::SyncKestWallLinks,
     [](Program& p, const R& r) {
       return SyncKestWallLinks(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncAppFileExtns",
     "APP_FILE_EXTNS",
     HandlerUse::kRows,
     false,
     {"APPS"},
     &H::SyncAppFileExtns,
     [](Program& p, const R& r) {
       return SyncAppFileExtns(p, r.source_library, r.target_library, ValInt(r.sid));
     }},
    // COMPAT_APPS's own queued rows go to the row copier; this copies an application's pairs
    // after the application's row.
    {"SyncCompatApps",
     "COMPAT_APPS",
     HandlerUse::kFollowUp,
     false,
     {},
     &H::SyncCompatApps,
     [](Program& p, const R& r) {
       // Because the use is kFollowUp, a kRows lookup of COMPAT_APPS gives nullptr.
       return SyncCompatApps(p, r.source_library, r.target_library, r.sid);
     }},
    {"SyncPomvaneExclusion",
     "POMVANE_EXCLUSION",
     HandlerUse::kWholeTable,
     false,
     {},
     &H::SyncPomvaneExclusion,
     [](Program& p, const R& r) {
       // The function's numeric result becomes the handler's bool: 0 or less reads as false. No
       // sid is passed, since the call is for the whole table.
       return SyncPomvaneExclusion(p, r.source_library, r.target_library) > 0;
     }},
};

// The list names every member of TableHandlers once: a handler given a member but no line here
// would never be called.
constexpr bool EveryMemberOnce() {
  for (std::size_t i = 0; i < std::size(kHandlers); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Comparing each entry with those before it covers every pair, so no member is listed twice.
      if (kHandlers[i].member == kHandlers[j].member) return false;
    }
  }
  // With no repeats, equal sizes mean none is left out: 12 entries match 12 handlers, and a
  // thirteenth member without an entry stops the build. This holds only while TableHandlers has
  // nothing but TableHandler fields.
  return sizeof(TableHandlers) == std::size(kHandlers) * sizeof(TableHandler);
}
static_assert(EveryMemberOnce(), "HandlerList names every member of TableHandlers once");

}  // namespace

std::span<const HandlerEntry> HandlerList() {
  return kHandlers;
}

// The name is matched in upper case, so "forms" finds FORMS, but it is not trimmed here. The
// pointer is into the constant list, so the caller must not free it; nullptr means no entry has
// both this table and this use.
const HandlerEntry* HandlerOf(const std::string& table_name, HandlerUse use) {
  const std::string table = UCase(table_name);
  for (const auto& h : kHandlers) {
    if (h.use == use && table == h.table) return &h;
  }
  return nullptr;
}

TableHandlers RealTableHandlers() {
  TableHandlers h;
  // Assigns through the entry's member pointer, so a new handler needs a line in the list and no
  // change here.
  for (const auto& entry : kHandlers) h.*entry.member = entry.call;
  return h;
}

}  // namespace kest
