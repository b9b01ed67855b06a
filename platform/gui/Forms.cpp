#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCursor>
#include <QEventLoop>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <chrono>

#include "platform/gui/Dispatch.h"
#include "platform/gui/Fonts.h"
#include "platform/gui/LayerInternal.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/TestHooks.h"
#include "platform/system/Paths.h"

// ---------------------------------------------------------------- host window

// Runs an input handler; exceptions from event handlers go to the application's box and
// never through Qt's frames.
template <class F> static void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Application()->HandleException(e);
  }
}

// A key the host gave a menu window that is closing (its result set, its loop not yet left):
// it goes on once the menus are gone, as one the host still sends the hidden window.
class DeferredKeyEvent : public QKeyEvent {
 public:
  explicit DeferredKeyEvent(const QKeyEvent& e)
      : QKeyEvent(e.type(), e.key(), e.modifiers(), e.nativeScanCode(), e.nativeVirtualKey(), e.nativeModifiers(),
                  e.text(), e.isAutoRepeat(), static_cast<quint16>(e.count())) {}
};

class FormWidget : public QWidget {
 public:
  explicit FormWidget(TCustomForm* form) : form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // Input methods and compose (dead keys) send their text as commits.
    setAttribute(Qt::WA_InputMethodEnabled);
  }
  TCustomForm* form_;
  bool syncing = false;
  char16_t deadMark = 0;  // combining mark of a dead key the host did not compose
  TRect pendingNormal{};    // host bounds of the normal window not yet kept (NoteHostBounds)
  bool hostBounds = false;  // a host move or resize is being taken over
  bool painted = false;     // painted since the window was last shown (WaitHostPainted)

 protected:
  void paintEvent(QPaintEvent*) override;
  void hideEvent(QHideEvent* e) override {
    painted = false;
    QWidget::hideEvent(e);
  }
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent*) override;
  // The window system made this window the active one. A window without a focus widget gets
  // no focus-in then, and an activation of an earlier window may arrive late: the last one the
  // host reports decides which form is active.
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) HostActivated();
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) HostDeactivated();
    if (e->type() == QEvent::WindowStateChange) HostStateChanged();
    QWidget::changeEvent(e);
  }
  void HostStateChanged();
  // Bounds the host gave the normal window. They count as normal bounds once the events of
  // that round are through: a window manager's maximise may report the new size before the
  // new state.
  void NoteHostBounds();
  void HostActivated();
  // The window lost the host's focus: the bar's keyboard mode ends with it.
  void HostDeactivated() {
    layer::MenuBarAltSpent();
    layer::MenuBarLeave(form_);
  }
  TWinControl* KeyTarget(const QEvent* e) const;
  // Keys typed right behind the key that closes the menus wait until they are gone.
  bool DeferredFromClosingMenu(QKeyEvent* e);
  // The form of the key target: its menu bar sees the key first.
  TCustomForm* KeyForm(TWinControl* target) const {
    TCustomForm* f = GetParentForm(target);
    return f ? f : form_;
  }
  void leaveEvent(QEvent*) override {
    if (!layer::CaptureControl()) layer::SetMouseControl(nullptr);
  }
  bool focusNextPrevChild(bool) override { return false; }
  // Dropped files are only read: the drag is answered as a copy (or a link), never as a move,
  // so the dragging program keeps its files, and only over a control that takes files.
  static Qt::DropAction ReadingAction(const QDropEvent* e) {
    return e->possibleActions() & Qt::CopyAction   ? Qt::CopyAction
           : e->possibleActions() & Qt::LinkAction ? Qt::LinkAction
                                                   : Qt::IgnoreAction;
  }
  TControl* ControlAt(QPointF pos, TPoint& pt);
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (!e->mimeData()->hasUrls() || ReadingAction(e) == Qt::IgnoreAction) return e->ignore();
    e->setDropAction(ReadingAction(e));
    e->accept();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    TPoint pt;
    if (!e->mimeData()->hasUrls() || ReadingAction(e) == Qt::IgnoreAction ||
        !layer::DropTarget(ControlAt(e->position(), pt)))
      return e->ignore();
    e->setDropAction(ReadingAction(e));
    e->accept();
  }
  void dropEvent(QDropEvent* e) override;
};

struct TCustomForm::Window {
  std::unique_ptr<FormWidget> widget;
};

struct FormAccess {
  static FormWidget* Widget(TCustomForm* f) {
    return f->window_ && f->window_->widget ? f->window_->widget.get() : nullptr;
  }
  static FormWidget* EnsureWidget(TCustomForm* f) {
    EnsureGuiApplication();
    if (!f->window_) f->window_ = std::make_unique<TCustomForm::Window>();
    if (!f->window_->widget) {
      f->window_->widget = std::make_unique<FormWidget>(f);
      if (f->PopupWindow) {
        f->window_->widget->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        // A press that closes the popup reaches nothing beneath it.
        f->window_->widget->setAttribute(Qt::WA_NoMouseReplay);
      } else if (f->FormStyle == fsStayOnTop) f->window_->widget->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
      SyncGeometry(f);
      SyncTitle(f);
    }
    return f->window_->widget.get();
  }
  // Modal forms, popups and fixed-size secondary forms belong to the active form (else the
  // main form), as dialog windows transient for it: the window manager keeps them above.
  static TCustomForm* OwnerFor(TCustomForm* f) {
    if (f == Application()->MainForm()) return nullptr;
    bool fixed = f->borderStyle_ != bsSizeable && f->borderStyle_ != bsSizeToolWin;
    if (!f->modal_ && !f->PopupWindow && !fixed) return nullptr;
    auto usable = [f](TCustomForm* o) { return o && o != f && o->Visible() && Widget(o); };
    TCustomForm* o = Screen()->ActiveForm();
    if (!usable(o)) o = Application()->MainForm();
    return usable(o) ? o : nullptr;
  }
  static void SyncOwner(TCustomForm* f) {
    FormWidget* w = Widget(f);
    if (!w) return;
    TCustomForm* o = OwnerFor(f);
    Qt::WindowFlags flags = Qt::Window;
    if (f->PopupWindow) {
      flags = Qt::Popup | Qt::FramelessWindowHint;
    } else if (o) {
      // No minimise button: a window manager hides an owned window only together with its
      // owner.
      flags = (f->borderStyle_ == bsToolWindow ? Qt::Tool : Qt::Dialog) | Qt::WindowTitleHint |
              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (f->borderStyle_ == bsNone) flags |= Qt::FramelessWindowHint;
    } else if (f->borderStyle_ == bsNone) {
      flags |= Qt::FramelessWindowHint;
    } else {
      // The buttons the border icons ask for; maximise only for a sizeable border.
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (f->BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
      if ((f->BorderIcons & biMaximize) && !FixedSize(f)) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (f->FormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (w->windowFlags() != flags) w->setWindowFlags(flags);
    if (!o && !f->PopupWindow) {
      // A window of its own: no native window made before its first showing, so the window
      // manager places it where its bounds say.
      if (QWindow* win = w->windowHandle()) win->setTransientParent(nullptr);
      return;
    }
    w->winId();
    QWindow* ow = nullptr;
    if (o) {
      FormWidget* owner = Widget(o);
      owner->winId();
      ow = owner->windowHandle();
    }
    if (QWindow* win = w->windowHandle()) win->setTransientParent(ow);
  }
  // The visible form whose host window f's window belongs to (the owner set when it was shown),
  // else the form in front; nullptr when none.
  static TCustomForm* KeyHeir(TCustomForm* f) {
    QWindow* win = Widget(f) ? Widget(f)->windowHandle() : nullptr;
    QWindow* owner = win ? win->transientParent() : nullptr;
    for (TCustomForm* o : Forms())
      if (o != f && o->Visible() && owner && Widget(o) && Widget(o)->windowHandle() == owner) return o;
    return FrontForm();
  }
  // The innermost running modal form: the others are disabled by it. nullptr when none.
  static TCustomForm* ModalForm(TCustomForm* except = nullptr) {
    auto& forms = Forms();
    TCustomForm* outer = nullptr;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
      TCustomForm* m = *it;
      if (m == except || !m->Visible() || !m->modal_) continue;
      if (m->Enabled()) return m;
      if (!outer) outer = m;
    }
    return outer;
  }
  // A click on a form disabled by a modal one brings the modal form to the front.
  static bool ForwardToModal(TCustomForm* f) {
    if (f->Enabled()) return false;
    TCustomForm* m = ModalForm(f);
    if (!m) return false;
    if (FormWidget* mw = Widget(m)) {
      mw->raise();
      mw->activateWindow();
    }
    m->Activate();
    return true;
  }
  // The title bar shows the form's icon, else the application's.
  static void SyncIcon(TCustomForm* f) {
    FormWidget* w = Widget(f);
    if (!w) return;
    TIcon* icon = f->Icon()->Empty() ? Application()->Icon() : f->Icon();
    QIcon qi;
    for (const QImage& img : qtcanvas::ImagesOf(*icon)) qi.addPixmap(QPixmap::fromImage(img));
    w->setWindowIcon(qi);
  }
  // A single or dialog border: the user neither resizes nor maximises the window.
  static bool FixedSize(const TCustomForm* f) { return f->borderStyle_ == bsSingle || f->borderStyle_ == bsDialog; }
  static void KeepNormalBounds(TCustomForm* f, const TRect& r) { f->normalBounds_ = r; }
  static void TakeHostState(TCustomForm* f, TWindowState s) { f->windowState_ = s; }
  // The host's window state as the form's.
  static TWindowState StateOf(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
    return wsNormal;
  }
  // The form's state to the host window. A window that becomes maximised or minimised keeps
  // the normal bounds as its host geometry, so that the window manager restores them.
  static void SyncState(TCustomForm* f) {
    FormWidget* w = Widget(f);
    if (!w || StateOf(w->windowState()) == f->windowState_) return;
    w->pendingNormal = TRect{};
    if (MaximisedByLayer(f, w)) {
      SyncGeometryTo(f, f->MaximisedBounds());
      return;
    }
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (f->windowState_ != wsNormal && StateOf(w->windowState()) == wsNormal) SyncGeometryTo(f, f->normalBounds_);
    if (f->windowState_ == wsMaximized) s |= Qt::WindowMaximized;
    if (f->windowState_ == wsMinimized) s |= Qt::WindowMinimized;
    w->setWindowState(s);
  }
  // Without a window manager no one maximises the host window: it stays normal and fills the
  // work area of its monitor.
  static bool MaximisedByLayer(TCustomForm* f, FormWidget* w) {
    return f->windowState_ == wsMaximized && StateOf(w->windowState()) == wsNormal && !layer::WindowManagerRuns();
  }
  static void SyncGeometry(TCustomForm* f) {
    FormWidget* w = Widget(f);
    if (!w) return;
    // A maximised or minimised host window keeps the geometry the host gave it.
    if (StateOf(w->windowState()) != wsNormal) return;
    SyncGeometryTo(f, f->BoundsRect());
  }
  // The host geometry of a form with bounds b.
  static void SyncGeometryTo(TCustomForm* f, const TRect& b) {
    FormWidget* w = Widget(f);
    if (!w || b.Width() <= 0 || b.Height() <= 0) return;
    w->syncing = true;
    TPoint o = f->ClientOffset();
    int mb = layer::MenuBarHeight(f);
    const int cw = b.Width() - (f->Width() - f->ClientWidth()), ch = b.Height() - (f->Height() - f->ClientHeight());
    const QSize size(std::max(1, cw), std::max(1, ch + mb));
    // The window manager reads equal minimum and maximum sizes as a window of fixed size; a
    // sizeable window gets the least and largest sizes of its constraints.
    const TSizeConstraints* c = f->Constraints();
    const int frameW = f->Width() - f->ClientWidth(), frameH = f->Height() - f->ClientHeight();
    auto hostSide = [](int limit, int frame, int extra, int none) {
      return limit > 0 ? std::max(1, limit - frame + extra) : none;
    };
    const QSize low = FixedSize(f) ? size
                                   : QSize(hostSide(c->MinWidth(), frameW, 0, 0), hostSide(c->MinHeight(), frameH, mb, 0));
    const QSize high = FixedSize(f) ? size
                                    : QSize(hostSide(c->MaxWidth(), frameW, 0, QWIDGETSIZE_MAX),
                                            hostSide(c->MaxHeight(), frameH, mb, QWIDGETSIZE_MAX));
    if (w->minimumSize() != low || w->maximumSize() != high) {
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      w->setMinimumSize(low);
      w->setMaximumSize(high);
    }
    w->setGeometry(b.Left + o.X, b.Top + o.Y - mb, size.width(), size.height());
    w->syncing = false;
  }
  static void SyncTitle(TCustomForm* f) {
    if (FormWidget* w = Widget(f)) w->setWindowTitle(QString::fromStdString(AnsiToUtf8(f->Caption())));
  }
  static std::vector<TCustomForm*>& Forms() { return Screen()->forms_; }
  static void SetActiveForm(TCustomForm* f) { Screen()->activeForm_ = f; }
  // The active form when it shows, else the topmost visible one.
  static TCustomForm* FrontForm() {
    TCustomForm* a = Screen()->ActiveForm();
    if (a && a->Visible()) return a;
    auto& forms = Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if ((*it)->Visible()) return *it;
    return nullptr;
  }
};

void FormWidget::focusInEvent(QFocusEvent*) { HostActivated(); }

void FormWidget::HostActivated() {
  if (form_->NoActivate) return;
  // A hidden form takes no activation. The host still reports one it was asked for before
  // the window was mapped and hidden again, and then hands it the keys: the activation goes
  // back to the front form. The host activates a window only when it is no ancestor of the
  // one that has the focus, so the hidden window is no transient any more (its next showing
  // sets its owner again).
  if (!form_->Visible()) {
    if (QWindow* win = windowHandle()) win->setTransientParent(nullptr);
    if (TCustomForm* f = FormAccess::FrontForm())
      if (FormWidget* w = FormAccess::Widget(f)) w->activateWindow();
    return;
  }
  // A form a modal one disabled takes no activation: the modal form comes to the front, else
  // the host focus goes back to the active form.
  if (FormAccess::ForwardToModal(form_)) return;
  if (!form_->Enabled()) {
    TCustomForm* active = Screen()->ActiveForm();
    if (active && active != form_)
      if (FormWidget* w = FormAccess::Widget(active)) w->activateWindow();
    return;
  }
  if (!form_->Active()) form_->Activate();
}

QWidget* qthost::HostWidget(TCustomForm* form) { return form ? FormAccess::EnsureWidget(form) : nullptr; }
TCustomForm* qthost::FormOfWidget(const QWidget* w) {
  auto* fw = dynamic_cast<const FormWidget*>(w);
  return fw ? fw->form_ : nullptr;
}

QWidget* qthost::OwnerWidget() {
  for (TCustomForm* f : {Screen()->ActiveForm(), Application()->MainForm()})
    if (f && f->Visible())
      if (QWidget* w = FormAccess::Widget(f)) return w;
  return nullptr;
}

namespace {

// Invalidated area per form, in form client coordinates.
struct PendingPaint {
  TRect rect{};
  bool any = false;
  // The last area handed to the window since its last paint: one inside it is already due.
  QRect issued;
};
std::unordered_map<TCustomForm*, PendingPaint>& Pending() {
  static std::unordered_map<TCustomForm*, PendingPaint> m;
  return m;
}

void PaintTree(TWinControl* w, QPainter& p, TPoint origin, TRect clip) {
  TRect own = Bounds(origin.X, origin.Y, w->ClientWidth(), w->ClientHeight());
  TRect vis;
  if (!IntersectRect(vis, own, clip)) return;
  TCanvas* dc = layer::DcCanvas(w);
  TRect rel = vis;
  OffsetRect(rel, -origin.X, -origin.Y);
  if (layer::AttachTop(*dc, &p, origin, rel)) {
    HDC h = dc->Handle();
    try {
      if (!(w->ControlStyle & csOpaque)) w->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(h));
      w->Perform(WM_PAINT, reinterpret_cast<WPARAM>(h));
    } catch (const std::exception& e) {
      layer::DetachTop(*dc);
      Application()->HandleException(e);
      return;
    }
    layer::DetachTop(*dc);
  }
  for (TWinControl* c : std::vector<TWinControl*>(LayerAccess::Windowed(w))) {
    if (!c->Visible()) continue;
    TPoint off = c->ClientOffset();
    PaintTree(c, p, TPoint{origin.X + c->Left() + off.X, origin.Y + c->Top() + off.Y}, vis);
  }
}

}  // namespace

namespace layer {

void InvalidateControl(TControl* c, const TRect* rect) {
  TCustomForm* f = GetParentForm(c);
  if (!f) return;
  TPoint o = c == f ? TPoint{} : OriginInForm(c);
  TRect r = rect ? *rect : c->ClientRect();
  OffsetRect(r, o.X, o.Y);
  auto& pp = Pending()[f];
  if (pp.any) UnionRect(pp.rect, pp.rect, r);
  else pp.rect = r;
  pp.any = true;
  if (FormWidget* w = FormAccess::Widget(f))
    if (w->isVisible()) {
      const QRect q(r.Left, r.Top + MenuBarHeight(f), r.Width(), r.Height());
      if (!pp.issued.isEmpty() && pp.issued.contains(q)) return;
      w->update(q);
      pp.issued = q;
    }
}

void InvalidateMenuBar(TCustomForm* f) {
  if (FormWidget* w = FormAccess::Widget(f))
    if (w->isVisible() && MenuBarHeight(f) > 0) w->update(0, 0, w->width(), MenuBarHeight(f));
}

void PaintPending(TControl* c) {
  TCustomForm* f = GetParentForm(c);
  if (!f) return;
  if (FormWidget* w = FormAccess::Widget(f))
    if (w->isVisible()) w->repaint();
}

}  // namespace layer

void layer::PaintWinTree(TWinControl* w, QPainter& p, TPoint origin, TRect clip) {
  PaintTree(w, p, origin, clip);
}



void FormWidget::paintEvent(QPaintEvent* e) {
  // Areas invalidated from here on need a paint of their own.
  if (auto it = Pending().find(form_); it != Pending().end()) it->second.issued = QRect();
  QRect qr = e->rect();
  TRect clip = Rect(qr.left(), qr.top(), qr.right() + 1, qr.bottom() + 1);
  // Always through a back buffer: the form's controls draw in layer order onto one image.
  QImage buffer(size(), QImage::Format_RGB32);
  buffer.fill(Qt::white);
  {
    QPainter bp(&buffer);
    int mb = layer::MenuBarHeight(form_);
    if (mb > 0) {
      TControlCanvas bar;
      if (layer::AttachTop(bar, &bp, TPoint{}, Rect(0, 0, width(), mb))) {
        layer::PaintMenuBar(form_, bar, width());
        layer::DetachTop(bar);
      }
    }
    PaintTree(form_, bp, TPoint{0, mb}, clip);
  }
  QPainter wp(this);
  wp.drawImage(qr, buffer, qr);
  Pending().erase(form_);
  painted = true;
}

// The control under a point of the window and the point in its client coordinates: the
// windowed control under it (windowless ones are part of their parent).
TControl* FormWidget::ControlAt(QPointF pos, TPoint& pt) {
  QPoint p = pos.toPoint() - QPoint(0, layer::MenuBarHeight(form_));
  TControl* at = form_;
  pt = TPoint{p.x(), p.y()};
  for (TWinControl* w = form_;;) {
    TWinControl* next = nullptr;
    auto& win = LayerAccess::Windowed(w);
    for (auto it = win.rbegin(); it != win.rend(); ++it)
      if ((*it)->Visible() && PtInRect((*it)->BoundsRect(), pt)) {
        next = *it;
        break;
      }
    if (!next) break;
    TPoint off = next->ClientOffset();
    pt = TPoint{pt.X - next->Left() - off.X, pt.Y - next->Top() - off.Y};
    w = next;
    at = next;
  }
  return at;
}

void FormWidget::dropEvent(QDropEvent* e) {
  e->ignore();
  if (ReadingAction(e) == Qt::IgnoreAction) return;
  Guarded([&] {
    std::vector<AnsiString> names;
    for (const QUrl& u : e->mimeData()->urls())
      if (u.isLocalFile()) names.push_back(WinPath(u.toLocalFile().toStdString()));
    if (names.empty()) return;
    TPoint pt;
    TControl* at = ControlAt(e->position(), pt);
    if (layer::DeliverDrop(at, pt, names)) {
      e->setDropAction(ReadingAction(e));
      e->accept();
    }
  });
}

void FormWidget::resizeEvent(QResizeEvent*) {
  if (syncing) return;
  layer::MenuBarAltSpent();
  TPoint o = form_->ClientOffset();
  int mb = layer::MenuBarHeight(form_);
  int w = width() + (form_->Width() - form_->ClientWidth());
  int h = height() - mb + (form_->Height() - form_->ClientHeight());
  hostBounds = true;
  form_->SetBounds(geometry().x() - o.X, geometry().y() + mb - o.Y, w, h);
  hostBounds = false;
  NoteHostBounds();
}

void FormWidget::moveEvent(QMoveEvent*) {
  if (syncing) return;
  // A window manager's Alt+drag shows only as the window's move.
  layer::MenuBarAltSpent();
  TPoint o = form_->ClientOffset();
  syncing = true;
  hostBounds = true;
  form_->SetBounds(geometry().x() - o.X, geometry().y() + layer::MenuBarHeight(form_) - o.Y, form_->Width(),
                   form_->Height());
  hostBounds = false;
  syncing = false;
  NoteHostBounds();
}

void FormWidget::NoteHostBounds() {
  if (FormAccess::StateOf(windowState()) != wsNormal || form_->WindowState() != wsNormal) return;
  const bool armed = pendingNormal.Width() > 0;
  pendingNormal = form_->BoundsRect();
  if (armed) return;
  QTimer::singleShot(200, this, [this] {
    if (pendingNormal.Width() > 0 && form_->WindowState() == wsNormal &&
        FormAccess::StateOf(windowState()) == wsNormal)
      FormAccess::KeepNormalBounds(form_, pendingNormal);
    pendingNormal = TRect{};
  });
}

void FormWidget::HostStateChanged() {
  const TWindowState s = FormAccess::StateOf(windowState());
  if (s == form_->WindowState()) return;
  // Leaving the normal state: the bounds of this round were the window manager's.
  pendingNormal = TRect{};
  const TWindowState prior = form_->WindowState();
  FormAccess::TakeHostState(form_, s);
  // A modal form stays on screen with the forms it disables: a minimise of either by the
  // window manager is undone once this round is through, and the modal form comes forward.
  if (s == wsMinimized && FormAccess::ModalForm() && (form_->Modal() || !form_->Enabled())) {
    QPointer<FormWidget> self(this);
    QTimer::singleShot(0, this, [self, prior] {
      TCustomForm* m = FormAccess::ModalForm();
      if (!self || !m) return;
      if (self->windowState() & Qt::WindowMinimized) self->form_->SetWindowState(prior);
      m->BringToFront();
    });
  }
}

void FormWidget::closeEvent(QCloseEvent* e) {
  Guarded([&] {
    e->ignore();
    // A form disabled by a modal one is not closed: the modal form comes to the front.
    if (FormAccess::ForwardToModal(form_)) return;
    // The main form's end waits for the work that takes the events now (a scan).
    if (form_ == Application()->MainForm() && layer::LoopDepth() > 1) {
      Application()->DeferMainFormClose();
      return;
    }
    form_->Close();
  });
}

static TShiftState QtShift(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  // AltGr holds Ctrl and Alt, as on Windows.
  if (m & Qt::GroupSwitchModifier) s |= ssCtrl | ssAlt;
  return s;
}

static TShiftState QtButtons(Qt::MouseButtons b) {
  TShiftState s = 0;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Virtual-key code of a host key, 0 for a key without one. Character keys get the code of
// their place on the German keyboard, whatever level (Shift, AltGr) typed them.
static uint16_t QtKeyToVk(int key, Qt::KeyboardModifiers mods) {
  if (mods & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (key - Qt::Key_0));
    switch (key) {
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Comma: case Qt::Key_Period: return VK_DECIMAL;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Meta: case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    // The number row: Shift and AltGr levels.
    case Qt::Key_Exclam: case Qt::Key_onesuperior: return '1';
    case Qt::Key_QuoteDbl: case Qt::Key_twosuperior: return '2';
    case Qt::Key_section: case Qt::Key_threesuperior: return '3';
    case Qt::Key_Dollar: case Qt::Key_onequarter: return '4';
    case Qt::Key_Percent: case Qt::Key_onehalf: return '5';
    case Qt::Key_Ampersand: case Qt::Key_notsign: return '6';
    case Qt::Key_Slash: case Qt::Key_BraceLeft: return '7';
    case Qt::Key_ParenLeft: case Qt::Key_BracketLeft: return '8';
    case Qt::Key_ParenRight: case Qt::Key_BracketRight: return '9';
    // "=" is Shift+0 on the German keyboard, its own key right of 0 (with "+" above) on others.
    case Qt::Key_Equal: return (mods & Qt::ShiftModifier) ? '0' : VK_OEM_PLUS;
    case Qt::Key_BraceRight: return '0';
    case Qt::Key_ssharp: case Qt::Key_Question: case Qt::Key_Backslash: case Qt::Key_questiondown: return VK_OEM_4;
    case Qt::Key_Dead_Acute: case Qt::Key_Dead_Grave: case Qt::Key_acute: case Qt::Key_QuoteLeft: return VK_OEM_6;
    case Qt::Key_Dead_Circumflex: case Qt::Key_AsciiCircum: case Qt::Key_degree: return VK_OEM_5;
    case Qt::Key_Udiaeresis: case Qt::Key_Dead_Diaeresis: return VK_OEM_1;
    case Qt::Key_Plus: case Qt::Key_Asterisk: case Qt::Key_AsciiTilde: case Qt::Key_Dead_Tilde: return VK_OEM_PLUS;
    case Qt::Key_Odiaeresis: return VK_OEM_3;
    case Qt::Key_Adiaeresis: return VK_OEM_7;
    case Qt::Key_NumberSign: case Qt::Key_Apostrophe: return VK_OEM_2;
    case Qt::Key_Less: case Qt::Key_Greater: case Qt::Key_Bar: case Qt::Key_brokenbar: return VK_OEM_102;
    case Qt::Key_Comma: case Qt::Key_Semicolon: return VK_OEM_COMMA;
    case Qt::Key_Period: case Qt::Key_Colon: return VK_OEM_PERIOD;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_At: return 'Q';
    case 0x20AC: return 'E';  // the euro sign
    case Qt::Key_mu: return 'M';
    default: return 0;
  }
}

// The combining mark of a dead key, 0 for other keys.
static char16_t DeadMark(int key) {
  switch (key) {
    case Qt::Key_Dead_Grave: return 0x0300;
    case Qt::Key_Dead_Acute: return 0x0301;
    case Qt::Key_Dead_Circumflex: return 0x0302;
    case Qt::Key_Dead_Tilde: return 0x0303;
    case Qt::Key_Dead_Diaeresis: return 0x0308;
    case Qt::Key_Dead_Abovering: return 0x030A;
    case Qt::Key_Dead_Cedilla: return 0x0327;
    default: return 0;
  }
}

// The accent of a dead key typed alone (dead key, then space).
static char16_t DeadSpacing(char16_t mark) {
  switch (mark) {
    case 0x0300: return u'`';
    case 0x0301: return 0x00B4;
    case 0x0302: return u'^';
    case 0x0303: return u'~';
    case 0x0308: return 0x00A8;
    case 0x030A: return 0x00B0;
    case 0x0327: return 0x00B8;
    default: return 0;
  }
}

static WideString ToWide(const QString& s) {
  return WideString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// A dead key left pending by the host (no input method composed it) joins the next character:
// one precomposed letter where there is one, else the accent and the character.
static WideString ComposeDead(char16_t mark, const WideString& typed) {
  if (typed.empty()) return typed;
  char16_t accent = DeadSpacing(mark);
  if (typed[0] == u' ') return WideString(1, accent) + typed.substr(1);
  QString joined = QString(QChar(typed[0])) + QChar(mark);
  QString nfc = joined.normalized(QString::NormalizationForm_C);
  if (nfc.size() == 1) return ToWide(nfc) + typed.substr(1);
  return WideString(1, accent) + typed;
}

// The characters a key types: printable ones from the host's text (any layout, AltGr
// included); control characters from the key (Enter, Tab, Esc, Backspace, Ctrl+letter).
static WideString TypedText(QKeyEvent* e, uint16_t vk, TShiftState s) {
  WideString typed;
  const bool ctrlOnly = (s & ssCtrl) && !(s & ssAlt);
  // An Alt chord's text names its accelerator; it is never typed.
  if (!ctrlOnly)
    for (char16_t c : ToWide(e->text()))
      if (c >= 0x20 && c != 0x7F) typed += c;
  if (typed.empty()) {
    int c = layer::KeyToChar(vk, s);
    if (c >= 0 && (c < 0x20 || c == 0x7F)) typed += static_cast<char16_t>(c);
  }
  return typed;
}

namespace {
std::vector<std::pair<QPointer<FormWidget>, std::unique_ptr<DeferredKeyEvent>>>& DeferredKeys() {
  static std::vector<std::pair<QPointer<FormWidget>, std::unique_ptr<DeferredKeyEvent>>> keys;
  return keys;
}
}  // namespace

bool FormWidget::DeferredFromClosingMenu(QKeyEvent* e) {
  if (!e->spontaneous() || !form_->PopupWindow || !layer::MenusClosing()) return false;
  DeferredKeys().emplace_back(this, std::make_unique<DeferredKeyEvent>(*e));
  return true;
}

void layer::PostDeferredMenuKeys() {
  // Posted: they arrive when the program next reads its events, in the window in front then.
  for (auto& [w, e] : DeferredKeys())
    if (w) QCoreApplication::postEvent(w, e.release());
  DeferredKeys().clear();
}

// The control keys go to: the focused control of the form, else the form itself. Keys the
// window system still hands to this window after it was hidden (or handed a closing menu) go to
// the front form.
TWinControl* FormWidget::KeyTarget(const QEvent* e) const {
  TCustomForm* f = form_;
  if (!f->Visible() && (e->spontaneous() || dynamic_cast<const DeferredKeyEvent*>(e)))
    if (TCustomForm* front = FormAccess::FrontForm()) f = front;
  TWinControl* target = f->NoActivate ? f->ActiveControl() : layer::FocusWindow();
  return target && GetParentForm(target) == f ? target : f;
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
  Guarded([&] {
    if (DeferredFromClosingMenu(e)) return;
    uint16_t vk = QtKeyToVk(e->key(), e->modifiers());
    TShiftState s = QtShift(e->modifiers());
    TWinControl* target = KeyTarget(e);
    WideString typed;
    if (char16_t mark = DeadMark(e->key())) {
      // The accent waits for the next key (the key-down goes out now).
      deadMark = mark;
    } else {
      typed = TypedText(e, vk, s);
      bool modifierKey = vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL;
      if (deadMark && !modifierKey) {
        if (!typed.empty() && typed[0] >= 0x20) typed = ComposeDead(deadMark, typed);
        deadMark = 0;
      }
    }
    if (vk == 0 && typed.empty()) return;
    if (layer::MenuBarKey(KeyForm(target), vk, s, typed, true, e->key() == Qt::Key_Alt)) return;
    layer::DispatchKeyDown(target, vk, s, &typed);
  });
}

void FormWidget::keyReleaseEvent(QKeyEvent* e) {
  Guarded([&] {
    if (e->isAutoRepeat() || DeferredFromClosingMenu(e)) return;
    uint16_t vk = QtKeyToVk(e->key(), e->modifiers());
    if (!vk) return;
    TWinControl* target = KeyTarget(e);
    if (layer::MenuBarKey(KeyForm(target), vk, QtShift(e->modifiers()), WideString(), false, e->key() == Qt::Key_Alt))
      return;
    layer::DispatchKeyUp(target, vk, QtShift(e->modifiers()));
  });
}

void FormWidget::inputMethodEvent(QInputMethodEvent* e) {
  Guarded([&] {
    deadMark = 0;
    WideString text = ToWide(e->commitString());
    if (text.empty()) return;
    layer::DispatchText(KeyTarget(e), text, 0);
  });
}

QVariant FormWidget::inputMethodQuery(Qt::InputMethodQuery q) const {
  switch (q) {
    case Qt::ImEnabled: return true;
    case Qt::ImHints: return static_cast<int>(Qt::ImhNone);
    case Qt::ImCursorRectangle: {
      // Below the focused control, so a candidate window does not cover the text.
      TWinControl* f = layer::FocusWindow();
      if (!f || GetParentForm(f) != form_ || f == form_) return QRect(0, 0, 1, height());
      TPoint o = layer::OriginInForm(f);
      return QRect(o.X, o.Y + layer::MenuBarHeight(form_), std::max(1, f->Width()), std::max(1, f->Height()));
    }
    default: return QWidget::inputMethodQuery(q);
  }
}

static TMouseButton QtButton(Qt::MouseButton b) {
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// The release of a press that closed a menu: it reaches nothing beneath either.
static bool g_swallowRelease = false;

// A press or move outside an open menu's window belongs to the menus.
static bool OutsideMenu(FormWidget* w, QMouseEvent* e, bool press) {
  if (!w->form_->PopupWindow || w->rect().contains(e->position().toPoint())) return false;
  const QPoint g = e->globalPosition().toPoint();
  if (!layer::MenuPointerAt(w->form_, TPoint{g.x(), g.y()}, press)) return false;
  if (press) g_swallowRelease = true;
  return true;
}

// A press outside a shown popup that is no menu (a drop-down list) takes its activation: the
// form it belongs to is active again and the popup closes; the press reaches nothing beneath.
static bool OutsidePopup(FormWidget* w, QMouseEvent* e) {
  TCustomForm* popup = w->form_;
  if (!popup->PopupWindow || !popup->Visible() || w->rect().contains(e->position().toPoint())) return false;
  g_swallowRelease = true;
  QPointer<FormWidget> alive(w);
  TCustomForm* heir = FormAccess::KeyHeir(popup);
  if (heir && heir != popup) heir->Activate();
  else popup->Deactivate();
  // A popup that stays after it lost the activation closes as the host's popups do.
  if (alive && popup->Visible()) popup->Hide();
  return true;
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  Guarded([&] {
    layer::MenuBarAltSpent();
    g_swallowRelease = false;
    if (OutsideMenu(this, e, true)) return;
    if (OutsidePopup(this, e)) return;
    layer::MenuBarLeave(form_);
    if (FormAccess::ForwardToModal(form_)) return;
    QPoint p = e->position().toPoint() - QPoint(0, layer::MenuBarHeight(form_));
    if (p.y() < 0) {
      TControlCanvas measure;
      layer::MenuBarClick(form_, measure, p.x());
      return;
    }
    Mouse()->SetCursorPos(form_->ClientToScreen(TPoint{p.x(), p.y()}));
    layer::DispatchMouse(form_, layer::mkDown, QtButton(e->button()),
                         QtShift(e->modifiers()) | QtButtons(e->buttons()), TPoint{p.x(), p.y()});
  });
}
void FormWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  layer::HostDoubleClick dbl;
  mousePressEvent(e);
}
void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  Guarded([&] {
    layer::MenuBarAltSpent();
    if (g_swallowRelease) {
      g_swallowRelease = false;
      return;
    }
    QPoint p = e->position().toPoint() - QPoint(0, layer::MenuBarHeight(form_));
    Mouse()->SetCursorPos(form_->ClientToScreen(TPoint{p.x(), p.y()}));
    layer::DispatchMouse(form_, layer::mkUp, QtButton(e->button()),
                         QtShift(e->modifiers()) | QtButtons(e->buttons()), TPoint{p.x(), p.y()});
  });
}
void FormWidget::mouseMoveEvent(QMouseEvent* e) {
  Guarded([&] {
    if (e->buttons() != Qt::NoButton) layer::MenuBarAltSpent();
    if (OutsideMenu(this, e, false)) return;
    QPoint p = e->position().toPoint() - QPoint(0, layer::MenuBarHeight(form_));
    Mouse()->SetCursorPos(form_->ClientToScreen(TPoint{p.x(), p.y()}));
    layer::DispatchMouse(form_, layer::mkMove, mbLeft, QtShift(e->modifiers()) | QtButtons(e->buttons()),
                         TPoint{p.x(), p.y()});
    // Tool-tips of the control under the mouse.
    TControl* mc = layer::MouseControl();
    if (mc && Application()->ShowHint && mc->ShowHint() && !mc->Hint.empty()) {
      QToolTip::showText(e->globalPosition().toPoint(), QString::fromStdString(AnsiToUtf8(GetShortHint(mc->Hint))),
                         this, QRect(), Application()->HintHidePause);
    } else {
      QToolTip::hideText();
    }
  });
}
void FormWidget::wheelEvent(QWheelEvent* e) {
  Guarded([&] {
    layer::MenuBarAltSpent();
    // A horizontal wheel scrolls across as the wheel with Shift does.
    int delta = e->angleDelta().y();
    TShiftState shift = QtShift(e->modifiers()) | QtButtons(e->buttons());
    if (delta == 0) {
      delta = e->angleDelta().x();
      shift |= ssShift;
    }
    if (delta == 0) return;
    TWinControl* target = layer::FocusWindow();
    if (!target || GetParentForm(target) != form_) target = form_;
    QPoint p = e->position().toPoint() - QPoint(0, layer::MenuBarHeight(form_));
    layer::DispatchWheel(target, delta, shift, form_->ClientToScreen(TPoint{p.x(), p.y()}));
  });
}

// ---------------------------------------------------------------- TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TCustomForm(owner, 0) {
  // Forms built in code run OnCreate once they are constructed by the caller (DoCreate);
  // the constructor cannot reach the derived class.
}

TCustomForm::TCustomForm(TComponent* owner, int) : TWinControl(owner), icon_(std::make_unique<TIcon>()),
      canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->Control = this;
  visible_ = false;
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  color_ = clBtnFace;
  font_->SetName("MS Sans Serif");
  SetBounds(0, 0, 320, 240);
  FormAccess::Forms().push_back(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (const std::exception& e) {
      Application()->HandleException(e);
    }
  }
  auto& forms = FormAccess::Forms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Screen()->ActiveForm() == this) FormAccess::SetActiveForm(nullptr);
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
  Pending().erase(this);
  TWinControl* f = layer::FocusWindow();
  if (f && (f == this || ContainsControl(f))) layer::ControlGone(f);
  window_.reset();
}

void TCustomForm::SetBorderStyle(TBorderStyle s) {
  if (s == borderStyle_) return;
  TRect cr = ClientRect();
  borderStyle_ = s;
  SetClientSize(cr.Width(), cr.Height());
}

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  FormWidget* w = FormAccess::Widget(this);
  if (windowState_ == wsNormal && !(w && w->hostBounds)) normalBounds_ = BoundsRect();
}

TRect TCustomForm::NormalBounds() const {
  if (windowState_ == wsNormal || normalBounds_.Width() <= 0) return BoundsRect();
  return normalBounds_;
}

TRect TCustomForm::MaximisedBounds() const {
  const TRect wa = MonitorFromRect(NormalBounds()).WorkareaRect;
  if (layer::WindowManagerRuns()) return wa;
  // No frame around the host window: its client area fills the work area.
  const TPoint o = ClientOffset();
  const int mb = layer::MenuBarHeight(this);
  return Bounds(wa.Left - o.X, wa.Top - o.Y + mb, wa.Width() + Width() - ClientWidth(),
                wa.Height() + Height() - ClientHeight() - mb);
}

void TCustomForm::SetWindowState(TWindowState s) {
  const TWindowState old = windowState_;
  if (old == wsNormal) normalBounds_ = BoundsRect();
  windowState_ = s;
  if (Showing()) FormAccess::SyncState(this);
  if (s == wsMaximized && old != wsMaximized && Showing()) {
    // Until the host reports the maximised window's geometry.
    const TRect wa = MaximisedBounds();
    SetBounds(wa.Left, wa.Top, wa.Width(), wa.Height());
  } else if (s == wsNormal && old != wsNormal && normalBounds_.Width() > 0) {
    SetBoundsRect(normalBounds_);
  }
}

void TCustomForm::SetMenu(TMainMenu* m) {
  if (menu_ == m) return;
  if (menu_) RemoveFreeNotification(menu_);
  menu_ = m;
  if (m) FreeNotification(m);
  // The bar takes its height from the client area; the window keeps its size.
  Realign();
  FormAccess::SyncGeometry(this);
  Invalidate();
}

// Frame sizes: caption 19 pixels (15 for tool windows), border 3 (4 when sizeable).
static void FrameOf(TBorderStyle s, int& border, int& caption) {
  switch (s) {
    case bsNone: border = 0; caption = 0; break;
    case bsSizeable: border = 4; caption = 19; break;
    case bsToolWindow: border = 3; caption = 15; break;
    case bsSizeToolWin: border = 4; caption = 15; break;
    default: border = 3; caption = 19; break;
  }
}

TPoint TCustomForm::ClientOffset() const {
  int b, c;
  FrameOf(borderStyle_, b, c);
  return TPoint{b, b + c + layer::MenuBarHeight(this)};
}

TRect TCustomForm::ClientRect() const {
  int b, c;
  FrameOf(borderStyle_, b, c);
  int mb = layer::MenuBarHeight(this);
  return Rect(0, 0, std::max(0, width_ - 2 * b), std::max(0, height_ - 2 * b - c - mb));
}

bool TCustomForm::Showing() const { return visible_; }

void TCustomForm::SetVisible(bool v) {
  if (v == visible_) return;
  if (v) {
    // Centred on the screen of the window it belongs to; shown again, where the user left it
    // unless that window is on another screen now.
    const bool centred = Position == poScreenCenter || Position == poDesktopCenter ||
                         (Position == poMainFormCenter && !Application()->MainForm());
    if (centred) {
      const TRect screen = OwnerMonitor(this).BoundsRect;
      if (!shownOnce_ || MonitorFromRect(BoundsRect()).BoundsRect != screen)
        SetBounds(screen.Left + (screen.Width() - Width()) / 2, screen.Top + (screen.Height() - Height()) / 2, Width(), Height());
    }
    if (!shownOnce_) {
      shownOnce_ = true;
      if (!centred && (Position == poMainFormCenter || Position == poOwnerFormCenter)) {
        TCustomForm* m = Application()->MainForm();
        if (Position == poOwnerFormCenter && Owner() && Owner()->Is<TCustomForm>())
          m = static_cast<TCustomForm*>(Owner());
        if (m && m != this)
          SetBounds(m->Left() + (m->Width() - Width()) / 2, m->Top() + (m->Height() - Height()) / 2, Width(), Height());
      }
      if (windowState_ == wsMaximized) {
        const TRect wa = MaximisedBounds();
        SetBounds(wa.Left, wa.Top, wa.Width(), wa.Height());
      }
    }
    try {
      DoShow();
    } catch (const std::exception& e) {
      Application()->HandleException(e);
    }
    visible_ = true;
    Realign();
    FormWidget* w = FormAccess::EnsureWidget(this);
    FormAccess::SyncOwner(this);
    FormAccess::SyncIcon(this);
    FormAccess::SyncGeometry(this);
    FormAccess::SyncState(this);
    w->show();
    // The host window shows its normal geometry first; maximised, the form keeps the work
    // area until the host reports its own.
    if (windowState_ == wsMaximized) {
      const TRect wa = MaximisedBounds();
      SetBounds(wa.Left, wa.Top, wa.Width(), wa.Height());
    }
    if (!NoActivate) Activate();
    else if (!activeControl_) SelectFirst();
  } else {
    try {
      DoHide();
    } catch (const std::exception& e) {
      Application()->HandleException(e);
    }
    visible_ = false;
    FormWidget* w = FormAccess::Widget(this);
    // A window with the keyboard hands it to its owner, as a window manager does; without one
    // the host gives it to the root window, and keys are lost until a click.
    const bool hadKeys = w && !PopupWindow && w->isActiveWindow() &&
                         QGuiApplication::platformName() != QLatin1String("offscreen");
    if (w) w->hide();
    Deactivate();
    // Activate the topmost other visible form (one that took no activation leaves it).
    auto& forms = FormAccess::Forms();
    for (auto it = forms.rbegin(); it != forms.rend() && !NoActivate; ++it)
      if (*it != this && (*it)->Visible()) {
        (*it)->Activate();
        break;
      }
    if (hadKeys)
      if (TCustomForm* heir = FormAccess::KeyHeir(this))
        if (FormWidget* hw = FormAccess::Widget(heir)) hw->activateWindow();
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  auto& forms = FormAccess::Forms();
  auto it = std::find(forms.begin(), forms.end(), this);
  if (it != forms.end()) {
    forms.erase(it);
    forms.push_back(this);
  }
  if (FormWidget* w = FormAccess::Widget(this))
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      // A window the window manager minimised comes back first: raising an icon shows nothing.
      if (Visible() && (w->windowState() & Qt::WindowMinimized))
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      w->raise();
      // The host gives the keyboard to the window in front.
      if (Visible() && !NoActivate) w->activateWindow();
    }
  if (Visible() && !NoActivate) Activate();
}

void TCustomForm::Activate() {
  TCustomForm* old = Screen()->ActiveForm();
  if (old == this && active_) return;
  if (old && old != this) old->Deactivate();
  active_ = true;
  FormAccess::SetActiveForm(this);
  Perform(CM_ACTIVATE);
  if (OnActivate) {
    try {
      OnActivate(this);
    } catch (const std::exception& e) {
      Application()->HandleException(e);
    }
  }
  // The focus goes back to the active control, else to the first in tab order.
  if (activeControl_ && activeControl_->CanFocus()) layer::SetFocusWindow(activeControl_);
  else {
    activeControl_ = nullptr;
    SelectFirst();
    if (!activeControl_) layer::SetFocusWindow(this);
  }
}

void TCustomForm::Deactivate() {
  if (!active_) return;
  active_ = false;
  TWinControl* f = layer::FocusWindow();
  if (f && (f == this || ContainsControl(f))) layer::SetFocusWindow(nullptr);
  Perform(CM_DEACTIVATE);
  if (OnDeactivate) {
    try {
      OnDeactivate(this);
    } catch (const std::exception& e) {
      Application()->HandleException(e);
    }
  }
  if (Screen()->ActiveForm() == this) FormAccess::SetActiveForm(nullptr);
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  BringToFront();
  Activate();
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  if (c == activeControl_) return;
  if (c && (c == this || GetParentForm(c) != this || (!HasState(csLoading) && !c->CanFocus())))
    throw EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  activeControl_ = c;
  if (active_ && c) layer::SetFocusWindow(c);
}

void TCustomForm::FocusControl(TWinControl* c) {
  if (!c) return;
  if (!c->CanFocus())
    throw EInvalidOperation("Ein deaktiviertes oder unsichtbares Fenster kann nicht den Fokus erhalten");
  activeControl_ = c;
  if (active_) layer::SetFocusWindow(c);
}

bool TCustomForm::SetFocusedControl(TWinControl* c) {
  if (c->ControlState & csFocusing) return false;
  c->ControlState |= csFocusing;
  if (c != this) activeControl_ = c;
  // Exit events up to the common container, then enter events down to c.
  TWinControl*& cur = focusedControl_;
  bool stopped = false;
  auto stillFocused = [c] { return layer::FocusWindow() == c; };
  if (!cur || !ContainsControl(cur)) cur = this;
  while (cur && cur != this && !cur->ContainsControl(c)) {
    TWinControl* leaving = cur;
    cur = cur->Parent();
    leaving->Perform(CM_EXIT);
    if (!stillFocused()) { stopped = true; break; }
  }
  if (!cur) cur = this;
  while (!stopped && cur != c) {
    TWinControl* t = c;
    while (t->Parent() && t->Parent() != cur) t = t->Parent();
    cur = t;
    t->Perform(CM_ENTER);
    if (!stillFocused()) { stopped = true; break; }
  }
  c->ControlState &= ~csFocusing;
  if (!stopped) Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(c));
  return !stopped;
}

void TCustomForm::ForgetControl(TControl* c, bool subtree) {
  if (!c) return;
  if (focusedControl_ == c || (subtree && focusedControl_ &&
                               As<TWinControl>(c) && static_cast<TWinControl*>(c)->ContainsControl(focusedControl_)))
    focusedControl_ = nullptr;
  if (activeControl_ == c) activeControl_ = nullptr;
}

void TCustomForm::DefocusControl(TWinControl* c, bool removing) {
  if (removing && activeControl_ && c && c->ContainsControl(activeControl_)) activeControl_ = c->Parent();
  if (layer::FocusWindow() && c && c->ContainsControl(layer::FocusWindow())) {
    if (removing) layer::ControlGone(layer::FocusWindow());
    else layer::SetFocusWindow(active_ ? this : nullptr);
  }
  if (activeControl_ && c && c->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

void TCustomForm::SelectFirst() {
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) {
    activeControl_ = c;
    if (active_) layer::SetFocusWindow(c);
  }
}

bool TCustomForm::IsShortCut(uint16_t key, TShiftState shift) {
  if (menu_ && menu_->IsShortCut(key, shift)) return true;
  return false;
}

void TCustomForm::Notification(TComponent* comp, TOperation op) {
  TWinControl::Notification(comp, op);
  if (op == opRemove) {
    if (comp == menu_) menu_ = nullptr;
    if (comp == activeControl_) activeControl_ = nullptr;
  }
}

void TCustomForm::Resize() {
  FormAccess::SyncGeometry(this);
  TWinControl::Resize();
}

void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY: {
      uint16_t key = static_cast<uint16_t>(m.WParam);
      if (!(GetKeyState(VK_MENU) < 0)) {
        if (key == VK_TAB) {
          if (GetKeyState(VK_CONTROL) >= 0) {
            SelectNext(layer::FocusWindow(), GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
            return;
          }
        } else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
          TWinControl* a = layer::FocusWindow();
          if (a && a != this && a->Parent()) {
            a->Parent()->SelectNext(a, key == VK_RIGHT || key == VK_DOWN, false);
            m.Result = 1;
          }
          return;
        }
      }
      TWinControl::WndProc(m);
      return;
    }
    case WM_CLOSE:
      Close();
      return;
    case CM_TEXTCHANGED:
      FormAccess::SyncTitle(this);  // a caption set at any time reaches the native window
      TWinControl::WndProc(m);
      return;
    default:
      TWinControl::WndProc(m);
  }
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(HDC dc) {
  bool own = TCanvas::FromHandle(dc) == canvas_.get();
  if (!own && !layer::AttachToDc(*canvas_, dc, TPoint{}, ClientRect())) return;
  canvas_->SetFont(*Font());
  canvas_->Brush()->SetColor(Color());
  Paint();
  if (!own) layer::DetachFromDc(*canvas_, dc);
}

void TCustomForm::AfterConstruction() {
  try {
    DoCreate();
  } catch (const std::exception& e) {
    Application()->HandleException(e);
  }
}

AnsiString GetShortHint(const AnsiString& hint) {
  size_t p = hint.find('|');
  return p == AnsiString::npos ? hint : hint.substr(0, p);
}
AnsiString GetLongHint(const AnsiString& hint) {
  size_t p = hint.find('|');
  return p == AnsiString::npos ? hint : hint.substr(p + 1);
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (modal_) {
    // A modal form ends its loop; the loop runs the close handlers.
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  bool can = true;
  try {
    // The session's save asked the main form already; its die closes without asking again.
    if (!(Application()->MainForm() == this && Application()->HostEndAnswered())) can = CloseQuery();
  } catch (const std::exception& e) {
    Application()->HandleException(e);
    return;
  }
  if (!can) return;
  TCloseAction action = (Application()->MainForm() == this) ? caFree : caHide;
  if (Application()->MainForm() != this) action = caHide;
  try {
    DoClose(action);
  } catch (const std::exception& e) {
    Application()->HandleException(e);
    return;
  }
  if (action == caNone) return;
  if (Application()->MainForm() == this) {
    Hide();
    Application()->Terminate();
    return;
  }
  if (action == caHide) Hide();
  else if (action == caMinimize) windowState_ = wsMinimized;
  else if (action == caFree) Release();
}

void TCustomForm::Release() {
  Hide();
  layer::PostRelease(this);
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || modal_)
    throw EInvalidOperation("Aus einem sichtbaren Fenster kann kein modales gemacht werden");
  TCustomForm* previous = Screen()->ActiveForm();
  modal_ = true;
  modalResult_ = mrNone;
  // Other forms take no input while this one is modal.
  std::vector<TCustomForm*> disabled;
  for (TCustomForm* f : FormAccess::Forms())
    if (f != this && f->Visible() && f->Enabled()) {
      f->SetEnabled(false);
      disabled.push_back(f);
    }
  auto restore = [&] {
    for (TCustomForm* f : disabled)
      if (std::find(FormAccess::Forms().begin(), FormAccess::Forms().end(), f) != FormAccess::Forms().end())
        f->SetEnabled(true);
    modal_ = false;
  };
  try {
    Show();
    TModalRequest req;
    req.Kind = mkForm;
    req.Form = this;
    req.Caption = Caption();
    bool answered = false;
    int r = layer::RunModalHook(req, answered);
    if (answered) {
      if (r != mrNone) modalResult_ = r;
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
    }
    for (;;) {
      // The program ends, or the host ends it: the loop ends without asking the form, which
      // could refuse forever.
      const auto ending = [] { return Application()->Terminated() || Application()->HostEnding(); };
      while (modalResult_ == mrNone && !ending()) {
        Application()->HandleMessage();
        if (modalResult_ == mrNone && layer::NoUserInput()) {
          // Offscreen or on the fake clock nobody can answer: closed without a result.
          layer::LogLine("ShowModal ohne Antwort: " + Caption());
          modalResult_ = mrCancel;
        }
      }
      if (ending()) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        TModalResult result = modalResult_;
        restore();
        Hide();
        return result;
      }
      // Closing: OnCloseQuery may refuse, OnClose may keep the form (caNone).
      bool can = true;
      try {
        can = CloseQuery();
      } catch (const std::exception& e) {
        Application()->HandleException(e);
        can = false;
      }
      TCloseAction action = caHide;
      if (can) {
        try {
          DoClose(action);
        } catch (const std::exception& e) {
          Application()->HandleException(e);
          action = caNone;
        }
      }
      if (can && action != caNone) {
        layer::RecordModal(mkForm, Caption(), AnsiString(), modalResult_);
        TModalResult result = modalResult_;
        restore();
        Hide();
        if (previous && previous != this && previous->Visible()) previous->Activate();
        if (action == caFree) Release();
        return result;
      }
      if (answered) {
        // A scripted answer the form refuses still ends the script.
        TModalResult result = modalResult_;
        restore();
        Hide();
        return result;
      }
      modalResult_ = mrNone;
    }
  } catch (...) {
    restore();
    if (Visible()) Hide();
    throw;
  }
}

TCustomFrame::TCustomFrame(TComponent* owner) : TWinControl(owner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetBounds(0, 0, 320, 240);
}

// ---------------------------------------------------------------- Application

TApplication::TApplication(TComponent* owner) : TComponent(owner), icon_(std::make_unique<TIcon>()) {}
TApplication::~TApplication() = default;

TApplication* Application() {
  static TApplication* app = new TApplication(nullptr);
  return app;
}

void TApplication::Initialize() {
  // Before the host's threads start: they inherit the mask.
  layer::HoldEndSignals();
  EnsureGuiApplication();
  WatchHostEnd();
}

namespace {
int g_loopDepth = 0;
// One round of the host's events, counted in the loop depth.
void HostEvents(int maxMs) {
  ++g_loopDepth;
  if (maxMs < 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
  else QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
  --g_loopDepth;
}
}  // namespace

int layer::LoopDepth() { return g_loopDepth; }

AnsiString TApplication::ExeName() const { return Title; }

void TApplication::ProcessMessages() {
  EnsureGuiApplication();
  if (layer::DisplayLost()) return;
  HostEvents(-1);
  layer::DeliverDueTimers();
  layer::FreeReleased();
}

namespace {
bool g_idleBusy = false;  // OnIdle asked for another round without a wait

// The one host timer that ends the wait when the earliest layer timer is due; its tick only
// wakes the loop, the loop delivers the layer's timers.
QTimer& WakeTimer() {
  static QTimer* t = [] {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
  }();
  return *t;
}

// Handles what is pending; when nothing is, blocks in the host's dispatcher until an event
// arrives or wait milliseconds have passed (layer::kNoTimer: no timer is running).
void WaitForHostEvents(uint32_t wait) {
  QTimer& wake = WakeTimer();
  if (wait != layer::kNoTimer) wake.start(static_cast<int>(std::min<uint32_t>(wait, 24u * 3600u * 1000u)));
  ++g_loopDepth;
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  --g_loopDepth;
  wake.stop();
}
}  // namespace

void TApplication::HandleMessage() {
  EnsureGuiApplication();
  if (layer::DisplayLost()) return;
  if (testhooks::FakeClockOn()) {
    // Nothing arrives by itself under the fake clock: one round, and the loop stops when it
    // waits for the user (the script must have ended the modal state).
    HostEvents(-1);
    layer::FreeReleased();
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    return;
  }
  const uint32_t wait = layer::MsUntilNextTimer();
  if (wait == 0 || g_idleBusy) HostEvents(-1);
  else WaitForHostEvents(wait);
  layer::DeliverDueTimers();
  layer::FreeReleased();
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  g_idleBusy = !done;
}

bool TCustomForm::WaitHostPainted(int ms) {
  EnsureGuiApplication();
  FormWidget* w = FormAccess::Widget(this);
  if (!w || !Visible() || layer::DisplayLost()) return false;
  if (layer::NoUserInput()) return true;
  auto onScreen = [w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed() && w->painted; };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!onScreen()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 || layer::DisplayLost()) return false;
    WaitForHostEvents(static_cast<uint32_t>(left));
  }
  return true;
}

void TApplication::BringToFront() {
  EnsureGuiApplication();
  if (QWidget* box = QApplication::activeModalWidget()) {
    box->raise();
    box->activateWindow();
    return;
  }
  TCustomForm* f = FormAccess::ModalForm();
  if (!f && Screen()->ActiveForm() && Screen()->ActiveForm()->Visible()) f = Screen()->ActiveForm();
  if (!f && mainForm_ && mainForm_->Visible()) f = mainForm_;
  if (f) f->BringToFront();
}

void TApplication::Run() {
  EnsureGuiApplication();
  if (mainForm_ && ShowMainForm && !HostEnding()) mainForm_->Show();
  if (layer::NoUserInput() && !HostEnding()) {
    // Offscreen or on the fake clock nobody can act: one round, then back to the caller.
    ProcessMessages();
    return;
  }
  while (!terminated_) {
    if (HostEnding()) {
      RunHostEnd();
      break;
    }
    if (closeDeferred_) {
      closeDeferred_ = false;
      if (mainForm_ && mainForm_->Visible()) mainForm_->Close();
      continue;
    }
    HandleMessage();
    if (mainForm_ && !mainForm_->Visible() && !ShowMainForm && FormAccess::Forms().empty()) break;
  }
}

void TApplication::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  if (OnException) OnException(this, e);
  else ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
  AnsiString msg = e.what();
  if (!msg.empty() && msg.back() != '.') msg += '.';
  layer::MessageBox(Title, msg, true);
}

// ---------------------------------------------------------------- Screen

namespace {
int g_testScreenW = 0, g_testScreenH = 0;
TRect g_testWorkArea{};
}

void TScreen::SetTestScreenSize(int w, int h) {
  g_testScreenW = w;
  g_testScreenH = h;
}

static QScreen* PrimaryScreen() {
  EnsureGuiApplication();
  return QGuiApplication::primaryScreen();
}

int TScreen::Width() const {
  if (g_testScreenW) return g_testScreenW;
  QScreen* s = PrimaryScreen();
  return s ? s->geometry().width() : 1024;
}
int TScreen::Height() const {
  if (g_testScreenH) return g_testScreenH;
  QScreen* s = PrimaryScreen();
  return s ? s->geometry().height() : 768;
}
void testhooks::SetTestWorkArea(const TRect& r) { g_testWorkArea = r; }

static TRect TestWorkArea() {
  if (g_testWorkArea.Width() > 0 && g_testWorkArea.Height() > 0) return g_testWorkArea;
  return Rect(0, 0, g_testScreenW, g_testScreenH);
}

TRect TScreen::WorkAreaRect() const {
  if (g_testScreenW) return TestWorkArea();
  QScreen* s = PrimaryScreen();
  if (!s) return Rect(0, 0, 1024, 768);
  QRect r = s->availableGeometry();
  return Bounds(r.x(), r.y(), r.width(), r.height());
}
int TScreen::MonitorCount() const {
  if (g_testScreenW) return 1;
  EnsureGuiApplication();
  return std::max<int>(1, static_cast<int>(QGuiApplication::screens().size()));
}
TMonitor TScreen::Monitors(int i) const {
  TMonitor m;
  m.MonitorNum = i;
  if (g_testScreenW || i == 0) {
    if (g_testScreenW) {
      m.BoundsRect = Rect(0, 0, g_testScreenW, g_testScreenH);
      m.WorkareaRect = TestWorkArea();
      return m;
    }
  }
  EnsureGuiApplication();
  auto list = QGuiApplication::screens();
  if (i < 0 || i >= list.size()) throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(i) + ")");
  QScreen* s = list[i];
  QRect g = s->geometry(), a = s->availableGeometry();
  m.Primary = s == QGuiApplication::primaryScreen();
  m.BoundsRect = Bounds(g.x(), g.y(), g.width(), g.height());
  m.WorkareaRect = Bounds(a.x(), a.y(), a.width(), a.height());
  return m;
}
TRect DesktopRect() {
  TRect d = Screen()->Monitors(0).BoundsRect;
  for (int i = 1; i < Screen()->MonitorCount(); ++i) {
    const TRect b = Screen()->Monitors(i).BoundsRect;
    d = Rect(std::min(d.Left, b.Left), std::min(d.Top, b.Top), std::max(d.Right, b.Right), std::max(d.Bottom, b.Bottom));
  }
  return d;
}

TMonitor MonitorFromRect(const TRect& r) {
  TMonitor best = Screen()->Monitors(0);
  long long bestArea = -1, bestDistance = -1;
  for (int i = 0; i < Screen()->MonitorCount(); ++i) {
    const TMonitor m = Screen()->Monitors(i);
    const TRect& b = m.BoundsRect;
    const long long w = std::min(r.Right, b.Right) - std::max(r.Left, b.Left);
    const long long h = std::min(r.Bottom, b.Bottom) - std::max(r.Top, b.Top);
    const long long area = w > 0 && h > 0 ? w * h : 0;
    // Off every monitor: the one whose edge is nearest to the rectangle.
    const long long dx = std::max<long long>({0, b.Left - r.Right, r.Left - b.Right});
    const long long dy = std::max<long long>({0, b.Top - r.Bottom, r.Top - b.Bottom});
    const long long distance = dx * dx + dy * dy;
    if (area > bestArea || (area == 0 && bestArea == 0 && distance < bestDistance)) {
      best = m;
      bestArea = area;
      bestDistance = distance;
    }
  }
  return best;
}

TMonitor OwnerMonitor(const TCustomForm* form) {
  const TCustomForm* owner = form && form->Owner() && form->Owner()->Is<TCustomForm>()
                                 ? static_cast<const TCustomForm*>(form->Owner())
                                 : nullptr;
  for (const TCustomForm* f : {owner, static_cast<const TCustomForm*>(Screen()->ActiveForm()),
                               static_cast<const TCustomForm*>(Application()->MainForm())})
    if (f && f != form && f->Visible()) return MonitorFromRect(f->BoundsRect());
  for (int i = 0; i < Screen()->MonitorCount(); ++i)
    if (Screen()->Monitors(i).Primary) return Screen()->Monitors(i);
  return Screen()->Monitors(0);
}

TWinControl* TScreen::ActiveControl() const { return activeForm_ ? layer::FocusWindow() : nullptr; }

static Qt::CursorShape QtCursor(TCursor c) {
  switch (c) {
    case crIBeam: return Qt::IBeamCursor;
    case crCross: return Qt::CrossCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crNo: case crNoDrop: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNone: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
  }
}

void TScreen::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  if (!QGuiApplication::instance()) return;
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (c != crDefault) QGuiApplication::setOverrideCursor(QCursor(QtCursor(c)));
}

const std::vector<AnsiString>& TScreen::Fonts() const { return ScreenFonts(); }

TScreen* Screen() {
  static TScreen* s = new TScreen(nullptr);
  return s;
}
