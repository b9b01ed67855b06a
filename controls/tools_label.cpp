/*
 * Implements a windowless label whose caption is markup text. Paint picks an alignment offset and
 * then draws the caption through DrawCaption, once for the plain look or two or three times for
 * the embossed and disabled looks. DrawCaption splits the text at blanks and carriage returns and
 * starts a new line when a word would pass the width, unless the label sizes itself. Paint also
 * draws a small yellow marker on clickable labels and, with autosize, resizes the label to the
 * laid-out text.
 */
#include "controls/tools_label.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/tool_canvas_markup.h"
#include "controls/tool_start_.h"
#include "controls/tools_checkbox.h"
#include "controls/tools_radiobutton.h"
#include "services/tools_translate.h"

TMyLabel::TMyLabel(TComponent* owner) : TGraphicControl(owner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
  SetBounds(Left(), Top(), 50, 20);
  caption_ = AnsiToWide(ClassName());
  TControl::SetCaption(ClassName());
}

bool TMyLabel::ParentCreating() const {
  // While the parent streams in, captions are stored without painting and without stripping
  // placeholders.
  return Parent() && (Parent()->HasState(csLoading) || Parent()->HasState(csReading));
}

// Only unaligned or left- or right-aligned labels set their own size; for the other alignments the
// parent sets it.
bool TMyLabel::SizesItself() const { return Align() == alNone || Align() == alLeft || Align() == alRight; }

void TMyLabel::SetCaption(const WideString& text) {
  // Only a text that contains "%a" passes translation.
  caption_ = text.find(u"%a") != WideString::npos ? TranslateText(text) : text;
  TControl::SetCaption(WideToAnsi(caption_));
  if (!ParentCreating()) Invalidate();
}

void TMyLabel::SetCaptionX(const WideString& text) {
  captionX_ = text;
  if (ParentCreating()) return;
  WideString r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      const char16_t c = WideLowerChar(text[i + 1]);
      // A "%" followed by p through y, in either case, is dropped together with that letter; for
      // example, "Sum %Q: 5" becomes "Sum : 5". Other "%" pairs and a trailing "%" stay.
      if (c >= u'p' && c <= u'y') {
        ++i;
        continue;
      }
    }
    r += text[i];
  }
  SetCaption(r);
}

void TMyLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TMyLabel::SetAutosize(bool on) {
  autosize_ = on;
  if (on && SizesItself()) AdjustSize();
}

void TMyLabel::SetSchatten(bool on) {
  schatten_ = on;
  Invalidate();
}

void TMyLabel::SetClickmarker(bool on) {
  clickmarker_ = on;
  Invalidate();
}

void TMyLabel::SetWidthMax(int v) {
  widthMax_ = std::max(0, v);
  AdjustSize();
}

void TMyLabel::AdjustSize() {
  // A fixed maximum width turns off sizing from the caption.
  if (widthMax_ > 0) return;
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  // The result is at least 17 pixels wide and 10 high.
  SetBounds(Left(), Top(), std::max(MarkupTextWidth(c, caption_), 15) + 2,
            std::max(10, MarkupTextHeight(c, caption_) + 2));
}

TMyLabel::Extent TMyLabel::DrawCaption(int dx, int dy, int alignOffset, TColor color, bool draw) {
  TCanvas* c = Canvas();
  c->SetFont(*Font());
  c->Font()->SetColor(color);
  Extent e;
  int y = dy;
  const int lineStart = dx + alignOffset;
  int x = lineStart;
  int lineHeight = 8;
  auto put = [&](const WideString& piece) {
    int w = draw ? 0 : -1, h = 0;
    DrawMarkupText(c, x, y, piece, w, h);
    // The tallest piece sets the line height, which is at least 8.
    lineHeight = std::max(lineHeight, h);
    x += w;
    e.width = std::max(e.width, x - lineStart);
  };
  auto newLine = [&] {
    y += lineHeight;
    lineHeight = 8;
    x = lineStart;
    ++e.lines;
  };
  auto wrapFor = [&](const WideString& word) {
    if (autosize_ || x <= lineStart) return;  // a word wider than the label stands alone
    // Wraps when the word would pass the right edge; for example, with width 100, x already 80
    // from the line start and a word 30 wide, 110 > 100 starts a new line.
    if (x + MarkupTextWidth(c, word) - lineStart > Width()) newLine();
  };

  // An autosized caption without line breaks is drawn in one piece and never wraps.
  if (autosize_ && caption_.find(u'\r') == WideString::npos) {
    put(caption_);
    e.bottom = y + lineHeight;
    return e;
  }
  WideString rest = caption_;
  while (!rest.empty()) {
    const size_t blank = rest.find(u' ');
    const size_t cr = rest.find(u'\r');
    if (blank != WideString::npos && (cr == WideString::npos || blank < cr)) {
      // A leading blank only moves x by the width of a space.
      if (blank == 0) {
        x += c->TextWidth(" ");
        e.width = std::max(e.width, x - lineStart);
      } else {
        const WideString word = rest.substr(0, blank);
        wrapFor(word);
        // The word is drawn with its trailing blank, but the wrap test measured only the word, so
        // a blank past the edge forces no break.
        put(rest.substr(0, blank + 1));
      }
      rest.erase(0, blank + 1);
    } else if (cr != WideString::npos) {
      const WideString before = rest.substr(0, cr);
      if (!before.empty()) {
        wrapFor(before);
        put(before);
      }
      size_t cut = cr + 1;
      // CR LF counts as one break, and a lone CR breaks as well.
      if (cut < rest.size() && rest[cut] == u'\n') ++cut;
      rest.erase(0, cut);
      newLine();
    } else {
      wrapFor(rest);
      put(rest);
      rest.clear();
    }
  }
  e.bottom = y + lineHeight;
  return e;
}

void TMyLabel::Paint() {
  markerDrawn_ = false;
  if (!Visible()) return;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(GetBackgroundColor(Parent()));
  c->Brush()->SetStyle(bsClear);
  c->SetFont(*Font());
  // A multi-line caption aligns as if it were 20 wide; a single line aligns by its full width, at
  // least 20. For example, width 100 and text 60 centered give an offset of 20.
  int lineWidth = caption_.find(u'\r') != WideString::npos ? 20 : std::max(20, MarkupTextWidth(c, caption_));
  int offset = 0;
  if (alignment_ == taCenter) offset = (Width() - lineWidth) / 2;
  else if (alignment_ == taRightJustify) offset = Width() - lineWidth;

  Extent e;
  if (Enabled() && schatten_) {
    // Fonts under 17 pixels get one highlight copy offset down-right; larger fonts also get one
    // offset up-left.
    if (std::abs(Font()->Height()) < 17) {
      DrawCaption(1, 1, offset, clBtnHighlight, true);
    } else {
      DrawCaption(-1, -1, offset, clBtnHighlight, true);
      DrawCaption(1, 1, offset, clBtnHighlight, true);
    }
    e = DrawCaption(0, 0, offset, Font()->Color(), true);
  } else if (!Enabled()) {
    // When disabled, a highlight copy offset by one lies under the caption drawn in shadow color.
    DrawCaption(1, 1, offset, clBtnHighlight, true);
    e = DrawCaption(0, 0, offset, clBtnShadow, true);
  } else {
    e = DrawCaption(0, 0, offset, Font()->Color(), true);
  }
  linesDrawn_ = e.lines;

  TWinControl* p = Parent();
  // The marker appears only with clickmarker on, a click handler present, and a parent that is not
  // a radio button or check box.
  if (clickmarker_ && OnClick && !(p && (p->Is<TMyRadioButton>() || p->Is<TMyCheckbox>()))) {
    // The marker side is 20% of the font height; for example, height 15 gives a side of 3, with
    // its right edge at max(20, width) + 1.
    const int s = static_cast<int>(std::lround(std::abs(Font()->Height()) * 0.2));
    const int end = std::max(20, e.width) + s / 2;
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clYellow);
    c->FillRect(Rect(end - s, s, end, 2 * s));
    markerDrawn_ = true;
  }
  if (autosize_ && SizesItself()) {
    c->SetFont(*Font());
    // The width follows the unwrapped text width, and the height follows the laid-out bottom.
    SetBounds(Left(), Top(), std::max(MarkupTextWidth(c, caption_), 15) + 2, std::max(10, e.bottom + 2));
  }
}
