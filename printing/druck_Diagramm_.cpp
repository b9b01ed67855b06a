/*
 * Parses a chart's definition lines into axes and series, then draws the chart into a box of a
 * canvas. ParseChartLine handles the lines: "X", "Y" and "y" set up axes, and "N" starts a series
 * that becomes Aktuell; AddPoint then appends points to Aktuell. DrawChart fills in automatic
 * ranges with AutoRange and NormaliseStep and lays out a TPlot of pixel edges. It then calls
 * DrawAxes, DrawSeries and DrawLegend in that order and restores the canvas's font, pen and brush.
 * Stacked column series share stackSums_, running totals per X slot that are cleared around each
 * pass. In black-and-white mode, colours become dash styles and hatch patterns.
 */
#include "printing/druck_Diagramm_.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/gui/Colors.h"
#include "platform/text/DateTime.h"
#include "services/Utili2_text.h"
#include "services/tools_msgbox.h"
#include "services/tools_style.h"

// Copied into SchwarzWeiss by each tDiagramm constructor; changing it later does not alter charts
// already made.
bool DiaSW = false;

namespace {

constexpr TColor kGrey = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;
constexpr int kMaxLabels = 1000;  // labels per axis; a tiny step must not run away

// Round with halves to even, kept inside the int range.
int Rnd(double v) {
  // NaN or infinite input, such as a value divided by a zero-width range, gives 0.
  if (!std::isfinite(v)) return 0;
  v = std::nearbyint(v);
  // Clamping comes before the cast because converting an out-of-range double to int is undefined.
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return int(v);
}

// Scale value (2, 5, 10, 15, 20, 30, 50, ...); a value beyond 32 bits stays as it is.
double Scale(double v) {
  // Any exception from RoundUpToScaleStep leaves the value unrounded, so AutoRange still gets a
  // bound, only unscaled.
  try {
    return RoundUpToScaleStep(float(v));
  } catch (...) {
    return v;
  }
}

// Blanks and "+" ignored, "." or "," as decimal point.
double ChartNumber(const WideString& text) {
  // Builds an ANSI copy of the text: " 1 234,5" becomes "1234.5" and is parsed with "." as
  // separator; what an unparsable text gives is up to StrToFloatSafe.
  AnsiString s;
  for (WideChar ch : text) {
    if (ch == u' ' || ch == u'+') continue;
    s += ch == u',' ? '.' : WideCharToAnsi(ch);
  }
  return StrToFloatSafe(s, false, '.');
}

int ChartInt(const WideString& text) {
  const double v = ChartNumber(text);
  // Clamps to plus or minus 1e9 before truncating toward zero, so the int conversion stays in
  // range: "2,7" gives 2 and "-2,7" gives -2.
  return v > 1e9 ? 1000000000 : v < -1e9 ? -1000000000 : int(std::trunc(v));
}

// Value of a "key:value" item (the rest after the first ":"; the rest after the key without one).
WideString ItemValue(const WideString& item, size_t keyLen) {
  // "typ:3" gives "3" after the colon; "typ3" without a colon gives "3" by skipping keyLen
  // characters; a key longer than the item gives an empty string.
  const size_t colon = item.find(u':');
  return colon == WideString::npos ? item.substr(std::min(keyLen, item.size())) : item.substr(colon + 1);
}

// rfind starting at position 0 can only match at the start, which makes this a prefix test.
bool Begins(const WideString& s, const char16_t* key) { return s.rfind(key, 0) == 0; }

// At least one item is always returned: an empty string gives one empty item, "a||b" gives "a", ""
// and "b", and a trailing "|" adds a last empty item.
std::vector<WideString> SplitBar(const WideString& s) {
  std::vector<WideString> r;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(u'|', start);
    r.push_back(s.substr(start, p == WideString::npos ? WideString::npos : p - start));
    if (p == WideString::npos) break;
    start = p + 1;
  }
  return r;
}

// Label values von, von + step, ... up to bis.
std::vector<double> LabelValues(const tAchse& a) {
  std::vector<double> r;
  // The 1e-9 nudge keeps a quotient like 9.9999999 from flooring to 9: von 0, bis 1 and step 0.1
  // give 11 labels from 0 to 1. A NaN or negative n, as with bis below von, leaves only the von
  // label, and the cap allows at most kMaxLabels + 1 values.
  const double n = std::floor((a.bis - a.von) / a.step + 1e-9);
  const int count = !std::isfinite(n) || n < 0 ? 0 : int(std::min<double>(n, kMaxLabels));
  for (int i = 0; i <= count; ++i) {
    double v = a.von + i * a.step;
    // Values within a billionth of a step of zero become exactly 0, so accumulated error such as
    // 5.5e-17 is not printed as a tiny non-zero number.
    if (std::fabs(v) < std::fabs(a.step) * 1e-9) v = 0;
    r.push_back(v);
  }
  return r;
}

// A usable step: positive and finite.
void NormaliseStep(tAchse& a) {
  // The negated test also catches a NaN step. The fallback is a tenth of the range (von 0, bis 50
  // gives 5); an empty or non-finite range gives 1.
  if (!(a.step > 0) || !std::isfinite(a.step)) {
    a.step = std::fabs(a.bis - a.von) / 10;
    if (!(a.step > 0) || !std::isfinite(a.step)) a.step = 1;
  }
}

// Draws a brush style's hatch lines itself inside the rectangle. Horizontal and vertical lines are
// 5 pixels apart, and diagonals are 10 apart along x + y or y - x.
void DrawHatch(TmyCanvas& c, TBrushStyle style, int x1, int y1, int x2, int y2) {
  const bool hor = style == bsHorizontal || style == bsCross;
  const bool ver = style == bsVertical || style == bsCross;
  const bool fwd = style == bsFDiagonal || style == bsDiagCross;   // "/"
  const bool back = style == bsBDiagonal || style == bsDiagCross;  // "\"
  if (hor)
    for (int y = y1 + 5; y < y2; y += 5) c.Line(x1, y, x2, y);
  if (ver)
    for (int x = x1 + 5; x < x2; x += 5) c.Line(x, y1, x, y2);
  if (fwd)  // x + y = k
    for (int k = x1 + y1 + 10; k < x2 + y2; k += 10) {
      // Clips the line x + y = k to the rectangle: it meets the bottom edge at x = k - y2 and the
      // top edge at x = k - y1, bounded by x1 and x2; a line with no span inside is skipped.
      int xa = std::max(x1, k - y2), xb = std::min(x2, k - y1);
      if (xa < xb) c.Line(xa, k - xa, xb, k - xb);
    }
  if (back)  // y - x = k
    for (int k = y1 - x2 + 10; k < y2 - x1; k += 10) {
      // Same clipping for y - x = k: x runs from y1 - k at the top edge to y2 - k at the bottom
      // edge, bounded by x1 and x2.
      int xa = std::max(x1, y1 - k), xb = std::min(x2, y2 - k);
      if (xa < xb) c.Line(xa, xa + k, xb, xb + k);
    }
}

}  // namespace

// ---- axis and series ----

WideString tAchse::Label(double value) const {
  // at_text and any unknown format give an empty label, and DrawAxes prints no X label for an
  // empty text.
  switch (WertFormat) {
    case at_zahl:
      return AnsiToWide(FormatNumber(WertNachkomma, false, true, value));
    case at_DatumMY:
    case at_datumTMY:
    case at_datumTM: {
      // Values outside this fixed range give an empty label without calling FormatDateTime.
      if (!std::isfinite(value) || value < -693593 || value > 2958465) return WideString();
      const char* fmt = WertFormat == at_DatumMY ? "mm.yyyy" : WertFormat == at_datumTMY ? "dd.mm.yyyy" : "dd.mm.";
      return AnsiToWide(FormatDateTime(fmt, value));
    }
    default:
      return WideString();
  }
}

// Each series lives in its own heap object, so the returned pointer stays valid as more series are
// added, until Clear.
tDatenreihe* tDatenReihen::Add() {
  list_.push_back(std::make_unique<tDatenreihe>());
  return list_.back().get();
}

TColor DefaultSeriesColor(int n) {
  static const TColor colors[] = {255,    0xFF0000, 0x8000, 0xFF00FF, 0xFFFF, 0x800000,
                                  65280,  0xFFFF00, 128,    0x800080, 32896};
  // n counts from 1; any n outside 1 to 11 gives colour 0.
  return n >= 1 && n <= 11 ? colors[n - 1] : 0;
}

TPenStyle SWPenStyle(TColor c) {
  // Only four colour values get a dash style; every other colour draws solid.
  switch (c) {
    case 255: return psDash;
    case 0xFF0000: return psDot;
    case 0x8000: return psDashDot;
    case 0xFFFF: return psDashDotDot;
    default: return psSolid;
  }
}

TBrushStyle SWBrushStyle(TColor c) {
  // Colours not listed give bsClear, so in black and white such a series' columns and markers show
  // only their outline.
  switch (c) {
    case 255: return bsBDiagonal;
    case 0xFF0000: return bsFDiagonal;
    case 0x8000: return bsDiagCross;
    case 0xFFFF: return bsVertical;
    case 65280: return bsCross;
    case 0x808080: return bsHorizontal;
    case 0xFF00FF: return bsSolid;
    default: return bsClear;
  }
}

// ---- tDiagramm ----

struct tDiagramm::TPlot {
  // bl, bt, bw and bh copy the box; left, right, top and bottom are the pixel edges onto which
  // XPos and YPos map the axis ranges.
  int bl = 0, bt = 0, bw = 0, bh = 0;        // box
  int left = 0, right = 0, top = 0, bottom = 0;  // plot area
  // The plot span before the final margins, used to size markers and to place the two-axis legend.
  int innerLeft = 0, innerWidth = 0;
  // m is the margin, 3% of the box width; t2 is the tick length, half a percent of it.
  int m = 0, t2 = 0;
};

// The colour mode is fixed here from DiaSW; the second Y axis stays off until a "y" line turns it
// on.
tDiagramm::tDiagramm() : SchwarzWeiss(DiaSW) { Yachse2.Enabled = false; }

void tDiagramm::SetChart(int type, const WideString& title, bool gridX, bool gridY) {
  typ = type;
  Kopfzeile = title;
  hliniex = gridX;
  hliniey = gridY;
  // Clearing dat destroys every series, so Aktuell is reset as well; the axes keep their settings.
  dat.Clear();
  Aktuell = nullptr;
}

void tDiagramm::ParseChartLine(const WideString& line) {
  if (line.empty()) return;
  const WideChar kind = line[0];
  // The first character selects the target and the rest is split on "|": "X|von:0|bis:10" sets
  // Xachse.von to 0 and bis to 10, and the empty first item matches no key.
  const std::vector<WideString> items = SplitBar(line.substr(1));
  if (kind == u'X' || kind == u'Y' || kind == u'y') {
    tAchse& a = kind == u'X' ? Xachse : kind == u'Y' ? Yachse : Yachse2;
    if (kind == u'y') a.Enabled = true;
    for (const WideString& raw : items) {
      // Only leading blanks are trimmed; an axis key must be followed directly by its colon, and
      // unknown keys are ignored.
      const WideString it = TrimLeft(raw);
      if (Begins(it, u"von:")) a.von = ChartNumber(it.substr(4));
      else if (Begins(it, u"bis:")) a.bis = ChartNumber(it.substr(4));
      else if (Begins(it, u"step:")) a.step = ChartNumber(it.substr(5));
      else if (Begins(it, u"text:")) a.Text = it.substr(5);
      else if (Begins(it, u"typ:")) {
        int f = ChartInt(it.substr(4));
        // A typ outside at_text to at_datumTM falls back to at_zahl.
        a.WertFormat = f >= at_text && f <= at_datumTM ? tAchseWertFormat(f) : at_zahl;
      }
    }
  } else if (kind == u'N') {
    tDatenreihe* s = dat.Add();
    // A series goes on the second axis only if a "y" line came before its "N" line.
    s->aufAchseY2 = Yachse2.Enabled;
    bool colour = false;
    for (const WideString& raw : items) {
      const WideString it = TrimLeft(raw);
      // Series keys are prefix tests tried in this order, and the value may follow a colon or the
      // key directly.
      if (Begins(it, u"text")) s->Text = ItemValue(it, 4);
      else if (Begins(it, u"typ")) s->Typ = ChartInt(ItemValue(it, 3));
      else if (Begins(it, u"nach")) s->WertNachkomma = DatenNachkomma = ChartInt(ItemValue(it, 4));
      else if (Begins(it, u"farbe")) {
        s->Farbe = HtmlToColor(WideToAnsi(Trim(ItemValue(it, 5))));
        colour = true;
      } else if (Begins(it, u"size")) s->MarkerSize = ChartInt(ItemValue(it, 4));
      else if (Begins(it, u"mtyp")) s->MarkerTyp = ChartInt(ItemValue(it, 4));
      else if (Begins(it, u"schatten")) s->Schatten = Trim(ItemValue(it, 8)) == u"1";
    }
    // Without "farbe", the colour follows the series' position: the third series gets
    // DefaultSeriesColor(3).
    if (!colour) s->Farbe = DefaultSeriesColor(dat.Count());
    // Later points go to this series until the next "N" line.
    Aktuell = s;
  }
}

void tDiagramm::AddPoint(double x, double y) {
  // Points before any "N" line are dropped with a message, sent through OnInfo if it is set.
  if (!Aktuell) {
    const WideString msg = W("Keine Datenreihe vorhanden!");
    if (OnInfo) OnInfo(msg);
    else ShowInfoMessage(msg);
    return;
  }
  Aktuell->Punkte.push_back({x, y});
}

void tDiagramm::AutoRange() {
  // Only axes whose von equals bis are filled in: the default von 0, bis 0 is automatic, while von
  // 0, bis 100 is kept.
  const bool needX = Xachse.von == Xachse.bis;
  const bool needY = Yachse.von == Yachse.bis;
  const bool needY2 = Yachse2.Enabled && Yachse2.von == Yachse2.bis;
  if (!needX && !needY && !needY2) return;

  bool anyX = false, anyY = false;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // The longest series' point count, used below to choose the X step.
  size_t most = 0;
  for (int i = 0; i < dat.Count(); ++i) {
    const tDatenreihe& s = *dat.Items(i);
    most = std::max(most, s.Punkte.size());
    for (const tDiaPunkt& p : s.Punkte) {
      // The comma operator lets the first point seed both the minimum and the maximum.
      if (!anyX) xmin = xmax = p.x, anyX = true;
      xmin = std::min(xmin, p.x);
      xmax = std::max(xmax, p.x);
      // X bounds take every point, but Y bounds take only points of first-axis series.
      if (OnY2(s)) continue;  // drawn against the second axis
      if (!anyY) ymin = ymax = p.y, anyY = true;
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  }
  // Stacked types replace the Y range with the largest positive and most negative sum per point
  // index: y values 3 and 4 at the same index give ymax 7. Indices run up to the first series'
  // point count, and the range always includes 0.
  if (typ == dia_saeule_gestapelt || typ == die_saeule_schmaler) {
    ymin = ymax = 0;
    const size_t n0 = dat.Count() > 0 ? dat.Items(0)->Punkte.size() : 0;
    for (size_t k = 0; k < n0; ++k) {
      double pos = 0, neg = 0;
      for (int i = 0; i < dat.Count(); ++i) {
        if (OnY2(*dat.Items(i))) continue;
        const auto& pts = dat.Items(i)->Punkte;
        if (k >= pts.size()) continue;
        if (pts[k].y > 0) pos += pts[k].y;
        else neg += pts[k].y;
      }
      ymin = std::min(ymin, neg);
      ymax = std::max(ymax, pos);
    }
  }

  if (needY2) {
    bool found = false;
    double mn = 0, mx = 0;
    for (int i = 0; i < dat.Count(); ++i) {
      const tDatenreihe& s = *dat.Items(i);
      if (!s.aufAchseY2) continue;
      for (const tDiaPunkt& p : s.Punkte) {
        if (!found) mn = mx = p.y, found = true;
        mn = std::min(mn, p.y);
        mx = std::max(mx, p.y);
      }
    }
    // A flat or empty second-axis range is widened to include 0: all values 5 give 0 to 5, and all
    // zero gives 0 to 1.
    if (mn == mx) {
      if (mx == 0) mx = 1;
      mn = std::min(0.0, mx);
      mx = std::max(0.0, mx);
    }
    tAchse& a = Yachse2;
    a.von = Scale(mn);
    a.bis = Scale(mx);
    a.step = Scale((mx - mn) / 10);
    if (!(a.step > 0)) a.step = 1;
    // A von between minus one step and 0 becomes exactly minus one step, so the lowest label falls
    // on a whole step.
    if (a.von < 0 && a.von > -a.step) a.von = -a.step;
    if (a.bis <= a.von) {  // both ends rounded onto the same scale value
      a.von = std::min(0.0, a.von);
      if (a.bis <= a.von) a.bis = a.von + a.step;
    }
  }
  if (needX) {
    Xachse.von = xmin;
    Xachse.bis = xmax;
    if (Xachse.bis == Xachse.von) Xachse.bis = Xachse.von + 1;  // one x only: keep a width
    // Only an unset X step is derived: x from 0 to 20 with at most 5 points per series gives step
    // 20 / 5 = 4, and more than ten points still give ten intervals.
    if (Xachse.step == 0) {
      const int n = int(std::clamp<size_t>(most, 1, 10));
      Xachse.step = (Xachse.bis - Xachse.von) / n;
    }
  }
  if (needY) {
    Yachse.von = ymin;
    // Y keeps its raw bounds and only the step is scaled; a single value gets a range one unit
    // wide.
    Yachse.bis = ymax == ymin ? ymax + 1 : ymax;
    Yachse.step = Scale((ymax - ymin) / 10);
    if (Yachse.step == 0) Yachse.step = 1;
    if (Yachse.von < 0 && Yachse.von > -Yachse.step) Yachse.von = -Yachse.step;
  }
}

int tDiagramm::XPos(const TPlot& p, double px) const {
  // Linear map from von..bis onto left..right: with von 0, bis 10, left 100 and right 300, x 2.5
  // gives 100 + 50 = 150.
  return p.left + Rnd((px - Xachse.von) / (Xachse.bis - Xachse.von) * (p.right - p.left));
}

int tDiagramm::YPos(const TPlot& p, const tAchse& a, double py) const {
  // Pixel y grows downward, so the value is taken off bottom: with von 0, bis 10, top 50 and
  // bottom 250, y 5 gives 150.
  return p.bottom - Rnd((py - a.von) / (a.bis - a.von) * (p.bottom - p.top));
}

int tDiagramm::EffectiveType(const tDatenreihe& s) const {
  // A second-axis series is always drawn as a line, and dia_vorgabe takes the chart's typ.
  if (OnY2(s)) return dia_linie;
  return s.Typ == dia_vorgabe ? typ : s.Typ;
}

void tDiagramm::LinePen(TmyCanvas& c, const tDatenreihe& s) {
  // In black and white, every line is black and told apart only by the dash style from SWPenStyle.
  c.SetPenColor(SchwarzWeiss ? clBlack : s.Farbe);
  c.SetPenStyle(SchwarzWeiss ? SWPenStyle(s.Farbe) : psSolid);
}

void tDiagramm::DrawMarker(TmyCanvas& c, const TPlot& p, const tDatenreihe& s, int x, int y) {
  if (s.MarkerTyp < 0 || s.MarkerTyp > 3) return;
  // The marker half-size scales with the plot width: innerWidth 1000 with MarkerSize 2 gives d =
  // 10, and the shadow offset is half that.
  const int d = Rnd(double(p.innerWidth) * s.MarkerSize / 200);
  auto shape = [&](int x0, int y0) {
    switch (s.MarkerTyp) {
      case 0: c.Rectangle(x0 - d, y0 - d, x0 + d, y0 + d); break;
      case 1: c.Circle(x0, y0, d); break;
      // The diamond and triangle polygons repeat their first point to close the outline.
      case 2: c.Polygon({{x0, y0 - d}, {x0 + d, y0}, {x0, y0 + d}, {x0 - d, y0}, {x0, y0 - d}}); break;
      case 3: c.Polygon({{x0, y0 - d}, {x0 + d, y0 + d}, {x0 - d, y0 + d}, {x0, y0 - d}}); break;
    }
  };
  c.SetPenStyle(psSolid);
  // The grey shadow is drawn first, so the marker covers it.
  if (s.Schatten) {
    const int o = Rnd(double(p.innerWidth) * s.MarkerSize / 400);
    c.SetPenColor(kGrey);
    c.SetBrushColor(kGrey);
    c.SetBrushStyle(bsSolid);
    shape(x + o, y + o);
  }
  c.SetPenColor(clBlack);
  if (SchwarzWeiss) {
    c.SetBrushColor(clBlack);
    c.SetBrushStyle(SWBrushStyle(s.Farbe));
  } else {
    c.SetBrushColor(s.Farbe);
    c.SetBrushStyle(bsSolid);
  }
  shape(x, y);
}

void tDiagramm::DrawColumn(TmyCanvas& c, const tDatenreihe& s, int x1, int y1, int x2, int y2) {
  // Corners are normalised, so callers may pass top and bottom in either order; a column of zero
  // height or width draws nothing.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (y1 == y2 || x1 == x2) return;
  c.SetPenStyle(psSolid);
  c.SetPenWidth(1);
  if (!SchwarzWeiss) {
    c.SetPenColor(s.Farbe);
    c.SetBrushColor(s.Farbe);
    c.SetBrushStyle(bsSolid);
    c.Rectangle(x1, y1, x2, y2);
    return;
  }
  c.SetPenColor(clBlack);
  const TBrushStyle hatch = SWBrushStyle(s.Farbe);
  c.SetBrushColor(clBlack);
  // Only bsSolid fills the rectangle; other patterns leave it clear, and DrawHatch draws their
  // lines over it.
  c.SetBrushStyle(hatch == bsSolid ? bsSolid : bsClear);
  c.Rectangle(x1, y1, x2, y2);
  DrawHatch(c, hatch, x1, y1, x2, y2);
}

void tDiagramm::DrawColumns(TmyCanvas& c, const TPlot& p, int k) {
  const tDatenreihe& s = *dat.Items(k);
  const int kind = EffectiveType(s);
  // Column width is 90% of one X step in pixels: step 1 over a range of 10 on 500 pixels gives 45.
  const int cw = Rnd(Xachse.step / (Xachse.bis - Xachse.von) * (p.right - p.left) * 0.9);
  auto clampY = [&](int y) { return std::clamp(y, p.top, p.bottom); };
  // Grouped columns split that width by the count of first-axis series; series k takes the k-th
  // sub-column, from its value down to the zero line, both clamped to the plot.
  if (kind == dia_saeule_gruppiert) {
    int n = 0;
    for (int i = 0; i < dat.Count(); ++i) {
      const tDatenreihe& t = *dat.Items(i);
      if (t.Typ == typ || (t.Typ == dia_vorgabe && !OnY2(t))) ++n;
    }
    n = std::max(n, 1);
    const int zero = clampY(YPos(p, Yachse, 0));
    for (const tDiaPunkt& pt : s.Punkte) {
      const int x = XPos(p, pt.x);
      // With cw 45 and n 3, series 1 spans x - 7.5 to x + 7.5 before rounding.
      const int x1 = Rnd(x - cw * 0.5 + double(k) * cw / n);
      const int x2 = Rnd(x - cw * 0.5 + double(k + 1) * cw / n);
      DrawColumn(c, s, x1, clampY(YPos(p, Yachse, pt.y)), x2, zero);
    }
    return;
  }
  // stacked: sums per slot over all series drawn so far
  const double slotsF = std::nearbyint((Xachse.bis - Xachse.von) / Xachse.step) + 1;
  const int h = cw / 2;
  // For die_saeule_schmaler each later series is narrower: with 4 series, series 2 gets 1 - 2/4 *
  // 0.5 = 0.75 of the half width.
  const int half = kind == die_saeule_schmaler ? Rnd((1 - double(k) / dat.Count() * 0.5) * h) : h;
  for (const tDiaPunkt& pt : s.Punkte) {
    // Each point goes to its nearest slot, and points outside the slots are skipped.
    const double slot = std::nearbyint((slotsF - 1) * (pt.x - Xachse.von) / (Xachse.bis - Xachse.von));
    if (!(slot >= 0 && slot < slotsF)) continue;
    // Totals live per slot across all series of this pass. Positive values add to the first sum
    // and zero or negative ones to the second, so each column runs from the sum before to the sum
    // after.
    auto& sums = stackSums_[int64_t(slot)];
    float& sum = pt.y > 0 ? sums.first : sums.second;
    const float before = sum;
    sum += float(pt.y);
    const int x = XPos(p, pt.x);
    DrawColumn(c, s, x - half, clampY(YPos(p, Yachse, before)), x + half, clampY(YPos(p, Yachse, sum)));
  }
}

void tDiagramm::DrawSeries(TmyCanvas& c, const TPlot& p) {
  // Cleared before and after, so stacked totals never carry over between draws.
  stackSums_.clear();
  for (int k = 0; k < dat.Count(); ++k) {
    const tDatenreihe& s = *dat.Items(k);
    const int kind = EffectiveType(s);
    const tAchse& axis = OnY2(s) ? Yachse2 : Yachse;
    // Column types go to DrawColumns; the other types draw a line, markers or both.
    if (kind >= dia_saeule_gruppiert && kind <= die_saeule_schmaler) {
      DrawColumns(c, p, k);
      continue;
    }
    if (kind == dia_linie || kind == dia_liniemitpunkt) {
      LinePen(c, s);
      // Lines are 3 pixels wide and join the points in list order, without sorting by x.
      c.SetPenWidth(3);
      for (size_t i = 0; i < s.Punkte.size(); ++i) {
        const int x = XPos(p, s.Punkte[i].x), y = YPos(p, axis, s.Punkte[i].y);
        if (i == 0) c.MoveTo(x, y);
        else c.LineTo(x, y);
      }
      c.SetPenWidth(1);
    }
    if (kind == dia_nurpunkte || kind == dia_liniemitpunkt) {
      for (const tDiaPunkt& pt : s.Punkte) {
        c.SetPenWidth(3);
        DrawMarker(c, p, s, XPos(p, pt.x), YPos(p, axis, pt.y));
        c.SetPenWidth(1);
      }
    }
  }
  stackSums_.clear();
  c.SetPenStyle(psSolid);
  c.SetPenColor(clBlack);
}

void tDiagramm::DrawAxes(TmyCanvas& c, const TPlot& p) {
  c.SetFontSize(10);
  c.SetPenColor(clBlack);
  c.SetPenStyle(psSolid);
  c.SetPenWidth(1);
  c.SetBrushStyle(bsClear);
  const int t2 = p.t2;
  auto ticksX = [&](const tAchse& a, int x) {
    const bool out = a.Hauptstriche == hs_aussen || a.Hauptstriche == hs_beide;
    const bool in = a.Hauptstriche == hs_innen || a.Hauptstriche == hs_beide;
    // Inward ticks rise into the plot and outward ticks go below the X axis; hs_ohne draws none.
    if (out || in) c.Line(x, in ? p.bottom - t2 : p.bottom, x, out ? p.bottom + t2 : p.bottom);
  };
  // outward is away from the plot: dir -1 left of the Y axis, +1 right of the second one
  auto ticksY = [&](const tAchse& a, int x, int y, int dir) {
    const bool out = a.Hauptstriche == hs_aussen || a.Hauptstriche == hs_beide;
    const bool in = a.Hauptstriche == hs_innen || a.Hauptstriche == hs_beide;
    if (out || in) c.Line(in ? x - dir * t2 : x, y, out ? x + dir * t2 : x, y);
  };
  auto grid = [&](int x1, int y1, int x2, int y2) {
    c.SetPenColor(kGrey);
    c.SetPenStyle(psDot);
    c.Line(x1, y1, x2, y2);
    c.SetPenColor(clBlack);
    c.SetPenStyle(psSolid);
  };

  if (Xachse.Enabled) {
    c.Line(p.left, p.bottom, p.right, p.bottom);
    // When the Y range spans zero, an extra line marks y = 0.
    if (Yachse.von < 0 && Yachse.bis > 0) {
      const int zero = YPos(p, Yachse, 0);
      c.Line(p.left, zero, p.right, zero);
    }
    int labelH = 0;
    for (double v : LabelValues(Xachse)) {
      const int x = XPos(p, v);
      const WideString t = Xachse.Label(v);
      if (hliniex) grid(x, p.top, x, p.bottom);
      ticksX(Xachse, x);
      if (!t.empty()) {
        // Labels are centred under their tick, 2 * t2 below the axis; labelH keeps the tallest so
        // the axis title goes below them.
        c.TextOut(x - c.TextWidth(t) / 2, p.bottom + 2 * t2, t);
        labelH = std::max(labelH, c.TextHeight(t));
      }
    }
    if (!Xachse.Text.empty()) {
      const int w = c.TextWidth(Xachse.Text);
      // Without any labels, the title offset uses the height of "A".
      if (labelH == 0) labelH = c.TextHeight(u"A");
      c.TextOut(p.left + (p.right - p.left - w) / 2, p.bottom + 2 * t2 + labelH, Xachse.Text);
    }
  }
  if (Yachse.Enabled) {
    c.Line(p.left, p.top, p.left, p.bottom);
    for (double v : LabelValues(Yachse)) {
      const int y = YPos(p, Yachse, v);
      const WideString t = Yachse.Label(v);
      // A Y grid line is drawn for every label except the one at value 0.
      if (hliniey && v != 0) grid(p.left, y, p.right, y);
      ticksY(Yachse, p.left, y, -1);
      // Y labels end 3 * t2 left of the axis and are vertically centred on their tick.
      c.TextOut(p.left - 3 * t2 - c.TextWidth(t), y - c.TextHeight(t) / 2, t);
    }
  }
  if (Yachse2.Enabled) {
    c.Line(p.right, p.top, p.right, p.bottom);
    const std::vector<double> values = LabelValues(Yachse2);
    int widest = 0;
    // The widest second-axis label is measured first so that all labels right-align at the same
    // edge.
    for (double v : values) widest = std::max(widest, c.TextWidth(Yachse2.Label(v)));
    for (double v : values) {
      const int y = YPos(p, Yachse2, v);
      const WideString t = Yachse2.Label(v);
      ticksY(Yachse2, p.right, y, 1);
      c.TextOut(p.right + 3 * t2 + widest - c.TextWidth(t), y - c.TextHeight(t) / 2, t);
    }
  }
}

void tDiagramm::DrawSign(TmyCanvas& c, const TPlot& p, const tDatenreihe& s, int x, int y, int h) {
  c.SetPenStyle(psSolid);
  // Column series show their marker in the legend; any other series shows a short diagonal in its
  // line pen, reaching a third of the row height on each side.
  if (s.Typ >= dia_saeule_gruppiert && s.Typ <= die_saeule_schmaler) {
    DrawMarker(c, p, s, x, y);
  } else {
    const int k = h / 3;
    LinePen(c, s);
    c.SetPenWidth(3);
    c.Line(x - k, y - k, x + k, y + k);
    c.SetPenWidth(1);
  }
  c.SetPenColor(clBlack);
  c.SetPenStyle(psSolid);
}

void tDiagramm::DrawLegend(TmyCanvas& c, const TPlot& p) {
  c.SetPenColor(clBlack);
  c.SetPenStyle(psSolid);
  c.SetPenWidth(1);
  auto frameBrush = [&] {
    if (SchwarzWeiss) {
      c.SetBrushColor(clWhite);
      c.SetBrushStyle(bsClear);
    } else {
      c.SetBrushColor(kSilver);
      c.SetBrushStyle(bsSolid);
    }
  };
  auto name = [&](int x, int y, const WideString& t) {
    c.SetBrushStyle(bsClear);
    c.MarkupTextOut(x, y, t);
  };
  // Legend rows are 1.3 text heights tall.
  const int h = Rnd(1.3 * c.TextHeight(u"Arial"));
  const int n = dat.Count();

  // With two Y axes the legend runs along the bottom, in the band DrawChart left free below the
  // plot; otherwise it is a single column box near the top right.
  if (Yachse.Enabled && Yachse2.Enabled) {
    const int y0 = p.bt + Rnd(p.bh - 3.5 * c.TextHeight(Yachse.Text));
    int W = 0;
    // Each entry's width includes a fixed sample string as room for its sign and the gap.
    for (int i = 0; i < n; ++i) W += c.MarkupTextWidth(dat.Items(i)->Text + u"Ariala");
    int x0 = p.innerLeft;
    bool oneRow = true;
    // One row if it fits to the right of innerLeft; otherwise centred if it fits the box width;
    // otherwise the series are laid out in pairs on two rows.
    if (x0 + W + h > p.bl + p.bw) {
      if (W + h <= p.bw) x0 = p.bl + (p.bw - W - h) / 2;
      else oneRow = false;
    }
    const int a = c.TextWidth(u"A");
    if (oneRow) {
      frameBrush();
      c.Rectangle(x0, y0, x0 + W + h, y0 + 2 * h);
      int x = x0 + 2 * a;
      for (int i = 0; i < n; ++i) {
        const tDatenreihe& s = *dat.Items(i);
        DrawSign(c, p, s, x, y0 + h, h);
        x += a;
        name(x, y0 + h / 2, s.Text);
        x += c.MarkupTextWidth(u"Arial" + s.Text);
      }
      return;
    }
    std::vector<int> pairWidth;
    int W2 = 0;
    const int extra = c.MarkupTextWidth(u"ArialA");
    // Two-row layout: each column holds series i above series i + 1 and is as wide as the wider
    // name.
    for (int i = 0; i < n; i += 2) {
      int w = c.MarkupTextWidth(dat.Items(i)->Text);
      if (i + 1 < n) w = std::max(w, c.MarkupTextWidth(dat.Items(i + 1)->Text));
      pairWidth.push_back(w);
      W2 += w + extra;
    }
    x0 = p.bl + (p.bw - W2 - h) / 2;
    frameBrush();
    c.Rectangle(x0, y0, x0 + W2 + h, y0 + Rnd(2.5 * h));
    int x = x0 + 2 * a;
    for (int i = 0; i < n; i += 2) {
      const tDatenreihe& s1 = *dat.Items(i);
      DrawSign(c, p, s1, x, y0 + (h / 3) * 2, h);
      name(x + a, y0 + h / 4, s1.Text);
      if (i + 1 < n) {
        const tDatenreihe& s2 = *dat.Items(i + 1);
        DrawSign(c, p, s2, x, y0 + Rnd(1.8 * h), h);
        name(x + a, y0 + Rnd(1.3 * h), s2.Text);
      }
      x += a + pairWidth[size_t(i / 2)] + c.MarkupTextWidth(u"Arial");
    }
    return;
  }

  int w = 0;
  for (int i = 0; i < n; ++i) w = std::max(w, c.MarkupTextWidth(dat.Items(i)->Text));
  // No legend is drawn when every series name is empty.
  if (w == 0) return;
  w += c.TextWidth(u"AAAAAA");
  // The box ends at 95% of the box width, starts 10% below its top and holds n + 1 rows of height
  // h.
  const int x0 = p.bl + Rnd(p.bw * 0.95) - w;
  const int y0 = p.bt + Rnd(p.bh * 10.0 / 100);
  frameBrush();
  c.Rectangle(x0, y0, x0 + w, y0 + (n + 1) * h);
  const int b = c.TextWidth(u"AB");
  for (int i = 0; i < n; ++i) {
    const tDatenreihe& s = *dat.Items(i);
    DrawSign(c, p, s, x0 + b, y0 + h + i * h, h);
    name(x0 + 2 * b, y0 + h + i * h - h / 2, s.Text);
  }
}

void tDiagramm::DrawChart(TmyCanvas& c, const TRect& box) {
  TFont savedFont;
  TPen savedPen;
  TBrush savedBrush;
  // Font, pen and brush are saved here and restored at the end, so drawing leaves the canvas as
  // the caller set it.
  c.GetFont(savedFont);
  c.GetPen(savedPen);
  c.GetBrush(savedBrush);

  TPlot p;
  // The box is also copied into the Pos fields.
  p.bl = PosLinksPro = box.Left;
  p.bt = PosOben = box.Top;
  p.bw = PosBreitePro = box.Right - box.Left;
  p.bh = PosHoehePro = box.Bottom - box.Top;

  c.SetFontName("Arial");
  c.SetFontSize(15);
  c.SetPenColor(clBlack);
  c.SetPenStyle(psSolid);
  c.SetPenWidth(1);
  // With Fuellen the box is filled with Hintergrund; otherwise it is only framed.
  c.SetBrushColor(Fuellen ? Hintergrund : clWhite);
  c.SetBrushStyle(Fuellen ? bsSolid : bsClear);
  c.Rectangle(p.bl, p.bt, p.bl + p.bw, p.bt + p.bh);
  c.SetBrushColor(clWhite);
  c.SetBrushStyle(bsSolid);

  // The margin m is 3% of the box width: 600 pixels give 18.
  p.m = Rnd(p.bw * 0.03);
  p.left = p.bl;
  p.right = p.bl + p.bw;
  p.top = p.bt + c.TextHeight(u"A") + p.m;
  p.bottom = p.bt + p.bh - p.m;

  // Order matters: AutoRange fills the automatic ranges, and NormaliseStep repairs zero or invalid
  // steps. The zero-width checks then make each span non-zero before XPos and YPos divide by it.
  AutoRange();
  NormaliseStep(Xachse);
  NormaliseStep(Yachse);
  NormaliseStep(Yachse2);
  // an explicit range of zero width would divide by zero
  if (Xachse.bis == Xachse.von) Xachse.bis = Xachse.von + 1;
  if (Yachse.bis == Yachse.von) Yachse.bis = Yachse.von + 1;
  if (Yachse2.bis == Yachse2.von) Yachse2.bis = Yachse2.von + 1;

  // Y labels get 1.8 times the wider end label, taken from the left and, with a second axis, from
  // the right too: a 40-pixel label reserves 72.
  const int L = std::max(c.TextWidth(Yachse.Label(Yachse.bis)), c.TextWidth(Yachse.Label(Yachse.von)));
  const int t = Rnd(L * 1.8);
  if (Yachse.Enabled) p.left += t;
  if (Yachse2.Enabled) p.right -= t;
  // With two Y axes, five text lines are left at the bottom for the legend.
  if (Yachse.Enabled && Yachse2.Enabled) p.bottom = p.bt + Rnd(p.bh - 5.0 * c.TextHeight(Yachse.Text));
  if (!Xachse.Text.empty()) p.bottom -= c.TextHeight(Xachse.Label(Xachse.von)) + c.TextHeight(Xachse.Text);
  p.innerLeft = p.left;
  p.innerWidth = p.right - p.left;

  if (!Kopfzeile.empty()) {
    c.SetFontSize(Rnd(15 * 1.5));
    c.SetBrushStyle(bsClear);
    // The title is drawn at 1.5 times the font size, centred a tenth of the way down the top band,
    // and the plot top moves down by 1.5 title heights.
    c.TextOut(p.bl + (p.bw - c.TextWidth(Kopfzeile)) / 2, p.bt + (p.top - p.bt) / 10, Kopfzeile);
    p.top += Rnd(1.5 * c.TextHeight(Kopfzeile));
    c.SetFontSize(15);
    c.SetBrushStyle(bsSolid);
  }

  // The left margin is added only when X starts above 0 and the top margin only when Y does;
  // grouped columns get margins on both sides again.
  if (Xachse.von > 0) p.left += p.m;
  p.right -= p.m;
  if (Yachse.von > 0) p.top += p.m;
  if (typ == dia_saeule_gruppiert) {
    p.left += p.m;
    p.right -= p.m;
  }
  // Ticks are half a percent of the box width long: 600 gives 3.
  p.t2 = Rnd(p.bw / 200.0);

  // Axes are drawn first, then the series over them, then the legend on top.
  DrawAxes(c, p);
  DrawSeries(c, p);
  DrawLegend(c, p);

  c.SetFont(savedFont);
  c.SetPen(savedPen);
  c.SetBrush(savedBrush);
}

TDruckChartFactory DiagrammFactory() {
  // Each call makes a fresh unfilled chart, whose black-and-white mode is whatever DiaSW holds at
  // that moment.
  return [] {
    auto d = std::make_unique<tDiagramm>();
    d->Fuellen = false;
    return std::unique_ptr<TDruckChart>(std::move(d));
  };
}
