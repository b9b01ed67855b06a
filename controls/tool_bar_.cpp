/*
 * Lays the children of the toolbar out in rows and paints the bar with grooves between the rows.
 * LayoutButtons is the centre: the setters, the bar's Resize and its first Paint call it, and each
 * TmyToolButton calls it again from its own Resize through the bar_ link that the layout sets.
 * laying_ stops the SetBounds and SetHeight calls made inside a layout from starting another one.
 * Paint draws as many grooves as the rows_ count left by the last layout.
 */
#include "controls/tool_bar_.h"

#include <algorithm>
#include <vector>

#include "services/tools_style.h"

namespace {

// The half-dark colour of the grooves.
TColor GrooveColor(TColor c) { return BlendColors(ColorToRGB(c), clBlack, 0.5); }

void HorzLine(TCanvas* c, int x1, int x2, int y, TColor color) {
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  DrawLineColor(c, x1, y, x2, y, color);
}

}  // namespace

// ---------------------------------------------------------------- button

TmyToolButton::TmyToolButton(TComponent* owner) : Tmybtn(owner) {
  SetFlat(true);
  SetAutosize(true);
}

void TmyToolButton::SetStyle(TmyToolButtonSyle s) {
  style_ = s;
  // Setting tbsButton again gives back neither the automatic width nor the caption.
  if (s != tbsSeparator) return;
  SetAutosize(false);
  Tmybtn::SetCaption(WideString());
  SetWidth(10);
}

// bar_ is set only by LayoutButtons, so a button moved to another parent gives nullptr.
TmyToolBar* TmyToolButton::Bar() const { return bar_ && Parent() == bar_ ? bar_ : nullptr; }

void TmyToolButton::SetCaption(const WideString& text) {
  Tmybtn::SetCaption(text);
  if (Autosize()) AdjustWidth();
}

void TmyToolButton::Resize() {
  Tmybtn::Resize();
  // Inside a layout of the bar this returns at once because laying_ is set.
  if (TmyToolBar* bar = Bar()) bar->LayoutButtons();
}

void TmyToolButton::Paint() {
  if (style_ == tbsSeparator) {
    TCanvas* c = Canvas();
    const int w = Width(), h = Height();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(Rect(0, 0, w, h));
    // On the 10-pixel separator the dark line is at x 4 and the white one at x 5.
    const int x = w / 2 - 1;
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    DrawLineColor(c, x, 2, x, h - 2, GrooveColor(Color()));
    DrawLineColor(c, x + 1, 2, x + 1, h - 2, clWhite);
    return;
  }
  if (!Images())
    if (auto* bar = As<TmyToolBar>(Parent()); bar && bar->images()) SetImages(bar->images());
  Tmybtn::Paint();
}

// ---------------------------------------------------------------- bar

TmyToolBar::TmyToolBar(TComponent* owner) : tmycontrol(owner) {
  laying_ = true;  // no layout before the bar is complete
  ControlStyle |= csAcceptsControls;
  SetColor(clBtnFace);
  SetParentColor(true);
  SetBounds(Left(), Top(), 300, 22);
  SetAlign(alTop);
  laying_ = false;
}

void TmyToolBar::SetButtonHeight(int h) {
  buttonHeight_ = h;
  LayoutButtons();
  Invalidate();
}

void TmyToolBar::SetEdgeBorders(TEdgeBorders e) {
  edgeBorders_ = e;
  LayoutButtons();
  Invalidate();
}

void TmyToolBar::Setimages(TImageList* list) {
  images_ = list;
  Invalidate();
}

void TmyToolBar::LayoutButtons() {
  if (laying_ || HasState(csLoading)) return;
  laying_ = true;
  try {
    const int bh = buttonHeight_;
    const int n = ControlCount();
    struct Item {
      TControl* c;
      int index;
    };
    std::vector<Item> items;
    items.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      TControl* c = Controls(i);
      if (auto* b = As<TmyToolButton>(c)) b->bar_ = this;
      c->SetHeight(bh);
      items.push_back(Item{c, i});
    }
    // Reading order of the current places; a row is ButtonHeight high.
    const int rowStep = std::max(bh, 1);
    // Sorts by row band (Top divided by the row height), then by Left, Top and original index;
    // with ButtonHeight 22 a control at Top 24 is in band 1. A row height of at least 1 keeps the
    // division from dividing by zero.
    std::sort(items.begin(), items.end(), [rowStep](const Item& a, const Item& b) {
      const int ra = a.c->Top() / rowStep, rb = b.c->Top() / rowStep;
      if (ra != rb) return ra < rb;
      if (a.c->Left() != b.c->Left()) return a.c->Left() < b.c->Left();
      if (a.c->Top() != b.c->Top()) return a.c->Top() < b.c->Top();
      return a.index < b.index;
    });

    const int top = (edgeBorders_ & ebTop) ? 1 : 0;
    const int width = Width();
    int x = 0, y = top, rows = 1;
    int separator = -1;  // last separator of the row (not the first control)
    for (int i = 0; i < int(items.size()); ++i) {
      TControl* c = items[size_t(i)].c;
      auto* tb = As<TmyToolButton>(c);
      if (tb && tb->IsSeparator() && i > 0) separator = i;
      // A row wraps only after a separator earlier in that row, and without one it runs past the
      // bar's width. Setting i to the separator, followed by the loop's ++i, places every control
      // after the separator again on the new row.
      if (i != separator && separator >= 0 && x + c->Width() > width) {
        // The row ends after its separator; the controls after it start the next row.
        y += bh + 2;
        x = 0;
        ++rows;
        i = separator;
        separator = -1;
        continue;
      }
      c->SetBounds(x, y, c->Width(), bh);
      x += c->Visible() ? c->Width() : 1;
    }
    rows_ = rows;
    // Each row takes ButtonHeight plus a 2-pixel gap, so two rows of 22 with a top border give y
    // 25 and a height of 49.
    SetHeight(y + bh + 2);
  } catch (...) {
    // laying_ is cleared before rethrowing, since while it stays set every later layout returns at
    // once.
    laying_ = false;
    throw;
  }
  laying_ = false;
}

void TmyToolBar::Resize() {
  LayoutButtons();
  tmycontrol::Resize();
}

void TmyToolBar::Paint() {
  // The first paint lays the bar out once more, because layouts are skipped while the bar is
  // loading.
  if (!firstPaint_) {
    firstPaint_ = true;
    LayoutButtons();
  }
  TCanvas* c = Canvas();
  const int w = ClientWidth(), h = ClientHeight();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(Rect(0, 0, w, h));
  if (edgeBorders_ & ebTop) HorzLine(c, 0, w, 0, clBlack);
  if (edgeBorders_ & ebBottom) HorzLine(c, 0, w, h - 1, clBlack);
  // The grooves fill the 2-pixel gaps between rows: with a top border and a height of 22 the dark
  // line is at y 23, the white one at 24, and the next row starts at 25.
  int y = ((edgeBorders_ & ebTop) ? 1 : 0) + buttonHeight_;
  const TColor groove = GrooveColor(Color());
  for (int row = 1; row < rows_; ++row) {
    HorzLine(c, 3, w - 3, y, groove);
    HorzLine(c, 3, w - 3, y + 1, clWhite);
    y += buttonHeight_ + 2;
  }
}
