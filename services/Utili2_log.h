#pragma once
// Trace log (in-memory list, optionally appended line by line to a file in the data folder)
// and the system facts that the log header and the error report print.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"

// ---- trace log ----
// Step +1 enters a routine, -1 leaves it ("-" before the text), 0 is a plain note.
// The text "-" alone stands for 40 dashes.
void LogLine(const AnsiString& Text, int Step);
void LogLineCat(const AnsiString& Category, const AnsiString& Text, int Step);
// A text for the log file (1252): a character without a 1252 form is written as "?{XXXX}", its
// UTF-16 unit in hex, as archive titles keep it.
AnsiString LogTextOf(const WideString& Text);
// A path for the log: by its own names (RealPathW), in the form of LogTextOf.
AnsiString LogPathOf(const AnsiString& Path);
// Label fitted to 16 characters, then the value.
void LogValue(const AnsiString& Label, const AnsiString& Value);
AnsiString LogValueLine(const AnsiString& Label, const AnsiString& Value);
// The finished line as LogLineCat builds it; moves the indent level.
AnsiString BuildLogLine(const AnsiString& Category, const AnsiString& Text, int Step);

// DataDir + Name + ".log"; an all upper-case Name is written capitalised ("ABC" -> "Abc").
AnsiString LogFileNameFor(const AnsiString& DataDir, const AnsiString& Name);
AnsiString LogFileName();  // from ProgrammInfo
// Creates the log file empty (replacing an older one, never through a symlink); false on failure.
bool CreateLogFile();

// The in-memory list is trimmed when its text exceeds this many characters.
constexpr int64_t kLogListLimit = 1000000;
// Character count of the in-memory list (line lengths + 2 per line) and indent level.
int64_t LogListChars();
int LogIndentLevel();
// Test hook: indent level, count and the append-failure note back to start (the list itself is
// left to ProgrammInfo).
void ResetLogState();

// ---- system facts (none raises) ----
uint64_t GetRamBytes(bool Total);
// Measured processor clock; raises the priority for about 310 ms.
int CpuSpeedMHz();
AnsiString GetCpuName();
// "Windows XP Build 2.600 Service Pack 3"; computed once.
AnsiString GetOSName();
void ResetOSNameCache();  // test hook
// "1.280 x 1.024 32bit  60 Hz" (frequency part only above 0).
AnsiString FormatScreenText(int Width, int Height, int BitsPerPixel, int Frequency);
AnsiString GetScreenText();
WideString GetComputerNameW2();  // "-" when it cannot be read
WideString GetUserNameW2();      // "-" when it cannot be read
AnsiString UserLanguageName();
AnsiString SystemLanguageName();
// Version resource of a file; false when it has none. Only the program's own file has one.
bool GetFileVersion(const WideString& Path, WORD& Major, WORD& Minor, WORD& Release, WORD& Build);

// Display facts for the log header and GetScreenText, from the screen object unless a test
// sets the hook.
struct TScreenFacts {
  int Width = 0, Height = 0, BitsPerPixel = 0, Frequency = 0;
  struct Monitor {
    int Width = 0, Height = 0;
  };
  std::vector<Monitor> Monitors;
};
extern std::function<TScreenFacts()> ScreenFactsHook;
TScreenFacts GetScreenFacts();
