/*
 * Shows a picture in a small frameless tool-tip window whose hot spot follows a screen point. Each
 * TDragImageWindow keeps its state in an Impl: the ARGB32 image, a widget created on the first
 * Show, the hot spot, and a shown flag with a sequence stamp. Apply copies the image into the
 * widget and sets a window mask when any pixel is fully transparent. Every live Impl is kept in a
 * registry, so testhooks::DragImage can report the most recently shown visible window.
 */
#include "platform/gui/DragImage.h"

#include <QBitmap>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/gui/ImageList.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/gui/TestHooks.h"

namespace {

// Tool-tip type window that neither activates nor takes focus or input; it only paints the image
// it holds.
class DragImageWidget : public QWidget {
 public:
  DragImageWidget()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                             Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }
  QImage img;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Source mode writes the image's pixels, alpha included, instead of blending them over what
    // the window held before.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, img);
  }
};

}  // namespace

struct TDragImageWindow::Impl {
  QImage img;  // ARGB32, transparent where masked
  std::unique_ptr<DragImageWidget> widget;
  TPoint hotSpot{};
  bool shown = false;
  uint64_t shownAt = 0;  // order of showing, for the test hook
};

namespace {
// Every live Impl, added by the constructor and removed by the destructor. The function-local
// static exists before its first use.
std::vector<TDragImageWindow::Impl*>& Windows() {
  static std::vector<TDragImageWindow::Impl*> v;
  return v;
}
// Incremented each time a hidden window turns shown; the test hook picks the window with the
// largest stamp.
uint64_t g_showSeq = 0;

// Does nothing until the widget exists; Show calls it right after creating the widget, so an image
// set earlier reaches it then.
void Apply(TDragImageWindow::Impl& d) {
  if (!d.widget) return;
  d.widget->img = d.img;
  // A null image has size 0, so the widget never shrinks below 1x1.
  d.widget->resize(std::max(1, d.img.width()), std::max(1, d.img.height()));
  // Without a compositor only a window shape makes pixels see-through.
  bool holes = false;
  // Stops at the first pixel with alpha 0; partly transparent pixels alone never cause a mask.
  for (int y = 0; y < d.img.height() && !holes; ++y) {
    auto* r = reinterpret_cast<const QRgb*>(d.img.constScanLine(y));
    for (int x = 0; x < d.img.width(); ++x)
      if (qAlpha(r[x]) == 0) {
        holes = true;
        break;
      }
  }
  if (holes) d.widget->setMask(QBitmap::fromImage(d.img.createAlphaMask()));
  else d.widget->clearMask();
  d.widget->update();
}
}  // namespace

TDragImageWindow::TDragImageWindow() : impl_(std::make_unique<Impl>()) { Windows().push_back(impl_.get()); }

TDragImageWindow::~TDragImageWindow() {
  // Hidden before leaving the registry; the widget is destroyed together with the Impl.
  Hide();
  auto& w = Windows();
  w.erase(std::remove(w.begin(), w.end(), impl_.get()), w.end());
}

bool TDragImageWindow::SetImage(const TImageList& images, int index, TPoint hotSpot) {
  TIcon icon;
  // On failure the picture is cleared and the window hidden, but the old hot spot stays.
  if (!images.GetIcon(index, icon)) {
    impl_->img = QImage();
    Hide();
    return false;
  }
  impl_->img = qtcanvas::ImageOf(icon).convertToFormat(QImage::Format_ARGB32);
  impl_->hotSpot = hotSpot;
  Apply(*impl_);
  return true;
}

void TDragImageWindow::SetImage(const TBitmap& bmp, TColor maskColor, TPoint hotSpot) {
  const QImage& img = qtcanvas::ImageOf(bmp);
  impl_->img = maskColor != clNone ? qtcanvas::KeyedOut(img, maskColor)
                                   : img.convertToFormat(QImage::Format_ARGB32);
  impl_->hotSpot = hotSpot;
  // A null result hides the window; Apply still shrinks the widget to 1x1.
  if (impl_->img.isNull()) Hide();
  Apply(*impl_);
}

bool TDragImageWindow::HasImage() const { return !impl_->img.isNull(); }
TPoint TDragImageWindow::HotSpot() const { return impl_->hotSpot; }

void TDragImageWindow::Show(TPoint screenPos) {
  if (!HasImage()) return;
  if (!impl_->widget) {
    EnsureGuiApplication();
    impl_->widget = std::make_unique<DragImageWidget>();
    Apply(*impl_);
  }
  // Top-left is the screen point less the hot spot: pointer (100,50) with hot spot (8,8) puts the
  // window at (92,42).
  impl_->widget->move(screenPos.X - impl_->hotSpot.X, screenPos.Y - impl_->hotSpot.Y);
  // Only the hidden-to-shown change stamps shownAt and shows the widget; later calls only move it.
  if (!impl_->shown) {
    impl_->shown = true;
    impl_->shownAt = ++g_showSeq;
    impl_->widget->show();
  }
}

void TDragImageWindow::Move(TPoint screenPos) {
  // Ignored while hidden, so Move never creates or shows the widget.
  if (impl_->shown) impl_->widget->move(screenPos.X - impl_->hotSpot.X, screenPos.Y - impl_->hotSpot.Y);
}

void TDragImageWindow::Hide() {
  if (!impl_->shown) return;
  impl_->shown = false;
  impl_->widget->hide();
}

// Needs the widget really visible as well as the flag.
bool TDragImageWindow::Showing() const { return impl_->shown && impl_->widget && impl_->widget->isVisible(); }

TRect TDragImageWindow::BoundsRect() const {
  if (!Showing()) return TRect{};
  QRect g = impl_->widget->geometry();
  // Right and bottom lie one past the last pixel: x plus width.
  return TRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

namespace testhooks {

TDragImageInfo DragImage() {
  TDragImageInfo info;
  TDragImageWindow::Impl* last = nullptr;
  for (TDragImageWindow::Impl* d : Windows())
    if (d->shown && d->widget && d->widget->isVisible() && (!last || d->shownAt > last->shownAt)) last = d;
  if (!last) return info;
  info.Shown = true;
  QRect g = last->widget->geometry();
  info.Bounds = TRect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
  info.HotSpot = last->hotSpot;
  info.Picture = std::make_unique<TBitmap>();
  // Flattened onto black, so see-through pixels come out black in Picture.
  QImage flat(last->img.size(), QImage::Format_RGB32);
  flat.fill(Qt::black);
  {
    QPainter p(&flat);
    p.drawImage(0, 0, last->img);
  }
  qtcanvas::SetImage(*info.Picture, flat);
  return info;
}

}  // namespace testhooks
