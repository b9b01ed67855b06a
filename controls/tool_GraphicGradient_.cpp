/*
 * Turns two colours into a 256-entry colour table (GradientColorTable), fills a small 32-bit
 * bitmap with table entries in one of many patterns (BuildGradientPattern), and provides
 * TGradient, a control that stretches that bitmap over its client area inside an optional border.
 * Each TGradient property setter ignores unchanged values and either repaints or calls
 * RebuildPattern, which rebuilds the table and then the pattern. The rebuild is postponed while
 * the control is loading or between BeginUpdate and EndUpdate. With system colours on, the control
 * takes the caption colours and reads them again whenever the system settings change.
 */
#include "controls/tool_GraphicGradient_.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
  int r, g, b;
};

Rgb PartsOf(TColor c) {
  const TColor v = ColorToRGB(c);
  return Rgb{GetRValue(v), GetGValue(v), GetBValue(v)};
}

uint32_t Entry(int r, int g, int b) {
  // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, the pixel layout written into
  // the 32-bit rows. Each part is masked to 8 bits.
  return uint32_t(b & 0xFF) | uint32_t(g & 0xFF) << 8 | uint32_t(r & 0xFF) << 16;
}

// One colour component of table entry i; see GradientColorTable.
int RampPart(int s, int d, int i, int a) {
  // With no rotation the ramp is linear: i = 0 gives s and i = 255 gives s + d, the end colour.
  if (a == 0) return s + i * d / 255;
  if (a > 0) {
    const int n = 255 - a;
    // With a > 0 the ramp rises from s to the end colour at i = 255 - a and falls back to s at
    // 255. For a = 51, i = 204 gives s + d and i = 255 gives s. When a = 255 this branch is never
    // taken, so there is no division by zero.
    if (i < n) return s + i * d / n;
    return s + d * (255 - i) / a;
  }
  const int c = -a;
  const int e = s + d;
  // With a < 0 the ramp starts at the end colour, falls to s at i = -a and rises to the end colour
  // again at 255. Neither branch divides by zero when -a is 255.
  if (i <= c) return e - i * d / c;
  return e - d * (255 - i) / (255 - c);
}

// Pixel writer over the rows of a 32-bit bitmap; the fourth byte is made opaque.
class PatternRows {
 public:
  PatternRows(TBitmap& bmp, int w, int h) : bmp_(bmp) {
    bmp_.SetPixelFormat(pf32bit);
    bmp_.SetSize(w, h);
  }
  template <class F> void Fill(F pixel) {
    const int w = bmp_.Width(), h = bmp_.Height();
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bmp_.ScanLine(y));
      // Every pixel gets the callback's colour with the top byte forced to 0xFF.
      for (int x = 0; x < w; ++x) row[x] = pixel(x, y) | 0xFF000000u;
    }
  }

 private:
  TBitmap& bmp_;
};

// With last = 361: 0 gives 0, 180 gives 180, 181 gives 180 and 361 gives 0, so both halves of a
// pattern match.
int Fold(int v, int last) { return v <= last / 2 ? v : last - v; }  // mirrors at the middle

}  // namespace

namespace {

// Moves the start (shift > 0) or the end (shift < 0) towards the other colour.
void ApplyShift(Rgb& s, Rgb& e, int shift) {
  shift = std::clamp(shift, -100, 100);
  if (shift > 0) {
    // For example, shift 50 with start red 0 and end red 200 makes the start red 100. At 100 the
    // start equals the end.
    s.r += MulDiv(e.r - s.r, shift, 100);
    s.g += MulDiv(e.g - s.g, shift, 100);
    s.b += MulDiv(e.b - s.b, shift, 100);
  } else if (shift < 0) {
    // shift is negative here, so shift -50 with the same values pulls the end red from 200 down to
    // 100.
    e.r += MulDiv(e.r - s.r, shift, 100);
    e.g += MulDiv(e.g - s.g, shift, 100);
    e.b += MulDiv(e.b - s.b, shift, 100);
  }
}

}  // namespace

TGradientColors GradientColorTable(TColor sc, TColor ec, int shift, int rotation) {
  Rgb s = PartsOf(sc), e = PartsOf(ec);
  ApplyShift(s, e, shift);
  rotation = std::clamp(rotation, -100, 100);
  // The difference is taken after the shift, so the table runs between the shifted colours.
  const Rgb d{e.r - s.r, e.g - s.g, e.b - s.b};
  // Rotation of -100 to 100 becomes a turning point a of -255 to 255 for RampPart.
  const int a = MulDiv(255, rotation, 100);
  TGradientColors t{};
  for (int i = 0; i < 256; ++i)
    t[size_t(i)] = Entry(RampPart(s.r, d.r, i, a), RampPart(s.g, d.g, i, a), RampPart(s.b, d.b, i, a));
  return t;
}

void BuildGradientPattern(TGradientStyle style, const TGradientColors& t, TBitmap& bmp) {
  // Every index below stays within 0 ... 255 for the pattern sizes used.
  auto T = [&t](int i) { return t[size_t(i)]; };
  // Maps a squared distance to the entry at its rounded square root. The largest distance,
  // sqrt(180² + 180²) ≈ 254.6, rounds to index 255.
  auto R = [&t](int v) { return t[size_t(std::lround(std::sqrt(double(v))))]; };
  auto sq = [](int v) { return v * v; };
  switch (style) {
    case gsCustom:
      // The bitmap is left as it is. TGradient fills it itself for this style.
      return;
    case gsRadialC:
      PatternRows(bmp, 362, 362).Fill([&](int x, int y) {
        // Fold makes both halves measure their distance from the centre pixel, so the corners get
        // the last entry and the centre the first.
        return R(sq(180 - Fold(x, 361)) + sq(180 - Fold(y, 361)));
      });
      return;
    case gsRadialT:
      PatternRows(bmp, 362, 181).Fill([&](int x, int y) { return R(sq(180 - Fold(x, 361)) + sq(y)); });
      return;
    case gsRadialB:
      PatternRows(bmp, 362, 181).Fill([&](int x, int y) { return R(sq(180 - Fold(x, 361)) + sq(180 - y)); });
      return;
    case gsRadialL:
      PatternRows(bmp, 181, 362).Fill([&](int x, int y) { return R(sq(x) + sq(180 - Fold(y, 361))); });
      return;
    case gsRadialR:
      PatternRows(bmp, 181, 362).Fill([&](int x, int y) { return R(sq(180 - x) + sq(180 - Fold(y, 361))); });
      return;
    case gsRadialTL:
      PatternRows(bmp, 181, 181).Fill([&](int x, int y) { return R(sq(x) + sq(y)); });
      return;
    case gsRadialTR:
      PatternRows(bmp, 181, 181).Fill([&](int x, int y) { return R(sq(180 - x) + sq(y)); });
      return;
    case gsRadialBL:
      PatternRows(bmp, 181, 181).Fill([&](int x, int y) { return R(sq(x) + sq(180 - y)); });
      return;
    case gsRadialBR:
      PatternRows(bmp, 181, 181).Fill([&](int x, int y) { return R(sq(180 - x) + sq(180 - y)); });
      return;
    case gsLinearH:
      PatternRows(bmp, 256, 1).Fill([&](int x, int) { return T(x); });
      return;
    case gsLinearV:
      PatternRows(bmp, 1, 256).Fill([&](int, int y) { return T(y); });
      return;
    case gsReflectedH:
      // y = 0 and y = 511 give entry 255, while y = 255 and y = 256 give entry 0.
      PatternRows(bmp, 1, 512).Fill([&](int, int y) { return T(255 - (y < 256 ? y : 511 - y)); });
      return;
    case gsReflectedV:
      PatternRows(bmp, 512, 1).Fill([&](int x, int) { return T(255 - (x < 256 ? x : 511 - x)); });
      return;
    case gsDiagonalLF:
      // In a 128 x 129 bitmap x + y reaches at most 127 + 128 = 255.
      PatternRows(bmp, 128, 129).Fill([&](int x, int y) { return T(x + y); });
      return;
    case gsDiagonalLB:
      PatternRows(bmp, 128, 129).Fill([&](int x, int y) { return T(y - x + 127); });
      return;
    case gsDiagonalRF:
      // Above the anti-diagonal the index counts up again from 0, so both corners end at entry
      // 255.
      PatternRows(bmp, 256, 256).Fill([&](int x, int y) { return x + y > 254 ? T(x + y - 255) : T(255 - x - y); });
      return;
    case gsDiagonalRB:
      PatternRows(bmp, 256, 256).Fill([&](int x, int y) { return T(std::abs(x - y)); });
      return;
    case gsArrowL:
      PatternRows(bmp, 129, 256).Fill([&](int x, int y) { return y < 128 ? T(255 - y - x) : T(y - x); });
      return;
    case gsArrowR:
      PatternRows(bmp, 129, 256).Fill([&](int x, int y) { return y < 128 ? T(x - y + 127) : T(x + y - 128); });
      return;
    case gsArrowU:
      PatternRows(bmp, 256, 129).Fill([&](int x, int y) { return x < 128 ? T(255 - y - x) : T(x - y); });
      return;
    case gsArrowD:
      PatternRows(bmp, 256, 129).Fill([&](int x, int y) { return x < 128 ? T(y - x + 127) : T(y + x - 128); });
      return;
    case gsDiamond:
      PatternRows(bmp, 256, 256).Fill([&](int x, int y) {
        if (y < 128) return x < 128 ? T(255 - y - x) : T(x - y);
        return x < 128 ? T(y - x) : T(y + x - 255);
      });
      return;
    case gsButterfly:
      PatternRows(bmp, 256, 256).Fill([&](int x, int y) {
        if (y < 128) return x < 128 ? T(x - y + 128) : T(383 - y - x);
        return x < 128 ? T(x + y - 128) : T(y - x + 128);
      });
      return;
    case gsRadialRect:
      // Each pixel takes its distance to the nearest edge, which is at most 255 in a 512 x 512
      // bitmap.
      PatternRows(bmp, 512, 512).Fill([&](int x, int y) { return T(std::min({x, y, 511 - x, 511 - y})); });
      return;
  }
}

const char* GradientStyleName(TGradientStyle style) {
  static const char* const names[kGradientStyleCount] = {
      "gsCustom",     "gsRadialC",    "gsRadialT",    "gsRadialB",    "gsRadialL",
      "gsRadialR",    "gsRadialTL",   "gsRadialTR",   "gsRadialBL",   "gsRadialBR",
      "gsLinearH",    "gsLinearV",    "gsReflectedH", "gsReflectedV", "gsDiagonalLF",
      "gsDiagonalLB", "gsDiagonalRF", "gsDiagonalRB", "gsArrowL",     "gsArrowR",
      "gsArrowU",     "gsArrowD",     "gsDiamond",    "gsButterfly",  "gsRadialRect"};
  const int i = int(style);
  // The names follow the style numbering in order. An out-of-range style gives an empty string.
  return i >= 0 && i < kGradientStyleCount ? names[i] : "";
}

// ---------------------------------------------------------------- control

TGradient::TGradient(TComponent* owner) : TGraphicControl(owner), pattern_(std::make_unique<TBitmap>()) {
  // csOpaque tells the framework that Paint covers the whole client area.
  ControlStyle |= csOpaque;
  SetBounds(Left(), Top(), 100, 100);
  pattern_->SetPixelFormat(pf32bit);
  RebuildPattern();
}

TGradient::~TGradient() = default;

void TGradient::SetColorBegin(TColor c) {
  if (c == colorBegin_) return;
  colorBegin_ = c;
  // A colour set by hand turns off system colours, so a later settings change will not overwrite
  // it.
  useSysColors_ = false;
  RebuildPattern();
}

void TGradient::SetColorEnd(TColor c) {
  if (c == colorEnd_) return;
  colorEnd_ = c;
  useSysColors_ = false;
  RebuildPattern();
}

void TGradient::SetStyle(TGradientStyle s) {
  if (int(s) < 0 || int(s) >= kGradientStyleCount || s == style_) return;
  style_ = s;
  RebuildPattern();
}

void TGradient::SetShift(TGradientShift s) {
  s = std::clamp(s, -100, 100);
  if (s == shift_) return;
  shift_ = s;
  RebuildPattern();
}

void TGradient::SetRotation(TGradientRotation r) {
  r = std::clamp(r, -100, 100);
  if (r == rotation_) return;
  rotation_ = r;
  RebuildPattern();
}

void TGradient::SetReverse(bool on) {
  if (on == reverse_) return;
  reverse_ = on;
  RebuildPattern();
}

void TGradient::SetUseSysColors(bool on) {
  if (on == useSysColors_) return;
  useSysColors_ = on;
  // Turning it off keeps the current colours.
  if (on) TakeSystemColors();
}

void TGradient::SetBorderColor(TColor c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  Invalidate();
}

void TGradient::SetBorderWidth(TBorderWidth w) {
  w = std::max(w, 0);
  if (w == borderWidth_) return;
  borderWidth_ = w;
  Invalidate();
}

// A begin colour is stored only when it is not from the system and not clWhite.
bool TGradient::ColorBeginStored() const { return !useSysColors_ && colorBegin_ != clWhite; }
bool TGradient::ColorEndStored() const { return !useSysColors_ && colorEnd_ != clBtnFace; }

void TGradient::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  // Only the outermost EndUpdate rebuilds, and only if a change was postponed. An extra EndUpdate
  // leaves the count at 0.
  if (updateCount_ == 0 && updatePending_) RebuildPattern();
}

void TGradient::TakeSystemColors() {
  BeginUpdate();
  const TColor begin = GetSysColor(COLOR_ACTIVECAPTION);
  if (begin != colorBegin_) {
    colorBegin_ = begin;
    updatePending_ = true;
  }
  // Without the gradient caption colour, both ends take the active caption colour and
  // useSysColors_ ends up false, so settings changes are no longer followed.
  TColor end = begin;
  bool sys = false;
  if (SysColorSupported(COLOR_GRADIENTACTIVECAPTION)) {
    end = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
    sys = true;
  }
  if (end != colorEnd_) {
    colorEnd_ = end;
    updatePending_ = true;
  }
  useSysColors_ = sys;
  // Both colour changes lead to at most one rebuild, and none if neither colour changed and
  // nothing else was pending.
  EndUpdate();
}

void TGradient::BuildColors(uint32_t& s, uint32_t& e) {
  TColor from = colorBegin_, to = colorEnd_;
  if (reverse_) std::swap(from, to);
  colors_ = GradientColorTable(from, to, shift_, rotation_);
  Rgb sp = PartsOf(from), ep = PartsOf(to);
  ApplyShift(sp, ep, shift_);
  // s and e are the shifted end colours in pixel layout, used only by the fallback pattern for
  // gsCustom.
  s = Entry(sp.r, sp.g, sp.b);
  e = Entry(ep.r, ep.g, ep.b);
}

void TGradient::BuildPattern(uint32_t s, uint32_t e) {
  if (style_ != gsCustom) {
    BuildGradientPattern(style_, colors_, *pattern_);
    return;
  }
  if (OnCustom) {
    OnCustom(this, colors_, pattern_.get());
    return;
  }
  // Without a handler gsCustom shows a 2 x 2 bitmap with start pixels on the diagonal and end
  // pixels elsewhere, stretched by Paint.
  PatternRows(*pattern_, 2, 2).Fill([&](int x, int y) { return x == y ? s : e; });
}

void TGradient::RebuildPattern() {
  if (HasState(csLoading) || updateCount_ > 0) {
    // Loaded and EndUpdate rebuild later when this flag is set.
    updatePending_ = true;
    return;
  }
  updatePending_ = false;
  uint32_t s = 0, e = 0;
  BuildColors(s, e);
  // While building_ is set Paint draws nothing, in case the OnCustom handler makes the control
  // paint. An exception clears the flag before it is rethrown.
  building_ = true;
  try {
    BuildPattern(s, e);
  } catch (...) {
    building_ = false;
    throw;
  }
  building_ = false;
  Invalidate();
}

void TGradient::Loaded() {
  TGraphicControl::Loaded();
  RebuildPattern();
}

void TGradient::Paint() {
  if (building_) return;
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  if (borderWidth_ > 0) {
    c->Pen()->SetWidth(borderWidth_);
    c->Pen()->SetColor(borderColor_);
    // psInsideFrame keeps the border inside the client rectangle. The pattern area is then shrunk
    // by the border width on each side.
    c->Pen()->SetStyle(psInsideFrame);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r);
    c->Brush()->SetStyle(bsSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    InflateRect(r, -borderWidth_, -borderWidth_);
  }
  // A border as wide as half the control leaves no room, and nothing more is drawn.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  c->StretchDraw(r, *pattern_);
}

void TGradient::WndProc(TMessage& m) {
  TGraphicControl::WndProc(m);
  // The base handler runs first. Then a system settings change reads the caption colours again
  // while system colours are on.
  if (m.Msg == WM_SETTINGCHANGE && useSysColors_) TakeSystemColors();
}
