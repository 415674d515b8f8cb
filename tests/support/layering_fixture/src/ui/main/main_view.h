#pragma once
// A view may include Qt.
#include <QMainWindow>
