/*
 * Holds equally sized ARGB32 cells, each in its own Cell, and draws them. Strips and icons are cut
 * or scaled to the current Width x Height when they are added. Masked pixels are stored as fully
 * transparent, so drawing only needs the alpha channel. Adding, deleting and Assign call OnChange,
 * and a size change empties the list because stored cells keep the old size.
 */
#include "platform/gui/ImageList.h"

#include "platform/gui/QtCanvasBridge.h"

struct TImageList::Cell {
  QImage img;  // ARGB32, transparent where masked
};

namespace {
// Keeps only the 24-bit RGB value, so it compares directly with the low 24 bits of a strip pixel
// in AddMasked.
QRgb KeyOf(TColor c) {
  TColor k = ColorToRGB(c);
  return qRgb(GetRValue(k), GetGValue(k), GetBValue(k)) & 0xFFFFFF;
}
}  // namespace

// Sizes below 1 are raised to 1, which keeps AddMasked from dividing by zero.
TImageList::TImageList(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {}
TImageList::~TImageList() = default;

void TImageList::SetWidth(int w) {
  if (w < 1 || w == width_) return;
  width_ = w;
  Clear();
}

void TImageList::SetHeight(int h) {
  if (h < 1 || h == height_) return;
  height_ = h;
  Clear();
}

int TImageList::AddMasked(const TBitmap& bmp, TColor maskColor) {
  const QImage& src = qtcanvas::ImageOf(bmp);
  if (src.isNull()) return -1;
  // Only whole cells count: a 50-pixel strip with width 16 gives 3 cells and drops its last 2
  // columns, and a strip narrower than one cell adds nothing.
  int n = src.width() / width_;
  if (n == 0) return -1;
  int first = Count();
  QRgb key = KeyOf(maskColor);
  bool masked = maskColor != clNone;
  images_.reserve(images_.size() + size_t(n));
  for (int i = 0; i < n; ++i) {
    QImage cell(width_, height_, QImage::Format_ARGB32);
    cell.fill(Qt::transparent);
    // Rows below the strip's height stay transparent from the fill.
    int h = std::min(height_, src.height());
    for (int y = 0; y < h; ++y) {
      auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y)) + i * width_;
      auto* d = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int x = 0; x < width_; ++x) {
        // Source alpha is discarded and every copied pixel is made opaque, so only the key colour
        // gives transparency; with clNone nothing is keyed out.
        QRgb c = s[x] | 0xFF000000;
        d[x] = masked && (c & 0xFFFFFF) == key ? 0 : c;
      }
    }
    images_.push_back(std::make_unique<Cell>(Cell{cell}));
  }
  if (OnChange) OnChange(nullptr);
  return first;
}

int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
  // Cells from first to Count()-1 are exactly the ones AddMasked just cut, and the mask clears
  // pixels only in those.
  int first = AddMasked(image, clNone);
  if (first < 0 || !mask) return first;
  const QImage& m = qtcanvas::ImageOf(*mask);
  for (int i = first; i < Count(); ++i) {
    QImage& cell = images_[size_t(i)]->img;
    for (int y = 0; y < height_ && y < m.height(); ++y) {
      auto* d = reinterpret_cast<QRgb*>(cell.scanLine(y));
      auto* s = reinterpret_cast<const QRgb*>(m.constScanLine(y));
      for (int x = 0; x < width_; ++x) {
        // The mask is laid out as a strip like the image: with width 16, x 3 of the third new cell
        // reads mask column 2*16+3 = 35.
        int mx = (i - first) * width_ + x;
        if (mx < m.width() && qGray(s[mx]) >= 128) d[x] = 0;
      }
    }
  }
  return first;
}

int TImageList::AddIcon(const TIcon& icon) {
  if (icon.Empty()) return -1;
  // Scaling ignores the aspect ratio, so each icon adds exactly one cell.
  QImage img = qtcanvas::ImageOf(icon).scaled(width_, height_, Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
  images_.push_back(std::make_unique<Cell>(Cell{img}));
  if (OnChange) OnChange(nullptr);
  return Count() - 1;
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  images_.erase(images_.begin() + index);
  if (OnChange) OnChange(nullptr);
}

void TImageList::Clear() {
  if (images_.empty()) return;
  images_.clear();
  if (OnChange) OnChange(nullptr);
}

void TImageList::Assign(const TImageList& other) {
  if (&other == this) return;
  width_ = other.width_, height_ = other.height_, bkColor_ = other.bkColor_;
  images_.clear();
  images_.reserve(other.images_.size());
  for (const auto& c : other.images_) images_.push_back(std::make_unique<Cell>(*c));
  if (OnChange) OnChange(nullptr);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  // Greying works on this copy, so the stored cell never changes.
  QImage img = images_[size_t(index)]->img;
  if (!enabled) {
    for (int yy = 0; yy < img.height(); ++yy) {
      auto* r = reinterpret_cast<QRgb*>(img.scanLine(yy));
      for (int xx = 0; xx < img.width(); ++xx) {
        if (qAlpha(r[xx]) == 0) continue;
        // Pixels with alpha 0 are skipped; the others take the plain average, for example (30, 60,
        // 90) becomes grey 60, and keep their alpha.
        int v = (qRed(r[xx]) + qGreen(r[xx]) + qBlue(r[xx])) / 3;
        r[xx] = qRgba(v, v, v, qAlpha(r[xx]));
      }
    }
  }
  TRect dest{x, y, x + width_, y + height_};
  if (bkColor_ != clNone) canvas.FloodFillRect(dest, bkColor_);
  TCopyMode old = canvas.CopyMode();
  canvas.SetCopyMode(cmSrcCopy);
  qtcanvas::DrawImage(canvas, dest, img);
  canvas.SetCopyMode(old);
}

bool TImageList::GetBitmap(int index, TBitmap& dest) const {
  if (index < 0 || index >= Count()) return false;
  dest.SetPixelFormat(pf24bit);
  dest.SetSize(width_, height_);
  TCanvas* c = dest.Canvas();
  // The 24-bit bitmap has no alpha, so the background is painted first and Draw composes the cell
  // over it.
  c->FloodFillRect(TRect{0, 0, width_, height_}, bkColor_ == clNone ? clBtnFace : bkColor_);
  Draw(*c, 0, 0, index, true);
  return true;
}

bool TImageList::GetIcon(int index, TIcon& dest) const {
  if (index < 0 || index >= Count()) return false;
  // The cell goes over as stored, with its transparency; BkColor plays no part.
  qtcanvas::SetImage(dest, images_[size_t(index)]->img);
  return true;
}
