#pragma once
// A standard header is no Qt header: the check must pass this file.
#include <queue>
