/*
 * Splits a header caption into translatable text and a trailing bracket of counts. HeadCount
 * accepts the bracket only if every slash-separated part is digits (with an optional leading minus
 * and inner dots), "?" or "-", and then hands the whole caption to ParseCounts. SetCaption
 * translates only the text before the bracket, and SetAnzahl rebuilds the bracket through
 * FormatCounts. Paint fills the background, draws the optional tool image and draws the caption
 * slightly larger than the font.
 */
#include "controls/tools_panelhead.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gui/ImageList.h"
#include "services/Utili2_text.h"
#include "services/tools_style.h"
#include "services/tools_translate.h"

namespace {

// The count of a caption that ends in a bracket of counts ("(12)", "(3/5)", "(?/3/4)", "(5/-)"),
// else -1000: a bracket of words is part of the text.
int HeadCount(const WideString& text) {
  const WideString t = TrimW(text);
  const size_t open = t.rfind(u'(');
  // rfind takes the last open bracket, so in "Liste (a) (3)" only "(3)" is examined; a caption not
  // ending in ')' has no count.
  if (open == WideString::npos || t.back() != u')') return -1000;
  // Example: "Items (3/5)" has open at 6 and size 11, so inner is the 3 characters "3/5".
  const WideString inner = t.substr(open + 1, t.size() - open - 2);
  if (inner.empty()) return -1000;
  size_t from = 0;
  for (;;) {
    const size_t slash = inner.find(u'/', from);
    const WideString part = TrimW(inner.substr(from, slash == WideString::npos ? WideString::npos : slash - from));
    // Digits, with a sign and the thousands dots the counts are written with.
    const size_t first = part.size() > 1 && part[0] == u'-' ? 1 : 0;
    // Rejects an empty part, a lone sign, and a part that starts or ends with a dot; "1.234" and
    // "-5" pass, "1." does not.
    const bool digits = first < part.size() && part[first] != u'.' && part.back() != u'.' &&
                        std::all_of(part.begin() + static_cast<std::ptrdiff_t>(first), part.end(),
                                    [](char16_t ch) { return (ch >= u'0' && ch <= u'9') || ch == u'.'; });
    if (!digits && part != u"?" && part != u"-") return -1000;
    if (slash == WideString::npos) break;
    from = slash + 1;
  }
  return ParseCounts(t);
}

}  // namespace

TPanelHead::TPanelHead(TComponent* owner) : tmycontrol(owner) {
  ControlStyle |= csAcceptsControls;
  SetAlign(alTop);
  ownColor_ = Stil.HeadColor;
  parentColor_ = false;
  SetBounds(Left(), Top(), 200, 40);
}

void TPanelHead::SetImage(tbild b) {
  image_ = b;
  imageIndex_ = BildToImageIndex(b);
  Invalidate();
}

void TPanelHead::SetCaption(const WideString& text) {
  // The text before a count bracket is translated; the bracket stays as it was written.
  if (HeadCount(text) == -1000) {
    tmycontrol::SetCaption(TranslateText(text));
    return;
  }
  const WideString t = TrimW(text);
  const size_t open = t.rfind(u'(');
  // Example: "Kunden (12)" becomes the translation of "Kunden", a space and "(12)"; the outer
  // TrimW drops the space if the translation is empty.
  tmycontrol::SetCaption(TrimW(TranslateText(TrimW(t.substr(0, open))) + u" " + t.substr(open)));
}

int TPanelHead::Anzahl() const { return HeadCount(caption_); }

void TPanelHead::SetAnzahl(int v) {
  const WideString t = TrimW(caption_);
  // Without a count the caption is kept as it is; with one, only the trimmed text before the last
  // bracket is kept.
  const WideString plain = HeadCount(t) == -1000 ? caption_ : TrimW(t.substr(0, t.rfind(u'(')));
  // Passing -1000 removes the count entirely.
  tmycontrol::SetCaption(v == -1000 ? plain : plain + u" " + FormatCounts(v, -1000, -1000));
}

void TPanelHead::Paint() {
  tmycontrol::Paint();
  TCanvas* c = Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(ClientRect());
  c->SetFont(*Font());
  // The negative height requests a character height two units larger than the control font's.
  c->Font()->SetHeight(-(std::abs(Font()->Height()) + 2));
  c->Brush()->SetStyle(bsClear);
  int x = 16;
  // Centres the text vertically by the enlarged font's height.
  const int y = (Height() - std::abs(c->Font()->Height())) / 2;
  if (imageIndex_ >= 0 && ToolImages) {
    ToolImages->Draw(*c, 16, (Height() - ToolImages->Height()) / 2, imageIndex_, Enabled());
    x += ToolImages->Width() + 4;
  }
  TextOutW(x, y, caption_);
}
