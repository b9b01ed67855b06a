/*
 * Checks the built-in strip of tool images. Its bitmap resource is 5456 by 16 pixels, which cut
 * into 16-pixel cells makes the 341 images of the shared list that LoadToolImages builds and also
 * sets as the style's image list. The suite registers resources and loads the list once;
 * TearDownTestSuite frees it and checks that the style's pointer is cleared. Covered counts the
 * pixels that a cell paints over a magenta sheet, so an empty cell gives 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "controls/tool_start_bild.h"
#include "platform/gui/Resources.h"
#include "resources/Resources_.h"
#include "services/tools_style.h"
#include "tests/support/TestSupport.h"

namespace {

// Cells expected to draw nothing at all; every other cell must cover more than 12 pixels.
const std::set<int> kBlank = {92, 156, 172, 193, 211, 299, 317, 338, 339, 340};

// Pixels of a cell that are not transparent, drawn on magenta.
int Covered(int cell) {
  TBitmap b(16, 16);
  b.Canvas()->FloodFillRect(TRect{0, 0, 16, 16}, clFuchsia);
  ToolImages->Draw(*b.Canvas(), 0, 0, cell);
  int n = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) n += b.Canvas()->Pixels(x, y) != clFuchsia;
  return n;
}

class ToolImagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterBuiltinResources();
    LoadToolImages();
  }
  static void TearDownTestSuite() {
    FreeToolImages();
    EXPECT_EQ(Stil.Images, nullptr);
  }
};

TEST_F(ToolImagesTest, StripShape) {
  TBitmap strip;
  strip.LoadFromResourceName("TOOLIMG");
  EXPECT_EQ(strip.Width(), 5456);
  EXPECT_EQ(strip.Height(), 16);
  ASSERT_NE(ToolImages, nullptr);
  EXPECT_EQ(ToolImages->Count(), 341);
  EXPECT_EQ(ToolImages->Width(), 16);
  EXPECT_EQ(Stil.Images, ToolImages);
}

TEST_F(ToolImagesTest, BlankCellsAreEmptyAndNamedOnesDrawn) {
  for (int cell = 0; cell < 341; ++cell) {
    int n = Covered(cell);
    if (kBlank.count(cell))
      EXPECT_EQ(n, 0) << cell;
    else
      EXPECT_GT(n, 12) << cell;
  }
}

TEST_F(ToolImagesTest, IconOfAnImage) {
  auto icon = GetBildIcon(bi_ok);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), 16);
  auto none = GetBildIcon(bi_none);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Empty());
}

TEST_F(ToolImagesTest, MissingStripLeavesTheListEmpty) {
  // The resource data is copied out first so that it can be registered again at the end.
  std::string saved = *FindResourceData("TOOLIMG");
  UnregisterResource("TOOLIMG");
  // The loaded list is put aside, then the empty one is freed and the list, the style pointer and
  // the resource are put back, so later tests in the suite see the full strip.
  TImageList* kept = ToolImages;
  ToolImages = nullptr;
  LoadToolImages();
  ASSERT_NE(ToolImages, nullptr);
  EXPECT_EQ(ToolImages->Count(), 0);
  FreeToolImages();
  ToolImages = kept;
  Stil.Images = kept;
  RegisterResource("TOOLIMG", TResourceType::Bitmap, saved);
}

// The whole strip, four times enlarged, 32 cells a row with their numbers, for a look; each
// enlarged cell shows the cell's own pixels, the transparent ones as the sheet's grey, with its
// number written below it.
TEST_F(ToolImagesTest, Preview) {
  // Each cell takes 72 by 80 on the sheet, and 341 cells at 32 per row need 11 rows.
  const int scale = 4, perRow = 32, cellW = 16 * scale + 8, cellH = 16 * scale + 16;
  const int rows = (341 + perRow - 1) / perRow;
  TBitmap sheet(perRow * cellW, rows * cellH);
  TCanvas* c = sheet.Canvas();
  c->FloodFillRect(TRect{0, 0, sheet.Width(), sheet.Height()}, RGB(240, 240, 240));
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-11);
  c->Brush()->SetStyle(bsClear);
  TBitmap cell(16, 16);
  for (int i = 0; i < 341; ++i) {
    int x = (i % perRow) * cellW + 4, y = (i / perRow) * cellH + 2;
    cell.Canvas()->FloodFillRect(TRect{0, 0, 16, 16}, RGB(240, 240, 240));
    ToolImages->Draw(*cell.Canvas(), 0, 0, i);
    c->StretchDraw(TRect{x, y, x + 16 * scale, y + 16 * scale}, cell);
    c->TextOut(x, y + 16 * scale, std::to_string(i));
  }
  std::string dir = testsupport::ScreenshotDir();
  EXPECT_TRUE(sheet.SaveToPNG(dir + "/toolimg.png"));
  // Draws each cell again and compares the first and last pixel of each enlarged 4-by-4 block with
  // the cell's pixel, so the enlargement must copy each pixel exactly. Ink below the image shows
  // that the number was written.
  for (int i = 0; i < 341; ++i) {
    SCOPED_TRACE(i);
    int x = (i % perRow) * cellW + 4, y = (i / perRow) * cellH + 2;
    cell.Canvas()->FloodFillRect(TRect{0, 0, 16, 16}, RGB(240, 240, 240));
    ToolImages->Draw(*cell.Canvas(), 0, 0, i);
    int wrong = 0;
    for (int py = 0; py < 16; ++py)
      for (int px = 0; px < 16; ++px)
        for (int k : {0, scale - 1})
          wrong += c->Pixels(x + px * scale + k, y + py * scale + k) != cell.Canvas()->Pixels(px, py);
    EXPECT_EQ(wrong, 0);
    int ink = 0;
    for (int ty = y + 16 * scale; ty < y + cellH - 2; ++ty)
      for (int tx = x; tx < x + cellW - 8; ++tx) ink += c->Pixels(tx, ty) != RGB(240, 240, 240);
    EXPECT_GT(ink, 5) << "its number";
  }
}

}  // namespace
