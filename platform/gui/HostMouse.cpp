// Test hooks: the mouse events the host gives a form's window.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/LayerInternal.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/TestHooks.h"

namespace {

Qt::MouseButton QtButton(TMouseButton b) {
  return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// The host event of an action at a point of the target's client area, for its form's window
// (nullptr when the target is on no form). held: the buttons held before the action, updated.
std::unique_ptr<QMouseEvent> HostEvent(TControl* target, testhooks::THostMouseAction action, int x, int y,
                                       TMouseButton b, Qt::MouseButtons& held, QWidget*& w) {
  TCustomForm* form = target ? GetParentForm(target) : nullptr;
  if (!form) return nullptr;
  const TPoint o = target == form ? TPoint{} : layer::OriginInForm(target);
  w = qthost::HostWidget(form);
  const QPointF p(o.X + x, o.Y + y + layer::MenuBarHeight(form));
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (action) {
    case testhooks::hmaPress: type = QEvent::MouseButtonPress; button = QtButton(b); held |= button; break;
    case testhooks::hmaDoubleClick: type = QEvent::MouseButtonDblClick; button = QtButton(b); held |= button; break;
    case testhooks::hmaRelease: type = QEvent::MouseButtonRelease; button = QtButton(b); held &= ~button; break;
    case testhooks::hmaMove: break;
  }
  return std::make_unique<QMouseEvent>(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier);
}

}  // namespace

namespace testhooks {

void HostMouseEvent(TControl* target, THostMouseAction action, int x, int y, TMouseButton b) {
  static Qt::MouseButtons held;
  QWidget* w = nullptr;
  if (auto e = HostEvent(target, action, x, y, b, held, w)) QCoreApplication::sendEvent(w, e.get());
}

void HostDblClick(TControl* target, int x, int y) {
  // What the host sends for two quick presses: press, release, double click, release.
  for (THostMouseAction a : {hmaPress, hmaRelease, hmaDoubleClick, hmaRelease}) HostMouseEvent(target, a, x, y);
}

void HostQueueMouse(TControl* target, THostMouseAction action, int x, int y, TMouseButton b) {
  // A queued event holds only its own button.
  Qt::MouseButtons held = Qt::NoButton;
  QWidget* w = nullptr;
  if (auto e = HostEvent(target, action, x, y, b, held, w)) QCoreApplication::postEvent(w, e.release());
}

void HostWheel(TControl* target, int x, int y, int dx, int dy, TShiftState shift) {
  TCustomForm* form = target ? GetParentForm(target) : nullptr;
  if (!form) return;
  const TPoint o = target == form ? TPoint{} : layer::OriginInForm(target);
  QWidget* w = qthost::HostWidget(form);
  const QPointF p(o.X + x, o.Y + y + layer::MenuBarHeight(form));
  Qt::KeyboardModifiers mods;
  if (shift & ssShift) mods |= Qt::ShiftModifier;
  if (shift & ssCtrl) mods |= Qt::ControlModifier;
  if (shift & ssAlt) mods |= Qt::AltModifier;
  QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(dx, dy), Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &e);
}

void HostQueueClick(TControl* target, int x, int y) {
  for (THostMouseAction a : {hmaPress, hmaRelease}) HostQueueMouse(target, a, x, y);
}

void HostQueueDblClick(TControl* target, int x, int y) {
  for (THostMouseAction a : {hmaPress, hmaRelease, hmaDoubleClick, hmaRelease}) HostQueueMouse(target, a, x, y);
}

}  // namespace testhooks
