#pragma once
// The library stands on both engines: the check must pass this file.
#include "fusion/sqlite/dialect/tokens.h"
#include "fusion/sqlite/tsql/runner.h"
