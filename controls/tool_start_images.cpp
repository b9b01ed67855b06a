/*
 * Holds the one shared image list of tool pictures: LoadToolImages creates it once, hands it to
 * the style and fills it from a bitmap strip, and FreeToolImages detaches it from the style before
 * deleting it.
 */
#include <exception>

#include "controls/tool_start_bild.h"
#include "services/tools_style.h"

TImageList* ToolImages = nullptr;

void LoadToolImages() {
  if (!ToolImages) ToolImages = new TImageList(kToolImageSize, kToolImageSize);
  Stil.Images = ToolImages;
  try {
    TBitmap strip;
    strip.LoadFromResourceName("TOOLIMG");
    // The top-left pixel's color marks transparency for the whole strip.
    TColor mask = strip.Canvas()->Pixels(0, 0);
    ToolImages->AddMasked(strip, mask);
  } catch (const std::exception&) {
    // A strip that cannot be read leaves the list as far as it got.
  }
}

void FreeToolImages() {
  if (Stil.Images == ToolImages) Stil.Images = nullptr;
  delete ToolImages;
  ToolImages = nullptr;
}

std::unique_ptr<TIcon> GetBildIcon(tbild b) {
  auto icon = std::make_unique<TIcon>();
  int cell = BildToImageIndex(b, 0);
  if (ToolImages && cell >= 0) ToolImages->GetIcon(cell, *icon);
  return icon;
}
