// Moving rows of the list view: exchanging rows, subtree moves among siblings, outdent and
// indent, the move menu and Ctrl with the arrow keys.
#include <algorithm>

#include "controls/tool_menu_.h"
#include "listview/tool_view_.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"

namespace {

tmylistitem* SkipTitlesBack(tmylistitem* r) {
  while (r && r->TitelZeile) r = r->GetPrevVisible();
  return r;
}

}  // namespace

// Rotates rows [first, last) so that middle comes first. Only that span is renumbered, and
// when the last layout still holds, only the span's line positions are recomputed (the span
// keeps its line count), so a move costs the span, not the list.
void tMylistviewBase::RotateRows(int first, int middle, int last) {
  const bool layoutValid = !relayoutNeeded_ && rowHeight_ >= 4 && TotalWidth > 0;
  tmylistitem* oldHead = Rows()[static_cast<size_t>(first)];
  const bool headShown = oldHead->lineStamp_ == layoutStamp_;
  const int startLine = oldHead->linePos_;
  std::vector<tmylistitem*>& rows = MutableRows();
  std::rotate(rows.begin() + first, rows.begin() + middle, rows.begin() + last);
  if (validBelow_ >= first) {
    for (int k = first; k < last; ++k) rows[static_cast<size_t>(k)]->index_ = k;
    validBelow_ = std::max(validBelow_, last);
  }
  if (!layoutValid) {
    relayoutNeeded_ = true;
    return;
  }
  if (!rowsDiffer_) return;  // line positions are the indexes
  tmylistitem* head = Rows()[static_cast<size_t>(first)];
  if (!headShown || !head->visible_ || oldHead->parent_ != head->parent_) {
    relayoutNeeded_ = true;
    return;
  }
  // The span's rows keep their place in the line-order list the thumb searches, reordered.
  auto k = std::lower_bound(visibleRows_.begin(), visibleRows_.end(), startLine,
                            [](const tmylistitem* r, int l) { return r->linePos_ < l; });
  if (k == visibleRows_.end() || *k != oldHead) {
    relayoutNeeded_ = true;
    return;
  }
  int line = startLine;
  for (tmylistitem* r = head; r && r->GetIndex() < last; r = r->GetNextVisible()) {
    if (k == visibleRows_.end()) {
      relayoutNeeded_ = true;
      return;
    }
    *k++ = r;
    r->linePos_ = line;
    r->lineStamp_ = layoutStamp_;
    line += r->CalcLines();
  }
}

// A row with its subtree goes before (target above) or behind the subtree of (target below) a
// sibling. Targets inside the row's own subtree and rows of another parent are refused, so the
// list keeps its tree order.
void tMylistviewBase::MoveSubtree(int from, int to) {
  const int n = GetCount();
  if (from == to || from < 0 || from >= n || to < 0 || to >= n) return;
  tmylistitem* row = Rows()[static_cast<size_t>(from)];
  if (OnCanMoveItem && !OnCanMoveItem(this, row)) return;
  const int end = from + row->descendants_ + 1;
  if (to > from && to < end) return;
  tmylistitem* target = Rows()[static_cast<size_t>(to)];
  if (target->Parent() != row->Parent()) return;
  if (to < from) RotateRows(to, from, end);
  else RotateRows(from, end, to + target->descendants_ + 1);
  SetSelected(row);
  if (OnItemMoved) OnItemMoved(this, row);
  Invalidate();
}

void tMylistviewBase::MoveItem(int from, int to) {
  const int n = GetCount();
  if (from < 0 || from >= n) return;
  tmylistitem* a = Rows()[static_cast<size_t>(from)];
  if (IsTree() || a->HasChildren()) {
    MoveSubtree(from, to);
    return;
  }
  if (to < 0 || to >= n || to == from) return;
  tmylistitem* b = Rows()[static_cast<size_t>(to)];
  if (b->HasChildren()) {
    MoveSubtree(from, to);
    return;
  }
  if (a->Parent() != b->Parent()) return;  // an exchange would break the group order
  if (OnCanMoveItem && !OnCanMoveItem(this, a)) return;
  std::vector<tmylistitem*>& rows = MutableRows();
  std::swap(rows[static_cast<size_t>(from)], rows[static_cast<size_t>(to)]);
  if (from < validBelow_) rows[static_cast<size_t>(from)]->index_ = from;
  if (to < validBelow_) rows[static_cast<size_t>(to)]->index_ = to;
  if (OnItemMoved) OnItemMoved(this, a);
  if (rowsDiffer_) MarkRelayout(true);
  Invalidate();
}

bool tMylistviewBase::CanMoveUp(tmylistitem* row) {
  return row && ItemsVerschieben && row->GetPrevSibling() && (!OnCanMoveItem || OnCanMoveItem(this, row));
}

bool tMylistviewBase::CanMoveDown(tmylistitem* row) {
  return row && ItemsVerschieben && row->GetNextSibling() && (!OnCanMoveItem || OnCanMoveItem(this, row));
}

bool tMylistviewBase::CanMoveLeft(tmylistitem* row) {
  if (!row || !ItemsVerschieben || row->GetLevel() == 0) return false;
  if (OnCanMoveItem && !OnCanMoveItem(this, row)) return false;
  return OnCanMoveLeft ? OnCanMoveLeft(this, row) : ItemsVerschiebenImmer;
}

bool tMylistviewBase::CanMoveRight(tmylistitem* row) {
  if (!row || !ItemsVerschieben || !row->GetPrevSibling()) return false;
  if (typ_ == myListSub && (row->GetLevel() > 0 || row->HasChildren())) return false;
  if (OnCanMoveItem && !OnCanMoveItem(this, row)) return false;
  return OnCanMoveRight ? OnCanMoveRight(this, row) : ItemsVerschiebenImmer;
}

void tMylistviewBase::MoveUp() {
  tmylistitem* sel = GetSelected();
  if (!CanMoveUp(sel)) return;
  MoveItem(sel->GetPrevSibling()->GetIndex(), itemIndex_);
  SetSortSpalte(-1);
  SetSelected(sel);
}

void tMylistviewBase::MoveDown() {
  tmylistitem* sel = GetSelected();
  if (!CanMoveDown(sel)) return;
  MoveItem(itemIndex_, sel->GetNextSibling()->GetIndex());
  SetSortSpalte(-1);
  SetSelected(sel);
}

void tMylistviewBase::MoveLeft(tmylistitem* row) {
  if (!CanMoveLeft(row)) return;
  tmylistitem* parent = row->Parent();
  const int i = row->GetIndex();
  const int end = i + row->descendants_ + 1;
  const int parentEnd = parent->GetIndex() + parent->descendants_ + 1;
  RotateRows(i, end, parentEnd);
  // Out of a collapsed parent the rows come into view; else the lines stay as rotated.
  if (!parent->Expanded()) relayoutNeeded_ = true;
  row->SetParent(parent->Parent());
  SetSelected(row);
  if (OnItemMoved) OnItemMoved(this, row);
  Invalidate();
}

void tMylistviewBase::MoveRight(tmylistitem* row) {
  if (!CanMoveRight(row)) return;
  tmylistitem* sibling = row->GetPrevSibling();
  const bool hadChildren = sibling->HasChildren();
  row->SetParent(sibling);  // the row follows the sibling's subtree, so it becomes its last child
  if (hadChildren || sibling->Expanded()) {
    sibling->SetExpanded(true);  // hidden children come into view: that needs a new layout
  } else {
    // Nothing else comes into view, the lines stay.
    sibling->expanded_ = true;
    if (OnItemExpand) OnItemExpand(this, sibling);
  }
  if (OnItemMoved) OnItemMoved(this, row);
  Invalidate();
}

void tMylistviewBase::MoveSelectedLeft() { MoveLeft(GetSelected()); }
void tMylistviewBase::MoveSelectedRight() { MoveRight(GetSelected()); }

void tMylistviewBase::BuildMoveMenu() {
  auto* root = dynamic_cast<TMenuItem*>(PopupMenuMove);
  if (!root) return;
  if (root->Count() == 0) {
    struct Entry {
      const char* caption;
      uint16_t key;
      tbild image;
      void (tMylistviewBase::*run)();
    };
    static const Entry entries[] = {
        {"hoch", VK_UP, bi_hochklein, &tMylistviewBase::MoveUp},
        {"runter", VK_DOWN, bi_runterklein, &tMylistviewBase::MoveDown},
        {"links", VK_LEFT, bi_linksklein, &tMylistviewBase::MoveSelectedLeft},
        {"rechts", VK_RIGHT, bi_rechtsklein, &tMylistviewBase::MoveSelectedRight},
    };
    for (const Entry& e : entries) {
      auto* item = new TmyMenuItem(root);
      item->SetName(AnsiString("Move_") + e.caption);
      item->SetCaption(AnsiString(e.caption));
      item->ShortCut = ShortCut(e.key, ssCtrl);
      item->SetImage(e.image);
      auto run = e.run;
      item->OnClick = [this, run](TObject*) { (this->*run)(); };
      root->Add(item);
    }
  }
  tmylistitem* sel = GetSelected();
  root->Enabled = sel != nullptr;
  const bool can[] = {CanMoveUp(sel), CanMoveDown(sel), CanMoveLeft(sel), CanMoveRight(sel)};
  for (int i = 0; i < root->Count() && i < 4; ++i) root->Items(i)->Enabled = can[i];
}

void tMylistviewBase::KeyDownVor(TObject* sender, uint16_t& key, TShiftState shift) {
  tmycontrol::KeyDownVor(sender, key, shift);
  if (Dragging && key == VK_ESCAPE) {
    CancelRowDrag();
    Dragging = false;
    MousePressed = false;
    SetCursor(crDefault);
    key = 0;
    return;
  }
  if (!(shift & ssCtrl) || Rows().empty()) return;
  tmylistitem* focused = GetFocused();
  if (!focused) return;
  switch (key) {
    case VK_DOWN: {
      const bool focusTypes = (typ_ != myListNormal && !IsTree()) || (shift & ssShift);
      if (focusedIndex_ < GetCount() - 1 && !focusTypes && ItemsVerschieben) MoveDown();
      break;
    }
    case VK_UP: {
      if (focusedIndex_ < 1 || !ItemsVerschieben || !itemsSortierbar_) break;
      if (IsTree()) {
        tmylistitem* sel = GetSelected();
        if (!sel) break;
        if (tmylistitem* prev = sel->GetPrevSibling()) MoveItem(itemIndex_, prev->GetIndex());
        SetSelected(sel);
        SetSortSpalte(-1);
      } else {
        tmylistitem* start = SelectedDblClick ? GetSelected() : focused;
        if (start && SkipTitlesBack(start->GetPrevVisible())) MoveUp();
      }
      break;
    }
    case VK_LEFT:
    case VK_RIGHT:
      if (!ZellenSelect && (IsTree() || typ_ == myListAblauf) && ItemsVerschiebenImmer) {
        if (key == VK_LEFT) MoveSelectedLeft();
        else MoveSelectedRight();
      }
      break;
    default:
      break;
  }
}
