/*
 * Parses the block of the print object "V" into a table and draws it as a polar bubble chart with
 * a legend band below it. ParseBubbleBlock turns the block lines into tBubbleData, which holds
 * values by column, the row names and the largest value. DrawBubbleChart sizes a square from the
 * text width and the size percentage, then draws guide rings, one spoke per column and a circle
 * for each non-negative cell. It then passes the same data and a filled tBubbleGeometry to
 * DrawBubbleLegend. The font height is set from the row count and page width and is restored at
 * the end, and params.y is moved below the square.
 */
#include "printing/druck_Verteilerkreis_.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/Utili2_log.h"
#include "services/Utili2_text.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest integer in the current rounding mode, so under the default mode a tie goes
// to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Rnd(double v) { return int(std::nearbyint(v)); }

// Splits at every '|' and keeps empty pieces, so n bars give n+1 pieces: "a|b|" gives "a", "b" and
// "". An empty string gives one empty piece, so cells[0] always exists.
std::vector<AnsiString> SplitBar(const AnsiString& s) {
  std::vector<AnsiString> r;
  size_t start = 0;
  for (;;) {
    size_t p = s.find('|', start);
    r.push_back(s.substr(start, p == AnsiString::npos ? AnsiString::npos : p - start));
    if (p == AnsiString::npos) break;
    start = p + 1;
  }
  return r;
}

// A cell as a 32-bit number; beyond that range it is held at the nearest end.
int32_t CellValue(const AnsiString& cell) {
  const int64_t v = StrToInt64Safe(cell, false);
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

WideString Wd(const AnsiString& s) { return AnsiToWide(s); }

}  // namespace

tBubbleData ParseBubbleBlock(const std::vector<AnsiString>& lines) {
  tBubbleData d;
  if (lines.empty()) return d;
  // "°V" and the size up to the first ","
  AnsiString first = lines[0].size() > 2 ? lines[0].substr(2) : AnsiString();
  // The size is the text before the first comma, or all of it when there is no comma. If the first
  // line reads "50,x" from its third character on, Size is 50.
  const size_t comma = first.find(',');
  d.Size = StrToInt64Safe(comma == AnsiString::npos ? first : first.substr(0, comma), false);
  // With only the object's own line, HasHeader stays false, and DrawBubbleChart logs the block and
  // draws nothing.
  if (lines.size() < 2) return d;
  d.HasHeader = true;
  AnsiString head = lines[1];
  // A trailing bar is added when it is missing, so m counts the title plus the columns. "T|a|b"
  // becomes "T|a|b|", which gives m = 3 and Cols = 2. The split yields "T", "a", "b", "", and
  // resize(3) drops the empty tail. An empty header becomes "|", which gives Cols = 0.
  if (head.empty() || head.back() != '|') head += '|';
  const int m = int(std::count(head.begin(), head.end(), '|'));
  d.Cols = m - 1;
  d.Header = SplitBar(head);
  d.Header.resize(size_t(m));  // the part after the last "|" is empty
  d.Values.assign(size_t(d.Cols), {});
  // Rows end at the first empty line or at the end of the block. The first cell of a row is its
  // name, a missing cell counts as 0, and cells beyond Cols are ignored.
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) break;
    const std::vector<AnsiString> cells = SplitBar(lines[i]);
    d.RowNames.push_back(cells[0]);
    for (int c = 0; c < d.Cols; ++c) {
      const int32_t v = size_t(c) + 1 < cells.size() ? CellValue(cells[size_t(c) + 1]) : 0;
      d.Values[size_t(c)].push_back(v);
      // Max starts at 1, so a table of zeros or negative values keeps Max = 1. DrawBubbleChart
      // divides by Max.
      d.Max = std::max(d.Max, v);
    }
  }
  d.Rows = int(d.RowNames.size());
  return d;
}

// The band is s/8 high and starts 6s/7 below the top of the square, split into three strips: row
// names, sums and percentage shares. d.Rows is above zero here, because DrawBubbleChart returns
// earlier for an empty table.
void DrawBubbleLegend(TmyCanvas& c, const tBubbleData& d, const tBubbleGeometry& g) {
  const int s = g.s, r = d.Rows;
  const int x0 = g.L + s / 20, x1 = g.L + s - s / 20, h = s / 8;
  const int y0 = g.Y + Rnd(s / 7.0 * 6);
  c.Rectangle(x0, y0, x1, y0 + h);
  c.Line(x0, y0 + h / 3, x1, y0 + h / 3);
  c.Line(x0, y0 + (h / 3) * 2, x1, y0 + (h / 3) * 2);

  const AnsiString title = d.Header.empty() ? AnsiString() : d.Header[0];
  c.TextOut(x0 + 10, y0 + 10, Wd(title));
  c.TextOut(x0 + 10, y0 + h / 3 + 10, u"Summe");

  // The label column is as wide as the title, or five 'A' characters if the title is shorter, plus
  // 20. The r row cells share the rest equally, with widths truncated by integer division.
  const int xd = x0 + c.TextWidth(Wd(AnsiString(std::max<size_t>(title.size(), 5), 'A'))) + 20;
  const int w = (x1 - xd) / r;
  c.Line(xd, y0, xd, y0 + h);

  int64_t total = 0;
  int32_t largest = 0;
  // Row sums and the total are kept in 64 bits, because r·n values of 32 bits each could overflow
  // an int.
  std::vector<int64_t> sums(size_t(r), 0);
  for (int col = 0; col < d.Cols; ++col)
    for (int k = 0; k < r; ++k) {
      const int32_t v = d.Values[size_t(col)][size_t(k)];
      sums[size_t(k)] += v;
      total += v;
      largest = std::max(largest, v);
    }
  // The total is held at a minimum of 1 so the shares never divide by zero.
  total = std::max<int64_t>(total, 1);

  float edge = float(xd);
  int xk = xd;
  for (int k = 0; k < r; ++k) {
    c.TextOut(xk + 10, y0 + 10, Wd(d.RowNames[size_t(k)]));
    const WideString sum = Wd(FormatInt(true, sums[size_t(k)]));
    c.TextOut(xk + w - c.TextWidth(sum) - 10, y0 + h / 3 + 10, sum);
    const WideString share = Wd(FormatNumber(0, true, true, double(sums[size_t(k)]) / double(total) * 100) + "%");
    c.TextOut(xk + w - c.TextWidth(share) - 10, y0 + (h / 3) * 2 + 10, share);
    // Dividers go only between cells. They fall at xd + k·w, and the last cell is closed by the
    // band's rectangle.
    if (k + 1 < r) {
      edge += float(w);
      xk = int(std::trunc(edge));
      c.Line(xk, y0, xk, y0 + h);
    }
  }

  // Three sample circles sit in steps of s/20, starting s/5.5 above the band. Circle j has the
  // radius a cell of ratio j/3 gets in the chart (R·ratio/r/2) and is labelled j/3 of the largest
  // value.
  int yb = y0 - Rnd(s / 5.5);
  for (int j = 1; j <= 3; ++j) {
    yb += s / 20;
    c.Circle(x1 - s / 11, yb, Rnd(double(g.R) / r / 2 * j / 3));
    const WideString t = Wd(FormatNumber(0, true, true, double(j) / 3 * largest));
    c.TextOut(x1 - s / 20, yb - c.TextHeight(t) / 2, t);
  }
}

void DrawBubbleChart(tDruckObjectParams& params) {
  const tBubbleData d = ParseBubbleBlock(params.lines);
  if (!d.HasHeader) {
    LogLine("Druckobjekt V ohne Kopfzeile: nichts gezeichnet", 0);
    return;
  }
  // For example, PageWidth 2100 with margins of 200 each gives 1700; at Size 50, side is 850. The
  // arithmetic is 64-bit, so a large Size cannot overflow before the division.
  const int64_t textWidth = int64_t(params.PageWidth) - params.LeftMargin - params.RightMargin;
  const double side = std::nearbyint(double(textWidth * d.Size) / 100);
  // Nothing is drawn without rows, a canvas, a page width or a positive side. The log line is
  // written only when there were rows.
  if (d.Rows == 0 || !params.canvas || params.PageWidth <= 0 || !(side > 0)) {
    if (d.Rows > 0) LogLine(A("Druckobjekt V: Größe oder Seitenbreite ungültig, nichts gezeichnet"), 0);
    return;
  }
  TmyCanvas& c = *params.canvas;
  tBubbleGeometry g;
  g.L = params.LeftMargin;
  g.Y = params.y;
  // The cap keeps the conversion to int in range.
  g.s = int(std::min(side, 1e8));
  // The chart is a square as high as it is wide: shrunk to the body of a page when taller.
  if (params.MaxHeight > 0) g.s = std::min(g.s, int(params.MaxHeight));
  const int s = g.s, r = d.Rows, n = d.Cols;

  const int savedHeight = c.GetFontHeight();
  // The font grows with the square and shrinks with more rows. With r = 10, s = 850 and PageWidth
  // 2100: 400·850/2100 ≈ 161.9, which rounds to 162.
  c.SetFontHeight(Rnd(10.0 / r * 40 * s / params.PageWidth));
  c.Rectangle(g.L, g.Y, g.L + s, g.Y + s);

  const int half = s / 2;
  g.cx = g.L + half;
  // The centre sits at half the width and at 0.8 of half the height. With s = 850: half = 425, cy
  // = Y + 340, and R = Rnd(850/5·1.8) = 306.
  g.cy = g.Y + Rnd(half / 7.0 * 5.6);
  g.R = Rnd(s / 5.0 * 1.8);
  const int cx = g.cx, cy = g.cy, R = g.R;

  c.SetBrushStyle(bsClear);
  // A guide ring is drawn every fifth row. With r = 12, rings fall at 5/12 and 10/12 of R, plus
  // the outer ring.
  for (int k = 5; k < r; k += 5) c.Circle(cx, cy, Rnd(double(R) * k / r));
  c.Circle(cx, cy, R);
  c.SetBrushStyle(bsSolid);

  for (int col = 0; col < n; ++col) {
    const double th = double(col) / n * 2 * kPi;
    // The cosine is negated, so column 0 points toward smaller y, and the following columns go
    // round at equal angles.
    const double sn = std::sin(th), cs = -std::cos(th);
    c.Line(cx, cy, cx + int(std::trunc(sn * R)), cy + int(std::trunc(cs * R)));
    const WideString label = Wd(d.Header[size_t(col) + 1]);
    // Labels sit just outside the circle, 10% further out horizontally and 5% vertically, centred
    // on that point.
    const int lx = cx + int(std::trunc(sn * R * 1.1)), ly = cy + int(std::trunc(cs * R * 1.05));
    c.TextOut(lx - c.TextWidth(label) / 2, ly - c.TextHeight(label) / 2, label);
    for (int k = 0; k < r; ++k) {
      // Row k sits at (k+1)/r of R, so the last row lies on the outer circle.
      const float dist = float(double(k + 1) / r * R);
      const int32_t v = d.Values[size_t(col)][size_t(k)];
      if (v < 0) continue;  // a negative value has no circle
      double ratio = double(v) / d.Max;
      // Positive values below 15% of Max are drawn at 15% so they stay visible, while zero keeps
      // radius 0. With Max 1000 and v = 50, the ratio 0.05 becomes 0.15.
      if (v > 0 && ratio < 0.15) ratio = 0.15;
      c.Circle(cx + int(std::trunc(sn * dist)), cy + int(std::trunc(cs * dist)),
               int(std::trunc(R * ratio / r / 2)));
    }
  }

  DrawBubbleLegend(c, d, g);
  c.SetFontHeight(savedHeight);
  // The next content continues below the square, which contains the legend band.
  params.y = g.Y + s;
}

void RegisterPrintObjects() {
  // The static flag makes every call after the first return at once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDruckObject({"V", &DrawBubbleChart});
}
