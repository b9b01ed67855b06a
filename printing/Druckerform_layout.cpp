// Layout primitives of a rendering: tabbed and aligned text, paragraphs, table rows, pictures,
// header and footer. The layout pass measures, the drawing pass draws the same way.
#include <algorithm>
#include <cmath>

#include "platform/classes/Streams.h"
#include "platform/gui/Jpeg.h"
#include "platform/system/Process.h"
#include "printing/Druckerform_run.h"
#include "services/Utili2_dates.h"
#include "services/Utili2_log.h"
#include "services/Utili2_shell.h"
#include "services/Utili2_start.h"
#include "services/Utili2_text.h"

int JobInt(const WideString& s);
int CellSpan(const WideString& fmt);

namespace {

// The degree sign opens markup: StartsWithMarkup looks for "°(", and CutToWidth keeps the
// character after a "°" together with it.
constexpr WideChar kDeg = 0x00B0;
// Inside a table cell this character forces a line break in WrapRow; DrawRow turns it into a blank
// before drawing.
constexpr WideChar kCellBreak = 0x00FE;
constexpr int kTabStep = 127;  // 720 twips in 0.1 mm

// A word beginning "°(" gets no widened gap after it when DrawAlignedLine justifies a line.
bool StartsWithMarkup(const WideString& s) { return s.size() >= 2 && s[0] == kDeg && s[1] == u'('; }

// Value of the digits after a format letter; -1 without digits, -2 without the letter.
int LetterDigits(const WideString& fmt, WideChar letter) {
  // Only the first occurrence of the letter counts, and it may stand anywhere in the format.
  size_t p = fmt.find(letter);
  if (p == WideString::npos) return -2;
  int n = 0, digits = 0;
  // At most two digits are read. For letter 'H', "xH3" gives 3, "xH123" gives 12, "xH" gives -1
  // and "x" gives -2.
  for (size_t k = p + 1; k < fmt.size() && digits < 2 && fmt[k] >= u'0' && fmt[k] <= u'9'; ++k, ++digits)
    n = n * 10 + (fmt[k] - u'0');
  return digits ? n : -1;
}

bool Has(const WideString& fmt, WideChar letter) { return fmt.find(letter) != WideString::npos; }

}  // namespace

// Callers read w and h afterwards as the size of the piece. In the layout pass w goes in as -2,
// otherwise as 0.
void TDruckRun::DrawMarkup(int x, int y, const WideString& s, int& w, int& h) {
  // Measuring keeps the markup's font changes, as drawing does.
  w = layout_ ? -2 : 0;
  h = 0;
  C().MarkupTextDraw(x, y, JobLiteral(s), w, h);
}

// Each tab-separated piece is drawn at the running position. The result is the end of the last
// piece and the tallest piece's height; a text without tabs is a single piece.
TSize TDruckRun::DrawTabbedText(int x, int y, const WideString& text) {
  int pos = 0, maxH = 0, w = 0, h = 0;
  size_t start = 0;
  for (;;) {
    size_t tab = text.find(u'\t', start);
    WideString piece = text.substr(start, tab == WideString::npos ? WideString::npos : tab - start);
    DrawMarkup(x + pos, y, piece, w, h);
    maxH = std::max(maxH, h);
    if (tab == WideString::npos) return TSize{pos + w, maxH};
    // The end of the piece, in 0.1 mm, becomes twips and jumps to the next 720-twip stop. An end
    // at 100 gives 566 twips, so the next piece starts at 127. An end at exactly 127 gives 720
    // twips and moves on to 254, so a piece never touches the following piece.
    long long twips = (long long)(pos + w) * 1440 / 254;
    pos = int((twips / 720 + 1) * kTabStep);
    start = tab + 1;
  }
}

// align_ 1 places the line flush against the right margin. 2 centres it between the two page
// margins and ignores x. 3 justifies only when justify is set. Every other case starts at x. The
// height drawn is returned.
int TDruckRun::DrawAlignedLine(int x, const WideString& text, bool justify) {
  const int right = pageW_ - job_.RightMargin;
  int w = 0, h = 0;
  switch (align_) {
    case 1:
      DrawMarkup(right - MarkupWidth(text), y_, text, w, h);
      return h;
    case 2:
      DrawMarkup((right + job_.LeftMargin - MarkupWidth(text)) / 2, y_, text, w, h);
      return h;
    case 3: {
      if (!justify) break;
      WideString t = Trim(text);
      std::vector<WideString> words;
      size_t start = 0;
      for (;;) {
        // Doubled blanks give empty words; these are drawn as single blanks and earn no extra
        // space.
        size_t p = t.find(u' ', start);
        words.push_back(t.substr(start, p == WideString::npos ? WideString::npos : p - start));
        if (p == WideString::npos) break;
        start = p + 1;
      }
      // Widths as drawn: every word but the last with its blank. The gaps get the rest, so
      // the last word ends at the right margin.
      std::vector<int> widths;
      int total = 0, gaps = 0;
      for (size_t k = 0; k < words.size(); ++k) {
        bool last = k + 1 == words.size();
        widths.push_back(MarkupWidth(last ? words[k] : words[k] + u" "));
        total += widths.back();
        // Only gaps after a non-empty word that does not start with markup are widened.
        if (!last && !words[k].empty() && !StartsWithMarkup(words[k])) ++gaps;
      }
      // With a single word, or no gap to widen, the line falls through to plain left-aligned
      // drawing.
      if (gaps <= 0) break;
      // For example, with right - x = 1000, total = 940 and gaps = 3, extra is 20. Positions stay
      // doubles and are rounded for each word, so rounding never builds up. If the words are
      // already too wide, extra is negative.
      const double extra = double(right - x - total) / gaps;
      double pos = x;
      int maxH = 0;
      for (size_t k = 0; k < words.size(); ++k) {
        bool last = k + 1 == words.size();
        DrawMarkup(int(std::nearbyint(pos)), y_, last ? words[k] : words[k] + u" ", w, h);
        maxH = std::max(maxH, h);
        pos += widths[k];
        if (!last && !words[k].empty() && !StartsWithMarkup(words[k])) pos += extra;
      }
      return maxH;
    }
    default:
      break;
  }
  DrawMarkup(x, y_, text, w, h);
  return h;
}

void TDruckRun::DrawParagraph(const WideString& text) {
  int labelW = 0;
  // numKind_ picks the label: 1 a bullet, 2 a number, 3 a lowercase letter counting from 'a', any
  // other value an uppercase letter counting from 'A'. nextNum_ counts the numbered paragraphs.
  if (numKind_ != 0) {
    WideString label;
    switch (numKind_) {
      case 1: label = WideString(1, WideChar(0x2022)); break;
      case 2: label = AnsiToWide(FormatInt(false, nextNum_)) + u")"; break;
      case 3: label = WideString(1, WideChar(96 + nextNum_)) + u")"; break;
      default: label = WideString(1, WideChar(64 + nextNum_)) + u")"; break;
    }
    // The label is measured as the same number of 'A's plus 2, so "12)" takes the width of "AAA"
    // whatever its glyphs are.
    labelW = C().TextWidth(WideString(label.size(), u'A')) + 2;
    ++nextNum_;
    if (!layout_) C().TextOut(job_.LeftMargin + indent_ + AbsFontHeight(), y_, label);
  }
  // The label stands one font height in; the text begins after it.
  const int x0 = job_.LeftMargin + indent_ + (labelW ? AbsFontHeight() + labelW : 0);
  const int avail = pageW_ - x0 - job_.RightMargin;
  int lastStep = 0;
  auto emit = [&](const WideString& s, bool justify) {
    int h = DrawAlignedLine(x0, s, justify);
    // lastStep is kept so that numbered and lettered paragraphs can add one blank line after their
    // last line.
    lastStep = std::max(h, LineStep());
    y_ += lastStep;
  };
  // After a line inside the paragraph; false when the layout jumped back.
  auto pageCheck = [&]() {
    if (y_ < BreakLimit()) return true;
    // In the layout pass a false result from ParagraphBreak ends the paragraph at once. The
    // drawing pass simply starts a new page and goes on.
    if (layout_) return ParagraphBreak();
    StartOutputPage();
    return true;
  };

  WideString line;
  size_t start = 0;
  bool more = true;
  while (more) {
    size_t p = text.find(u' ', start);
    more = p != WideString::npos;
    WideString word = text.substr(start, more ? p - start : WideString::npos);
    start = more ? p + 1 : text.size();
    // A leading or doubled blank keeps one blank in the line. The empty tail after a final blank
    // adds nothing, because start then equals the text's size.
    if (word.empty()) {
      if (more || start < text.size()) line += u' ';
      continue;
    }
    // No second blank is added after a line that already ends in one.
    WideString candidate = (line.empty() || line.back() == u' ') ? line + word : line + u" " + word;
    if (MarkupWidth(candidate) <= avail) {
      line = candidate;
      continue;
    }
    // A single word wider than the available space is emitted alone and unjustified. line stays
    // empty afterwards.
    if (line.empty()) {
      emit(word, false);
    } else {
      // A full line is justified, and the word that did not fit starts the next line.
      emit(line, true);
      line = word;
    }
    if (!pageCheck()) return;
  }
  // The last line is never justified. An empty text still emits one empty line, so y_ advances by
  // one step.
  emit(line, false);
  if (numKind_ >= 2) y_ += lastStep;
}

// ---------------------------------------------------------------- tables

void TDruckRun::CutToWidth(WideString& word, int width, std::vector<WideString>& out) {
  // Pieces that fit go to out, and the rest stays in word for later words to join. Assuming every
  // character has the same width and three fit, "abcdefgh" pushes "abc" and "def" and leaves "gh".
  if (width <= 0 || MarkupWidth(word) <= width) return;
  // Pieces grow a character at a time, a character written after a "°" with it; each piece
  // holds at least one, so the work is the word's length times a column's.
  size_t start = 0;
  while (start < word.size()) {
    size_t end = start, fit = start;
    for (;;) {
      size_t next = end + ((word[end] == kDeg && end + 1 < word.size()) ? 2 : 1);
      if (next > word.size()) next = word.size();
      // The first step is always taken, so a piece never ends up empty even when one character is
      // wider than the width.
      if (fit > start && MarkupWidth(word.substr(start, next - start)) > width) break;
      fit = end = next;
      if (end >= word.size()) break;
    }
    if (fit >= word.size()) {
      word = word.substr(start);
      return;
    }
    out.push_back(word.substr(start, fit - start));
    start = fit;
  }
  word.clear();
}

// This runs only in the layout pass, for body rows. Each column's text is broken to the width of
// its span. If some column needs several lines, the current job line is replaced by a block of
// lines. Otherwise false is returned and lines_ stays untouched.
bool TDruckRun::WrapRow(const std::vector<WideString>& cells) {
  // Cells beyond LastCol are kept too; partLine copies them into the first line.
  const size_t count = std::max(cells.size(), size_t(tab_.LastCol + 1));
  std::vector<std::vector<WideString>> pieces(count);
  // visited holds the first column of each span in order; zLine writes one field for each of them.
  std::vector<int> visited;
  size_t parts = 1;
  for (int c = 0; c <= tab_.LastCol;) {
    const WideString& fmt = tab_.BodyFormats[c];
    int span = CellSpan(fmt);
    int w = 0;
    for (int k = c; k < c + span && k <= tab_.LastCol; ++k) w += tab_.Widths[k];
    // The bold state follows 'F' as in DrawRow, so the measured widths match the drawn ones.
    C().SetFontStyle(Has(fmt, u'F') ? fsBold : 0);
    const WideString text = size_t(c) < cells.size() ? cells[c] : WideString();
    std::vector<WideString>& out = pieces[c];
    WideString cur;
    size_t start = 0;
    bool more = true;
    while (more) {
      size_t p = FindJobSeparator(text, WideString{u' ', kCellBreak}, start);
      more = p != WideString::npos;
      WideString word = text.substr(start, more ? p - start : WideString::npos);
      // A cell break closes the current piece even when room remains.
      bool forced = more && text[p] == kCellBreak;
      start = more ? p + 1 : text.size();
      WideString candidate = cur.empty() ? word : cur + u" " + word;
      // A word that overflows starts a new piece; the first word of a piece is always accepted.
      if (!cur.empty() && MarkupWidth(candidate) > w) {
        out.push_back(cur);
        cur = word;
      } else {
        cur = candidate;
      }
      // A word wider than its column is cut inside the column (the text stands an inset in).
      if (cur == word) CutToWidth(cur, w - 2 * (AbsFontHeight() / 8) - 2, out);
      if (forced) {
        out.push_back(cur);
        cur.clear();
      }
    }
    // The last piece is pushed even when it is empty, so each visited column ends up with at least
    // one piece.
    out.push_back(cur);
    parts = std::max(parts, out.size());
    visited.push_back(c);
    c += span;
  }
  C().SetFontStyle(0);
  if (parts <= 1) return false;

  // Columns that were not visited, which are covered by a span or lie past LastCol, keep their
  // original text in part 0 only. '|' keeps every column's position.
  auto partLine = [&](size_t part) {
    WideString s;
    for (size_t c = 0; c < count; ++c) {
      if (c) s += u'|';
      if (!pieces[c].empty()) {
        if (part < pieces[c].size()) s += pieces[c][part];
      } else if (part == 0 && c < cells.size()) {
        s += cells[c];
      }
    }
    return s;
  };
  // A "°Z" line that changes one frame letter of the columns that have it.
  auto zLine = [&](WideChar letter, WideChar op) {
    WideString s(1, kDeg);
    s += u'Z';
    bool any = false;
    for (size_t k = 0; k < visited.size(); ++k) {
      if (k) s += u'|';
      const WideString& fmt = tab_.BodyFormats[visited[k]];
      int d = LetterDigits(fmt, letter);
      // A column without the letter leaves an empty field between its separators.
      if (d == -2) continue;
      any = true;
      s += op;
      s += letter;
      // Only restoring with '+' repeats the digits, so the frame returns with its width.
      if (d >= 0 && op == u'+') s += AnsiToWide(std::to_string(d));
    }
    return any ? s : WideString();
  };
  std::vector<WideString> out;
  auto add = [&](const WideString& s) {
    if (!s.empty()) out.push_back(s);
  };
  // With three parts the block is: Z -U, part 0, Z -O, part 1, Z +U, part 2, Z +O. Inner parts
  // lose their rules between them, and the block as a whole keeps its top and bottom frame.
  add(zLine(u'U', u'-'));
  for (size_t p = 0; p < parts; ++p) {
    if (p == 1) add(zLine(u'O', u'-'));
    if (p + 1 == parts) add(zLine(u'U', u'+'));
    out.push_back(partLine(p));
  }
  add(zLine(u'O', u'+'));
  // The first new line overwrites line i_ and the rest follow it, so the pass reads the block from
  // i_ onwards.
  lines_->Set(i_, out.front());
  out.erase(out.begin());
  lines_->InsertAfter(i_, out);
  return true;
}

void TDruckRun::TableRow(const WideString& line) {
  std::vector<WideString> cells = SplitJobCells(line);
  if (tab_.HeaderFill < 0 && layout_ && WrapRow(cells)) {
    advance_ = false;  // the line now holds the first of the inserted lines
    return;
  }
  // A table that has just started gets 10 units of space first.
  if (tab_.HeaderState == 1) y_ += 10;
  // Rows are collected as header texts until HeaderRows of them are stored. HeaderFill -1 then
  // lets the body rows wrap, and header rows never wrap.
  if (tab_.HeaderFill >= 0 && tab_.HeaderFill < tab_.HeaderRows) {
    tab_.HeaderTexts[tab_.HeaderFill] = cells;
    if (++tab_.HeaderFill >= tab_.HeaderRows) tab_.HeaderFill = -1;
    return;
  }
  C().SetBrushStyle(bsClear);
  // State 1 or 2 repeats the stored header rows above this row. DrawHeaderFooter sets state 2 on
  // each new page while a table is open, and the reset below limits the repeat to one row.
  if (tab_.HeaderState == 1 || tab_.HeaderState == 2)
    for (int r = 0; r < tab_.HeaderRows; ++r) {
      std::vector<WideString> texts = tab_.HeaderTexts[r];  // the row may change the widths
      DrawRow(texts, tab_.HeaderFormats[r], true, r);
    }
  DrawRow(cells, tab_.BodyFormats, false, -1);
  tab_.HeaderState = 0;
}

void TDruckRun::DrawRow(const std::vector<WideString>& cells, const tforma& formats, bool header, int) {
  const tforma fmts = formats;
  const int absH = AbsFontHeight();
  const int lineH = std::abs(int(C().GetFontHeight() * 1.5));
  const int inset = absH / 8;
  int rowH = lineH, lines = 1;
  int h0 = LetterDigits(fmts[0], u'H');
  if (h0 >= 0) {
    lines = h0;
    rowH = h0 * lineH;
  }
  int maxQ = -1;
  // Only the first four columns are checked for rotated 'Q' text.
  for (int c = 0; c < 4 && c <= tab_.LastCol; ++c)
    if (Has(fmts[c], u'Q') && size_t(c) < cells.size()) maxQ = std::max(maxQ, MarkupWidth(cells[c]));
  if (maxQ >= 0) {
    rowH = std::max(rowH, maxQ) + absH / 2;
    lines = lineH > 0 ? rowH / lineH + 1 : 1;
  }
  int x = job_.LeftMargin;
  const WideString none;
  // prev is the previous span's format. A left line is skipped when that cell already draws its
  // right line, so the shared border is drawn once.
  const WideString* prev = &none;
  for (int c = 0; c <= tab_.LastCol;) {
    const WideString& fmt = fmts[c];
    const int span = CellSpan(fmt);
    WideString text = size_t(c) < cells.size() ? cells[c] : WideString();
    for (size_t p = 0; (p = FindJobSeparator(text, WideString(1, kCellBreak), p)) != WideString::npos;) text[p] = u' ';
    C().SetFontStyle(Has(fmt, u'F') ? fsBold : 0);
    // Header cells with 'B' widen their column to their text. This happens in both passes, so
    // layout and drawing use the same widths.
    if (header && Has(fmt, u'B')) tab_.Widths[c] = std::max(tab_.Widths[c], MarkupWidth(text));
    int w = 0;
    for (int k = c; k < c + span && k <= tab_.LastCol; ++k) w += tab_.Widths[k];
    if (!layout_) {
      if (!text.empty()) {
        if (Has(fmt, u'Q')) {
          // Rotated text runs upward from just above the row's bottom and is centred across the
          // span by the font height.
          C().TextOutAngle(x + (w - absH) / 2, y_ + rowH - 3, 90, JobLiteral(text, false));
        } else {
          int ty = y_;
          // 'm' centres vertically and 'u' sets the text at the bottom, only in rows of more than
          // one line; 'u' wins when both are present.
          if (lines > 1 && Has(fmt, u'm')) ty = y_ + (rowH - lineH) / 2;
          if (lines > 1 && Has(fmt, u'u')) ty = y_ + rowH - lineH;
          int tx = x + inset;
          if (Has(fmt, u'z')) tx = x + (w - MarkupWidth(text)) / 2;
          else if (Has(fmt, u'r')) tx = x + w - MarkupWidth(text) - inset - 1;
          int tw = 0, th = 0;
          DrawMarkup(tx, ty, text, tw, th);
        }
      }
      auto line = [&](WideChar letter, int x1, int y1, int x2, int y2) {
        int d = LetterDigits(fmt, letter);
        if (d == -2) return;
        C().SetPenColor(clBlack);
        C().SetPenStyle(psSolid);
        // The digit 2 gives a pen width of 4; no digits or any other value gives 1.
        C().SetPenWidth(d == 2 ? 4 : 1);
        C().Line(x1, y1, x2, y2);
      };
      if (!Has(*prev, u'R')) line(u'L', x, y_, x, y_ + rowH);
      line(u'O', x, y_, x + w, y_);
      line(u'U', x, y_ + rowH, x + w, y_ + rowH);
      line(u'R', x + w, y_, x + w, y_ + rowH);
      C().SetPenWidth(1);
    }
    prev = &fmt;
    x += w;
    c += span;
  }
  // y_ advances in both passes, so the layout measures the same height that is drawn.
  y_ += rowH;
  C().SetFontStyle(0);
}

// ---------------------------------------------------------------- pictures

TDruckGraphic* TDruckRun::FindGraphic(const AnsiString& name) {
  // The search runs from the end, so the newest graphic of a name wins.
  for (size_t k = job_.Graphics.size(); k-- > 0;)
    if (job_.Graphics[k].Name == name) return &job_.Graphics[k];
  return nullptr;
}

void TDruckRun::DefineGraphic(size_t index, const WideString& spec) {
  TDruckGraphic& g = job_.Graphics[index];
  // A fresh empty picture comes first, so an unknown kind or unreadable data leaves the graphic
  // empty.
  g.Picture = std::make_unique<TBitmap>();
  size_t bar = spec.find(u'|');
  AnsiString kind = UpperCase(WideToAnsi(spec.substr(0, bar)));
  // spec is "KIND|data", where the kind is JPG or BMP in any case. Without a '|' the stream stays
  // empty.
  if (kind != "JPG" && kind != "BMP") return;
  TMemoryStream stream;
  UnescapeToStream(WideToAnsi(bar == WideString::npos ? WideString() : spec.substr(bar + 1)), stream);
  try {
    if (kind == "JPG") {
      TJPEGImage jpeg;
      jpeg.LoadFromStream(stream);
      jpeg.AssignTo(*g.Picture);
    } else {
      g.Picture->LoadFromStream(stream);
    }
  } catch (const Exception&) {
    g.Picture = std::make_unique<TBitmap>();
    LogLine("Grafik nicht lesbar: " + g.Name, 0);
  }
}

void TDruckRun::PlaceGraphic(const WideString& spec, bool body) {
  std::vector<WideString> items;
  size_t start = 0;
  for (;;) {
    size_t p = spec.find(u',', start);
    items.push_back(spec.substr(start, p == WideString::npos ? WideString::npos : p - start));
    if (p == WideString::npos) break;
    start = p + 1;
  }
  const AnsiString name = LowerCase(WideToAnsi(Trim(items[0])));
  TDruckGraphic* g = FindGraphic(name);
  if (!g) {
    // A missing name is reported only once, through missingShown_.
    if (missingShown_.insert(name).second) Info(W("Grafik nicht gefunden: ") + AnsiToWide(name));
    return;
  }
  const int textW = pageW_ - job_.LeftMargin - job_.RightMargin;
  int width = -1, left = job_.LeftMargin + indent_, top = y_, leftValue = 0;
  bool hasLeft = false, hasTop = false, centred = false;
  // Centring uses the text width from the left margin and ignores indent_.
  auto centre = [&] { left = job_.LeftMargin + int(std::nearbyint((textW - width) * 0.5)); };
  for (size_t k = 1; k < items.size(); ++k) {
    const WideString it = Trim(items[k]);
    if (it.empty()) continue;
    const WideString v = it.substr(1);
    switch (it[0]) {
      case u'B':
        if (!v.empty() && v.back() == u'%') {
          int p = JobInt(v);
          // "B50%" on a text width of 1700 gives 850. A percentage outside 0 to 100 takes the
          // whole page width.
          width = (p >= 0 && p <= 100) ? int(std::nearbyint(textW * double(p) / 100.0)) : pageW_;
        } else {
          width = JobInt(v) * 10;
        }
        break;
      case u'L':
        hasLeft = true;
        centred = false;
        // A negative L counts from the page's right edge: with pageW_ 2100, L-20 and width 500,
        // the left edge is 1400.
        leftValue = JobInt(v) * 10;
        break;
      case u'O':
        hasTop = true;
        top = JobInt(v) * 10;
        break;
      case u'Z':
        // Z and L cancel each other, so the one given later wins.
        centred = true;
        hasLeft = false;
        break;
      default:
        break;
    }
  }
  const TBitmap& pic = *g->Picture;
  const int pw = pic.Width(), ph = pic.Height();
  int height = 0;
  if (width >= 0 && pw > 0 && ph > 0) {
    // The height keeps the aspect: pw 400, ph 300 and width 800 give 600.
    height = int(std::nearbyint(double(ph) * width / pw));
    if (centred) centre();
    if (!hasTop && top + height > pageH_ - bottomLimit_) {
      // Without O, top equals y_, so the picture shrinks to the room left above the bottom limit
      // and keeps its aspect.
      height = std::max(0, pageH_ - bottomLimit_ - y_);
      width = int(double(pw) * height / ph);
      if (centred) centre();
    }
  } else {
    width = pw;
    height = ph;
    // At its own size too it ends above the page's bottom limit, shrunk as a whole.
    if (!hasTop && pw > 0 && ph > 0 && top + height > pageH_ - bottomLimit_) {
      height = std::max(0, pageH_ - bottomLimit_ - y_);
      width = int(double(pw) * height / ph);
    }
    if (centred) centre();
  }
  // A picture of the body placed from the top of the sheet ends above the bottom limit too.
  if (body && hasTop && top >= 0 && pw > 0 && ph > 0 && top + height > pageH_ - bottomLimit_) {
    height = std::max(0, pageH_ - bottomLimit_ - top);
    width = int(double(pw) * height / ph);
    if (centred) centre();
  }
  if (hasLeft) left = leftValue < 0 ? pageW_ + leftValue - width : leftValue;
  // A negative O counts from the page's bottom edge.
  if (hasTop && top < 0) top = pageH_ - height + top;
  if (!layout_ && pw > 0 && ph > 0 && width > 0 && height > 0)
    C().StretchDraw(TRect{left, top, left + width, top + height}, pic);
  // Only pictures that follow the flow move y_.
  if (!hasTop) y_ += height;
}

// ---------------------------------------------------------------- header and footer

void TDruckRun::DrawHeaderText(const AnsiString& text, int y) {
  if (text.empty()) return;
  // "-" stands for a rule 10 units below y across the text width.
  if (text == "-") {
    C().SetPenColor(clBlack);
    C().SetPenWidth(1);
    C().Line(job_.LeftMargin, y + 10, pageW_ - job_.RightMargin, y + 10);
    return;
  }
  WideString s = AnsiToWide(text);
  const TPageState& st = job_.PageStates[pageIndex_];
  ReplaceAllTextW(s, u"[seiten]", AnsiToWide(FormatInt(false, sectionPages_[pageIndex_])));
  ReplaceAllTextW(s, u"[seite]", AnsiToWide(FormatInt(false, st.SectionPage)));
  AnsiString date = job_.DateText;
  // An empty job date, or one starting with '-', gives today's date.
  if (date.empty() || date[0] == '-') date = ShortDateText(false, Now());
  ReplaceAllTextW(s, u"[datum]", AnsiToWide(date));
  // The text splits at '|' into left, centre and right parts. The centre is centred on the whole
  // page width, not between the margins.
  size_t b1 = FindJobSeparator(s, u"|");
  WideString leftPart = s.substr(0, b1), centre, rest;
  if (b1 != WideString::npos) {
    size_t b2 = FindJobSeparator(s, u"|", b1 + 1);
    centre = s.substr(b1 + 1, b2 == WideString::npos ? WideString::npos : b2 - b1 - 1);
    if (b2 != WideString::npos) rest = s.substr(b2 + 1);
  }
  int w = 0, h = 0;
  if (!leftPart.empty()) DrawMarkup(job_.LeftMargin, y, leftPart, w, h);
  if (!centre.empty()) DrawMarkup((pageW_ - MarkupWidth(centre)) / 2, y, centre, w, h);
  if (!rest.empty()) DrawMarkup(pageW_ - job_.RightMargin - MarkupWidth(rest), y, rest, w, h);
}

void TDruckRun::DrawHeaderFooter() {
  // Only the drawing pass draws these. The canvas font is saved here and restored at the end.
  if (layout_) return;
  // This marks an open table so that its header repeats on the new page.
  if (tab_.LastCol >= 0) tab_.HeaderState = 2;
  const AnsiString fontName = C().GetFontName();
  const int fontSize = C().GetFontSize();
  const TFontStyles fontStyle = C().GetFontStyle();
  const TColor fontColor = C().GetFontColor();
  const int flowY = y_;
  C().SetFontColor(clBlack);
  C().SetBrushStyle(bsClear);
  if (ProgrammInfo.PrintIcon && ProgrammInfo.AppIcon) {
    TBitmap icon(32, 32);
    icon.Canvas()->FloodFillRect(TRect{0, 0, 32, 32}, clWhite);
    icon.Canvas()->Draw(0, 0, *ProgrammInfo.AppIcon);
    C().Draw(90, 50, icon);
  }
  // Logo and footer picture; they never move the flow.
  if (!job_.LogoSpec.empty()) PlaceGraphic(AnsiToWide(job_.LogoSpec), false);
  if (!job_.FooterGraphicSpec.empty()) PlaceGraphic(AnsiToWide(job_.FooterGraphicSpec), false);
  y_ = flowY;
  C().SetFontName("Arial");
  C().SetFontStyle(0);
  C().SetFontSize(10);
  // The second set applies from the second page on, unless its first line is "-".
  const bool second = pageIndex_ > 0 && job_.Kopf2.Lines[0] != "-";
  const tkopfzeilen& set = second ? job_.Kopf2 : job_.Kopf1;
  for (int k = 0; k < 3; ++k) DrawHeaderText(set.Lines[k], job_.HeaderPos + 40 * k);
  // A third header line brings a rule 130 units below the header position.
  if (!set.Lines[2].empty()) {
    C().SetPenColor(clBlack);
    C().Line(job_.LeftMargin, job_.HeaderPos + 130, pageW_ - job_.RightMargin, job_.HeaderPos + 130);
  }
  AnsiString footer = set.Footer;
  // A second-page footer of "-" borrows the first set's footer.
  if (second && footer == "-") footer = job_.Kopf1.Footer;
  // "°" alone stands for the standard footer: the date on the left and "Seite n/m" on the right.
  if (footer == A("°")) footer = "[datum]||Seite [seite]/[seiten]";
  DrawHeaderText(footer, pageH_ - job_.FooterPos - AbsFontHeight());
  C().SetFontName(fontName);
  C().SetFontSize(fontSize);
  C().SetFontStyle(fontStyle);
  C().SetFontColor(fontColor);
}

void TDruckRun::DrawCarryOverText() {
  if (carry_.empty() || layout_) return;
  int w = 0, h = 0;
  // The carry-over text ends at the right margin and sits two text heights above the footer
  // position.
  const int x = pageW_ - job_.RightMargin - MarkupWidth(carry_);
  DrawMarkup(x, pageH_ - job_.FooterPos - 2 * C().TextHeight(carry_), carry_, w, h);
}
