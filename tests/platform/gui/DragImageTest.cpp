/*
 * Tests TDragImageWindow through the test hooks. A bitmap painted by Paint is given to the window
 * with a mask colour and a hot spot, and the window is then shown, moved and hidden.
 * testhooks::DragImage() reports what the host displays. The expected bounds place the hot spot
 * under the pointer, and mask-coloured pixels read back as black. The second test takes the
 * picture from a TImageList and checks that an index with no image is refused.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/gui/DragImage.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestHooks.h"

namespace {

class DragImageTest : public ::testing::Test {
 protected:
  // The GUI application is made sure of before each test, so windows and bitmaps are created after
  // it exists.
  void SetUp() override { EnsureGuiApplication(); }
};

// 6 x 4 red with an olive top-left corner of 2 x 2.
void Paint(TBitmap& b) {
  b.Canvas()->FloodFillRect(TRect{0, 0, 6, 4}, clRed);
  b.Canvas()->FloodFillRect(TRect{0, 0, 2, 2}, clOlive);
}

TEST_F(DragImageTest, ShowsThePictureWithItsHotSpotUnderThePointer) {
  TDragImageWindow w;
  TBitmap b(6, 4);
  Paint(b);
  w.SetImage(b, clOlive, TPoint{2, 1});
  EXPECT_FALSE(testhooks::DragImage().Shown);
  w.Move(TPoint{5, 5});  // not shown: nothing happens
  EXPECT_FALSE(w.Showing());
  w.Show(TPoint{100, 50});
  testhooks::TDragImageInfo d = testhooks::DragImage();
  ASSERT_TRUE(d.Shown);
  // Pointer (100, 50) minus hot spot (2, 1) gives the top-left corner (98, 49), and adding the 6 x
  // 4 size gives (104, 53).
  EXPECT_EQ(d.Bounds, (TRect{98, 49, 104, 53}));
  EXPECT_EQ(d.HotSpot, (TPoint{2, 1}));
  // Mask-coloured pixels are see-through (the hook shows them black).
  ASSERT_TRUE(d.Picture);
  EXPECT_EQ(d.Picture->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(d.Picture->Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(d.Picture->Canvas()->Pixels(2, 0), clRed);
  EXPECT_EQ(d.Picture->Canvas()->Pixels(5, 3), clRed);
  // A top-level host window of its own: frameless, not active, where the hook says.
  int found = 0;
  for (const testhooks::THostWindow& h : testhooks::HostWindows()) {
    // Only visible host windows without a form are counted, so exactly one such window must belong
    // to the drag image.
    if (!h.Visible || h.Form) continue;
    ++found;
    EXPECT_TRUE(h.Flags & testhooks::hwFrameless);
    EXPECT_FALSE(h.Active);
    EXPECT_EQ((TRect{h.Left, h.Top, h.Left + h.Width, h.Top + h.Height}), d.Bounds);
  }
  EXPECT_EQ(found, 1);
  w.Move(TPoint{10, 300});
  // (10, 300) minus the hot spot (2, 1) is (8, 299), and the 6 x 4 size gives the far corner (14,
  // 303).
  EXPECT_EQ(testhooks::DragImage().Bounds, (TRect{8, 299, 14, 303}));
  EXPECT_EQ(w.BoundsRect(), (TRect{8, 299, 14, 303}));
  w.Hide();
  EXPECT_FALSE(testhooks::DragImage().Shown);
  EXPECT_EQ(w.BoundsRect(), TRect{});
  // Shown again, then gone with its window.
  {
    TDragImageWindow other;
    // With clNone as the mask no pixel is masked out, so the olive corner reads back as olive, not
    // black.
    other.SetImage(b, clNone, TPoint{});
    other.Show(TPoint{0, 0});
    EXPECT_EQ(testhooks::DragImage().Picture->Canvas()->Pixels(0, 0), clOlive);
  }
  // Leaving the block destroys other, which must take its shown image away with it.
  EXPECT_FALSE(testhooks::DragImage().Shown);
}

TEST_F(DragImageTest, TakesAnImageOfAListAndRefusesAMissingOne) {
  TImageList list(6, 4);
  TBitmap b(6, 4);
  Paint(b);
  ASSERT_EQ(list.AddMasked(b, clOlive), 0);
  TDragImageWindow w;
  // Index 1 lies past the single image added at index 0, so SetImage returns false and there is
  // nothing to show.
  EXPECT_FALSE(w.SetImage(list, 1, TPoint{}));
  EXPECT_FALSE(w.HasImage());
  w.Show(TPoint{20, 20});
  EXPECT_FALSE(testhooks::DragImage().Shown);
  ASSERT_TRUE(w.SetImage(list, 0, TPoint{3, 3}));
  w.Show(TPoint{20, 20});
  testhooks::TDragImageInfo d = testhooks::DragImage();
  ASSERT_TRUE(d.Shown);
  // (20, 20) minus hot spot (3, 3) is (17, 17), and the list's 6 x 4 size gives right 23 and
  // bottom 21.
  EXPECT_EQ(d.Bounds, (TRect{17, 17, 23, 21}));
  EXPECT_EQ(d.Picture->Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(d.Picture->Canvas()->Pixels(4, 2), clRed);
  // A missing image while shown takes the window away.
  EXPECT_FALSE(w.SetImage(list, 7, TPoint{}));
  EXPECT_FALSE(testhooks::DragImage().Shown);
}

}  // namespace
