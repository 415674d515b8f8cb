#pragma once
// A dialog may use the main window and what every window builds on.
#include "ui/form.h"
#include "ui/main/main_view.h"
