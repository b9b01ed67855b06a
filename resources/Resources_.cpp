/*
 * Registers the program's embedded bitmaps and icon with the resource registry under fixed names,
 * and serves the icon's PNG sizes on request. The data arrays and their lengths are defined
 * elsewhere; both helpers copy exactly that many bytes into a std::string.
 * RegisterBuiltinResources also makes MAINICON the application icon when none is loaded yet. It
 * then hands ProgramIconPng itself to the association code as its icon source.
 */
#include "resources/Resources_.h"

#include <cstddef>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/Resources.h"
#include "platform/system/Registry.h"

extern const unsigned char kToolImgBmp[];
extern const std::size_t kToolImgBmpSize;
extern const unsigned char kPfeilUpBmp[];
extern const std::size_t kPfeilUpBmpSize;
extern const unsigned char kPfeilDoBmp[];
extern const std::size_t kPfeilDoBmpSize;
extern const unsigned char kPfeilNixBmp[];
extern const std::size_t kPfeilNixBmpSize;
extern const unsigned char kPelorinIco[];
extern const std::size_t kPelorinIcoSize;
extern const unsigned char kPelorin16Png[];
extern const std::size_t kPelorin16PngSize;
extern const unsigned char kPelorin32Png[];
extern const std::size_t kPelorin32PngSize;
extern const unsigned char kPelorin48Png[];
extern const std::size_t kPelorin48PngSize;
extern const unsigned char kPelorin256Png[];
extern const std::size_t kPelorin256PngSize;

namespace {
void Bitmap(const char* name, const unsigned char* data, std::size_t size) {
  RegisterResource(name, TResourceType::Bitmap, std::string(reinterpret_cast<const char*>(data), size));
}
// Copying by explicit length keeps any zero bytes inside the image data, which a C-string
// constructor would cut at.
std::string Bytes(const unsigned char* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
}  // namespace

std::string ProgramIconPng(int px) {
  switch (px) {
    case 16: return Bytes(kPelorin16Png, kPelorin16PngSize);
    case 32: return Bytes(kPelorin32Png, kPelorin32PngSize);
    case 48: return Bytes(kPelorin48Png, kPelorin48PngSize);
    case 256: return Bytes(kPelorin256Png, kPelorin256PngSize);
    default: return std::string();
  }
}

void RegisterBuiltinResources() {
  Bitmap("TOOLIMG", kToolImgBmp, kToolImgBmpSize);
  // Sort arrows of the list header.
  Bitmap("PFEILUP", kPfeilUpBmp, kPfeilUpBmpSize);
  Bitmap("PFEILDO", kPfeilDoBmp, kPfeilDoBmpSize);
  Bitmap("PFEILNIX", kPfeilNixBmp, kPfeilNixBmpSize);
  // The program icon: the application's, and the one the desktop entries get.
  RegisterResource("MAINICON", TResourceType::Icon, Bytes(kPelorinIco, kPelorinIcoSize));
  // Only an empty icon is replaced, so an icon the application already has is kept.
  if (Application()->Icon()->Empty()) Application()->Icon()->LoadFromResourceName("MAINICON");
  SetAssociationIconSource(ProgramIconPng);
}
