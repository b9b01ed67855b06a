#pragma once
// Files and folders by Windows-form path, file times and DOS date-times, the program's version.
#include <cstdint>

#include "platform/system/Find.h"
#include "platform/system/WinTypes.h"
#include "platform/text/DateTime.h"

bool FileExists(const WideString& path);       // a file (not a folder)
bool FileExists(const AnsiString& path);
bool DirectoryExists(const WideString& path);
bool DirectoryExists(const AnsiString& path);
bool CreateDirectory(const WideString& path);  // one level; false when it exists
bool CreateDirectory(const AnsiString& path);
bool ForceDirectories(const WideString& path);  // with parents; true when it exists
bool ForceDirectories(const AnsiString& path);
bool RemoveDirectory(const WideString& path);   // empty folders only
bool RemoveDirectory(const AnsiString& path);
bool DeleteFile(const WideString& path);
bool DeleteFile(const AnsiString& path);
// Without following a link at the last step: anything of that name (a dangling link too), and
// a regular file that is not a link.
bool PathEntryExists(const AnsiString& path);
bool IsPlainFile(const AnsiString& path);
// Keeps mode bits and times; with failIfExists an existing target gives ERROR_FILE_EXISTS.
bool CopyFile(const WideString& src, const WideString& dst, bool failIfExists);
bool CopyFile(const AnsiString& src, const AnsiString& dst, bool failIfExists);
bool MoveFile(const WideString& src, const WideString& dst);  // target must not exist
bool MoveFile(const AnsiString& src, const AnsiString& dst);
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
bool MoveFileEx(const WideString& src, const WideString& dst, DWORD flags);
bool MoveFileEx(const AnsiString& src, const AnsiString& dst, DWORD flags);
bool RenameFile(const WideString& oldName, const WideString& newName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);

// The API forms (BOOL, last error set).
BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL CreateDirectoryA(LPCSTR path, void* security);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileW(LPCWSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL CopyFileW(LPCWSTR src, LPCWSTR dst, BOOL failIfExists);
BOOL CopyFileA(LPCSTR src, LPCSTR dst, BOOL failIfExists);
BOOL MoveFileW(LPCWSTR src, LPCWSTR dst);
BOOL MoveFileA(LPCSTR src, LPCSTR dst);
BOOL MoveFileExW(LPCWSTR src, LPCWSTR dst, DWORD flags);
BOOL MoveFileExA(LPCSTR src, LPCSTR dst, DWORD flags);

// Attributes as the folder search gives them; INVALID_FILE_ATTRIBUTES when missing.
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetFileAttributesA(LPCSTR path);
inline DWORD GetFileAttributes(const WideString& p) { return GetFileAttributesW(p.c_str()); }
inline DWORD GetFileAttributes(const AnsiString& p) { return GetFileAttributesA(p.c_str()); }
int FileGetAttr(const WideString& path);  // -1 when missing
int FileGetAttr(const AnsiString& path);
// Read-only sets/clears the owner's write bit; hidden, archive and system are not stored.
BOOL SetFileAttributesW(LPCWSTR path, DWORD attrs);
BOOL SetFileAttributesA(LPCSTR path, DWORD attrs);

// Size in bytes; -1 when missing or a folder.
int64_t GetFileSize64(const WideString& path);
int64_t GetFileSize64(const AnsiString& path);
// UTC times; outputs may be null. Creation = birth time where the host has it, else mtime.
bool GetFileTimes(const WideString& path, FILETIME* creation, FILETIME* access, FILETIME* write);
bool SetFileTimes(const WideString& path, const FILETIME* access, const FILETIME* write);

// UTC <-> local with the zone's offset at that instant (TZ of the process).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// DOS form: date = (year-1980)<<9 | month<<5 | day, time = hour<<11 | min<<5 | sec/2.
// FALSE outside 1980-2107.
BOOL FileTimeToDosDateTime(const FILETIME* ft, WORD* dosDate, WORD* dosTime);
BOOL DosDateTimeToFileTime(WORD dosDate, WORD dosTime, FILETIME* ft);
// FILETIME <-> TDateTime without zone conversion (1.1.1601 = -109205).
TDateTime FileTimeToDateTime(const FILETIME& ft);
FILETIME DateTimeToFileTime(TDateTime d);  // values before 1601 give 0
// Host seconds since 1970 (UTC) <-> FILETIME.
FILETIME UnixTimeToFileTime(int64_t sec, int64_t nsec = 0);
int64_t FileTimeToUnixTime(const FILETIME& ft);

// The program's own version, compiled in (1.0.0.0 unless set).
struct TFileVersion {
  WORD Major = 1, Minor = 0, Release = 0, Build = 0;
};
TFileVersion GetFileVersion();
void SetFileVersion(const TFileVersion& v);
