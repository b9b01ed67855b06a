// The program-wide record and state flags.
#include "platform/classes/Classes.h"
#include "services/Utili2_start.h"

tProgrammInfo ProgrammInfo;
WideString CommandTail;
bool Starting = true;
bool Terminating = false;
bool AnsiMode = false;
bool NTPlatform = true;
TStartHooks StartHooks;

tProgrammInfo::tProgrammInfo()
    : ButtonYes("&Ja, bitte"), ButtonNo("Nein, danke"), ButtonOk("&Ok"), ButtonCancel("&Abbrechen") {}

tProgrammInfo::~tProgrammInfo() = default;

void tProgrammInfo::Reset() {
  Name.clear(); Title.clear(); TitleVersion.clear(); SetupText.clear();
  Homepage.clear(); EMail.clear(); Author.clear(); Company.clear();
  StartTick = 0;
  VersionNumber = 0;
  VersionShort.clear(); VersionLong.clear();
  ExeDir.clear(); CopyDir.clear(); DataDir.clear(); PersonalDir.clear();
  ProgramFilesDir.clear(); TempDir.clear(); HomeDir.clear(); WindowsDir.clear();
  PrintIcon = true;
  PrintKeepSettings = false;
  ButtonYes = "&Ja, bitte"; ButtonNo = "Nein, danke"; ButtonOk = "&Ok"; ButtonCancel = "&Abbrechen";
  UserName = "-"; ComputerName = "-";
  CursorBlinkRate = 500;
  LogToFile = false;
  LogSilent = false;
  OnLog = nullptr;
  LogList.reset();
  HolidayHook = nullptr;
  MoonCity.clear();
  AppIcon = nullptr;
  AfterHintHook = nullptr;
  CollectTexts = false;
  Translate = false;
  UnicodeMode = false;
  SingleInstanceOnRestart = false;
}
