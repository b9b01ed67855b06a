#pragma once
// Windows-form paths ("D:\FOTOS\README.TXT") and host paths. Every file access of the system
// goes through HostPath; the reverse gives the Windows form of a host path.
#include <string>

#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"

// Host path (UTF-8) of a Windows-form path; the drive letter is mapped through the drive table,
// "." and ".." are resolved and clamped at the drive root, and each component is matched
// exactly first, else case-blind. A path that does not start with a letter and a colon is taken
// relative to the current folder. Empty when the drive has no folder.
std::string HostPathW(const WideString& winPath);
std::string HostPath(const AnsiString& winPath);  // 1252 form
// Windows form of a host path (absolute or relative to the host's current folder).
WideString WinPathW(const std::string& hostPath);
// 1252 form (through WinPathA).
AnsiString WinPath(const std::string& hostPath);
// 1252 form of a Windows path that reaches the same file: a component with a character that
// has no 1252 form ("дима") becomes its short alias "~" + 8 hex digits, which HostPath finds
// again (as the short names of Windows do). Every other component stays as it is.
AnsiString WinPathA(const WideString& winPath);
// The short alias of a host name component; empty when its Windows name fits 1252.
AnsiString ShortAliasOf(const std::string& hostName);

// Lexical form: letter upper-cased, "/" taken as "\", "." and ".." resolved and clamped at the
// root, doubled separators dropped; a trailing "\" kept. "Q:\A\..\..\B" gives "Q:\B".
WideString NormalizeWinPathW(const WideString& winPath);

// One host name component <-> Windows name: \ : * ? " < > | and control characters become
// U+F000 + the character and back.
WideString HostNameToWin(const std::string& hostName);
std::string WinNameToHost(const WideString& winName);

// Case-matching cache: one read of a folder, kept current by the folder's change events (ours
// and other programs'), else by its time stamp. Drop what is known about a host folder
// (called after our own writes).
void InvalidatePathCache(const std::string& hostDir);
void ClearPathCache();
// Our own change that adds a name to a folder keeps what the cache knows of it, instead of a
// read of the whole folder at the next look-up: PathCacheCurrent just before the change (true
// when the cache holds the folder as it is now), PathCacheAdded after it with that answer. In
// a folder without change events a change of another program between the two is taken for ours.
// device: the folder's device, 0 when it cannot be seen.
bool PathCacheCurrent(const std::string& hostDir, uint64_t* device = nullptr);
void PathCacheAdded(const std::string& hostDir, const std::string& hostName, bool current);
// Whether a folder holds no name of winName's key in any case, from the cache where change
// events keep it current (the folder is read and watched at its first look): 1 free, 0 taken,
// -1 unknown (a folder without events, or none).
int PathCacheNameFree(const std::string& hostDir, const WideString& winName);
// Test hook: how many folders the case-blind matching has read so far.
uint64_t CaseBlindFolderReads();

// Current folder (Windows form, starts as the host's current folder).
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buf);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buf);
WideString GetCurrentDirW();
BOOL SetCurrentDirectoryW(LPCWSTR path);
BOOL SetCurrentDirectoryA(LPCSTR path);

// Environment: the host's variables plus the Windows ones in Windows form (HOMEDRIVE,
// HOMEPATH, USERPROFILE, TEMP, TMP, PATH, WINDIR, SystemRoot, APPDATA). Names case-blind.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buf, DWORD size);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buf, DWORD size);
// False when the variable is unknown.
bool GetEnvVar(const WideString& name, WideString& value);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);  // value null removes it
// %NAME% expanded; unknown names stay as they are.
WideString ExpandEnvironmentStringsW(const WideString& text);
AnsiString ExpandEnvironmentStringsA(const AnsiString& text);
DWORD ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR buf, DWORD size);
DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR buf, DWORD size);
