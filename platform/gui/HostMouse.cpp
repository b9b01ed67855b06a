// Test hooks: the mouse events the host gives a form's window.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Forms.h"
#include "platform/gui/LayerInternal.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/TestHooks.h"

namespace {

Qt::MouseButton QtButton(TMouseButton b) {
  return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

}  // namespace

namespace testhooks {

void HostMouseEvent(TControl* target, THostMouseAction action, int x, int y, TMouseButton b) {
  TCustomForm* form = target ? GetParentForm(target) : nullptr;
  if (!form) return;
  const TPoint o = target == form ? TPoint{} : layer::OriginInForm(target);
  QWidget* w = qthost::HostWidget(form);
  const QPoint p(o.X + x, o.Y + y + layer::MenuBarHeight(form));
  static Qt::MouseButtons held;
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  switch (action) {
    case hmaPress: type = QEvent::MouseButtonPress; button = QtButton(b); held |= button; break;
    case hmaDoubleClick: type = QEvent::MouseButtonDblClick; button = QtButton(b); held |= button; break;
    case hmaRelease: type = QEvent::MouseButtonRelease; button = QtButton(b); held &= ~button; break;
    case hmaMove: break;
  }
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void HostDblClick(TControl* target, int x, int y) {
  // What the host sends for two quick presses: press, release, double click, release.
  for (THostMouseAction a : {hmaPress, hmaRelease, hmaDoubleClick, hmaRelease}) HostMouseEvent(target, a, x, y);
}

}  // namespace testhooks

namespace testhooks {

void HostQueueMouse(TControl* target, THostMouseAction action, int x, int y, TMouseButton b) {
  TCustomForm* form = target ? (target->Is<TCustomForm>() ? static_cast<TCustomForm*>(target) : GetParentForm(target)) : nullptr;
  if (!form) return;
  const TPoint o = target == form ? TPoint{} : layer::OriginInForm(target);
  QWidget* w = qthost::HostWidget(form);
  const QPointF p(o.X + x, o.Y + y + layer::MenuBarHeight(form));
  QEvent::Type type = QEvent::MouseMove;
  Qt::MouseButton button = Qt::NoButton;
  Qt::MouseButtons held = Qt::NoButton;
  switch (action) {
    case hmaPress: type = QEvent::MouseButtonPress; button = QtButton(b); held = button; break;
    case hmaDoubleClick: type = QEvent::MouseButtonDblClick; button = QtButton(b); held = button; break;
    case hmaRelease: type = QEvent::MouseButtonRelease; button = QtButton(b); break;
    case hmaMove: break;
  }
  QCoreApplication::postEvent(w, new QMouseEvent(type, p, w->mapToGlobal(p), button, held, Qt::NoModifier));
}

void HostQueueClick(TControl* target, int x, int y) {
  for (THostMouseAction a : {hmaPress, hmaRelease}) HostQueueMouse(target, a, x, y);
}

void HostQueueDblClick(TControl* target, int x, int y) {
  for (THostMouseAction a : {hmaPress, hmaRelease, hmaDoubleClick, hmaRelease}) HostQueueMouse(target, a, x, y);
}

}  // namespace testhooks
