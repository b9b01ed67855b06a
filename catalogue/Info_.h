#pragma once
// TInfoForm: the setup wizard of a first start (pages 0-3) and the about page (page 10). Its
// creation runs the setup check (Info_setup.h); the run goes on only for an installed program.
#include "catalogue/Info_setup.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

class TMyLabel;
class TMyMemo;
class TEdit2;
class Tmybtn;
class TMyCheckbox;
class TMyGroupBox;
class TPanelBtn;
class TBinaryData;

class TInfoForm : public TForm {
  PELORIN_CLASS(TInfoForm, TForm)
 public:
  // Facts and hooks default to the running program and the real boxes, starts and end.
  // RunCheck false builds the window only (the about page).
  TInfoForm(TComponent* owner, const TSetupFacts* facts = nullptr, const TSetupHooks* hooks = nullptr,
            bool RunCheck = true);
  ~TInfoForm() override;

  TMyLabel *ca1, *ca2, *ca3;
  TBevel* be;
  TImage* IconImage;
  TMyMemo* Memo;
  TEdit2* Pfadtxt;
  Tmybtn *ChooseDirbtn, *startbtn;
  TMyCheckbox *tc1, *tc2;
  TMyGroupBox* GroupBox2;
  TMyLabel *MyLabel1, *MyLabel2;
  Tmybtn *homepagebtn, *EMailbtn, *LinkStartmenubtn, *DesktopLink;
  TPanelBtn* PanelBtn1;
  Tmybtn *homepage2btn, *zu, *weiterbtn, *ab;
  TBinaryData* orderLizenz;  // the agreement text, packed

  int Page() const { return page_; }
  void SetPage(int page) {
    page_ = page;
    BuildPage();
  }
  TSetupOutcome Outcome() const { return outcome_; }
  const TSetupFacts& Facts() const { return facts_; }
  TSetupHooks& Hooks() { return hooks_; }

  void FormCreate(TObject* sender);
  void BuildPage();
  void weiterbtnClick(TObject* sender);
  void zuClick(TObject* sender);
  void abClick(TObject* sender);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void ChooseDirbtnClick(TObject* sender);
  void startbtnClick(TObject* sender);
  void homepagebtnClick(TObject* sender);
  void EMailbtnClick(TObject* sender);
  void LinkStartmenubtnClick(TObject* sender);
  void DesktopLinkClick(TObject* sender);

 private:
  void EndRun();
  TSetupFacts facts_;
  TSetupHooks hooks_;
  int page_ = 10;
  TSetupOutcome outcome_ = TSetupOutcome::GoOn;
  AnsiString target_;  // program file written by the install step
};

// The agreement text shown on the wizard's second page.
AnsiString LicenceText(const TSetupFacts& f);

extern TInfoForm* InfoForm;
