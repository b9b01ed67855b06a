/*
 * Keeps the process-wide state behind the Windows-style process calls: the arguments and program
 * path set by InitProcess, a command line built lazily on first request, real or fake clocks,
 * remembered priorities and a stack of finalisation routines. Shared state sits in one anonymous
 * namespace, where procMutex guards the arguments, program name, command line, fake clock and
 * finalisations. That mutex is not recursive, so functions that need ProgramHostPath or ParamStrW
 * call them before or outside their own lock. The fake tick count and the fake Now advance
 * together through AdvanceFakeClock and Sleep, and Halt runs the finalisations before the process
 * ends.
 */
#include <sys/stat.h>
#include "platform/system/Process.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/system/Internal.h"
#include "platform/system/Paths.h"

using namespace sysimpl;

namespace {
std::mutex procMutex;
std::vector<std::string> args;  // argv[1..]
std::string programName;
std::string programHost;
WideString cmdW;
AnsiString cmdA;
bool fakeTicks = false;
uint64_t fakeTickValue = 0;
TDateTime fakeNow = 0;
std::function<uint64_t()> tscHook;
std::vector<std::function<void()>> finalizations;
DWORD priorityClass = NORMAL_PRIORITY_CLASS;
int threadPriority = THREAD_PRIORITY_NORMAL;
// Taken once at static initialisation; GetTickCount64 counts from this reading.
const timespec startTime = [] {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}();

// readlink writes no terminating NUL, so only the returned length is used; the result is empty
// when the link cannot be read.
std::string ExePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// An argument is taken as a host path when it names something that exists or has a folder
// part ("/home/anna/x.plr"); a switch such as "/L" or "/uninstall" stays as typed.
bool IsHostPathArg(const std::string& a) {
  // "/L" has no second slash and stays a switch unless a file of that name exists; "/tmp/a.plr"
  // counts as a path by its second slash even when nothing is there.
  if (a.empty() || a[0] != '/') return false;
  if (a.find('/', 1) != std::string::npos) return true;
  struct stat st;
  return ::stat(a.c_str(), &st) == 0;
}

// Host paths come back in Windows form; any other argument is only converted from UTF-8.
WideString ArgToWide(const std::string& a) { return IsHostPathArg(a) ? WinPathW(a) : Utf8ToWide(a); }

// Called without procMutex held, because ParamStrW locks it itself. Only a blank triggers quotes:
// arguments {"a b", "c"} give "<program>" "a b" c.
void BuildCommandLine() {
  WideString line = u"\"" + ParamStrW(0) + u"\"";
  for (auto& a : args) {
    WideString w = ArgToWide(a);
    line += u" ";
    if (w.find(u' ') != WideString::npos) line += u"\"" + w + u"\"";
    else line += w;
  }
  cmdW = line;
  // Built together with cmdW so that GetCommandLineA can hand out a pointer into a cached string.
  cmdA = WideToAnsi(line);
}

void SetArgs(const std::vector<std::string>& argv, const std::string& name) {
  std::lock_guard<std::mutex> g(procMutex);
  // argv[0] is dropped; with one element or none, args ends up empty.
  args.assign(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
  programHost = ExePath();
  // argv[0] is used only when /proc/self/exe yields nothing.
  std::string base = BaseName(programHost.empty() && !argv.empty() ? argv[0] : programHost);
  // "setup.exe" becomes "setup"; a bare ".exe" of exactly four characters is kept.
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
  programName = name.empty() ? base : name;
  // Emptying the cache makes the next GetCommandLineW rebuild it with the new arguments.
  cmdW.clear();
}
}  // namespace

void InitProcess(int argc, char** argv, const std::string& name) {
  std::vector<std::string> v;
  // Null entries become empty strings, so the vector keeps argc items in order.
  for (int i = 0; i < argc; ++i) v.push_back(argv[i] ? argv[i] : "");
  SetArgs(v, name);
}

void SetProcessArgs(const std::vector<std::string>& argv, const std::string& name) { SetArgs(argv, name); }

std::string ProgramHostPath() {
  std::lock_guard<std::mutex> g(procMutex);
  // Filled lazily when InitProcess was never called.
  if (programHost.empty()) programHost = ExePath();
  return programHost;
}

std::string ProgramName() {
  // Read before locking, since ProgramHostPath takes the same non-recursive mutex.
  std::string host = ProgramHostPath();
  std::lock_guard<std::mutex> g(procMutex);
  if (programName.empty()) programName = BaseName(host);
  return programName;
}

WideString ParamStrW(int i) {
  // Index 0 is rebuilt from the host folder plus ProgramName: a program at "/opt/p/tool" named
  // "tool" gives WinPathW("/opt/p") + "\tool.exe", whatever the real file is called.
  if (i == 0) {
    std::string host = ProgramHostPath();
    std::string dir = ParentDir(host);
    WideString w = WinPathW(dir);
    if (w.empty() || w.back() != u'\\') w += u"\\";
    return w + Utf8ToWide(ProgramName()) + u".exe";
  }
  std::string a;
  {
    std::lock_guard<std::mutex> g(procMutex);
    // Valid indexes run from 1 to ParamCount and map to args[i - 1], since args leaves out
    // argv[0]; any other index gives an empty string.
    if (i < 0 || static_cast<size_t>(i) > args.size()) return WideString();
    a = args[static_cast<size_t>(i) - 1];
  }
  // Converted after the lock is released, because IsHostPathArg may stat the file system.
  return ArgToWide(a);
}

// The program path reaches its file in 1252 form too; arguments are plain text.
AnsiString ParamStr(int i) { return i == 0 ? WinPathA(ParamStrW(0)) : WideToAnsi(ParamStrW(i)); }

int ParamCount() {
  std::lock_guard<std::mutex> g(procMutex);
  return static_cast<int>(args.size());
}

// The line is built on the first call and cached until SetArgs empties it.
LPCWSTR GetCommandLineW() {
  {
    std::lock_guard<std::mutex> g(procMutex);
    if (!cmdW.empty()) return cmdW.c_str();
  }
  BuildCommandLine();
  return cmdW.c_str();
}

LPCSTR GetCommandLineA() {
  // Called only so that cmdA exists before its pointer is returned.
  GetCommandLineW();
  return cmdA.c_str();
}

DWORD GetModuleFileNameW(HINSTANCE, LPWSTR buf, DWORD size) {
  WideString w = ParamStrW(0);
  // A null buffer or zero size returns 0 and writes nothing.
  if (!buf || size == 0) return 0;
  if (w.size() >= size) {  // truncated, as the API does
    // With size 10 and a 15-character path, 9 characters and a NUL are written and 10 is returned.
    // A path that fits goes through CopyToBuffer.
    std::copy(w.begin(), w.begin() + size - 1, buf);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return CopyToBuffer(w, buf, size);
}

DWORD GetModuleFileNameA(HINSTANCE, LPSTR buf, DWORD size) {
  // Same rules as the wide form, counted in 1252 bytes.
  AnsiString a = WideToAnsi(ParamStrW(0));
  if (!buf || size == 0) return 0;
  if (a.size() >= size) {
    std::copy(a.begin(), a.begin() + size - 1, buf);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return CopyToBuffer(a, buf, size);
}

uint64_t GetTickCount64() {
  {
    std::lock_guard<std::mutex> g(procMutex);
    // The fake value is returned as set, without the offset of 1000 that the real clock adds.
    if (fakeTicks) return fakeTickValue;
  }
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  // Counting starts at 1000, not 0. At 2.3 s after start this gives 2*1000 + 1000 + 300 = 3300.
  // When the nanoseconds borrow (3 s and -700 ms), the unsigned sum wraps back to the same 3300.
  return static_cast<uint64_t>(t.tv_sec - startTime.tv_sec) * 1000 + 1000 +
         static_cast<uint64_t>((t.tv_nsec - startTime.tv_nsec) / 1000000);
}

// Cutting to 32 bits wraps the count after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void SetFakeTickCount(bool on, uint64_t ms) {
  std::lock_guard<std::mutex> g(procMutex);
  fakeTicks = on;
  fakeTickValue = ms;
}

void AdvanceFakeClock(uint64_t ms) {
  std::lock_guard<std::mutex> g(procMutex);
  fakeTickValue += ms;
  // The fake Now moves only when one is set (non-zero), by a fraction of a day: 43200000 ms adds
  // 0.5.
  if (fakeNow != 0) fakeNow += static_cast<double>(ms) / MSecsPerDay;
}

BOOL QueryPerformanceCounter(int64_t* count) {
  if (!count) return FALSE;
  {
    std::lock_guard<std::mutex> g(procMutex);
    if (fakeTicks) {
      *count = static_cast<int64_t>(fakeTickValue) * 1000000;
      return TRUE;
    }
  }
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  *count = static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(int64_t* freq) {
  if (!freq) return FALSE;
  *freq = 1000000000;
  return TRUE;
}

uint64_t ReadTimeStampCounter() {
  // A test hook takes precedence over the hardware counter.
  if (tscHook) return tscHook();
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  int64_t c = 0;
  QueryPerformanceCounter(&c);
  return static_cast<uint64_t>(c);
#endif
}

void SetTimeStampCounterHook(std::function<uint64_t()> hook) { tscHook = std::move(hook); }

void Sleep(DWORD ms) {
  {
    std::lock_guard<std::mutex> g(procMutex);
    if (fakeTicks) {
      fakeTickValue += ms;
      if (fakeNow != 0) fakeNow += static_cast<double>(ms) / MSecsPerDay;
      return;
    }
  }
  // 1500 ms becomes {1 s, 500000000 ns}. nanosleep writes the remaining time back into t, so a
  // sleep interrupted by a signal resumes with the rest.
  timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0) {
  }
}

TDateTime Now() {
  {
    std::lock_guard<std::mutex> g(procMutex);
    // Zero stands for the real clock, so a fake time of exactly 0 cannot be set.
    if (fakeNow != 0) return fakeNow;
  }
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  time_t s = t.tv_sec;
  tm lt{};
  localtime_r(&s, &lt);
  // Local time is UTC seconds plus the zone offset tm_gmtoff, plus the fraction of a second.
  double local = static_cast<double>(s + lt.tm_gmtoff) + t.tv_nsec / 1e9;
  double ms = std::floor(local * 1000.0);  // whole milliseconds
  // TDateTime counts days from 1899-12-30, which lies 25569 days before 1970-01-01, so one day of
  // local seconds gives 25570.0.
  return 25569.0 + ms / MSecsPerDay;
}

void SetFakeNow(TDateTime value) {
  std::lock_guard<std::mutex> g(procMutex);
  fakeNow = value;
}

// Fixed pseudo-handles; the priority functions below ignore the handle they receive.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

DWORD GetPriorityClass(HANDLE) { return priorityClass; }

BOOL SetPriorityClass(HANDLE, DWORD cls) {
  int nice = 0;
  switch (cls) {
    case IDLE_PRIORITY_CLASS: nice = 19; break;
    case NORMAL_PRIORITY_CLASS: nice = 0; break;
    case HIGH_PRIORITY_CLASS: nice = -10; break;
    case REALTIME_PRIORITY_CLASS: nice = -20; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  // The class is stored before setpriority is tried, so GetPriorityClass returns it even when the
  // host refuses.
  priorityClass = cls;
  setpriority(PRIO_PROCESS, 0, nice);  // refused without privileges: remembered only
  return TRUE;
}

int GetThreadPriority(HANDLE) { return threadPriority; }

BOOL SetThreadPriority(HANDLE, int priority) {
  // Only remembered; no host call is made.
  threadPriority = priority;
  return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void AddFinalization(std::function<void()> fn) {
  std::lock_guard<std::mutex> g(procMutex);
  finalizations.push_back(std::move(fn));
}

void RunFinalizations() {
  // The last routine is popped under the lock and run after the lock is released. A routine may
  // therefore add another, which runs next, without deadlock. Each routine is removed before it
  // runs, so it runs once.
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> g(procMutex);
      if (finalizations.empty()) return;
      fn = std::move(finalizations.back());
      finalizations.pop_back();
    }
    try {
      fn();
    } catch (...) {
      Log("Fehler in einer Abschlussroutine");
    }
  }
}

void Halt(int code) {
  RunFinalizations();
  // Flushes pending stdio output of every open C stream before the process ends.
  std::fflush(nullptr);
  std::exit(code);
}

void ExitProcess(UINT code) { Halt(static_cast<int>(code)); }
