#pragma once
// Files, folders and volumes: the wide search record, file facts, the file-mask matcher of
// the scan, path helpers, volume label, serial and drive type, the CD tray.
#include <cstdint>
#include <string_view>

#include "platform/system/Find.h"
#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"
#include "platform/text/DateTime.h"

// One entry of a folder search.
struct TSearchRecW {
  TDateTime Time = 0;  // local last-write time, else creation time, else 0
  int64_t Size = 0;
  uint32_t Attr = 0;
  WideString Name;
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW FindData;
  DWORD Error = ERROR_SUCCESS;  // why the last FindFirstW or FindNextW gave false
};

// Searches every kind of entry; false when nothing matches (the handle is then invalid).
bool FindFirstW(const WideString& Mask, TSearchRecW& Rec);
// The next entry of the search; false at the end.
bool FindNextW(TSearchRecW& Rec);
void FindCloseW(TSearchRecW& Rec);
// After FindFirstW or FindNextW gave false: the folder could not be read (refused, or a read
// error cut its listing), as opposed to nothing (more) matching or a missing folder.
bool FindFailed(const TSearchRecW& Rec);

// Drive roots ("C:", "C:\") ask the drive for its free space; longer paths search inside.
bool PathExists(const WideString& Path);
WideString FindFirstName(const WideString& Mask);  // empty when none
bool IsReadOnlyFile(const WideString& Path);
int64_t FileSize64(const WideString& Path);               // -1 when none
TDateTime GetFileDate(const WideString& Path, bool LastWrite);  // -1 when none
int64_t DiskFreeBytes(const WideString& DriveOrPath);     // -1 when unknown
// "9.999.999 Byte", "10 MByte".
AnsiString FormatByteSize(int64_t n);
WideString GetTempDir();
// The user's own lasting folder for settings ($XDG_DATA_HOME/pelorin, mode 0700), with "";
// empty when it cannot be made.
WideString GetUserDataDir();
WideString GetSpecialFolder(int Csidl);  // with trailing "\"; empty when unknown
// Creates the folder part of Path (up to its last "\") with its parents.
bool ForceDir(const WideString& Path);
// Longer than 2 characters: trimmed, trailing "\", first letter upper-cased; variables expanded.
WideString NormalizeDir(const WideString& Path);
// The path as its file or folder is named: a component given by its short alias ("~1A2B3C4D",
// see WinPathA) is the name it stands for. Paths without an alias stay as they are.
WideString RealPathW(const AnsiString& Path);
WideString ExpandEnvVars(const WideString& Text);
AnsiString ExpandEnvVars(const AnsiString& Text);
WideString ExtractFileNameW(const WideString& Path);
// Control characters and \ / : * ? " < > | dropped, or replaced by Replacement's first character.
WideString CleanFileName(const WideString& Name, const WideString& Replacement);

// File masks: "name.ext" with "*" and "?", case-blind; lists separated by ";".
bool MatchFileMasks(std::u16string_view Masks, std::u16string_view Name);
bool MatchFileMasks(std::string_view Masks, std::string_view Name);  // 1252
bool MatchFileMask(std::u16string_view Mask, std::u16string_view Name);
bool MatchFileMask(std::string_view Mask, std::string_view Name);  // 1252
// Case-sensitive; one "*" lines up the rest of the pattern with the end of the text.
bool MatchWildcard(std::u16string_view Pattern, std::u16string_view Text);

// Volumes and drives; Drive is a letter or a path beginning with one.
WideString GetVolumeLabel(const WideString& Drive);
// "1234-ABCD", or "-" when the volume cannot be read.
AnsiString GetVolumeSerialText(const WideString& Drive);
int GetDriveTypeOf(WideChar Letter);
void DiscTrayDoor(const WideString& Drive, bool Open);
void ShortBeep();
