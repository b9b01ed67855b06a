#pragma once
// The screens of the desktop: one desktop may span several monitors side by side.
#include "platform/gui/Forms.h"

// All monitors together (the primary one's origin is 0, 0; others may lie left or above).
TRect DesktopRect();
// The monitor holding most of r, or the nearest one when r lies on none.
TMonitor MonitorFromRect(const TRect& r);
// The monitor a new window of the form opens on: that of its owner window, else of the active
// window, else of the main window; the primary monitor without any of them.
TMonitor OwnerMonitor(const TCustomForm* form);
