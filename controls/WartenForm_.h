#pragma once
// TWartenForm: the one wait and progress window of long work (modes none, percent and count,
// optional "&Abbruch"). It processes pending messages at bounded intervals while the caller
// reports progress; callers poll Running, which "&Abbruch" clears, and call Stop at the end.
// While it runs, the program's other windows take no input.
#include <memory>
#include <vector>

#include "controls/tool_button_.h"
#include "controls/tool_button_panel.h"
#include "controls/tool_laufbalken_.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/text/DateTime.h"

enum TWartenModus : uint8_t { wmNone = 0, wmPercent = 1, wmCount = 2 };

class TWartenForm : public TForm {
  PELORIN_CLASS(TWartenForm, TForm)
 public:
  explicit TWartenForm(TComponent* owner);
  ~TWartenForm() override;

  TPanel* Panel1;  // the text line
  TLaufbalken* balk;
  TLabel* Label2;  // the number or percent
  TPanelBtn* PanelBtn1;
  TAbbruchbutton* Abbruchbutton1;

  void Start(const WideString& text, uint8_t mode, bool withCancel);
  void Start(const AnsiString& text, uint8_t mode, bool withCancel) { Start(AnsiToWide(text), mode, withCancel); }
  void StartPercent(const WideString& text, bool withCancel) { Start(text, wmPercent, withCancel); }
  void StartPercent(const AnsiString& text, bool withCancel) { Start(text, wmPercent, withCancel); }
  // One step: the position moves on; messages at most every 0.5 s.
  void Step();
  // Messages at most every 0.25 s.
  void SetPosition(float x);
  void SetPercent(int percent) { SetPosition(static_cast<float>(percent) / 100.0f); }
  void SetText(const WideString& text);
  void SetText(const AnsiString& text) { SetText(AnsiToWide(text)); }
  void Stop();

  // True from the show until Stop or "&Abbruch".
  bool Running() const { return running_; }
  uint8_t Mode() const { return mode_; }
  float CurrentPosition() const { return position_; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& t) { title_ = t; }

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDeactivate(TObject* sender);
  void Abbruchbutton1Click(TObject* sender);

 protected:
  void Notification(TComponent* comp, TOperation op) override;

 private:
  void BlockOtherForms();
  void ReleaseOtherForms();
  float position_ = 0;
  TDateTime lastTime_ = 0;
  uint8_t mode_ = wmNone;
  AnsiString title_;
  bool running_ = false;
  std::vector<TCustomForm*> blocked_;
};

// The program's wait window; created at start (Application->CreateForm).
extern TWartenForm* WartenForm;
// The program's wait window, or where none was made (a window used on its own) one kept in own.
TWartenForm* WaitWindow(std::unique_ptr<TWartenForm>& own);
