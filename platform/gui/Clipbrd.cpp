/*
 * Implements TClipboard on the Qt clipboard. Text crosses as UTF-16 in both directions, 8-bit text
 * is converted through the wide form, and bitmaps cross as QImage through the canvas bridge.
 */
#include "platform/gui/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/gui/QtApp.h"
#include "platform/gui/QtCanvasBridge.h"

static QClipboard* Board() {
  // The GUI application is ensured first, because Qt's clipboard needs one.
  EnsureGuiApplication();
  return QGuiApplication::clipboard();
}

AnsiString TClipboard::AsText() const { return WideToAnsi(AsWideText()); }
void TClipboard::SetAsText(const AnsiString& s) { SetAsWideText(AnsiToWide(s)); }

WideString TClipboard::AsWideText() const {
  QString t = Board()->text();
  return WideString(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
}

void TClipboard::SetAsWideText(const WideString& s) {
  Board()->setText(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
}

bool TClipboard::HasFormat(unsigned format) const {
  const QMimeData* m = Board()->mimeData();
  if (!m) return false;
  // Both text formats report hasText and CF_BITMAP reports hasImage; every other number gives
  // false.
  if (format == CF_TEXT || format == CF_UNICODETEXT) return m->hasText();
  if (format == CF_BITMAP) return m->hasImage();
  return false;
}

void TClipboard::Clear() { Board()->clear(); }

bool TClipboard::GetBitmap(TBitmap& bmp) const {
  QImage img = Board()->image();
  if (img.isNull()) return false;
  qtcanvas::SetImage(bmp, img);
  return true;
}

void TClipboard::Assign(const TBitmap& bmp) { Board()->setImage(qtcanvas::ImageOf(bmp)); }

TClipboard* Clipboard() {
  // The single instance is created on the first call.
  static TClipboard c;
  return &c;
}
