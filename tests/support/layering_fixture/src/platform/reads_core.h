#pragma once
// The ports know nothing of the core: the check must name this file.
#include "core/clean.h"
