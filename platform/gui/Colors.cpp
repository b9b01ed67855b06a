/*
 * Converts colour values. System-colour references resolve through a fixed table shared by
 * SysColorSupported, GetSysColor and ColorToRGB, including its gap at index 25. Named constants
 * map to and from their identifiers by linear search in the name table, other values go to and
 * from '$'-prefixed hex or decimal text, and StringToColor raises EConvertError on text it cannot
 * read.
 */
#include "platform/gui/Colors.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/Exceptions.h"

namespace {

// The classic scheme; index 25 is not a system colour.
constexpr TColor kSysTable[kSysColorCount] = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    0,                   // (unused)
    RGB(0, 0, 128),      // hot light
    RGB(166, 202, 240),  // gradient active caption
    RGB(192, 192, 192),  // gradient inactive caption
    RGB(10, 36, 106),    // menu highlight
    RGB(212, 208, 200),  // menu bar
};

struct Named { TColor c; const char* name; };
constexpr Named kNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"}, {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"}, {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"}, {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"}, {clNone, "clNone"},
    {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

}  // namespace

// Valid indexes lie inside the table and exclude the unused slot 25.
bool SysColorSupported(int index) { return index >= 0 && index < kSysColorCount && index != 25; }

// An unsupported index yields 0.
TColor GetSysColor(int index) { return SysColorSupported(index) ? kSysTable[index] : 0; }

TColor ColorToRGB(TColor c) {
  // Negative values are system-colour references, and only their low byte picks the entry.
  // Example: a low byte of 15 gives the button face, (212, 208, 200).
  if (c < 0) return GetSysColor(c & 0xFF);
  if (c == clNone) return clBlack;
  if (c == clDefault) return clWhite;
  // Dropping the high byte keeps only the 24 colour bits.
  return c & 0xFFFFFF;
}

bool ColorToIdent(TColor c, AnsiString& ident) {
  // The search stops at the first entry with that value, so table order decides the name when
  // values repeat.
  for (const Named& n : kNames)
    if (n.c == c) { ident = n.name; return true; }
  return false;
}

bool IdentToColor(const AnsiString& ident, TColor& c) {
  // The identifier match ignores case through AnsiSameText.
  for (const Named& n : kNames)
    if (AnsiSameText(ident, n.name)) { c = n.c; return true; }
  return false;
}

AnsiString ColorToString(TColor c) {
  AnsiString s;
  if (ColorToIdent(c, s)) return s;
  char buf[16];
  // Writes eight uppercase hex digits of the unsigned bit pattern. Example: 0x123456 without a
  // name gives "$00123456", which StringToColor reads back.
  std::snprintf(buf, sizeof buf, "$%.8X", unsigned(c));
  return buf;
}

TColor StringToColor(const AnsiString& s) {
  TColor c;
  // Identifiers are tested on the untrimmed text, and only the numeric path trims it.
  if (IdentToColor(s, c)) return c;
  AnsiString t = Trim(s);
  bool hex = false;
  size_t i = 0;
  bool neg = false;
  // The sign comes before any prefix, as in "-$10" or "+0x10".
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) { neg = t[i] == '-'; ++i; }
  if (i < t.size() && t[i] == '$') { hex = true; ++i; }
  else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { hex = true; i += 2; }
  // An empty digit part raises. At most 8 hex or 11 decimal digits are allowed, so v cannot
  // overflow a long long.
  if (i >= t.size() || t.size() - i > (hex ? 8u : 11u))
    throw EConvertError("'" + s + A("' ist kein gültiger Integerwert"));
  long long v = 0;
  for (; i < t.size(); ++i) {
    char ch = t[i];
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (hex && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (hex && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else throw EConvertError("'" + s + A("' ist kein gültiger Integerwert"));
    v = v * (hex ? 16 : 10) + d;
  }
  if (neg) v = -v;
  // Decimal values must fit a signed 32-bit range, while hex takes any 32-bit pattern. Negatives
  // wrap through uint32_t, so "-1" becomes 0xFFFFFFFF.
  if (!hex && (v > 2147483647LL || v < -2147483648LL))
    throw EConvertError("'" + s + A("' ist kein gültiger Integerwert"));
  return TColor(uint32_t(v));
}
