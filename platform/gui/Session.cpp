// The program's own client of the X session manager (libSM over ICE): Qt's is kept off (it
// ends the process when the manager goes away, cannot tell a checkpoint from a logout and
// never hears a cancelled logout). A save with shutdown runs the main form's close question
// where the user may be asked; a checkpoint only answers; a die, and a manager that goes
// away, run the program's end in the loop.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/LayerInternal.h"
#include "platform/system/HostFile.h"
#include "platform/system/Process.h"

// After Qt's headers: Xlib's names (Bool, Status) would break them.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

std::string g_address;  // SESSION_MANAGER as the program found it
bool g_taken = false;
SmcConn g_smc = nullptr;
QSocketNotifier* g_notifier = nullptr;
bool g_saving = false;      // a save-yourself waits for its done
bool g_cancelled = false;   // the shutdown under way was cancelled

void Later(void (*f)()) { QTimer::singleShot(0, QCoreApplication::instance(), f); }

// The manager is gone: the connection is not used again (closing it would write to it).
void DropConnection() {
  if (g_notifier) g_notifier->setEnabled(false);
  g_smc = nullptr;
}

void OnIceIOError(IceConn) {
  if (!g_smc) return;
  DropConnection();
  layer::LogLine("Die Verbindung zum Sitzungsmanager ist abgebrochen: Programmende");
  Application()->NoteHostEnd("Sitzungsmanager verloren");
}

void OnIceError(IceConn, Bool, int, unsigned long, int, int severity, IcePointer) {
  layer::LogLine(AnsiString("Fehler im Protokoll des Sitzungsmanagers") +
                 (severity == IceCanContinue ? "" : ": ohne Sitzung weiter"));
  if (severity != IceCanContinue) DropConnection();
}

void OnSmcError(SmcConn, Bool, int, unsigned long, int, int severity, SmPointer) {
  OnIceError(nullptr, False, 0, 0, 0, severity, nullptr);
}

void SaveDone(bool success) {
  if (!g_saving) return;
  g_saving = false;
  if (g_smc) SmcSaveYourselfDone(g_smc, success ? True : False);
}

// Runs in the loop, outside the ICE callbacks: the question is a modal box.
void InteractNow() {
  const bool ok = Application()->CommitSession(true);
  // A cancel that came while the box was up leaves no stored answer either.
  if (g_cancelled) Application()->CancelSessionEnd();
  if (!g_smc) return;
  if (!g_cancelled) SmcInteractDone(g_smc, ok ? False : True);
  SaveDone(ok || g_cancelled);
}

void OnInteract(SmcConn, SmPointer) { Later(InteractNow); }

void ShutdownSaveWithoutAsking() {
  const bool ok = Application()->CommitSession(false);
  if (g_cancelled) Application()->CancelSessionEnd();
  SaveDone(ok);
}

void OnSaveYourself(SmcConn smc, SmPointer, int, Bool shutdown, int interactStyle, Bool) {
  g_saving = true;
  g_cancelled = false;
  if (!shutdown) {
    // A checkpoint: the program keeps no session state; nothing is asked or written.
    SaveDone(true);
    return;
  }
  if (interactStyle == SmInteractStyleAny && SmcInteractRequest(smc, SmDialogNormal, OnInteract, nullptr))
    return;
  Later(ShutdownSaveWithoutAsking);
}

void OnDie(SmcConn, SmPointer) { Application()->NoteSessionDie(); }

void OnSaveComplete(SmcConn, SmPointer) {}

void OnShutdownCancelled(SmcConn, SmPointer) {
  g_cancelled = true;
  Application()->CancelSessionEnd();
}

void SetProperty(SmcConn smc, const char* name, const char* type, const std::vector<std::string>& values) {
  std::vector<SmPropValue> vals;
  for (const std::string& v : values)
    vals.push_back({static_cast<int>(v.size()), const_cast<char*>(v.data())});
  SmProp prop{const_cast<char*>(name), const_cast<char*>(type), static_cast<int>(vals.size()), vals.data()};
  SmProp* list[] = {&prop};
  SmcSetProperties(smc, 1, list);
}

void SetProperties(SmcConn smc) {
  const std::string program = ProgramHostPath();
  SetProperty(smc, SmProgram, SmARRAY8, {program});
  SetProperty(smc, SmRestartCommand, SmLISTofARRAY8, {program});
  SetProperty(smc, SmCloneCommand, SmLISTofARRAY8, {program});
  const char* user = std::getenv("USER");
  SetProperty(smc, SmUserID, SmARRAY8, {user ? user : std::to_string(getuid())});
  const char hint = SmRestartIfRunning;
  SetProperty(smc, SmRestartStyleHint, SmCARD8, {std::string(1, hint)});
}

// The names of the listening local sockets ("@name" for an abstract one), from the kernel's
// table: looking there does not knock at a manager, which may take a knock for a client.
// False when the table cannot be read.
bool ListeningLocalSockets(std::vector<std::string>& names) {
  std::string table;
  if (!ReadWholeFile("/proc/net/unix", table)) return false;
  size_t at = table.find('\n');
  while (at != std::string::npos && at + 1 < table.size()) {
    const size_t end = table.find('\n', at + 1);
    const std::string line = table.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    // Num RefCount Protocol Flags Type St Inode Path
    std::vector<std::string> fields;
    for (size_t i = 0; i < line.size();) {
      const size_t j = line.find(' ', i);
      if (j != i) fields.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
      if (j == std::string::npos) break;
      i = j + 1;
    }
    if (fields.size() < 8) continue;
    const unsigned long flags = std::strtoul(fields[3].c_str(), nullptr, 16);
    if (flags & 0x10000UL) names.push_back(fields[7]);  // accepting connections
  }
  return true;
}

// Whether a manager listens at one of SESSION_MANAGER's addresses: a local one
// ("local/host:/tmp/.ICE-unix/123", "unix/...", "@..." for the abstract name alone) when its
// socket is in the kernel's table of listening sockets; another transport is left to libSM.
bool ManagerAnswers(const std::string& list) {
  std::vector<std::string> listening;
  if (!ListeningLocalSockets(listening)) return true;
  auto listens = [&](const std::string& name) {
    return std::find(listening.begin(), listening.end(), name) != listening.end();
  };
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string id = list.substr(start, end - start);
    start = end + 1;
    const size_t slash = id.find('/');
    const size_t colon = id.find(':', slash == std::string::npos ? 0 : slash);
    if (slash == std::string::npos || colon == std::string::npos) continue;
    const std::string transport = id.substr(0, slash);
    if (transport != "local" && transport != "unix") return true;
    const std::string path = id.substr(colon + 1);
    if (path.empty()) continue;
    if (path[0] == '@' ? listens(path) : listens("@" + path) || listens(path)) return true;
  }
  return false;
}

void OnIceMessages() {
  if (g_smc && IceProcessMessages(SmcGetIceConnection(g_smc), nullptr, nullptr) == IceProcessMessagesIOError)
    OnIceIOError(nullptr);
}

}  // namespace

void layer::TakeSessionManagerAddress() {
  if (g_taken) return;
  g_taken = true;
  if (const char* a = std::getenv("SESSION_MANAGER")) g_address = a;
  unsetenv("SESSION_MANAGER");
}

void layer::GiveBackSessionManagerAddress() {
  if (!g_address.empty()) setenv("SESSION_MANAGER", g_address.c_str(), 1);
}

void layer::JoinSession() {
  if (g_smc || g_address.empty() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  IceSetIOErrorHandler(OnIceIOError);
  IceSetErrorHandler(OnIceError);
  SmcSetErrorHandler(OnSmcError);
  if (!ManagerAnswers(g_address)) {
    layer::LogLine("Sitzungsmanager nicht erreichbar, weiter ohne Sitzung: " + g_address);
    return;
  }
  SmcCallbacks cb{};
  cb.save_yourself.callback = OnSaveYourself;
  cb.die.callback = OnDie;
  cb.save_complete.callback = OnSaveComplete;
  cb.shutdown_cancelled.callback = OnShutdownCancelled;
  char error[256] = "";
  char* id = nullptr;
  g_smc = SmcOpenConnection(const_cast<char*>(g_address.c_str()), nullptr, SmProtoMajor, SmProtoMinor,
                            SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                SmcShutdownCancelledProcMask,
                            &cb, nullptr, &id, sizeof error, error);
  free(id);
  if (!g_smc) {
    layer::LogLine(AnsiString("Keine Verbindung zum Sitzungsmanager, weiter ohne Sitzung: ") + error);
    return;
  }
  SetProperties(g_smc);
  g_notifier = new QSocketNotifier(IceConnectionNumber(SmcGetIceConnection(g_smc)), QSocketNotifier::Read,
                                   QCoreApplication::instance());
  QObject::connect(g_notifier, &QSocketNotifier::activated, [] { OnIceMessages(); });
}
