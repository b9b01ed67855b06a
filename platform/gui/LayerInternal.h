#pragma once
// Internal to platform/gui: shared state of the window layer's dispatch (focus, capture, mouse
// control) and the hooks between Controls.cpp and Forms.cpp. No Qt here.
#include <cstdint>

#include "platform/gui/Controls.h"

class QPainter;

struct LayerAccess {
  static std::vector<TControl*>& Graphic(TWinControl* w) { return w->graphic_; }
  static std::vector<TWinControl*>& Windowed(TWinControl* w) { return w->windowed_; }
};

namespace layer {

// Blocks SIGTERM and SIGHUP in the calling thread and so in every thread it starts later; the
// main thread reads them from WatchHostEnd's descriptor.
void HoldEndSignals();

// The windowed control with the keyboard focus (one for the whole program).
TWinControl* FocusWindow();
// Windows-like SetFocus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one.
void SetFocusWindow(TWinControl* w);
TControl* CaptureControl();
void SetCaptureControl(TControl* c);
TControl* MouseControl();
// Moves the mouse-inside state to c (CM_MOUSELEAVE to the old, CM_MOUSEENTER to the new).
void SetMouseControl(TControl* c);
// A control goes away: drop every pointer the dispatch holds to it.
void ControlGone(TControl* c);

// Client origin of c inside its form's client area.
TPoint OriginInForm(const TControl* c);
// Painting requests (Forms.cpp): rect in c's client coordinates, nullptr = all of it.
void InvalidateControl(TControl* c, const TRect* rect);
void PaintPending(TControl* c);

// Tick clock of the layer (fake in tests).
uint32_t TickCount();

// Key state while a key message is dispatched.
void SetKeyboardShift(TShiftState s);

// Attaching canvases for painting: AttachToDc puts canvas c at logical point `at` of the device
// behind dc (clipped to clip and dc's clip); AttachTop at a device origin of a painter.
bool AttachToDc(TCanvas& c, HDC dc, TPoint at, TRect clip);
void DetachFromDc(TCanvas& c, HDC dc);
bool AttachTop(TCanvas& c, QPainter* p, TPoint origin, TRect clip);
void DetachTop(TCanvas& c);

// Paints w and its windowed descendants with their origin at `origin` of the painter.
void PaintWinTree(TWinControl* w, QPainter& p, TPoint origin, TRect clip);

// Whether a window manager runs on the host's X display; true off X, where the host sizes the
// windows itself.
bool WindowManagerRuns();

// The X session: the manager's address is taken from the environment while the Qt
// application is made (so Qt's own client stays off) and given back for child processes;
// JoinSession connects the program's own client.
void TakeSessionManagerAddress();
// Ends a tapped Alt at other clients' pointer grabs of the program's windows (HostGrabs.cpp).
void WatchPointerGrabs();
void GiveBackSessionManagerAddress();
void JoinSession();

// Canvas used as device context of a windowed control that has no canvas of its own.
TCanvas* DcCanvas(TWinControl* w);

}  // namespace layer
