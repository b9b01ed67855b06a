// A picture line of a print job for the print tests.
#pragma once

#include <string>

#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"

namespace testsupport {

// "°GX" line of a green picture of w x h pixels, its BMP bytes escaped as jobs carry them.
inline AnsiString PictureLine(const std::string& name, int w, int h) {
  TBitmap b(w, h);
  b.Canvas()->FloodFillRect(TRect{0, 0, w, h}, clGreen);
  AnsiString esc;
  for (char c : b.SaveToBytes()) {
    switch (c) {
      case '\0': esc += "\\0"; break;
      case '\\': esc += "\\\\"; break;
      case '\n': esc += "\\n"; break;
      case '\r': esc += "\\r"; break;
      default: esc += c;
    }
  }
  return A("°GX") + name + "|BMP|" + esc;
}

}  // namespace testsupport
