#pragma once
// Facts about the host: OS, processor, memory, names, languages; beeps and the CD tray.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/system/WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  DWORD dwMajorVersion = 0, dwMinorVersion = 0, dwBuildNumber = 0, dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
// The faked Windows version (default NT 5.1 build 2600, "Service Pack 3").
BOOL GetVersionExA(OSVERSIONINFOA* info);
inline BOOL GetVersionEx(OSVERSIONINFOA* info) { return GetVersionExA(info); }
void SetFakeVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build, const char* csd);

// Host OS from /etc/os-release ("Debian GNU/Linux 12 (bookworm)") and kernel release.
std::string HostOsName();
std::string HostOsVersion();
// "Intel(R) Core(TM) i7 ..." from /proc/cpuinfo; empty when unknown. MHz: 0 when unknown.
std::string ProcessorName();
int ProcessorMHz();
int ProcessorCount();

struct MEMORYSTATUSEX {
  DWORD dwLength = sizeof(MEMORYSTATUSEX);
  DWORD dwMemoryLoad = 0;
  uint64_t ullTotalPhys = 0, ullAvailPhys = 0, ullTotalPageFile = 0, ullAvailPageFile = 0;
  uint64_t ullTotalVirtual = 0, ullAvailVirtual = 0, ullAvailExtendedVirtual = 0;
};
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
struct MEMORYSTATUS {
  DWORD dwLength = sizeof(MEMORYSTATUS);
  DWORD dwMemoryLoad = 0;
  size_t dwTotalPhys = 0, dwAvailPhys = 0, dwTotalPageFile = 0, dwAvailPageFile = 0;
  size_t dwTotalVirtual = 0, dwAvailVirtual = 0;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);
// Gives the free memory of the heap back to the system (after a large window was closed).
void ReleaseFreeMemory();

// Buffer semantics: *size is the buffer in characters; on success the length without the
// zero; too small: FALSE, ERROR_BUFFER_OVERFLOW (Computer) / ERROR_INSUFFICIENT_BUFFER (User),
// *size the characters needed (with the zero for the user name).
BOOL GetComputerNameW(LPWSTR buf, DWORD* size);
BOOL GetComputerNameA(LPSTR buf, DWORD* size);
BOOL GetUserNameW(LPWSTR buf, DWORD* size);
BOOL GetUserNameA(LPSTR buf, DWORD* size);
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;

// The German profile.
using LANGID = WORD;
LANGID GetUserDefaultLangID();    // 0x0407
LANGID GetSystemDefaultLangID();  // 0x0407
// "Deutsch (Deutschland)" for 0x0407; returns the length.
DWORD VerLanguageNameA(DWORD lang, LPSTR buf, DWORD size);

// Beeps ring the desktop bell (nothing when headless); counted for tests.
constexpr UINT MB_OK = 0, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONASTERISK = 0x40;
BOOL MessageBeep(UINT type);
BOOL Beep(DWORD freq, DWORD ms);
int BeepCount();
void ResetBeepCount();
void SetBeepHook(std::function<void(DWORD freq, DWORD ms)> hook);  // null = desktop bell

// Opens (or closes) the tray of an optical drive: the eject ioctl on the device behind the
// letter; a logged no-op where there is none. Test hook: receives the device instead.
bool OpenCDTray(char drive, bool open = true);
void SetCDTrayHook(std::function<bool(const std::string& device, bool open)> hook);
// Last line the layer logged about a no-op (for tests).
std::string LastSystemLog();
