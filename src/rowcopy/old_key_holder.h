#pragma once
// Whose copy a target's row found under an old candidate key is. A row that gave up its key and
// another that took it, both before a run: the target's row with that key is the copy of the row
// that holds the key now when that row's change has reached the target; while it still waits in
// the queue (added with the key, or renamed to it), the row found is the renamed row's own copy.

#include <string>

#include "fusion/fusion.h"

namespace kest {

class Program;

// The SYSTEM_ID of another row of `table` in `source_library` that holds the old key now and
// has no row waiting in the queue for the target (or whose copy this run wrote under `old_key`),
// whose copy is therefore the target's row with that key; "" when there is none. `key_query`
// (protected values, run in the source) finds the rows that hold the old key. False, with the
// reason in `error`, when the source cannot be asked. The source is current afterwards.
bool OldKeyHolder(Program& p, const std::string& source_library, const std::string& target_library,
                  const std::string& table, const std::string& sid, const std::string& old_key,
                  const std::string& key_query, std::string& holder, fusion::CallError& error);

// The condition on the source's queue rows of `table` for the target whose change gives up
// `key`, each column named with `prefix` ("O." say); its values protected.
std::string GivingUpKey(const std::string& table, const std::string& target_library,
                        const std::string& key, const std::string& prefix = "");

// The SYSTEM_ID of another row of `table` in `source_library` whose change queued for the target
// gives up `old_key` as well, and was queued before every change of the row `sid` that does: the
// target's row under that key is the other row's copy. A row whose change was queued later took
// the key after the other gave it up, while the target still held it for the other's rename,
// and gave it up again before anything of it arrived there: it has no copy under that key.
// Changes queued in the same instant go by SYSTEM_ID, as a row added later has the higher one.
// "" when there is none; false, with the reason in `error`, when the source cannot be asked.
// The source is current afterwards.
bool EarlierRenameAway(Program& p, const std::string& source_library,
                       const std::string& target_library, const std::string& table,
                       const std::string& sid, const std::string& old_key, std::string& holder,
                       fusion::CallError& error);

}  // namespace kest
