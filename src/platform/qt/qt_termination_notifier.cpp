/*
 * Hands termination signals to a callback from the event loop: when the watched descriptor becomes
 * readable, the numbers from TakeSignals are passed on one by one.
 */
#include "platform/qt/qt_termination_notifier.h"

#include <utility>

namespace kest::platform {

QtTerminationNotifier::QtTerminationNotifier(TerminationSignals& termination,
                                             std::function<void(int)> on_signal, QObject* parent)
    : QObject(parent), termination_(termination), on_signal_(std::move(on_signal)) {
  // Without a descriptor, notifier_ stays null and on_signal_ is never called.
  if (termination.ReadFd() == -1) return;
  notifier_ = new QSocketNotifier(termination.ReadFd(), QSocketNotifier::Read, this);
  QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] {
    for (int s : termination_.TakeSignals()) {
      if (on_signal_) on_signal_(s);
    }
  });
}

}  // namespace kest::platform
