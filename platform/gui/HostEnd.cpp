// The host ends the run: SIGTERM and SIGHUP through a signal descriptor the loop watches, the
// session manager's save and die, and the X display that goes away under the program.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGlobal>
#include <QtGui/qguiapplication_platform.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HostEnd.h"
#include "platform/gui/LayerInternal.h"
#include "platform/system/Process.h"

void RunHostEndAtExit();

namespace {

// The end signals are blocked in every thread (each inherits the mask of the thread that starts
// it) and read from this descriptor by the main thread alone: a signal run by another thread's
// handler would reach the main thread only once that thread ran, while a copy goes on.
int g_signals = -1;
const char kSessionManager[] = "Sitzungsmanager";
bool g_displayLost = false;

sigset_t EndSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void TakeEndSignals() {
  signalfd_siginfo info[4];
  AnsiString reason;
  ssize_t n;
  while ((n = read(g_signals, info, sizeof info)) >= static_cast<ssize_t>(sizeof info[0]))
    if (reason.empty()) reason = info[0].ssi_signo == SIGHUP ? "SIGHUP" : "SIGTERM";
  if (reason.empty()) return;
  Application()->NoteHostEnd(reason);
}

bool XConnectionBroken() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 && x11->connection() && xcb_connection_has_error(x11->connection());
}

QtMessageHandler g_priorMessages = nullptr;

// Qt's xcb platform warns once the X connection broke, then calls exit(1): the end runs at the
// warning, while every object of the program is still alive. The exit handler stays for an
// exit that comes without the warning.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && !g_displayLost && XConnectionBroken()) RunHostEndAtExit();
  if (g_priorMessages) g_priorMessages(type, context, text);
}

}  // namespace

// Qt's xcb platform ends the process with exit(1) from inside its event handling once the X
// connection broke: the program's end runs at its warning (or at the exit), before the
// process is gone, without events from the host (there is no display to draw on or to ask
// through).
void RunHostEndAtExit() {
  if (g_displayLost || !XConnectionBroken()) return;
  g_displayLost = true;
  layer::LogLine("Die Verbindung zur Anzeige ist abgebrochen: Programmende");
  Application()->NoteHostEnd("Anzeige verloren");
  Application()->RunHostEnd();
  RunFinalizations();
}

bool layer::DisplayLost() { return g_displayLost; }

bool HostEndPending() {
  if (g_signals >= 0 && !Application()->HostEnding()) TakeEndSignals();
  return Application()->HostEnding();
}

void layer::HoldEndSignals() {
  const sigset_t ends = EndSignals();
  pthread_sigmask(SIG_BLOCK, &ends, nullptr);
}

void TApplication::WatchHostEnd() {
  if (g_signals >= 0 || !QCoreApplication::instance()) return;
  const sigset_t ends = EndSignals();
  g_signals = signalfd(-1, &ends, SFD_NONBLOCK | SFD_CLOEXEC);
  if (g_signals < 0) {
    // Without the descriptor the signals end the process as they would without the program.
    layer::LogLine(AnsiString("Keine Annahme der Signale des Programmendes: ") + std::strerror(errno));
    pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
  } else {
    auto* notifier = new QSocketNotifier(g_signals, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { TakeEndSignals(); });
  }
  // A write to an X server that has gone must fail, not kill the process: the broken
  // connection then runs the end below. Started programs get SIGPIPE back at its default.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  std::atexit([] { RunHostEndAtExit(); });
  g_priorMessages = qInstallMessageHandler(OnQtMessage);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) layer::JoinSession();
}

// The session manager asks before a logout: the main form's close question where the user may
// be asked, else the close's answer of nobody asked. False: the logout is cancelled.
bool TApplication::CommitSession(bool MayAsk) {
  sessionAnswered_ = false;
  if (!mainForm_ || !mainForm_->Visible() || HostEnding()) return true;
  if (MayAsk) {
    sessionAnswered_ = mainForm_->CloseQuery();
    return sessionAnswered_;
  }
  hostEnd_ = kSessionManager;
  mainForm_->CloseQuery();
  hostEnd_.clear();
  sessionAnswered_ = true;
  return true;
}

// The session cancelled its logout: a later die asks again what the answer given then kept.
void TApplication::CancelSessionEnd() { sessionAnswered_ = false; }

void TApplication::NoteSessionDie() {
  if (HostEnding()) return;
  NoteHostEnd(kSessionManager);
  endAnswered_ = sessionAnswered_;
}

void TApplication::NoteHostEnd(const AnsiString& Reason) {
  if (HostEnding()) return;
  hostEnd_ = Reason;
  // A host dialog's own loop ends; the layer's modal forms end in theirs (nobody answers).
  if (!g_displayLost && qobject_cast<QApplication*>(QCoreApplication::instance()))
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
}

// The main form closes as at a close by the user (its handlers see HostEnding); it is not
// closed when it was never shown, so settings it never read are not written.
void TApplication::RunHostEnd() {
  if (hostEndRun_) return;
  hostEndRun_ = true;
  if (mainForm_ && mainForm_->Visible()) mainForm_->Close();
  terminated_ = true;
}

// A window manager names its check window on the root window, and the check window names itself.
bool layer::WindowManagerRuns() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || xcb_connection_has_error(c)) return true;
  static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr);
  const xcb_atom_t check = atom ? atom->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  free(atom);
  if (check == XCB_ATOM_NONE) return false;
  auto named = [&](xcb_window_t w) -> xcb_window_t {
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t v = XCB_WINDOW_NONE;
    if (r && r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r) == 4)
      v = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
    free(r);
    return v;
  };
  const xcb_window_t wm = named(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
  return wm != XCB_WINDOW_NONE && named(wm) == wm;
}
