/*
 * Runs the program's wait and progress window. Start sets the text, mode and cancel button, shows
 * the form and waits until it is painted. FormShow marks it running and disables every other
 * enabled form, recording each one in blocked_. Step and SetPosition move the bar and the label,
 * but process pending messages only when enough time has passed since lastTime_. Callers poll
 * Running, which the cancel button clears; Stop clears it and closes, and FormClose hides the
 * window and re-enables the blocked forms only once running_ is off.
 */
#include "controls/WartenForm_.h"

#include <algorithm>

#include "platform/system/Process.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

TWartenForm* WartenForm = nullptr;

// The constructor registers the first instance as WartenForm, so a window created here in own
// becomes the global one, and later calls return it through the first test.
TWartenForm* WaitWindow(std::unique_ptr<TWartenForm>& own) {
  if (WartenForm) return WartenForm;
  if (!own) own = std::make_unique<TWartenForm>(nullptr);
  return own.get();
}

namespace {
// TDateTime differences count in days, so 0.5 s is 0.5 / 86400, about 5.8e-6 days; Step and
// SetPosition compare against these.
constexpr double kStepInterval = 0.5 / 86400.0;       // days
constexpr double kPositionInterval = 0.25 / 86400.0;  // days
constexpr int kShowMs = 1000;  // bound of the wait for the window manager to map the window

AnsiString CountText(float x) { return FormatNumber(0, true, true, static_cast<double>(x)); }
}  // namespace

TWartenForm::TWartenForm(TComponent* owner) : TForm(owner, 0) {
  SetBorderStyle(bsSingle);
  BorderIcons = biMinimize;
  Position = poScreenCenter;
  SetShowHint(true);
  SetClientSize(300, 125);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(32);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption(AnsiString());

  balk = new TLaufbalken(this);
  balk->SetName("balk");
  balk->SetParent(this);
  balk->SetTop(32);
  balk->SetAlign(alTop);
  balk->SetHeight(22);

  Label2 = new TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetAutoSize(false);
  Label2->SetAlignment(taRightJustify);
  Label2->SetBounds(167, 59, 100, 16);
  Label2->SetCaption(AnsiString());

  PanelBtn1 = new TPanelBtn(this);
  PanelBtn1->SetName("PanelBtn1");
  PanelBtn1->SetParent(this);

  Abbruchbutton1 = new TAbbruchbutton(this);
  Abbruchbutton1->SetName("Abbruchbutton1");
  Abbruchbutton1->SetParent(PanelBtn1);
  Abbruchbutton1->SetCursor(crHandPoint);
  Abbruchbutton1->SetAutosize(true);
  Abbruchbutton1->SetBounds((300 - Abbruchbutton1->Width()) / 2, 7, Abbruchbutton1->Width(), 25);
  Abbruchbutton1->OnClick = [this](TObject* s) { Abbruchbutton1Click(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDeactivate = [this](TObject* s) { FormDeactivate(s); };
  FormCreate(this);
  // Only the first instance becomes the global window; the destructor clears the global only when
  // it is that instance.
  if (!WartenForm) WartenForm = this;
}

TWartenForm::~TWartenForm() {
  // Re-enables the forms this window disabled, so destroying it mid-run does not leave the
  // program's other windows without input.
  ReleaseOtherForms();
  if (WartenForm == this) WartenForm = nullptr;
}

void TWartenForm::FormCreate(TObject*) {
  title_.clear();
  running_ = false;
  position_ = 0;
  lastTime_ = Now();
}

void TWartenForm::Start(const WideString& text, uint8_t mode, bool withCancel) {
  // The hourglass is set only when no cancel button is offered, since with one the user is
  // expected to click.
  if (!withCancel && !Starting) Screen()->SetCursor(crHourGlass);
  mode_ = mode;
  position_ = 0;
  Panel1->SetCaption(WideToAnsi(TranslateText(text)));
  Abbruchbutton1->SetVisible(withCancel);
  if (mode_ == wmNone) {
    Label2->SetVisible(false);
  } else {
    Label2->SetVisible(true);
    // Position was just reset, so the label starts at "0 %" in percent mode or "0" in count mode.
    Label2->SetCaption(mode_ == wmPercent ? CountText(position_) + " %" : CountText(position_));
  }
  lastTime_ = Now();
  if (Stil.Modern) ApplyFormStyle(this);
  SetModalResult(mrNone);
  // Shown already (a wait that was cancelled but not stopped): the new one runs again.
  if (Visible()) FormShow(this);
  Show();
  // On the screen before the work starts: the window manager maps the window and it paints
  // itself only while the host's events are taken, and the work takes none for a while.
  WaitHostPainted(kShowMs);
  WaitProcessMessages();
}

void TWartenForm::FormShow(TObject*) {
  // title_ is cleared on every close, so a SetTitle applies to one run and later runs fall back to
  // "Bitte warten...".
  if (title_.empty()) title_ = TranslateTextA("Bitte warten...");
  running_ = true;
  SetCaption(TranslateTextA(title_));
  // Blocked first: the bar may read the host's events, and a release must not reach a form
  // whose press is still at work.
  BlockOtherForms();
  balk->SetPro(position_);
}

void TWartenForm::Step() {
  switch (mode_) {
    // Without a mode each step toggles the position between 0 and 1, so the bar visibly changes;
    // in percent mode 100 steps of 0.01 reach 1.0; a count grows by 1.
    case wmNone: SetPosition(position_ == 0 ? 1.0f : 0.0f); break;
    case wmPercent: SetPosition(position_ + 0.01f); break;
    default: SetPosition(position_ + 1.0f); break;
  }
  const TDateTime now = Now();
  // lastTime_ is shared with SetPosition, so processing messages in either call restarts both
  // intervals.
  if (now - lastTime_ > kStepInterval) {
    lastTime_ = now;
    WaitProcessMessages();
  }
}

void TWartenForm::SetPosition(float x) {
  // An unchanged value costs nothing: no repaint and no message processing.
  if (x == position_) return;
  position_ = x;
  if (mode_ == wmPercent) {
    balk->SetPro(x);
    Label2->SetCaption(AnsiString());
  } else if (mode_ == wmCount) {
    balk->SetPro(x);
    Label2->SetCaption(CountText(x));
  }
  Invalidate();
  const TDateTime now = Now();
  if (now - lastTime_ > kPositionInterval) {
    lastTime_ = now;
    WaitProcessMessages();
  }
}

void TWartenForm::SetText(const WideString& text) {
  WideString doubled;
  doubled.reserve(text.size());
  // Each "&" is doubled so it shows literally instead of marking an accelerator: "A&B" becomes
  // "A&&B". Update then paints at once, since the caller may not process messages soon.
  for (char16_t ch : text) {
    doubled += ch;
    if (ch == u'&') doubled += u'&';
  }
  Panel1->SetCaption(WideToAnsi(TranslateText(doubled)));
  Update();
}

// Only the flag changes; the window stays up until the caller, polling Running, calls Stop.
void TWartenForm::Abbruchbutton1Click(TObject*) { running_ = false; }

void TWartenForm::Stop() {
  Screen()->SetCursor(crDefault);
  running_ = false;
  Close();
}

void TWartenForm::FormClose(TObject*, TCloseAction& action) {
  // While the work runs, any close request is refused; only Stop or the cancel button clearing
  // running_ lets the window close.
  if (running_) {
    action = caNone;
    return;
  }
  title_.clear();
  mode_ = wmNone;
  // mode_ is already wmNone here, so this only stores 0 and repaints, leaving bar and label alone.
  SetPosition(0);
  ReleaseOtherForms();
  action = caHide;
}

void TWartenForm::FormDeactivate(TObject*) {
  // A box the wait window stands under has disabled it: it takes the focus back only after.
  if (running_ && Visible() && Enabled()) SetFocus();
}

void TWartenForm::Notification(TComponent* comp, TOperation op) {
  TForm::Notification(comp, op);
  // A blocked form being freed is dropped from the list, so ReleaseOtherForms never re-enables a
  // freed form.
  if (op == opRemove) blocked_.erase(std::remove(blocked_.begin(), blocked_.end(), comp), blocked_.end());
}

void TWartenForm::BlockOtherForms() {
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* f = Screen()->Forms(i);
    // Forms that are already disabled are skipped and so stay disabled after release; forms
    // already in the list are skipped when FormShow runs again for a restarted wait.
    if (f == this || !f->Enabled() || std::find(blocked_.begin(), blocked_.end(), f) != blocked_.end()) continue;
    f->FreeNotification(this);
    f->SetEnabled(false);
    blocked_.push_back(f);
  }
}

void TWartenForm::ReleaseOtherForms() {
  std::vector<TCustomForm*> forms;
  // The list is emptied before any form is re-enabled, so a second call, as from the destructor
  // after FormClose, finds nothing to do.
  forms.swap(blocked_);
  for (TCustomForm* f : forms) {
    f->RemoveFreeNotification(this);
    f->SetEnabled(true);
  }
}
