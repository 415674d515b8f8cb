#pragma once
// Logic that reaches for Qt: the check must name this file.
#include <QString>
