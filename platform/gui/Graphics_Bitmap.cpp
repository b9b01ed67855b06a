// Bitmaps with row access, icons, pictures and BMP/ICO files.
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/gui/Graphics.h"
#include "platform/gui/Jpeg.h"
#include "platform/gui/QtCanvasBridge.h"
#include "platform/gui/Resources.h"
#include "platform/classes/Streams.h"
#include "platform/system/Paths.h"

namespace {

// Upper limit for either side of a bitmap. SetSize also rejects any area above 256 × 1024 × 1024
// pixels, so 20000 × 20000 fails even though each side is within this limit.
constexpr int kMaxSide = 32768;

// Maps the Windows-style path with HostPath and returns the whole file as raw bytes. An empty host
// path or a stream that cannot be opened throws EFOpenError.
std::string ReadHostFile(const AnsiString& winPath) {
  std::string host = HostPath(winPath);
  std::ifstream in(host, std::ios::binary);
  if (host.empty() || !in)
    throw EFOpenError(A("Datei ") + winPath + A(" kann nicht geöffnet werden"));
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes through a temporary file and a rename.
void WriteHostFile(const AnsiString& winPath, const std::string& bytes) {
  std::string host = HostPath(winPath);
  if (host.empty()) throw EFCreateError(A("Datei ") + winPath + A(" kann nicht erstellt werden"));
  // The temporary file sits next to the target, so the rename stays within one directory. The
  // existing file is touched only by the rename step.
  std::string tmp = host + ".tmp~";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing before the state check makes a failed write show up here, so a partly written
    // temporary is removed and never renamed over the target.
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      throw EFCreateError(A("Datei ") + winPath + A(" kann nicht erstellt werden"));
    }
  }
  // If the rename fails, the temporary is deleted and EFCreateError is thrown, as for a failed
  // write.
  if (std::rename(tmp.c_str(), host.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw EFCreateError(A("Datei ") + winPath + A(" kann nicht erstellt werden"));
  }
}

// Reads a little-endian value. A read past the end yields 0 instead of throwing, so a truncated
// header reads as zero fields. For example, bytes 28 00 00 00 give 40.
uint32_t Le32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t((unsigned char)b[at]) | uint32_t((unsigned char)b[at + 1]) << 8 |
         uint32_t((unsigned char)b[at + 2]) << 16 | uint32_t((unsigned char)b[at + 3]) << 24;
}
// Reads a little-endian 16-bit value and returns 0 when fewer than two bytes remain at that
// offset.
uint16_t Le16(const std::string& b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return uint16_t((unsigned char)b[at] | (unsigned char)b[at + 1] << 8);
}
// Appends the value low byte first. For example, 40 becomes 28 00 00 00.
void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char(v >> 8));
}

// Any depth not listed here, including 24, maps to pf24bit. A 16-bit file is reported as pf16bit,
// never pf15bit.
TPixelFormat FormatOfBits(int bpp) {
  switch (bpp) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16: return pf16bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

// A BMP file from BMP bytes with or without the 14-byte file header (resources have none).
std::string WithFileHeader(const std::string& b) {
  // Data that already starts with the file signature is returned unchanged.
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return b;
  uint32_t hs = Le32(b, 0);
  // The first field of a header-less BMP is its header size. Only the listed sizes are recognised.
  // Anything else is returned as is, and DecodeBmp then rejects it for lacking the signature.
  if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124) return b;
  // The 12-byte core header keeps the bit count at offset 10. The larger headers keep it at 14 and
  // add compression and colours-used fields, which the core header lacks.
  int bpp = hs == 12 ? Le16(b, 10) : Le16(b, 14);
  uint32_t compression = hs == 12 ? 0 : Le32(b, 16);
  uint32_t used = hs == 12 ? 0 : Le32(b, 32);
  uint32_t entry = hs == 12 ? 3 : 4;
  // The palette length is the colours-used field when it is non-zero, otherwise 2^bpp for 8 bits
  // or fewer. For example, an 8-bit 40-byte header with colours-used 0 gives 256 entries × 4 =
  // 1024, so the pixel offset is 14 + 40 + 1024 = 1078.
  uint32_t colors = used ? used : (bpp <= 8 ? (1u << bpp) : 0);
  // A 40-byte header with compression 3 is followed by three 4-byte colour masks before the
  // palette.
  uint32_t masks = (hs == 40 && compression == 3) ? 12 : 0;
  uint32_t off = 14 + hs + masks + colors * entry;
  std::string out = "BM";
  // The file header is the signature, the total size (14 plus the data), a zero reserved field and
  // the pixel-data offset computed above.
  Put32(out, uint32_t(14 + b.size()));
  Put32(out, 0);
  Put32(out, off);
  return out + b;
}

QImage DecodeBmp(const std::string& bytes, TPixelFormat& pf) {
  std::string file = WithFileHeader(bytes);
  // 26 bytes is the 14-byte file header plus the smallest (12-byte core) info header, so the
  // fields read below exist.
  if (file.size() < 26 || file[0] != 'B' || file[1] != 'M')
    throw EInvalidGraphic(A("Bitmap ist ungültig"));
  // In a full file the info header starts at offset 14, so the bit count is at 24 for a core
  // header and at 28 otherwise.
  uint32_t hs = Le32(file, 14);
  int bpp = hs == 12 ? Le16(file, 24) : Le16(file, 28);
  QImage img;
  if (!img.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP") ||
      img.isNull())
    throw EInvalidGraphic(A("Bitmap ist ungültig"));
  // The reported format follows the file's bit count, not Qt's decoded format. A 4-bit file gives
  // pf4bit even though the image is decoded to a Qt format.
  pf = FormatOfBits(bpp);
  return img;
}

// Bottom-up BI_RGB file with 1, 8, 24 or 32 bits per pixel.
std::string EncodeBmp(const QImage& src, TPixelFormat pf) {
  // pf4bit, pf15bit and pf16bit have no encoder here and are written as 24-bit.
  int bpp = pf == pf1bit ? 1 : pf == pf8bit ? 8 : pf == pf32bit ? 32 : 24;
  QImage img = src.convertToFormat(QImage::Format_RGB32);
  int w = img.width(), h = img.height();
  // Rows are padded to a multiple of 4 bytes. For width 10 at 24 bpp: (240 + 31) / 32 = 8 words,
  // so 32 bytes. At 1 bpp: (10 + 31) / 32 = 1 word, so 4 bytes.
  int stride = ((w * bpp + 31) / 32) * 4;
  int colors = bpp <= 8 ? (1 << bpp) : 0;
  std::string out = "BM";
  uint32_t off = 14 + 40 + uint32_t(colors) * 4;
  // File header: total size is the pixel offset plus stride × height, then a reserved zero and the
  // pixel offset.
  Put32(out, off + uint32_t(stride) * uint32_t(h));
  Put32(out, 0);
  Put32(out, off);
  // 40-byte info header: positive height (bottom-up rows), one plane, the bit count, compression
  // 0, image size, 3780 in both resolution fields, the palette count and zero important colours.
  Put32(out, 40);
  Put32(out, uint32_t(w));
  Put32(out, uint32_t(h));
  Put16(out, 1);
  Put16(out, uint16_t(bpp));
  Put32(out, 0);
  Put32(out, uint32_t(stride) * uint32_t(h));
  Put32(out, 3780);
  Put32(out, 3780);
  Put32(out, uint32_t(colors));
  Put32(out, 0);
  for (int i = 0; i < colors; ++i) {
    // The palette is a grey ramp stored as B, G, R, 0. At 1 bpp the two entries are 0 and 255
    // (black, white). At 8 bpp entry i is grey level i.
    int v = bpp == 1 ? i * 255 : i;
    out.push_back(char(v)), out.push_back(char(v)), out.push_back(char(v)), out.push_back(0);
  }
  std::string row(size_t(stride), '\0');
  // Rows are written from the bottom image line up, as a positive height requires.
  for (int y = h - 1; y >= 0; --y) {
    // Clearing the row each time keeps the padding bytes zero and 1-bit pixels below the threshold
    // at 0, which is black.
    std::fill(row.begin(), row.end(), '\0');
    auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      QRgb c = line[x];
      switch (bpp) {
        case 1:
          // The most significant bit is the leftmost pixel. The bit is set (white) when Qt's grey
          // value is 128 or more.
          if (qGray(c) >= 128) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
          break;
        // The 8-bit index is the plain mean of the three channels, which the grey ramp maps back
        // to that grey.
        case 8: row[size_t(x)] = char((qRed(c) + qGreen(c) + qBlue(c)) / 3); break;
        case 24:
          row[size_t(x * 3)] = char(qBlue(c)), row[size_t(x * 3 + 1)] = char(qGreen(c));
          row[size_t(x * 3 + 2)] = char(qRed(c));
          break;
        default:
          // The fourth byte takes the alpha of an RGB32 image, which is opaque after the
          // conversion above.
          row[size_t(x * 4)] = char(qBlue(c)), row[size_t(x * 4 + 1)] = char(qGreen(c));
          row[size_t(x * 4 + 2)] = char(qRed(c)), row[size_t(x * 4 + 3)] = char(qAlpha(c));
      }
    }
    out += row;
  }
  return out;
}

// New and resized bitmaps start white. On allocation failure the image stays null, and SetSize
// checks for that.
QImage NewImage(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

}  // namespace

// ---------------------------------------------------------------- TBitmap::Impl

QPainter* TBitmap::Impl::Painter() {
  // Pending ScanLine edits are folded back first, so the painter draws on the current pixels.
  if (rowsLive) Fold();
  if (img.isNull()) return nullptr;
  // The painter is created on first use and stays open until Release or ScanLine ends it. Paths
  // that write img directly end it first.
  if (!painter) painter = std::make_unique<QPainter>(&img);
  return painter.get();
}

void TBitmap::Impl::Release() {
  // Ending the painter completes its drawing into img before any row buffer is folded over it.
  if (painter) {
    painter->end();
    painter.reset();
  }
  Fold();
}

// rows is a copy of the pixels in the pixel format's own layout, handed out by ScanLine. Fold
// converts it back into the RGB32 img and drops it, so edits made through scan-line pointers
// become visible.
void TBitmap::Impl::Fold() {
  if (rowsLive) {
    rowsLive = false;
    // Mono rows are expanded by hand: a set bit becomes white and a clear bit black, matching the
    // colour table ScanLine gives them.
    if (rows.format() == QImage::Format_Mono) {
      QImage out(rows.width(), rows.height(), QImage::Format_RGB32);
      for (int y = 0; y < rows.height(); ++y) {
        const uchar* r = rows.constScanLine(y);
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < rows.width(); ++x)
          o[x] = (r[x / 8] & (0x80 >> (x % 8))) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
      }
      img = out;
    } else {
      img = rows.convertToFormat(QImage::Format_RGB32);
    }
    rows = QImage();
    Touch();
  }
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

// The format is stored before sizing, so ScanLine and saving use it from the start. A 0-wide or
// 0-high request leaves the image null.
TBitmap::TBitmap(int width, int height, TPixelFormat pf) : TBitmap() {
  impl_->pf = pf;
  SetSize(width, height);
}

TBitmap::~TBitmap() {
  // The owned canvas keeps a pointer back to this bitmap, so that pointer is cleared before the
  // painter and rows are released.
  if (impl_->canvas) impl_->canvas->impl()->bmp = nullptr;
  impl_->Release();
}

// While row buffers are live they hold the pixel data, so the size is read from them. They always
// have img's size.
int TBitmap::Width() const { return impl_->rowsLive ? impl_->rows.width() : impl_->img.width(); }
int TBitmap::Height() const { return impl_->rowsLive ? impl_->rows.height() : impl_->img.height(); }
void TBitmap::SetWidth(int w) { SetSize(w, Height()); }
void TBitmap::SetHeight(int h) { SetSize(Width(), h); }

bool TBitmap::SetSize(int w, int h) {
  // Bad sizes return false and leave the bitmap unchanged.
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || (long long)w * h > 256LL * 1024 * 1024)
    return false;
  // The same size returns true without releasing the painter or raising OnChange.
  if (w == Width() && h == Height()) return true;
  impl_->Release();
  if (w == 0 || h == 0) {
    impl_->img = QImage();
  } else {
    // The old content is drawn at the top-left of a new white image. Growing pads the right and
    // bottom with white, and shrinking crops them.
    QImage n = NewImage(w, h);
    if (n.isNull()) return false;
    if (!impl_->img.isNull()) {
      QPainter p(&n);
      p.drawImage(0, 0, impl_->img);
    }
    impl_->img = n;
  }
  impl_->Touch();
  if (OnChange) OnChange(nullptr);
  return true;
}

TPixelFormat TBitmap::PixelFormat() const { return impl_->pf; }

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  // Setting the current format does nothing. Any other change first releases the painter and folds
  // the rows.
  if (pf == impl_->pf) return;
  impl_->Release();
  impl_->pf = pf;
  // Fewer colours: the content goes through the format once.
  if (!impl_->img.isNull() && (pf == pf1bit || pf == pf8bit)) {
    QImage& img = impl_->img;
    for (int y = 0; y < img.height(); ++y) {
      auto* r = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        // pf8bit keeps the channel mean; pf1bit replaces it with a threshold on qGray. For (200,
        // 100, 0): the mean is 100, qGray is (2200 + 1600 + 0) / 32 = 118, so pf1bit makes it
        // black. Other formats only record the new format.
        int v = (qRed(r[x]) + qGreen(r[x]) + qBlue(r[x])) / 3;
        if (pf == pf1bit) v = qGray(r[x]) >= 128 ? 255 : 0;
        r[x] = qRgb(v, v, v);
      }
    }
    impl_->Touch();
  }
}

void TBitmap::SetMonochrome(bool m) {
  // Turning monochrome off changes only a 1-bit bitmap, which becomes 24-bit. Other formats stay
  // as they are.
  if (m) SetPixelFormat(pf1bit);
  else if (impl_->pf == pf1bit) SetPixelFormat(pf24bit);
}

uint8_t* TBitmap::ScanLine(int row) {
  Impl& d = *impl_;
  // Row 0 is the top image line, unlike the bottom-up rows of a BMP file.
  if (row < 0 || row >= Height())
    throw EInvalidGraphicOperation(A("Zeilenindex außerhalb des gültigen Bereichs"));
  // Ending the painter completes pending drawing into img before a row buffer is built from it.
  if (d.painter) {
    d.painter->end();
    d.painter.reset();
  }
  d.Touch();
  // 32-bit rows are img's own RGB32 lines, 4 bytes per pixel. Any live row buffer is folded first,
  // so nothing overwrites these edits later.
  if (d.pf == pf32bit) {
    if (d.rowsLive) d.Release();
    return d.img.scanLine(row);
  }
  // The first access builds one converted copy. Later calls return lines of that same copy until
  // something folds it, for example Painter, Release or ImageOf, so a returned pointer is only
  // valid until then.
  if (!d.rowsLive) {
    switch (d.pf) {
      case pf1bit: {
        QImage m(d.img.width(), d.img.height(), QImage::Format_Mono);
        // Index 0 is black and 1 is white. Bits are set for pixels whose qGray is 128 or more,
        // with the leftmost pixel in the most significant bit, as Fold expects.
        m.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        m.fill(0);
        for (int y = 0; y < d.img.height(); ++y) {
          auto* s = reinterpret_cast<const QRgb*>(d.img.constScanLine(y));
          uchar* o = m.scanLine(y);
          for (int x = 0; x < d.img.width(); ++x)
            if (qGray(s[x]) >= 128) o[x / 8] = uchar(o[x / 8] | (0x80 >> (x % 8)));
        }
        d.rows = m;
        break;
      }
      case pf4bit:
        throw EInvalidGraphicOperation(A("Zeilenzugriff für 4-Bit-Bitmaps nicht unterstützt"));
      case pf8bit: d.rows = d.img.convertToFormat(QImage::Format_Grayscale8); break;
      case pf15bit: d.rows = d.img.convertToFormat(QImage::Format_RGB555); break;
      case pf16bit: d.rows = d.img.convertToFormat(QImage::Format_RGB16); break;
      // pf24bit and any other format get BGR888, which is 3 bytes per pixel in blue, green, red
      // order like a DIB row.
      default: d.rows = d.img.convertToFormat(QImage::Format_BGR888); break;
    }
    d.rowsLive = true;
  }
  return d.rows.scanLine(row);
}

// Counts only the pixel bytes of one row, without any padding. Width 10 gives 2 bytes at pf1bit
// and 5 bytes at pf4bit.
int TBitmap::ScanLineBytes() const {
  int w = Width();
  switch (impl_->pf) {
    case pf1bit: return (w + 7) / 8;
    case pf4bit: return (w + 1) / 2;
    case pf8bit: return w;
    case pf15bit:
    case pf16bit: return w * 2;
    case pf32bit: return w * 4;
    default: return w * 3;
  }
}

TCanvas* TBitmap::Canvas() {
  // The canvas is created on first use, after the GUI application exists, and is bound back to
  // this bitmap so its drawing goes to img.
  if (!impl_->canvas) {
    EnsureGuiApplication();
    impl_->canvas = std::make_unique<TCanvas>();
    impl_->canvas->impl()->bmp = this;
  }
  return impl_->canvas.get();
}

TColor TBitmap::TransparentColor() const {
  // A fixed mode with an explicit colour wins. Otherwise the colour is the bottom-left pixel (x 0,
  // y height − 1), and an empty bitmap gives clDefault.
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Width() == 0 || Height() == 0) return clDefault;
  const QImage& img = qtcanvas::ImageOf(*this);
  QRgb c = img.pixel(0, img.height() - 1);
  return RGB(qRed(c), qGreen(c), qBlue(c));
}

void TBitmap::SetTransparentColor(TColor c) {
  transparentColor_ = c;
  // Setting clDefault returns to automatic mode, where the colour is read from the bitmap's
  // bottom-left pixel.
  transparentMode_ = c == clDefault ? tmAuto : tmFixed;
  impl_->Touch();
}

void TBitmap::LoadFromFile(const AnsiString& winPath) { LoadFromBytes(ReadHostFile(winPath)); }

void TBitmap::SaveToFile(const AnsiString& winPath) const { WriteHostFile(winPath, SaveToBytes()); }

void TBitmap::LoadFromBytes(const std::string& bytes) {
  TPixelFormat pf;
  QImage img = DecodeBmp(bytes, pf);  // throws before anything changes
  // SetImage raises OnChange before the file's format is stored on the next line. An RGB32 image
  // has no alpha, so SetImage leaves the format alone.
  qtcanvas::SetImage(*this, img.convertToFormat(QImage::Format_RGB32));
  impl_->pf = pf;
}

std::string TBitmap::SaveToBytes() const {
  const QImage& img = qtcanvas::ImageOf(*this);
  // An empty bitmap still yields a valid file: headers and, for 1 or 8 bits, a palette with no
  // pixel rows.
  if (img.isNull()) return EncodeBmp(QImage(0, 0, QImage::Format_RGB32), impl_->pf);
  return EncodeBmp(img, impl_->pf);
}

void TBitmap::LoadFromStream(TStream& s) {
  std::string head(14, '\0');
  // Reads the 14-byte file header, then exactly the size it declares, so the stream is left just
  // after the bitmap. Sizes below 26 or above 0x7FFFFFFF throw before the large read.
  s.ReadBuffer(head.data(), 14);
  if (head[0] != 'B' || head[1] != 'M') throw EInvalidGraphic(A("Bitmap ist ungültig"));
  uint32_t total = Le32(head, 2);
  if (total < 26 || total > 0x7FFFFFFF) throw EInvalidGraphic(A("Bitmap ist ungültig"));
  std::string rest(total - 14, '\0');
  s.ReadBuffer(rest.data(), int64_t(rest.size()));
  LoadFromBytes(head + rest);
}

void TBitmap::SaveToStream(TStream& s) const {
  std::string b = SaveToBytes();
  s.WriteBuffer(b.data(), int64_t(b.size()));
}

void TBitmap::LoadFromResourceName(const AnsiString& name) {
  TResourceType type;
  const std::string* data = FindResourceData(name, &type);
  if (!data) throw EInvalidGraphic(A("Ressource ") + name + A(" nicht gefunden"));
  // Resource data usually lacks the file header. LoadFromBytes adds it through WithFileHeader.
  LoadFromBytes(*data);
}

// Takes a host path as given, without HostPath. The PNG is written to a temporary and renamed into
// place, and a null image returns false.
bool TBitmap::SaveToPNG(const std::string& hostPath) const {
  const QImage& img = qtcanvas::ImageOf(*this);
  if (img.isNull()) return false;
  std::string tmp = hostPath + ".tmp~";
  if (!img.save(QString::fromStdString(tmp), "PNG")) return false;
  if (std::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  const QImage& src = qtcanvas::ImageOf(other);
  // The source image is obtained (and folded) before this bitmap is released. copy() gives this
  // bitmap its own pixels.
  impl_->Release();
  impl_->img = src.copy();
  impl_->pf = other.impl_->pf;
  impl_->Touch();
  // Transparency settings follow the source. OnChange handlers are not copied.
  transparent_ = other.transparent_;
  transparentMode_ = other.transparentMode_;
  transparentColor_ = other.transparentColor_;
  if (OnChange) OnChange(nullptr);
}

void TBitmap::Assign(const TGraphic& other) {
  // Bitmaps and JPEG images take the pixel-copy path. Any other graphic is drawn onto a white
  // bitmap of its size.
  if (auto* b = dynamic_cast<const TBitmap*>(&other)) return Assign(*b);
  if (auto* j = dynamic_cast<const TJPEGImage*>(&other)) return Assign(j->Bitmap());
  // Clearing to 0 × 0 first stops SetSize from drawing the old content into the new image.
  SetSize(0, 0);
  SetSize(other.Width(), other.Height());
  if (Empty()) return;
  Canvas()->Brush()->SetColor(clWhite);
  Canvas()->FillRect(TRect{0, 0, Width(), Height()});
  other.DrawOn(*Canvas(), TRect{0, 0, Width(), Height()});
}

// The handle is the implementation's address, which stays the same for the bitmap's lifetime.
HBITMAP TBitmap::Handle() const { return reinterpret_cast<HBITMAP>(impl_.get()); }

void TBitmap::DrawOn(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  // When the target canvas paints on this very bitmap, a copy is drawn so the source does not
  // change while it is being painted.
  if (canvas.impl()->bmp == this) {
    QImage copy = qtcanvas::ImageOf(*this).copy();
    qtcanvas::DrawImage(canvas, dest, copy);
    return;
  }
  const QImage& img = qtcanvas::ImageOf(*this);
  if (!transparent_) {
    qtcanvas::DrawImage(canvas, dest, img);
    return;
  }
  TColor key = ColorToRGB(TransparentColor());
  // The keyed-out image is cached and rebuilt only when it is marked invalid or the key colour
  // differs from the cached one.
  if (!impl_->maskedValid || impl_->maskedColor != key) {
    impl_->masked = qtcanvas::KeyedOut(img, key);
    impl_->maskedColor = key;
    impl_->maskedValid = true;
  }
  qtcanvas::DrawImage(canvas, dest, impl_->masked);
}

// ---------------------------------------------------------------- bridge for bitmaps

namespace qtcanvas {

const QImage& ImageOf(const TBitmap& bmp) {
  // Folding here lets every reader see edits made through ScanLine.
  bmp.impl()->Fold();
  return bmp.impl()->img;
}

QImage KeyedOut(const QImage& img, TColor key) {
  // Only RGB is compared. Matching pixels become fully transparent (0) whatever their alpha.
  QImage m = img.convertToFormat(QImage::Format_ARGB32);
  const TColor c = ColorToRGB(key);
  const QRgb k = qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & 0xFFFFFF;
  for (int y = 0; y < m.height(); ++y) {
    auto* r = reinterpret_cast<QRgb*>(m.scanLine(y));
    for (int x = 0; x < m.width(); ++x)
      if ((r[x] & 0xFFFFFF) == k) r[x] = 0;
  }
  return m;
}

QImage& MutableImageOf(TBitmap& bmp) {
  // Releasing the painter and rows makes the returned image the only copy being edited. No
  // OnChange is raised.
  bmp.impl()->Release();
  bmp.impl()->Touch();
  return bmp.impl()->img;
}

void SetImage(TBitmap& bmp, const QImage& img) {
  TBitmap::Impl& d = *bmp.impl();
  d.Release();
  // An image with alpha is kept as ARGB32 and switches the format to pf32bit. Any other image
  // becomes RGB32 and keeps the current format.
  bool alpha = img.hasAlphaChannel();
  d.img = img.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (alpha) d.pf = pf32bit;
  d.Touch();
  if (bmp.OnChange) bmp.OnChange(nullptr);
}

void PaintIntoBitmap(TBitmap& bmp, const std::function<void(QPainter&)>& paint) {
  TBitmap::Impl& d = *bmp.impl();
  // The bitmap's own painter is released before the local one opens. A null image skips the
  // callback, and no OnChange is raised.
  d.Release();
  if (d.img.isNull()) return;
  d.Touch();
  QPainter p(&d.img);
  paint(p);
}

}  // namespace qtcanvas

// ---------------------------------------------------------------- TIcon

struct TIcon::Impl {
  std::vector<QImage> images;  // ARGB32, one per size in the file
  // -1 means empty. Otherwise it indexes the image that is drawn, measured and saved.
  int current = -1;
};

namespace {
// Registry of live icon implementations. DrawIconEx accepts a handle only if it is listed here.
std::unordered_set<const TIcon::Impl*>& Icons() {
  static std::unordered_set<const TIcon::Impl*> s;
  return s;
}

// The image nearest to 32 x 32, as the system's large icon.
int Nearest(const std::vector<QImage>& v, int w, int h) {
  // The score is |Δwidth| + |Δheight|. A tie goes to the greater colour depth, and an empty list
  // gives -1. For 32 × 32, a 16 × 16 and a 48 × 48 image both score 32, so depth decides.
  int best = -1, bestScore = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    int score = std::abs(v[i].width() - w) + std::abs(v[i].height() - h);
    if (best < 0 || score < bestScore || (score == bestScore && v[i].depth() > v[size_t(best)].depth()))
      best = int(i), bestScore = score;
  }
  return best;
}
}  // namespace

// Each icon registers on construction and unregisters on destruction, so a stale handle fails
// DrawIconEx's lookup.
TIcon::TIcon() : impl_(std::make_unique<Impl>()) { Icons().insert(impl_.get()); }
TIcon::~TIcon() { Icons().erase(impl_.get()); }

int TIcon::Width() const { return impl_->current < 0 ? 0 : impl_->images[size_t(impl_->current)].width(); }
int TIcon::Height() const { return impl_->current < 0 ? 0 : impl_->images[size_t(impl_->current)].height(); }

void TIcon::SetSize(int w, int h) {
  // Picks the nearest image. If it is not exact, a smoothly scaled copy is appended and selected,
  // so the originals are kept and repeated calls can grow the list.
  if (impl_->images.empty()) return;
  impl_->current = Nearest(impl_->images, w, h);
  const QImage& cur = impl_->images[size_t(impl_->current)];
  if (cur.width() != w || cur.height() != h) {
    impl_->images.push_back(cur.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    impl_->current = int(impl_->images.size()) - 1;
  }
}

void TIcon::LoadFromFile(const AnsiString& winPath) { LoadFromBytes(ReadHostFile(winPath)); }

void TIcon::LoadFromBytes(const std::string& bytes) {
  EnsureGuiApplication();
  QByteArray data(bytes.data(), qsizetype(bytes.size()));
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  // A zero reserved field and type 1 identify ICO data, so that reader is forced. Otherwise Qt
  // detects the format from the content.
  bool ico = bytes.size() >= 6 && Le16(bytes, 0) == 0 && Le16(bytes, 2) == 1;
  QImageReader reader(&buf, ico ? QByteArray("ICO") : QByteArray());
  std::vector<QImage> imgs;
  // imageCount can be 0 for single-image readers, so at least one read is tried. Reading stops at
  // the first failure.
  for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
    if (i > 0 && !reader.jumpToNextImage()) break;
    QImage img = reader.read();
    if (img.isNull()) break;
    imgs.push_back(img.convertToFormat(QImage::Format_ARGB32));
  }
  // Nothing is replaced unless at least one image decoded. The image nearest 32 × 32 is then
  // selected.
  if (imgs.empty()) throw EInvalidGraphic(A("Symbol ist ungültig"));
  impl_->images = std::move(imgs);
  impl_->current = Nearest(impl_->images, 32, 32);
  if (OnChange) OnChange(nullptr);
}

namespace {
std::string RestOf(TStream& s) {
  // Reads from the current position to the end. A position beyond the size gives an empty string.
  int64_t n = s.Size() - s.Position();
  std::string b(size_t(std::max<int64_t>(0, n)), '\0');
  if (n > 0) s.ReadBuffer(b.data(), n);
  return b;
}
}  // namespace

void TIcon::LoadFromStream(TStream& s) { LoadFromBytes(RestOf(s)); }

void TIcon::SaveToStream(TStream& s) const {
  std::string b = SaveToBytes();
  s.WriteBuffer(b.data(), int64_t(b.size()));
}

void TIcon::LoadFromResourceName(const AnsiString& name) {
  const std::string* data = FindResourceData(name);
  if (!data) throw EInvalidGraphic(A("Ressource ") + name + A(" nicht gefunden"));
  LoadFromBytes(*data);
}

std::string TIcon::SaveToBytes() const {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  // Only the selected image is written. An empty icon, or a failed write, gives whatever bytes the
  // buffer holds.
  if (impl_->current >= 0) {
    QImageWriter w(&buf, "ICO");
    w.write(impl_->images[size_t(impl_->current)]);
  }
  return std::string(data.constData(), size_t(data.size()));
}

void TIcon::SaveToFile(const AnsiString& winPath) const {
  // Empty icons throw here instead of writing an empty file.
  if (Empty()) throw EInvalidGraphicOperation(A("Leeres Symbol kann nicht gespeichert werden"));
  WriteHostFile(winPath, SaveToBytes());
}

bool TIcon::SaveToPNG(const std::string& hostPath) const {
  if (Empty()) return false;
  std::string tmp = hostPath + ".tmp~";
  if (!impl_->images[size_t(impl_->current)].save(QString::fromStdString(tmp), "PNG")) return false;
  if (std::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

void TIcon::Assign(const TIcon& other) {
  if (&other == this) return;
  impl_->images = other.impl_->images;
  impl_->current = other.impl_->current;
  if (OnChange) OnChange(nullptr);
}

void TIcon::AssignBitmap(const TBitmap& bmp, TColor maskColor) {
  QImage img = qtcanvas::ImageOf(bmp).convertToFormat(QImage::Format_ARGB32);
  // clNone keeps every pixel. Otherwise pixels matching the key's RGB become transparent, and the
  // result replaces all of this icon's images.
  if (maskColor != clNone) {
    TColor k = ColorToRGB(maskColor);
    QRgb key = qRgb(GetRValue(k), GetGValue(k), GetBValue(k)) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
      auto* r = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((r[x] & 0xFFFFFF) == key) r[x] = 0;
    }
  }
  qtcanvas::SetImage(*this, img);
}

// Empty icons have no handle. Others use the implementation's address, which DrawIconEx checks
// against the registry.
HICON TIcon::Handle() const { return Empty() ? nullptr : reinterpret_cast<HICON>(impl_.get()); }

void TIcon::DrawOn(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  qtcanvas::DrawImage(canvas, dest, impl_->images[size_t(impl_->current)]);
}

namespace qtcanvas {
const QImage& ImageOf(const TIcon& icon) {
  static const QImage empty;
  return icon.Empty() ? empty : icon.impl()->images[size_t(icon.impl()->current)];
}
std::vector<QImage> ImagesOf(const TIcon& icon) { return icon.impl()->images; }
void SetImage(TIcon& icon, const QImage& img) {
  icon.impl()->images = {img.convertToFormat(QImage::Format_ARGB32)};
  icon.impl()->current = 0;
  if (icon.OnChange) icon.OnChange(nullptr);
}
}  // namespace qtcanvas

bool DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h) {
  TCanvas* c = TCanvas::FromHandle(dc);
  auto* impl = reinterpret_cast<const TIcon::Impl*>(icon);
  // Fails when the device context is not a canvas, the handle is not a live icon, or the icon is
  // empty.
  if (!c || !Icons().count(impl) || impl->current < 0) return false;
  const QImage& img = impl->images[size_t(impl->current)];
  // Zero or negative sizes fall back to the image's own size.
  if (w <= 0) w = img.width();
  if (h <= 0) h = img.height();
  qtcanvas::DrawImage(*c, TRect{x, y, x + w, y + h}, img);
  return true;
}

std::unique_ptr<TIcon> LoadStockIcon(int id) {
  // IDs outside the range give no icon. Any ID inside it that has no case below gets the generic
  // window picture.
  if (id < IDI_APPLICATION || id > IDI_INFORMATION) return nullptr;
  EnsureGuiApplication();
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Draws an outlined circle with one bold character centred in it.
  auto sign = [&](const QColor& fill, const QString& mark, const QColor& ink) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QFont f = qtcanvas::ToQFont(TLogFont{-22, 0, 0, 0, 700, false, false, false, DEFAULT_CHARSET, "Arial"});
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, mark);
  };
  switch (id) {
    case IDI_ERROR: {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
      p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(10, 10), QPointF(22, 22));
      p.drawLine(QPointF(22, 10), QPointF(10, 22));
      break;
    }
    case IDI_WARNING: {
      QPainterPath tri;
      tri.moveTo(16, 2);
      tri.lineTo(30.5, 29.5);
      tri.lineTo(1.5, 29.5);
      tri.closeSubpath();
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(QColor(255, 220, 0));
      p.drawPath(tri);
      p.setBrush(Qt::black);
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(14.5, 10, 3, 11));
      p.drawRect(QRectF(14.5, 23, 3, 3));
      break;
    }
    case IDI_QUESTION: sign(QColor(0, 64, 200), QStringLiteral("?"), Qt::white); break;
    case IDI_INFORMATION: sign(QColor(0, 64, 200), QStringLiteral("i"), Qt::white); break;
    default: {
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 4.5, 27, 23));
      p.setBrush(QColor(10, 36, 106));
      p.drawRect(QRectF(2.5, 4.5, 27, 5));
    }
  }
  // The painter is ended before the image is handed to SetImage, so every stroke is in the copied
  // pixels.
  p.end();
  auto icon = std::make_unique<TIcon>();
  qtcanvas::SetImage(*icon, img);
  return icon;
}

// ---------------------------------------------------------------- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

TBitmap* TPicture::Bitmap() {
  // Any other graphic is replaced by a new empty bitmap, which discards the old one and raises
  // OnChange.
  auto* b = dynamic_cast<TBitmap*>(graphic_.get());
  if (!b) {
    auto nb = std::make_unique<TBitmap>();
    b = nb.get();
    SetGraphic(std::move(nb));
  }
  return b;
}

TIcon* TPicture::Icon() {
  // Any other graphic is replaced by a new empty icon, which discards the old one and raises
  // OnChange.
  auto* i = dynamic_cast<TIcon*>(graphic_.get());
  if (!i) {
    auto ni = std::make_unique<TIcon>();
    i = ni.get();
    SetGraphic(std::move(ni));
  }
  return i;
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> g) {
  graphic_ = std::move(g);
  // Changes to the graphic are forwarded as the picture's own OnChange. Each replacement also
  // raises it once.
  if (graphic_) graphic_->OnChange = [this](TGraphicsObject*) { if (OnChange) OnChange(nullptr); };
  if (OnChange) OnChange(nullptr);
}

void TPicture::Assign(const TPicture& other) {
  // Bitmaps and icons are deep-copied by type. Any other graphic is drawn into a new bitmap.
  if (&other == this) return;
  if (!other.graphic_) {
    SetGraphic(nullptr);
  } else if (auto* b = dynamic_cast<const TBitmap*>(other.graphic_.get())) {
    auto nb = std::make_unique<TBitmap>();
    nb->Assign(*b);
    SetGraphic(std::move(nb));
  } else if (auto* i = dynamic_cast<const TIcon*>(other.graphic_.get())) {
    auto ni = std::make_unique<TIcon>();
    ni->Assign(*i);
    SetGraphic(std::move(ni));
  } else {
    auto nb = std::make_unique<TBitmap>();
    nb->Assign(*other.graphic_);
    SetGraphic(std::move(nb));
  }
}

void TPicture::LoadFromFile(const AnsiString& winPath) {
  // The extension is the text after the last dot, lowercased. A path without a dot gets an empty
  // extension and throws.
  size_t dot = winPath.rfind('.');
  AnsiString ext = dot == AnsiString::npos ? "" : AnsiLowerCase(winPath.substr(dot + 1));
  if (ext == "bmp") {
    // Each branch loads into a new object before SetGraphic, so a failed load leaves the current
    // graphic in place.
    auto b = std::make_unique<TBitmap>();
    b->LoadFromFile(winPath);
    SetGraphic(std::move(b));
  } else if (ext == "ico") {
    auto i = std::make_unique<TIcon>();
    i->LoadFromFile(winPath);
    SetGraphic(std::move(i));
  } else if (ext == "jpg" || ext == "jpeg") {
    auto j = std::make_unique<TJPEGImage>();
    j->LoadFromFile(winPath);
    SetGraphic(std::move(j));
  } else {
    throw EInvalidGraphic(A("Unbekannte Bilddateierweiterung (.") + ext + ")");
  }
}
