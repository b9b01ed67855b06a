#pragma once
// Starting documents, folders, URLs and programs; special folders; shell links.
// Nothing goes through a shell: argument vectors only.
#include <functional>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"

constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2,
              SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_SHOWDEFAULT = 10;

// ShellExecute results; > 32 is success.
constexpr int SE_ERR_FNF = 2, SE_ERR_PNF = 3, SE_ERR_ACCESSDENIED = 5, SE_ERR_OOM = 8,
              SE_ERR_BADFORMAT = 11, SE_ERR_SHARE = 26, SE_ERR_ASSOCINCOMPLETE = 27,
              SE_ERR_NOASSOC = 31, SE_ERR_DLLNOTFOUND = 32, SE_OK = 42;

// verb: "open", "play", "explore" or null; file: document, folder, http/https/mailto URL,
// "explorer" (params = folder) or a program. A program file is started directly only by
// ShellExecuteEx (a program start the caller asked for) or when it lies in the program's own
// folder or the private temp folder; other executables are refused with 5.
INT_PTR ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params, LPCWSTR dir, int show);
INT_PTR ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, int show);

constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr DWORD SEE_MASK_FLAG_NO_UI = 0x400;

struct SHELLEXECUTEINFOW {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
  DWORD fMask = 0;
  HWND hwnd = 0;
  LPCWSTR lpVerb = nullptr;
  LPCWSTR lpFile = nullptr;
  LPCWSTR lpParameters = nullptr;
  LPCWSTR lpDirectory = nullptr;
  int nShow = SW_SHOWNORMAL;
  INT_PTR hInstApp = 0;  // result code as ShellExecute gives it
  HANDLE hProcess = nullptr;  // with SEE_MASK_NOCLOSEPROCESS
};
struct SHELLEXECUTEINFOA {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOA);
  DWORD fMask = 0;
  HWND hwnd = 0;
  LPCSTR lpVerb = nullptr;
  LPCSTR lpFile = nullptr;
  LPCSTR lpParameters = nullptr;
  LPCSTR lpDirectory = nullptr;
  int nShow = SW_SHOWNORMAL;
  INT_PTR hInstApp = 0;
  HANDLE hProcess = nullptr;
};
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
BOOL GetExitCodeProcess(HANDLE h, DWORD* code);  // STILL_ACTIVE while running; 128+n after signal n
BOOL CloseHandle(HANDLE h);

// Parameters split as a Windows program would: blanks separate, "..." groups, \" is a quote.
std::vector<std::string> SplitCommandLine(const std::string& params);

// Test hook: record starts instead of running them. Each record: argv[0] is the host program
// ("xdg-open" or the program path), then the arguments; dir the working folder.
struct ShellRecord {
  std::vector<std::string> Argv;
  std::string Dir;
};
void SetShellCapture(bool on);
std::vector<ShellRecord> TakeShellRecords();

// Special folders.
constexpr int CSIDL_DESKTOP = 0x0000, CSIDL_PROGRAMS = 0x0002, CSIDL_PERSONAL = 0x0005,
              CSIDL_STARTUP = 0x0007, CSIDL_STARTMENU = 0x000b, CSIDL_DESKTOPDIRECTORY = 0x0010,
              CSIDL_APPDATA = 0x001a, CSIDL_LOCAL_APPDATA = 0x001c, CSIDL_WINDOWS = 0x0024,
              CSIDL_SYSTEM = 0x0025, CSIDL_PROGRAM_FILES = 0x0026, CSIDL_MYPICTURES = 0x0027,
              CSIDL_PROFILE = 0x0028;
// Windows form without trailing "\"; FALSE for an unknown CSIDL. buf takes MAX_PATH characters.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR buf, int csidl, BOOL create);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR buf, int csidl, BOOL create);
// Host form; empty when unknown.
std::string SpecialFolderHost(int csidl, bool create);

// Shell links as desktop entries: "X.lnk" is written as "X.desktop" beside it (the name given
// is kept in the entry). Windows-form paths.
bool CreateShellLink(const WideString& linkPath, const WideString& target, const WideString& args,
                     const WideString& workDir, const WideString& description,
                     const WideString& icon);
// Target (Windows form) of a link written by CreateShellLink; false when there is none.
bool ReadShellLink(const WideString& linkPath, WideString& target, WideString* args = nullptr,
                   WideString* workDir = nullptr);
// Host path of the desktop entry that stands for a ".lnk" path.
std::string ShellLinkHostPath(const WideString& linkPath);
