/*
 * Adds a dotted grip, a collapse button and size limits for both neighbours to the splitter.
 * NeighbourAt finds the control on one side by probing one pixel outside the splitter, and
 * AlignedControl and ClientControl give it the point for each side. CanResize, ToggleCollapse and
 * the arrow direction all build on those two. Each press goes either to the button, which toggles
 * the collapse, or to the base drag, and dragStarted_ carries that choice from MouseDown to
 * MouseUp.
 */
#include "controls/tool_Graphic_Splitter_.h"

#include <algorithm>

#include "services/tools_style.h"

TmySplitter::TmySplitter(TComponent* owner) : TSplitter(owner) {
  ResizeStyle = rsUpdate;
  AutoSnap = false;
  MinSize = 1;
  // 12 pixels matches the default spDouble line type.
  SetWidth(12);
}

void TmySplitter::SetBeveled(bool on) {
  if (on == beveled_) return;
  beveled_ = on;
  Invalidate();
}

void TmySplitter::SetGripType(TGripType t) {
  if (t == gripType_) return;
  gripType_ = t;
  Invalidate();
}

void TmySplitter::SetHasButton(bool on) {
  if (on == hasButton_) return;
  hasButton_ = on;
  Invalidate();
}

void TmySplitter::SetLineType(TSp_Line t) {
  lineType_ = t;
  const int size = t == spDouble ? 12 : 8;
  // There is no early return, so the thickness is applied again even for an unchanged type; a
  // splitter aligned neither to a side nor top or bottom keeps its size.
  if (Vertical()) SetWidth(size);
  else if (Align() == alTop || Align() == alBottom) SetHeight(size);
}

// ---------------------------------------------------------------- neighbours

TControl* TmySplitter::NeighbourAt(TPoint p) const {
  // Returns the first visible, enabled sibling in the parent's control order whose rectangle holds
  // p; before decides which edge of an empty child is widened.
  TWinControl* parent = Parent();
  if (!parent) return nullptr;
  const bool before = p.X < Left() || p.Y < Top();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (c == this || !c->Visible() || !c->Enabled()) continue;
    TRect r = c->BoundsRect();
    // A child of no width or height counts one pixel towards the splitter.
    if (r.Width() == 0) (before ? r.Left : r.Right) += before ? -1 : 1;
    if (r.Height() == 0) (before ? r.Top : r.Bottom) += before ? -1 : 1;
    // Example: a left control collapsed to width 0 at x 0 has bounds 0..0; the probe at x -1
    // widens Left to -1, so the control is still found and can be restored.
    if (PtInRect(r, p)) return c;
  }
  return nullptr;
}

TControl* TmySplitter::AlignedControl() const {
  switch (Align()) {
    // Each probe is one pixel outside the aligned side at the splitter's top-left, e.g. Left() - 1
    // for alLeft; any other alignment has no side and gives nullptr.
    case alLeft: return NeighbourAt(TPoint{Left() - 1, Top()});
    case alRight: return NeighbourAt(TPoint{Left() + Width(), Top()});
    case alTop: return NeighbourAt(TPoint{Left(), Top() - 1});
    case alBottom: return NeighbourAt(TPoint{Left(), Top() + Height()});
    default: return nullptr;
  }
}

TControl* TmySplitter::ClientControl() const {
  switch (Align()) {
    case alLeft: return NeighbourAt(TPoint{Left() + Width(), Top()});
    case alRight: return NeighbourAt(TPoint{Left() - 1, Top()});
    case alTop: return NeighbourAt(TPoint{Left(), Top() + Height()});
    case alBottom: return NeighbourAt(TPoint{Left(), Top() - 1});
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- resizing

bool TmySplitter::CanResize(int& newSize) {
  // Both checks use the controls' current sizes, not newSize, and both veto this step after
  // setting the aligned control's size.
  TControl* aligned = AlignedControl();
  if (aligned) {
    // Widths beside a left or right splitter, heights beside a top or bottom one.
    const bool vertical = Vertical();
    auto sizeOf = [vertical](const TControl* c) { return vertical ? c->Width() : c->Height(); };
    auto setSize = [vertical](TControl* c, int v) { vertical ? c->SetWidth(v) : c->SetHeight(v); };
    if (MinSize >= 1 && sizeOf(aligned) < MinSize) {
      setSize(aligned, MinSize);
      return false;
    }
    if (MinSizeClient >= 1) {
      TControl* client = ClientControl();
      if (!client || sizeOf(client) < MinSizeClient) {
        const int room = vertical ? Parent()->Width() : Parent()->Height();
        // Example: a parent 500 wide, MinSizeClient 100 and a 12-pixel splitter give 500 - 100 -
        // 12 - 2 = 386; the max keeps a small parent from giving a negative size.
        setSize(aligned, std::max(0, room - MinSizeClient - sizeOf(this) - 2));
        return false;
      }
    }
  }
  return TSplitter::CanResize(newSize);
}

// ---------------------------------------------------------------- button and mouse

TRect TmySplitter::ButtonRect() const {
  const int w = Width(), h = Height();
  // A 30-pixel button centred along the splitter and inset 2 pixels across it; a 12 × 200 vertical
  // splitter gets (2, 85)–(10, 115).
  if (Vertical()) return Rect(2, h / 2 - 15, w - 2, h / 2 + 15);
  return Rect(w / 2 - 15, 2, w / 2 + 15, h - 2);
}

bool TmySplitter::InButton(int x, int y) const { return hasButton_ && PtInRect(ButtonRect(), TPoint{x, y}); }

std::array<TPoint, 3> TmySplitter::ArrowPoints() const {
  const int cx = Width() / 2, cy = Height() / 2;
  enum { kLeft, kRight, kUp, kDown } dir;
  switch (Align()) {
    case alLeft: dir = collapsed_ ? kRight : kLeft; break;
    case alRight: dir = collapsed_ ? kLeft : kRight; break;
    case alTop: dir = collapsed_ ? kDown : kUp; break;
    // alBottom and every non-side alignment share this branch.
    default: dir = collapsed_ ? kUp : kDown; break;
  }
  switch (dir) {
    case kLeft: return {TPoint{cx + 2, cy - 4}, TPoint{cx - 2, cy}, TPoint{cx + 2, cy + 4}};
    case kRight: return {TPoint{cx - 2, cy - 4}, TPoint{cx + 2, cy}, TPoint{cx - 2, cy + 4}};
    case kUp: return {TPoint{cx - 4, cy + 2}, TPoint{cx, cy - 2}, TPoint{cx + 4, cy + 2}};
    default: return {TPoint{cx - 4, cy - 2}, TPoint{cx, cy + 2}, TPoint{cx + 4, cy - 2}};
  }
}

void TmySplitter::ToggleCollapse() {
  TControl* aligned = AlignedControl();
  if (!aligned) return;
  const bool vertical = Vertical();
  if (!collapsed_) {
    // The size before collapsing is kept for the restore; without an aligned control nothing
    // changes.
    collapsedSize_ = vertical ? aligned->Width() : aligned->Height();
    collapsed_ = true;
    vertical ? aligned->SetWidth(0) : aligned->SetHeight(0);
  } else {
    collapsed_ = false;
    vertical ? aligned->SetWidth(collapsedSize_) : aligned->SetHeight(collapsedSize_);
  }
  Invalidate();
}

void TmySplitter::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  dragging_ = true;
  dragStarted_ = false;
  // A press on the button skips the base call, so no drag starts.
  if (InButton(x, y)) return;
  dragStarted_ = true;
  TSplitter::MouseDown(b, s, x, y);
}

void TmySplitter::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  dragging_ = false;
  // A release on the button toggles even when the press began elsewhere; releases outside the
  // button always go to the base.
  if (InButton(x, y)) {
    // A drag begun outside the button ends before the click acts.
    if (dragStarted_) TSplitter::MouseUp(b, s, x, y);
    dragStarted_ = false;
    ToggleCollapse();
    return;
  }
  dragStarted_ = false;
  TSplitter::MouseUp(b, s, x, y);
}

void TmySplitter::WndProc(TMessage& m) {
  TSplitter::WndProc(m);
  // Hover is tracked only with a button, and Repaint draws at once so the arrow colour follows the
  // mouse.
  if (!hasButton_) return;
  if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
    hover_ = m.Msg == CM_MOUSEENTER;
    Repaint();
  }
}

// ---------------------------------------------------------------- painting

void TmySplitter::Paint() {
  if (!beveled_) {
    TSplitter::Paint();
    return;
  }
  TCanvas* c = Canvas();
  const int w = Width(), h = Height();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Stil.BackColor);
  c->FillRect(Rect(0, 0, w, h));

  // Dots are 2 × 2 squares on a 4-pixel grid from 2; the second pass moves each one pixel down and
  // right. For gtRaised white shows top-left and grey bottom-right; a 12-wide splitter gets
  // columns at x 2 and 6, then 3 and 7.
  const int nx = (w - 2) / 4, ny = (h - 2) / 4;
  const TColor first = gripType_ == gtRaised ? clWhite : clGray;
  const TColor second = gripType_ == gtRaised ? clGray : clWhite;
  for (int pass = 0; pass < 2; ++pass) {
    c->Brush()->SetColor(pass == 0 ? first : second);
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j)
        c->FillRect(Rect(4 * i + 2 + pass, 4 * j + 2 + pass, 4 * i + 4 + pass, 4 * j + 4 + pass));
  }

  if (hasButton_) {
    const auto pts = ArrowPoints();
    // The button area is cleared over the dots before the arrow is filled and outlined in one
    // colour.
    c->Brush()->SetColor(Stil.BackColor);
    c->FillRect(ButtonRect());
    const TColor arrow = hover_ ? kSplitterHotColor : clInactiveCaption;
    c->Brush()->SetColor(arrow);
    c->Pen()->SetColor(arrow);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Polygon({pts[0], pts[1], pts[2]});
  }
}
