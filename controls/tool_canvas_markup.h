#pragma once
// One-line markup text: "°(" keywords (bold, italic, colours, font size and name, sub- and
// superscript, symbols, the time), "°." dotted words and TAB stops 116 pixels apart.
// TmyCanvas::MarkupTextDraw (controls/tool_canvas_.h) renders the same language on a surface.
#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"

constexpr int kMarkupTabWidth = 116;
// Written right after a "°" that is text: that "°" starts no markup. Both renderers drop the
// mark itself; it is never drawn or measured.
constexpr char16_t kMarkupLiteralMark = 0x2060;

// Draws (width >= 0 on entry) or only measures (width < 0) at (x, y + 2); nullptr draws on the
// main window's canvas. Returns the advance in width and the line height in height. Drawing
// leaves the markup's font changes on the canvas; measuring puts the font back.
void DrawMarkupText(TCanvas* canvas, int x, int y, const WideString& text, int& width, int& height);
int MarkupTextWidth(TCanvas* canvas, const WideString& text);
int MarkupTextHeight(TCanvas* canvas, const WideString& text);

// The text cut to maxWidth pixels with "..." ("..." alone below 10 pixels).
WideString ShortenTextToWidth(TCanvas* canvas, const WideString& text, int maxWidth);

// Symbol-font code of a markup keyword (lower case), 0 when it names no symbol.
unsigned char MarkupSymbolCode(const WideString& keyword);
