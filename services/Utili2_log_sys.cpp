// System facts for the log header and the error report.
#include <cmath>
#include <cstring>

#include "platform/gui/Forms.h"
#include "platform/system/Files.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/SysInfo.h"
#include "services/Utili2_log.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"

// Empty by default, so GetScreenFacts reads the live screen; once set, the hook supplies the whole
// result.
std::function<TScreenFacts()> ScreenFactsHook;

namespace {
bool gOSNameCached = false;
AnsiString gOSName;

// Widens the DWORD to int64 so that values above the int range still print as unsigned numbers.
AnsiString U(DWORD v) { return Int64ToStr(int64_t(v)); }
}  // namespace

TScreenFacts GetScreenFacts() {
  if (ScreenFactsHook) return ScreenFactsHook();
  TScreenFacts f;
  TScreen* screen = Screen();
  f.Width = screen->Width();
  f.Height = screen->Height();
  // Frequency stays 0, so FormatScreenText leaves out the Hz part.
  f.BitsPerPixel = 32;  // the layer draws in 32-bit colour; the refresh rate is not known
  for (int i = 0; i < screen->MonitorCount(); ++i) {
    TMonitor m = screen->Monitors(i);
    f.Monitors.push_back({m.Width(), m.Height()});
  }
  return f;
}

uint64_t GetRamBytes(bool Total) {
  MEMORYSTATUSEX st;
  // Both the total and the free amount read as 0 when the status call fails.
  if (!GlobalMemoryStatusEx(&st)) return 0;
  return Total ? st.ullTotalPhys : st.ullAvailPhys;
}

// Counts time stamp counter ticks over a 300 ms sleep at the highest priority. Ticks divided by
// 300000 are ticks per microsecond, which is MHz; 600,000,000 ticks give 2000.
int CpuSpeedMHz() {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  const DWORD cls = GetPriorityClass(process);
  const int prio = GetThreadPriority(thread);
  SetPriorityClass(process, REALTIME_PRIORITY_CLASS);
  SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  Sleep(10);
  const uint64_t t1 = ReadTimeStampCounter();
  Sleep(300);
  const uint64_t t2 = ReadTimeStampCounter();
  // The thread and process priorities are restored before the arithmetic, in the reverse order of
  // raising them.
  SetThreadPriority(thread, prio);
  SetPriorityClass(process, cls);
  const uint32_t diff = static_cast<uint32_t>(t2 - t1);
  return static_cast<int>(std::nearbyint(double(diff) / 300000.0));
}

AnsiString GetCpuName() {
  // Any exception from the registry gives an empty name, as the header promises that none of these
  // raises.
  try {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("\\Hardware\\Description\\System\\CentralProcessor\\0")) return "";
    return reg.ReadString("ProcessorNameString");
  } catch (...) {
    return "";
  }
}

AnsiString GetOSName() {
  if (gOSNameCached) return gOSName;
  AnsiString r = "unbekannt";
  OSVERSIONINFOA vi;
  if (GetVersionExA(&vi)) {
    const DWORD major = vi.dwMajorVersion, minor = vi.dwMinorVersion;
    // The service text may fill the whole array; strnlen keeps the length inside it.
    const AnsiString csd(vi.szCSDVersion, strnlen(vi.szCSDVersion, sizeof vi.szCSDVersion));
    const AnsiString numbers = U(major) + "." + U(minor);
    if (vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
      // On the 9x line, 4.10 with a service text whose second character is 'A' reads as "98 SE".
      if (major == 4 && minor == 0) r = "95";
      else if (major == 4 && minor == 10) r = (csd.size() >= 2 && csd[1] == 'A') ? "98 SE" : "98";
      else if (major == 4 && minor == 90) r = "ME";
      else r = numbers;
      r += " Build " + U(vi.dwBuildNumber);
      // Side effect: on a 9x platform AnsiMode is switched on, and GetComputerNameW2 and
      // GetUserNameW2 choose the ANSI calls by it, so GetOSName has to run before them.
      AnsiMode = true;
    } else if (vi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
      AnsiString extra;
      if (major <= 4) r = "NT " + numbers;
      else if (major == 5 && minor == 0) r = "2000";
      else if (major == 5 && minor == 1) r = "XP";
      else if (major == 5 && minor == 2) r = "2003 Server";
      else if (major == 6 && minor == 0) {
        r = "Vista";
        if (vi.dwBuildNumber == 5600) extra = "RC1";
      } else r = numbers;
      // Result: the name, "Build", the build number with digit grouping, an optional extra such as
      // "RC1", then the service pack text, e.g. "Windows XP Build 2.600 Service Pack 3".
      r += " Build " + FormatInt(true, vi.dwBuildNumber) + " " + (extra.empty() ? "" : extra + " ") + csd;
    } else {
      // Any other platform id gets just "major.minor".
      r = numbers;
    }
    r = "Windows " + r;
  }
  // The result is cached even when the version call failed, so "unbekannt" stays until
  // ResetOSNameCache.
  gOSName = r;
  gOSNameCached = true;
  return r;
}

void ResetOSNameCache() {
  gOSNameCached = false;
  gOSName.clear();
}

AnsiString FormatScreenText(int Width, int Height, int BitsPerPixel, int Frequency) {
  AnsiString s = FormatInt(true, Width) + " x " + FormatInt(true, Height) + " " +
                 Int64ToStr(BitsPerPixel) + "bit";
  // Example: 1280, 1024, 32, 0 gives "1.280 x 1.024 32bit"; a frequency of 60 adds "  60 Hz".
  if (Frequency > 0) s += "  " + Int64ToStr(Frequency) + " Hz";
  return s;
}

AnsiString GetScreenText() {
  TScreenFacts f = GetScreenFacts();
  return FormatScreenText(f.Width, f.Height, f.BitsPerPixel, f.Frequency);
}

WideString GetComputerNameW2() {
  if (AnsiMode) {
    char buf[31] = {};
    DWORD size = 31;
    // A name longer than the 31-character buffer makes the call fail, and the result is "-".
    if (!GetComputerNameA(buf, &size)) return u"-";
    return AnsiToWide(AnsiString(buf, strnlen(buf, sizeof buf)));
  }
  WCHAR buf[31] = {};
  DWORD size = 31;
  if (!GetComputerNameW(buf, &size)) return u"-";
  return WideString(buf, std::char_traits<char16_t>::length(buf));
}

WideString GetUserNameW2() {
  if (AnsiMode) {
    char buf[1000] = {};
    DWORD size = 1000;
    if (!GetUserNameA(buf, &size)) return u"-";
    return AnsiToWide(AnsiString(buf, strnlen(buf, sizeof buf)));
  }
  WCHAR buf[1000] = {};
  DWORD size = 1000;
  if (!GetUserNameW(buf, &size)) return u"-";
  return WideString(buf, std::char_traits<char16_t>::length(buf));
}

namespace {
AnsiString LanguageName(LANGID id) {
  char buf[101] = {};
  DWORD n = VerLanguageNameA(id, buf, 100);
  // The returned length is clamped to 100, so strnlen stays inside the zero-filled 101-byte
  // buffer.
  if (n > 100) n = 100;
  return AnsiString(buf, strnlen(buf, n));
}
}  // namespace

AnsiString UserLanguageName() { return LanguageName(GetUserDefaultLangID()); }
AnsiString SystemLanguageName() { return LanguageName(GetSystemDefaultLangID()); }

bool GetFileVersion(const WideString& Path, WORD& Major, WORD& Minor, WORD& Release, WORD& Build) {
  // Only the running program's own path, compared without case, yields a version; it is read
  // through the overload that takes no arguments.
  if (!WideSameText(Path, ParamStrW(0))) return false;
  TFileVersion v = GetFileVersion();
  Major = v.Major;
  Minor = v.Minor;
  Release = v.Release;
  Build = v.Build;
  return true;
}
