#pragma once
// Bringing a queue table made by an older version up to date: a missing column is added to
// NEEDS_UPDATING of the current library and registered in its data dictionary.

#include "setup/queue_tables.h"

namespace kest {

class Program;

enum class QueueUpgrade {
  kPresent,     // the column is registered already: nothing was done
  kAdded,       // added and registered
  kNotOwner,    // missing, but only the library's owner may add it: nothing was done
  kNoKey,       // added, but no key for its registration row was given
  kNoSqlObject  // the SQL object is gone
};

// Adds the column when the dictionary does not register it. `registered` receives how many
// DOCSCOLUMN rows registered it before. The caller tells the operator about kNotOwner.
QueueUpgrade UpgradeQueueColumn(Program& p, setup::QueueColumn column, double& registered);

}  // namespace kest
