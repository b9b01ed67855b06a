#pragma once
// TSuchForm: the modeless search window over all archives of the archive folder, on
// TSuchSearch. Hits are rows of `list`, each holding its own Tname record.
//
// How the main window uses it: create it once at start
//   SuchForm = Application()->CreateForm<TSuchForm>();
// and before each showing of its search command
//   SuchForm->ArchiveDir = <archive folder with "\">;
//   SuchForm->ArchiveCount = <archives of the last overview>;   // progress total, 0: none
//   SuchForm->OnOpenHit = [](const AnsiString& plr, const AnsiString& folder,
//                            const AnsiString& name) { Mainform->ShowFoundFile(plr, folder, name); };
//   SuchForm->Show();
// PrintJob, when set, gives the print window's job for "drucken"; unset the button does nothing.
#include <functional>
#include <memory>

#include "catalogue/SuchText_search.h"
#include "platform/gui/Forms.h"

class TPanel;
class TLabel;
class TEdit2;
class TMyCheckbox;
class Tmybtn;
class TAbbruchbutton;
class Tmylistview;
class TStatusBar;
class TImageList;
class TWartenForm;

class TSuchForm : public TForm {
  PELORIN_CLASS(TSuchForm, TForm)
 public:
  explicit TSuchForm(TComponent* owner);
  ~TSuchForm() override;
  // While the hit list has the focus, Enter is the list's (it opens the hit) and not the
  // default button's.
  void WndProc(TMessage& m) override;

  // ---- set by the main window ----
  AnsiString ArchiveDir;
  int ArchiveCount = 0;
  std::function<void(const AnsiString& ArchivePath, const AnsiString& Folder, const AnsiString& Name)> OnOpenHit;
  std::function<TSuchPrintJob*()> PrintJob;
  // The wait window; nullptr takes the program's WartenForm, else one of the window's own.
  TWartenForm* Warten = nullptr;

  // ---- controls ----
  TPanel* Panel1 = nullptr;
  TEdit2* Suchtext = nullptr;
  TLabel* Label2 = nullptr;
  TMyCheckbox* DescChk = nullptr;
  TMyCheckbox* Zeitchk = nullptr;
  Tmybtn* suchbtn = nullptr;
  TAbbruchbutton* Abbruchbutton1 = nullptr;
  Tmybtn* druckbtn = nullptr;
  Tmylistview* list = nullptr;
  TStatusBar* Statuscpt = nullptr;

  TSuchSearch& Search() { return search_; }
  const TSuchResult& LastResult() const { return result_; }
  // The hit record of a row (nullptr for none).
  static const Tname* HitOf(const class tmylistitem* row);

  // ---- handlers ----
  void suchbtnClick();
  void SetupResultColumns();
  void FillResultRows();
  void ListDblClick();
  void DruckbtnClick();

 private:
  void FormCreate();
  void FormShow();
  void SaveState();
  void SuchtextChange();
  void PlaceControls();
  TWartenForm* WaitWindow();

  TSuchSearch search_;
  TSuchResult result_;
  TSuchSettings settings_;
  std::unique_ptr<TImageList> fileImages_;
  TWartenForm* ownWait_ = nullptr;
};

extern TSuchForm* SuchForm;
