/*
 * Helpers of the system layer: errno mapped to the Windows last error, the home and XDG folders,
 * path and text string handling, a stderr log that keeps its last line, process start and wait,
 * and quoting for desktop entries. The path helpers work on strings only, except IsDir and
 * MakeDirs, which ask the file system.
 */
#include "platform/system/Internal.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/system/SysInfo.h"

// Passed to posix_spawn so the child gets the current environment.
extern char** environ;

namespace {
std::mutex logMutex;
// Guarded by logMutex; Log writes it and LastSystemLog reads it.
std::string lastLog;
}  // namespace

std::string LastSystemLog() {
  std::lock_guard<std::mutex> g(logMutex);
  return lastLog;
}

namespace sysimpl {

void SetErrno(int err) { SetLastError(ErrnoToWinError(err)); }

// HOME counts only when it is absolute; otherwise the passwd entry of the effective user is used,
// and "/" when neither gives a folder.
std::string HomeDir() {
  const char* h = std::getenv("HOME");
  if (h && *h == '/') return h;
  if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string XdgDir(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  return JoinPath(HomeDir(), fallback);
}

// The first line starting with XDG_<key>_DIR= whose value is absolute wins; lines with relative
// values are skipped. For example, XDG_DOCUMENTS_DIR="$HOME/Docs/" gives "/home/u/Docs" when HOME
// is "/home/u".
std::string XdgUserDir(const char* key, const char* fallback) {
  std::string text;
  std::string want = std::string("XDG_") + key + "_DIR=";
  if (ReadTextFile(JoinPath(XdgDir("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"), text)) {
    for (auto& raw : SplitLines(text)) {
      std::string line = TrimAscii(raw);
      if (line.rfind(want, 0) != 0) continue;
      std::string v = line.substr(want.size());
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.rfind("$HOME", 0) == 0) v = HomeDir() + v.substr(5);
      if (!v.empty() && v[0] == '/') {
        while (v.size() > 1 && v.back() == '/') v.pop_back();
        return v;
      }
    }
  }
  return JoinPath(HomeDir(), fallback);
}

// Missing parents are made first with the same mode; parent == hostDir stops the recursion at "/"
// or ".". EEXIST with a folder now present means another creator was faster and counts as success.
bool MakeDirs(const std::string& hostDir, mode_t mode) {
  if (hostDir.empty()) return false;
  if (IsDir(hostDir)) return true;
  std::string parent = ParentDir(hostDir);
  if (parent != hostDir && !IsDir(parent) && !MakeDirs(parent, mode)) return false;
  if (mkdir(hostDir.c_str(), mode) == 0) return true;
  if (errno == EEXIST && IsDir(hostDir)) return true;
  SetErrno(errno);
  return false;
}

// Trailing slashes are dropped first, so "/a/b/" gives "/a" and "b" gives ".".
std::string ParentDir(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  auto pos = s.rfind('/');
  if (pos == std::string::npos) return ".";
  if (pos == 0) return "/";
  return s.substr(0, pos);
}

// "/a/b/" gives "b", and "/" stays "/".
std::string BaseName(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  auto pos = s.rfind('/');
  return pos == std::string::npos ? s : s.substr(pos + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadTextFile(const std::string& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

// CR, LF and CRLF each end a line, and empty lines are kept. A last line without a break is kept
// only when it is not empty, so "a\r\n\nb" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Every byte up to the space, control bytes included, is trimmed; the unsigned cast keeps bytes
// from 0x80 up as text.
std::string TrimAscii(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

std::string UpperAscii(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && UpperAscii(s.substr(0, prefix.size())) == UpperAscii(prefix);
}

void Log(const std::string& line) {
  {
    std::lock_guard<std::mutex> g(logMutex);
    lastLog = line;
  }
  std::fprintf(stderr, "pelorin: %s\n", line.c_str());
}

WideString FromW(LPCWSTR s) { return s ? WideString(s) : WideString(); }

// cargv points into argv's strings, so argv must outlive the spawn call. The result is the spawn's
// return code, not errno. Signals reset to their defaults keep the child from inheriting an
// ignored SIGPIPE or SIGCHLD.
int SpawnProcess(const std::vector<std::string>& argv, const std::string& dir, bool searchPath, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  sigaddset(&def, SIGCHLD);
  posix_spawnattr_setsigdefault(&attr, &def);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // posix_spawnp searches PATH for argv[0]; posix_spawn takes it as a path.
  int rc = searchPath ? posix_spawnp(&pid, cargv[0], &fa, &attr, cargv.data(), environ)
                      : posix_spawn(&pid, cargv[0], &fa, &attr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return rc;
}

pid_t WaitProcess(pid_t pid, int& status, int flags) {
  pid_t r;
  do {
    r = waitpid(pid, &status, flags);
  } while (r < 0 && errno == EINTR);
  return r;
}

std::string DesktopEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\\') o += "\\\\";
    else if (c == '\n') o += "\\n";
    else if (c == '\t') o += "\\t";
    else if (c == '\r') o += "\\r";
    else o += c;
  }
  return o;
}

// Inside the quotes, a double quote, backquote, dollar sign and backslash each get a backslash,
// and "%" is doubled so it is not read as a field code. For example, a$b%c gives "a\$b%%c".
std::string DesktopExecQuote(const std::string& arg) {
  std::string o = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') o += '\\';
    if (c == '%') o += '%';
    o += c;
  }
  return o + "\"";
}

std::string DesktopExecProgram(const std::string& program) {
  // Desktop environments look the first word up as a file before they turn "%%" back into
  // "%": a program whose path holds "%" starts through one they find. Not env, which takes a
  // path holding "=" for a variable; nice with the increment 0 runs it as it is.
  const std::string quoted = DesktopExecQuote(program);
  // For example, /opt/a%b/run gives nice -n 0 "/opt/a%%b/run".
  return program.find('%') == std::string::npos ? quoted : "nice -n 0 " + quoted;
}

}  // namespace sysimpl
