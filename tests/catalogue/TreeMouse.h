#pragma once
// The overview tree driven as the mouse drives it: the point of a visible row and a drag with
// the left button.
#include <gtest/gtest.h>

#include "listview/tool_view_.h"
#include "platform/gui/TestHooks.h"

namespace treemouse {

// The point of a visible row, found as the mouse would.
inline TPoint RowPoint(Tmylistview* tree, tmylistitem* r) {
  for (int y = 0; y < tree->Height(); ++y)
    if (r && tree->GetItemAt(40, y) == r) return TPoint{40, y + 3};
  ADD_FAILURE() << "row not visible";
  return TPoint{0, 0};
}

// Drags with the left button from a to b.
inline void Drag(Tmylistview* tree, TPoint a, TPoint b) {
  testhooks::MouseDown(tree, a.X, a.Y);
  testhooks::MouseMove(tree, a.X, a.Y + (b.Y > a.Y ? 8 : -8), ssLeft);
  testhooks::MouseMove(tree, b.X, b.Y, ssLeft);
  testhooks::MouseUp(tree, b.X, b.Y);
}

}  // namespace treemouse
