/*
 * Decodes JPEG data with libjpeg into an RGB image and keeps it as a 24-bit bitmap, which supplies
 * the size and does the drawing. Loading from a file or a stream reads all the bytes and passes
 * them to LoadFromBytes. Decoding fills a local image first, so a failure throws before the held
 * bitmap or the grayscale flag change.
 */
#include "platform/gui/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

#include "platform/gui/QtCanvasBridge.h"
#include "platform/classes/Streams.h"
#include "platform/system/Paths.h"

namespace {

// pub must stay the first member, because OnError casts libjpeg's pointer to it back to the whole
// ErrorMgr.
struct ErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  // Fatal libjpeg errors keep their message and return to the setjmp in Decode, instead of
  // libjpeg's default exit.
  std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr, int) {}

// Decodes into img; false with a message on bad data. No C++ objects with destructors live
// between setjmp and longjmp.
bool Decode(const std::string& bytes, QImage& img, bool& gray, std::string& message) {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.message[0] = 0;
  // This is nonzero only after OnError jumps back; the decompressor is freed and the kept message
  // is returned.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    message = err.message;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Read before the output is forced to RGB, so a grey JPEG still reports Grayscale.
  gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  // Anything other than 3 components, or a side over 32768, is refused before the image is
  // allocated.
  if (cinfo.output_width > 32768 || cinfo.output_height > 32768 || cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    message = "size";
    return false;
  }
  img = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = img.scanLine(int(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

TJPEGImage::TJPEGImage() : bitmap_(std::make_unique<TBitmap>()) {}
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return bitmap_->Width(); }
int TJPEGImage::Height() const { return bitmap_->Height(); }

void TJPEGImage::LoadFromFile(const AnsiString& winPath) {
  std::string host = HostPath(winPath);
  std::ifstream in(host, std::ios::binary);
  if (host.empty() || !in)
    throw EFOpenError(A("Datei ") + winPath + A(" kann nicht geöffnet werden"));
  std::ostringstream ss;
  ss << in.rdbuf();
  LoadFromBytes(ss.str());
}

void TJPEGImage::LoadFromBytes(const std::string& bytes) {
  QImage img;
  bool gray = false;
  std::string message;
  // Empty input never reaches libjpeg and gets the empty-data text instead of a libjpeg message.
  if (bytes.empty() || !Decode(bytes, img, gray, message))
    throw EInvalidGraphic(A("JPEG-Fehler: ") + (message.empty() ? AnsiString("leere Daten") : AnsiString(message)));
  EnsureGuiApplication();
  qtcanvas::SetImage(*bitmap_, img.convertToFormat(QImage::Format_RGB32));
  bitmap_->SetPixelFormat(pf24bit);
  grayscale_ = gray;
  if (OnChange) OnChange(nullptr);
}

void TJPEGImage::LoadFromStream(TStream& s) {
  int64_t n = s.Size() - s.Position();
  std::string b(size_t(std::max<int64_t>(0, n)), '\0');
  // Reads from the current position to the end; when nothing is left, the empty string makes
  // LoadFromBytes throw.
  if (n > 0) s.ReadBuffer(b.data(), n);
  LoadFromBytes(b);
}

void TJPEGImage::DrawOn(TCanvas& canvas, const TRect& dest) const { bitmap_->DrawOn(canvas, dest); }
