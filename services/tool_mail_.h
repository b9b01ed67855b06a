#pragma once
// Mail with attachments through Simple MAPI: the mail record, the mail client found in the
// registry with its library (a built-in provider of the layer), and the one send call.
#include <vector>

#include "platform/system/Mapi.h"
#include "platform/text/AnsiText.h"

// The mail to send; 1252 texts.
struct TMapiMail {
  AnsiString To;           // addresses separated by ","
  AnsiString CC;
  AnsiString BCC;
  AnsiString Subject;
  AnsiString Text;         // message body
  AnsiString Attachments;  // full paths, one per line (CR LF)
};

// One registered mail program.
struct TMapiClient {
  AnsiString Name;     // default value of its key
  AnsiString DllPath;  // its MAPI library
  AnsiString KeyName;  // key name under "SOFTWARE\Clients\Mail"
  bool Usable = false; // the library exports all twelve Simple MAPI functions
};

// The mail client of one send: registry read and library loaded at creation, unloaded at the end.
class TmyMapiClient {
 public:
  TmyMapiClient();
  ~TmyMapiClient();
  TmyMapiClient(const TmyMapiClient&) = delete;
  TmyMapiClient& operator=(const TmyMapiClient&) = delete;

  std::vector<TMapiClient> Clients;
  HMODULE Library = nullptr;
  int DefaultIndex = -1;
  int SelectedIndex = -1;
  std::vector<AnsiString> Profiles;
  AnsiString DefaultProfile;
  bool ExtendedMapi = false;
  bool SimpleMapi = false;
  bool MapiAvailable = false;
  bool ForceSystemLibrary = false;  // nothing sets it
  AnsiString MapiVersion;
  FARPROC Procs[SimpleMapiFunctionCount] = {};

  void ReadMapiSettings();
  int ClientCount() const { return static_cast<int>(Clients.size()); }
  // The selected client's library; "mapi32.dll" when none is selected.
  AnsiString GetDllName() const;
  void SetMailProgramm(const AnsiString& Name);
  void LoadClientLib();
  void UnloadClientLib();
  bool MapiDllUsable(TMapiClient& Client);
  LPMAPISENDMAIL SendMailProc() const;
};

// Program-wide mail settings (fixed; nothing changes them but tests).
struct TMapiSettings {
  bool SmtpPrefix = false;  // "SMTP:" in front of every address
  int Flags = -1;           // -1: MAPI_LOGON_UI, else its absolute value
  bool Direct = false;      // the system's own "mapi32.dll" instead of the client's library
  AnsiString MailProgram;   // name of the mail program to select; empty: the default client
};
extern TMapiSettings MapiSettings;

void ClearMapiMail(TMapiMail& Mail);
// True when the mail was handed over; every failure ends in a message box or a log line.
bool SendMapiMail(const TMapiMail& Mail, bool ShowDialog);
// German text of a MAPISendMail result; empty for codes without one.
AnsiString MapiErrorText(ULONG Code);

// The seams of SendMail and the error report: a mail with the client's compose dialog.
bool SendMapiMailWithDialog(const WideString& To, const WideString& Subject, const WideString& Body);
