#pragma once
// The ground may be used from anywhere above it.
#include "base/text.h"
#include "fusion/fusion.h"
