#pragma once
// The program's state sees every folder.
#include "sample/demo.h"
#include "ui/main/main_view.h"
