// Painting of the list view: the whole view into one off-screen bitmap, the rows from the top
// row to the bottom edge, cells with tree lines, boxes, images and focus, and the header with
// its sort arrows. The scroll bars are placed here as well.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "controls/tool_canvas_markup.h"
#include "listview/tool_view_.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_style.h"

namespace {

constexpr int kBar = 16;           // width of the vertical, height of the horizontal bar
// Background of odd rows when the view has the plain window colour, which gives alternating
// stripes.
constexpr TColor kZebra = 0xF2F2F2;
// Fill of the grouping button in a header cell: the first colour for the current group column, the
// second for all others.
constexpr TColor kGroupOn = 0xDD44DD, kGroupOff = 0xE0E0E0;

// Resolves both colours to RGB and averages each channel; e.g. (200,0,0) and (0,0,100) give
// (100,0,50). Used to tint a selected row that has its own background.
TColor Mix(TColor a, TColor b) {
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

void Line(TCanvas* c, int x1, int y1, int x2, int y2) {
  c->MoveTo(x1, y1);
  c->LineTo(x2, y2);
}

// Draws a one-pixel frame with the brush, then restores the brush colour and style so later fills
// are unaffected; an empty or inverted rectangle draws nothing.
void SolidFrame(TCanvas* c, const TRect& r, TColor color) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  TColor saved = c->Brush()->Color();
  TBrushStyle style = c->Brush()->Style();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  c->FrameRect(r);
  c->Brush()->SetColor(saved);
  c->Brush()->SetStyle(style);
}

// Leaves the brush solid and in the given colour, so a caller that needs a different brush
// afterwards must set it again.
void Fill(TCanvas* c, const TRect& r, TColor color) {
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(color);
  c->FillRect(r);
}

// Columns a design token spans ("C" with one or two digits), at least 1.
int Span(const AnsiString& token) {
  // Only the first 'C' counts: one digit after it gives the span, and a second digit makes it two
  // digits. E.g. "LC12R" gives 12, while "C0" and "CX" give 1.
  size_t p = token.find('C');
  if (p == AnsiString::npos || p + 1 >= token.size() || !std::isdigit(static_cast<unsigned char>(token[p + 1])))
    return 1;
  int n = token[p + 1] - '0';
  if (p + 2 < token.size() && std::isdigit(static_cast<unsigned char>(token[p + 2]))) n = n * 10 + (token[p + 2] - '0');
  return std::max(n, 1);
}

bool Has(const AnsiString& token, char c) { return token.find(c) != AnsiString::npos; }

// Each tab becomes eight spaces, whatever column it is in; a string without tabs is returned
// unchanged.
WideString ExpandTabs(const WideString& s) {
  if (s.find(u'\t') == WideString::npos) return s;
  WideString out;
  for (char16_t ch : s) {
    if (ch == u'\t') out += u"        ";
    else out += ch;
  }
  return out;
}

}  // namespace

// What the row painter hands to the cell text painter.
struct tMylistviewBase::PaintContext {
  tmylistitem* row = nullptr;
  tmyListZelle* cell = nullptr;
  int column = 0;
  TRect cellRect{};   // the cell
  TRect rowRect{};
  // Pixels from the cell's left edge to the text; in the first column it grows as tree lines, the
  // box and the images are drawn.
  int indent = 0;
  // Y of the text; for word-wrapped columns it moves down one row height per line.
  int textTop = 0;
  AnsiString token;   // design token of the cell (ZellenDesign)
};

// With multi-select each row's own selected flag counts; otherwise only the row at itemIndex_ is
// selected. Focus is marked only while the view has focus and the row is focusedIndex_.
uint16_t tMylistviewBase::RowState(int index) const {
  uint16_t s = odDefault;
  const tmylistitem* r = Rows()[size_t(index)];
  if (multiSelect_ ? r->SelectedFlag() : index == itemIndex_) s |= odSelected;
  if (focused_ && index == focusedIndex_) s |= odFocused;
  return s;
}

// ---------------------------------------------------------------------------------------------
// The whole view

void tMylistviewBase::PaintView() {
  // inPaint_ makes nested calls return at once; it is cleared around the LayoutColumns call below.
  if (inPaint_) return;
  inPaint_ = true;
  ControlState |= csCustomPaint;
  UpdateLayout();
  TRect content;
  GetContentRect(content);
  const int clientW = ClientWidth(), clientH = ClientHeight();
  const int header = headerVisible_ ? headerHeight_ : 0;
  // First guess at the bars from the last fit state: the horizontal bar is needed only in
  // scrollbar mode, when the columns are wider than the inner width left beside the vertical bar.
  int vbar = allRowsFit_ ? 0 : kBar;
  int hbar = SpalteVartyp == svScrollbar && GetInnerWidth() - vbar < TotalWidth ? kBar : 0;

  // Whether every row fits decides the vertical bar; the variable column depends on it.
  bool fit = Rows().empty() || clientH - header - hbar >= TotalHeight;
  // When the fit state flips, the columns are laid out again for the changed room, and both bars
  // are worked out again from the new widths; when every row fits, the view goes back to the first
  // row.
  if (fit != allRowsFit_) {
    allRowsFit_ = fit;
    if (fit) TopIndex = 0;
    inPaint_ = false;
    LayoutColumns(-1, 0);
    inPaint_ = true;
    vbar = allRowsFit_ ? 0 : kBar;
    hbar = SpalteVartyp == svScrollbar && GetInnerWidth() - vbar < TotalWidth ? kBar : 0;
  }

  // The buffer holds the full column width plus 6, or the control width if that is larger, plus
  // the vertical bar and 2, because the copy to the screen reads it shifted by the horizontal
  // position.
  const int bmpW = std::max(TotalWidth + 6, Width()) + (vbar ? vbar + 2 : 0);
  TBitmap buffer(std::max(bmpW, 1), std::max(Height(), 1));
  TCanvas* c = buffer.Canvas();
  c->Font()->Assign(*Font());

  TRect rows;
  rows.Left = content.Left;
  rows.Top = content.Top + header;
  rows.Bottom = content.Bottom - hbar;
  // Rows span at least the client width left of the bar, so row backgrounds reach the right edge
  // even when the columns are narrower.
  rows.Right = std::max(TotalWidth, clientW - content.Left - vbar) + 1;
  // A disabled view gets the button face colour, except the flow chart type, which keeps its own
  // colour.
  TColor back = Enabled() || typ_ == myListAblauf ? Color() : clBtnFace;
  c->Pen()->SetColor(back);
  Fill(c, TRect{0, 0, buffer.Width(), buffer.Height()}, back);

  const int rh = std::max(rowHeight_, 1);
  // In a flat list of more than 900 rows, every row is painted one line high, whatever its line
  // count.
  const bool bigFlat = typ_ == myListNormal && GetCount() > 900;
  if (!Rows().empty()) {
    // TopIndex is clamped to an existing row; topLine is that row's line position, which differs
    // from the index when rows span several lines or are hidden.
    TopIndex = std::clamp(TopIndex, 0, GetCount() - 1);
    int topLine = Rows()[size_t(TopIndex)]->GetLinePosition();
    int y = rows.Top;
    if (!allRowsFit_ && !ThumbTracking) {  // a dragged thumb keeps its place
      VScroll->SetParams(VScroll->Position(), 0, TotalHeight + rowHeight_);
      VScroll->SetPosition(topLine * rowHeight_);
      y += topLine * rowHeight_ - VScroll->Position();
    }
    if (Animating()) {
      PaintAnimationFrame(c, rows);
    } else {
      int index = TopIndex, last = -1;
      bool cut = false;
      // Painting goes from TopIndex until the bottom edge is passed, and hidden rows take no
      // space; in a tree the next index comes from the next visible item, and when there is none
      // the index jumps to GetCount().
      while (index >= 0 && index < GetCount() && y < rows.Bottom) {
        tmylistitem* r = Rows()[size_t(index)];
        if (r->Visible()) {
          int h = (bigFlat ? 1 : std::max(r->GetLines(), 1)) * rh;
          PaintRow(c, index, RowState(index), TRect{rows.Left, y, rows.Right, y + h});
          y += h;
          last = index;
          cut = y > rows.Bottom;
        }
        if (IsTree()) {
          tmylistitem* n = r->GetNextVisible();
          index = n ? n->GetIndex() : GetCount();
        } else {
          ++index;
        }
      }
      // The last row shown whole: the one before the next row to paint, or before the last
      // painted row when that one is cut off.
      BottomIndex = last < 0 ? -1 : cut ? last - 1 : index - 1;
    }
  } else if (IsDesigning()) {
    // At design time an empty view shows its component name in the centre.
    int w = c->TextWidth(Name());
    c->Brush()->SetStyle(bsClear);
    c->TextOut((clientW - w) / 2, (clientH - c->TextHeight(Name())) / 2, Name());
  }

  if (headerVisible_) PaintHeader(c);

  // Scroll bars.
  const int barTop = content.Top + header;
  if (!allRowsFit_) {
    // Below the header at the right edge; the page is the bar's height and the range is the total
    // height plus one row, the same range set while painting rows.
    VScroll->SetBounds(content.Right - kBar, barTop, kBar, std::max(content.Bottom - hbar - barTop, 0));
    VScroll->SetPageSize(VScroll->Height());
    VScroll->SetParams(VScroll->Position(), 0, TotalHeight + rowHeight_);
  } else {
    // When every row fits, the bar stays but gets zero width at the right edge.
    VScroll->SetBounds(content.Right, barTop, 0, VScroll->Height());
  }
  if (hbar) {
    HScroll->SetBounds(content.Left, content.Bottom - kBar, content.Width(), kBar);
    HScroll->SetParams(HScroll->Position(), 0, TotalWidth);
    HScroll->SetPageSize(HScroll->Width());
  } else {
    // Without a horizontal bar its position is reset, so the copy below is not shifted, and the
    // bar gets zero height.
    HScroll->SetPosition(0);
    HScroll->SetBounds(content.Left, content.Bottom, HScroll->Width(), 0);
  }

  // To the screen: header strip and rows shifted by the horizontal position, then the frame.
  TCanvas* screen = Canvas();
  const int shift = hbar ? HScroll->Position() : 0;
  // Copies each screen rectangle from the buffer at the same place moved right by shift; e.g. with
  // shift 40, buffer x 40..440 goes to screen x 0..400. Empty rectangles are skipped.
  auto copy = [&](const TRect& dest) {
    if (dest.Right > dest.Left && dest.Bottom > dest.Top)
      screen->CopyRect(dest, *c, TRect{dest.Left + shift, dest.Top, dest.Right + shift, dest.Bottom});
  };
  // The header runs on above the vertical bar; the rows stop at its left edge.
  copy(TRect{content.Left, content.Top, content.Right, std::min(content.Top + header, content.Bottom - hbar)});
  copy(TRect{content.Left, content.Top + header, content.Right - vbar, content.Bottom - hbar});
  if (borderStyle_ != bsNone) {
    TRect frame = ClientRect();
    // The border strips themselves, unshifted.
    screen->Brush()->SetStyle(bsSolid);
    screen->Brush()->SetColor(back);
    DrawControlFrame(screen, frame, false, false);
    // An error state draws the left and top edges in red, but only while the view is enabled.
    if (fehler_ && Enabled()) {
      screen->Pen()->SetStyle(psSolid);
      screen->Pen()->SetWidth(1);
      screen->Pen()->SetColor(clRed);
      Line(screen, frame.Left, frame.Bottom - 1, frame.Left, frame.Top);
      Line(screen, frame.Left, frame.Top, frame.Right, frame.Top);
    }
  }
  ControlState &= ~csCustomPaint;
  inPaint_ = false;
}

// Each recorded row is placed between its old line and its current line by animFrame_ percent, so
// frame 0 shows the old place and 100 the new one. Rows no longer in the list or hidden are
// skipped, and only rows whose top lies inside the control are drawn.
void tMylistviewBase::PaintAnimationFrame(TCanvas* canvas, const TRect& rows) {
  // Rows may have gone while pending messages were processed between frames.
  if (GetCount() > 40) {
    animRows_.clear();
    return;
  }
  const int top = std::clamp(TopIndex, 0, GetCount() - 1);
  const int topLine = Rows()[size_t(top)]->GetLinePosition();
  const int rh = std::max(rowHeight_, 1);
  TRect content;
  GetContentRect(content);
  for (const AnimRow& a : animRows_) {
    if (std::find(Rows().begin(), Rows().end(), a.row) == Rows().end() || !a.row->Visible()) continue;
    int index = a.row->GetIndex();
    double p = ((a.row->GetLinePosition() - topLine) * double(animFrame_) + a.oldLine * double(100 - animFrame_)) / 100.0;
    int y = static_cast<int>(std::nearbyint(p * rh)) + headerHeight_ + content.Top;
    // The header height is taken off again when the header is hidden, so y starts right below the
    // content top.
    if (!headerVisible_) y -= headerHeight_;
    if (y > 0 && y <= Height()) {
      uint16_t state = odDefault;
      // During animation only the row at itemIndex_ is shown selected, even with multi-select.
      if (index == itemIndex_) {
        state |= odSelected;
        if (focused_) state |= odFocused;
      }
      PaintRow(canvas, index, state, TRect{0, y, rows.Right, y + std::max(a.row->GetLines(), 1) * rh});
    }
  }
}

// ---------------------------------------------------------------------------------------------
// One row

void tMylistviewBase::PaintRow(TCanvas* c, int index, uint16_t state, const TRect& rect) {
  if (index < 0 || index >= GetCount()) return;
  tmylistitem* row = Rows()[size_t(index)];
  c->Font()->Assign(*Font());
  const int imgW = smallImages_ ? smallImages_->Width() + 2 : 0;
  // Flow chart rows have their own painter and skip all cell logic.
  if (typ_ == myListAblauf) {
    PaintFlowChartRow(c, index, state, rect);
    return;
  }
  const bool enabled = Enabled();
  // Selection is shown only when SelectedImmer is set or the view has focus.
  const bool selected = (state & odSelected) && (SelectedImmer || focused_);
  const int vbar = allRowsFit_ ? 0 : kBar;

  // Row background.
  TColor rowBack;
  // Background order: disabled view, then the selected row (mixed with the row's own colour when
  // it has one), then the row colour, then plain window under ZellenDesign, else stripes on odd
  // rows of a window-coloured view. With ZellenSelect the selection is shown per cell further down
  // instead.
  if (!enabled) {
    rowBack = index == itemIndex_ && !ZellenSelect && SelectedImmer ? Stil.EditFocusColor : clBtnFace;
  } else if (selected && !ZellenSelect) {
    rowBack = row->ColorBack != -1 ? Mix(Stil.EditFocusColor, row->ColorBack) : Stil.EditFocusColor;
  } else if (row->ColorBack != -1) {
    rowBack = row->ColorBack;
  } else if (ZellenDesign) {
    rowBack = clWindow;
  } else {
    rowBack = Color() == clWindow && index % 2 == 1 ? kZebra : Color();
  }

  // An OnDrawItem handler takes over the whole row; it gets the canvas with the font and brush
  // colours set, and nothing is filled for it.
  if (OnDrawItem) {
    TColor fc = !enabled ? clBlack : row->Enabled ? Font()->Color() : clGray;
    c->Font()->SetColor(fc);
    c->Brush()->SetColor(rowBack);
    OnDrawItem(this, row, rect, state);
    return;
  }
  if (!Animating() || selected) Fill(c, rect, rowBack);
  // Images start at the row's top (inside the cell frame); text one pixel lower, so that the
  // focus frame on the top line leaves the dots of capital umlauts whole.
  const int imageTop = rect.Top + (ZellenDesign ? 1 : 0);
  const int textTop = imageTop + 1;
  if (row->Fett() || row->TitelZeile) c->Font()->SetStyle(c->Font()->Style() | fsBold);

  const int n = ColumnCount();
  // The last visible column stretches to rightEdge: the full column width in scrollbar mode, else
  // the inner width left of the vertical bar.
  const int rightEdge = SpalteVartyp == svScrollbar ? std::max(TotalWidth, 1) : GetInnerWidth() - vbar;
  int x = rect.Left;
  int focusLeft = rect.Left + 1;
  std::vector<std::pair<int, int>> fixedParts;  // x ranges of visible fixed columns
  // Walks the columns, stepping by each cell's span; with no columns a single pass paints the row
  // at full width. Hidden columns are skipped unless the row is a title row.
  for (int col = 0; col < std::max(n, 1);) {
    tMyColumn* column = n > 0 ? columns_->GetColumn(col) : nullptr;
    AnsiString token = n > 0 ? row->designs(col, ZellenDesign) : AnsiString();
    // The span from the token is clipped to the columns that remain; e.g. "C3" at column 4 of 5
    // spans 1.
    int span = n > 0 ? std::min(Span(token), n - col) : 1;
    if (column && !column->Visible() && !row->TitelZeile) {
      col += span;
      continue;
    }
    const bool lastVisible = col + span - 1 >= LastVisibleColumn;
    int width = column ? column->Width : rect.Width();
    for (int k = 1; k < span; ++k)
      if (columns_->GetColumn(col + k)->Visible()) width += columns_->GetColumn(col + k)->Width;
    // Title rows, and the last visible column without ZellenDesign, take all the width left up to
    // rightEdge (at least 1); under ZellenDesign the last column keeps its own width minus the
    // bar.
    if (row->TitelZeile || (lastVisible && !ZellenDesign)) width = std::max(rightEdge - (x - rect.Left), 1);
    else if (lastVisible && ZellenDesign) width = (column ? column->Width : width) - vbar;
    TRect cellRect{x, rect.Top, x + width, rect.Bottom};
    tmyListZelle* cell = row->Cells()->Items(col);
    PaintContext pc;
    pc.row = row;
    pc.cell = cell;
    pc.column = col;
    pc.cellRect = cellRect;
    pc.rowRect = rect;
    // The first column starts with a one-pixel indent, and tree lines, the box and images add to
    // it.
    pc.indent = col == 0 ? 1 : 0;
    pc.textTop = textTop;
    pc.token = token;

    // Cell background.
    TColor cellBack = cell && cell->ColorBack != -1 ? cell->ColorBack : rowBack;
    bool fillCell = cell && cell->ColorBack != -1;
    if (ZellenSelect && row->Enabled && !row->TitelZeile) {
      fillCell = true;
      if (col == colSelected_ && ((state & odSelected) || (!enabled && index == itemIndex_)))
        cellBack = Stil.EditFocusColor;
    }
    if (fillCell && (!Animating() || selected)) Fill(c, cellRect, cellBack);
    // Fixed columns are painted as raised, header-coloured cells. Under ZellenDesign only the
    // edges the token names (O, L, R, U) are drawn, unless L, R and U are all present, which gives
    // the full 3D frame. Their x ranges are kept so the row focus frame can skip them.
    if (column && column->fixed) {
      Fill(c, cellRect, HeaderColorBackEnd);
      TRect f = cellRect;
      c->Pen()->SetStyle(psSolid);
      c->Pen()->SetWidth(1);
      if (!ZellenDesign || (Has(token, 'L') && Has(token, 'R') && Has(token, 'U'))) {
        DrawFrame3DRect(c, f, clWhite, cl3DDkShadow);
      } else {
        if (Has(token, 'O')) { c->Pen()->SetColor(clWhite); Line(c, f.Left, f.Top, f.Right, f.Top); }
        if (Has(token, 'L')) { c->Pen()->SetColor(clWhite); Line(c, f.Left, f.Top, f.Left, f.Bottom); }
        if (Has(token, 'R')) { c->Pen()->SetColor(cl3DDkShadow); Line(c, f.Right - 1, f.Top, f.Right - 1, f.Bottom); }
        if (Has(token, 'U')) { c->Pen()->SetColor(cl3DDkShadow); Line(c, f.Left, f.Bottom - 1, f.Right, f.Bottom - 1); }
      }
      fixedParts.emplace_back(cellRect.Left, cellRect.Right);
    }

    bool handled = false;
    // OnDrawZelleKomplett can take the whole cell, including the first-column decorations;
    // OnDrawZelle below only replaces the text.
    if (OnDrawZelleKomplett) OnDrawZelleKomplett(this, row, cell, cellRect, handled);
    if (col == 0 && !handled) {
      if (IsTree()) {
        PaintTreeLines(c, row, cellRect, rowBack);
        pc.indent += 15;
        // The tree type also indents by level: 15 for the lines plus 13 for each level and one
        // more, e.g. level 2 gives 1 + 15 + 39 = 55 pixels.
        if (typ_ == myListTree) pc.indent += (row->GetLevel() + 1) * 13;
      }
      if (checkbox_) {
        const int bx = cellRect.Left + pc.indent;
        // Rows with a group of 0 or more show a radio circle, and other rows show a box only when
        // their Checkbox flag is set; either way the indent grows by 15, so the text stays
        // aligned.
        if (row->Gruppe >= 0) {
          DrawRadioCircle(c, bx + 2, rect.Top + 2, false, row->Enabled, row->Checked());
        } else if (row->Checkbox) {
          TColor fc = row->Enabled ? Font()->Color() : clGray;
          c->Pen()->SetStyle(psSolid);
          c->Pen()->SetColor(fc);
          c->Pen()->SetWidth(2);
          c->Brush()->SetStyle(bsClear);
          c->Rectangle(bx + 2, rect.Top + 2, bx + 14, rect.Top + 14);
          // A check is two crossing lines inside the 12-pixel box.
          if (row->Checked()) {
            Line(c, bx + 4, rect.Top + 4, bx + 11, rect.Top + 11);
            Line(c, bx + 4, rect.Top + 10, bx + 11, rect.Top + 3);
          }
          c->Pen()->SetWidth(1);
        }
        pc.indent += 15;
      }
      if (smallImages_) {
        // The image and the state image each add their width plus 2 to the indent only when
        // present; the state image sits one pixel further right and follows the row's Enabled
        // flag.
        if (row->ImageIndex() >= 0) {
          smallImages_->Draw(*c, cellRect.Left + pc.indent, imageTop, row->ImageIndex(), true);
          pc.indent += imgW;
        }
        if (row->StateIndex() >= 0) {
          smallImages_->Draw(*c, cellRect.Left + pc.indent + 1, imageTop, row->StateIndex(), row->Enabled);
          pc.indent += imgW + 1;
        }
      }
      // The row focus frame starts after the first column's decorations.
      focusLeft = cellRect.Left + pc.indent;
    }

    // Text colour.
    TColor fc = !row->Enabled ? clGray
                : cell && cell->Color != -1 ? cell->Color
                : row->Color() != -1 ? row->Color()
                : Font()->Color();
    // Text colour order: grey for a disabled row, then the cell colour, then the row colour, then
    // the view's font colour.
    c->Font()->SetColor(fc);
    if (!handled && OnDrawZelle) OnDrawZelle(this, row, cell, cellRect, handled);
    if (handled) {
      // nothing more for this cell
    } else if (row->TitelZeile) {
      WideString caption = row->GetCaption();
      if (!caption.empty()) {
        TRect clip{cellRect.Left, rect.Top, rect.Right, rect.Bottom};
        c->Brush()->SetStyle(bsClear);
        c->TextRectW(clip, cellRect.Left + pc.indent, textTop, caption);
      }
      break;
    } else {
      WideString text = cell ? cell->Text() : WideString();
      // A first cell of exactly "---" draws a separator line across the row in the text colour,
      // and the focus frame then starts at x 1.
      if (col == 0 && text == u"---") {
        c->Pen()->SetStyle(psSolid);
        c->Pen()->SetWidth(1);
        c->Pen()->SetColor(fc);
        int my = (rect.Top + rect.Bottom) / 2;
        Line(c, cellRect.Left, my, rect.Right - 4, my);
        focusLeft = 1;
      } else if (!column || !column->WordWrap) {
        PaintCellText(c, pc, text);
      } else {
        // Word-wrapped columns print each CRLF-separated line one row height lower than the one
        // before.
        size_t start = 0;
        for (;;) {
          size_t p = text.find(u"\r\n", start);
          PaintCellText(c, pc, text.substr(start, p == WideString::npos ? WideString::npos : p - start));
          if (p == WideString::npos) break;
          start = p + 2;
          pc.textTop += rowHeight_;
        }
      }
    }
    // The grey separator goes on the right edge of every cell except the last visible one.
    if (SpaltenLinie && !lastVisible) {
      c->Pen()->SetStyle(psSolid);
      c->Pen()->SetWidth(1);
      c->Pen()->SetColor(clGray);
      Line(c, cellRect.Right - 1, rect.Top, cellRect.Right - 1, rect.Bottom);
    }
    // Token letters L, R and U draw black left, right and bottom borders on the cell.
    if (ZellenDesign) {
      c->Pen()->SetStyle(psSolid);
      c->Pen()->SetWidth(1);
      c->Pen()->SetColor(clBlack);
      if (Has(token, 'L')) Line(c, cellRect.Left, rect.Top, cellRect.Left, rect.Bottom);
      if (Has(token, 'R')) Line(c, cellRect.Right - 1, rect.Top, cellRect.Right - 1, rect.Bottom);
      if (Has(token, 'U')) Line(c, cellRect.Left, rect.Bottom - 1, cellRect.Right, rect.Bottom - 1);
    }
    // In cell-select mode the selected cell gets a solid black frame, inset by one pixel under
    // ZellenDesign.
    if (ZellenSelect && col == colSelected_ &&
        ((state & odFocused) || (FocusImmer && index == itemIndex_))) {
      TRect f = cellRect;
      if (ZellenDesign) f = TRect{f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1};
      SolidFrame(c, f, clBlack);
    }
    x += width;
    col += span;
    if (n == 0) break;
  }
  c->Font()->SetStyle(c->Font()->Style() & ~fsBold);

  // Row focus frame, interrupted by fixed columns.
  if (!ZellenSelect && ((state & odFocused) || (FocusImmer && index == focusedIndex_))) {
    // The focus frame runs from focusLeft to 4 pixels before the row's right edge, broken by fixed
    // columns: the parts before each fixed column are dotted focus rectangles, and the part after
    // the last one is a solid frame. E.g. focusLeft 21 and a fixed column at 100..150 give a
    // dotted 20..100, then a solid frame from 150.
    const int d = ZellenDesign ? 1 : 0;
    const int top = rect.Top + d, bottom = rect.Bottom - d;
    int from = focusLeft - 1 + d;
    for (const auto& part : fixedParts) {
      if (part.second <= from) continue;
      if (part.first > from) {
        c->Brush()->SetColor(clWhite);
        c->DrawFocusRect(TRect{from, top, part.first, bottom});
      }
      from = part.second;
    }
    SolidFrame(c, TRect{from, top, rect.Right - 4 - d, bottom}, clBlack);
  }
}

void tMylistviewBase::PaintCellText(TCanvas* c, PaintContext& pc, const WideString& source) {
  if (source.empty()) return;
  // The cell's alignment wins, and the column's alignment is used only when the cell has none.
  TAlignmentH align = pc.cell ? pc.cell->Alignment : alHNone;
  if (align == alHNone && pc.column < ColumnCount()) align = MapAlignment(columns_->GetColumn(pc.column)->Alignment);
  WideString text = ExpandTabs(source);
  int top = pc.textTop;
  TFontStyles saved = c->Font()->Style();
  // Token letters decide bold (F), a trailing " *" (Q), and the text's height in the row: u puts
  // it on the last line, m centres one line.
  if (ZellenDesign) {
    c->Font()->SetStyle(Has(pc.token, 'F') ? (saved | fsBold) : (saved & ~fsBold));
    if (Has(pc.token, 'Q')) text += u" *";
    if (Has(pc.token, 'u')) top = pc.rowRect.Bottom - rowHeight_;
    if (Has(pc.token, 'm')) top = (pc.rowRect.Top + pc.rowRect.Bottom - rowHeight_) / 2;
  }
  // Text is shortened to the width left after the indent, then offset by 1 when left-aligned, by
  // width - text - 3 when right-aligned, and by half the spare width minus 1 (at least 1) when
  // centred; e.g. width 100 and text 40 give 57 right and 29 centred.
  const int width = pc.cellRect.Width() - pc.indent;
  text = ShortenTextToWidth(c, text, width);
  const int tw = c->TextWidthW(text);
  int offset = 1;
  if (align == alHRight) {
    offset = width - tw - 3;
  } else if (align == alHCenter) {
    offset = (width - tw) / 2;
    offset = offset > 1 ? offset - 1 : 1;
  }
  c->Brush()->SetStyle(bsClear);
  c->TextRectW(pc.cellRect, pc.cellRect.Left + pc.indent + offset, top, text);
  // Restoring the style keeps the token's bold from carrying into the next cell.
  c->Font()->SetStyle(saved);
}

// Dotted connectors on a grid of 13 pixels per level, with the level offset only for the tree
// type: a vertical line through the row, a short stub, a plus/minus box for rows with children,
// and a line in each ancestor's column that has a next sibling.
void tMylistviewBase::PaintTreeLines(TCanvas* c, tmylistitem* row, const TRect& rect, TColor back) {
  const int level = row->GetLevel();
  const int left = rect.Left + (typ_ == myListTree ? level * 13 : 0);
  const int top = rect.Top, bottom = rect.Bottom;
  const int x = left + 6, y = top + 7;
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clGray);
  if (level > 0) {
    // With a next sibling the line runs to the bottom and links on; the last child stops at y,
    // forming an L.
    DottedLine(c, x, top, x, row->GetNextSibling() ? bottom : y);
    DottedLine(c, left + 8, y, left + 13, y);
  }
  if (row->HasChildren()) {
    if (row->Expanded()) {
      // Under an expanded box, the sub type runs straight down, and the tree type draws an elbow
      // into the next level's column.
      if (typ_ == myListSub) {
        DottedLine(c, x, y, x, bottom);
      } else {
        DottedLine(c, left + 12, y, x + 13, y);
        DottedLine(c, x + 13, y, x + 13, bottom);
      }
    }
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(back);
    c->Pen()->SetColor(Font()->Color());
    // The 11-pixel box is filled with the row background; the horizontal bar is always drawn and
    // the vertical bar only when collapsed, giving minus or plus.
    c->Rectangle(left + 1, top + 2, left + 12, top + 13);
    Line(c, left + 3, y, left + 10, y);
    if (!row->Expanded()) Line(c, x, top + 4, x, top + 11);
    c->Pen()->SetColor(clGray);
  }
  int ax = x;
  // Walking up from the parent, each ancestor that has a parent of its own moves 13 pixels left,
  // and an ancestor with a next sibling continues its line through this row.
  for (tmylistitem* a = row->Parent(); a && a->Parent(); a = a->Parent()) {
    ax -= 13;
    if (a->GetNextSibling()) DottedLine(c, ax, top, ax, bottom);
  }
}

// ---------------------------------------------------------------------------------------------
// Header

void tMylistviewBase::PaintHeader(TCanvas* c) {
  // Background is the view colour for tables, a gradient in modern style, else button face; an
  // optional group line takes the upper half, then one cell is painted per visible column, and the
  // menu image at the right.
  c->Font()->Assign(*headerFont_);
  c->Pen()->SetColor(clBlack);
  TRect content;
  GetContentRect(content);
  // Room for the header menu image (its width plus 2), taken from the last column; 0 when there is
  // no header menu, the view is disabled or there are no images.
  const int menuRoom = columns_->HeaderMenu && Enabled() && Stil.Images ? Stil.Images->Width() + 2 : 0;
  int bandRight = ClientWidth();
  // In scrollbar mode the band covers all columns plus the left margin on both sides.
  if (SpalteVartyp == svScrollbar) bandRight = std::max(bandRight, TotalWidth + 2 * content.Left);
  TRect band{0, content.Top, bandRight, content.Top + headerHeight_};
  if (typ_ == myListTabelle) Fill(c, band, Color());
  else if (Stil.Modern) GradientRect(c, HeaderColorBack, HeaderColorBackEnd, 0, band);
  else Fill(c, band, clBtnFace);

  const int n = ColumnCount();
  const int vbar = allRowsFit_ ? 0 : kBar;
  int cellTop = band.Top;
  if (!headerTop_.empty()) {
    // Group line: "n" + caption per group, "|"-separated.
    AnsiString text = headerTop_;
    // A trailing '|' is added so the last piece is found like all the others.
    if (text.back() != '|') text += '|';
    const int groupBottom = band.Top + headerHeight_ / 2;
    int col = 0, x = content.Left;
    size_t start = 0;
    while (col < n && start < text.size()) {
      size_t p = text.find('|', start);
      AnsiString piece = text.substr(start, p - start);
      start = p + 1;
      int span = 1;
      if (!piece.empty()) {
        // A leading digit gives the span (0 counts as 1), and the first character is dropped
        // either way: "3Address" spans three columns with caption "Address", and "xName" spans one
        // with "Name".
        span = std::isdigit(static_cast<unsigned char>(piece[0])) ? std::max(piece[0] - '0', 1) : 1;
        piece.erase(0, 1);
      }
      int width = 0;
      bool hasLast = false;
      for (int k = col; k < std::min(col + span, n); ++k) {
        if (!columns_->GetColumn(k)->Visible()) continue;
        width += columns_->GetColumn(k)->Width;
        if (k == LastVisibleColumn) hasLast = true;
      }
      // A group that takes in the last visible column stretches to the end of all columns plus the
      // bar.
      if (hasLast) width = TotalWidth + vbar + 1 - x;
      WideString caption = AnsiToWide(piece);
      int tw = c->TextWidthW(caption);
      c->Brush()->SetStyle(bsClear);
      c->Font()->SetColor(headerFont_->Color());
      c->TextRectW(TRect{x, band.Top, x + width, groupBottom}, x + std::max(0, (width - tw - 2) / 2), band.Top + 2, caption);
      c->Pen()->SetColor(clBlack);
      Line(c, x - 1, band.Top, x - 1, groupBottom);
      x += width;
      col += span;
    }
    // A closing line is drawn only when the groups ran out before the columns did.
    if (col < n && x < bandRight) Line(c, x - 1, band.Top, x - 1, groupBottom);
    cellTop = groupBottom;
  }
  int x = content.Left;
  for (int i = 0; i < n; ++i) {
    tMyColumn* col = columns_->GetColumn(i);
    if (!col->Visible()) continue;
    int width = col->Width;
    // Without ZellenDesign the last header cell takes the rest of TotalWidth minus menuRoom, but
    // never ends before the inner width.
    if (i == LastVisibleColumn && !ZellenDesign) {
      width = TotalWidth - (x - content.Left) - menuRoom;
      if (x + width < content.Left + GetInnerWidth()) width = content.Left + GetInnerWidth() - x;
    }
    PaintHeaderCell(c, i, TRect{x, cellTop, x + width, band.Bottom});
    x += width;
  }
  // Under ZellenDesign the header area beyond the last column is filled.
  if (ZellenDesign && x < TotalWidth) Fill(c, TRect{x, cellTop, TotalWidth, band.Bottom}, HeaderColorBack);
  if (menuRoom && Stil.Images) Stil.Images->Draw(*c, ClientWidth() - 17, band.Top + 1, BildToImageIndex(bi_menu), true);
}

void tMylistviewBase::PaintHeaderCell(TCanvas* c, int column, const TRect& cellRect) {
  if (column < 0 || column >= ColumnCount()) return;
  tMyColumn* col = columns_->GetColumn(column);
  TRect r = cellRect;
  c->Font()->Assign(*headerFont_);
  c->Font()->SetColor(headerFont_->Color());
  // The last column keeps 12 pixels free for the header menu, and a grouping button adds 10 more.
  int margin = column == LastVisibleColumn && columns_->HeaderMenu ? 12 : 0;
  if (typ_ == myListTabelle) {
    // Tables put the caption in a strip two font sizes plus 3 high at the bottom of the cell, in
    // bold, with an optional separator; other types get a raised 3D frame.
    r.Top = r.Bottom - 2 * headerFont_->Size() - 3;
    if (SpaltenLinie && column != LastVisibleColumn) {
      c->Pen()->SetColor(clGray);
      Line(c, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
    }
    c->Font()->SetStyle(c->Font()->Style() | fsBold);
  } else {
    DrawFrame3DRect(c, r, clWhite, cl3DDkShadow);
  }
  int start = r.Left;
  if (column == 0 && Logo != bi_none) {
    TImageList* il = smallImages_ ? smallImages_ : Stil.Images;
    if (il) {
      il->Draw(*c, r.Left + 1, r.Top + 1, BildToImageIndex(Logo), true);
      start += il->Width() + 2;
    }
  }
  // Sortable columns show an arrow (neutral on other columns, up or down on the sort column), and
  // the caption then starts after it; ArrowShown records whether an arrow belongs there.
  if (col->Sort == styNone || !itemsSortierbar_) {
    col->ArrowShown = false;
  } else {
    TBitmap* arrow = column != sortSpalte_ ? columns_->ArrowNone.get()
                     : sortUp_                ? columns_->ArrowUp.get()
                                              : columns_->ArrowDown.get();
    if (arrow && !arrow->Empty()) {
      c->Draw(r.Left - 2, r.Top + 3, *arrow);
      start = r.Left + arrow->Width() - 4;
    }
    col->ArrowShown = true;
  }
  // The grouping button is drawn only in cells wider than 44 pixels.
  if (GruppierBar && col->GruppierBar && r.Width() > 44) {
    TRect b{r.Right - 10, r.Top + 1, r.Right - 2, r.Top + 10};
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(column == GroupColumn ? kGroupOn : kGroupOff);
    c->Rectangle(b);
    for (int k = 0; k < 3; ++k) Line(c, b.Left + 2, b.Top + 2 + 2 * k, b.Right - 2, b.Top + 2 + 2 * k);
    margin += 10;
  }
  const WideString& caption = col->Caption();
  const int tw = c->TextWidthW(caption);
  int x = start + 1;
  // Right-aligned captions end margin + 3 before the right edge but never start before start + 1;
  // centred ones are centred in the space after start.
  if (col->Alignment == taRightJustify) x = std::max(r.Right - tw - margin - 3, start + 1);
  else if (col->Alignment == taCenter) x = start + std::max(0, (r.Right - 2 - start - tw) / 2);
  c->Brush()->SetStyle(bsClear);
  c->TextRectW(TRect{r.Left, r.Top, r.Right - margin, r.Bottom}, x, r.Top + 2, caption);
  c->Font()->SetStyle(c->Font()->Style() & ~fsBold);
}

// ---------------------------------------------------------------------------------------------
// Flow chart

void tMylistviewBase::PaintFlowChartRow(TCanvas* c, int index, uint16_t /*state*/, const TRect& rect) {
  // One step of a flow chart: a square on a vertical connector, amber for steps up to the current
  // item (all of them when the last is current) and white for later ones, an arrow into the next
  // step, then the image and the caption in white.
  tmylistitem* row = Rows()[size_t(index)];
  Fill(c, rect, Stil.HeadColor);
  bool deeper = false;
  for (tmylistitem* r : Rows())
    if (r->Parent()) {
      deeper = true;
      break;
    }
  // Sub steps move to 44 only when some row has a parent; otherwise the connector runs at 17.
  const int mx = rect.Left + (row->GetLevel() > 0 && deeper ? 44 : 17);
  const int my = (rect.Top + rect.Bottom) / 2;
  const TColor amber = RGB(255, 197, 64);
  const bool lastIsCurrent = itemIndex_ == GetCount() - 1;
  auto done = [&](int i) { return i <= itemIndex_ || lastIsCurrent; };
  // Connections to the neighbours.
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(2);
  if (index > 0) {
    // The incoming line takes this step's colour, and the outgoing line and arrow take the next
    // step's; with itemIndex_ 2, step 2 comes in amber and goes out white.
    c->Pen()->SetColor(done(index) ? amber : clWhite);
    Line(c, mx, rect.Top, mx, my - 6);
  }
  if (index < GetCount() - 1) {
    c->Pen()->SetColor(done(index + 1) ? amber : clWhite);
    Line(c, mx, my + 6, mx, rect.Bottom);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(c->Pen()->Color());
    c->Pen()->SetWidth(1);
    c->Polygon({TPoint{mx - 4, rect.Bottom - 5}, TPoint{mx + 4, rect.Bottom - 5}, TPoint{mx, rect.Bottom}});
  }
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(clGray);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(done(index) ? amber : clWhite);
  c->Rectangle(mx - 6, my - 6, mx + 6, my + 6);
  int tx = mx + 16;
  if (smallImages_ && row->ImageIndex() >= 0) {
    smallImages_->Draw(*c, tx, my - smallImages_->Height() / 2, row->ImageIndex(), row->Enabled);
    tx += smallImages_->Width() + 2;
  }
  c->Font()->SetColor(clWhite);
  c->Brush()->SetStyle(bsClear);
  WideString caption = row->GetCaption();
  c->TextRectW(TRect{tx, rect.Top, rect.Right, rect.Bottom}, tx, my - c->TextHeightW(caption) / 2, caption);
}
