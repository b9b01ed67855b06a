#pragma once
// Libraries and Simple MAPI. LoadLibrary knows built-in modules only: a name is reduced to its
// file-name part and looked up in the table of modules registered in-process; nothing is ever
// loaded from a path (a path from data or from %PATH% finds nothing but a built-in module).
// "mapi32.dll" is the desktop mail provider: MAPISendMail hands the mail to xdg-email.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/WinTypes.h"
#include "platform/text/AnsiText.h"

// ---- built-in libraries ----
using FARPROC = void (*)();
struct TModuleRecord;
using HMODULE = TModuleRecord*;

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

struct TLibraryExport {
  AnsiString Name;
  FARPROC Proc = nullptr;
};

// Registers (or replaces) a module under a file name ("mapi32.dll"; case-blind). A module that
// is loaded keeps its exports until it is freed.
void RegisterBuiltinLibrary(const AnsiString& fileName, std::vector<TLibraryExport> exports);
void UnregisterBuiltinLibrary(const AnsiString& fileName);
// True when the file-name part of path names a registered module: the "file exists" of a library.
bool BuiltinLibraryExists(const AnsiString& path);
// Null (last error ERROR_MOD_NOT_FOUND) for an unknown name.
HMODULE LoadLibraryA(LPCSTR path);
HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);  // null: ERROR_PROC_NOT_FOUND
BOOL FreeLibrary(HMODULE module);
// Number of modules loaded and not yet freed (for tests).
int LoadedLibraryCount();

// ---- Simple MAPI ----
using ULONG = uint32_t;
using ULONG_PTR = uintptr_t;
using LHANDLE = ULONG_PTR;
using FLAGS = ULONG;

constexpr ULONG MAPI_ORIG = 0, MAPI_TO = 1, MAPI_CC = 2, MAPI_BCC = 3;
constexpr FLAGS MAPI_LOGON_UI = 0x1;
constexpr FLAGS MAPI_NEW_SESSION = 0x2;
constexpr FLAGS MAPI_DIALOG = 0x8;

constexpr ULONG SUCCESS_SUCCESS = 0;
constexpr ULONG MAPI_USER_ABORT = 1;
constexpr ULONG MAPI_E_FAILURE = 2;
constexpr ULONG MAPI_E_LOGON_FAILURE = 3;
constexpr ULONG MAPI_E_INSUFFICIENT_MEMORY = 5;
constexpr ULONG MAPI_E_TOO_MANY_FILES = 9;
constexpr ULONG MAPI_E_TOO_MANY_RECIPIENTS = 10;
constexpr ULONG MAPI_E_ATTACHMENT_NOT_FOUND = 11;
constexpr ULONG MAPI_E_ATTACHMENT_OPEN_FAILURE = 12;
constexpr ULONG MAPI_E_UNKNOWN_RECIPIENT = 14;
constexpr ULONG MAPI_E_BAD_RECIPTYPE = 15;
constexpr ULONG MAPI_E_TEXT_TOO_LARGE = 18;
constexpr ULONG MAPI_E_AMBIGUOUS_RECIPIENT = 21;
constexpr ULONG MAPI_E_NOT_SUPPORTED = 26;

struct MapiRecipDesc {
  ULONG ulReserved = 0;
  ULONG ulRecipClass = MAPI_TO;
  LPSTR lpszName = nullptr;
  LPSTR lpszAddress = nullptr;
  ULONG ulEIDSize = 0;
  void* lpEntryID = nullptr;
};

struct MapiFileDesc {
  ULONG ulReserved = 0;
  ULONG flFlags = 0;
  ULONG nPosition = 0xFFFFFFFF;  // -1: no place in the text
  LPSTR lpszPathName = nullptr;  // Windows form, 1252
  LPSTR lpszFileName = nullptr;
  void* lpFileType = nullptr;
};

struct MapiMessage {
  ULONG ulReserved = 0;
  LPSTR lpszSubject = nullptr;
  LPSTR lpszNoteText = nullptr;
  LPSTR lpszMessageType = nullptr;
  LPSTR lpszDateReceived = nullptr;
  LPSTR lpszConversationID = nullptr;
  FLAGS flFlags = 0;
  MapiRecipDesc* lpOriginator = nullptr;
  ULONG nRecipCount = 0;
  MapiRecipDesc* lpRecips = nullptr;
  ULONG nFileCount = 0;
  MapiFileDesc* lpFiles = nullptr;
};

using LPMAPISENDMAIL = ULONG (*)(LHANDLE session, ULONG_PTR uiParam, MapiMessage* message,
                                 FLAGS flags, ULONG reserved);

// The twelve Simple MAPI entry points, in slot order.
constexpr int SimpleMapiFunctionCount = 12;
extern const char* const SimpleMapiFunctionNames[SimpleMapiFunctionCount];

// Exports of a Simple MAPI module: sendMail as "MAPISendMail", the other eleven answering
// MAPI_E_NOT_SUPPORTED; names listed in omit are left out.
std::vector<TLibraryExport> SimpleMapiExports(LPMAPISENDMAIL sendMail,
                                              const std::vector<AnsiString>& omit = {});

// The desktop provider's argument vector: "xdg-email", "--utf8", "--cc"/"--bcc" per copy
// recipient, "--subject", "--body", "--attach" per file (host paths), then the To addresses.
// Addresses lose their surrounding blanks and an optional "SMTP:". False with a MAPI code for
// an unusable recipient (empty, or beginning with "-") or a missing attachment.
bool XdgEmailArguments(const MapiMessage& message, std::vector<std::string>& argv, ULONG& code);

// ---- test hooks ----
// Capture of the desktop provider: the argument vectors are recorded instead of started, and
// the provider answers with result.
void SetXdgEmailCapture(bool on, ULONG result = SUCCESS_SUCCESS);
std::vector<std::vector<std::string>> TakeXdgEmailRuns();

// What a recording provider received in one MAPISendMail call.
struct TMapiRecipientRecord {
  ULONG Class = 0;
  AnsiString Name, Address;
};
struct TMapiFileRecord {
  AnsiString PathName, FileName;
  ULONG Position = 0;
};
struct TMapiSendRecord {
  LHANDLE Session = 0;
  ULONG_PTR UIParam = 0;
  FLAGS Flags = 0;
  AnsiString Subject, NoteText;
  std::vector<TMapiRecipientRecord> Recipients;
  std::vector<TMapiFileRecord> Files;
};
// Registers a recording Simple MAPI module under fileName (replacing the desktop provider for
// "mapi32.dll"); each MAPISendMail is recorded and answered with result. Names in omit are
// not exported.
void InstallRecordingMapiProvider(const AnsiString& fileName, ULONG result = SUCCESS_SUCCESS,
                                  const std::vector<AnsiString>& omit = {});
std::vector<TMapiSendRecord> TakeMapiSendRecords();
// Back to the built-in table: only "mapi32.dll", the desktop provider.
void ResetBuiltinLibraries();
