// A small X session manager for the session end test: it takes clients on an ICE address it
// prints first ("address ..."), and reads commands from stdin:
//   save any | save none   a shutdown save-yourself to every client, interaction allowed or not
//   checkpoint any|none    a save-yourself without shutdown, interaction allowed or not
//   hold                   from now on a successful save-yourself-done is not answered by die
//   cancel | die           shutdown-cancelled or die to every client
// A client's interact request is granted; a cancelled interaction cancels the shutdown; a
// shutdown's successful save-yourself-done is answered by die (unless held). It reports on
// stdout, one line each: registered, restart ARG0, interact-request, interact-done cancel=N,
// save-done success=N, die, closed
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> g_clients;
std::vector<IceConn> g_conns;
int g_clientCount = 0;
bool g_hold = false;
bool g_shutdown = false;  // the save under way is a shutdown's (a checkpoint's is not)

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
  if (previousId) free(previousId);
  char* id = SmsGenerateClientID(conn);
  if (!id) {
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "1test%d", ++g_clientCount);
    id = strdup(fallback);
  }
  SmsRegisterClientReply(conn, id);
  free(id);
  Say("registered");
  return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int) {
  Say("interact-request");
  SmsInteract(conn);
}

void InteractDone(SmsConn conn, SmPointer, Bool cancel) {
  std::printf("interact-done cancel=%d\n", cancel ? 1 : 0);
  std::fflush(stdout);
  if (cancel) SmsShutdownCancelled(conn);
}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void Phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
  std::printf("save-done success=%d\n", success ? 1 : 0);
  std::fflush(stdout);
  if (success && g_shutdown && !g_hold) {
    Say("die");
    SmsDie(conn);
  }
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  std::erase(g_conns, ice);
  std::erase(g_clients, conn);
  Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(props[i]->name, SmRestartCommand) == 0 && props[i]->num_vals > 0) {
      std::printf("restart %.*s\n", props[i]->vals[0].length, static_cast<char*>(props[i]->vals[0].value));
      std::fflush(stdout);
    }
    SmFreeProperty(props[i]);
  }
  free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) free(names[i]);
  free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  g_clients.push_back(conn);
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  cb->register_client.callback = RegisterClient;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_phase2_request.callback = Phase2Request;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  return 1;
}

// Every local client is let in: the test's own processes only.
Bool AnyHost(char*) { return True; }

}  // namespace

int main() {
  // A client that goes away is reported as closed, not the end of the manager.
  IceSetIOErrorHandler([](IceConn) {});
  char error[256] = "";
  if (!SmsInitialize("pelorin-test", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
    std::fprintf(stderr, "SmsInitialize: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listen = nullptr;
  if (!IceListenForConnections(&count, &listen, sizeof error, error) || count == 0) {
    std::fprintf(stderr, "IceListenForConnections: %s\n", error);
    return 1;
  }
  // Only the local transport: the clients run on this machine.
  std::vector<IceListenObj> used;
  for (int i = 0; i < count; ++i) {
    IceSetHostBasedAuthProc(listen[i], AnyHost);
    char* id = IceGetListenConnectionString(listen[i]);
    if (std::strncmp(id, "local/", 6) == 0) used.push_back(listen[i]);
    free(id);
  }
  if (used.empty()) used.assign(listen, listen + count);
  char* address = IceComposeNetworkIdList(static_cast<int>(used.size()), used.data());
  std::printf("address %s\n", address);
  std::fflush(stdout);
  free(address);

  std::vector<IceConn>& conns = g_conns;
  std::string input;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (IceListenObj l : used) fds.push_back({IceGetListenConnectionNumber(l), POLLIN, 0});
    for (IceConn c : conns) fds.push_back({IceConnectionNumber(c), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) return 0;
      input.append(buf, static_cast<size_t>(n));
      size_t nl;
      while ((nl = input.find('\n')) != std::string::npos) {
        const std::string line = input.substr(0, nl);
        input.erase(0, nl + 1);
        if (line == "save any" || line == "save none") {
          g_shutdown = true;
          for (SmsConn c : g_clients)
            SmsSaveYourself(c, SmSaveBoth, True, line == "save any" ? SmInteractStyleAny : SmInteractStyleNone,
                            False);
        } else if (line == "checkpoint any" || line == "checkpoint none") {
          g_shutdown = false;
          for (SmsConn c : g_clients)
            SmsSaveYourself(c, SmSaveLocal, False,
                            line == "checkpoint any" ? SmInteractStyleAny : SmInteractStyleNone, False);
        }
        else if (line == "hold")
          g_hold = true;
        else if (line == "cancel")
          for (SmsConn c : g_clients) SmsShutdownCancelled(c);
        else if (line == "die")
          for (SmsConn c : g_clients) {
            Say("die");
            SmsDie(c);
          }
      }
    }
    for (size_t i = 0; i < used.size(); ++i)
      if (fds[1 + i].revents & POLLIN) {
        IceAcceptStatus status;
        IceConn c = IceAcceptConnection(used[i], &status);
        if (c) conns.push_back(c);
      }
    // The connections that were polled; a callback may close one on the way.
    std::vector<IceConn> ready;
    for (size_t i = 1 + used.size(); i < fds.size(); ++i)
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(conns[i - 1 - used.size()]);
    for (IceConn c : ready) {
      bool known = false;
      for (IceConn k : conns) known = known || k == c;
      if (!known) continue;
      if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
        std::erase(conns, c);
        Say("closed");
      }
    }
  }
}
