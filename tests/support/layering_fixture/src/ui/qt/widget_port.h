#pragma once
// Qt code may include Qt.
#include <QWidget>
