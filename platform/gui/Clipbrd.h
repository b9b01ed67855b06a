#pragma once
// The clipboard: 8-bit text (CF_TEXT), wide text (CF_UNICODETEXT) and bitmaps.
#include <memory>

#include "platform/gui/Graphics.h"

constexpr unsigned CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13;

class TClipboard {
 public:
  AnsiString AsText() const;  // unmapped characters become "?"
  void SetAsText(const AnsiString& s);
  WideString AsWideText() const;
  void SetAsWideText(const WideString& s);
  bool HasFormat(unsigned format) const;
  void Clear();
  // Copies the clipboard's picture into bmp; false when there is none.
  bool GetBitmap(TBitmap& bmp) const;
  void Assign(const TBitmap& bmp);
};
TClipboard* Clipboard();
