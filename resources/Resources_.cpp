#include "resources/Resources_.h"

#include <cstddef>
#include <string>

#include "platform/gui/Resources.h"

extern const unsigned char kToolImgBmp[];
extern const std::size_t kToolImgBmpSize;

void RegisterBuiltinResources() {
  RegisterResource("TOOLIMG", TResourceType::Bitmap,
                   std::string(reinterpret_cast<const char*>(kToolImgBmp), kToolImgBmpSize));
}
