#pragma once
// The embedded installation is SQLite only: the check must name this file.
  #  include "QtCore/QDateTime"
