#include "resources/Resources_.h"

#include <cstddef>
#include <string>

#include "platform/gui/Resources.h"

extern const unsigned char kToolImgBmp[];
extern const std::size_t kToolImgBmpSize;
extern const unsigned char kPfeilUpBmp[];
extern const std::size_t kPfeilUpBmpSize;
extern const unsigned char kPfeilDoBmp[];
extern const std::size_t kPfeilDoBmpSize;
extern const unsigned char kPfeilNixBmp[];
extern const std::size_t kPfeilNixBmpSize;

namespace {
void Bitmap(const char* name, const unsigned char* data, std::size_t size) {
  RegisterResource(name, TResourceType::Bitmap, std::string(reinterpret_cast<const char*>(data), size));
}
}  // namespace

void RegisterBuiltinResources() {
  Bitmap("TOOLIMG", kToolImgBmp, kToolImgBmpSize);
  // Sort arrows of the list header.
  Bitmap("PFEILUP", kPfeilUpBmp, kPfeilUpBmpSize);
  Bitmap("PFEILDO", kPfeilDoBmp, kPfeilDoBmpSize);
  Bitmap("PFEILNIX", kPfeilNixBmp, kPfeilNixBmpSize);
}
