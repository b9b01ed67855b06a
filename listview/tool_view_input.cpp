// Keyboard, mouse, wheel and scroll bars of the list view: focus and selection moves,
// multi-selection, check boxes, expanding and collapsing, clicks and double clicks, the start
// of a row drag, row hints.
#include <unordered_map>

#include <algorithm>
#include <cstdlib>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "services/tools_msgbox.h"
#include "services/tools_translate.h"

namespace {

// Turns keyboard, mouse, wheel and scroll-bar input into changes of focus, selection, checks,
// expansion and scrolling. In SelectedDblClick mode, moves change focusedIndex_, and a double
// click (also Return or F4) commits it to itemIndex_; otherwise moves set itemIndex_ directly.
// Multi-selection keeps a selected_ flag per row, with SelectionAnchor as the fixed end of Shift
// ranges. A press stores PressedRow and PressPoint: MouseMove starts a row drag once the pointer
// passes the drag threshold, and MouseUp fires the click only over PressedRow. Presses in the
// header go to the header handlers, and scrolling moves TopIndex in row lines times rowHeight_.
constexpr TShiftState kMods = ssShift | ssCtrl | ssAlt;

// Title rows never take the focus from a key; this returns the first visible non-title row from r
// on, or null.
tmylistitem* SkipTitlesDown(tmylistitem* r) {
  while (r && r->TitelZeile) r = r->GetNextVisible();
  return r;
}

tmylistitem* SkipTitlesUp(tmylistitem* r) {
  while (r && r->TitelZeile) r = r->GetPrevVisible();
  return r;
}

// Columns a design token spans ("C" with one or two digits), at least 1.
int DesignSpan(const AnsiString& token) {
  // Only the first 'C' counts: "xC3" gives 3, "C12p" gives 12, "C0" gives 1, and a token with no
  // digit after it gives 1.
  size_t p = token.find('C');
  if (p == AnsiString::npos || p + 1 >= token.size() || token[p + 1] < '0' || token[p + 1] > '9') return 1;
  int n = token[p + 1] - '0';
  if (p + 2 < token.size() && token[p + 2] >= '0' && token[p + 2] <= '9') n = n * 10 + (token[p + 2] - '0');
  return std::max(n, 1);
}

}  // namespace

void tMylistviewBase::InitInput() {
  // Clicks are fired by the view itself on a release over the pressed row; double clicks
  // come through WndProc.
  ControlStyle &= ~TControlStyle(csClickEvents);
  // Scroll-bar events go to the handlers at the end of this file.
  VScroll->OnScroll = [this](TObject* s, TScrollCode code, int& pos) { VScrollScroll(s, code, pos); };
  HScroll->OnScroll = [this](TObject* s, TScrollCode code, int& pos) { HScrollScroll(s, code, pos); };
}

bool tMylistviewBase::InHeader(int y) {
  // y is a client coordinate, and a hidden header never matches.
  if (!headerVisible_) return false;
  TRect content;
  GetContentRect(content);
  return y < content.Top + headerHeight_;
}

// ---------------------------------------------------------------------------------------------
// Selection helpers

void tMylistviewBase::ClearSelection() {
  if (!multiSelect_) return;
  for (tmylistitem* r : Rows()) r->selected_ = false;
  Invalidate();
}

void tMylistviewBase::SelectRange(int a, int b) {
  // Invalid indices are ignored, and the order does not matter: SelectRange(7, 3) selects rows 3
  // to 7.
  if (!multiSelect_ || a < 0 || b < 0 || a >= GetCount() || b >= GetCount()) return;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) Rows()[size_t(i)]->selected_ = true;
  Invalidate();
}

void tMylistviewBase::SelectAll() {
  if (GetCount() > 0) SelectRange(0, GetCount() - 1);
}

void tMylistviewBase::InvertSelection() {
  if (!multiSelect_) return;
  for (tmylistitem* r : Rows()) r->selected_ = !r->selected_;
  Invalidate();
}

void tMylistviewBase::CheckAll(bool b) { CheckRows(false, b); }

void tMylistviewBase::InvertChecks() { CheckRows(true, false); }

void tMylistviewBase::CheckRows(bool invert, bool b) {
  // The checked rows of each radio group in list order, kept at hand instead of searching the
  // list for every row checked.
  std::unordered_map<int, std::vector<tmylistitem*>> checkedIn;
  // Unchecking is applied directly. Checking a row of a radio group (Gruppe >= 0) unchecks the
  // others, so after CheckAll(true) only the last enabled row of each group stays checked. When
  // inverting a group of A (checked), B and C, A is cleared, B is checked, and then C replaces B.
  const std::vector<tmylistitem*> rows = Rows();
  for (tmylistitem* r : rows)
    if (r->Gruppe >= 0 && r->checked_) checkedIn[r->Gruppe].push_back(r);
  for (tmylistitem* r : rows) {
    if (!r->Checkbox || !r->Enabled) continue;
    const bool want = invert ? !r->checked_ : b;
    if (want == r->checked_) continue;
    if (!want || r->Gruppe < 0) {
      r->SetChecked(want);
      continue;
    }
    std::vector<tmylistitem*>& others = checkedIn[r->Gruppe];
    for (tmylistitem* o : others)
      if (o != r && o->checked_) o->SetChecked(false);
    // The group's list now holds only r, so the next row checked in it has a single row to clear.
    others.assign(1, r);
    r->StoreChecked(true);
  }
}

int tMylistviewBase::GetColumnAt(int x, int y) {
  tmylistitem* row = GetItemAt(x, y);
  if (!row) return -1;
  TRect content;
  GetContentRect(content);
  // Like HeaderX, the x is moved into scrolled column space.
  const int xs = x - content.Left + HScroll->Position();
  int edge = 0, last = -1;
  for (int i = 0; i < ColumnCount();) {
    tMyColumn* col = columns_->GetColumn(i);
    if (!col->Visible()) {
      ++i;
      continue;
    }
    // In design mode a cell spans several columns and covers the widths of the visible ones among
    // them: widths 50, 60 and 70 with span 1 and xs 70 give column 1.
    int span = ZellenDesign ? DesignSpan(row->designs(i, false)) : 1;
    for (int k = i; k < std::min(i + span, ColumnCount()); ++k)
      if (columns_->GetColumn(k)->Visible()) edge += columns_->GetColumn(k)->Width;
    last = i;
    // Only Select columns can be hit. A column past the row's cell count maps to 0, and x past all
    // columns returns the last visible start column.
    if (edge > xs && col->Select) return i < row->Cells()->Count() ? i : 0;
    i += span;
  }
  return last;
}

// ---------------------------------------------------------------------------------------------
// Keyboard

// Down and Up in the types that move the focus (and with Shift): the target row becomes
// focused or selected, and the anchor or the Shift range follows.
void tMylistviewBase::SelectTarget(tmylistitem* target, TShiftState shift) {
  // A multi-selection is rebuilt from the anchor on each move.
  ClearSelection();
  const int t = target->GetIndex();
  // In SelectedDblClick mode only the focus moves; the selection waits for a double click.
  if (SelectedDblClick) SetItemIndex(t);
  else focusedIndex_ = t;
  if (!(shift & ssShift)) SelectionAnchor = t;
  else if (multiSelect_) SelectRange(SelectionAnchor, t);
  // A key moves the selection of a single-selection list as Down does: a list that runs its
  // click only for clicks (FocusClick off) runs none.
  if (multiSelect_) target->SetSelected(true);
  else if (itemIndex_ != t) SetItemIndex(t);
  Invalidate();
}

// After PgDn, PgUp, Home and End.
void tMylistviewBase::FinishJump(TShiftState shift) {
  ClearSelection();
  // This is the row the jump just moved to: the focused one in SelectedDblClick mode, otherwise
  // the selected one.
  const int t = SelectedDblClick ? focusedIndex_ : itemIndex_;
  if (!(shift & ssShift)) SelectionAnchor = t;
  else if (multiSelect_) SelectRange(SelectionAnchor, t);
  if (multiSelect_)
    if (tmylistitem* s = GetSelected()) s->SetSelected(true);
  Invalidate();
}

void tMylistviewBase::MoveByKey(bool down, TShiftState shift) {
  if (Rows().empty()) return;
  tmylistitem* focused = GetFocused();
  // With nothing focused, the first arrow key only focuses row 0.
  if (!focused) {
    SetFocusedIndex(0);
    return;
  }
  const bool ctrl = shift & ssCtrl;
  // Lists other than normal ones and trees, or any move with Shift, go through SelectTarget and
  // skip title rows. Plain Down in normal lists and trees steps itemIndex_ to focusedIndex_ + 1.
  const bool focusTypes = (typ_ != myListNormal && !IsTree()) || (shift & ssShift);
  // In SelectedDblClick mode the step starts from the selected row, not the focused one.
  tmylistitem* start = SelectedDblClick ? GetSelected() : focused;
  if (down) {
    // Down on the last row, or Up on row 0, does nothing.
    if (focusedIndex_ >= GetCount() - 1) return;
    if (focusTypes) {
      if (tmylistitem* target = start ? SkipTitlesDown(start->GetNextVisible()) : nullptr)
        SelectTarget(target, shift);
    } else if (ctrl) {
      // Moving rows plugs in here (ItemsVerschieben).
    } else {
      SetItemIndex(focusedIndex_ + 1);
    }
    return;
  }
  if (focusedIndex_ < 1) return;
  if (IsTree() && ctrl) return;  // moving subtrees plugs in here
  tmylistitem* target = start ? SkipTitlesUp(start->GetPrevVisible()) : nullptr;
  // Ctrl+Up never moves.
  if (!target || ctrl) return;
  SelectTarget(target, shift);
}

void tMylistviewBase::KeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // KeyDownVor runs first for every key.
  KeyDownVor(sender, key, shift);
  // Modifiers are compared exactly, so Ctrl+Shift+A is not Ctrl+A.
  const TShiftState mods = shift & kMods;
  tmylistitem* sel = GetSelected();
  const int rh = std::max(rowHeight_, 1);
  auto height = [&](tmylistitem* r) {
    // In flat lists of more than 900 rows every row counts as one line; otherwise it counts its
    // own line count, at least 1.
    return (typ_ == myListNormal && GetCount() > 900 ? 1 : std::max(r->GetLines(), 1)) * rh;
  };
  switch (key) {
    case VK_RETURN:
    case VK_F4:
      // Return and F4 without modifiers act as a double click.
      if (mods == 0) DblClick(this);
      break;
    case VK_SPACE:
      if (checkbox_) {
        // These early returns also skip the base KeyDown at the end.
        if (!sel || !sel->Checkbox) return;
        sel->SetChecked(!sel->Checked());
      }
      break;
    case 'A':
      if (mods == ssCtrl) {
        if (multiSelect_) SelectAll();
        else if (checkbox_) CheckAll(true);
      }
      break;
    case 'I':
      if (mods == ssCtrl) {
        if (multiSelect_) InvertSelection();
        else if (checkbox_) InvertChecks();
      }
      break;
    case VK_MULTIPLY:
      ExpandAll();
      break;
    case VK_DIVIDE:
      CollapseAll();
      break;
    case VK_ADD:
    case VK_OEM_PLUS:
      if (!sel) return;
      // "+" opens a closed branch, and "-" closes an open branch only when it is Collapsible.
      if (IsTree() && sel->HasChildren() && !sel->Expanded()) sel->SetExpanded(true);
      break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
      if (!sel) return;
      if (IsTree() && sel->HasChildren() && sel->Expanded() && sel->Collapsible) sel->SetExpanded(false);
      break;
    case VK_DOWN:
      MoveByKey(true, shift);
      break;
    case VK_UP:
      MoveByKey(false, shift);
      break;
    case VK_NEXT:
      if (sel && itemIndex_ < GetCount() - 1) {
        // The walk from the selected row (counted too) adds row heights until they pass the client
        // height minus 20. With 220 pixels and 20-pixel rows, the row ten below is selected. If
        // the list ends first, its last row is taken; if the selected row alone is too tall, its
        // next sibling is.
        const int budget = ClientHeight() - 20;
        int used = 0;
        tmylistitem* last = sel;
        tmylistitem* result = nullptr;
        for (tmylistitem* r = sel; r; r = r->GetNextVisible()) {
          used += height(r);
          if (used > budget) {
            result = r;
            break;
          }
          last = r;
        }
        if (!result) result = last;
        else if (result == sel && sel->GetNextSibling()) result = sel->GetNextSibling();
        SetItemIndex(result->GetIndex());
        FinishJump(shift);
      } else if (!sel && !Rows().empty()) {
        SetItemIndex(0);
        FinishJump(shift);
      }
      break;
    case VK_PRIOR:
      if (sel && itemIndex_ >= 1) {
        const int budget = ClientHeight() - 20;
        int used = 0;
        tmylistitem* result = nullptr;
        for (tmylistitem* r = sel; r; r = r->GetPrevVisible()) {
          used += height(r);
          if (used > budget) {
            result = r;
            break;
          }
        }
        // If the top is reached within one page, row 0 is taken; a single row too tall for the
        // page goes to its previous sibling.
        if (!result) result = Rows()[0];
        else if (result == sel && sel->GetPrevSibling()) result = sel->GetPrevSibling();
        SetItemIndex(result->GetIndex());
        FinishJump(shift);
      }
      break;
    case VK_END:
      if (!Rows().empty()) {
        // In SelectedDblClick mode End and Home move only the focus.
        if (SelectedDblClick) SetFocusedIndex(GetCount() - 1);
        else SetItemIndex(GetCount() - 1);
        FinishJump(shift);
      }
      break;
    case VK_HOME:
      if (!Rows().empty()) {
        if (SelectedDblClick) SetFocusedIndex(0);
        else SetItemIndex(0);
        FinishJump(shift);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT: {
      const bool left = key == VK_LEFT;
      if (ZellenSelect) {
        if (left) {
          // Left stops at the previous visible Select column; Right stops at the next visible
          // column.
          for (int c = colSelected_ - 1; c >= 0; --c) {
            tMyColumn* col = columns_->GetColumn(c);
            if (col->Visible() && col->Select) {
              SetColselected(c);
              break;
            }
          }
        } else {
          for (int c = colSelected_ + 1; c < ColumnCount(); ++c)
            if (columns_->GetColumn(c)->Visible()) {
              SetColselected(c);
              break;
            }
        }
      } else if ((IsTree() || typ_ == myListAblauf) && (shift & ssCtrl)) {
        // Moving rows left and right plugs in here (ItemsVerschiebenImmer).
      } else if (IsTree() && sel && sel->HasChildren() &&
                 (left ? sel->Expanded() && sel->Collapsible : !sel->Expanded())) {
        // As "+" and "-": Right opens a closed branch, Left closes an open one.
        sel->SetExpanded(!left);
      } else if (HScroll->Height() > 0) {
        // With a visible horizontal bar, the view scrolls by a third of a page, clamped to
        // 0..Max-PageSize: with PageSize 300 and position 50, Left gives 0.
        const int step = HScroll->PageSize() / 3;
        int pos = HScroll->Position() + (left ? -step : step);
        pos = std::clamp(pos, 0, std::max(0, HScroll->Max() - HScroll->PageSize()));
        HScroll->SetPosition(pos);
        Invalidate();
      }
      break;
    }
    default:
      break;
  }
  tmycontrol::KeyDown(sender, key, shift);
}

void tMylistviewBase::KeyUp(TObject* sender, uint16_t& key, TShiftState shift) {
  tmycontrol::KeyUp(sender, key, shift);
  // With FocusClick, every key release fires OnClick; otherwise only Return does, and only when no
  // OnKeyPress is set.
  if (FocusClick || (key == VK_RETURN && !OnKeyPress))
    if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void tMylistviewBase::EndRowDrag() {
  Dragging = false;
  if (dragWindow_) dragWindow_->Hide();
}

void tMylistviewBase::ExpandBoxHit(int x) {
  tmylistitem* sel = GetSelected();
  if (!sel) return;
  const int xs = x + HScroll->Position();
  int box = 0;
  // The expand box ends at 16 per tree level plus 29 (less 5 without checkboxes): level 2 gives
  // 61. Sub lists use 18 or 26, and other lists have no box.
  if (typ_ == myListTree) box = 16 * sel->GetLevel() + 29 - (checkbox_ ? 0 : 5);
  else if (typ_ == myListSub) box = checkbox_ ? 18 : 26;
  if (box > 0 && xs >= 0 && xs <= box && sel->HasChildren()) {
    if (!sel->Expanded()) sel->SetExpanded(true);
    else if (sel->Collapsible) sel->SetExpanded(false);
  }
  // The checkbox zone runs from the box end to 20 pixels past it (0..20 without a box). A click
  // there on a title row moves the selection to the next visible row.
  if (checkbox_ && xs >= box && xs <= box + 20) {
    if (sel->TitelZeile) {
      if (tmylistitem* next = sel->GetNextVisible()) SetSelected(next);
    } else if (sel->Checkbox && sel->Enabled) {
      sel->SetChecked(!sel->Checked());
    }
  }
}

void tMylistviewBase::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // Any press ends a running row drag.
  EndRowDrag();
  MousePressed = false;
  if (InHeader(y)) {
    MousePressed = true;
    HeaderMouseDown(sender, button, shift, x, y);
    // The view's own popup menu must not open for header presses; the header menu comes from
    // HeaderMouseDown.
    if (PopupMenu()) PopupMenu()->AutoPopup = false;
    return;
  }
  colSelected_ = -1;
  tmylistitem* hit = GetItemAt(x, y);
  // A right press first selects the row under the pointer.
  if (button == mbRight && PopupMenu()) {
    if (hit) SetSelected(hit);
    PopupMenu()->AutoPopup = true;
  }
  // The press of a double click whose DblClick filled the view anew selects, focuses and arms
  // nothing; otherwise it acts as any press (a check box flips twice).
  if (button == mbLeft && (shift & ssDouble) && stalePress_) {
    // MousePressed stays false, so the release of this press is ignored and fires no click.
    PressedRow = nullptr;
    return;
  }
  if (button == mbLeft) {
    if (SelectedDblClick) {
      if (hit) SetFocused(hit);
    } else if (hit) {
      SetSelected(hit);
      if (ZellenSelect) SetColselected(GetColumnAt(x, y));
    }
    if (multiSelect_) {
      // A plain click leaves only the selected row selected and makes it the anchor. Shift selects
      // from the anchor to the focused row, and Ctrl toggles the selected row.
      if (!(shift & (ssCtrl | ssShift))) {
        ClearSelection();
        if (tmylistitem* s = GetSelected()) {
          s->SetSelected(true);
          SelectionAnchor = s->GetIndex();
        }
      } else if (shift & ssShift) {
        if (SelectionAnchor >= 0 && GetFocused()) {
          ClearSelection();
          SelectRange(SelectionAnchor, focusedIndex_);
        }
      } else if (tmylistitem* s = GetSelected()) {
        s->SetSelected(!s->SelectedFlag());
      }
    }
    MousePressed = true;
    // The press point is what the drag threshold in MouseMove is measured from.
    PressPoint = TPoint{x, y};
  }
  // Boxes react only on the row under the pointer.
  if (hit && hit == GetSelected()) ExpandBoxHit(x);
  tmycontrol::MouseDown(sender, button, shift, x, y);
  // The row selected after the press is what MouseUp compares the release row with.
  PressedRow = GetSelected();
}

void tMylistviewBase::MouseMove(TObject* sender, TShiftState shift, int x, int y) {
  tmylistitem* hover = GetItemAt(x, y);
  HoverRow = hover ? hover->GetIndex() : -1;
  // While a resize runs, moves keep going to the header even outside it.
  if (InHeader(y) || columns_->Resizing) {
    HeaderMouseMove(sender, shift, x, y);
  } else {
    TCursor want = crDefault;
    const int threshold = Mouse()->DragThreshold;
    if (Dragging) {
      EndRowDrag();
      MousePressed = false;
    } else if (MousePressed &&
               (std::abs(x - PressPoint.X) > threshold || std::abs(y - PressPoint.Y) > threshold)) {
      bool allow = OnCanMoveItem ? PressedRow && OnCanMoveItem(this, PressedRow) : ItemsVerschieben;
      if (allow) {
        Application()->HideHint();
        Dragging = true;  // the drag of rows takes over from here
      }
    } else if (ZellenEdit && hover) {
      // Without an OnZelleCanEdit handler every cell counts as editable and shows the I-beam.
      bool ok = true;
      if (OnZelleCanEdit) OnZelleCanEdit(this, hover, GetColumnAt(x, y), ok);
      if (ok) want = crIBeam;
    }
    if (Cursor() != want) SetCursor(want);
  }
  if (hover) {
    WideString hint = TranslateText(AnsiToWide(hover->Hint));
    // The hint is shown again only when the row under the pointer has a different translated hint.
    if (hint != GetHint()) {
      SetHint(hint);
      Application()->ActivateHint(ClientToScreen(TPoint{x, y}));
    }
  }
  tmycontrol::MouseMove(sender, shift, x, y);
}

void tMylistviewBase::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // Releases with no recorded press and no drag are ignored.
  if (!MousePressed && !Dragging) return;
  MousePressed = false;
  if (Cursor() != crDefault) SetCursor(crDefault);
  if (columns_->Resizing || InHeader(y)) {
    HeaderMouseUp(sender, button, shift, x, y);
    return;
  }
  for (int i = 0; i < ColumnCount(); ++i) columns_->GetColumn(i)->Pressed = false;
  if (button == mbLeft) {
    tmylistitem* hit = GetItemAt(x, y);
    // The click fires only when the release is over the row captured at the press; clearing it
    // stops a second release from repeating the click.
    if (hit && hit == PressedRow) {
      if (OnClick) OnClick(this);
      if (OnClickItem) OnClickItem(this, GetSelected());
      PressedRow = nullptr;
    }
  }
  tmycontrol::MouseUp(sender, button, shift, x, y);
}

void tMylistviewBase::DblClick(TObject* sender) {
  EndRowDrag();
  // In SelectedDblClick mode this is where the focused row becomes the selected one.
  if (SelectedDblClick && GetFocused()) SetItemIndex(focusedIndex_);
  tmylistitem* sel = GetSelected();
  if (ZellenEdit && sel) {
    bool ok = true;
    if (OnZelleCanEdit) OnZelleCanEdit(this, sel, colSelected_, ok);
    if (ok) {
      // OnZelleEdit replaces the built-in editor. Without it, design cells whose token contains
      // 'p' are refused, and other cells are edited as text.
      if (OnZelleEdit) {
        OnZelleEdit(this, sel);
      } else if (colSelected_ >= 0 && colSelected_ < ColumnCount()) {
        if (ZellenDesign && sel->designs(colSelected_, false).find('p') != AnsiString::npos) {
          ShowInfoMessage(W("Die Zelle ist schreibgeschützt."));
        } else if (tmyListZelle* cell = sel->Cells()->GetZelle(colSelected_)) {
          WideString text = cell->Text();
          if (EditCellText(text)) cell->SetText(text);
        }
      }
    }
  }
  tmycontrol::DblClick(sender);
  // The selection is read again after the base handler before OnDblClickItem, which fires only for
  // an enabled row.
  sel = GetSelected();
  if (sel && sel->Enabled && OnDblClickItem) OnDblClickItem(this, sel);
}

// ---------------------------------------------------------------------------------------------
// Wheel and scroll bars

bool tMylistviewBase::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) {
  bool handled = false;
  MouseWheel(this, shift, wheelDelta, mousePos, handled);
  return handled;
}

void tMylistviewBase::MouseWheel(TObject*, TShiftState, int delta, TPoint, bool& handled) {
  handled = true;
  const bool up = delta > 0;
  // When all rows fit, or wheel scrolling is off, the wheel moves like Up or Down without
  // modifiers; otherwise it scrolls a page. The event is always marked handled.
  if (allRowsFit_ || !WheelScrolls) {
    uint16_t key = up ? VK_UP : VK_DOWN;
    KeyDown(this, key, 0);
    return;
  }
  ScrollPage(up);
  Invalidate();
}

// About one page up or down; the last rows stop the scrolling once they fit.
void tMylistviewBase::ScrollPage(bool up) {
  if (Rows().empty()) return;
  UpdateLayout();
  // TopIndex is clamped before it is used as an index into Rows().
  TopIndex = std::clamp(TopIndex, 0, GetCount() - 1);
  const int old = TopIndex;
  const int rh = std::max(rowHeight_, 1);
  const bool bigFlat = typ_ == myListNormal && GetCount() > 900;
  auto height = [&](tmylistitem* r) { return (bigFlat ? 1 : std::max(r->GetLines(), 1)) * rh; };
  const int page = GetInnerHeight() - (headerVisible_ ? headerHeight_ : 0);
  if (up) {
    int left = page;
    // With a 200-pixel page and 20-pixel rows, TopIndex moves nine rows up. If the walk could not
    // move, TopIndex still steps back one row when it can.
    for (tmylistitem* r = Rows()[size_t(TopIndex)]; left > 0 && r; r = r->GetPrevVisible()) {
      TopIndex = r->GetIndex();
      left -= height(r);
    }
    if (TopIndex == old && TopIndex > 0) --TopIndex;
    return;
  }
  int budget = page;
  tmylistitem* cand = Rows()[size_t(TopIndex)];
  // Each candidate becomes TopIndex while the budget lasts, so 20-pixel rows on a 200-pixel page
  // move nine rows down. The walk stops as soon as the rows from a candidate to the end fit in the
  // page minus one row.
  while (budget > 0 && cand) {
    TopIndex = cand->GetIndex();
    int left = page - rh;
    tmylistitem* w = cand;
    while (w && left > 0) {
      left -= height(w);
      w = w->GetNextVisible();
    }
    if (!w) {
      cand = nullptr;  // the rest fits: stop here
      break;
    }
    budget -= height(cand);
    cand = cand->GetNextVisible();
  }
  // A first row taller than the page spends the whole budget at once; the next row is then taken
  // so the view still moves.
  if (TopIndex == old && cand) TopIndex = cand->GetIndex();
}

void tMylistviewBase::VScrollScroll(TObject*, int code, int& position) {
  if (Rows().empty()) return;
  UpdateLayout();
  TopIndex = std::clamp(TopIndex, 0, GetCount() - 1);
  const int rh = std::max(rowHeight_, 1);
  tmylistitem* top = Rows()[size_t(TopIndex)];
  switch (code) {
    case SB_LINEUP:
      if (tmylistitem* p = top->GetPrevVisible()) TopIndex = p->GetIndex();
      break;
    case SB_LINEDOWN: {
      const bool bigFlat = typ_ == myListNormal && GetCount() > 900;
      int left = ClientHeight() - headerHeight_ - rh;
      tmylistitem* w = top;
      // The view moves down one row only while the rows from the top fill more than the client
      // height minus the header and one row.
      while (w && left >= 0) {
        left -= (bigFlat ? 1 : std::max(w->GetLines(), 1)) * rh;
        w = w->GetNextVisible();
      }
      if (left < 0)
        if (tmylistitem* n = top->GetNextVisible()) TopIndex = n->GetIndex();
      break;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN:
      ScrollPage(code == SB_PAGEUP);
      break;
    case SB_THUMBTRACK:
      ThumbTracking = true;
      // Large uniform lists take the thumb line as the row index: rh 20 with position 30000 gives
      // row 1500, clamped to the last row.
      if (GetCount() > 500 && position / rh > 1000 && !rowsDiffer_) {
        TopIndex = std::min(position / rh, GetCount() - 1);  // lines are indexes here
      } else if (rowsDiffer_) {
        // The first row whose cached line position reaches the thumb.
        auto it = std::lower_bound(visibleRows_.begin(), visibleRows_.end(), position,
                                   [rh](const tmylistitem* r, int pos) { return r->linePos_ * rh < pos; });
        // lower_bound needs visibleRows_ ordered by linePos_.
        if (it != visibleRows_.end()) TopIndex = (*it)->GetIndex();
      } else {
        const bool bigFlat = typ_ == myListNormal && GetCount() > 900;
        int line = 0;
        for (tmylistitem* r = Rows()[0]; r; r = r->GetNextVisible()) {
          if (line * rh >= position) {
            TopIndex = r->GetIndex();
            break;
          }
          line += bigFlat ? 1 : std::max(r->GetLines(), 1);
        }
      }
      break;
    case SB_TOP:
      TopIndex = 0;
      break;
    case SB_ENDSCROLL:
      ThumbTracking = false;
      break;
    default:
      break;
  }
  // Outside thumb tracking, the bar is set from TopIndex's line position, and the caller gets the
  // position the bar accepted.
  if (code != SB_THUMBTRACK) {
    position = Rows()[size_t(TopIndex)]->GetLinePosition() * rh;
    VScroll->SetPosition(position);
    position = VScroll->Position();
  }
  Invalidate();
}

// HeaderX and GetColumnAt read HScroll->Position() when needed, so scrolling only repaints here.
void tMylistviewBase::HScrollScroll(TObject*, int, int&) { Invalidate(); }
