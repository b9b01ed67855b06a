#pragma once
// Registry helpers and the shell file association; starting documents, programs, web
// addresses and mails; shell links; the message-pumping wait.
#include <cstdint>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/Streams.h"
#include "platform/system/Registry.h"
#include "platform/text/AnsiText.h"

// ---- registry (HKEY_CLASSES_ROOT for the association; every exception swallowed) ----
// ".ext" gets ClassName (made up as "extfile" when neither given nor stored); the class key
// gets Description, its DefaultIcon key Icon (",0" added when it holds no ",").
void RegisterFileType(const AnsiString& Ext, AnsiString ClassName, const AnsiString& Description,
                      const AnsiString& Icon);
// "\Class\shell\verb" with its caption and "\command" with Command; "ddeexec" is removed.
void RegisterCommand(const AnsiString& ClassName, const AnsiString& Verb, AnsiString Caption,
                     const AnsiString& Command);
// Removes ".ext" when it names ClassName, and the class key with its verbs.
void UnregisterFileType(const AnsiString& Ext, const AnsiString& ClassName);
// The command of an association: the program path in double quotes, then Arguments.
AnsiString AssociationCommand(const AnsiString& Program, const AnsiString& Arguments);
AnsiString RegReadStringDefault(TRegistry& Reg, const AnsiString& Key, const AnsiString& Name,
                                const AnsiString& Default);
// Subkey names of Key (opened read-only); true when there are any.
bool RegGetKeyNames(TRegistry& Reg, const AnsiString& Key, TStrings& List);

// ---- shell and processes ----
// Async: opens File (document, folder or program) and returns the shell's result code (> 32
// success). Waiting: starts File, waits for its end and returns its exit code, or -1 when it
// could not be started. Failures are shown as German messages.
int StarteDateiP(const WideString& File, const WideString& Parameters, bool Async);
int StarteDatei(const WideString& File);
void StarteHTML(const WideString& Url);
// mailto: address with subject and body; the MAPI road when UseMapiMail is on.
void SendMail(const WideString& To, const WideString& Subject, const WideString& Body);
extern bool UseMapiMail;
using TSendMapiProc = bool (*)(const WideString& To, const WideString& Subject,
                               const WideString& Body);
extern TSendMapiProc SendMapiMailProc;  // set by the mail unit
// The address SendMail opens (without starting it).
WideString MailtoAddress(const WideString& To, const WideString& Subject, const WideString& Body);
// German text for a shell start result 1..32; empty for any other code.
WideString ShellExecuteErrorText(int Code);
void ShowShellExecuteError(int Code);
// LinkFile must end with ".lnk" (any case).
bool CreateWinLink(const WideString& Target, const WideString& LinkFile, WideString WorkDir,
                   const WideString& Arguments);
using TErrorReportProc = void (*)(const WideString& text);
extern TErrorReportProc ErrorReportProc;  // set by the message boxes; else logged

// Waits, measured by the performance counter, keeping the windows alive.
void WaitMs(int Milliseconds, bool LongSleeps);
// Writes Text byte by byte, "\0", "\\", "\n", "\r" as the bytes 0, "\", LF, CR; other
// escapes stay as written. The stream is rewound to 0.
void UnescapeToStream(const AnsiString& Text, TMemoryStream& Stream);
