#pragma once
// The road of "Neues Archiv erstellen" and "Archiv aktualisieren...": the dialog's rules on a
// window-free model, the question about an existing archive, the scan, the volume facts of the
// information line, saving, the carrier's icon, the CD tray and the collection entry.
//
// The windows around it are reached through seams: TRoadUi for the message boxes and the wait
// window, TRoadHost for the main window and the dialog window. Unset seams do nothing (a
// question unanswered counts as Cancel).
#include <functional>
#include <vector>

#include "catalogue/NeueDatei_scan.h"
#include "platform/gui/Forms.h"
#include "platform/text/AnsiText.h"

// Settings the road reads and writes, named by their ini keys ("Einstellungen").
struct TRoadSettings {
  // Settings window.
  WideString CDDateiPfad;          // archive folder, with trailing "\"
  AnsiString Aufnehmen = "*.*";    // default include masks
  AnsiString NAufnehmen;           // default exclude masks
  AnsiString Dateihinzu = "Readme.txt";
  bool LeereVerz = false;
  // Main window.
  WideString Scanpfad;    // last scanned path
  bool CDauswurf = false;  // open the CD tray after a scan
  bool Kategorie = true;   // categories are used
  bool Zipadd = true;      // zip flag: starts from "Zipadd", keeps the dialog's last choice
};

// Questions of the road; the wiring shows them with MessageDialog.
enum class TRoadQuestion {
  ExistingArchive,  // type Bestätigen, buttons Yes, No and Abort
  DriveNotReady,    // type Warnung, buttons Retry and Cancel
  EmptyScan,        // type Warnung, buttons Yes and No (No the default): the scan would drop
                    // most of what the old archive listed
  IncompleteScan,   // type Warnung, buttons Yes and No (No the default): folders of the carrier
                    // could not be read
};

struct TRoadUi {
  // Text is a template with its "|" arguments ("Das Archiv %a existiert schon. ...|A.plr").
  std::function<TModalResult(TRoadQuestion question, const AnsiString& text)> Ask;
  std::function<void(const AnsiString& text)> ShowInfoMessage;
  std::function<void(const AnsiString& text)> ShowError;
  // Wait window: count mode, no cancel button.
  std::function<void(const AnsiString& text)> WaitStart;
  std::function<void(const AnsiString& text)> WaitStep;  // empty text: keep the shown text
  std::function<void(const AnsiString& text)> WaitText;
  std::function<void()> WaitStop;
  std::function<void()> Beep;  // unset: MessageBeep
};

// The new-archive dialog without its window: the fields as the controls hold them and the
// handlers of the window.
class TNeueDateiForm {
 public:
  AnsiString Caption;
  WideString starttxt;  // path
  WideString Edit2;     // title
  std::vector<AnsiString> KatItems;
  AnsiString KatText;  // category box text
  bool KatVisible = true;
  AnsiString filter1, filter2;  // include and exclude masks
  bool zipchk = true, cdcheck = false;
  bool OkEnabled = false;
  bool TitleSelected = false;
  WideString ProposedTitle;  // the volume label last put into the title
  TModalResult ModalResult = mrNone;  // set when a handler closes the dialog

  // The shared folder dialog: starts at the path, gives the chosen folder; false on Cancel.
  std::function<bool(WideString& path)> DirDialog;
  TRoadUi* Ui = nullptr;
  bool* MainCdFlag = nullptr;  // the main window's CD-tray flag

  void SetKatIndex(int index);
  void FormShow();
  void starttxtButtonClick();
  void starttxtExit();
  void starttxtChange();
  void Edit2Change();
  void filter1Exit();
  void filter2Exit();
  // Enter in the path field moves on (false); in the title or a mask field it presses OK when
  // enabled (true when the dialog closed).
  bool PathEnter() { return false; }
  bool OkEnter();
  // A typed category may not hold "\\" (the tree's separator) or "|" (the information line's):
  // false after telling the user, and the field stays as typed.
  bool CheckKat();
  // A title of which no file name can be made (ArchiveFileTitle empty): false after telling the
  // user, and the dialog stays open.
  bool CheckTitle();
  void FormClose();
};

// What the main window gives and does around the road.
struct TRoadHost {
  std::function<bool()> QuerySaveArchive;  // false: Abort
  std::function<void()> OpenSettings;      // the archive folder is missing
  std::function<void()> SetOverview;
  std::function<bool(TNeueDateiForm& dialog)> ShowDialog;  // modal; true for OK
  std::function<bool(WideString& path)> DirDialog;         // the shared folder dialog
  std::function<void()> ArchiveSaved;                      // clears the changed flag
  // The collection index: the entry named `name` (upper-cased title) is found or appended and
  // gets the category `kat`, place 0 and empty place and since texts.
  std::function<void(const AnsiString& name, const AnsiString& kat)> EnterIndex;
  // Forgets the last shown folder, rebuilds the view and selects the archive.
  std::function<void(const WideString& title)> ShowArchive;

  // Update road: the selected archive, its category and the top-level categories of the tree.
  bool Update = false;
  WideString SelectedTitle;
  AnsiString SelectedKat;
  std::vector<AnsiString> Categories;
};

enum class TRoadResult { Ended, Done, Failed };

// Fills the dialog for a new archive or an update (steps before it is shown); an empty
// default include mask becomes "*.*".
void PrepareNeueDateiForm(TNeueDateiForm& dialog, TRoadSettings& settings,
                          const TRoadHost& host);

// The title as a file name: characters a file name cannot hold dropped, blanks trimmed;
// empty when nothing is left or the name would be "." or "..".
WideString ArchiveFileTitle(const WideString& title);

// "24.03.2003  9:05:07".
AnsiString ArchiveCreateText(TDateTime t);

// The whole road of NeueDateierstellen1Click.
TRoadResult NeueDateierstellen(TRoadSettings& settings, TRoadHost& host, TRoadUi& ui);

// The road after the dialog closed with OK: existing-archive question, scan, save, icon, CD
// tray, collection entry and "Fertig.".
TRoadResult CreateArchiveFromDialog(const TNeueDateiForm& dialog, TRoadSettings& settings,
                                    TRoadHost& host, TRoadUi& ui);

// The carrier's icon beside the archive: path + "autorun.ico", else the "Icon" value of
// path + "autorun.inf" when it names a file inside the path; at most 1 MiB. True when copied.
bool CopyCarrierIcon(const WideString& path, const WideString& target);

// Descriptions for the file: the old archive's, once per key (first one wins), then the scan's
// whose key is not among the old ones.
void AppendDescriptions(plr::ArchiveLines& lines, const plr::ArchiveLines& old,
                        const plr::ArchiveLines& found);
