// Dragging rows inside the list view. The input handlers start a drag (Dragging) once the
// pointer leaves the drag threshold; from then on the view keeps the mouse to itself: moves
// ask whether a drop is accepted and carry the row's picture along, the release drops, Esc,
// a press or the loss of the mouse capture cancels.
#include <algorithm>

#include "listview/tool_view_.h"
#include "platform/gui/Colors.h"
#include "platform/gui/ImageList.h"

TImageList* tMylistviewBase::GetDragImages() {
  if (!dragImages_) dragImages_ = std::make_unique<TImageList>();
  dragImages_->Clear();
  tmylistitem* sel = GetSelected();
  if (!sel) return dragImages_.get();
  if (columns_->ColumnsChanged) LayoutColumns(-1, 0);  // not painted yet
  const int w = std::max(TotalWidth, 1);
  const int h = std::max(sel->GetLines(), 1) * std::max(GetRowHeight(), 1);
  TBitmap bmp(w, h);
  PaintRow(bmp.Canvas(), itemIndex_, 0, TRect{0, 0, w, h});
  dragImages_->SetWidth(w);
  dragImages_->SetHeight(h);
  dragImages_->AddMasked(bmp, clOlive);
  const TPoint p = ScreenToClient(Mouse()->CursorPos());
  DragHotSpot = TPoint{p.X, p.Y - sel->GetRowOrigin().Y};
  return dragImages_.get();
}

void tMylistviewBase::DragOverAt(int x, int y, TDragState state) {
  bool accept = false;
  const bool inside = PtInRect(ClientRect(), TPoint{x, y});
  if (!inside) state = dsDragLeave;
  if (OnDragOver) OnDragOver(this, this, x, y, state, accept);
  else accept = ItemsVerschieben;
  // No other control takes rows, so outside the view nothing can be dropped.
  dragAccept_ = accept && inside;
  SetCursor(dragAccept_ ? crDrag : crNoDrop);
}

void tMylistviewBase::CancelRowDrag() {
  if (dragWindow_) dragWindow_->Hide();
  if (!dragStarted_) return;
  dragStarted_ = false;
  dragAccept_ = false;
  if (OnEndDrag) OnEndDrag(this);
}

void tMylistviewBase::DropAt(int x, int y) {
  if (dragWindow_) dragWindow_->Hide();
  Dragging = false;
  dragStarted_ = false;
  MousePressed = false;
  SetCursor(crDefault);
  if (dragAccept_) {
    dragAccept_ = false;
    tmylistitem* target = GetItemAt(x, y);
    tmylistitem* sel = GetSelected();
    if (ItemsVerschieben && target && sel && target != sel && target->Parent() == sel->Parent()) {
      MoveSubtree(itemIndex_, target->GetIndex());
      SetSelected(sel);
      SetSortSpalte(-1);
      if (OnDragDrop) OnDragDrop(this, this, x, y);
      Invalidate();
    } else if (OnDragDrop) {
      OnDragDrop(this, this, x, y);
    }
  }
  if (OnEndDrag) OnEndDrag(this);
}

void tMylistviewBase::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Dragging && dragStarted_) CancelRowDrag();
  tmycontrol::MouseDown(button, shift, x, y);
  if (button == mbRight && PopupMenu() && PopupMenuMove && !InHeader(y)) BuildMoveMenu();
}

void tMylistviewBase::MouseMove(TShiftState shift, int x, int y) {
  if (Dragging && dragStarted_) {
    if (shift & ssLeft) {
      if (dragWindow_) dragWindow_->Move(ClientToScreen(TPoint{x, y}));
      DragOverAt(x, y, dsDragMove);
      return;
    }
    // The button went up elsewhere: the drag is over without a drop.
    CancelRowDrag();
  }
  const bool before = Dragging;
  tmycontrol::MouseMove(shift, x, y);
  if (!before && Dragging) {
    dragStarted_ = true;
    TObject* dragObject = nullptr;
    if (OnStartDrag) OnStartDrag(this, dragObject);
    TImageList* images = GetDragImages();
    if (!dragWindow_) dragWindow_ = std::make_unique<TDragImageWindow>();
    if (dragWindow_->SetImage(*images, 0, DragHotSpot)) dragWindow_->Show(ClientToScreen(TPoint{x, y}));
    DragOverAt(x, y, dsDragEnter);
  }
}

void tMylistviewBase::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (Dragging && dragStarted_ && button == mbLeft) {
    DropAt(x, y);
    return;
  }
  tmycontrol::MouseUp(button, shift, x, y);
}
