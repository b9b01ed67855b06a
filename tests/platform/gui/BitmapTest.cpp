/*
 * Checks the bitmap, JPEG, icon, image list and colour helpers by drawing into small bitmaps and
 * reading single pixels back, so each expectation names exact coordinates and colours. Each
 * fixture test first makes sure a GUI application exists, because the bitmaps and canvases need
 * it. Files go to scratch directories from the test support code and are opened through
 * WinPath-converted paths. Failure cases check both that the right exception type is raised and
 * that the object keeps its previous picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>


#include "platform/classes/Streams.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Jpeg.h"
#include "platform/gui/Resources.h"
#include "platform/gui/QtApp.h"
#include "platform/gui/TestFixtures.h"
#include "platform/system/Paths.h"
#include "tests/support/TestSupport.h"

namespace {

// Fixture whose only job is to create the GUI application before any bitmap or canvas is built.
class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGuiApplication(); }
};

TEST_F(BitmapTest, ScanLineWritesShowInPixelsAndBack) {
  TBitmap b(4, 3);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  uint8_t* row = b.ScanLine(1);
  // A 24-bit row stores three bytes per pixel in blue, green, red order, so pixel x starts at byte
  // 3 * x; TColor keeps red in the low byte, hence RGB(0x30, 0x20, 0x10).
  row[0] = 0x10, row[1] = 0x20, row[2] = 0x30;  // B, G, R of pixel (0, 1)
  // Pixel 3 starts at byte 3 * 3 = 9.
  row[9] = 0xFF, row[10] = 0, row[11] = 0;       // pixel (3, 1) blue
  EXPECT_EQ(b.Canvas()->Pixels(0, 1), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(b.Canvas()->Pixels(3, 1), clBlue);
  b.Canvas()->SetPixels(2, 2, clRed);
  uint8_t* r2 = b.ScanLine(2);
  // Pixel 2 occupies bytes 6 to 8: blue at 6 must be 0 and red at 8 must be 0xFF after
  // SetPixels(clRed).
  EXPECT_EQ(r2[6], 0);
  EXPECT_EQ(r2[8], 0xFF);

  TBitmap b32(2, 2, pf32bit);
  uint8_t* q = b32.ScanLine(0);
  // At 32 bits each pixel takes four bytes, so pixel 1 starts at byte 4 and byte 5 is its green
  // channel.
  q[4] = 0, q[5] = 0xFF, q[6] = 0;  // pixel (1, 0) green
  EXPECT_EQ(b32.Canvas()->Pixels(1, 0), clLime);
  // The bitmap is two rows high, so row 2 is out of range and must raise rather than return a
  // pointer.
  EXPECT_THROW(b32.ScanLine(2), EInvalidGraphicOperation);
}

TEST_F(BitmapTest, BmpRoundTripKeepsPixelsAndFormat) {
  std::string dir = testsupport::ScratchDir("bmp");
  // The palette formats only get the black block, since RGB(1, 2, 3) cannot survive a one-bit or
  // small palette; the true-colour formats also check an exact odd colour.
  for (TPixelFormat pf : {pf24bit, pf32bit, pf8bit, pf1bit}) {
    TBitmap b(5, 3, pf);
    b.Canvas()->Brush()->SetColor(clBlack);
    // Columns 0 and 1 of all three rows become black; column 2 keeps the bitmap's initial white.
    b.Canvas()->FillRect(TRect{0, 0, 2, 3});
    if (pf == pf24bit || pf == pf32bit) b.Canvas()->SetPixels(4, 0, RGB(1, 2, 3));
    AnsiString win = WinPath(dir + "/b.bmp");
    b.SaveToFile(win);
    TBitmap c;
    c.LoadFromFile(win);
    EXPECT_EQ(c.Width(), 5);
    EXPECT_EQ(c.Height(), 3);
    // The saved file must record its bit depth so that loading restores the same format, not a
    // default one.
    EXPECT_EQ(c.PixelFormat(), pf);
    EXPECT_EQ(c.Canvas()->Pixels(1, 2), clBlack);
    EXPECT_EQ(c.Canvas()->Pixels(2, 2), clWhite);
    if (pf == pf24bit || pf == pf32bit) {
      EXPECT_EQ(c.Canvas()->Pixels(4, 0), RGB(1, 2, 3));
    }
  }
}

TEST_F(BitmapTest, StreamReadsExactlyOneBitmap) {
  TBitmap a(3, 2);
  a.Canvas()->SetPixels(2, 1, clRed);
  TMemoryStream ms;
  a.SaveToStream(ms);
  int32_t tail = 4711;
  // Four bytes written after the bitmap let the test see whether loading read past the bitmap's
  // own data.
  ms.WriteBuffer(&tail, 4);
  ms.SetPosition(0);
  TBitmap b;
  b.LoadFromStream(ms);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clRed);
  int32_t after = 0;
  ms.ReadBuffer(&after, 4);  // the data behind the bitmap is untouched
  EXPECT_EQ(after, 4711);
  TMemoryStream bad;
  bad.WriteBuffer("XX", 2);
  bad.SetPosition(0);
  // Two bytes are too short for any bitmap header; the failed load must leave the earlier 3 by 2
  // picture in place.
  EXPECT_ANY_THROW(b.LoadFromStream(bad));
  EXPECT_EQ(b.Width(), 3);
}

TEST_F(BitmapTest, BadDataRaisesAndKeepsThePicture) {
  TBitmap b(3, 3);
  EXPECT_THROW(b.LoadFromBytes("BM not really"), EInvalidGraphic);
  EXPECT_THROW(b.LoadFromBytes(""), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 3);
  // A path that cannot be opened raises the file-open error, not the invalid-graphic one used for
  // bad contents.
  EXPECT_THROW(b.LoadFromFile("Z:\\GIBTESNICHT\\X.BMP"), EFOpenError);
  // A negative size is refused by return value, not by exception, and the old dimensions stay.
  EXPECT_FALSE(b.SetSize(-1, 5));
  EXPECT_EQ(b.Width(), 3);
}

TEST_F(BitmapTest, ResourceWithoutFileHeader) {
  TBitmap src(6, 2);
  src.Canvas()->SetPixels(5, 1, clRed);
  std::string file = src.SaveToBytes();
  // Dropping the 14-byte BMP file header leaves the info header first, which is how bitmap
  // resources are stored.
  RegisterResource("PFEILUP", TResourceType::Bitmap, file.substr(14));  // info header onwards
  TBitmap b;
  // The name is registered in upper case and looked up in lower case, so resource lookup must
  // ignore case.
  b.LoadFromResourceName("pfeilup");
  EXPECT_EQ(b.Width(), 6);
  EXPECT_EQ(b.Canvas()->Pixels(5, 1), clRed);
  EXPECT_THROW(b.LoadFromResourceName("FEHLT"), EInvalidGraphic);
}

TEST_F(BitmapTest, TransparentDrawSkipsTheKeyColour) {
  TBitmap pic(3, 1);
  pic.Canvas()->SetPixels(0, 0, clRed);
  pic.Canvas()->SetPixels(1, 0, clFuchsia);
  pic.Canvas()->SetPixels(2, 0, clBlue);
  pic.SetTransparent(true);
  pic.SetTransparentColor(clFuchsia);
  TBitmap dst(5, 2);
  dst.Canvas()->Brush()->SetColor(clGreen);
  dst.Canvas()->FillRect(TRect{0, 0, 5, 2});
  // Drawn at x = 1, pic pixel 0 lands on x 1, the fuchsia key pixel is skipped so x 2 keeps green,
  // and pic pixel 2 lands on x 3.
  dst.Canvas()->Draw(1, 0, pic);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 0), clGreen);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 0), clBlue);
  // Stretched by two, nearest pixel.
  dst.Canvas()->FillRect(TRect{0, 0, 5, 2});
  pic.SetTransparent(false);
  // A 3 by 1 picture stretched to 6 by 2 gives each source pixel two columns and both rows: x 0
  // and 1 come from red, x 2 from fuchsia, now drawn because transparency is off; the destination
  // is only 5 wide, so column 5 is clipped.
  dst.Canvas()->StretchDraw(TRect{0, 0, 6, 2}, pic);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 0), clFuchsia);
}

TEST_F(BitmapTest, CopyRectBetweenCanvases) {
  TBitmap a(4, 4), b(4, 4);
  a.Canvas()->SetPixels(1, 1, clRed);
  // Source rectangle starts at (0, 0) and destination at (2, 2), so a's pixel (1, 1) appears at
  // (3, 3) and a's untouched (0, 0) shows white at (2, 2).
  b.Canvas()->CopyRect(TRect{2, 2, 4, 4}, *a.Canvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(b.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clWhite);
}

// Every pixel of a copy lands where the rectangles say: same size, stretched, mirrored, partly
// outside the source (black there) and inside one bitmap with overlap.
TEST_F(BitmapTest, CopyRectPixelsPerCase) {
  // Each pixel's colour encodes its own coordinates, so a wrong source pixel in the copy shows up
  // as a wrong colour.
  auto pattern = [](int x, int y) { return RGB(x * 30, y * 30, 100); };
  auto fill = [&](TBitmap& b) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b.Canvas()->SetPixels(x, y, pattern(x, y));
  };
  struct Case {
    const char* name;
    TRect dest, src;
    bool self;
  };
  const Case cases[] = {
      {"same size", {0, 0, 4, 4}, {2, 3, 6, 7}, false},
      {"stretched", {0, 0, 8, 8}, {4, 4, 8, 8}, false},
      {"mirrored", {4, 0, 0, 4}, {0, 0, 4, 4}, false},
      {"partly outside", {0, 0, 4, 4}, {6, 6, 10, 10}, false},
      {"overlap in itself", {1, 1, 7, 7}, {0, 0, 6, 6}, true},
  };
  for (const Case& c : cases) {
    TBitmap src(8, 8), dst(8, 8);
    fill(src);
    // In the overlap case source and target are the same bitmap, and the expected values still use
    // the original pattern, so the copy must behave as if it read the whole source before writing.
    TBitmap& target = c.self ? src : dst;
    if (!c.self) {
      dst.Canvas()->Brush()->SetColor(clWhite);
      dst.Canvas()->FillRect(TRect{0, 0, 8, 8});
    }
    target.Canvas()->CopyRect(c.dest, *src.Canvas(), c.src);
    // A mirrored destination has Right below Left; normalising gives the left edge and positive
    // width, with the flip handled per pixel below.
    const int dl = std::min(c.dest.Left, c.dest.Right), dt = std::min(c.dest.Top, c.dest.Bottom);
    const int dw = std::abs(c.dest.Width()), dh = std::abs(c.dest.Height());
    for (int y = dt; y < dt + dh; ++y)
      for (int x = dl; x < dl + dw; ++x) {
        // Nearest-pixel mapping by integer division: stretched case, dw 8 and source width 4, x =
        // 5 maps to fx = 5 * 4 / 8 = 2, source x = 6.
        int fx = (x - dl) * c.src.Width() / dw, fy = (y - dt) * c.src.Height() / dh;
        // Mirrored case, source width 4: destination x 0 maps to fx 0, which flips to 3, so the
        // rightmost source column lands leftmost.
        if (c.dest.Width() < 0) fx = c.src.Width() - 1 - fx;
        const int sx = c.src.Left + fx, sy = c.src.Top + fy;
        // Coordinates at 8 or beyond lie outside the 8 by 8 source and must read black, as in the
        // partly outside case with source 6 to 10.
        const TColor want = sx < 8 && sy < 8 ? pattern(sx, sy) : clBlack;
        ASSERT_EQ(want, target.Canvas()->Pixels(x, y)) << c.name << " at " << x << "," << y;
      }
  }
}

TEST_F(BitmapTest, JpegDecodedThroughLibjpeg) {
  TBitmap img(24, 16);
  img.Canvas()->Brush()->SetColor(RGB(200, 30, 30));
  img.Canvas()->FillRect(TRect{0, 0, 12, 16});
  img.Canvas()->Brush()->SetColor(RGB(30, 30, 200));
  img.Canvas()->FillRect(TRect{12, 0, 24, 16});
  std::string dir = testsupport::ScratchDir("jpeg");
  // The encoder's output is lossy, so the checks below use colour thresholds, not exact values.
  ASSERT_TRUE(testfixtures::SaveBitmapFile(img, dir + "/t.jpg", "JPEG", 95));
  TJPEGImage j;
  j.LoadFromFile(WinPath(dir + "/t.jpg"));
  EXPECT_EQ(j.Width(), 24);
  EXPECT_EQ(j.Height(), 16);
  TBitmap b(24, 16);
  b.Canvas()->Draw(0, 0, j);
  // One sample from the middle of each half: x 3 in the red half, x 20 in the blue half.
  TColor left = b.Canvas()->Pixels(3, 8), right = b.Canvas()->Pixels(20, 8);
  EXPECT_GT(GetRValue(left), 170);
  EXPECT_LT(GetBValue(left), 70);
  EXPECT_GT(GetBValue(right), 170);
  EXPECT_LT(GetRValue(right), 70);
  // Broken data leaves the picture as it was.
  std::string bytes = testsupport::ReadBytes(dir + "/t.jpg");
  // The first 20 bytes of a valid file are a truncated JPEG; it and non-JPEG text must both raise
  // and leave the 24-pixel image intact.
  EXPECT_THROW(j.LoadFromBytes(bytes.substr(0, 20)), EInvalidGraphic);
  EXPECT_THROW(j.LoadFromBytes("nicht jpeg"), EInvalidGraphic);
  EXPECT_EQ(j.Width(), 24);
  TPicture pic;
  pic.LoadFromFile(WinPath(dir + "/t.jpg"));
  EXPECT_EQ(pic.Width(), 24);
  // No t.xyz file is ever written, yet an invalid-graphic error is expected rather than a
  // file-open error.
  EXPECT_THROW(pic.LoadFromFile(WinPath(dir + "/t.xyz")), EInvalidGraphic);
}

TEST_F(BitmapTest, IconFromFileAndStockIcons) {
  TBitmap img(16, 16);
  img.Canvas()->Brush()->SetColor(clLime);
  img.Canvas()->FillRect(TRect{0, 0, 16, 16});
  img.Canvas()->SetPixels(4, 4, clRed);
  std::string dir = testsupport::ScratchDir("ico");
  ASSERT_TRUE(testfixtures::SaveBitmapFile(img, dir + "/a.ico", "ICO", -1, clLime));
  TIcon icon;
  icon.LoadFromFile(WinPath(dir + "/a.ico"));
  EXPECT_EQ(icon.Width(), 16);
  TBitmap b(16, 16);
  b.Canvas()->Draw(0, 0, icon);
  EXPECT_EQ(b.Canvas()->Pixels(4, 4), clRed);
  // Lime was the transparent colour given when saving, so the destination's white shows through
  // everywhere except the red dot.
  EXPECT_EQ(b.Canvas()->Pixels(5, 5), clWhite);  // transparent elsewhere
  EXPECT_THROW(icon.LoadFromBytes("kaputt"), EInvalidGraphic);
  EXPECT_EQ(icon.Width(), 16);
  for (int id : {IDI_ERROR, IDI_WARNING, IDI_QUESTION, IDI_INFORMATION}) {
    auto s = LoadStockIcon(id);
    ASSERT_TRUE(s);
    // Each stock icon id yields a 32-pixel icon; id 1 is not one of them and gives an empty
    // result.
    EXPECT_EQ(s->Width(), 32);
  }
  EXPECT_FALSE(LoadStockIcon(1));
}

TEST(ImageListTest, MaskedStripCutIntoCells) {
  EnsureGuiApplication();
  // The strip is 53 pixels wide: three full 16-pixel cells, and the remaining 5 columns are not
  // added.
  TBitmap strip(16 * 3 + 5, 16);  // a partial last cell is dropped
  TCanvas* c = strip.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, strip.Width(), 16});
  c->Brush()->SetColor(clRed);
  c->FillRect(TRect{2, 2, 6, 6});        // cell 0
  c->Brush()->SetColor(RGB(0, 0, 90));
  c->FillRect(TRect{16 + 8, 8, 32, 16});  // cell 1
  TImageList list;
  // The mask colour is the fuchsia of pixel (0, 0); AddMasked returns the index of the first cell
  // it adds.
  EXPECT_EQ(list.AddMasked(strip, strip.Canvas()->Pixels(0, 0)), 0);
  EXPECT_EQ(list.Count(), 3);

  TBitmap dst(20, 20);
  // Cell 0 drawn at (2, 2): its red block at cell 2 to 5 lands on destination 4 to 7, and cell (0,
  // 0) is mask colour so destination (2, 2) stays white.
  list.Draw(*dst.Canvas(), 2, 2, 0, true);
  EXPECT_EQ(dst.Canvas()->Pixels(4, 4), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clWhite);  // mask colour stays transparent
  // Greyed: (R + G + B) div 3.
  list.Draw(*dst.Canvas(), 0, 0, 1, false);
  // The last argument false draws greyed: cell 1's blue block RGB(0, 0, 90) becomes (0 + 0 + 90) /
  // 3 = 30 in every channel.
  EXPECT_EQ(dst.Canvas()->Pixels(10, 10), RGB(30, 30, 30));
  EXPECT_EQ(dst.Canvas()->Pixels(4, 4), clRed);  // transparent part of cell 1 left alone
  // Indices the list lacks draw nothing.
  list.Draw(*dst.Canvas(), 0, 0, 7, true);
  list.Draw(*dst.Canvas(), 0, 0, -1, true);

  TIcon icon;
  ASSERT_TRUE(list.GetIcon(0, icon));
  EXPECT_EQ(icon.Width(), 16);
  TBitmap cell;
  ASSERT_TRUE(list.GetBitmap(0, cell));
  EXPECT_EQ(cell.Canvas()->Pixels(3, 3), clRed);
  // A cell taken out as a bitmap has its masked pixels replaced by the button-face system colour.
  EXPECT_EQ(cell.Canvas()->Pixels(0, 0), ColorToRGB(clBtnFace));
  EXPECT_FALSE(list.GetBitmap(3, cell));

  TImageList copy;
  // Assign copies the cells themselves: clearing the original afterwards leaves the copy with
  // three.
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 3);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(copy.Count(), 3);
}

TEST(ColorTest, SystemColoursAndNames) {
  // TColor stores colours as 0x00BBGGRR, so red is 0x0000FF.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(cl3DDkShadow), RGB(64, 64, 64));
  // System colours are negative TColor values, which ColorToRGB resolves through GetSysColor.
  EXPECT_LT(clBtnFace, 0);
  // An unknown system colour index yields 0 rather than an error.
  EXPECT_EQ(GetSysColor(99), 0);
  EXPECT_FALSE(SysColorSupported(25));
  EXPECT_TRUE(SysColorSupported(COLOR_GRADIENTACTIVECAPTION));
  EXPECT_EQ(RGB(1, 2, 3), 0x030201);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  AnsiString id;
  ASSERT_TRUE(ColorToIdent(clHighlight, id));
  EXPECT_EQ(id, "clHighlight");
  EXPECT_FALSE(ColorToIdent(RGB(1, 2, 3), id));
  TColor c;
  // Identifier lookup ignores case: "CLOLIVE" matches clOlive.
  ASSERT_TRUE(IdentToColor("CLOLIVE", c));
  EXPECT_EQ(c, clOlive);
  // Colours without a name print as a dollar sign and eight hex digits of the 0x00BBGGRR value;
  // StringToColor reads both that form and names, and throws on anything else.
  EXPECT_EQ(ColorToString(RGB(1, 2, 3)), "$00030201");
  EXPECT_EQ(StringToColor("$00030201"), RGB(1, 2, 3));
  EXPECT_EQ(StringToColor("clRed"), clRed);
  EXPECT_THROW(StringToColor("rot"), EConvertError);
}

}  // namespace
