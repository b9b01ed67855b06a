#include "platform/gui/InstanceWatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/QtApp.h"
#include "platform/system/SingleInstance.h"

namespace {
std::vector<TInstanceWatch*>& Watches() {
  static std::vector<TInstanceWatch*> v;
  return v;
}
// Deleted with the application object at the end, hence the guarded pointer.
QPointer<QSocketNotifier> g_notifier;
bool g_inAsk = false;
bool g_dropAfterAsk = false;

TInstanceWatch* Listener() {
  for (auto it = Watches().rbegin(); it != Watches().rend(); ++it)
    if ((*it)->Listening()) return *it;
  return nullptr;
}

// The socket closes (a hand-over, the end): its number may soon name another file.
void DropNotifier() {
  if (!g_notifier) return;
  g_notifier->setEnabled(false);
  if (g_inAsk) {
    g_dropAfterAsk = true;
    return;
  }
  delete g_notifier.data();
  g_notifier = nullptr;
}

void Update();

void Asked() {
  g_inAsk = true;
  // Takes every waiting ask, also while no watch listens (the notifier is off then).
  if (PollActivation())
    if (TInstanceWatch* w = Listener())
      if (TNotifyEvent h = w->OnActivate()) {
        try {
          h(w);
        } catch (const std::exception& e) {
          Application()->HandleException(e);
        }
      }
  g_inAsk = false;
  if (g_dropAfterAsk) {
    g_dropAfterAsk = false;
    delete g_notifier.data();
    g_notifier = nullptr;
    Update();
  }
}

void Update() {
  const int fd = Listener() ? InstanceSocket() : -1;
  if (fd < 0) {
    if (g_notifier) g_notifier->setEnabled(false);
    return;
  }
  if (g_dropAfterAsk) return;  // dropped once the ask's handler has returned
  if (g_notifier && g_notifier->socket() != fd) DropNotifier();
  if (!g_notifier) {
    EnsureGuiApplication();
    g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] { Asked(); });
    SetInstanceSocketCloseHook([] { DropNotifier(); });
  }
  g_notifier->setEnabled(true);
}
}  // namespace

TInstanceWatch::TInstanceWatch(TComponent* owner) : TComponent(owner) { Watches().push_back(this); }

TInstanceWatch::~TInstanceWatch() {
  auto& v = Watches();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  Update();
}

void TInstanceWatch::SetEnabled(bool e) {
  enabled_ = e;
  Update();
}

void TInstanceWatch::SetOnActivate(TNotifyEvent e) {
  onActivate_ = std::move(e);
  Update();
}
