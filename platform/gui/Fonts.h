#pragma once
// The fonts of the system: Windows font names resolved to fonts registered once from
// /usr/share/fonts (Arial, Times New Roman, Courier New -> Liberation Sans/Serif/Mono;
// Tahoma, MS Sans Serif, Small Fonts, Symbol and unknown names -> DejaVu Sans).
#include <string>
#include <vector>

#include "platform/text/AnsiText.h"

// Registers the font files (first call only); false when a file is missing.
bool EnsureFonts();
// The family used for a Windows font name (UTF-8 Qt family name), case-blind.
std::string HostFontFamily(const AnsiString& windowsName);
// True for "Symbol": its 8-bit codes are mapped through SymbolCharToWide.
bool IsSymbolFont(const AnsiString& windowsName);
WideChar SymbolCharToWide(unsigned char c);
WideString SymbolToWide(const AnsiString& codes);
// The font names the screen offers (sorted, case-blind), as Screen.Fonts lists them.
const std::vector<AnsiString>& ScreenFonts();
bool FontInstalled(const AnsiString& name);
