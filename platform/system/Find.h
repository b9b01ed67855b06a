#pragma once
// Folder search: ".", ".." (not at a drive root), then the entries case-blind in name order
// (ties by bytes). Symlinks to files are listed as their target; symlinked folders, dangling
// links, FIFOs, sockets, devices and mount points of other file systems are left out.
#include "platform/system/WinTypes.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;  // UTC
  DWORD nFileSizeHigh = 0, nFileSizeLow = 0;
  DWORD dwReserved0 = 0, dwReserved1 = 0;
  WCHAR cFileName[MAX_PATH] = {};
  WCHAR cAlternateFileName[14] = {};  // always empty (no 8.3 aliases)
};

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
  DWORD nFileSizeHigh = 0, nFileSizeLow = 0;
  DWORD dwReserved0 = 0, dwReserved1 = 0;
  char cFileName[MAX_PATH] = {};  // 1252; unmapped characters as "?"
  char cAlternateFileName[14] = {};
};

// Mask in the last component: "*" and "?" case-blind, "*.*" everything. INVALID_HANDLE_VALUE
// and ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing matches.
HANDLE FindFirstFileW(LPCWSTR mask, WIN32_FIND_DATAW* data);
HANDLE FindFirstFileA(LPCSTR mask, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES at the end.
BOOL FindNextFileW(HANDLE h, WIN32_FIND_DATAW* data);
BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE h);

// Windows wildcard match of one name, case-blind ("*.*" matches a name without a dot).
bool WinMaskMatches(const WideString& mask, const WideString& name);
