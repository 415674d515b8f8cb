#pragma once
// The trigger engine reads statements with the dialect's tokenizer: the check must pass this file.
#include "fusion/sqlite/dialect/tokens.h"
