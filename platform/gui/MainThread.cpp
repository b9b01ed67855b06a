#include "platform/gui/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

namespace {
// Qt's queue hands the call over under its own lock, which ThreadSanitizer does not see; this
// one, held while the call is queued and taken before it runs, makes the hand-over visible.
std::mutex handOver;
}  // namespace

void QueueOnMainThread(std::function<void()> Fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !Fn) return;
  std::lock_guard<std::mutex> lock(handOver);
  QMetaObject::invokeMethod(
      app,
      [fn = std::move(Fn)] {
        { std::lock_guard<std::mutex> taken(handOver); }
        fn();
      },
      Qt::QueuedConnection);
}
