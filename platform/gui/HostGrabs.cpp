// Pointer grabs of other clients: a window manager that keeps a press for itself (openbox's
// Alt+click, Alt+right click) shows the program neither the press nor a move, only the grab's
// leave and enter of its window. They end a tapped Alt as a press does.
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include "platform/gui/Dispatch.h"
#include "platform/gui/LayerInternal.h"

namespace {

class PointerGrabWatch : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = e->response_type & 0x7F;
    if (kind != XCB_ENTER_NOTIFY && kind != XCB_LEAVE_NOTIFY) return false;
    const auto* crossing = reinterpret_cast<const xcb_enter_notify_event_t*>(e);
    // A grab's own crossing, or one while a button is held: a pointer button went down.
    constexpr uint16_t kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 |
                                  XCB_BUTTON_MASK_5;
    if (crossing->mode == XCB_NOTIFY_MODE_GRAB || crossing->mode == XCB_NOTIFY_MODE_UNGRAB ||
        (crossing->state & kButtons))
      layer::MenuBarAltSpent();
    return false;
  }
};

}  // namespace

void layer::WatchPointerGrabs() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  static PointerGrabWatch watch;
  QCoreApplication::instance()->installNativeEventFilter(&watch);
}
