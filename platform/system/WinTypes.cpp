/*
 * Keeps the Windows-style last error for each thread, maps host errno values onto Windows error
 * codes, and copies strings into caller buffers by the API's return convention.
 */
#include "platform/system/WinTypes.h"

#include <cerrno>
#include <cstring>

namespace {
// thread_local gives each thread its own last error, as on Windows.
thread_local DWORD lastError = 0;

template <typename C>
DWORD CopyOut(const std::basic_string<C>& s, C* buf, DWORD size) {
  // Nothing is written when buf is null or too small: "abc" with size 3 returns 4, while size 4
  // copies it, adds the zero and returns 3.
  if (buf == nullptr || size <= s.size()) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buf, s.data(), s.size() * sizeof(C));
  buf[s.size()] = 0;
  return static_cast<DWORD>(s.size());
}
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD code) { lastError = code; }

DWORD ErrnoToWinError(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEDIUM:
    case EIO: return ERROR_NOT_READY;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    // Any errno not listed becomes ERROR_INVALID_FUNCTION.
    default: return ERROR_INVALID_FUNCTION;
  }
}

DWORD CopyToBuffer(const WideString& s, LPWSTR buf, DWORD size) { return CopyOut(s, buf, size); }
DWORD CopyToBuffer(const AnsiString& s, LPSTR buf, DWORD size) { return CopyOut(s, buf, size); }
