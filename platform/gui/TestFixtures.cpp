#include "platform/gui/TestFixtures.h"

#include <QImage>
#include <QPainter>

#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"

namespace testfixtures {

bool SaveBitmapFile(const TBitmap& bmp, const std::string& hostPath, const char* format, int quality,
                    TColor transparent) {
  EnsureGuiApplication();
  QImage img = qtcanvas::ImageOf(bmp).convertToFormat(QImage::Format_ARGB32);
  if (transparent != clNone) {
    const TColor key = ColorToRGB(transparent);
    const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == (k & 0xFFFFFF)) img.setPixel(x, y, qRgba(0, 0, 0, 0));
  }
  return img.save(QString::fromStdString(hostPath), format, quality);
}

std::string PackLikeRecordings(const std::string& bytes) {
  QByteArray packed = qCompress(QByteArray(bytes.data(), qsizetype(bytes.size())));
  return std::string(packed.constData(), size_t(packed.size()));
}

std::unique_ptr<TBitmap> PaintOnForeignPicture(int w, int h, TPoint origin, TRect clip,
                                               const std::function<void(TCanvas&)>& draw,
                                               bool* secondAttachRefused) {
  EnsureGuiApplication();
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    TCanvas cv;
    if (!qtcanvas::BeginPaintOn(cv, &p, origin, clip)) return nullptr;
    if (secondAttachRefused) *secondAttachRefused = !qtcanvas::BeginPaintOn(cv, &p, TPoint{0, 0}, clip);
    draw(cv);
    qtcanvas::EndPaint(cv);
  }
  auto bmp = std::make_unique<TBitmap>(w, h, pf24bit);
  qtcanvas::SetImage(*bmp, img);
  return bmp;
}

}  // namespace testfixtures
