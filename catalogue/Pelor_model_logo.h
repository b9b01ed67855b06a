#pragma once
// The logo picture of the main window while an archive is open: the archive's icon beside it
// (NAME.plr gives NAME.ICO), shown as an icon or, when the file holds a bitmap, as a bitmap;
// the program icon otherwise.
#include "platform/text/AnsiText.h"

class TPicture;
class TIcon;

enum class TLogoKind { Icon, Bitmap, ProgramIcon };

// Only unreadable pictures fall back to the program icon; other errors pass on.
TLogoKind LoadArchiveLogo(TPicture& Picture, const AnsiString& ArchivePath, const TIcon* AppIcon);
