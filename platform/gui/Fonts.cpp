/*
 * Maps font names the program asks for to font families registered from files with Qt's font
 * database, and converts 8-bit codes of the symbol font to UTF-16. EnsureFonts registers the file
 * list once. HostFontFamily and FontInstalled both consult the alias table, and ScreenFonts builds
 * a sorted list of its left-hand names once.
 */
#include "platform/gui/Fonts.h"

#include <QFontDatabase>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/gui/QtApp.h"

namespace {

// EnsureFonts registers these in order; a missing file is reported on stderr and makes it return
// false, but the files after it are still tried.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
};

// Each entry pairs a name a caller passes with the Qt family it resolves to, matched case-blind
// through AnsiSameText.
struct Alias { const char* windows; const char* host; };
// The host families map to themselves, so an already resolved name resolves unchanged and also
// appears in ScreenFonts.
const Alias kAliases[] = {
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Small Fonts", "DejaVu Sans"},
    {"Symbol", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    // the host names themselves
    {"DejaVu Sans", "DejaVu Sans"},
    {"Liberation Mono", "Liberation Mono"},
    {"Liberation Sans", "Liberation Sans"},
    {"Liberation Serif", "Liberation Serif"},
};

// Standard Symbol encoding, codes 0x20..0xFF; 0 where the code has no character.
const char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x27E8, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0x0000, 0x27E9, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};

}  // namespace

bool EnsureFonts() {
  static std::once_flag once;
  static bool ok = true;
  // Registration runs a single time even with concurrent callers; later calls return the cached ok
  // and never retry missing files.
  std::call_once(once, [] {
    // The font database needs the application object before the first addApplicationFont.
    EnsureGuiApplication();
    for (const char* f : kFontFiles) {
      // A negative id means the file could not be loaded.
      if (QFontDatabase::addApplicationFont(QString::fromUtf8(f)) < 0) {
        std::fprintf(stderr, "Pelorin: Schrift fehlt: %s\n", f);
        ok = false;
      }
    }
  });
  return ok;
}

std::string HostFontFamily(const AnsiString& windowsName) {
  for (const Alias& a : kAliases)
    if (AnsiSameText(windowsName, a.windows)) return a.host;
  // Any unmatched name, an empty one included, falls back here.
  return "DejaVu Sans";
}

bool IsSymbolFont(const AnsiString& windowsName) { return AnsiSameText(windowsName, "Symbol"); }

WideChar SymbolCharToWide(unsigned char c) {
  // Codes below 0x20 lie before the table and pass through unchanged.
  if (c < 0x20) return c;
  // The table starts at 0x20, so code 0x41 reads entry 0x21 and 0xFF reads the last entry, 223.
  char16_t w = kSymbol[c - 0x20];
  // Codes the table marks with 0 become U+FFFD.
  return w ? w : char16_t(0xFFFD);
}

WideString SymbolToWide(const AnsiString& codes) {
  WideString out;
  out.reserve(codes.size());
  // The cast keeps bytes above 0x7F from going negative and indexing before the table; the result
  // has one unit per input byte.
  for (char c : codes) out.push_back(SymbolCharToWide((unsigned char)c));
  return out;
}

const std::vector<AnsiString>& ScreenFonts() {
  // The static is initialised once, thread-safely per the language, so the returned reference
  // stays valid.
  static const std::vector<AnsiString> names = [] {
    std::vector<AnsiString> v;
    for (const Alias& a : kAliases) v.push_back(a.windows);
    std::sort(v.begin(), v.end(),
              [](const AnsiString& x, const AnsiString& y) { return AnsiCompareText(x, y) < 0; });
    return v;
  }();
  return names;
}

// True only for names in the alias table, although HostFontFamily still resolves any other name to
// the fallback.
bool FontInstalled(const AnsiString& name) {
  for (const AnsiString& n : ScreenFonts())
    if (AnsiSameText(n, name)) return true;
  return false;
}
