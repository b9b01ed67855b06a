#include "platform/gui/DriveWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include "platform/gui/Dispatch.h"

// The kernel marks the mount table with an exceptional condition after each change; the loop
// wakes on it, nothing is polled.
struct TDriveWatch::Impl {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
};

TDriveWatch::TDriveWatch(std::function<void()> onChange) : impl_(std::make_unique<Impl>()) {
  if (!QCoreApplication::instance()) return;
  impl_->fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (impl_->fd < 0) {
    layer::LogLine("Die Laufwerke lassen sich nicht beobachten: /proc/self/mountinfo fehlt");
    return;
  }
  impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fd, QSocketNotifier::Exception);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [fd = impl_->fd, f = std::move(onChange)] {
    // Reading the table again ends the condition on every kind of loop.
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    while (read(fd, buf, sizeof buf) > 0) {
    }
    if (f) f();
  });
}

TDriveWatch::~TDriveWatch() {
  impl_->notifier.reset();
  if (impl_->fd >= 0) close(impl_->fd);
}
