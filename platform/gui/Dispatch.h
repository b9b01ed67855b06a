#pragma once
// Internal to platform/gui: keyboard and mouse dispatch in class-library order, the modal
// hook, deferred frees, timers. No Qt here.
#include "platform/gui/Forms.h"
#include "platform/gui/TestHooks.h"

namespace layer {

// Key-down on target with dialog-key routing, then the characters the key types (`typed`,
// UTF-16; derived from vk and shift when nullptr). vk 0: a key without a code, characters only.
void DispatchKeyDown(TWinControl* target, uint16_t vk, TShiftState shift, const WideString* typed = nullptr);
void DispatchKeyUp(TWinControl* target, uint16_t vk, TShiftState shift);
// One character, in the target's form (Windows-1252, or UTF-16 for UnicodeChars windows).
void DispatchChar(TWinControl* target, WideChar ch, TShiftState shift);
// Characters without a key (input-method commits): one character message each.
void DispatchText(TWinControl* target, const WideString& text, TShiftState shift);
// The 1252 character of a key on the German layout, -1 when it types none.
int KeyToChar(uint16_t vk, TShiftState shift);

enum MouseKind { mkDown, mkUp, mkMove };
// pt in form client coordinates; hit-tested (or to the capture control).
void DispatchMouse(TCustomForm* form, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt);
// The press the host delivers while one lives is a double click as the host judged it, by its
// events' own times and its double-click interval.
struct HostDoubleClick {
  HostDoubleClick();
  ~HostDoubleClick();
  HostDoubleClick(const HostDoubleClick&) = delete;
  HostDoubleClick& operator=(const HostDoubleClick&) = delete;
};
// To a control without a form (hit-testing inside it).
void DispatchMouseTo(TControl* root, MouseKind kind, TMouseButton b, TShiftState shift, TPoint pt);
void DispatchWheel(TControl* target, int delta, TShiftState shift, TPoint screenPt);

// Modal hook: answered is false when no script is set.
int RunModalHook(TModalRequest& req, bool& answered);
void RecordModal(TModalKind kind, const AnsiString& caption, const AnsiString& text, int result);
// No person can answer (offscreen platform, fake clock, or the host ends the run).
bool NoUserInput();
// The X display is gone: no more events are taken from the host (HostEnd.cpp).
bool DisplayLost();
// How many rounds of the loop run inside each other: 1 in the loop of Run or of a test,
// more while a handler's work (a scan, a modal form) takes the events itself.
int LoopDepth();
void LogLine(const AnsiString& text);

// Forms freed after the current event (Release, caFree).
void PostRelease(TCustomForm* f);
void FreeReleased();

// Plain message box with OK (error icon when `error`); through the modal hook.
int MessageBox(const AnsiString& caption, const AnsiString& text, bool error);

// Dropped files at pt (client coordinates of `at`): to `at` or its nearest ancestor that
// accepts files. False when none does.
bool DeliverDrop(TControl* at, TPoint pt, const std::vector<AnsiString>& names);
// The control a drop at `at` would reach (itself or its nearest ancestor that accepts files).
TWinControl* DropTarget(TControl* at);

// Menus (Menus.cpp): a popup of root's items at a screen point (through the hook); the
// main-menu bar of a form above its client area.
TMenuItem* RunMenuPopup(TMenuItem* root, TPoint at, TPopupMenu* popup, int align, const AnsiString& name);
int MenuBarHeight(const TCustomForm* f);
void PaintMenuBar(TCustomForm* f, TCanvas& c, int width);
bool MenuBarClick(TCustomForm* f, TCanvas& measure, int x);
bool MenuBarAccel(TCustomForm* f, char ch);
// The pointer at a screen point outside the open menu window menuWindow (a press, else a
// move): a press closes the menus above the one it is on, or all of them; on another title of
// the drop-down's bar, that title opens. False when menuWindow shows no open menu.
bool MenuPointerAt(TCustomForm* menuWindow, TPoint screen, bool press);
// A key on a form with a menu bar: F10 and a tapped Alt (altKey: the Alt key itself) select
// the bar; while it is selected, the keys move along it and open its titles. True when the
// key was the bar's.
bool MenuBarKey(TCustomForm* f, uint16_t vk, TShiftState s, const WideString& typed, bool down, bool altKey);
// The bar of f is no longer selected (a press into the window, the window lost the focus).
void MenuBarLeave(TCustomForm* f);
// Alt went into something else (a press, a release, a wheel turn, a drag, the window moved or
// sized by the window manager, the focus lost) while it may be down: its release selects no bar.
void MenuBarAltSpent();
// The open menus all close (their loops not yet left).
bool MenusClosing();
// Keys the host gave the closing menus go on (Forms.cpp), once the menus are gone.
void PostDeferredMenuKeys();
// Paints the form's menu bar again (Forms.cpp).
void InvalidateMenuBar(TCustomForm* f);

// Timers.
void DeliverDueTimers();
// Milliseconds until the earliest running timer is due (0: one is due); kNoTimer when none runs.
constexpr uint32_t kNoTimer = UINT32_MAX;
uint32_t MsUntilNextTimer();

}  // namespace layer
