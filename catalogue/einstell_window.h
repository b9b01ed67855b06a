#pragma once
// Teinstellform: the window "Einstellungen" (archive folder, categories switch, description
// text files, scan switches, default masks, memo colours). Its data controls carry their ini
// keys in NameFeld and are loaded and saved as a whole (section "Einstellungen").
//
// How the main window uses it: create it once at start
//   Einstellform = Application()->CreateForm<Teinstellform>();
// load at start and save at close with the open ini file
//   Einstellform->LoadSettings(ini);  ...  Einstellform->SaveSettings(ini);
// read the values through Settings() (archive folder, masks, switches, colours); for the
// command "Einstellungen..." set UseKategorien() and the memo colours, call Execute(), then
// take UseKategorien() and MemoTextColor()/MemoBackColor() back.
#include <functional>

#include "catalogue/einstell_settings.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Forms.h"

class TEdit2;
class TMemo;
class TMyCheckbox;
class TMyGroupBox;
class TMyLabel;
class Tmybtn;
class TOkbutton;
class TPanelBtn;
class TIniFile2;

class Teinstellform : public TForm {
  PELORIN_CLASS(Teinstellform, TForm)
 public:
  explicit Teinstellform(TComponent* owner);

  // ReadControls on section "Einstellungen", then the load rules of TEinstellungen and the
  // two memo colours. DataDir replaces a too short archive folder (ProgrammInfo.DataDir
  // when empty).
  void LoadSettings(TIniFile2& ini, const AnsiString& dataDir = AnsiString());
  // WriteControls on section "Einstellungen" and the two memo colours.
  void SaveSettings(TIniFile2& ini);
  // The controls' values as data, and back.
  TEinstellungen Settings() const;
  void SetSettings(const TEinstellungen& s);

  bool UseKategorien() const;
  void SetUseKategorien(bool on);
  TColor MemoTextColor() const;
  TColor MemoBackColor() const;
  void SetMemoColors(TColor text, TColor back);

  // Shows the window modally; its only button closes it, so the values always count.
  void Execute();

  // Seams: the colour choice (unset: FarbeWaehlen) and the folder
  // chooser (unset: the shared one). Both give false on Cancel.
  std::function<bool(TColor& colour)> ChooseColour;
  std::function<bool(WideString& path)> ChooseFolder;

  TMyGroupBox* GroupBox1 = nullptr;  // "Archivverzeichnis"
  TMyLabel* Label1 = nullptr;
  TEdit2* CDDateiPfad = nullptr;
  TMyCheckbox* UseKatchk = nullptr;
  TMyGroupBox* GroupBox2 = nullptr;  // description text files
  TMyLabel* Label2 = nullptr;
  TEdit2* Dateihinzu = nullptr;
  TMyGroupBox* GroupBox3 = nullptr;  // "Einlesen"
  TMyCheckbox* LeereVerz = nullptr;
  TMyCheckbox* zipchk = nullptr;
  TMyGroupBox* GroupBox4 = nullptr;  // "Filter - Vorgabe"
  TEdit2* filterInclude = nullptr;
  TEdit2* filterExclude = nullptr;
  TMyGroupBox* GroupBox5 = nullptr;  // "Memofarben"
  TMemo* memoc = nullptr;
  Tmybtn* Textfarbebtn = nullptr;
  Tmybtn* Backtxtbtn = nullptr;
  TPanelBtn* Panel1 = nullptr;
  TOkbutton* Okbutton1 = nullptr;

  void FormShow();
  void CDDateiPfadButtonClick();
  void TextfarbebtnClick();
  void BacktxtbtnClick();

 private:
  bool PickColour(TColor& colour);
};
