// Builds the image strip "TOOLIMG" (341 cells of 16 x 16, mask colour in the top-left pixel)
// from the cell table toolimg_cells.txt: pictures of the Tango icon set where one fits, drawn
// glyphs, shapes and badges elsewhere. Run by hand after a change of the table:
//   MakeToolImg <table> <tango 16x16 folder> <out.bmp> [preview.png]
// The strip is checked in, so the build never needs the icon package.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/Graphics.h"
#include "platform/text/AnsiText.h"

namespace {

// The strip is kCells cells side by side, 341 x 16 = 5456 pixels wide and 16 high; cell i covers x
// 16 * i to 16 * i + 15.
constexpr int kCells = 341, kSize = 16;
// Every pixel no item covers keeps this colour; main writes it into pixel (0, 0) at the end as the
// strip's mask colour.
constexpr TColor kMask = RGB(255, 0, 255);
constexpr TColor kBehind = RGB(240, 240, 240);  // background that half-covered pixels blend with

// Set by main from argv[2] before any cell is composed; Tango painters read it only when they run.
std::string g_tango;

// Keeps empty pieces and always returns at least one: "a::b" gives "a", "", "b", and an empty
// string gives one empty piece, so callers may read element 0 without a check.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) { out.push_back(cur); cur.clear(); } else cur += c;
  }
  out.push_back(cur);
  return out;
}

// Accepts only the form "#rrggbb" of exactly seven characters, e.g. "#3465a4" gives RGB(0x34,
// 0x65, 0xa4); any other length or missing '#' gives black.
TColor ParseColor(const std::string& s) {
  if (s.size() == 7 && s[0] == '#') {
    unsigned v = std::stoul(s.substr(1), nullptr, 16);
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  }
  return clBlack;
}

// A file that cannot be opened yields an empty string, which Tango treats as a missing icon.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

using Painter = std::function<void(TCanvas&)>;

// Resets the style to solid each time, so a dotted pen set by an earlier shape does not carry over
// into the next one.
void Pen(TCanvas& c, TColor col, int w = 1) {
  c.Pen()->SetColor(col);
  c.Pen()->SetWidth(w);
  c.Pen()->SetStyle(psSolid);
}
void Fill(TCanvas& c, TColor col) {
  c.Brush()->SetColor(col);
  c.Brush()->SetStyle(bsSolid);
}
// The end pixel is set explicitly so the stroke always includes (x2, y2), whatever the canvas does
// with the last point of LineTo.
void Line(TCanvas& c, int x1, int y1, int x2, int y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
  c.SetPixels(x2, y2, c.Pen()->Color());
}
// Rectangle paints with both tools, so fill and frame are set first; passing the same colour twice
// gives a solid block, as the badges do.
void Box(TCanvas& c, int l, int t, int r, int b, TColor fill, TColor frame) {
  Fill(c, fill);
  Pen(c, frame);
  c.Rectangle(l, t, r, b);
}
void Poly(TCanvas& c, std::vector<TPoint> pts, TColor fill, TColor frame) {
  Fill(c, fill);
  Pen(c, frame);
  c.Polygon(pts);
}

// A glyph or short text, centred (dx, dy moves it).
Painter Glyph(const std::string& utf8, TColor col, int px, bool bold, int dx, int dy) {
  // Centres by the measured extent: text 8 wide and 11 high lands at x = (16 - 8) / 2 + dx = 4 +
  // dx and y = 2 + dy. The brush is cleared so only the letters are painted, not a background box.
  return [=](TCanvas& c) {
    c.Font()->SetName("Tahoma");
    c.Font()->SetHeight(-px);
    c.Font()->SetStyle(bold ? fsBold : 0);
    c.Font()->SetColor(col);
    c.Brush()->SetStyle(bsClear);
    WideString w = Utf8ToWide(utf8);
    TSize e = c.TextExtentW(w);
    c.TextOutW((kSize - e.cx) / 2 + dx, (kSize - e.cy) / 2 + dy, w);
  };
}

Painter Tango(const std::string& name) {
  // The file is read every time the painter runs; Compose runs each painter twice, so a missing
  // icon is reported twice per use.
  return [=](TCanvas& c) {
    std::string bytes = ReadFile(g_tango + "/" + name + ".png");
    if (bytes.empty()) {
      std::fprintf(stderr, "missing tango icon %s\n", name.c_str());
      return;
    }
    TIcon icon;
    icon.LoadFromBytes(bytes);
    c.StretchDraw(TRect{0, 0, kSize, kSize}, icon);
  };
}

// Arrow in one of four directions, from (x, y) with length n.
void Arrow(TCanvas& c, char dir, int cx, int cy, int n, TColor col) {
  Pen(c, col);
  Fill(c, col);
  // The head reaches h = n / 2 from the centre, and a shaft three pixels thick runs h the other
  // way: 'r' at (8, 8) with n = 12 gives a triangle from x 8 to its tip at 14 and a shaft
  // rectangle from (2, 7) to (8, 10). Any other letter sets pen and brush but draws nothing.
  int h = n / 2;
  switch (dir) {
    case 'l': c.Polygon({{cx - h, cy}, {cx, cy - h}, {cx, cy + h}}); c.FillRect(TRect{cx, cy - 1, cx + h + 1, cy + 2}); break;
    case 'r': c.Polygon({{cx + h, cy}, {cx, cy - h}, {cx, cy + h}}); c.FillRect(TRect{cx - h, cy - 1, cx, cy + 2}); break;
    case 'u': c.Polygon({{cx, cy - h}, {cx - h, cy}, {cx + h, cy}}); c.FillRect(TRect{cx - 1, cy, cx + 2, cy + h + 1}); break;
    case 'd': c.Polygon({{cx, cy + h}, {cx - h, cy}, {cx + h, cy}}); c.FillRect(TRect{cx - 1, cy - h, cx + 2, cy}); break;
  }
}

// Small marks in the lower right corner.
Painter Badge(const std::string& kind) {
  return [=](TCanvas& c) {
    const TColor red = RGB(204, 0, 0), green = RGB(40, 150, 20), blue = RGB(32, 74, 135);
    if (kind == "x") {
      Box(c, 8, 8, 16, 16, red, red);
      Pen(c, clWhite);
      Line(c, 10, 10, 13, 13);
      Line(c, 13, 10, 10, 13);
    } else if (kind == "ok") {
      Box(c, 8, 8, 16, 16, green, green);
      Pen(c, clWhite);
      Line(c, 9, 12, 11, 14);
      Line(c, 11, 14, 14, 9);
    } else if (kind == "plus" || kind == "minus") {
      TColor col = kind == "plus" ? green : red;
      Box(c, 8, 8, 16, 16, col, col);
      Fill(c, clWhite);
      c.FillRect(TRect{9, 11, 15, 13});
      if (kind == "plus") c.FillRect(TRect{11, 9, 13, 15});
    } else if (kind == "excl") {
      Box(c, 9, 7, 15, 16, RGB(252, 233, 79), RGB(196, 160, 0));
      Fill(c, clBlack);
      c.FillRect(TRect{11, 8, 13, 13});
      c.FillRect(TRect{11, 14, 13, 15});
    } else if (kind == "in") {
      Arrow(c, 'l', 12, 12, 8, green);
    } else if (kind == "out") {
      Arrow(c, 'r', 12, 12, 8, blue);
    } else if (kind == "up") {
      Arrow(c, 'u', 12, 12, 8, red);
    } else if (kind == "down") {
      Arrow(c, 'd', 12, 12, 8, blue);
    } else if (kind == "clock") {
      Box(c, 8, 8, 16, 16, clWhite, blue);
      Fill(c, clWhite);
      Pen(c, blue);
      c.Ellipse(7, 7, 16, 16);
      Line(c, 11, 9, 11, 11);
      Line(c, 11, 11, 13, 11);
    } else if (kind == "star") {
      Poly(c, {{12, 7}, {13, 10}, {16, 10}, {14, 12}, {15, 15}, {12, 13}, {9, 15}, {10, 12}, {8, 10}, {11, 10}},
           RGB(252, 200, 0), RGB(196, 140, 0));
    } else if (kind.rfind("num", 0) == 0) {
      // rfind with position 0 tests for a prefix: "num12" draws "12" in white on a blue box,
      // nudged 4 pixels right and down from the cell centre.
      Box(c, 8, 7, 16, 16, blue, blue);
      Glyph(kind.substr(3), clWhite, 9, true, 4, 4)(c);
    } else if (kind.rfind("dot", 0) == 0) {
      // The text after "dot" is read as a colour, so "dot#cc0000" gives a red disc and any other
      // text after it gives a black one.
      TColor col = ParseColor(kind.substr(3));
      Pen(c, RGB(46, 52, 54));
      Fill(c, col);
      c.Ellipse(8, 8, 16, 16);
    }
  };
}

// One-pixel-high bars, the first at top and each next one step lower; each span gives the left and
// right edge of one bar.
void Lines(TCanvas& c, const std::vector<std::pair<int, int>>& spans, int top, int step, TColor col) {
  Fill(c, col);
  int y = top;
  for (auto [l, r] : spans) {
    c.FillRect(TRect{l, y, r, y + 1});
    y += step;
  }
}

void Table(TCanvas& c, int l, int t, int r, int b, int cols, int rows) {
  Box(c, l, t, r, b, clWhite, RGB(85, 87, 83));
  Pen(c, RGB(136, 138, 133));
  // Inner lines sit at even fractions of the size: l = 1, r = 15 and three columns give x = 1 + 14
  // / 3 = 5 and 1 + 28 / 3 = 10.
  for (int i = 1; i < cols; ++i) Line(c, l + (r - l) * i / cols, t, l + (r - l) * i / cols, b - 1);
  for (int i = 1; i < rows; ++i) Line(c, l, t + (b - t) * i / rows, r - 1, t + (b - t) * i / rows);
}

// Shapes drawn without a source icon.
Painter Shape(const std::string& kind, TColor col) {
  return [=](TCanvas& c) {
    const TColor dark = RGB(46, 52, 54), grey = RGB(136, 138, 133);
    auto is = [&](const char* k) { return kind == k; };
    if (is("arrowl") || is("arrowr") || is("arrowu") || is("arrowd")) {
      // kind[5] is the letter after "arrow" or "small" and names the direction; for "fastl" and
      // "fastr" the letter is kind[4].
      Arrow(c, kind[5], 8, 8, 12, col);
    } else if (is("smalll") || is("smallr") || is("smallu") || is("smalld")) {
      Arrow(c, kind[5], 8, 8, 8, col);
    } else if (is("fastl") || is("fastr")) {
      Arrow(c, kind[4], 5, 8, 8, col);
      Arrow(c, kind[4], 11, 8, 8, col);
    } else if (is("rect")) {
      Box(c, 2, 3, 14, 13, clWhite, col);
    } else if (is("circle")) {
      Fill(c, clWhite); Pen(c, col); c.Ellipse(2, 2, 14, 14);
    } else if (is("line")) {
      Pen(c, col, 2); Line(c, 2, 13, 13, 2);
    } else if (is("point")) {
      Fill(c, col); Pen(c, col); c.Ellipse(5, 5, 11, 11);
    } else if (is("cloud")) {
      Fill(c, clWhite); Pen(c, col);
      c.Ellipse(1, 6, 8, 13); c.Ellipse(5, 3, 12, 10); c.Ellipse(8, 6, 15, 13);
      Pen(c, clWhite); Fill(c, clWhite); c.FillRect(TRect{4, 8, 12, 12});
      Pen(c, col); Line(c, 4, 12, 11, 12);
    } else if (is("table")) {
      Table(c, 1, 2, 15, 14, 3, 3);
    } else if (is("rowadd0") || is("rowadd1") || is("rowdel") || is("coladd0") || is("coladd1") ||
               is("coldel") || is("merge") || is("split")) {
      Table(c, 1, 1, 12, 12, 3, 3);
      Fill(c, RGB(114, 159, 207));
      if (is("rowadd0")) c.FillRect(TRect{2, 2, 11, 4});
      if (is("rowadd1")) c.FillRect(TRect{2, 9, 11, 11});
      if (is("coladd0")) c.FillRect(TRect{2, 2, 4, 11});
      if (is("coladd1")) c.FillRect(TRect{9, 2, 11, 11});
      if (is("rowdel")) c.FillRect(TRect{2, 5, 11, 8});
      if (is("coldel")) c.FillRect(TRect{5, 2, 8, 11});
      if (is("merge")) { Fill(c, clWhite); c.FillRect(TRect{2, 5, 11, 8}); Fill(c, RGB(114, 159, 207)); c.FillRect(TRect{3, 6, 10, 7}); }
      if (is("split")) { Pen(c, RGB(204, 0, 0)); Line(c, 6, 1, 6, 11); }
      // The delete kinds get a minus badge and the add kinds a plus; merge and split pass a kind
      // that matches no Badge branch, so they get no badge.
      Badge(kind == "rowdel" || kind == "coldel" ? "minus" : kind == "merge" || kind == "split" ? "" : "plus")(c);
    } else if (kind.rfind("border", 0) == 0) {
      Pen(c, grey);
      // The frame is drawn dotted in grey, then the pen goes back to solid and the named side is
      // painted as a two-pixel bar; a kind starting with "border" that names no side keeps only
      // the dotted frame.
      c.Pen()->SetStyle(psDot);
      Fill(c, clWhite);
      c.Rectangle(2, 2, 14, 14);
      c.Pen()->SetStyle(psSolid);
      Fill(c, dark);
      if (is("borderl")) c.FillRect(TRect{2, 2, 4, 14});
      if (is("borderr")) c.FillRect(TRect{12, 2, 14, 14});
      if (is("bordert")) c.FillRect(TRect{2, 2, 14, 4});
      if (is("borderb")) c.FillRect(TRect{2, 12, 14, 14});
    } else if (is("valignt") || is("valignc") || is("valignb")) {
      Box(c, 1, 1, 15, 15, clWhite, grey);
      // The two dark bars start at y 3, 6 or 9, and the coloured bar sits four rows below the
      // first.
      int t = is("valignt") ? 3 : is("valignc") ? 6 : 9;
      Lines(c, {{3, 13}, {3, 13}}, t, 2, dark);
      Fill(c, col);
      c.FillRect(TRect{3, t + 4, 10, t + 5});
    } else if (is("listnum") || is("listdot")) {
      for (int i = 0; i < 3; ++i) {
        int y = 2 + i * 5;
        if (is("listdot")) { Fill(c, col); Pen(c, col); c.Ellipse(1, y, 4, y + 3); }
        else Glyph(std::to_string(i + 1), col, 6, true, -5, -5 + i * 5)(c);
        Fill(c, dark);
        c.FillRect(TRect{6, y + 1, 15, y + 2});
      }
    } else if (is("width") || is("height")) {
      Pen(c, col);
      if (is("width")) { Arrow(c, 'l', 4, 8, 6, col); Arrow(c, 'r', 12, 8, 6, col); Fill(c, dark); c.FillRect(TRect{1, 3, 2, 13}); c.FillRect(TRect{14, 3, 15, 13}); }
      else { Arrow(c, 'u', 8, 4, 6, col); Arrow(c, 'd', 8, 12, 6, col); Fill(c, dark); c.FillRect(TRect{3, 1, 13, 2}); c.FillRect(TRect{3, 14, 13, 15}); }
    } else if (is("win") || is("winmin") || is("winmax") || is("wincascade") || is("winicon") ||
               is("form") || is("formsave")) {
      // Each window is a white box with a three-pixel title bar along its top edge.
      auto window = [&](int l, int t, int r, int b) {
        Box(c, l, t, r, b, clWhite, RGB(32, 74, 135));
        Fill(c, RGB(52, 101, 164));
        c.FillRect(TRect{l, t, r, t + 3});
      };
      if (is("wincascade")) { window(1, 1, 11, 10); window(5, 5, 15, 15); }
      else window(1, 2, 15, 14);
      Fill(c, dark);
      if (is("winmin")) c.FillRect(TRect{4, 11, 12, 13});
      if (is("winmax")) { Pen(c, dark); Fill(c, clWhite); c.Rectangle(4, 6, 12, 12); c.FillRect(TRect{4, 6, 12, 7}); }
      if (is("winicon")) { Fill(c, RGB(252, 175, 62)); c.FillRect(TRect{3, 7, 8, 12}); }
      if (is("form")) { Box(c, 3, 6, 13, 8, clWhite, grey); Box(c, 3, 9, 13, 11, clWhite, grey); }
      // Reads the save icon from the Tango folder at paint time and lays it over the window.
      if (is("formsave")) Tango("actions/document-save")(c);
    } else if (is("zoomh") || is("zoomw") || is("zoomfit") || is("zoom1")) {
      Box(c, 2, 1, 14, 15, clWhite, grey);
      if (is("zoomh")) { Arrow(c, 'u', 8, 4, 6, col); Arrow(c, 'd', 8, 11, 6, col); }
      if (is("zoomw")) { Arrow(c, 'l', 5, 8, 6, col); Arrow(c, 'r', 11, 8, 6, col); }
      if (is("zoomfit")) { Pen(c, col); Fill(c, col); c.FillRect(TRect{4, 3, 12, 13}); }
      if (is("zoom1")) Glyph("1:1", col, 7, true, 0, 0)(c);
    } else if (is("raster")) {
      Pen(c, grey);
      // Lines at 1, 4, 7, 10 and 13 in both directions form the grid.
      for (int i = 1; i < 16; i += 3) { Line(c, i, 1, i, 14); Line(c, 1, i, 14, i); }
    } else if (is("pageedge")) {
      Box(c, 2, 1, 14, 15, clWhite, grey);
      Pen(c, col);
      c.Pen()->SetStyle(psDot);
      Fill(c, clWhite);
      c.Brush()->SetStyle(bsClear);
      c.Rectangle(4, 3, 12, 13);
    } else if (is("bars")) {
      Fill(c, RGB(52, 101, 164)); c.FillRect(TRect{2, 8, 5, 15});
      Fill(c, RGB(115, 210, 22)); c.FillRect(TRect{6, 4, 9, 15});
      Fill(c, RGB(204, 0, 0)); c.FillRect(TRect{10, 1, 13, 15});
      Fill(c, dark); c.FillRect(TRect{1, 15, 15, 16});
    } else if (is("trend-up") || is("trend-flat") || is("trend-down")) {
      Pen(c, col, 2);
      if (is("trend-up")) { Line(c, 2, 13, 12, 3); Arrow(c, 'u', 12, 4, 6, col); }
      if (is("trend-flat")) { Line(c, 2, 8, 11, 8); Arrow(c, 'r', 12, 8, 6, col); }
      if (is("trend-down")) { Line(c, 2, 3, 12, 13); Arrow(c, 'd', 12, 12, 6, col); }
    } else if (is("prio")) {
      Box(c, 6, 1, 10, 11, col, col);
      c.FillRect(TRect{6, 12, 10, 15});
    } else if (is("separator")) {
      Fill(c, grey); c.FillRect(TRect{7, 1, 8, 15}); Fill(c, clWhite); c.FillRect(TRect{8, 1, 9, 15});
    } else if (is("dropdown")) {
      Box(c, 1, 3, 15, 13, clWhite, grey);
      Fill(c, RGB(211, 215, 207)); c.FillRect(TRect{9, 4, 14, 12});
      Arrow(c, 'd', 11, 8, 4, dark);
    } else if (is("filter")) {
      Poly(c, {{1, 2}, {14, 2}, {9, 8}, {9, 14}, {6, 12}, {6, 8}}, col, dark);
    } else if (is("group")) {
      Box(c, 1, 1, 15, 6, RGB(211, 215, 207), dark);
      Lines(c, {{4, 15}, {4, 15}, {4, 15}}, 8, 3, dark);
    } else if (is("expand") || is("collapse")) {
      Box(c, 3, 3, 13, 13, clWhite, grey);
      Fill(c, dark);
      c.FillRect(TRect{5, 7, 11, 9});
      if (is("expand")) c.FillRect(TRect{7, 5, 9, 11});
    } else if (is("mirror")) {
      Poly(c, {{7, 2}, {7, 13}, {1, 13}}, RGB(114, 159, 207), RGB(32, 74, 135));
      Poly(c, {{9, 2}, {9, 13}, {15, 13}}, clWhite, RGB(32, 74, 135));
      Pen(c, RGB(204, 0, 0)); c.Pen()->SetStyle(psDot); Line(c, 8, 0, 8, 15);
    } else if (is("scale")) {
      Box(c, 1, 7, 9, 15, clWhite, grey);
      Box(c, 1, 1, 15, 15, bsClear == 0 ? clWhite : clWhite, col);
      Box(c, 1, 7, 9, 15, RGB(114, 159, 207), RGB(32, 74, 135));
      Arrow(c, 'u', 12, 4, 5, col);
    } else if (is("swatch")) {
      Fill(c, RGB(204, 0, 0)); c.FillRect(TRect{1, 1, 8, 8});
      Fill(c, RGB(115, 210, 22)); c.FillRect(TRect{8, 1, 15, 8});
      Fill(c, RGB(52, 101, 164)); c.FillRect(TRect{1, 8, 8, 15});
      Fill(c, RGB(252, 233, 79)); c.FillRect(TRect{8, 8, 15, 15});
    } else if (is("tofront") || is("toback")) {
      TColor a = RGB(114, 159, 207), b = RGB(252, 175, 62);
      if (is("tofront")) { Box(c, 1, 1, 10, 10, clWhite, grey); Box(c, 6, 6, 15, 15, b, RGB(206, 92, 0)); }
      else { Box(c, 1, 1, 10, 10, a, RGB(32, 74, 135)); Box(c, 6, 6, 15, 15, clWhite, grey); }
    } else if (is("todo")) {
      Box(c, 2, 1, 14, 15, clWhite, grey);
      for (int i = 0; i < 3; ++i) { Box(c, 4, 3 + i * 4, 7, 6 + i * 4, clWhite, dark); Fill(c, grey); c.FillRect(TRect{8, 4 + i * 4, 13, 5 + i * 4}); }
    } else if (is("status")) {
      Fill(c, col); Pen(c, RGB(46, 52, 54)); c.Ellipse(2, 2, 14, 14);
    } else if (is("magnet")) {
      Pen(c, RGB(204, 0, 0), 3);
      c.Brush()->SetStyle(bsClear);
      // With the brush cleared, only the arc's band in the three-pixel pen is painted; the bars
      // below form the legs and their grey tips.
      c.Arc(2, 1, 14, 13, 14, 7, 2, 7);
      Fill(c, RGB(204, 0, 0)); c.FillRect(TRect{2, 7, 5, 12}); c.FillRect(TRect{11, 7, 14, 12});
      Fill(c, RGB(186, 189, 182)); c.FillRect(TRect{2, 12, 5, 15}); c.FillRect(TRect{11, 12, 14, 15});
    } else if (is("phone")) {
      Poly(c, {{2, 4}, {5, 2}, {7, 5}, {5, 7}, {9, 11}, {11, 9}, {14, 11}, {12, 14}, {9, 14}, {2, 7}}, col, dark);
    } else if (is("handy")) {
      Box(c, 4, 1, 12, 15, RGB(85, 87, 83), dark);
      Box(c, 5, 3, 11, 8, RGB(114, 159, 207), RGB(32, 74, 135));
      Fill(c, RGB(211, 215, 207));
      for (int r = 0; r < 2; ++r) for (int k = 0; k < 3; ++k) c.FillRect(TRect{5 + k * 2, 9 + r * 2, 6 + k * 2, 10 + r * 2});
    } else if (is("cake")) {
      Box(c, 2, 8, 14, 15, RGB(252, 175, 62), RGB(206, 92, 0));
      Box(c, 2, 8, 14, 10, RGB(255, 255, 255), RGB(206, 92, 0));
      Fill(c, RGB(173, 127, 168));
      for (int x : {4, 8, 12}) { c.FillRect(TRect{x - 1, 4, x, 8}); c.SetPixels(x - 1, 2, RGB(245, 121, 0)); c.SetPixels(x - 1, 3, RGB(252, 233, 79)); }
    } else if (is("car")) {
      Poly(c, {{1, 8}, {4, 4}, {11, 4}, {14, 8}, {15, 12}, {1, 12}}, col, dark);
      Box(c, 5, 5, 10, 8, RGB(211, 215, 207), dark);
      Fill(c, dark); Pen(c, dark); c.Ellipse(2, 10, 6, 14); c.Ellipse(10, 10, 14, 14);
    } else if (is("bank")) {
      Poly(c, {{1, 5}, {8, 1}, {15, 5}}, RGB(211, 215, 207), dark);
      Fill(c, RGB(136, 138, 133));
      for (int x : {2, 6, 10, 13}) c.FillRect(TRect{x, 6, x + 2, 13});
      Fill(c, dark); c.FillRect(TRect{1, 13, 15, 15});
    } else if (is("clock") || is("stopwatch")) {
      // The stopwatch's dial starts two rows lower to leave room for its button on top.
      int top = is("stopwatch") ? 3 : 1;
      Fill(c, clWhite); Pen(c, dark); c.Ellipse(1, top, 15, top + 14);
      Pen(c, col); Line(c, 8, top + 7, 8, top + 3); Line(c, 8, top + 7, 11, top + 7);
      if (is("stopwatch")) { Fill(c, dark); c.FillRect(TRect{7, 0, 9, 3}); }
    } else if (is("tag")) {
      Poly(c, {{1, 1}, {8, 1}, {15, 8}, {8, 15}, {1, 8}}, col, RGB(143, 89, 2));
      Fill(c, clWhite); Pen(c, RGB(143, 89, 2)); c.Ellipse(3, 3, 7, 7);
    } else if (is("eye")) {
      Fill(c, clWhite); Pen(c, dark); c.Ellipse(0, 4, 16, 13);
      Fill(c, col); Pen(c, col); c.Ellipse(5, 4, 11, 13);
      Fill(c, clBlack); c.FillRect(TRect{7, 7, 9, 10});
    } else if (is("key")) {
      Fill(c, col); Pen(c, RGB(143, 89, 2)); c.Ellipse(1, 2, 8, 9);
      Fill(c, clWhite); c.FillRect(TRect{3, 4, 5, 6});
      Fill(c, col); c.FillRect(TRect{7, 5, 15, 7}); c.FillRect(TRect{12, 7, 14, 10}); c.FillRect(TRect{9, 7, 11, 9});
    } else if (is("join")) {
      Pen(c, col, 2); Line(c, 2, 2, 7, 8); Line(c, 2, 14, 7, 8);
      Arrow(c, 'r', 11, 8, 8, col);
    } else if (is("logo")) {
      Fill(c, RGB(52, 101, 164)); Pen(c, RGB(32, 74, 135)); c.Ellipse(1, 1, 15, 15);
      Glyph("P", clWhite, 11, true, 0, 0)(c);
    }
  };
}

// A spec is "kind:rest", split at the first colon only, so "tango:actions/document-save" keeps its
// path whole. Shapes take "shape:name[:#colour]", defaulting to RGB(32, 74, 135); glyphs take "g"
// or "b" (bold) with text, colour, size in pixels (default 14) and an offset "dx,dy", e.g.
// "b:A:#cc0000:10:1,-1". Numbers go through std::stoi, which throws on text that is not a number.
Painter Item(const std::string& spec) {
  size_t colon = spec.find(':');
  std::string kind = spec.substr(0, colon);
  std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (kind == "tango") return Tango(rest);
  if (kind == "badge") return Badge(rest);
  if (kind == "shape") {
    auto p = Split(rest, ':');
    return Shape(p[0], p.size() > 1 ? ParseColor(p[1]) : RGB(32, 74, 135));
  }
  if (kind == "g" || kind == "b") {  // glyph, bold glyph: text:colour[:px[:dx,dy]]
    auto p = Split(rest, ':');
    int px = p.size() > 2 ? std::stoi(p[2]) : 14;
    int dx = 0, dy = 0;
    if (p.size() > 3) {
      auto d = Split(p[3], ',');
      dx = std::stoi(d[0]);
      dy = d.size() > 1 ? std::stoi(d[1]) : 0;
    }
    return Glyph(p[0], p.size() > 1 ? ParseColor(p[1]) : clBlack, px, kind == "b", dx, dy);
  }
  // An unknown kind is reported and yields a painter that draws nothing, so the run goes on.
  std::fprintf(stderr, "unknown item %s\n", spec.c_str());
  return [](TCanvas&) {};
}

// Paints the item on white and on black, recovers coverage and colour, and lays it over the
// cell; half-covered pixels blend with a light grey, uncovered ones keep the cell.
void Compose(TBitmap& cell, const Painter& p) {
  // Both copies start from opposite backgrounds: a pixel the item paints fully looks the same on
  // both, while an untouched one differs by 255 in each channel.
  TBitmap w(kSize, kSize), b(kSize, kSize);
  w.Canvas()->FloodFillRect(TRect{0, 0, kSize, kSize}, clWhite);
  b.Canvas()->FloodFillRect(TRect{0, 0, kSize, kSize}, clBlack);
  p(*w.Canvas());
  p(*b.Canvas());
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      TColor cw = w.Canvas()->Pixels(x, y), cb = b.Canvas()->Pixels(x, y);
      double diff = ((GetRValue(cw) - GetRValue(cb)) + (GetGValue(cw) - GetGValue(cb)) +
                     (GetBValue(cw) - GetBValue(cb))) / 3.0;
      // a is the coverage. Opaque red paints 204,0,0 on both, so diff = 0 and a = 1. An untouched
      // pixel is 255 on white and 0 on black, so a = 0. A half-covered black pixel shows 128 on
      // white and 0 on black: diff 128, a about 0.5.
      double a = 1.0 - diff / 255.0;
      // Pixels under 30 % coverage are dropped, so they keep the cell's current colour.
      if (a < 0.3) continue;
      auto chan = [&](int vb, int under) {
        // On black the pixel holds colour times coverage, so dividing by a recovers the colour,
        // capped at 255; it is then blended over the colour beneath. The half-covered black pixel
        // over kBehind becomes about 0 * 0.5 + 240 * 0.5 = 120.
        double v = std::min(255.0, vb / a);
        return int(std::lround(v * a + under * (1 - a)));
      };
      TColor under = cell.Canvas()->Pixels(x, y);
      // Uncovered cell pixels count as kBehind here, so edges blend toward light grey rather than
      // magenta; the pixel written is no longer the mask colour.
      if (under == kMask) under = kBehind;
      cell.Canvas()->SetPixels(x, y, RGB(chan(GetRValue(cb), GetRValue(under)),
                                         chan(GetGValue(cb), GetGValue(under)),
                                         chan(GetBValue(cb), GetBValue(under))));
    }
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with code 2 when the table, the Tango folder or the output path is missing; the preview
  // path is optional.
  if (argc < 4) {
    std::fprintf(stderr, "usage: MakeToolImg <table> <tango 16x16 folder> <out.bmp> [preview.png]\n");
    return 2;
  }
  g_tango = argv[2];
  std::map<int, std::string> sources;
  std::ifstream table(argv[1]);
  std::string line;
  // Table lines are tab-separated: column 0 is the cell index and column 2 its item list, while
  // column 1 is not read. Empty lines, lines starting with '#' and lines with fewer than three
  // fields are skipped. A repeated index keeps the last line's list, and a non-numeric index makes
  // std::stoi throw.
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto f = Split(line, '\t');
    if (f.size() < 3) continue;
    sources[std::stoi(f[0])] = f[2];
  }
  TBitmap strip(kCells * kSize, kSize);
  // Starts fully in the mask colour, so cells the table does not name stay mask-coloured.
  strip.Canvas()->FloodFillRect(TRect{0, 0, kCells * kSize, kSize}, kMask);
  int drawn = 0;
  // std::map visits the cells in ascending index; indices outside 0..340 and cells marked "blank"
  // stay in the mask colour and are not counted.
  for (auto& [index, src] : sources) {
    if (index < 0 || index >= kCells || src == "blank") continue;
    TBitmap cell(kSize, kSize);
    cell.Canvas()->FloodFillRect(TRect{0, 0, kSize, kSize}, kMask);
    // Items are space-separated and layered in order, each Compose reading the cell as it stands,
    // so later items cover earlier ones; empty pieces from double spaces and "+" tokens are
    // skipped.
    for (const std::string& item : Split(src, ' ')) {
      if (item.empty() || item == "+") continue;
      Compose(cell, Item(item));
    }
    // Cell i is copied to x = 16 * i, e.g. cell 3 to x 48.
    strip.Canvas()->Draw(index * kSize, 0, cell);
    ++drawn;
  }
  strip.Canvas()->SetPixels(0, 0, kMask);  // the mask colour is read from here
  strip.SetPixelFormat(pf24bit);
  std::string bytes = strip.SaveToBytes();
  std::ofstream(argv[3], std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  if (argc > 4) strip.SaveToPNG(argv[4]);
  // drawn counts every cell reached, including cells whose items were all unknown or missing.
  std::printf("%d cells drawn\n", drawn);
  return 0;
}
