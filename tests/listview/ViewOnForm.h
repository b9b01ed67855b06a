#pragma once

#include <algorithm>

#include "listview/tool_view_.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestHooks.h"

namespace testsupport {

// A list view named "lv" on a new form with the given bounds; the form owns the view, the caller
// deletes the form.
inline Tmylistview* ViewOnForm(TForm*& form, const TRect& formBounds, const TRect& viewBounds) {
  form = new TForm(nullptr);
  form->SetBounds(formBounds.Left, formBounds.Top, formBounds.Width(), formBounds.Height());
  auto* view = new Tmylistview(form);
  view->SetName("lv");
  view->SetParent(form);
  view->SetBounds(viewBounds.Left, viewBounds.Top, viewBounds.Width(), viewBounds.Height());
  return view;
}

// Paints the form, then presses the thumb of the view's vertical bar with the mouse and drags
// it to about the line (the button stays down); returns the position the bar took.
inline int DragThumbTo(TForm* form, Tmylistview* view, int line) {
  testhooks::RenderToBitmap(form);
  TScrollBar* bar = view->VScroll;
  const int br = bar->Width(), track = bar->Height() - 2 * br;
  const int range = bar->Max() - bar->Min() + 1;
  const int thumb = std::min(track, std::max(8, track * bar->PageSize() / std::max(1, range)));
  const int maxPos = bar->Max() - std::max(bar->PageSize() - 1, 0);
  const int span = std::max(1, maxPos - bar->Min());
  const int thumbTop = br + (track - thumb) * (bar->Position() - bar->Min()) / span;
  const int want = std::clamp(line * view->GetRowHeight(), 0, maxPos);
  const int y = br + thumb / 2 + static_cast<int>(static_cast<long long>(want) * std::max(1, track - thumb) / span);
  testhooks::MouseDown(bar, br / 2, thumbTop + thumb / 2);
  testhooks::MouseMove(bar, br / 2, y, ssLeft);
  return bar->Position();
}

inline void ReleaseThumb(Tmylistview* view) { testhooks::MouseUp(view->VScroll, view->VScroll->Width() / 2, 0); }

}  // namespace testsupport
