#pragma once
// The setup check of a start, the install step, the uninstall and the registry and ini
// markers behind them. The window's questions, starts and the end of the run go through
// TSetupHooks, so every road can run against scratch folders.
#include <functional>
#include <vector>

#include "platform/text/AnsiText.h"

// What the setup needs to know about this run. Texts and paths are 1252, Windows form.
struct TSetupFacts {
  AnsiString Name;          // internal name
  AnsiString Title;         // display name
  AnsiString TitleVersion;  // title with version
  AnsiString VersionShort;  // "4.8"
  int Version = 0;          // major * 100 + minor
  AnsiString Company, Author, Homepage, EMail;
  AnsiString SetupText;        // short description on the welcome page
  AnsiString ExeDir;           // folder of the running program, upper case, with "\"
  AnsiString ProgramFile;      // the running program file
  AnsiString ProgramFileName;  // its name part: the name an installed copy has
  AnsiString DataDir;          // with "\"
  AnsiString ProgramFilesDir;  // with "\"
  WideString Tail;             // the command tail
};
// From ProgrammInfo, CommandTail and the running process.
TSetupFacts CurrentSetupFacts();

struct TSetupHooks {
  std::function<bool(const WideString& Text)> Confirm;  // Yes/No box; true for Yes
  std::function<void(const WideString& Text)> Inform;   // information box
  // Starts a program without waiting; false when it could not be started.
  std::function<bool(const WideString& File, const WideString& Params)> Start;
  std::function<void()> Halt;        // ends the run at once (tests: returns)
  std::function<void()> ShowWizard;  // shows the setup wizard modally
};
// Message boxes, an explicit program start and ProgramHalt.
TSetupHooks StandardSetupHooks();

// Registry keys (below HKEY_LOCAL_MACHINE) and the ini marker.
AnsiString SetupProgramKey(const TSetupFacts& f);    // "\Software\<company>\<Name>"
AnsiString SetupUninstallKey(const TSetupFacts& f);  // "\Software\...\UnInstall\<name>"
AnsiString SetupIniFile(const TSetupFacts& f);       // DataDir + name + ".ini"
extern const char* const kLicenceSection;            // "Lizenzvertrag"
extern const char* const kLicenceAccepted;           // "akzeptiert"
// The ini file exists and its licence section holds "akzeptiert".
bool IniMarkerSet(const TSetupFacts& f);
bool WriteIniMarker(const TSetupFacts& f);
// The data folder that a copy of the program in Folder chooses at its start (with "\"): the
// start's own choice.
AnsiString SetupDataDirFor(const AnsiString& Folder);

// Starts another copy of the program and hands over to it: the single-instance lock is given
// up first, so that copy never finds this one running.
bool HandOverTo(TSetupHooks& h, const AnsiString& File);

// Version order of the installed copy against this program: magnitudes compared; a stored
// negative version of the same magnitude counts as older. <0 older, 0 equal, >0 newer.
int CompareSetupVersion(int Stored, int Current);

enum class TSetupOutcome {
  GoOn,          // installed: the run goes on
  Uninstalled,   // "/uninstall" ran; the run ends
  HandedOver,    // an installed copy elsewhere was updated or started; the run ends
  SilentInstall, // "/ini" installed and started the installed copy; the run ends
  Wizard,        // not installed: the wizard was shown; the run ends
};

struct TSetupState {
  bool Installed = false;       // ini marker
  bool RegistryMarker = false;  // an installed copy that is not newer than this one
  int Page = 10;
};

// The whole setup check of a start. SilentInstall is called for "/ini" and does the
// install step into the program's own folder with both links.
TSetupOutcome RunSetupCheck(const TSetupFacts& f, TSetupHooks& h, TSetupState* State = nullptr);

// The install step: folder created, the program copied (unless it runs from there), the
// registry keys, the links, the uninstall entry with the files written, the ini marker in the
// data folder the installed copy will read.
// False (after a message) when the folder cannot be made or the copy fails.
struct TInstallResult {
  bool Ok = false;
  AnsiString Target;               // installed program file
  std::vector<AnsiString> Links;   // links written (".lnk" names)
};
TInstallResult InstallProgram(const TSetupFacts& f, AnsiString Folder, bool StartMenuLink,
                              bool DesktopLink, TSetupHooks& h);

// The uninstall entry made current for the running program (created with today's date when
// missing; name and command refreshed). Registry errors are ignored.
void RefreshUninstallEntry(const TSetupFacts& f);
// The uninstall entry's command: "\"<program>\" /uninstall".
AnsiString UninstallCommand(const AnsiString& program);

// Adds a link written later (about page) to the uninstall entry's list.
void RecordSetupLink(const TSetupFacts& f, const AnsiString& Link);
// Link names: start menu (programs folder) and desktop, title + ".lnk"; AboutStartMenuLinkName
// is the title less its last word (the whole title when it has no blank).
AnsiString StartMenuLinkName(const TSetupFacts& f);
AnsiString DesktopLinkName(const TSetupFacts& f);
AnsiString AboutStartMenuLinkName(const TSetupFacts& f);

// Removes what the install wrote: the recorded links that point at the recorded program file,
// the copied program file, the registry keys, the ".plr" association when it names that
// program; asks whether the settings in the data folder go too (else only the ini marker goes).
// Returns false when the user declined.
bool RunUninstall(const TSetupFacts& f, TSetupHooks& h);
