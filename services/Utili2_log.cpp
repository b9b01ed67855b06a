// Trace log: line form, in-memory list with its trim, and the file in the data folder.
#include "services/Utili2_log.h"


#include <cerrno>

#include "platform/classes/Classes.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"
#include "services/Utili2_files.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"

namespace {

// Nesting depth that BuildLogLine turns into leading tabs; BuildLogLine clamps it so it never goes
// below zero.
int gIndent = 0;
int64_t gChars = 0;  // characters of the in-memory list, CR LF counted per line
bool gAppendFailed = false;  // the last append to the log file failed

// Replaces a text of exactly "-", so LogLine("-", 0) writes a separator line.
const AnsiString kDashes(40, '-');

// Keeps the newest 100 lines (the newer half of a short list).
void TrimLogList(TStringList& list) {
  const int n = list.Count();
  // Example: 150 lines give start 50, so the newest 100 lines stay; 110 lines give start 10, which
  // is under 20, so start becomes 55 and the newer 55 lines stay.
  int start = n > 100 ? n - 100 : 0;
  if (start < 20) start = n / 2;
  // A fresh list replaces the old one. gChars is summed again from the kept lines, so it matches
  // the new list exactly.
  auto kept = std::make_unique<TStringList>();
  int64_t chars = 0;
  for (int i = start; i < n; ++i) {
    const AnsiString& s = list[i];
    kept->Add(s);
    chars += int64_t(s.size()) + 2;
  }
  ProgrammInfo.LogList = std::move(kept);
  gChars = chars;
}

void AddToList(const AnsiString& line) {
  // The list is created on first use. The count restarts with it, so it never includes lines from
  // a list that no longer exists.
  if (!ProgrammInfo.LogList) {
    ProgrammInfo.LogList = std::make_unique<TStringList>();
    gChars = 0;
  }
  ProgrammInfo.LogList->Add(line);
  gChars += int64_t(line.size()) + 2;
  // The trim runs only after a line has pushed the count above kLogListLimit, so the list can
  // exceed the limit by one line before it shrinks.
  if (gChars > kLogListLimit) TrimLogList(*ProgrammInfo.LogList);
}

void AppendToFile(const AnsiString& line) {
  const std::string path = HostPath(LogFileName());
  // An empty host path writes nothing and leaves the failure flag as it was.
  if (path.empty()) return;
  if (AppendToRegularFile(path, line + "\r\n")) {
    // A success clears the flag, so the next failure after it is noted in the list again.
    gAppendFailed = false;
    return;
  }
  // Noted once per run of failures (a full disk would otherwise double the list).
  if (!gAppendFailed && !Terminating)
    AddToList(A("Logbuch kann nicht geschrieben werden: ") + LogFileName());
  // The flag is set even while terminating, so a failure during shutdown also silences the note
  // for any later failures.
  gAppendFailed = true;
}

}  // namespace

// Example: gIndent 2, Step -1 gives one tab, then "-Text", and gIndent becomes 1. With Step +1 the
// line gets two tabs and the level becomes 3 for the lines after it. A Category goes before the
// tabs.
AnsiString BuildLogLine(const AnsiString& Category, const AnsiString& Text, int Step) {
  const bool leave = Step < 0;
  int tabs = leave ? gIndent - 1 : gIndent;
  if (tabs < 0) tabs = 0;
  AnsiString line(size_t(tabs), '\t');
  if (leave) line += '-';
  line += (Text == "-") ? kDashes : Text;
  gIndent = gIndent + Step < 0 ? 0 : gIndent + Step;
  if (!Category.empty()) line = Category + ": " + line;
  return line;
}

void LogLineCat(const AnsiString& Category, const AnsiString& Text, int Step) {
  const AnsiString line = BuildLogLine(Category, Text, Step);
  // During termination the line skips the in-memory list but can still reach the file and OnLog.
  if (!Terminating) AddToList(line);
  if (ProgrammInfo.LogToFile) {
    // Without a program name the function returns here when file logging is on, so OnLog does not
    // see this line either.
    if (ProgrammInfo.Name.empty()) return;
    AppendToFile(line);
  }
  if (ProgrammInfo.OnLog) ProgrammInfo.OnLog(0, AnsiToWide(line));
}

void LogLine(const AnsiString& Text, int Step) { LogLineCat(AnsiString(), Text, Step); }

AnsiString LogTextOf(const WideString& Text) {
  AnsiString out;
  out.reserve(Text.size());
  for (WideChar c : Text) {
    // "?" itself passes unchanged, like any character with its own ANSI byte; every other
    // character goes to AppendUnitHex as its UTF-16 unit behind a "?".
    if (c == u'?' || HasOwnAnsiByte(c)) out += WideCharToAnsi(c);
    else AppendUnitHex(out, '?', c);
  }
  return out;
}

AnsiString LogPathOf(const AnsiString& Path) { return LogTextOf(RealPathW(Path)); }

AnsiString LogValueLine(const AnsiString& Label, const AnsiString& Value) {
  return PadStr(Label, 16) + Value;
}

void LogValue(const AnsiString& Label, const AnsiString& Value) {
  LogLine(LogValueLine(Label, Value), 0);
}

AnsiString LogFileNameFor(const AnsiString& DataDir, const AnsiString& Name) {
  AnsiString name = Name;
  // Example: "ABC" equals its upper-case form, so it becomes "Abc"; "Abc" or "abc" stays as given.
  // A name with no letters also equals its upper-case form and takes the same path.
  if (name == UpperStr(name)) name = WideToAnsi(CapitalizeWords(AnsiToWide(LowerStr(name))));
  return DataDir + name + ".log";
}

AnsiString LogFileName() { return LogFileNameFor(ProgrammInfo.DataDir, ProgrammInfo.Name); }

bool CreateLogFile() {
  const std::string path = HostPath(LogFileName());
  if (path.empty()) return false;
  if (!CreateEmptyRegularFile(path)) {
    // The failure is noted in the list only outside termination; an empty host path returns false
    // with no note.
    if (!Terminating) AddToList(A("Logbuch kann nicht angelegt werden: ") + LogFileName());
    return false;
  }
  return true;
}

int64_t LogListChars() { return gChars; }
int LogIndentLevel() { return gIndent; }
void ResetLogState() {
  gIndent = 0;
  gChars = 0;
  gAppendFailed = false;
}
