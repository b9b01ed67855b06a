#include "platform/gui/DriveWatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "platform/gui/Dispatch.h"
#include "platform/gui/MainThread.h"
#include "platform/system/Drives.h"

// The kernel marks the mount table with an exceptional condition after each change; the loop
// wakes on it, nothing is polled. A carrier's answer to its question comes on the asking
// thread and is handed to the loop.
struct TDriveWatch::Impl {
  int fd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  // Shared with the calls handed to the loop: they do nothing once the watch has ended.
  struct Shared {
    std::function<void()> onChange;
    std::atomic<bool> alive{true}, queued{false};
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  int answers = 0;
};

TDriveWatch::TDriveWatch(std::function<void()> onChange) : impl_(std::make_unique<Impl>()) {
  if (!QCoreApplication::instance()) return;
  impl_->shared->onChange = std::move(onChange);
  std::weak_ptr<Impl::Shared> weak = impl_->shared;
  impl_->answers = WatchCarrierAnswers([weak] {
    auto s = weak.lock();
    if (!s || s->queued.exchange(true)) return;  // one call waits already
    QueueOnMainThread([s] {
      s->queued = false;
      if (s->alive && s->onChange) s->onChange();
    });
  });
  impl_->fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (impl_->fd < 0) {
    layer::LogLine("Die Laufwerke lassen sich nicht beobachten: /proc/self/mountinfo fehlt");
    return;
  }
  impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fd, QSocketNotifier::Exception);
  QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, [fd = impl_->fd, s = impl_->shared] {
    // Reading the table again ends the condition on every kind of loop.
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    while (read(fd, buf, sizeof buf) > 0) {
    }
    if (s->onChange) s->onChange();
  });
}

TDriveWatch::~TDriveWatch() {
  if (impl_->answers) EndCarrierWatch(impl_->answers);
  impl_->shared->alive = false;
  impl_->notifier.reset();
  if (impl_->fd >= 0) close(impl_->fd);
}
