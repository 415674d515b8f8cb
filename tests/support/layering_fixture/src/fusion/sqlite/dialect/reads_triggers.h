#pragma once
// The dialect stands below the trigger engine: the check must name this file.
#include "fusion/sqlite/tsql/runner.h"
