#include "platform/gui/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>

void QueueOnMainThread(std::function<void()> Fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !Fn) return;
  QMetaObject::invokeMethod(app, [fn = std::move(Fn)] { fn(); }, Qt::QueuedConnection);
}
