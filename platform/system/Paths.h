#pragma once
// Windows-form paths ("D:\FOTOS\README.TXT") and host paths. Every file access of the system
// goes through HostPath; the reverse gives the Windows form of a host path.
#include <string>

#include "platform/text/AnsiText.h"

// Host path (UTF-8) of a Windows-form path; the drive letter is mapped through the drive table,
// "." and ".." are resolved and clamped at the drive root, and each component is matched
// exactly first, else case-blind. A path that does not start with a letter and a colon is taken
// relative to the current folder. Empty when the drive has no folder.
std::string HostPathW(const WideString& winPath);
std::string HostPath(const AnsiString& winPath);  // 1252 form
// Windows form of a host path (absolute or relative to the host's current folder).
WideString WinPathW(const std::string& hostPath);
AnsiString WinPath(const std::string& hostPath);
