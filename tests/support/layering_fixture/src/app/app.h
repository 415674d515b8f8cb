#pragma once
// main() may include Qt.
#include <QApplication>
