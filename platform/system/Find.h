#pragma once
// Folder search: ".", ".." (not at a drive root), then the entries case-blind in name order
// (ties by bytes). Symlinks to files are listed as their target; symlinked folders, dangling
// links, FIFOs, sockets, devices and mount points of other file systems are left out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  WCHAR cAlternateFileName[14] = {};  // the 8.3 alias where the file system keeps one (vfat)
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
// and ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing matches, ERROR_ACCESS_DENIED
// when the folder refuses to be read, ERROR_READ_FAULT when reading it failed.
HANDLE FindFirstFileW(LPCWSTR mask, WIN32_FIND_DATAW* data);
HANDLE FindFirstFileA(LPCSTR mask, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES at the end; ERROR_READ_FAULT when the folder could not be
// read to its end (the entries before the fault were given).
BOOL FindNextFileW(HANDLE h, WIN32_FIND_DATAW* data);
BOOL FindNextFileA(HANDLE h, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE h);

// Windows wildcard match of one name, case-blind ("*.*" matches a name without a dot).
bool WinMaskMatches(const WideString& mask, const WideString& name);

// One entry of a folder listing.
struct TFolderEntry {
  WideString Name;       // Windows form (stand-ins for characters Windows forbids)
  WideString ShortName;  // 8.3 alias where the file system keeps one (vfat), else empty
  std::string Host;      // host name
  WideString Key;        // Name upper-cased, for the order
  DWORD Attr = 0;
  uint64_t Size = 0;
  FILETIME Created, Accessed, Written;  // UTC
  bool Link = false;                    // a symlink, listed as the file it points to
};

// What reading a file of a carrier gave.
enum class TCarrierRead {
  Ok,
  Cut,         // longer than the limit: the first `limit` bytes were read
  Missing,
  NotRegular,  // a folder, pipe, device or socket
  Outside,     // a link whose target lies outside the walk's start folder
  TooLarge,    // longer than the limit, nothing read
  Failed,      // opening or reading failed
};

// A folder held open for a tree walk: the listing, the sub-folders and the files are reached
// relative to the open handle, so no lookup repeats the path from the drive letter and the
// cost per entry does not grow with the depth. Sub-folders are opened without following links.
class TOpenFolder {
 public:
  TOpenFolder() = default;
  ~TOpenFolder();
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  TOpenFolder(TOpenFolder&& other) noexcept;
  TOpenFolder& operator=(TOpenFolder&& other) noexcept;

  // The start of a walk (Windows form); false when it is no folder.
  bool Open(const WideString& winPath);
  // A sub-folder from this folder's listing.
  bool OpenSub(const TOpenFolder& parent, const TFolderEntry& entry);
  bool IsOpen() const { return fd_ >= 0; }
  // The last Open or OpenSub failed because the folder is no longer there (removed or replaced
  // by a file since it was listed).
  bool Gone() const { return gone_; }
  void Close();

  // Frees the handle while a deep walk is below this folder; Resume takes it up again from the
  // child's parent entry (checked to be the same folder), else from the host path.
  void Suspend();
  bool Resume(const TOpenFolder& child);
  bool Suspended() const { return fd_ < 0 && node_ != nullptr; }

  // The listing as FindFirstFileW gives it for "*.*": ".", ".." (not at a drive root), then
  // the entries case-blind in name order. False when the folder cannot be read to its end (what
  // was read stays in out).
  bool List(std::vector<TFolderEntry>& out) const;

  // Reads a file of the folder: a regular file only, a link only when its target lies inside
  // the walk's start folder. A longer file gives TooLarge, or with cut the first limit bytes.
  TCarrierRead ReadFile(const TFolderEntry& entry, size_t limit, bool cut,
                        std::string& bytes) const;
  // Opens a file of the folder read-only under the same rules (-1 when refused); for readers.
  int OpenFileFd(const TFolderEntry& entry) const;

  // Built from the chain of names on each call.
  std::string HostPath() const;

 private:
  // The host path as a chain: the walk's start holds its whole path, each sub-folder only its
  // name, so a deep walk keeps one copy of each name instead of a path per level.
  struct HostNode {
    std::shared_ptr<const HostNode> parent;
    std::string name;
  };
  int fd_ = -1;
  bool atRoot_ = false;
  std::shared_ptr<const HostNode> node_;  // host path of this folder
  std::shared_ptr<const std::string> start_;  // canonical host path of the walk's start
  uint64_t dev_ = 0, ino_ = 0;
  bool gone_ = false;
};

// Reads the file `winFile`, which must lie inside the folder `winRoot` after every link is
// resolved, under the rules of TOpenFolder::ReadFile.
TCarrierRead ReadCarrierFile(const WideString& winRoot, const WideString& winFile, size_t limit,
                             bool cut, std::string& bytes);
