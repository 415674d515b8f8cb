#pragma once
// The trigger engine stands below the library it runs in: the check must name this file.
#include "fusion/sqlite/library.h"
