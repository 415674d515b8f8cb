#pragma once
// The termination signals as the Qt event loop sees them: the signals' pipe is watched like any
// other file, so a signal is served at the loop's next turn, also inside the nested loops of a
// running pass and of a modal box, and never inside the signal handler.

#include <QObject>
#include <QSocketNotifier>
#include <functional>

#include "platform/termination_signals.h"

namespace kest::platform {

class QtTerminationNotifier : public QObject {
 public:
  // `termination` must be installed and outlive this object; `on_signal` gets each signal's number.
  QtTerminationNotifier(TerminationSignals& termination, std::function<void(int)> on_signal,
                        QObject* parent = nullptr);

 private:
  TerminationSignals& termination_;
  std::function<void(int)> on_signal_;
  QSocketNotifier* notifier_ = nullptr;  // a child; none while the signals are not installed
};

}  // namespace kest::platform
