/*
 * Draws a progress bar with a centred percent text. As values are set, it lets the program process
 * pending messages at most once every 50 ticks, through a replaceable hook that falls back to the
 * application's ProcessMessages. Setters store a value and invalidate. Paint takes the bar end
 * from BarEnd, fills the bar and the rest, and draws the text in two colours split at the bar end.
 */
#include "controls/tool_laufbalken_.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Forms.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"

namespace {
// A function-local static holds the hook, so it is created on first use, whichever code calls
// first.
std::function<void()>& ProcessHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void WaitProcessMessages() {
  if (ProcessHook()) ProcessHook()();
  else Application()->ProcessMessages();
}

void SetWaitProcessMessagesHook(std::function<void()> hook) { ProcessHook() = std::move(hook); }

TLaufbalken::TLaufbalken(TComponent* owner) : TCustomControl(owner) {
  SetBounds(Left(), Top(), 100, 20);
  DoubleBuffered = true;
  lastTick_ = LayerTickCount();
}

void TLaufbalken::SetPro(float x) {
  if (x == pro_) return;
  pro_ = x;
  Invalidate();
  const uint32_t now = LayerTickCount();
  // Messages are processed at most once per 50 ticks of LayerTickCount, so a fast loop of updates
  // does not process them on every call.
  if (now - lastTick_ >= 50) {
    lastTick_ = now;
    WaitProcessMessages();
  }
}

// Rounds the fraction to whole percent: 0.456 gives 46.
int TLaufbalken::ProI() const { return static_cast<int>(std::nearbyint(static_cast<double>(pro_) * 100.0)); }

void TLaufbalken::SetProI(int v) {
  if (pro_ * 100 != static_cast<float>(v)) SetPro(static_cast<float>(v) / 100.0f);
}

void TLaufbalken::SetFarbeHintergrund(TColor c) { farbeHintergrund_ = c; Invalidate(); }
void TLaufbalken::SetFarbeFont(TColor c) { farbeFont_ = c; Invalidate(); }
void TLaufbalken::SetFarbeLinks(TColor c) { farbeLinks_ = c; Invalidate(); }
void TLaufbalken::SetFarbeRechts(TColor c) { farbeRechts_ = c; Invalidate(); }
void TLaufbalken::SetEinfarbig(bool on) { einfarbig_ = on; Invalidate(); }
void TLaufbalken::SetRahmen(bool on) { rahmen_ = on; Invalidate(); }

AnsiString TLaufbalken::PercentText() const {
  return FormatNumber(0, true, true, static_cast<double>(pro_) * 100.0) + " %";
}

int TLaufbalken::BarEnd() const {
  TRect r = ClientRect();
  if (rahmen_) InflateRect(r, -1, -1);
  // Example: a width of 100 with a frame gives an inner 98 pixels starting at 1, so a fraction of
  // 0.5 puts the end at 1 + 49 = 50. The clamp keeps fractions below 0 or above 1 inside the
  // rectangle.
  const long x = r.Left + std::lround(std::nearbyint(static_cast<double>(r.Width()) * pro_));
  return static_cast<int>(std::clamp<long>(x, r.Left, r.Right));
}

void TLaufbalken::Paint() {
  // Counts shown on the bar run past the end: a fraction of 2 or more starts again at 0.
  if (pro_ >= 2) pro_ = 0;
  TCanvas* c = Canvas();
  const AnsiString text = PercentText();
  TRect r = ClientRect();
  if (rahmen_) {
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r);
    InflateRect(r, -1, -1);
  }
  const int x = BarEnd();
  c->Brush()->SetStyle(bsSolid);
  if (einfarbig_) {
    c->Brush()->SetColor(farbeLinks_);
    c->FillRect(Rect(r.Left, r.Top, x, r.Bottom));
  } else if (x > r.Left) {
    // f is the share of the width still unfilled; it sets how the gradient's end colour is mixed
    // from the two colours.
    const double f = Width() > 0 ? static_cast<double>(Width() - x) / Width() : 0.0;
    GradientRect(c, farbeLinks_, BlendColors(farbeRechts_, farbeLinks_, f), 90, Rect(r.Left, r.Top, x, r.Bottom));
  }
  c->Brush()->SetColor(farbeHintergrund_);
  c->FillRect(Rect(x, r.Top, r.Right, r.Bottom));

  c->SetFont(*Font());
  const WideString wtext = AnsiToWide(text);
  const int tw = c->TextWidthW(wtext), th = c->TextHeightW(wtext);
  const int tx = (Width() - tw) / 2, ty = (Height() - th) / 2;
  c->Brush()->SetStyle(bsClear);
  // When the bar ends before the text starts, the whole text is drawn once in the font colour.
  if (x < tx) {
    c->Font()->SetColor(farbeFont_);
    const TRect all = ClientRect();
    c->ExtTextOutW(tx, ty, ETO_CLIPPED, &all, wtext);
  } else {
    // Light on the bar, dark beside it.
    c->Font()->SetColor(farbeHintergrund_);
    const TRect all = ClientRect();
    c->ExtTextOutW(tx, ty, ETO_CLIPPED, &all, wtext);
    c->Font()->SetColor(farbeFont_);
    // The second pass redraws only the part right of the bar end, so the text changes colour
    // exactly where the bar ends.
    const TRect rest = Rect(x, 0, std::min(x + tw, Width()), Height());
    if (rest.Right > rest.Left) c->ExtTextOutW(tx, ty, ETO_CLIPPED, &rest, wtext);
  }
  c->Brush()->SetStyle(bsSolid);
}
