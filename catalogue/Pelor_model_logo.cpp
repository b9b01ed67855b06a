/*
 * Loads the logo from the icon file beside an archive. The file is read whole and tried as an icon
 * only when it starts with the icon header, then as a bitmap. If the file is unreadable or neither
 * load works, the program's icon is copied in, or the picture is cleared when there is none. The
 * returned kind names the path taken.
 */
#include "catalogue/Pelor_model_logo.h"

#include <memory>
#include <string>

#include "catalogue/Pelor_model.h"
#include "platform/gui/Graphics.h"
#include "platform/system/HostFile.h"
#include "platform/system/Paths.h"

namespace {

// The header of an icon file: reserved 0, type 1.
bool HasIconHeader(const std::string& b) {
  return b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0;
}

}  // namespace

TLogoKind LoadArchiveLogo(TPicture& picture, const AnsiString& archivePath, const TIcon* appIcon) {
  std::string bytes;
  if (ReadWholeFile(HostPath(ArchiveIconFile(archivePath)), bytes)) {
    // A file with the icon header that fails to load as an icon is still tried as a bitmap.
    if (HasIconHeader(bytes)) {
      try {
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromBytes(bytes);
        picture.SetGraphic(std::move(icon));
        return TLogoKind::Icon;
      } catch (const EInvalidGraphic&) {
      }
    }
    try {
      auto bmp = std::make_unique<TBitmap>();
      bmp->LoadFromBytes(bytes);
      picture.SetGraphic(std::move(bmp));
      return TLogoKind::Bitmap;
    } catch (const EInvalidGraphic&) {
    }
  }
  if (appIcon) {
    auto icon = std::make_unique<TIcon>();
    icon->Assign(*appIcon);
    picture.SetGraphic(std::move(icon));
  } else {
    picture.SetGraphic(nullptr);
  }
  return TLogoKind::ProgramIcon;
}
