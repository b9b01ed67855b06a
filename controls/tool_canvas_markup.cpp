/*
 * Draws and measures a small markup: "°(" starts a keyword, ended by the next space, that changes
 * the font style, colour, size, name or text mode, or inserts a Symbol-font character or literal
 * text. "°." puts a dot centred above the following word, and tabs split the text into pieces
 * aligned to kMarkupTabWidth. TmyCanvas::MarkupTextDraw renders on any surface and DrawMarkupText
 * on a class-library canvas; both scan with MarkScanner and apply keywords through a FontSink.
 * Each call either draws or only measures, and reports the total advance and the tallest line plus
 * four.
 */
#include "controls/tool_canvas_markup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "controls/tool_canvas_.h"
#include "platform/gui/Forms.h"
#include "platform/system/Process.h"
#include "platform/text/DateTime.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"

namespace {

constexpr WideChar kMark = 0x00B0;  // "°"
// Each marker is two characters long, so after a match the scan resumes at pos + 2.
const WideString kKeywordStart = {kMark, u'('};
const WideString kDotStart = {kMark, u'.'};

// The font state that keywords change, over a canvas or a surface.
struct FontSink {
  virtual ~FontSink() = default;
  // ApplyKeyword works only through these calls, so one keyword table drives both SurfaceSink and
  // CanvasSink.
  virtual TFontStyles Style() = 0;
  virtual void SetStyle(TFontStyles s) = 0;
  virtual void SetColor(TColor c) = 0;
  virtual void SetSize(int points) = 0;
  virtual void SetName(const AnsiString& name) = 0;
  virtual void SetMode(uint8_t mode) = 0;
};

// Format only changes state; Symbol and Text also draw something and advance x.
enum class Keyword { Format, Symbol, Text };

// Only one style bit changes; for example, turning bold off keeps italic.
void Switch(FontSink& f, TFontStyle bit, bool on) {
  TFontStyles s = f.Style();
  f.SetStyle(on ? TFontStyles(s | bit) : TFontStyles(s & ~bit));
}

bool StartsWith(const WideString& s, const char16_t* prefix) {
  WideString p(prefix);
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

// Keywords after "col".
void ApplyColKeyword(const WideString& rest, FontSink& f, bool surface) {
  static const WideString gruen = W("grün"), weiss = W("weiß");
  // "col-" resets the colour, the style and a 10-point size, and on a surface also the text mode;
  // the font name is kept. Anything unmatched below is handed to HtmlToColor.
  if (rest == u"-") {
    f.SetColor(clBlack);
    f.SetStyle(0);
    f.SetSize(10);
    if (surface) f.SetMode(kTextNormal);
  } else if (rest == u"fett") Switch(f, fsBold, true);
  else if (rest == u"-fett") Switch(f, fsBold, false);
  else if (rest == u"kursiv") Switch(f, fsItalic, true);
  else if (rest == u"-kursiv") Switch(f, fsItalic, false);
  else if (rest == u"durch") Switch(f, fsStrikeOut, true);
  else if (rest == u"-durch") Switch(f, fsStrikeOut, false);
  else if (rest == u"_") Switch(f, fsUnderline, true);
  else if (rest == u"-_") Switch(f, fsUnderline, false);
  else if (surface && rest == u"sub") f.SetMode(kTextSubscript);
  else if (surface && rest == u"super") f.SetMode(kTextSuperscript);
  else if (surface && (rest == u"-sub" || rest == u"-super")) f.SetMode(kTextNormal);
  else if (rest == u"rot" || rest == u"red") f.SetColor(clRed);
  else if (rest == u"blau") f.SetColor(clBlue);
  else if (rest == gruen || rest == u"green") f.SetColor(clGreen);
  else if (rest == u"gelb" || rest == u"yellow") f.SetColor(clYellow);
  else if (rest == weiss || rest == u"white") f.SetColor(clWhite);
  else if (surface && StartsWith(rest, u"or")) {
    // Only on a surface does "or" take an HTML colour, or "-" for black. On a canvas, such a
    // keyword reaches the final HtmlToColor with "or" still attached.
    WideString c = rest.substr(2);
    f.SetColor(c == u"-" ? clBlack : HtmlToColor(WideToAnsi(c)));
  } else if (StartsWith(rest, u"fs")) {
    // For example, "colfs12" sets 12 points.
    f.SetSize(static_cast<int>(StrToInt64Safe(WideToAnsi(rest.substr(2)), false)));
  } else if (StartsWith(rest, u"fontname=")) {
    // A space would end the keyword, so underscores stand in for spaces. The name arrives
    // lower-cased, because TakeKeyword lowers the whole keyword.
    WideString name = rest.substr(9);
    std::replace(name.begin(), name.end(), u'_', u' ');
    f.SetName(WideToAnsi(name));
  } else if (rest == u"schwarz") f.SetColor(clBlack);
  else f.SetColor(HtmlToColor(WideToAnsi(rest)));
}

// Applies a lower-case keyword. Symbol: code is set; Text: text is what to draw.
Keyword ApplyKeyword(const WideString& kw, FontSink& f, bool surface, unsigned char& code,
                     WideString& text) {
  // The order of checks matters: col-prefixed keywords first, then text modes, then the symbol
  // table, and anything left is drawn as text.
  if (StartsWith(kw, u"col")) {
    ApplyColKeyword(kw.substr(3), f, surface);
    return Keyword::Format;
  }
  if (kw == u"sub") { f.SetMode(kTextSubscript); return Keyword::Format; }
  if (kw == u"super") { f.SetMode(kTextSuperscript); return Keyword::Format; }
  if (kw == u"-sub" || kw == u"-super") { f.SetMode(kTextNormal); return Keyword::Format; }
  code = MarkupSymbolCode(kw);
  if (code) return Keyword::Symbol;
  // "date" draws TimeToStr(Now()); any other unknown keyword draws its own lower-cased name, so
  // "°(Hallo " shows "hallo".
  text = kw == u"date" ? AnsiToWide(TimeToStr(Now())) : kw;
  return Keyword::Text;
}

// Next markup in s from pos: the positions of "°(" and "°." are kept until passed, so a
// piece is scanned once.
struct MarkScanner {
  const WideString& s;
  size_t kw = 0, dot = 0;
  bool kwValid = false, dotValid = false;
  explicit MarkScanner(const WideString& text) : s(text) {}
  void Next(size_t pos) {
    // A cached position is searched again only once pos has moved past it. npos stays npos,
    // because a failed search from an earlier pos cannot find anything later.
    if (!kwValid || (kw != WideString::npos && kw < pos)) { kw = s.find(kKeywordStart, pos); kwValid = true; }
    if (!dotValid || (dot != WideString::npos && dot < pos)) { dot = s.find(kDotStart, pos); dotValid = true; }
  }
};

// s without kMarkupLiteralMark: what is drawn and measured.
WideString Visible(const WideString& s) {
  // A kMarkupLiteralMark placed between ° and ( or . stops the scanner matching a marker, and
  // removing it here keeps the mark itself from showing.
  if (s.find(kMarkupLiteralMark) == WideString::npos) return s;
  WideString r;
  r.reserve(s.size());
  for (char16_t c : s)
    if (c != kMarkupLiteralMark) r += c;
  return r;
}

WideString TakeWord(const WideString& s, size_t& pos) {
  static const WideString stops = {u' ', kMark};
  // A dotted word ends at a space or at the next °, and that stop is not consumed, so the space is
  // drawn with the following text.
  size_t e = s.find_first_of(stops, pos);
  if (e == WideString::npos) e = s.size();
  WideString w = Visible(s.substr(pos, e - pos));
  pos = e;
  return w;
}

WideString TakeKeyword(const WideString& s, size_t& pos) {
  // The ending space is consumed; without one, the keyword runs to the end of the piece.
  size_t e = s.find(u' ', pos);
  WideString kw = s.substr(pos, (e == WideString::npos ? s.size() : e) - pos);
  pos = e == WideString::npos ? s.size() : e + 1;
  return WideLowerCase(Visible(kw));
}

int DotDiameter(int fontHeight) {
  // For example, height -16 gives trunc(1.9) = 1, and -30 gives 3.
  int d = static_cast<int>(std::trunc(std::abs(fontHeight) * 0.1 + 0.3));
  return std::max(d, 1);
}

// For example, 20 gives 22.
int RaisedHeight(int textHeight) { return static_cast<int>(std::nearbyint(textHeight * 1.1)); }

// ---------------------------------------------------------------- surface

struct SurfaceSink : FontSink {
  TmyCanvas& c;
  explicit SurfaceSink(TmyCanvas& cv) : c(cv) {}
  TFontStyles Style() override { return c.GetFontStyle(); }
  void SetStyle(TFontStyles s) override { c.SetFontStyle(s); }
  void SetColor(TColor col) override { c.SetFontColor(col); }
  void SetSize(int points) override { c.SetFontSize(points); }
  void SetName(const AnsiString& name) override { c.SetFontName(name); }
  void SetMode(uint8_t mode) override { c.SetScriptMode(mode); }
};

// ---------------------------------------------------------------- canvas

TCanvas* MainCanvas() {
  // Without a canvas, the main form's canvas is used; before a main form exists, a static canvas
  // with no device measures.
  if (TCustomForm* f = Application()->MainForm()) return f->Canvas();
  static TCanvas measuring;  // measures without a device
  return &measuring;
}

struct CanvasSink : FontSink {
  TCanvas& c;
  // A raw canvas has no text mode, so the mode from sub and super keywords is kept here and
  // applied by CanvasTextOutMode.
  uint8_t mode = kTextNormal;
  explicit CanvasSink(TCanvas& cv) : c(cv) {}
  TFontStyles Style() override { return c.Font()->Style(); }
  void SetStyle(TFontStyles s) override { c.Font()->SetStyle(s); }
  void SetColor(TColor col) override { c.Font()->SetColor(col); }
  void SetSize(int points) override { c.Font()->SetSize(points); }
  void SetName(const AnsiString& name) override { c.Font()->SetName(name); }
  void SetMode(uint8_t m) override { mode = m; }
};

// Text in a text mode on a class-library canvas, as TCanvasOri draws it.
void CanvasTextOutMode(TCanvas& c, uint8_t mode, int x, int y, const AnsiString& s) {
  // The 8-bit twin of TCanvasOri::TextOut. For example, height -12 draws subscript at -8, 24/5 = 4
  // pixels lower.
  if (mode == kTextNormal) {
    c.TextOut(x, y, s);
    return;
  }
  TFont* f = c.Font();
  int h = f->Height();
  f->SetHeight(ScriptFontHeight(h));
  if (mode == kTextSuperscript)
    c.TextOut(x + 1, y - std::abs(h) / 4, s);
  else
    c.TextOut(x, y + (std::abs(h) * 2) / 5, s);
  f->SetHeight(h);
}

}  // namespace

unsigned char MarkupSymbolCode(const WideString& kw) {
  // Matches a lower-cased keyword against fixed names with their Symbol-font codes; the first
  // match wins.
  static const std::pair<const char*, unsigned char> table[] = {
      {">=", 179}, {"=>", 179}, {"=<", 163}, {"<=", 163}, {"->", 174}, {"<-", 172},
      {"*", 215},  {"~", 187},  {"<>", 185}, {"not", 185}, {"+-", 177}, {"quer", 198},
      {"sum", 83}, {"sqrt", 214}, {"copy", 211}, {"alpha", 97}, {"beta", 98}, {"delta", 68},
      {"epsilon", 101}, {"eta", 104}, {"gamma", 103}, {"kappa", 107}, {"lambda", 108},
      {"nüh", 110}, {"ohm", 87}, {"omega", 119}, {"phi", 106}, {"pi", 112}, {"roh", 114},
      {"tau", 116}, {"teta", 74}, {"zeta", 122}};
  for (const auto& [name, code] : table)
    if (kw == W(name)) return code;
  return 0;
}

void TmyCanvas::MarkupTextDraw(int x, int y, const WideString& text, int& width, int& height) {
  // The width on entry chooses the mode. After drawing, or after -2, the keyword changes stay in
  // force on the surface.
  const int mode = width;
  const bool drawing = mode >= 0;
  const int startX = x;
  // Text starts two pixels below y, and the reported height is the tallest text plus four.
  y += 2;
  // h starts from a sample line height, so a line without text still reports one.
  int h = TextHeight(u"A_");
  const AnsiString name0 = GetFontName();
  const TColor color0 = GetFontColor();
  const TFontStyles style0 = GetFontStyle();
  const int height0 = GetFontHeight();
  const uint8_t textMode0 = textMode_;
  SurfaceSink sink(*this);

  auto plain = [&](const WideString& text) {
    const WideString s = Visible(text);
    if (s.empty()) return;
    if (drawing) TextOut(x, y, s);
    // Every plain run advances by its width plus two, whether or not it is drawn, so measuring
    // matches drawing.
    x += TextWidth(s) + 2;
    h = std::max(h, TextHeight(s));
  };
  auto piece = [&](const WideString& s) {
    MarkScanner scan(s);
    size_t pos = 0;
    for (;;) {
      scan.Next(pos);
      if (scan.kw == WideString::npos && scan.dot == WideString::npos) break;
      // The earlier marker is handled first; a dot is taken only when it lies before the next
      // keyword.
      if (scan.dot != WideString::npos && (scan.kw == WideString::npos || scan.dot < scan.kw)) {
        plain(s.substr(pos, scan.dot - pos));
        pos = scan.dot + 2;
        WideString word = TakeWord(s, pos);
        // The dot is centred on the word's slot, which is the trimmed width plus one. For example,
        // w 21 and d 3 give an ellipse from x+9 to x+12, one pixel above the text top.
        int w = TextWidth(Trim(word)) + 1;
        if (drawing) {
          TextOut(x, y, word);
          TColor fc = GetFontColor();
          SetBrushColor(fc);
          SetPenColor(fc);
          int d = DotDiameter(GetFontHeight());
          Ellipse(x + (w - d) / 2, y - 1, x + (w + d) / 2, y + d);
          // Brush and pen take the font colour so the dot is filled; the brush is then left clear.
          SetBrushStyle(bsClear);
        }
        x += w;
        // A dotted word counts as 1.1 times its height.
        h = std::max(h, RaisedHeight(TextHeight(word)));
      } else {
        plain(s.substr(pos, scan.kw - pos));
        pos = scan.kw + 2;
        WideString kw = TakeKeyword(s, pos);
        AnsiString savedName = GetFontName();
        unsigned char code = 0;
        WideString out;
        switch (ApplyKeyword(kw, sink, true, code, out)) {
          case Keyword::Format:
            break;
          case Keyword::Symbol: {
            // The code is drawn as one character in the Symbol font, two pixels in, with an
            // advance three pixels wider. The line height is taken from the keyword text, not from
            // the symbol.
            SetFontName("Symbol");
            WideString ch(1, AnsiCharToWide(code));
            if (drawing) TextOut(x + 2, y, ch);
            h = std::max(h, TextHeight(kw));
            x += TextWidth(ch) + 3;
            SetFontName(savedName);
            break;
          }
          case Keyword::Text:
            if (drawing) TextOut(x + 2, y, out);
            x += TextWidth(out) + 3;
            h = std::max(h, TextHeight(out));
            break;
        }
      }
    }
    // Text after the last marker.
    plain(s.substr(pos));
  };

  size_t from = 0;
  // Each tab ends a piece, and x then moves to a stop measured from where that piece began.
  for (size_t tab; (tab = text.find(u'\t', from)) != WideString::npos; from = tab + 1) {
    int pieceStart = x;
    piece(text.substr(from, tab - from));
    // When x's remainder against the tab width is above 110, one more tab width is added before
    // rounding.
    if (x % kMarkupTabWidth > 110) x += kMarkupTabWidth;
    // The +3 makes a piece that ends within three pixels of a stop skip to the next one; a piece 1
    // pixel short of one tab width lands on two tab widths.
    x = pieceStart + ((x - pieceStart + 3) / kMarkupTabWidth + 1) * kMarkupTabWidth;
  }
  piece(text.substr(from));

  width = x - startX;
  height = h + 4;
  if (mode == -1) {
    SetFontName(name0);
    SetFontColor(color0);
    SetFontStyle(style0);
    SetFontHeight(height0);
    textMode_ = textMode0;
  }
}

// A null canvas means MainCanvas. Any negative width measures only and then restores the font,
// including its size.
void DrawMarkupText(TCanvas* canvas, int x, int y, const WideString& text, int& width, int& height) {
  TCanvas& c = canvas ? *canvas : *MainCanvas();
  const bool drawing = width >= 0;
  const int startX = x;
  y += 2;
  int h = c.TextHeight(A("Ä_"));
  TFont* font = c.Font();
  const AnsiString name0 = font->Name();
  const TColor color0 = font->Color();
  const TFontStyles style0 = font->Style();
  const int size0 = font->Size();
  const int height0 = font->Height();
  CanvasSink sink(c);

  // All widths and heights here are taken on the 8-bit form of the text.
  auto width8 = [&](const WideString& s) { return c.TextWidth(WideToAnsi(s)); };
  auto height8 = [&](const WideString& s) { return c.TextHeight(WideToAnsi(s)); };
  auto plain = [&](const WideString& text, bool raise) {
    const WideString s = Visible(text);
    if (s.empty()) return;
    // Text before a keyword is drawn in the current sub or super mode and can raise h. Text before
    // a dot is drawn in normal mode and leaves h alone.
    if (drawing) CanvasTextOutMode(c, raise ? sink.mode : kTextNormal, x, y, WideToAnsi(s));
    x += width8(s) + 2;
    if (raise) h = std::max(h, height8(s));
  };
  auto piece = [&](const WideString& s) {
    MarkScanner scan(s);
    size_t pos = 0;
    for (;;) {
      scan.Next(pos);
      if (scan.kw == WideString::npos && scan.dot == WideString::npos) break;
      if (scan.dot != WideString::npos && (scan.kw == WideString::npos || scan.dot < scan.kw)) {
        plain(s.substr(pos, scan.dot - pos), false);
        pos = scan.dot + 2;
        WideString word = TakeWord(s, pos);
        int w = width8(Trim(word)) + 1;
        if (drawing) {
          c.TextOut(x, y, WideToAnsi(word));
          TColor fc = font->Color();
          c.Brush()->SetColor(fc);
          c.Pen()->SetColor(fc);
          int d = DotDiameter(font->Height());
          c.Ellipse(x + (w - d) / 2, y - 1, x + (w + d) / 2, y + d);
          c.Brush()->SetStyle(bsClear);
        }
        x += w;
        h = std::max(h, RaisedHeight(height8(word)));
      } else {
        plain(s.substr(pos, scan.kw - pos), true);
        pos = scan.kw + 2;
        WideString kw = TakeKeyword(s, pos);
        AnsiString savedName = font->Name();
        unsigned char code = 0;
        WideString out;
        switch (ApplyKeyword(kw, sink, false, code, out)) {
          case Keyword::Format:
            break;
          case Keyword::Symbol: {
            font->SetName("Symbol");
            // The code goes out as a raw 8-bit byte in the Symbol font.
            AnsiString ch(1, static_cast<char>(code));
            if (drawing) c.TextOut(x + 2, y, ch);
            h = std::max(h, height8(kw));
            x += c.TextWidth(ch) + 3;
            font->SetName(savedName);
            break;
          }
          case Keyword::Text:
            if (drawing) c.TextOut(x + 2, y, WideToAnsi(out));
            x += width8(out) + 3;
            h = std::max(h, height8(out));
            break;
        }
      }
    }
    WideString rest = Visible(s.substr(pos));
    if (rest.empty()) return;
    AnsiString r8 = WideToAnsi(rest);
    if (drawing) CanvasTextOutMode(c, sink.mode, x, y, r8);
    int w = c.TextWidth(r8);
    // A tail width of 0 or above 3000 is measured again on the main canvas at this font height,
    // unless this is the main canvas. The main font's height is restored afterwards.
    if (w == 0 || w > 3000) {
      TCanvas* m = MainCanvas();
      if (m != &c) {
        int mh = m->Font()->Height();
        m->Font()->SetHeight(font->Height());
        w = m->TextWidth(r8);
        m->Font()->SetHeight(mh);
      }
    }
    x += w;
    h = std::max(h, c.TextHeight(r8));
  };

  size_t from = 0;
  for (size_t tab; (tab = text.find(u'\t', from)) != WideString::npos; from = tab + 1) {
    int pieceStart = x;
    piece(text.substr(from, tab - from));
    // There is no +3 here: a piece exactly one tab width wide moves x to two tab widths from its
    // start, and an empty piece moves it to one.
    x = pieceStart + ((x - pieceStart) / kMarkupTabWidth + 1) * kMarkupTabWidth;
  }
  piece(text.substr(from));

  width = x - startX;
  height = h + 4;
  if (!drawing) {
    font->SetName(name0);
    font->SetColor(color0);
    font->SetStyle(style0);
    font->SetSize(size0);
    font->SetHeight(height0);
  }
}

int MarkupTextWidth(TCanvas* canvas, const WideString& text) {
  int w = -1, h = 0;
  // Only measures, so the y of -1 has no effect.
  DrawMarkupText(canvas, 0, -1, text, w, h);
  return w;
}

int MarkupTextHeight(TCanvas* canvas, const WideString& text) {
  int w = -1, h = 0;
  // Runs the whole measurement again just for the height.
  DrawMarkupText(canvas, 0, -1, text, w, h);
  return h;
}

WideString ShortenTextToWidth(TCanvas* canvas, const WideString& text, int maxWidth) {
  static const WideString dots = u"...";
  TCanvas& c = canvas ? *canvas : *MainCanvas();
  // One pixel of maxWidth is kept free. With less than 9 pixels of room, only the dots are
  // returned.
  const int w = maxWidth - 1;
  if (w < 9) return dots;
  if (c.TextWidth(WideToAnsi(text)) <= w) return text;
  // Longest prefix that fits with "..."; widths grow with the prefix, so a binary search
  // finds what cutting one character at a time would.
  size_t lo = 0, hi = text.size();  // prefix lo fits (or is empty), hi does not
  // For example, with 10 characters: mid 5 fits, so lo is 5; mid 7 fails, so hi is 7; mid 6 fits,
  // so lo is 6. The loop stops and the result is six characters plus "...".
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (c.TextWidth(WideToAnsi(text.substr(0, mid) + dots)) <= w)
      lo = mid;
    else
      hi = mid;
  }
  // When lo stays 0, only "..." is returned.
  return text.substr(0, lo) + dots;
}
