#pragma once
// A qt/ folder stands where its parent stands: the check must name this file.
#include "core/clean.h"
