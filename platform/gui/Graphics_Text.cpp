// Text on the canvas: GDI-like metrics from the font files, whole-pixel advances, rotated
// text, opaque or clear background, and DrawText.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QtEndian>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/gui/Fonts.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/QtCanvasBridge.h"

namespace {

// Everything that is cached per face: the scaled font and raw font used for drawing, plus pixel
// metrics rounded the same way the text calls report them, so that measuring and drawing agree.
struct FontFace {
  QFont font;
  QRawFont raw;
  int ascent = 0, descent = 0, height = 0, em = 0;
  int extLeading = 0, aveChar = 0, maxChar = 0;
  int underlinePos = 0, strikePos = 0, lineWidth = 1;
  bool symbol = false;
  // Whole-pixel advance of each UTF-16 unit outside the surrogates, -1 until measured.
  mutable std::shared_ptr<std::vector<int16_t>> advances;
};

using FaceKey = std::tuple<AnsiString, int, int, bool>;

// Builds each face once and keeps it in a static map. The key holds the upper-cased face name, the
// height, the weight folded to 400 or 700, and italic, so weights 600 and up share one bold face.
// Underline, StrikeOut and Escapement are left out of the key because DrawRun draws those itself.
// std::map nodes do not move, so returned references stay valid as the map grows.
const FontFace& FaceOf(const TLogFont& lf) {
  static std::map<FaceKey, FontFace> cache;
  FaceKey key{AnsiUpperCase(lf.FaceName), lf.Height, lf.Weight >= 600 ? 700 : 400, lf.Italic};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  EnsureFonts();
  FontFace f;
  f.symbol = IsSymbolFont(lf.FaceName);
  QFont q(QString::fromStdString(HostFontFamily(lf.FaceName)));
  // No antialiasing, font merging, hinting or kerning, so each glyph's advance depends only on
  // that glyph; TableWidth relies on this.
  q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setKerning(false);
  q.setWeight(lf.Weight >= 600 ? QFont::Bold : QFont::Normal);
  q.setItalic(lf.Italic);
  // Vertical metrics as the font's Windows ascent and descent give them.
  q.setPixelSize(100);
  QRawFont probe = QRawFont::fromFont(q);
  // probe.ascent() is in pixels at size 100, so multiplying by upem/100 turns it back into font
  // units. This is the fallback when the OS/2 table is too short; 2048 units per em is assumed
  // when the font reports none.
  double upem = probe.unitsPerEm() > 0 ? probe.unitsPerEm() : 2048;
  QByteArray os2 = probe.fontTable("OS/2");
  double winAsc = probe.ascent() * upem / 100, winDesc = probe.descent() * upem / 100;
  double lineGap = 0;
  if (os2.size() >= 78) {
    auto* d = reinterpret_cast<const uchar*>(os2.constData());
    winAsc = qFromBigEndian<quint16>(d + 74);
    winDesc = qFromBigEndian<quint16>(d + 76);
  }
  QByteArray hhea = probe.fontTable("hhea");
  if (hhea.size() >= 10) {
    auto* d = reinterpret_cast<const uchar*>(hhea.constData());
    double hAsc = qFromBigEndian<qint16>(d + 4), hDesc = -qFromBigEndian<qint16>(d + 6);
    // Any spacing the hhea ascent, descent and gap give beyond the Windows ascent plus descent
    // becomes external leading; the value is clamped at 0.
    lineGap = std::max(0.0, hAsc + hDesc + qFromBigEndian<qint16>(d + 8) - winAsc - winDesc);
  }
  // A height of 0 is treated as -12. A negative height is the em size: with upem 2048, winAsc 1854
  // and winDesc 434, -12 gives em 12, ascent round(10.86)=11, descent round(2.54)=3 and height 14.
  int h = lf.Height == 0 ? -12 : lf.Height;
  if (h < 0) {
    f.em = -h;
    f.ascent = int(std::lround(winAsc * f.em / upem));
    f.descent = int(std::lround(winDesc * f.em / upem));
  } else {
    // A positive height is the whole cell: 16 with those same numbers gives em round(14.32)=14,
    // ascent round(12.97)=13 and descent 16-13=3, so the cell is exactly 16.
    f.em = std::max(1, int(std::lround(h * upem / (winAsc + winDesc))));
    f.ascent = int(std::lround(winAsc * h / (winAsc + winDesc)));
    f.descent = h - f.ascent;
  }
  f.height = f.ascent + f.descent;
  f.extLeading = int(std::lround(lineGap * f.em / upem));
  q.setPixelSize(std::max(1, f.em));
  f.font = q;
  f.raw = QRawFont::fromFont(q);
  QFontMetrics fm(q);
  // The underline sits at least one pixel below the baseline, and rule lines are at least one
  // pixel thick.
  f.underlinePos = std::max(1, fm.underlinePos());
  f.strikePos = fm.strikeOutPos();
  f.lineWidth = std::max(1, fm.lineWidth());
  // Average width as GDI: the weighted width of x ... here of the lower-case alphabet.
  QString alpha = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  QList<quint32> gl = f.raw.glyphIndexesForString(alpha);
  QList<QPointF> adv = f.raw.advancesForGlyphIndexes(gl);
  double sum = 0;
  // Each advance is rounded before summing, matching the whole-pixel advances that Layout uses.
  for (const QPointF& a : adv) sum += std::lround(a.x());
  f.aveChar = int(std::lround(sum / 26));
  f.maxChar = std::max(1, int(std::lround(f.raw.maxCharWidth())));
  return cache.emplace(key, std::move(f)).first->second;
}

// Wide text as the face draws it (Symbol codes through the table).
QString ToFaceText(const FontFace& f, const WideString& w) {
  // In a symbol face, codes F020–F0FF are mapped through SymbolCharToWide on their low byte; all
  // other units pass through unchanged.
  QString s = QString::fromUtf16(w.data(), qsizetype(w.size()));
  if (f.symbol)
    for (QChar& c : s)
      if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF)
        c = QChar(SymbolCharToWide((unsigned char)(c.unicode() - 0xF000)));
  return s;
}

// One laid-out line, where positions and width are whole pixels.
struct Run {
  QList<quint32> glyphs;
  QList<QPointF> pos;  // baseline origin of each glyph
  int width = 0;
};

// Pen positions are cumulative rounded advances, so the width equals the sum of each glyph's
// rounded advance. That sum is what TableWidth rebuilds one unit at a time.
Run Layout(const FontFace& f, const QString& s) {
  Run r;
  r.glyphs = f.raw.glyphIndexesForString(s);
  QList<QPointF> adv = f.raw.advancesForGlyphIndexes(r.glyphs);
  int x = 0;
  for (int i = 0; i < r.glyphs.size(); ++i) {
    r.pos << QPointF(x, 0);
    x += int(std::lround(adv[i].x()));
  }
  r.width = x;
  return r;
}

// The width as Layout gives it: glyphs have advances of their own (no kerning, one glyph a unit
// outside the surrogates), so each unit's advance is measured once a face. -1 for a text with
// surrogates.
int TableWidth(const FontFace& f, const char16_t* s, size_t n) {
  // The table is allocated lazily on first use with one int16 slot for each of the 65536 UTF-16
  // units. It is mutable behind a shared_ptr so that a const face from the cache can still fill
  // it.
  if (!f.advances) f.advances = std::make_shared<std::vector<int16_t>>(0x10000, int16_t(-1));
  std::vector<int16_t>& table = *f.advances;
  int x = 0;
  for (size_t k = 0; k < n; ++k) {
    const char16_t c = s[k];
    // A surrogate half cannot be measured alone, so the whole text falls back to Layout.
    if (c >= 0xD800 && c <= 0xDFFF) return -1;
    int16_t& a = table[c];
    if (a < 0) {
      const int w = Layout(f, QString(QChar(c))).width;
      // Advances that do not fit an int16 are not stored; the caller falls back to Layout instead.
      if (w < 0 || w > 0x7FFF) return -1;
      a = int16_t(w);
    }
    x += a;
  }
  return x;
}

// Uses the per-unit table when it can and lays out the full string otherwise; both give the same
// whole-pixel width.
int RunWidth(const FontFace& f, const QString& s) {
  const int w = TableWidth(f, reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
  return w >= 0 ? w : Layout(f, s).width;
}

WideString ToWide(const TLogFont& lf, const AnsiString& s) {
  return IsSymbolFont(lf.FaceName) ? SymbolToWide(s) : AnsiToWide(s);
}

// bk is only painted when opaque is set.
struct TextStyle {
  QColor color, bk;
  bool opaque;
};

// Draws one run with its cell's top-left at local (0, 0) after alignment, rotated by the font.
void DrawRun(QPainter* p, const TLogFont& lf, const FontFace& f, const QString& s, int x, int y,
             unsigned align, const TextStyle& st, int* advanced) {
  Run run = Layout(f, s);
  if (advanced) *advanced = run.width;
  int ox = 0, oy = 0;
  // In GDI, TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit. That
  // is why the combined values are compared with == and tested first.
  if ((align & TA_CENTER) == TA_CENTER) ox = -run.width / 2;
  else if (align & TA_RIGHT) ox = -run.width;
  if ((align & TA_BASELINE) == TA_BASELINE) oy = -f.ascent;
  else if (align & TA_BOTTOM) oy = -f.height;
  QTransform saved = p->transform();
  p->translate(x, y);
  // Escapement is in tenths of a degree counter-clockwise. Qt rotates clockwise with y pointing
  // down, so the angle is negated. Whole turns skip the rotation.
  if (lf.Escapement % 3600 != 0) p->rotate(-lf.Escapement / 10.0);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The background box covers the run's full cell (width by font height) in the rotated space,
  // before the glyphs are drawn.
  if (st.opaque) p->fillRect(QRect(ox, oy, run.width, f.height), st.bk);
  if (!run.glyphs.isEmpty()) {
    QGlyphRun g;
    g.setRawFont(f.raw);
    g.setGlyphIndexes(run.glyphs);
    g.setPositions(run.pos);
    p->setPen(st.color);
    // When the paint engine is a qtcanvas::TextKeeper, it is handed the run's text, font, em and
    // width along with the baseline point before the glyphs are drawn.
    if (auto* keeper = dynamic_cast<qtcanvas::TextKeeper*>(p->paintEngine()))
      keeper->NextRunText(QPointF(ox, oy + f.ascent), s, f.font, f.em, run.width);
    p->drawGlyphRun(QPointF(ox, oy + f.ascent), g);
  }
  if (lf.Underline)
    p->fillRect(QRect(ox, oy + f.ascent + f.underlinePos, run.width, f.lineWidth), st.color);
  if (lf.StrikeOut)
    p->fillRect(QRect(ox, oy + f.ascent - f.strikePos, run.width, f.lineWidth), st.color);
  // Only the transform is restored; the composition mode and pen set above stay on the painter.
  p->setTransform(saved);
}

}  // namespace

// ---------------------------------------------------------------- canvas text

namespace qtcanvas {
QFont ToQFont(const TLogFont& lf) { return FaceOf(lf).font; }
}  // namespace qtcanvas

namespace {

// raw is used by the GDI-style calls. They prefer the stored text color over the font color and
// need only OPAQUE mode once a background color is stored. Canvas calls use the font color unless
// a font is selected and a text color is stored. They paint the background only in OPAQUE mode
// with a solid brush.
TextStyle CanvasStyle(const TCanvas& c, bool raw) {
  const TCanvas::Impl& d = *c.impl();
  TextStyle st;
  TColor tc = raw && d.hasTextColor ? d.textColor : c.Font()->Color();
  if (d.hasSelFont && !raw && d.hasTextColor) tc = d.textColor;
  st.color = qtcanvas::ToQColor(tc);
  st.bk = qtcanvas::ToQColor(d.hasBkColor ? d.bkColor : c.Brush()->Color());
  st.opaque = c.BkMode() == OPAQUE && c.Brush()->Style() == bsSolid;
  if (raw && d.hasBkColor) st.opaque = c.BkMode() == OPAQUE;
  return st;
}

void TextOutImpl(TCanvas& c, int x, int y, const WideString& text, bool raw, const TRect* clip,
                 unsigned eto) {
  TCanvas::Impl& d = *c.impl();
  const TLogFont& lf = d.EffectiveFont();
  const FontFace& f = FaceOf(lf);
  unsigned align = c.TextAlign();
  // With TA_UPDATECP, the x and y arguments are ignored and the text starts at the pen position.
  if (align & TA_UPDATECP) {
    TPoint pp = c.PenPos();
    x = pp.X, y = pp.Y;
  }
  int adv = 0;
  // Without a painter nothing is drawn, but the width is still measured so the pen position can be
  // advanced.
  QPainter* p = d.Begin();
  if (p) {
    TextStyle st = CanvasStyle(c, raw);
    // ETO_OPAQUE fills the whole clip rectangle before the clip is set. The run's own background
    // fill is then turned off so the area is not painted twice.
    if (clip && (eto & ETO_OPAQUE))
      p->fillRect(QRect(clip->Left, clip->Top, clip->Width(), clip->Height()), st.bk);
    if (clip && (eto & ETO_CLIPPED))
      p->setClipRect(QRect(clip->Left, clip->Top, std::max(0, clip->Width()), std::max(0, clip->Height())),
                     Qt::IntersectClip);
    if (clip && (eto & ETO_OPAQUE)) st.opaque = false;
    DrawRun(p, lf, f, ToFaceText(f, text), x, y, align, st, &adv);
    if (c.OnChange) c.OnChange();
  } else {
    adv = RunWidth(f, ToFaceText(f, text));
  }
  // The pen moves by the run's advance, along x only, even for rotated text.
  if (align & TA_UPDATECP) c.SetPenPos(TPoint{x + adv, y});
}

}  // namespace

void TCanvas::TextOut(int x, int y, const AnsiString& text) {
  TextOutImpl(*this, x, y, ToWide(impl_->EffectiveFont(), text), false, nullptr, 0);
  // Without TA_UPDATECP, the pen is still moved to the end of the text by measuring it again.
  if (!(textAlign_ & TA_UPDATECP)) MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextOutW(int x, int y, const WideString& text) {
  TextOutImpl(*this, x, y, text, false, nullptr, 0);
  if (!(textAlign_ & TA_UPDATECP)) MoveTo(x + TextWidthW(text), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const AnsiString& text) {
  TextRectW(r, x, y, ToWide(impl_->EffectiveFont(), text));
}

void TCanvas::TextRectW(const TRect& r, int x, int y, const WideString& text) {
  unsigned eto = ETO_CLIPPED;
  // TextRect always clips to r, and it paints r with the background unless the brush is clear.
  if (brush_->Style() != bsClear) eto |= ETO_OPAQUE;
  TextOutImpl(*this, x, y, text, false, &r, eto);
}

void TCanvas::ExtTextOutW(int x, int y, unsigned options, const TRect* r, const WideString& text) {
  // Options are applied only when a rectangle is given.
  TextOutImpl(*this, x, y, text, true, r, r ? options : 0);
}

int TCanvas::TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const AnsiString& text) { return TextExtent(text).cy; }
TSize TCanvas::TextExtent(const AnsiString& text) {
  return TextExtentW(ToWide(impl_->EffectiveFont(), text));
}
int TCanvas::TextWidthW(const WideString& text) { return TextExtentW(text).cx; }
int TCanvas::TextHeightW(const WideString& text) { return TextExtentW(text).cy; }
TSize TCanvas::TextExtentW(const WideString& text) {
  const FontFace& f = FaceOf(impl_->EffectiveFont());
  // Symbol faces skip the table on the raw units, because ToFaceText remaps their F0xx codes
  // first.
  const int w = f.symbol ? -1 : TableWidth(f, text.data(), text.size());
  return TSize{w >= 0 ? w : RunWidth(f, ToFaceText(f, text)), f.height};
}

TTextMetric TCanvas::TextMetrics() {
  const FontFace& f = FaceOf(impl_->EffectiveFont());
  TTextMetric tm;
  tm.Height = f.height, tm.Ascent = f.ascent, tm.Descent = f.descent;
  // With the -12 example above, the internal leading is 14-12=2.
  tm.InternalLeading = f.height - f.em;
  tm.ExternalLeading = f.extLeading;
  tm.AveCharWidth = f.aveChar, tm.MaxCharWidth = f.maxChar;
  return tm;
}

// ---------------------------------------------------------------- DrawText

namespace {

struct Line {
  QString text;
  int underline = -1;  // index of the & character's successor
  int width = 0;
};

// Tab stops are every eight average character widths, and the width is at least 1.
int TabWidth(const FontFace& f) { return std::max(1, 8 * f.aveChar); }

int MeasureLine(const FontFace& f, const QString& s, bool tabs) {
  if (!tabs || !s.contains(QChar('\t'))) return RunWidth(f, s);
  int x = 0, tw = TabWidth(f);
  QStringList parts = s.split(QChar('\t'));
  for (int i = 0; i < parts.size(); ++i) {
    // A tab always moves to the next stop, even from one already reached: with a tab width of 48,
    // both x=50 and x=48 go to 96.
    if (i > 0) x = (x / tw + 1) * tw;
    x += RunWidth(f, parts[i]);
  }
  return x;
}

QString EndEllipsis(const FontFace& f, const QString& s, int maxw, bool tabs) {
  if (MeasureLine(f, s, tabs) <= maxw) return s;
  QString base = s;
  while (!base.isEmpty() && MeasureLine(f, base + "...", tabs) > maxw) base.chop(1);
  return base + "...";
}

QString PathEllipsis(const FontFace& f, const QString& s, int maxw, bool tabs) {
  if (MeasureLine(f, s, tabs) <= maxw) return s;
  // A backslash is preferred over a slash. The tail keeps the last separator and the final
  // component.
  int cut = s.lastIndexOf(QChar('\\'));
  if (cut < 0) cut = s.lastIndexOf(QChar('/'));
  // With no separator, or only one at index 0, there is no head to shorten, so the end is elided
  // instead.
  if (cut <= 0) return EndEllipsis(f, s, maxw, tabs);
  QString head = s.left(cut), tail = s.mid(cut);
  while (!head.isEmpty() && MeasureLine(f, head + "..." + tail, tabs) > maxw) head.chop(1);
  QString r = head + "..." + tail;
  // If the tail alone is too wide, the combined string is end-elided as well.
  if (MeasureLine(f, r, tabs) > maxw) return EndEllipsis(f, r, maxw, tabs);
  return r;
}

// Splits at line breaks (unless single line) and at word boundaries (with wordbreak).
std::vector<Line> BreakLines(const FontFace& f, const QString& text, int maxw, unsigned flags) {
  bool tabs = flags & DT_EXPANDTABS;
  QStringList paras;
  // A single line joins everything by dropping CR and LF. Otherwise CRLF, CR and LF each end a
  // line, so empty lines survive as empty paragraphs.
  if (flags & DT_SINGLELINE) {
    QString t = text;
    t.remove(QChar('\r'));
    t.remove(QChar('\n'));
    paras << t;
  } else {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    paras = t.split(QChar('\n'));
  }
  std::vector<Line> out;
  for (const QString& para : paras) {
    if (!(flags & DT_WORDBREAK) || (flags & DT_SINGLELINE)) {
      out.push_back(Line{para});
      continue;
    }
    // Greedy: words with the blanks before them; a word wider than the line stays whole.
    int i = 0, n = para.size();
    QString cur;
    bool any = false;
    while (i < n) {
      int j = i;
      while (j < n && para[j] == QChar(' ')) ++j;
      int k = j;
      while (k < n && para[k] != QChar(' ')) ++k;
      QString blanks = para.mid(i, j - i), word = para.mid(j, k - j);
      QString cand = cur + blanks + word;
      // The first chunk is always accepted. After a break, the new line starts with the word, and
      // the blanks before it are dropped. For "ab cd" where only "ab" fits, the lines are "ab" and
      // "cd".
      if (!any || MeasureLine(f, cand, tabs) <= maxw) {
        cur = cand;
        any = any || !word.isEmpty() || !blanks.isEmpty();
      } else {
        out.push_back(Line{cur});
        cur = word;
      }
      i = k;
    }
    // An empty paragraph still produces one empty line, which adds its height to the total.
    out.push_back(Line{cur});
  }
  return out;
}

// Removes & prefixes, "&&" stands for "&"; returns the index of the underlined character.
QString StripPrefix(const QString& s, int& underline) {
  QString out;
  underline = -1;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == QChar('&') && i + 1 < s.size()) {
      ++i;
      if (s[i] != QChar('&') && underline < 0) underline = int(out.size());
    } else if (s[i] == QChar('&')) {
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

int DrawTextW(TCanvas& c, const WideString& text, TRect& r, unsigned flags) {
  TCanvas::Impl& d = *c.impl();
  const TLogFont& lf = d.EffectiveFont();
  const FontFace& f = FaceOf(lf);
  bool tabs = flags & DT_EXPANDTABS;
  QString s = ToFaceText(f, text);
  int underline = -1;
  if (!(flags & DT_NOPREFIX)) s = StripPrefix(s, underline);
  int maxw = r.Width();
  std::vector<Line> lines = BreakLines(f, s, maxw, flags);
  // The underline position follows the character through the line breaks.
  if (underline >= 0) {
    int off = 0;
    for (Line& ln : lines) {
      // Lines are found by searching the stripped text from the end of the previous match, because
      // word breaks dropped blanks and indexes no longer line up.
      int at = s.indexOf(ln.text, off);
      if (at >= 0 && underline >= at && underline < at + ln.text.size()) {
        ln.underline = underline - at;
        break;
      }
      if (at >= 0) off = at + int(ln.text.size());
    }
  }
  int maxLine = 0;
  for (Line& ln : lines) {
    // Ellipsis is applied per line after breaking, and widths are measured on the final text.
    if (flags & DT_PATH_ELLIPSIS) ln.text = PathEllipsis(f, ln.text, maxw, tabs);
    else if (flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) ln.text = EndEllipsis(f, ln.text, maxw, tabs);
    ln.width = MeasureLine(f, ln.text, tabs);
    maxLine = std::max(maxLine, ln.width);
  }
  int lineH = f.height;
  int total = int(lines.size()) * lineH;
  // DT_CALCRECT only resizes r to the widest line and the total height; nothing is drawn.
  if (flags & DT_CALCRECT) {
    r.Right = r.Left + maxLine;
    r.Bottom = r.Top + total;
    return total;
  }
  int top = r.Top;
  // Vertical centering and bottom alignment apply only to a single line. With Top 0, a height of
  // 30 and a line height of 14, centering puts top at 8.
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) top = r.Top + (r.Height() - lineH) / 2;
    else if (flags & DT_BOTTOM) top = r.Bottom - lineH;
  }
  QPainter* p = d.Begin();
  if (!p) return total;
  // The clip is intersected with r unless DT_NOCLIP is set.
  if (!(flags & DT_NOCLIP))
    p->setClipRect(QRect(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height())), Qt::IntersectClip);
  TextStyle st = CanvasStyle(c, false);
  TLogFont flat = lf;
  // DrawText always lays lines out horizontally, ignoring the font's escapement.
  flat.Escapement = 0;
  int y = top;
  for (const Line& ln : lines) {
    int x = r.Left;
    if (flags & DT_CENTER) x = r.Left + (r.Width() - ln.width) / 2;
    else if (flags & DT_RIGHT) x = r.Right - ln.width;
    if (tabs && ln.text.contains(QChar('\t'))) {
      QStringList parts = ln.text.split(QChar('\t'));
      int cx = 0, tw = TabWidth(f);
      for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) cx = (cx / tw + 1) * tw;
        int adv = 0;
        // Each tab-separated part is drawn at its stop, and the drawn advance moves the tab cursor
        // forward.
        DrawRun(p, flat, f, parts[i], x + cx, y, TA_LEFT | TA_TOP, st, &adv);
        cx += adv;
      }
    } else {
      DrawRun(p, flat, f, ln.text, x, y, TA_LEFT | TA_TOP, st, nullptr);
    }
    if (ln.underline >= 0 && ln.underline < ln.text.size() && !(flags & DT_HIDEPREFIX)) {
      // The prefix underline spans just that character's advance, measured from the start of the
      // line, not from tab stops.
      int ux = x + RunWidth(f, ln.text.left(ln.underline));
      int uw = RunWidth(f, ln.text.mid(ln.underline, 1));
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      p->fillRect(QRect(ux, y + f.ascent + f.underlinePos, uw, f.lineWidth), st.color);
    }
    y += lineH;
  }
  if (c.OnChange) c.OnChange();
  // For centered or bottom single lines, the returned value is the offset plus one line height,
  // which is 22 in the example above; otherwise it is the total height.
  return (flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM)) ? top - r.Top + lineH : total;
}

int DrawText(TCanvas& c, const AnsiString& text, TRect& r, unsigned flags) {
  return DrawTextW(c, ToWide(c.impl()->EffectiveFont(), text), r, flags);
}

// ---------------------------------------------------------------- GDI text functions

bool TextOutW(HDC dc, int x, int y, const WideChar* text, int len) {
  TCanvas* c = TCanvas::FromHandle(dc);
  // Null text fails only when the length is positive. A negative length is treated as empty.
  if (!c || (!text && len > 0)) return false;
  TextOutImpl(*c, x, y, WideString(text, size_t(std::max(0, len))), true, nullptr, 0);
  return true;
}

bool TextOutA(HDC dc, int x, int y, const char* text, int len) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || (!text && len > 0)) return false;
  AnsiString s(text, size_t(std::max(0, len)));
  TextOutImpl(*c, x, y, ToWide(c->impl()->EffectiveFont(), s), true, nullptr, 0);
  return true;
}

bool ExtTextOutW(HDC dc, int x, int y, unsigned options, const TRect* r, const WideChar* text,
                 int len, const int*) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || (!text && len > 0)) return false;
  // The per-character spacing array is ignored; advances come from the font.
  c->ExtTextOutW(x, y, options, r, WideString(text ? text : u"", size_t(std::max(0, len))));
  return true;
}

bool GetTextExtentPoint32W(HDC dc, const WideChar* text, int len, TSize* size) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || !size || (!text && len > 0)) return false;
  *size = c->TextExtentW(WideString(text ? text : u"", size_t(std::max(0, len))));
  return true;
}

bool GetTextExtentPoint32A(HDC dc, const char* text, int len, TSize* size) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || !size || (!text && len > 0)) return false;
  *size = c->TextExtent(AnsiString(text ? text : "", size_t(std::max(0, len))));
  return true;
}

bool GetTextMetrics(HDC dc, TTextMetric* tm) {
  TCanvas* c = TCanvas::FromHandle(dc);
  if (!c || !tm) return false;
  *tm = c->TextMetrics();
  return true;
}

int DrawText(HDC dc, const AnsiString& text, TRect* r, unsigned flags) {
  TCanvas* c = TCanvas::FromHandle(dc);
  // The call returns 0 when the handle has no canvas or no rectangle is given.
  return c && r ? DrawText(*c, text, *r, flags) : 0;
}

int DrawTextW(HDC dc, const WideString& text, TRect* r, unsigned flags) {
  TCanvas* c = TCanvas::FromHandle(dc);
  return c && r ? DrawTextW(*c, text, *r, flags) : 0;
}
