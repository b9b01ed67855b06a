#pragma once
// Program information, start and end of a run, the command line.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"

class TStringList;
class TIcon;

// The one program-wide record. Texts are 1252; folders end with "\".
struct tProgrammInfo {
  tProgrammInfo();
  ~tProgrammInfo();
  tProgrammInfo(const tProgrammInfo&) = delete;
  tProgrammInfo& operator=(const tProgrammInfo&) = delete;

  AnsiString Name;          // internal name: instance lock, ini and log file names
  AnsiString Title;         // display name
  AnsiString TitleVersion;  // Title + " " + VersionShort
  AnsiString SetupText;
  AnsiString Homepage, EMail, Author, Company;  // product settings, filled by ProgramStart
  DWORD StartTick = 0;
  int VersionNumber = 0;  // major * 100 + minor
  AnsiString VersionShort;  // "4.8"
  AnsiString VersionLong;   // "4.8 Build 0", "4.8.1 Build 7"
  AnsiString ExeDir;        // upper case
  AnsiString CopyDir;       // quoted folder after the restart marker "="
  AnsiString DataDir;       // writable: ini file and trace log
  AnsiString PersonalDir, ProgramFilesDir, TempDir, HomeDir, WindowsDir;
  bool PrintIcon = true;
  bool PrintKeepSettings = false;
  AnsiString ButtonYes, ButtonNo, ButtonOk, ButtonCancel;
  AnsiString UserName = "-", ComputerName = "-";
  int CursorBlinkRate = 500;
  bool LogToFile = false;
  bool LogSilent = false;
  std::function<void(int, const WideString&)> OnLog;
  std::unique_ptr<TStringList> LogList;  // in-memory trace log, made with the first line
  std::function<void(void* Calendar)> HolidayHook;
  AnsiString MoonCity;
  TIcon* AppIcon = nullptr;  // not owned
  std::function<void()> AfterHintHook;
  bool CollectTexts = false;
  bool Translate = false;
  bool UnicodeMode = false;
  bool SingleInstanceOnRestart = false;

  // Defaults of the unit initialisation (captions, blink rate, switches); the log list is freed.
  void Reset();
};

extern tProgrammInfo ProgrammInfo;
extern WideString CommandTail;  // without program path, restart marker and (with the log) "/L"
extern bool Starting;           // until the setup window has been created
extern bool Terminating;        // the program is ending
extern bool AnsiMode;           // use the 8-bit calls for names, files, shell and search
extern bool NTPlatform;

// Full start sequence; may end the process (second instance, exit code 0).
void ProgramStart(bool SingleInstance);
// Writes "Programmende: " + date and time, releases the instance lock and frees the log list.
void ProgramEnd();
// Ends the run at once (exit code 0) after the finalisations.
[[noreturn]] void ProgramHalt();
// Value of a command-line parameter ("true" for a bare one); empty when absent.
AnsiString GetParam(const AnsiString& Name);

// ---- pieces of the start sequence ----

// Command line without the program path, trimmed of blanks and control characters.
WideString CommandTailOf(const WideString& CommandLine);
AnsiString GetParamFrom(const AnsiString& Name, const WideString& CommandLine);

struct TRestartMarker {
  bool Restart = false;
  AnsiString CopyDir;
  WideString Tail;
};
// A leading "=" marks a restart; a quoted folder after it becomes CopyDir.
TRestartMarker SplitRestartMarker(const WideString& Tail);
// Every "/L" (any case, also inside words) removed, the rest trimmed.
WideString RemoveLogSwitch(const WideString& Tail);

struct TVersionTexts {
  int Number = 0;
  AnsiString Short, Long;
};
TVersionTexts MakeVersionTexts(WORD Major, WORD Minor, WORD Release, WORD Build);

// Whether this start runs the single-instance check.
bool RunsInstanceCheck(bool SingleInstance, bool Restart, bool SingleInstanceOnRestart);

// At least 100; bad text reads as 0.
int CursorBlinkRateFromText(const AnsiString& Text);
// From HKCU "\Control Panel\Desktop" "CursorBlinkRate"; Current when the key does not open.
int ReadCursorBlinkRate(int Current);

// First candidate the probe accepts; Fallback when none does.
AnsiString ChooseDataDir(const std::vector<AnsiString>& Candidates, const AnsiString& Fallback,
                         const std::function<bool(const AnsiString&)>& Probe);
// The data folder of a start: ProgramDir, the user's lasting folder UserData (when known),
// then the Windows, personal, program-files and home folders of Info, "C:\", "D:\"; UserData
// (else Info's temp folder) when no candidate is writable. The temp folder is no candidate:
// a cache may be emptied.
AnsiString StartDataDir(const AnsiString& ProgramDir, const AnsiString& UserData, const tProgrammInfo& Info,
                        const std::function<bool(const AnsiString&)>& Probe);
// The data folder that a copy of the program in ProgramDir chooses at its start: StartDataDir
// over the user's lasting folder and the folders of ProgrammInfo, probed for writing.
AnsiString ProgramDataDir(const AnsiString& ProgramDir);
// Creates a file of a unique name exclusively in Dir and deletes that file again.
bool ProbeWritableDir(const AnsiString& Dir);

// Facts the log header prints.
struct TLogHeaderFacts {
  AnsiString StartTime, ProgramPath;
  int64_t ProgramSize = 0;
  AnsiString VersionLong, CopyDir;
  WideString Tail;
  bool Restart = false;
  AnsiString Title, TempDir, DataDir, PersonalDir, ProgramFilesDir, UserName, ComputerName;
  AnsiString CpuName;
  int CpuMHz = 0;
  uint64_t RamFree = 0, RamTotal = 0;
  AnsiString ScreenText;
  std::vector<std::pair<int, int>> Monitors;  // width, height
  AnsiString OSName, UserLanguage, SystemLanguage;
  char DataDrive = 'C', ExeDrive = 'C';
  int64_t DiskFreeBytes = 0, DiskSizeBytes = 0;
  UINT DataDriveType = 0, ExeDriveType = 0;
};
// Finished log lines of the header, in order.
std::vector<AnsiString> LogHeaderLines(const TLogHeaderFacts& Facts);

// Seam for the message boxes, set once they stand. Unset: the start shows no box.
struct TStartHooks {
  // Confirmation box: returns the index of the pressed button of the "|"-separated list.
  std::function<int(const WideString& Message, const AnsiString& Buttons)> Confirm;
};
extern TStartHooks StartHooks;
