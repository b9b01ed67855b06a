#pragma once
// Private per-user folders and exclusive file creation.
#include <string>

#include "platform/system/WinTypes.h"

// Host folders, created on demand with mode 0700 and the owner checked; empty when that fails.
std::string PrivateTempDir();    // ~/.cache/pelorin/temp   ($XDG_CACHE_HOME)
std::string PrivateConfigDir();  // ~/.config/pelorin       ($XDG_CONFIG_HOME)
std::string PrivateDataDir();    // ~/.local/share/pelorin  ($XDG_DATA_HOME)
// $XDG_RUNTIME_DIR when it is ours, else the first of PrivateTempDir(), PrivateDataDir() and
// $TMPDIR (or /tmp) + "/pelorin-<uid>" that can be made private; empty when none can.
std::string UserRuntimeDir();
// Creates dir (with parents) and makes sure it is a real folder owned by us with mode 0700.
bool EnsurePrivateDir(const std::string& hostDir);

// Windows form of the private temp folder with a trailing "\".
DWORD GetTempPathW(DWORD size, LPWSTR buf);
DWORD GetTempPathA(DWORD size, LPSTR buf);
WideString GetTempPathW();
// A fresh folder of its own for the attachments of one mail, below "mail" in tempDir (Windows
// forms, with "\"): it outlives the program, whose mail program may send after it ended.
// Empty when none can be made.
AnsiString NewMailFolder(const AnsiString& tempDir);
// Removes the mail folders below tempDir last changed more than maxAgeSeconds ago.
void RemoveOldMailFolders(const AnsiString& tempDir, long maxAgeSeconds = 24 * 60 * 60);

// Creates "<prefix up to 3 chars><hex>.tmp" exclusively in dir (unique > 0 only builds the name).
// Returns the number used, 0 on failure; buf takes MAX_PATH characters.
UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR buf);
UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buf);

// open(O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC); file descriptor or -1 (last error set).
// Whole files are replaced with WriteFileAtomic (platform/system/HostFile.h).
int CreateFileExclusive(const std::string& hostPath, int mode = 0600);
