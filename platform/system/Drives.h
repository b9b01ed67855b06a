#pragma once
// The drive table: C: is the host's root file system, D: upward the other real file systems and
// the optical drives (with or without a disc), A: and B: kept for floppies. The table follows the
// host's mounts as they are now. A carrier gets the letter it had last (kept by its UUID, else its
// label, else its mount point, in ~/.config/pelorin/drive-letters), a new one the lowest free
// letter, in mount-point order. The per-user drive file
// (~/.config/pelorin/drives.ini) and the file named by PELORIN_DRIVES add or override letters:
//   [Host]  Mounts=0        host mounts off (C: included)
//   [Q]     Path=/some/folder  Label=FOTOS  Type=5  Serial=0x1234ABCD  Free=1000  Size=5000  Ready=1
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

struct DriveEntry {
  char Letter = 0;          // 'A'..'Z'
  std::string Root;         // host folder of the drive root ("/" or without trailing '/');
                            // empty for an optical drive without a disc
  std::string Device;       // mount source (/dev/sr0, server:/share, ...)
  std::string FsType;       // host file-system type
  uint64_t DevId = 0;       // st_dev of the root (0 when unknown)
  UINT Type = DRIVE_FIXED;
  bool HasLabel = false;
  WideString Label;
  bool HasSerial = false;
  DWORD Serial = 0;
  bool HasFree = false, HasSize = false;
  uint64_t Free = 0, Size = 0;
  int Ready = -1;           // -1 from the host, 0 not ready, 1 ready
  bool FromFile = false;    // given by a drive file
};

// Current table, sorted by letter. Built on first use.
std::vector<DriveEntry> DriveTable();
// Entry of a letter ('c' or 'C'); false when the letter has no drive.
bool FindDrive(char letter, DriveEntry& out);
// Letter whose root holds the host path (longest root wins); 0 when none.
char DriveOfHostPath(const std::string& hostPath, std::string* rest = nullptr);
// True when the drive's folder exists and (for optical drives) a medium is present: what the
// kernel holds of the mount, the carrier is not asked.
bool DriveReady(char letter);
// A carrier of the host's mounts is asked for its readiness and space on a thread of its own;
// the calls above and below answer from what it said last and never wait on it. Until it has
// answered after the mounts changed, and while a question stays unanswered, it is not ready.
// The handler runs (on the asking thread) when a carrier turned ready or not ready that way.
int WatchCarrierAnswers(std::function<void()> onChange);
void EndCarrierWatch(int id);
// Test hook: waits until no carrier's question is open, at most timeoutMs; false if one still is.
bool WaitCarrierAnswers(int timeoutMs);
// Device behind an optical drive ("/dev/sr0"); empty when none.
std::string DriveDevice(char letter);
// Letter of the first optical drive; 0 when none.
char FirstCdDrive();
// Test hook: forget the table; the next call reads mountinfo and the drive files again.
void ReloadDriveTable();
// Where the device facts come from: the udev links (by-uuid, by-label below DiskLinks) and the
// optical devices (/dev/sr* of /sys/block). Tests point them at their own; this reloads the table.
struct DriveDeviceSource {
  std::string DiskLinks = "/dev/disk";
  std::function<std::vector<std::string>()> OpticalDevices;  // null: the host's
};
void SetDriveDeviceSource(const DriveDeviceSource& source);

// Bit 0 = A:, bit 25 = Z:.
DWORD GetLogicalDrives();
// root: "C:\", "C:", "C" or a path on the drive.
UINT GetDriveTypeW(LPCWSTR root);
UINT GetDriveTypeA(LPCSTR root);
inline UINT GetDriveType(const WideString& root) { return GetDriveTypeW(root.c_str()); }
inline UINT GetDriveType(const AnsiString& root) { return GetDriveTypeA(root.c_str()); }

// Buffers may be null. FALSE with ERROR_NOT_READY / ERROR_INVALID_DRIVE / ERROR_PATH_NOT_FOUND.
BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR nameBuf, DWORD nameSize, DWORD* serial,
                           DWORD* maxComponentLength, DWORD* fsFlags, LPWSTR fsNameBuf,
                           DWORD fsNameSize);
BOOL GetVolumeInformationA(LPCSTR root, LPSTR nameBuf, DWORD nameSize, DWORD* serial,
                           DWORD* maxComponentLength, DWORD* fsFlags, LPSTR fsNameBuf,
                           DWORD fsNameSize);
// Any path on the drive (or a network path mapped through Paths). Outputs may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR dir, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree);
BOOL GetDiskFreeSpaceExA(LPCSTR dir, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree);
BOOL GetDiskFreeSpaceA(LPCSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters);
// Delphi form: 0 = current drive, 1 = A:, 3 = C:; -1 when not ready or unknown.
int64_t DiskFree(BYTE drive);
int64_t DiskSize(BYTE drive);
// No-op; returns the previous mode.
UINT SetErrorMode(UINT mode);
constexpr UINT SEM_FAILCRITICALERRORS = 1;
