#pragma once
// Message boxes built from the library's own buttons on a TPanelBtn.
#include <memory>

#include "services/tools_msgbox_factory.h"

std::unique_ptr<TMessageBoxParts> MakeLibraryMessageBoxParts();
// Called once at program start: every message box from now on uses these parts.
void UseLibraryMessageBoxParts();
