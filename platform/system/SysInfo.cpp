/*
 * Answers Windows-style system queries from Linux sources. GetVersionExA returns a fixed record
 * that SetFakeVersion can change, memory figures come from sysinfo and /proc/meminfo, processor
 * details from /proc/cpuinfo and sysfs, and the computer and user names from the host name and the
 * password database. Beep and the CD tray go to hooks set elsewhere when present; without a hook,
 * the tray is moved by a cdrom ioctl. infoMutex guards the fake version and both hooks, and the
 * beep count is atomic so Beep and BeepCount need no lock.
 */
#include "platform/system/SysInfo.h"

#include <fcntl.h>
#include <malloc.h>
#include <linux/cdrom.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/system/Drives.h"
#include "platform/system/Internal.h"

using namespace sysimpl;

namespace {
std::mutex infoMutex;
// This record is what GetVersionExA returns until SetFakeVersion changes it.
OSVERSIONINFOA fakeVersion = [] {
  OSVERSIONINFOA v;
  v.dwMajorVersion = 5;
  v.dwMinorVersion = 1;
  v.dwBuildNumber = 2600;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(v.szCSDVersion, "Service Pack 3");
  return v;
}();
std::atomic<int> beeps{0};
std::function<void(DWORD, DWORD)> beepHook;
std::function<bool(const std::string&, bool)> trayHook;

// Returns the trimmed value after the first colon of the first /proc/cpuinfo line whose trimmed
// key equals name exactly. It is empty when the file cannot be read or no line matches.
std::string CpuField(const char* name) {
  std::string text;
  if (!ReadTextFile("/proc/cpuinfo", text)) return "";
  for (auto& line : SplitLines(text)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (TrimAscii(line.substr(0, colon)) == name) return TrimAscii(line.substr(colon + 1));
  }
  return "";
}
}  // namespace

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info) return FALSE;
  std::lock_guard<std::mutex> g(infoMutex);
  // The caller's size field is saved so that copying the whole record does not overwrite it.
  DWORD size = info->dwOSVersionInfoSize;
  *info = fakeVersion;
  info->dwOSVersionInfoSize = size;
  return TRUE;
}

void SetFakeVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build, const char* csd) {
  std::lock_guard<std::mutex> g(infoMutex);
  fakeVersion.dwPlatformId = platformId;
  fakeVersion.dwMajorVersion = major;
  fakeVersion.dwMinorVersion = minor;
  fakeVersion.dwBuildNumber = build;
  std::memset(fakeVersion.szCSDVersion, 0, sizeof fakeVersion.szCSDVersion);
  // Copying one byte less than the buffer keeps the last byte from the memset as the terminator,
  // and longer strings are cut.
  if (csd) std::strncpy(fakeVersion.szCSDVersion, csd, sizeof fakeVersion.szCSDVersion - 1);
}

std::string HostOsName() {
  std::string text;
  if (ReadTextFile("/etc/os-release", text)) {
    for (auto& line : SplitLines(text))
      if (line.rfind("PRETTY_NAME=", 0) == 0) {
        // 12 is the length of "PRETTY_NAME=". Double quotes are stripped only when the value both
        // starts and ends with one.
        std::string v = line.substr(12);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
      }
  }
  utsname u;
  return uname(&u) == 0 ? u.sysname : "Linux";
}

std::string HostOsVersion() {
  utsname u;
  return uname(&u) == 0 ? u.release : "";
}

std::string ProcessorName() {
  // Tries three key spellings in turn, and the first nonempty value wins.
  std::string n = CpuField("model name");
  if (n.empty()) n = CpuField("Model");
  if (n.empty()) n = CpuField("cpu model");
  return n;
}

int ProcessorMHz() {
  std::string text;
  if (ReadTextFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", text))
    return std::atoi(text.c_str()) / 1000;
  return static_cast<int>(std::atof(CpuField("cpu MHz").c_str()) + 0.5);
}

int ProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* s) {
  if (!s) return FALSE;
  struct sysinfo si;
  if (sysinfo(&si) != 0) return FALSE;
  // A mem_unit of 0 is treated as 1 byte.
  uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  uint64_t avail = (static_cast<uint64_t>(si.freeram) + si.bufferram) * unit;
  std::string text;
  if (ReadTextFile("/proc/meminfo", text))
    for (auto& line : SplitLines(text))
      if (line.rfind("MemAvailable:", 0) == 0) avail = std::strtoull(line.c_str() + 13, nullptr, 10) * 1024;
  s->ullTotalPhys = static_cast<uint64_t>(si.totalram) * unit;
  s->ullAvailPhys = avail;
  s->ullTotalPageFile = s->ullTotalPhys + static_cast<uint64_t>(si.totalswap) * unit;
  s->ullAvailPageFile = avail + static_cast<uint64_t>(si.freeswap) * unit;
  s->ullTotalVirtual = 0x7FFFFFFFFFFFull;
  s->ullAvailVirtual = s->ullTotalVirtual;
  s->ullAvailExtendedVirtual = 0;
  // The load is the used share in percent: 4 GiB total with 1 GiB available gives 100 - 25 = 75.
  s->dwMemoryLoad = s->ullTotalPhys ? static_cast<DWORD>(100 - avail * 100 / s->ullTotalPhys) : 0;
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* s) {
  MEMORYSTATUSEX x;
  if (!s || !GlobalMemoryStatusEx(&x)) return;
  s->dwMemoryLoad = x.dwMemoryLoad;
  s->dwTotalPhys = x.ullTotalPhys;
  s->dwAvailPhys = x.ullAvailPhys;
  s->dwTotalPageFile = x.ullTotalPageFile;
  s->dwAvailPageFile = x.ullAvailPageFile;
  s->dwTotalVirtual = x.ullTotalVirtual;
  s->dwAvailVirtual = x.ullAvailVirtual;
}

namespace {
// Keeps the host name up to its first dot, cut to 15 characters and uppercased, so
// "build-server.local" gives "BUILD-SERVER".
WideString ComputerName() {
  char buf[256] = {};
  gethostname(buf, sizeof buf - 1);
  std::string n = buf;
  auto dot = n.find('.');
  if (dot != std::string::npos) n.resize(dot);
  return WideUpperCase(Utf8ToWide(n.substr(0, 15)));
}
WideString UserName() {
  // Tries the password entry of the effective user first, then $USER, and falls back to empty.
  if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return Utf8ToWide(pw->pw_name);
  const char* u = std::getenv("USER");
  return Utf8ToWide(u ? u : "");
}
// Give fails with a null buffer or when *size is not above the length, setting *size to the length
// plus one. On success it copies the text with a terminating zero. countZeroOnSuccess decides
// whether the reported length counts that zero, so "HOST" reports 4 for the computer name and
// "alice" reports 6 for the user name.
template <typename S, typename C>
BOOL Give(const S& s, C* buf, DWORD* size, bool countZeroOnFail, DWORD failErr, bool countZeroOnSuccess) {
  if (!size) return FALSE;
  if (!buf || *size <= s.size()) {
    *size = static_cast<DWORD>(s.size() + (countZeroOnFail ? 1 : 0));
    SetLastError(failErr);
    return FALSE;
  }
  std::copy(s.begin(), s.end(), buf);
  buf[s.size()] = 0;
  *size = static_cast<DWORD>(s.size() + (countZeroOnSuccess ? 1 : 0));
  return TRUE;
}
}  // namespace

BOOL GetComputerNameW(LPWSTR buf, DWORD* size) { return Give(ComputerName(), buf, size, true, ERROR_BUFFER_OVERFLOW, false); }
BOOL GetComputerNameA(LPSTR buf, DWORD* size) {
  return Give(WideToAnsi(ComputerName()), buf, size, true, ERROR_BUFFER_OVERFLOW, false);
}
BOOL GetUserNameW(LPWSTR buf, DWORD* size) { return Give(UserName(), buf, size, true, ERROR_INSUFFICIENT_BUFFER, true); }
BOOL GetUserNameA(LPSTR buf, DWORD* size) {
  return Give(WideToAnsi(UserName()), buf, size, true, ERROR_INSUFFICIENT_BUFFER, true);
}

LANGID GetUserDefaultLangID() { return 0x0407; }
LANGID GetSystemDefaultLangID() { return 0x0407; }

DWORD VerLanguageNameA(DWORD lang, LPSTR buf, DWORD size) {
  // The low 10 bits select the primary language: 0x07 gives a German name, with the country form
  // only for exactly 0x0407; 0x09 gives English; anything else is neutral.
  AnsiString n = (lang & 0x3FF) == 0x07 ? (lang == 0x0407 ? "Deutsch (Deutschland)" : "Deutsch")
                 : (lang & 0x3FF) == 0x09 ? "Englisch" : "Sprachneutral";
  DWORD r = CopyToBuffer(n, buf, size);
  // A result above the name's length is treated as failure and returns 0.
  return r > n.size() ? 0 : r;
}

BOOL MessageBeep(UINT) {
  return Beep(0, 0);
}

BOOL Beep(DWORD freq, DWORD ms) {
  // Counted even when no hook is set, so tests can check beeps without a bell.
  ++beeps;
  std::function<void(DWORD, DWORD)> hook;
  {
    std::lock_guard<std::mutex> g(infoMutex);
    // The hook is copied under the mutex and called outside it, so it may replace hooks itself.
    hook = beepHook;
  }
  if (hook) hook(freq, ms);  // the desktop bell, when the window layer has set one
  return TRUE;
}

int BeepCount() { return beeps; }
void ResetBeepCount() { beeps = 0; }
void SetBeepHook(std::function<void(DWORD, DWORD)> hook) {
  std::lock_guard<std::mutex> g(infoMutex);
  beepHook = std::move(hook);
}

bool OpenCDTray(char drive, bool open) {
  std::string dev = DriveDevice(drive);
  // An empty device name means no optical drive stands behind the letter.
  if (dev.empty()) {
    Log(std::string("CD-Schublade: kein optisches Gerät hinter ") + drive + ":");
    return false;
  }
  std::function<bool(const std::string&, bool)> hook;
  {
    std::lock_guard<std::mutex> g(infoMutex);
    hook = trayHook;
  }
  // A set hook replaces the ioctl entirely, and its result is returned.
  if (hook) return hook(dev, open);
  // O_NONBLOCK lets the device open even with no disc in the drive.
  int fd = ::open(dev.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Log("CD-Schublade: " + dev + " kann nicht geöffnet werden");
    return false;
  }
  bool ok = ioctl(fd, open ? CDROMEJECT : CDROMCLOSETRAY, 0) == 0;
  close(fd);
  if (!ok) Log("CD-Schublade: " + dev + " antwortet nicht");
  return ok;
}

void SetCDTrayHook(std::function<bool(const std::string&, bool)> hook) {
  std::lock_guard<std::mutex> g(infoMutex);
  trayHook = std::move(hook);
}

// Asks the C heap to hand unused free memory back to the system, with no padding kept at the top.
void ReleaseFreeMemory() { malloc_trim(0); }
