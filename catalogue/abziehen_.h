#pragma once
// TAbziehForm: the modal find-new-files window in four steps (scan the source folder, read the
// ticked archives, compare, copy, move or list the files left), on TAbziehLogic. A click on
// the status bar cancels the running step.
//
// How the main window uses it: create it once at start
//   AbziehForm = Application()->CreateForm<TAbziehForm>();
// and for "Noch nicht gesicherte Dateien finden..."
//   AbziehForm->Logic().ArchiveDir = <archive folder with "\">;
//   AbziehForm->ShowModal();
#include "catalogue/abziehen_logic.h"
#include "platform/gui/Forms.h"

class TPanel;
class TScrollBox;
class TLabel;
class TEdit2;
class TMyGroupBox;
class TMyCheckbox;
class TMyRadioButton;
class Tmybtn;
class Tmylistview;
class TStatusBar;
class TStatusPanel;

class TAbziehForm : public TForm {
  PELORIN_CLASS(TAbziehForm, TForm)
 public:
  explicit TAbziehForm(TComponent* owner);
  ~TAbziehForm() override;

  TAbziehLogic& Logic() { return logic_; }

  // ---- controls ----
  // The steps on a panel that scrolls where the window is lower or narrower than they need.
  TScrollBox* Scroller = nullptr;
  TPanel* Content = nullptr;
  TMyGroupBox* GroupBox1 = nullptr;
  TEdit2* starttxt = nullptr;
  Tmybtn* scan1btn = nullptr;
  TPanel* Panel3 = nullptr;
  TLabel *Label3 = nullptr, *Label7 = nullptr;
  TPanel* Panel2 = nullptr;
  TMyGroupBox* GroupBox2 = nullptr;
  Tmylistview* view = nullptr;
  Tmybtn *PLRbtn = nullptr, *allebtn = nullptr, *invertbtn = nullptr;
  TPanel *Panel4 = nullptr, *Panel10 = nullptr, *Panel6 = nullptr, *Panel7 = nullptr;
  TMyGroupBox* GroupBox3 = nullptr;
  TMyCheckbox *sizechk = nullptr, *datumchk = nullptr, *dirchk = nullptr, *bigchk = nullptr;
  Tmybtn* vergleichbtn = nullptr;
  TLabel *Label9 = nullptr, *Label10 = nullptr, *Label6 = nullptr, *Label8 = nullptr, *Label4 = nullptr,
         *Label11 = nullptr;
  Tmybtn* viewbtn = nullptr;
  TMyGroupBox* GroupBox4 = nullptr;
  TMyRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
  TEdit2 *zieltxt = nullptr, *dateitxt = nullptr;
  Tmybtn* startbtn = nullptr;
  TStatusBar* StatusBar = nullptr;

  // ---- handlers ----
  void scan1btnClick();
  void PLRbtnClick();
  void vergleichbtnClick();
  void startbtnClick();
  void allebtnClick();
  void invertbtnClick();
  void viewbtnClick();
  void StatusBarClick() { logic_.StatusBarClick(); }

 private:
  void FormShow();
  void FormClose();
  void ApplySteps();
  void RowsToView();
  void ChecksFromView();
  void RowsChanged();
  void FitArchiveColumns();
  void FitCountLabels();
  void LayoutStep1();
  void LayoutStep2();
  void LayoutStep3();
  void FitContent();
  void LayoutStep4();
  void Refresh();
  void ShowProgress();
  void StatusBarDrawPanel(TStatusPanel* panel, const TRect& rect);
  void FolderButton(TEdit2* field);
  void PlaceTarget(bool move);
  TAbziehOptions Options() const;

  TAbziehLogic logic_;
  TAbziehSettings settings_;
  std::vector<class tmylistitem*> rowOf_;  // the view row of each logic row
  size_t changedFrom_ = 0;                 // rows before it are read (RowsChanged)
  bool syncing_ = false;
  uint64_t shownAt_ = 0;   // tick of the last progress shown
  int shownPercent_ = -1;  // and its percent
};

extern TAbziehForm* AbziehForm;
