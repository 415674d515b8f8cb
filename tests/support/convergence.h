#pragma once
// Convergence of the whole program on the embedded installation, seeded and randomized: rounds
// of administrator changes made with plain SQL in LONDON, which its own queue triggers queue,
// across related tables (groups, people, memberships, aliases, forms and their users,
// applications with their extensions, launch methods and pairs, clients and matters, validation
// tables, lookup security), with inserts, edits, renames (also to a key another row gave up, and
// twice), moves of matters and launch methods to another owner (also with a rename) and
// deletions; each round followed by unattended passes of the program, a process each, until no
// more than what cannot arrive waits. After them both targets must hold exactly what LONDON
// holds, compared by natural key (references by the natural key of the row they name), nothing
// doubled, and the queue empty, or each row still in it one that cannot arrive, named in the log
// and the exit status. One target never has one group (kNeverGroup), which memberships and lookup
// entries name: it holds what LONDON holds but that group and what names it, and every row copied
// without the group is told by a warning in the log, which fails nothing.
//
// Each seed also shapes the installation and its runs: memberships following their people and
// groups (/IPG), a Batch Size of 1 to 3, a column excluded from what the targets receive, a target
// lacking a table or a column, rounds run by a looping run during which half the round's changes
// are made, a target away for a round's first pass (whose rows must wait for it untouched), a
// round's first pass ticking only some tables (the rest arrive with the passes that tick them
// all), and some kinds of change drawn more often than the rest. A change "refused for one pass"
// meets a trigger made in one target that refuses it; the trigger is dropped after the next pass
// (a looping run's pass included), so the change must arrive with a later one.

#include <cstdint>
#include <set>
#include <string>

namespace kest::testing::convergence {

// The kinds of change the generator makes.
enum class Change {
  kAddGroup,
  kEditGroup,
  kRenameGroup,
  kAddPerson,
  kEditPerson,
  kEditPersonStampingLastUpdate,
  kRenamePerson,
  kAddMembership,
  kRemoveMembership,
  kUpdateMembership,
  kAddAlias,
  kRemoveAlias,
  kUpdateAlias,
  kAddForm,
  kEditForm,
  kRenameForm,
  kAddFormUser,
  kRemoveFormUser,
  kUpdateFormUser,
  kAddSearchForm,
  kRemoveSearchForm,
  kUpdateSearchForm,
  kReplaceEntryForms,
  kUpdateEntryForm,
  kAddApplication,
  kEditApplication,
  kRenameApplication,
  kReplaceExtensions,
  kRemoveLastExtension,
  kUpdateExtension,
  kAddLaunchMethod,
  kEditLaunchMethod,
  kRenameLaunchMethod,
  kRemoveLaunchMethod,
  kChangePairs,
  kAddClient,
  kEditClient,
  kRenameClient,
  kAddMatter,
  kEditMatter,
  kRenameMatter,
  kMoveMatter,
  kAddValidationRow,
  kEditValidationRow,
  kRenameValidationRow,
  kGrantLookup,
  kRevokeLookup,
  kTightenLookup,
  kReuseGivenUpKey,  // a row added and renamed, then an older row renamed to the key it gave up
  kRowWithoutKey,    // cannot arrive: it must wait, named, and never be merged with another
  kRenameTwice,      // a row renamed, then renamed again before a run
  kMoveLaunchMethod,
  kMoveAndRenameMatter,        // in either order, before a run
  kMoveAndRenameLaunchMethod,  // in either order, before a run
  // The group one target never has: a person joins it, or it becomes a trustee of a client
  // beside another (so that the client's entry always has one the target can hold).
  kJoinNeverGroup,
  kGrantNeverGroup,
  // Drawn more often by the seeds that favour them (DescribeSeed names them):
  kSwapKeys,         // two clients' or groups' keys swapped through a temporary key
  kRefusedRename,    // a rename one target refuses for one pass; now and then a new row takes
                     // the key it gave up
  kHandOnLaunchName,  // a launch method deleted, another renamed or moved to its name
  kRefusedMembershipOrAlias,  // a membership or alias change one target refuses for one pass
  kCount
};

struct Options {
  int rounds = 3;
  int changes_per_round = 10;
};

// What the seed makes of the installation besides its changes, e.g. "with /IPG, Batch Size 2,
// looping runs".
std::string DescribeSeed(std::uint32_t seed);

// The group one target never has: nothing queued brings it there.
inline constexpr const char* kNeverGroup = "NEVER_HERE";

// Runs one seed on a new sample installation. "" when LONDON and both targets agreed after
// every pass; otherwise what went wrong: the seed, the round, the changes made in it, the
// differing rows and what the log said.
std::string RunSeed(std::uint32_t seed, const Options& options);

}  // namespace kest::testing::convergence
