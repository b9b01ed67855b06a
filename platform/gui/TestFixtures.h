#pragma once
// Fixtures for the layer's own tests, made with the backend: files and byte forms that the layer
// only reads, and a canvas attached to a foreign painter. Nothing of the program calls these.
#include <functional>
#include <memory>
#include <string>

#include "platform/gui/Graphics.h"

namespace testfixtures {

// Writes the bitmap as a "JPEG", "ICO", "PNG" or "BMP" file; for "ICO" the colour `transparent`
// (when not clNone) becomes fully transparent.
bool SaveBitmapFile(const TBitmap& bmp, const std::string& hostPath, const char* format, int quality = -1,
                    TColor transparent = clNone);

// Bytes packed the way page recordings pack their records (4-byte length + zlib stream).
std::string PackLikeRecordings(const std::string& bytes);

// Paints through a canvas attached to a painter of a white w x h picture at `origin`, clipped to
// `clip` (canvas coordinates); `draw` runs while attached. Returns the picture; secondAttachRefused
// tells whether a second attach during painting was refused.
std::unique_ptr<TBitmap> PaintOnForeignPicture(int w, int h, TPoint origin, TRect clip,
                                               const std::function<void(TCanvas&)>& draw,
                                               bool* secondAttachRefused);

}  // namespace testfixtures
