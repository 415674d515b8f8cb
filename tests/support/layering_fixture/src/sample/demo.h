#pragma once
// The sample stands on the setup and the queue; any folder may reach the program state.
#include "core/program.h"
#include "queue/rows.h"
#include "setup/tables.h"
