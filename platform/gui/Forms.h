#pragma once
// Forms, the application object, the screen.
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Controls.h"

class TMainMenu;

enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = uint8_t;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9,
                       mrYesToAll = 10;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
  PELORIN_CLASS(TCustomForm, TWinControl)
 public:
  explicit TCustomForm(TComponent* owner);
  // The form built in code; `dummy` only tells the overload apart, as CreateNew does.
  TCustomForm(TComponent* owner, int dummy);
  ~TCustomForm() override;

  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition Position = poDesigned;
  // The state of the host window, whoever changed it (the program or the window manager).
  TWindowState WindowState() const { return windowState_; }
  // Changes the host window's state too; back to normal, the form takes its normal bounds.
  void SetWindowState(TWindowState s);
  // The bounds of the normal state: the current bounds while normal, else the ones kept from
  // before the window was maximised or minimised.
  TRect NormalBounds() const;
  void SetBounds(int left, int top, int width, int height) override;
  TFormStyle FormStyle = fsNormal;
  bool KeyPreview = false;
  // Host window closes when the user clicks elsewhere (menus drawn by the layer).
  bool PopupWindow = false;
  // Takes no activation (menus): the focus stays where it is while the window shows, and its
  // keys go to its own active control.
  bool NoActivate = false;
  bool Scaled = true;
  bool AutoScroll = false;
  int BorderWidth = 0;
  TIcon* Icon() { return icon_.get(); }
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* m);

  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  bool Active() const { return active_; }
  bool Modal() const { return modal_; }

  // Frame of the window around the client area, by border style.
  TPoint ClientOffset() const override;
  TRect ClientRect() const override;
  bool Showing() const override;
  void SetVisible(bool v) override;

  // Runs OnCreate (DoCreate); exceptions go to the application's box and the form stays.
  // Application->CreateForm calls it; code that builds a form with new calls it itself.
  void AfterConstruction();

  virtual void Show();
  void Hide() { SetVisible(false); }
  // After Show, before work that keeps the loop from running: takes the host's events, blocked
  // in its dispatcher between them, until the window is on the screen with its first paint
  // (the window manager has mapped it and the host exposed it), at most ms. False when that did
  // not come in time; without a person (offscreen, fake clock) it returns at once.
  bool WaitHostPainted(int ms);
  virtual TModalResult ShowModal();
  void Close();
  virtual bool CloseQuery();
  void Release();
  void SetFocus() override;
  bool CanFocus() const override { return Visible() && Enabled(); }
  void BringToFront();

  // Focus inside the form.
  void FocusControl(TWinControl* c);
  bool SetFocusedControl(TWinControl* c);
  // The focused control loses the focus (hidden, disabled or removed).
  void DefocusControl(TWinControl* c, bool removing);
  // c leaves the form (freed, or with its subtree when taken out): drop pointers to it.
  void ForgetControl(TControl* c, bool subtree);
  void SelectFirst();
  // A menu short-cut of the form's main menu (or of a popup menu of its controls).
  virtual bool IsShortCut(uint16_t key, TShiftState shift);

  TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy, OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void WndProc(TMessage& msg) override;
  void Paint() override;
  TCanvas* Canvas() { return canvas_.get(); }
  TCanvas* ControlCanvas() override { return canvas_.get(); }
  void PaintWindow(HDC dc) override;

  // Host-window side (Forms.cpp).
  struct Window;
  Window* HostWindow() const { return window_.get(); }
  void Activate();
  void Deactivate();

 protected:
  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  void Notification(TComponent* comp, TOperation op) override;
  void Resize() override;
  // Where the form goes maximised: the work area of the monitor of its normal bounds (the
  // client area fills it where no window manager frames the window).
  TRect MaximisedBounds() const;
  friend struct FormAccess;

  TBorderStyle borderStyle_ = bsSizeable;
  TWindowState windowState_ = wsNormal;
  TRect normalBounds_{};
  std::unique_ptr<TIcon> icon_;
  TMainMenu* menu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;  // end of the entered chain (OnEnter/OnExit)
  TModalResult modalResult_ = mrNone;
  bool active_ = false;
  bool modal_ = false;
  bool shownOnce_ = false;
  std::unique_ptr<TControlCanvas> canvas_;
  std::unique_ptr<Window> window_;
};

class TForm : public TCustomForm {
  PELORIN_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
  TForm(TComponent* owner, int dummy) : TCustomForm(owner, dummy) {}
};

// A form-like container placed on a form (frames in code).
class TCustomFrame : public TWinControl {
  PELORIN_CLASS(TCustomFrame, TWinControl)
 public:
  explicit TCustomFrame(TComponent* owner);
};
class TFrame : public TCustomFrame {
  PELORIN_CLASS(TFrame, TCustomFrame)
 public:
  explicit TFrame(TComponent* owner) : TCustomFrame(owner) {}
};

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;
using TIdleEvent = std::function<void(TObject* sender, bool& done)>;

class TApplication : public TComponent {
  PELORIN_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  void Initialize();
  // Creates a form owned by the application; the first one becomes the main form.
  template <class T> T* CreateForm() {
    T* f = new T(this);
    if (!mainForm_) mainForm_ = f;
    f->AfterConstruction();
    return f;
  }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  TCustomForm* MainForm() const { return mainForm_; }
  // Shows the main form (when ShowMainForm) and runs the loop until Terminate or until the
  // main form is closed. Offscreen (tests) it handles what is pending and returns.
  void Run();
  void ProcessMessages();
  // One round of the loop; waits for something to happen when nothing is pending.
  void HandleMessage();
  void Terminate() { terminated_ = true; }
  // The host ends the run: SIGTERM or SIGHUP (a logout, a shutdown, a closed terminal) or a
  // lost X display. WatchHostEnd takes the signals (Initialize calls it); the loop reads them
  // from a descriptor, modal states end, and the loop of Run closes the main form while nobody
  // can be asked (HostEnding). When the host's platform ends the process because its display is
  // gone, the same close runs on the way out, without a display, with the finalisations.
  void WatchHostEnd();
  bool HostEnding() const { return !hostEnd_.empty(); }
  // "SIGTERM", "SIGHUP", "Anzeige verloren", "Sitzungsmanager" (its die) or "Sitzungsmanager
  // verloren" (it went away); empty while the host does not end the run.
  const AnsiString& HostEndReason() const { return hostEnd_; }
  void NoteHostEnd(const AnsiString& Reason);
  // The session manager's save before a logout (MayAsk: the user may be asked; false: the
  // logout is cancelled), and its die: the end runs in the loop; the main form is not asked
  // again when the save had its answer.
  bool CommitSession(bool MayAsk);
  void NoteSessionDie();
  void CancelSessionEnd();
  bool HostEndAnswered() const { return HostEnding() && endAnswered_; }
  // The main form's close from the host while work runs below the loop (a scan keeps the
  // windows alive): the loop runs it once that work has returned.
  void DeferMainFormClose() { closeDeferred_ = true; }
  // Brings the program's front window forward: the active modal window (a form or a box of
  // the host), else the active form, else the main form.
  void BringToFront();
  bool Terminated() const { return terminated_; }
  void ResetTerminated() { terminated_ = false; }

  AnsiString Title;
  TIcon* Icon() { return icon_.get(); }
  HWND Handle() const { return 1; }
  AnsiString ExeName() const;
  bool ShowMainForm = true;
  int HintPause = 500;
  int HintHidePause = 2500;
  int HintShortPause = 50;
  bool ShowHint = true;
  void CancelHint() { hintShown_ = false; }
  void HideHint() { hintShown_ = false; }
  void ActivateHint(TPoint p) { (void)p; hintShown_ = true; }
  bool HintShown() const { return hintShown_; }

  // Exceptions from event handlers: OnException, else the default box (ShowException).
  void HandleException(const std::exception& e);
  void ShowException(const std::exception& e);
  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TNotifyEvent OnActivate, OnDeactivate;

 private:
  friend void RunHostEndAtExit();
  void RunHostEnd();
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  AnsiString hostEnd_;
  bool hostEndRun_ = false;
  bool sessionAnswered_ = false;
  bool endAnswered_ = false;
  bool closeDeferred_ = false;
  bool hintShown_ = false;
  std::unique_ptr<TIcon> icon_;
};
TApplication* Application();

struct TMonitor {
  int MonitorNum = 0;
  bool Primary = true;
  TRect BoundsRect;
  TRect WorkareaRect;
  int Left() const { return BoundsRect.Left; }
  int Top() const { return BoundsRect.Top; }
  int Width() const { return BoundsRect.Width(); }
  int Height() const { return BoundsRect.Height(); }
};

class TScreen : public TComponent {
  PELORIN_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* owner) : TComponent(owner) {}
  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int MonitorCount() const;
  TMonitor Monitors(int i) const;
  int PixelsPerInch() const { return 96; }
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int i) const { return forms_.at(static_cast<size_t>(i)); }
  TCustomForm* ActiveForm() const { return activeForm_; }
  TCustomForm* ActiveCustomForm() const { return activeForm_; }
  TWinControl* ActiveControl() const;
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor c);
  const std::vector<AnsiString>& Fonts() const;
  // Screen size used under the offscreen platform and by tests.
  static void SetTestScreenSize(int w, int h);

 private:
  friend class TCustomForm;
  friend struct FormAccess;
  std::vector<TCustomForm*> forms_;
  TCustomForm* activeForm_ = nullptr;
  TCursor cursor_ = crDefault;
};
TScreen* Screen();

// The part of a hint before "|" (short) and after it (long; the whole hint without "|").
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// A message box with text and OK (through the modal hook in tests).
void ShowMessage(const AnsiString& text);
// Layer tick count in milliseconds (the fake clock in tests).
uint32_t LayerTickCount();
